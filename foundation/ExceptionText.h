#pragma once
// The message text and the type of a caught exception, whatever its type.

#include <exception>
#include <string>
#include <typeinfo>

namespace Plinthos {

// what() of a std::exception; a fixed text for anything else; empty for null.
std::string ExceptionMessage(const std::exception_ptr& exception);

// The dynamic type of the exception; null for null or when it cannot be told.
const std::type_info* ExceptionType(const std::exception_ptr& exception);

} // namespace Plinthos
