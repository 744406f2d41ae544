#pragma once
// A zip package read from its bytes in memory with libarchive: what the
// install and the release record share of it. The library is opened by
// OpenZip; what reads the archive it gives may call Plinthos::Archive().

#include "update/UpdateLibraries.h"

#include <archive.h>

#include <memory>
#include <optional>
#include <string>

namespace AutoUpdaterModel {

struct ReadArchiveCloser
{
    void operator()(archive* a) const { Plinthos::Archive().read_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveCloser>;

// The library's text of the archive's last error.
inline std::string ArchiveError(archive* a)
{
    const char* text = Plinthos::Archive().error_string(a);
    return text ? text : "unknown error";
}

// The bytes opened as a zip archive for reading (they must outlive it);
// absent, with the reason in error, when they are none.
inline ReadArchive OpenZip(const std::string& bytes, std::string& error)
{
    const Plinthos::ArchiveFunctions* library = Plinthos::LoadArchive(error);
    if (library == nullptr)
        return nullptr;
    ReadArchive reader(library->read_new());
    if (!reader) {
        error = "out of memory";
        return nullptr;
    }
    library->read_support_format_zip(reader.get());
    if (library->read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        error = ArchiveError(reader.get());
        return nullptr;
    }
    return reader;
}

} // namespace AutoUpdaterModel
