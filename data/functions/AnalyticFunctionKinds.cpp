/*
 * Links each background keyword to the identity of its class and to a function that creates it, so
 * that an object can be made from a word. Kind builds a row from the class and its keyword, and
 * the lookup scans the rows in order.
 */
#include "data/functions/AnalyticFunctionKinds.h"

#include <array>

#include "data/functions/Chebyshev.h"
#include "data/functions/CosineFourrier.h"
#include "data/functions/DebyeLike.h"
#include "data/functions/FunctionArctangent.h"
#include "data/functions/FunctionPsVoigt.h"
#include "data/functions/Inverse.h"
#include "data/functions/LogDistribution.h"
#include "data/functions/Logistic.h"
#include "data/functions/PolynomialFraction.h"
#include "data/functions/PolynomialInverse.h"
#include "data/functions/ThreePolynomials.h"

namespace Dovrakel::Objects::Functions {

namespace {

// One plain function per class, all with the same signature, so that its address fits in a table
// row.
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

}  // namespace

std::span<const FunctionKind> AnalyticFunctionKinds()
{
    // Built on the first call and kept until the program ends, so the span and the row pointers
    // handed out stay valid.
    static const std::array kinds{
        Kind<Chebyshev>("CHEBYSHEV"),
        Kind<CosineFourrier>("COSINEFOURIER"),
        Kind<Inverse>("INVERSE"),
        Kind<PolynomialInverse>("POLYNOMIALINVERSE"),
        Kind<PolynomialFraction>("POLYNOMIALFRACTION"),
        Kind<DebyeLike>("DEBYELIKE"),
        Kind<LogDistribution>("LOGDISTRIBUTION"),
        Kind<FunctionArctangent>("FUNCTIONARCTANGENT"),
        Kind<Logistic>("LOGISTIC"),
        Kind<FunctionPsVoigt>("FUNCTIONPSVOIGT"),
        Kind<ThreePolynomials>("THREEPOLYNOMIALS"),
    };
    return kinds;
}

const FunctionKind* FindAnalyticFunctionKind(std::string_view upperWord)
{
    // The comparison is exact, so a word with lower-case letters finds nothing.
    for (const FunctionKind& kind : AnalyticFunctionKinds())
        if (kind.Keyword == upperWord) return &kind;
    return nullptr;
}

}  // namespace Dovrakel::Objects::Functions
