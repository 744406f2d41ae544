#pragma once
// The processor time this process may use, counted in processors: the CPU
// quota of its control group, the smallest along the group and the groups
// above it (cgroup v2 `cpu.max`; v1 `cpu.cfs_quota_us` over
// `cpu.cfs_period_us`). A container started with two processors' worth of
// time on a machine of sixteen still sees sixteen processors in its affinity
// mask; sixteen threads then share two processors' time, and waiting for
// each other at every parallel loop they take longer than one thread alone.

#include <filesystem>
#include <optional>

namespace Plinthos {

// The quota in processors (2.5: two and a half processors' time), or none
// when no group limits the process or the groups cannot be read. Every path
// read is taken below `root` (the system's own files when it is empty).
std::optional<double> ProcessorQuota(const std::filesystem::path& root = {});

// The threads a run of `processors` processors takes within `quota`: the
// quota's whole processors, one at least, and no more than `processors`.
int ThreadsWithinQuota(int processors, std::optional<double> quota);

}  // namespace Plinthos
