#pragma once
// The shapes of the syntax tables a script class declares: its alternative
// parameter signatures with their bounds, denied and allowed values and
// dependence masks, and its named properties with their types, defaults,
// bounds, allowed values and masks. A class builds each table once, as a
// static, and its getters return the same table every time.
//
// Table values are untyped (std::any): an empty value is "none"; numbers are
// int32_t or double; a decimal default may also be a shared expression node;
// other kinds take bool, std::string, EnumeratorProperty, an ObjectFields
// record (a decimal-array default), std::vector<int32_t>, std::vector<double>
// or std::vector<EnumeratorProperty>.

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language/Enumerators.h"

namespace Dovrakel::Objects {

using PropertyType = Enumerators::PropertyType;
using EnumeratorProperty = Enumerators::EnumeratorProperty;

// Which quantities a value may depend on, by index: 0 x, 1 xpeak,
// 2 dreflection, 3 ipeak, 4 fwhm, 5 (no effect), 6 the data extremes,
// 7 any variable, 8 a refinable variable.
using DependenceMask = std::array<bool, 9>;

// Data extremes and variables, refinable or not; no per-point or per-peak quantity.
inline constexpr DependenceMask DependencesDefaultMask{false, false, false, false, false,
                                                      false, true,  true,  true};

// One signature of an object line; none is the signature without parameters.
using Signature = std::optional<std::vector<PropertyType>>;
using SignatureTable = std::vector<Signature>;

// A table value for the parameter or property at Index.
struct ValueEntry {
    std::any Value;
    std::int32_t Index = 0;
};

// A bound for the parameter or property at Index.
struct BoundEntry {
    std::any Value;
    std::int32_t Index = 0;
    bool Inclusive = true;
};

// A dependence mask for the parameter or property at Index; none gives the default mask.
struct DependenceEntry {
    std::optional<DependenceMask> Mask;
    std::int32_t Index = 0;
};

// Parameter tables run parallel to the signatures: one row per signature,
// none where that signature has no entries of the kind.
template <class Entry>
using ParameterTable = std::vector<std::optional<std::vector<Entry>>>;

using IdentifierTable = std::vector<std::vector<std::string>>;

}  // namespace Dovrakel::Objects
