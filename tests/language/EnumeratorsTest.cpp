/*
 * Compares the words of the enumerations with lists written out by hand, where the place in the
 * list is the expected numeric value. The property words are checked in both directions, from text
 * to value and back, and the lookup is also tried with other letter case and with unknown words.
 * The two type enumerations are checked from value to text. A reordered, renamed or added property
 * word therefore has to be changed here too.
 */
#include "language/Enumerators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Dovrakel::Enumerators;
using Word = Enumerators::EnumeratorProperty;

TEST(Enumerators, EveryWordInItsPlace)
{
    // The words in the order of their values.
    const std::vector<std::string> words = {
        "Null",       "None",     "Marquardt", "Damping", "FFT",      "Numerical",     "Sphere",  "Ellipsoidal",
        "MarchDollase", "Cylinder", "Cube",     "Tetrahedron", "Octahedron", "Jarvinen", "Lognormal", "Gamma",
        "York",       "Unit",     "InverseY",  "InverseE", "Weight",   "SinLike",       "QuadraticLike", "FPALike"};
    // Fatal, so that a differing number of words stops the test before the positions are cast to
    // values; FFT, for example, has to be value 4.
    ASSERT_EQ(words.size(), Enumerators::EnumeratorPropertyNames.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto value = static_cast<Word>(i);
        EXPECT_EQ(Enumerators::GetEnumeratorProperty(words[i]), value) << words[i];
        EXPECT_EQ(Enumerators::GetName(value), words[i]);
    }
}

TEST(Enumerators, LookupIgnoresLetterCaseOnly)
{
    // The whole word must match: blanks are not trimmed and "ä" is not taken for "a". An unknown
    // word gives Null, the same answer as the word "null", so a caller can't tell them apart by
    // the value.
    const std::vector<std::pair<std::string, Word>> rows = {
        {"marquardt", Word::Marquardt}, {"FFT", Word::FFT},     {"fft", Word::FFT},   {"Fpalike", Word::FPALike},
        {"none", Word::None},           {"NONE", Word::None},   {"null", Word::Null}, {"x", Word::Null},
        {"", Word::Null},               {" FFT", Word::Null},   {"FFT ", Word::Null}, {"Marquardt2", Word::Null},
        {"Järvinen", Word::Null},
    };
    for (const auto& [word, expected] : rows) EXPECT_EQ(Enumerators::GetEnumeratorProperty(word), expected) << word;
}

TEST(Enumerators, TypeWordsInTheirOrders)
{
    using P = Enumerators::PropertyType;
    using T = Enumerators::ParameterType;
    const std::vector<std::pair<P, std::string>> properties = {
        {P::Decimal, "Decimal"},           {P::Integer, "Integer"},           {P::String, "String"},
        {P::Boolean, "Boolean"},           {P::ArrayDecimal, "ArrayDecimal"}, {P::ArrayInteger, "ArrayInteger"},
        {P::Enumerator, "Enumerator"},     {P::MoreOfLast, "MoreOfLast"}};
    for (std::size_t i = 0; i < properties.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(properties[i].first), i);
        EXPECT_EQ(Enumerators::GetName(properties[i].first), properties[i].second);
    }
    // The order differs from that of the property types: String is 1 here but 2 there, so a value
    // can't be cast from one enumeration to the other.
    const std::vector<std::pair<T, std::string>> parameters = {
        {T::Decimal, "Decimal"},       {T::String, "String"},             {T::Integer, "Integer"},
        {T::Boolean, "Boolean"},       {T::Enumerator, "Enumerator"},     {T::ArrayDecimal, "ArrayDecimal"},
        {T::ArrayInteger, "ArrayInteger"}};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(parameters[i].first), i);
        EXPECT_EQ(Enumerators::GetName(parameters[i].first), parameters[i].second);
    }
}

}  // namespace
