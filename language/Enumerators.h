#pragma once
// The enumerations of the script language: value types of properties and parameters, the type
// words of the class syntax table, and every word an enumerated property may take.

#include <array>
#include <cstdint>
#include <string_view>

namespace Dovrakel
{

class Enumerators
{
public:
    // The value type of a property or parameter in the syntax tables of the script objects.
    enum class PropertyType : std::uint8_t
    {
        Decimal = 0,
        Integer = 1,
        String = 2,
        Boolean = 3,
        ArrayDecimal = 4,
        ArrayInteger = 5,
        Enumerator = 6,
        MoreOfLast = 7,  // in a parameter signature: the type before it may repeat
    };

    // The type words of the class syntax table; the order differs from PropertyType.
    enum class ParameterType : std::uint8_t
    {
        Decimal = 0,
        String = 1,
        Integer = 2,
        Boolean = 3,
        Enumerator = 4,
        ArrayDecimal = 5,
        ArrayInteger = 6,
    };

    // Every word that an enumerated property or parameter may take. Null: no value given (an
    // unset property, or a word that is no member); None is a word of the language.
    enum class EnumeratorProperty : std::uint8_t
    {
        Null = 0,
        None = 1,
        Marquardt = 2,
        Damping = 3,
        FFT = 4,
        Numerical = 5,
        Sphere = 6,
        Ellipsoidal = 7,
        MarchDollase = 8,
        Cylinder = 9,
        Cube = 10,
        Tetrahedron = 11,
        Octahedron = 12,
        Jarvinen = 13,
        Lognormal = 14,
        Gamma = 15,
        York = 16,
        Unit = 17,
        InverseY = 18,
        InverseE = 19,
        Weight = 20,
        SinLike = 21,
        QuadraticLike = 22,
        FPALike = 23,
    };

    static constexpr std::array<std::string_view, 8> PropertyTypeNames{
        "Decimal", "Integer", "String", "Boolean", "ArrayDecimal", "ArrayInteger", "Enumerator", "MoreOfLast"};

    static constexpr std::array<std::string_view, 7> ParameterTypeNames{
        "Decimal", "String", "Integer", "Boolean", "Enumerator", "ArrayDecimal", "ArrayInteger"};

    static constexpr std::array<std::string_view, 24> EnumeratorPropertyNames{
        "Null",       "None",        "Marquardt",  "Damping",    "FFT",       "Numerical",
        "Sphere",     "Ellipsoidal", "MarchDollase", "Cylinder", "Cube",      "Tetrahedron",
        "Octahedron", "Jarvinen",    "Lognormal",  "Gamma",      "York",      "Unit",
        "InverseY",   "InverseE",    "Weight",     "SinLike",    "QuadraticLike", "FPALike"};

    // The member's name as the messages and the rewritten script print it.
    static constexpr std::string_view GetName(PropertyType value) { return PropertyTypeNames[static_cast<std::size_t>(value)]; }
    static constexpr std::string_view GetName(ParameterType value) { return ParameterTypeNames[static_cast<std::size_t>(value)]; }
    static constexpr std::string_view GetName(EnumeratorProperty value)
    {
        return EnumeratorPropertyNames[static_cast<std::size_t>(value)];
    }

    // The first member, in ascending order, whose name equals the word ignoring ASCII letter
    // case; Null for the empty word and for any word that is no member.
    static EnumeratorProperty GetEnumeratorProperty(std::string_view word);
};

static_assert(Enumerators::GetName(Enumerators::EnumeratorProperty::FPALike) == "FPALike");
static_assert(Enumerators::GetName(Enumerators::PropertyType::MoreOfLast) == "MoreOfLast");
static_assert(Enumerators::GetName(Enumerators::ParameterType::ArrayInteger) == "ArrayInteger");

}  // namespace Dovrakel
