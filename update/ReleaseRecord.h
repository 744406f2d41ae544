#pragma once
// The release record: "release.json" at the top level of every release
// package, naming what the package holds (the program or the updater tool),
// the release's version and its platform key. The manifest beside a package
// is not signed, so a hostile endpoint can make it claim anything; the record
// is covered by the package's signature like every other byte of it, and
// what an update installs is decided by the record.
//
//   {"product": "dovrakel", "version": "1.0.0.1", "platform": "linux-x64"}

#include "update/AutoUpdaterModel.h"

#include <optional>
#include <string>

namespace AutoUpdaterModel {

struct ReleaseRecord
{
    static constexpr const char* FileName = "release.json";
    // The products: the program's package and the updater tool's.
    static constexpr const char* ProgramProduct = "dovrakel";
    static constexpr const char* ToolProduct = "RazaDavaverOdodevu";

    Version version;
    std::string platform;
    std::string product;

    // The record as the packaging command writes it.
    std::string ToJson() const;

    // The record of a package (its bytes); throws std::runtime_error when
    // the package holds none, more than one, or one that is no record. A
    // record without a product is none: every package this client may
    // install was made by a packager that names it.
    static ReleaseRecord FromPackage(const std::string& packageBytes);
};

// Why a verified package may not be installed, absent when it may: its
// record is missing or damaged, names another product than the one wanted,
// another version than the manifest, a version not newer than the installed
// one (when one is installed), or another platform than this one's.
std::optional<std::string> RefuseRelease(const std::string& packageBytes, const std::string& product,
                                         const Version& manifestVersion, const std::optional<Version>& installedVersion,
                                         const std::string& platformKey);

} // namespace AutoUpdaterModel
