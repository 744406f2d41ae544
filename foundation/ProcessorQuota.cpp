#include "foundation/ProcessorQuota.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/NumberParse.h"

namespace Plinthos {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// `path` below `root`: an absolute path of the system taken as relative to it.
fs::path Below(const fs::path& root, const fs::path& path) { return root.empty() ? path : root / path.relative_path(); }

std::vector<std::string> Words(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The quota a group's own files set, in processors.
std::optional<double> GroupQuota(const fs::path& group, bool unified)
{
    std::optional<std::int64_t> quota, period;
    if (unified) {
        const std::vector<std::string> words = Words(group / "cpu.max");  // "max 100000", "200000 100000"
        if (words.size() != 2 || words[0] == "max") return std::nullopt;
        quota = Numbers::ParseExactInteger<std::int64_t>(words[0]);
        period = Numbers::ParseExactInteger<std::int64_t>(words[1]);
    } else {
        const std::vector<std::string> quotaWords = Words(group / "cpu.cfs_quota_us");  // -1: none
        const std::vector<std::string> periodWords = Words(group / "cpu.cfs_period_us");
        if (quotaWords.size() != 1 || periodWords.size() != 1) return std::nullopt;
        quota = Numbers::ParseExactInteger<std::int64_t>(quotaWords[0]);
        period = Numbers::ParseExactInteger<std::int64_t>(periodWords[0]);
    }
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

// A mounted hierarchy the quota can be read from: cgroup2, or a v1
// hierarchy that has the cpu controller.
struct Hierarchy {
    fs::path point;    // where it is mounted
    std::string root;  // the group mounted there
    bool unified = false;
};

std::vector<Hierarchy> Hierarchies(const fs::path& root)
{
    std::vector<Hierarchy> found;
    std::ifstream in(Below(root, "/proc/self/mountinfo"));
    for (std::string line; std::getline(in, line);) {
        // id parent major:minor root point options [optional...] - type source super-options
        const std::vector<std::string> fields = Split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (dash - fields.begin() < 5 || fields.end() - dash < 4) continue;
        const std::string& type = *(dash + 1);
        Hierarchy hierarchy{fields[4], fields[3], type == "cgroup2"};
        if (type == "cgroup") {
            const std::vector<std::string> options = Split(*(dash + 3), ',');
            if (std::find(options.begin(), options.end(), "cpu") == options.end()) continue;
        } else if (!hierarchy.unified) {
            continue;
        }
        found.push_back(std::move(hierarchy));
    }
    return found;
}

// The process's group in the unified hierarchy and in the v1 one with cpu.
struct Groups {
    std::optional<std::string> unified, cpu;
};

Groups ProcessGroups(const fs::path& root)
{
    Groups groups;
    std::ifstream in(Below(root, "/proc/self/cgroup"));
    for (std::string line; std::getline(in, line);) {
        // hierarchy-id:controllers:path ("0::/path" for the unified one)
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            groups.unified = path;
        } else {
            const std::vector<std::string> names = Split(controllers, ',');
            if (std::find(names.begin(), names.end(), "cpu") != names.end()) groups.cpu = path;
        }
    }
    return groups;
}

// The smallest quota from the process's group up to the one mounted.
std::optional<double> QuotaAlong(const fs::path& root, const Hierarchy& hierarchy, const std::string& group)
{
    // The group's path below the mounted one; a group outside it is not seen there.
    std::string below;
    if (hierarchy.root == "/") {
        below = group;
    } else if (group == hierarchy.root) {
        below = "/";
    } else if (group.compare(0, hierarchy.root.size(), hierarchy.root) == 0 && group.size() > hierarchy.root.size() &&
               group[hierarchy.root.size()] == '/') {
        below = group.substr(hierarchy.root.size());
    } else {
        return std::nullopt;
    }
    const fs::path top = Below(root, hierarchy.point).lexically_normal();
    fs::path dir = (top / fs::path(below).relative_path()).lexically_normal();
    std::optional<double> smallest;
    for (;;) {
        if (const std::optional<double> quota = GroupQuota(dir, hierarchy.unified))
            smallest = smallest ? std::min(*smallest, *quota) : *quota;
        // Up to the mounted group, never above it.
        if (dir.native().size() <= top.native().size()) break;
        dir = dir.parent_path();
    }
    return smallest;
}

}  // namespace

std::optional<double> ProcessorQuota(const fs::path& root)
{
    const Groups groups = ProcessGroups(root);
    std::optional<double> smallest;
    for (const Hierarchy& hierarchy : Hierarchies(root)) {
        const std::optional<std::string>& group = hierarchy.unified ? groups.unified : groups.cpu;
        if (!group) continue;
        if (const std::optional<double> quota = QuotaAlong(root, hierarchy, *group))
            smallest = smallest ? std::min(*smallest, *quota) : *quota;
    }
    return smallest;
}

int ThreadsWithinQuota(int processors, std::optional<double> quota)
{
    const int all = std::max(processors, 1);
    if (!quota || !(*quota > 0.0)) return all;
    const double whole = std::floor(*quota);
    return whole >= all ? all : std::max(static_cast<int>(whole), 1);
}

}  // namespace Plinthos
