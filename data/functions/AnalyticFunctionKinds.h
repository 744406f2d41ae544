#pragma once
// The keyword rows of the analytic background functions (all but POLYNOMIAL,
// which the function factory holds itself), for the factory's keyword table.

#include <span>
#include <string_view>

#include "data/FunctionFactory.h"

namespace Dovrakel::Objects::Functions {

// CHEBYSHEV, COSINEFOURIER (class CosineFourrier), INVERSE,
// POLYNOMIALINVERSE, POLYNOMIALFRACTION, DEBYELIKE, LOGDISTRIBUTION,
// FUNCTIONARCTANGENT, LOGISTIC, FUNCTIONPSVOIGT, THREEPOLYNOMIALS.
std::span<const FunctionKind> AnalyticFunctionKinds();

// The row of an upper-cased word; null when it names none of them.
const FunctionKind* FindAnalyticFunctionKind(std::string_view upperWord);

}  // namespace Dovrakel::Objects::Functions
