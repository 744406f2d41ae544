#pragma once
// Zip packages made in memory with libarchive's writer, for tests of the
// install and of the updater tool.

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace TestSupport {

struct ZipEntry
{
    enum Kind { File, Folder, Symlink };
    std::string name;
    std::string data = "";
    Kind kind = File;
};

// A zip made with the library's writer, with hostile modes on every entry.
inline std::string Zip(const std::vector<ZipEntry>& entries)
{
    std::string bytes;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open(
        a, &bytes, nullptr,
        [](archive*, void* out, const void* data, std::size_t size) -> la_ssize_t {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
            return static_cast<la_ssize_t>(size);
        },
        nullptr);
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.kind == ZipEntry::Folder ? AE_IFDIR
                                          : e.kind == ZipEntry::Symlink ? AE_IFLNK
                                                                        : AE_IFREG);
        archive_entry_set_perm(entry, 06777);
        if (e.kind == ZipEntry::Symlink)
            archive_entry_set_symlink(entry, e.data.c_str());
        archive_entry_set_size(entry, e.kind == ZipEntry::File ? static_cast<la_int64_t>(e.data.size()) : 0);
        archive_write_header(a, entry);
        if (e.kind == ZipEntry::File)
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return bytes;
}

} // namespace TestSupport
