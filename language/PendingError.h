#pragma once
// Stand-in for the error record and the code-description lookup until the
// language tables land; only what the run state needs. Replace by the real
// headers (the record and ErrorMethods) when they exist.

#include <cstdint>
#include <string>

namespace Dovrakel {

struct Error {
    std::string Message;
    std::string Object;
    std::string Detail;
    int32_t Line = 0;
    int32_t Code = 0;
};

namespace Basic::ErrorMethods {
// The standard description of a code; empty for a code without one. The
// stand-in knows only the codes its users record.
std::string GetErrorDescription(int32_t code);
}  // namespace Basic::ErrorMethods

}  // namespace Dovrakel

namespace Dovrakel::Math::Nodes {
using Dovrakel::Error;
}
