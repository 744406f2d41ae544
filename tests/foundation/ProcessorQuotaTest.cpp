// The CPU quota read from a process's control groups, on small copies of the
// files a system has: the unified hierarchy and the v1 cpu controller, groups
// mounted at their root or below it, parents with a smaller quota, and what
// reads as no quota at all.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "foundation/ProcessorQuota.h"
#include "support/TempFolder.h"

namespace {

// The root field is "/", so a group's path is appended unchanged to the mount point: /box lies in
// sys/fs/cgroup/box. This line has no optional field before the lone hyphen, while the v1 lines
// have one (shared:9), so the file system type has to be found from the hyphen and not by counting
// fields.
constexpr const char* UnifiedMount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// The second line mounts another v1 controller, so the cpu mount must be picked by its controller
// list and not merely by the type cgroup.
constexpr const char* CpuMount =
    "31 1 0:27 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "32 1 0:28 / /sys/fs/cgroup/memory rw,nosuid shared:10 - cgroup cgroup rw,memory\n";

struct Case {
    const char* name;
    // When empty, the file is not written at all, so the case stands for a missing file.
    std::string cgroup;                        // /proc/self/cgroup
    std::string mountinfo;                     // /proc/self/mountinfo
    // Keys are paths without a leading slash, because they are written below the case's temporary
    // root.
    std::map<std::string, std::string> files;  // the groups' files
    // Empty means no quota, which is a different result from a quota of zero.
    std::optional<double> quota;
};

TEST(ProcessorQuota, IsTheSmallestQuotaAlongTheProcesssGroups)
{
    // A quota counts processors, the allowed time divided by the period: 150000 / 100000 gives
    // 1.5, and the child's "max" does not lift it. Where both levels have figures, 400000 / 100000
    // = 4 and 100000 / 50000 = 2 give 2. With /docker/abc as the mount's root, that group's files
    // lie directly at the mount point, while /other is not below that root, so the 3 found there
    // must not be taken for its quota.
    const Case cases[] = {
        {"unified, two processors", "0::/box\n", UnifiedMount, {{"sys/fs/cgroup/box/cpu.max", "200000 100000\n"}}, 2.0},
        {"unified, unlimited", "0::/box\n", UnifiedMount, {{"sys/fs/cgroup/box/cpu.max", "max 100000\n"}}, {}},
        {"unified, a parent's smaller quota holds",
         "0::/box/job\n",
         UnifiedMount,
         {{"sys/fs/cgroup/box/cpu.max", "150000 100000\n"}, {"sys/fs/cgroup/box/job/cpu.max", "max 100000\n"}},
         1.5},
        {"unified, the group's own smaller quota holds",
         "0::/box/job\n",
         UnifiedMount,
         {{"sys/fs/cgroup/box/cpu.max", "400000 100000\n"}, {"sys/fs/cgroup/box/job/cpu.max", "100000 50000\n"}},
         2.0},
        {"unified, the group itself mounted (a container's namespace)",
         "0::/\n",
         "40 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"sys/fs/cgroup/cpu.max", "50000 100000\n"}},
         0.5},
        {"v1 cpu controller",
         "4:memory:/docker/abc\n3:cpu,cpuacct:/docker/abc\n",
         CpuMount,
         {{"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "400000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
         4.0},
        {"v1 with no quota (-1)",
         "3:cpu,cpuacct:/docker/abc\n",
         CpuMount,
         {{"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
         {}},
        {"v1 mounted below its root",
         "3:cpu:/docker/abc\n",
         "50 1 0:27 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
         {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "300000\n"}, {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         3.0},
        {"a group outside the mounted one is not read",
         "3:cpu:/other\n",
         "50 1 0:27 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
         {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "300000\n"}, {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         {}},
        {"v1 and unified both: the smaller",
         "0::/box\n3:cpu,cpuacct:/box\n",
         std::string(UnifiedMount) + CpuMount,
         {{"sys/fs/cgroup/box/cpu.max", "200000 100000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "250000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
         2.0},
        {"no cgroup file", "", UnifiedMount, {}, {}},
        {"unreadable figures", "0::/box\n", UnifiedMount, {{"sys/fs/cgroup/box/cpu.max", "lots 100000\n"}}, {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's group files from being read by the next.
        const TestSupport::TempFolder root;
        if (!c.cgroup.empty()) root.Write("proc/self/cgroup", c.cgroup);
        root.Write("proc/self/mountinfo", c.mountinfo);
        for (const auto& [name, text] : c.files) root.Write(name, text);
        // Exact comparison works because every expected quotient, such as 1.5 or 0.5, has an exact
        // binary form.
        EXPECT_EQ(Plinthos::ProcessorQuota(root.Path()), c.quota) << c.name;
    }
}

TEST(ProcessorQuota, ThreadsAreTheQuotasWholeProcessorsWithinTheProcessors)
{
    const struct {
        int processors;
        std::optional<double> quota;
        int threads;
    } cases[] = {
        {16, {}, 16}, {16, 2.0, 2}, {16, 2.5, 2}, {16, 0.5, 1}, {4, 12.0, 4}, {8, 8.0, 8}, {0, {}, 1},
    };
    // A quota of -1 in a failure message stands for none.
    for (const auto& c : cases)
        EXPECT_EQ(Plinthos::ThreadsWithinQuota(c.processors, c.quota), c.threads)
            << c.processors << " processors, quota " << c.quota.value_or(-1);
}

}  // namespace
