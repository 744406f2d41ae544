#pragma once
// The process-wide file-services facade through which the program reads and
// writes its text files.

#include "foundation/FileServices.h"

#include <future>
#include <optional>
#include <string>

namespace Plinthos {

class FileMethods {
public:
    FileMethods() = delete;

    // The one facade, built at first use from new instances of the five
    // services (thread-safe).
    static const FileServices& Services();

    // The facade's text service's ReadTXTAsync.
    static std::future<std::optional<std::string>> ReadTXTAsync(const std::string& path);
};

} // namespace Plinthos
