#include "foundation/ExceptionText.h"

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

} // namespace Plinthos
