#pragma once
// The HTTP and zip libraries of the update path, opened the first time the
// update needs them. A run that never updates does not load them, nor the
// dozens of libraries they depend on, at its start.
//
// The functions are called through these tables: table.easy_setopt(...) in
// place of curl_easy_setopt(...). A table is complete or not given at all.

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <string>

namespace Plinthos {

struct CurlFunctions
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

struct ArchiveFunctions
{
    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_support_format_zip) read_support_format_zip = nullptr;
    decltype(&::archive_read_open_memory) read_open_memory = nullptr;
    decltype(&::archive_read_next_header) read_next_header = nullptr;
    decltype(&::archive_read_data) read_data = nullptr;
    decltype(&::archive_read_data_block) read_data_block = nullptr;
    decltype(&::archive_read_data_skip) read_data_skip = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_entry_new) entry_new = nullptr;
    decltype(&::archive_entry_free) entry_free = nullptr;
    decltype(&::archive_entry_pathname) entry_pathname = nullptr;
    decltype(&::archive_entry_filetype) entry_filetype = nullptr;
    decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&::archive_entry_symlink) entry_symlink = nullptr;
    decltype(&::archive_entry_size_is_set) entry_size_is_set = nullptr;
    decltype(&::archive_entry_size) entry_size = nullptr;
    decltype(&::archive_entry_set_pathname) entry_set_pathname = nullptr;
    decltype(&::archive_entry_set_filetype) entry_set_filetype = nullptr;
    decltype(&::archive_entry_set_perm) entry_set_perm = nullptr;
    decltype(&::archive_write_disk_new) write_disk_new = nullptr;
    decltype(&::archive_write_disk_set_options) write_disk_set_options = nullptr;
    decltype(&::archive_write_header) write_header = nullptr;
    decltype(&::archive_write_data_block) write_data_block = nullptr;
    decltype(&::archive_write_finish_entry) write_finish_entry = nullptr;
    decltype(&::archive_write_close) write_close = nullptr;
    decltype(&::archive_write_free) write_free = nullptr;
};

// The library's table, the library opened by the first call (from any
// thread); null, with the reason in error, when it cannot be opened or lacks
// one of the functions. Every call after the first gives the same answer.
const CurlFunctions* LoadCurl(std::string& error);
const ArchiveFunctions* LoadArchive(std::string& error);

// The table of a library a call to its Load has already given.
const CurlFunctions& Curl();
const ArchiveFunctions& Archive();

} // namespace Plinthos
