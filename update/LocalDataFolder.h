#pragma once
// The user's local application data folder, and folders made private to the
// user below it, shared by the update log and the telemetry queue.

#include <filesystem>
#include <optional>

namespace Plinthos {

// An absolute $XDG_DATA_HOME, else $HOME/.local/share; none without either.
std::optional<std::filesystem::path> LocalApplicationData();

// Makes the folder and its missing parents, each private to the user (0700).
// An existing folder is taken as it is. False when it is not a folder after.
bool MakePrivateFolder(const std::filesystem::path& folder);

// MakePrivateFolder, and then the folder itself must be a folder (no link)
// owned by the user, and is made 0700 when it is not. False otherwise:
// nothing of the user's is then to be written there.
bool MakeOwnPrivateFolder(const std::filesystem::path& folder);

} // namespace Plinthos
