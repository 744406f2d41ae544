/*
 * Both functions rethrow the stored exception and catch it again, because an exception_ptr gives
 * no direct access to its object.
 */
#include "foundation/ExceptionText.h"

#include <cxxabi.h>

namespace Plinthos {

std::string ExceptionMessage(const std::exception_ptr& exception)
{
    if (!exception)
        return {};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

const std::type_info* ExceptionType(const std::exception_ptr& exception)
{
    if (!exception)
        return nullptr;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        // The type_info has static storage, so the pointer stays valid after the exception is
        // gone.
        return &typeid(e);
    } catch (...) {
        return abi::__cxa_current_exception_type();
    }
}

} // namespace Plinthos
