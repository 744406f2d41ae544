/*
 * Opens the HTTP and zip libraries at run time and looks up each function the update calls,
 * filling one table per library. CurlLoaded and ArchiveLoaded do this once, in a function-local
 * static, and keep either a complete table or the first error. Give and Given are two ways to hand
 * out that stored result: the Load functions return null with the reason, while Curl and Archive
 * throw. A failure is kept like a success, so nothing here tries a second time.
 */
#include "update/UpdateLibraries.h"

#include "update/SharedLibrary.h"

#include <stdexcept>

// The names the loader finds the libraries by (their sonames), from the
// build's configuration: the libraries the build found and compiled against.
#if !defined(DOVRAKEL_CURL_LIBRARY) || !defined(DOVRAKEL_ARCHIVE_LIBRARY)
#error "The build names the HTTP and zip libraries the update opens"
#endif

namespace Plinthos {

namespace {

// The outcome of one loading attempt. The table may be partly filled when error is set, so it is
// handed out only after error has been checked.
template <class Table>
struct Loaded
{
    Table table;
    std::string error;  // empty when the table is complete
};

// Looks up one function and stores it in its slot. F is deduced from the slot, whose type comes
// from the library's own header, so the cast needs no signature written out.
template <class F>
void Take(SharedLibrary& library, F& slot, const char* name, std::string& error)
{
    // The first error wins: once it is set, the remaining lookups do nothing and their slots stay
    // null. This also covers a library that did not open, as its error is set before the first
    // lookup.
    if (!error.empty())
        return;
    slot = reinterpret_cast<F>(library.Function(name));
    if (slot == nullptr)
        error = library.Error();
}

const Loaded<CurlFunctions>& CurlLoaded()
{
    // The language runs this initializer once, and other threads calling meanwhile wait for it to
    // finish.
    static const Loaded<CurlFunctions> loaded = [] {
        Loaded<CurlFunctions> result;
        // Static, so that it outlives the lambda: the pointers in the table lead into this
        // library. It is constructed before loaded is complete and therefore destroyed after it.
        static SharedLibrary library(DOVRAKEL_CURL_LIBRARY);
        std::string& error = result.error;
        if (!library.Opened())
            error = library.Error();
        CurlFunctions& t = result.table;
        // The compiler cannot check that the name belongs to the slot, since the cast accepts any
        // address. A new function needs a member in the struct and a line here, or its slot stays
        // null without an error.
        Take(library, t.global_init, "curl_global_init", error);
        Take(library, t.easy_init, "curl_easy_init", error);
        Take(library, t.easy_cleanup, "curl_easy_cleanup", error);
        Take(library, t.easy_setopt, "curl_easy_setopt", error);
        Take(library, t.easy_getinfo, "curl_easy_getinfo", error);
        Take(library, t.easy_perform, "curl_easy_perform", error);
        Take(library, t.easy_strerror, "curl_easy_strerror", error);
        Take(library, t.url, "curl_url", error);
        Take(library, t.url_set, "curl_url_set", error);
        Take(library, t.url_get, "curl_url_get", error);
        Take(library, t.url_cleanup, "curl_url_cleanup", error);
        Take(library, t.free, "curl_free", error);
        Take(library, t.slist_append, "curl_slist_append", error);
        Take(library, t.slist_free_all, "curl_slist_free_all", error);
        return result;
    }();
    return loaded;
}

const Loaded<ArchiveFunctions>& ArchiveLoaded()
{
    static const Loaded<ArchiveFunctions> loaded = [] {
        Loaded<ArchiveFunctions> result;
        // Held in the same way as the HTTP library, but with an error of its own, so one library
        // can be missing while the other works.
        static SharedLibrary library(DOVRAKEL_ARCHIVE_LIBRARY);
        std::string& error = result.error;
        if (!library.Opened())
            error = library.Error();
        ArchiveFunctions& t = result.table;
        Take(library, t.read_new, "archive_read_new", error);
        Take(library, t.read_support_format_zip, "archive_read_support_format_zip", error);
        Take(library, t.read_open_memory, "archive_read_open_memory", error);
        Take(library, t.read_next_header, "archive_read_next_header", error);
        Take(library, t.read_data, "archive_read_data", error);
        Take(library, t.read_data_block, "archive_read_data_block", error);
        Take(library, t.read_data_skip, "archive_read_data_skip", error);
        Take(library, t.read_free, "archive_read_free", error);
        Take(library, t.error_string, "archive_error_string", error);
        Take(library, t.entry_new, "archive_entry_new", error);
        Take(library, t.entry_free, "archive_entry_free", error);
        Take(library, t.entry_pathname, "archive_entry_pathname", error);
        Take(library, t.entry_filetype, "archive_entry_filetype", error);
        Take(library, t.entry_hardlink, "archive_entry_hardlink", error);
        Take(library, t.entry_symlink, "archive_entry_symlink", error);
        Take(library, t.entry_size_is_set, "archive_entry_size_is_set", error);
        Take(library, t.entry_size, "archive_entry_size", error);
        Take(library, t.entry_set_pathname, "archive_entry_set_pathname", error);
        Take(library, t.entry_set_filetype, "archive_entry_set_filetype", error);
        Take(library, t.entry_set_perm, "archive_entry_set_perm", error);
        Take(library, t.write_disk_new, "archive_write_disk_new", error);
        Take(library, t.write_disk_set_options, "archive_write_disk_set_options", error);
        Take(library, t.write_header, "archive_write_header", error);
        Take(library, t.write_data_block, "archive_write_data_block", error);
        Take(library, t.write_finish_entry, "archive_write_finish_entry", error);
        Take(library, t.write_close, "archive_write_close", error);
        Take(library, t.write_free, "archive_write_free", error);
        return result;
    }();
    return loaded;
}

// The returned pointer leads into the static result and stays valid until the program's static
// objects are destroyed. On success the caller's error is left as it was.
template <class Table>
const Table* Give(const Loaded<Table>& loaded, std::string& error)
{
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}

// For code that runs after a successful Load call and has no way to report a missing library; a
// failure at this point is a mistake in the order of calls, hence logic_error.
template <class Table>
const Table& Given(const Loaded<Table>& loaded)
{
    if (!loaded.error.empty())
        throw std::logic_error("A library of the update was used that could not be loaded: " + loaded.error);
    return loaded.table;
}

} // namespace

const CurlFunctions* LoadCurl(std::string& error) { return Give(CurlLoaded(), error); }
const ArchiveFunctions* LoadArchive(std::string& error) { return Give(ArchiveLoaded(), error); }
// These go through the same loaders, so a first call here would open the library as well.
const CurlFunctions& Curl() { return Given(CurlLoaded()); }
const ArchiveFunctions& Archive() { return Given(ArchiveLoaded()); }

} // namespace Plinthos
