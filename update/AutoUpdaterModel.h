#pragma once
// What the update client reads and answers: version values, the release
// manifest with its per-platform packages, and the outcome of one check.

#include <array>
#include <compare>
#include <map>
#include <optional>
#include <string>

namespace AutoUpdaterModel {

// Two to four non-negative components; the ones the text leaves out are
// undefined (-1) and compare below any defined one, so 1.2 < 1.2.0.
struct Version
{
    std::array<int, 4> components{-1, -1, -1, -1};

    // " 1 . +2 " reads as 1.2; a sign other than "+", an empty, non-decimal
    // or oversized component, or fewer than two or more than four give none.
    static std::optional<Version> TryParse(const std::string& text);

    // The defined components joined by points.
    std::string ToString() const;

    auto operator<=>(const Version&) const = default;
};

// An absent version is older than any present one.
bool IsOlder(const std::optional<Version>& a, const Version& b);

struct ArtifactInfo
{
    std::optional<std::string> Url = std::string();
    std::optional<std::string> Sha256 = std::string();
    std::optional<std::string> Signature = std::string();
};

// A member absent from the document keeps its default; an explicit null
// stores an absent value.
struct VersionManifest
{
    std::optional<std::string> Version = std::string();
    std::optional<std::string> MinimumVersion = std::string();
    std::optional<std::map<std::string, ArtifactInfo>> Artifacts = std::map<std::string, ArtifactInfo>();

    // Comments and trailing commas are allowed, member names match without
    // case (the last of repeated names wins) and unknown members are
    // skipped. The document null gives the defaults; malformed text or a
    // member of the wrong type throws std::runtime_error.
    static VersionManifest Parse(const std::string& json);
};

// A message means the check failed, a new version that a newer release
// exists, neither that the program is up to date or was checked recently.
struct UpdateCheckResult
{
    std::optional<Version> NewVersion;
    std::optional<Version> CurrentVersion;
    std::optional<Version> MinimumVersion;
    std::optional<std::string> Message;
};

} // namespace AutoUpdaterModel
