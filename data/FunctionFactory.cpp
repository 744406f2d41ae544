#include "data/FunctionFactory.h"

#include <array>

#include "data/Polynomial.h"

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

// One row per function class. Each keyword is the class name in upper case,
// except COSINEFOURIER for the class CosineFourrier. The other keywords of
// the language (CHEBYSHEV, COSINEFOURIER, INVERSE, POLYNOMIALINVERSE,
// POLYNOMIALFRACTION, DEBYELIKE, LOGDISTRIBUTION, FUNCTIONARCTANGENT,
// LOGISTIC, FUNCTIONPSVOIGT, THREEPOLYNOMIALS, BACKGROUNDFILE, INTERPOLATION,
// FUNCTION) get their row when their class is added.
const auto& Table()
{
    static const std::array kinds{
        Kind<Polynomial>("POLYNOMIAL"),
    };
    return kinds;
}

}  // namespace

const FunctionKind* FindFunctionKind(std::string_view upperWord)
{
    for (const FunctionKind& kind : Table())
        if (kind.Keyword == upperWord) return &kind;
    return nullptr;
}

}  // namespace Dovrakel::Objects::Functions
