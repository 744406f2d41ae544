#pragma once
// Readable labels from internal identifiers: capitalisation, Pascal-case word
// splitting, number words and Greek letter names to digits and Greek letters.

#include <string>
#include <string_view>

namespace Plinthos::Text {

// Every operation takes UTF-8 text and returns a new text; an empty text is
// returned unchanged. Letters and case follow the Unicode categories (Lu, Ll)
// with the simple one-character case mapping, for Basic Latin, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other characters have no case.
// Digits are the decimal digits 0-9.
class ITextServices {
public:
    virtual ~ITextServices() = default;

    // The first character upper-cased when it is a lower-case letter.
    virtual std::string FirstLetterToUpper(std::string_view text) const = 0;
    // As FirstLetterToUpper, and every later upper-case letter lower-cased
    // ("FE" -> "Fe", "oXYGEN" -> "Oxygen").
    virtual std::string FirstLetterToUpperStric(std::string_view text) const = 0;
    // A blank before each upper-case letter that is not the first character
    // and is followed by a character that is not upper case ("PhaseName" ->
    // "Phase Name", "ABCDef" -> "ABC Def", "XYE" unchanged).
    virtual std::string CamelCaseToWithSpace(std::string_view text) const = 0;
    // "Zero" ... "Nine" standing as whole words replaced by their digit.
    virtual std::string TextToNumberBetweenSpaces(std::string_view text) const = 0;
    // Greek letter names standing as whole words replaced by the capital
    // (capital true) or the small letter.
    virtual std::string TextToGreekBetweenSpaces(std::string_view text, bool capital) const = 0;
    // Blanks removed between a digit and a following Greek letter and between
    // a Greek letter and a following digit ("2 θ" -> "2θ").
    virtual std::string RemoveSpaceBetweenNumberGreek(std::string_view text) const = 0;
    // True for the 24 capital and small letters of the Greek table.
    virtual bool IsGreek(char32_t character) const = 0;
};

class TextServices final : public ITextServices {
public:
    std::string FirstLetterToUpper(std::string_view text) const override;
    std::string FirstLetterToUpperStric(std::string_view text) const override;
    std::string CamelCaseToWithSpace(std::string_view text) const override;
    std::string TextToNumberBetweenSpaces(std::string_view text) const override;
    std::string TextToGreekBetweenSpaces(std::string_view text, bool capital) const override;
    std::string RemoveSpaceBetweenNumberGreek(std::string_view text) const override;
    bool IsGreek(char32_t character) const override;
};

} // namespace Plinthos::Text
