#include "data/FunctionFactory.h"

#include "data/functions/AnalyticFunctionKinds.h"

#include <array>

#include "data/Polynomial.h"
#include "data/backgrounds/BackgroundFile.h"
#include "data/backgrounds/Function.h"
#include "data/backgrounds/Interpolation.h"

namespace Dovrakel::Objects::Functions {

namespace {

template <class T>
std::shared_ptr<FunctionBase> Make()
{
    return std::make_shared<T>();
}

template <class T>
FunctionKind Kind(std::string_view keyword)
{
    return FunctionKind{keyword, typeid(T), &Make<T>};
}

// One row per function class, its keyword the class name in upper case.
// The analytic functions keep their rows beside their classes
// (data/functions/AnalyticFunctionKinds.cpp), looked up after these.
const auto& Table()
{
    static const std::array kinds{
        Kind<Polynomial>("POLYNOMIAL"),
        Kind<BackgroundFile>("BACKGROUNDFILE"),
        Kind<Interpolation>("INTERPOLATION"),
        Kind<Function>("FUNCTION"),
    };
    return kinds;
}

}  // namespace

const FunctionKind* FindFunctionKind(std::string_view upperWord)
{
    for (const FunctionKind& kind : Table())
        if (kind.Keyword == upperWord) return &kind;
    return FindAnalyticFunctionKind(upperWord);
}

}  // namespace Dovrakel::Objects::Functions
