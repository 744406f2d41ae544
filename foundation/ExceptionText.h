#pragma once
// The message text of a caught exception, whatever its type.

#include <exception>
#include <string>

namespace Plinthos {

// what() of a std::exception; a fixed text for anything else; empty for null.
std::string ExceptionMessage(const std::exception_ptr& exception);

} // namespace Plinthos
