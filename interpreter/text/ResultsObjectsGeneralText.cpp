/*
 * Turns a general results record into nested text: a construction line first, then the properties
 * and the child objects, one tab deeper. The full GetResultText joins the lines that
 * GetConstructionString and GetPropertiesString make from (name, text) pairs, then calls the
 * one-argument form for each child, so the depth of the text follows the depth of the record tree.
 * Parameters are ordered by their stored position, properties by name. The text is built in local
 * strings, and the record is only read.
 */
#include "interpreter/text/ResultsObjectsGeneralText.h"

#include <algorithm>
#include <cstdint>

#include "foundation/Blanks.h"
#include "foundation/TextServices.h"

namespace Dovrakel::Results::Text {

namespace {

using Plinthos::IsBlank;

std::string IntegerText(std::int32_t value) { return std::to_string(value); }

std::string BooleanText(bool value) { return value ? "True" : "False"; }

// Separators go only between items, so {1, 2, 3} gives "[1 2 3]" and an empty vector gives "[]".
template <class T, class F>
std::string ArrayText(const std::vector<T>& values, F text)
{
    std::string result = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) result += ' ';
        result += text(values[i]);
    }
    return result + "]";
}

std::string DecimalsText(const std::vector<NumberESD>& values)
{
    // A number without a text becomes an empty item but keeps its separator, so three values with
    // the middle one missing still show two spaces between the outer ones.
    return ArrayText(values, [](const NumberESD& n) { return n.NumberText().value_or(std::string()); });
}

std::string IntegersText(const std::vector<std::int32_t>& values) { return ArrayText(values, IntegerText); }

// The UTF-16 code units of a UTF-8 text, for the ordinal order of names.
std::u16string Utf16Units(const std::string& text)
{
    // UTF-8 byte order and UTF-16 order differ above U+FFFF: U+FF21 sorts before U+10000 by bytes,
    // but after it by code units, because U+10000 starts with the unit D800.
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = byte;
        std::size_t length = 1;
        // The lead byte gives the sequence length and the top bits of the code point; each
        // following byte adds six bits.
        if (byte >= 0xF0) length = 4, cp = byte & 0x07;
        else if (byte >= 0xE0) length = 3, cp = byte & 0x0F;
        else if (byte >= 0xC0) length = 2, cp = byte & 0x1F;
        if (length > 1) {
            // A sequence cut off by the end of the text is shortened to the bytes that exist,
            // which keeps the loop below inside the string.
            if (i + length > text.size()) length = text.size() - i;
            for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Code points beyond 16 bits become a surrogate pair. For U+1D6FC the remainder is D6FC,
        // its upper part 35 and its lower ten bits 2FC, giving the units D835 and DEFC.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return units;
}

// Only a to z change, whatever the locale; the bytes of multi-byte UTF-8 characters stay as they
// are, so Greek letters still compare case-sensitively.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const Plinthos::Text::TextServices& Texts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const Plinthos::Text::TextServices services;
    return services;
}

}  // namespace

ResultsObjectsGeneralText::ResultsObjectsGeneralText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices)
    : numberServices_(Resolve<Plinthos::Numbers::INumberServices>(std::move(numberServices), "numberServices"))
{
}

std::string ResultsObjectsGeneralText::GetResultText(const ResultsObjectsGeneral* record) const
{
    return GetResultText(record, nullptr, nullptr, nullptr);
}

std::string ResultsObjectsGeneralText::GetResultText(const ResultsObjectsGeneral* record, const Labels* labels,
                                                     const Labels* suffixes, const LabelTable* table) const
{
    // The check comes before any text is built, so a null record is reported under the default
    // parameter name here and not as "results" by GetConstructionString.
    ThrowIfNull(record);
    std::string text = GetConstructionString(record, labels, suffixes);
    text += CrLf;
    const std::string properties = GetPropertiesString(record, table);
    // A record without properties gets no indented empty line.
    if (!IsBlank(properties)) {
        text += Indent(properties);
        text += CrLf;
    }
    for (const ResultsObjectsGeneral& child : record->Children) {
        // Labels, suffixes and the label table are not passed down: they describe the parameters
        // and properties of the outer record, and children use their own names. Each level indents
        // the finished child text again, so a grandchild ends up two tabs deep.
        text += Indent(GetResultText(&child));
        text += CrLf;
    }
    return Trim(text);
}

std::string ResultsObjectsGeneralText::GetConstructionString(const ResultsObjectsGeneral* record,
                                                             const Labels* labels, const Labels* suffixes) const
{
    ThrowIfNull(record, "results");
    // The null check above guarantees that the optional holds a list.
    const StringList pairs = *GetParametersStringList(record);
    std::string items;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) items += ", ";
        // The index is the place in the finished pair list, not the stored position. at() throws
        // std::out_of_range when labels or suffixes are shorter than that list. With name "a",
        // text "5.43" and suffix "Å" the item reads "a 5.43Å", the suffix following without a
        // space.
        items += labels != nullptr ? labels->at(i) : pairs[i].first;
        items += ' ';
        items += pairs[i].second;
        if (suffixes != nullptr) items += suffixes->at(i);
    }
    return record->get_Name() + " " + items;
}

std::optional<ResultsObjectsGeneralText::StringList> ResultsObjectsGeneralText::GetParametersStringList(
    const ResultsObjectsGeneral* record) const
{
    if (record == nullptr) return std::nullopt;
    const auto size = [](const auto& list) { return list ? list->size() : std::size_t{0}; };
    // The total over the six lists bounds the positions to try: positions are expected to run from
    // 0 to total - 1 without repeats. A decimal at 0, a string at 1 and a decimal at 2 give total
    // 3 and come out in that order, although they sit in different lists. A position outside the
    // range is not visited, and an unused one adds no pair.
    const std::size_t total = size(record->ParametersDecimal) + size(record->ParametersArrayDecimal) +
                              size(record->ParametersInteger) + size(record->ParametersArrayInteger) +
                              size(record->ParametersBoolean) + size(record->ParametersString);

    // The entry of a list that stands at position p, or null.
    const auto at = [](const auto& list, std::int32_t p) -> decltype(&list->front()) {
        if (!list) return nullptr;
        for (const auto& entry : *list)
            if (entry.Position == p) return &entry;
        return nullptr;
    };

    StringList pairs;
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(total); ++p) {
        // Lists are asked in the order string, boolean, integer array, integer,
        // decimal array, decimal; the first that holds the position gives it.
        if (const auto* e = at(record->ParametersString, p)) {
            pairs.emplace_back(e->Name, e->Value);
        } else if (const auto* b = at(record->ParametersBoolean, p)) {
            pairs.emplace_back(b->Name, BooleanText(b->Value));
        } else if (const auto* ia = at(record->ParametersArrayInteger, p); ia != nullptr && ia->Value) {
            pairs.emplace_back(ia->Name, IntegersText(*ia->Value));
        } else if (const auto* i = at(record->ParametersInteger, p)) {
            pairs.emplace_back(i->Name, IntegerText(i->Value));
        } else if (const auto* da = at(record->ParametersArrayDecimal, p)) {
            // An absent decimal array is written like an empty one, so the parameter keeps its
            // place in the line.
            pairs.emplace_back(da->Name, da->Value ? DecimalsText(*da->Value) : std::string("[]"));
        } else if (const auto* d = at(record->ParametersDecimal, p)) {
            pairs.emplace_back(d->Name, Number(d->Value));
        }
    }
    return pairs;
}

std::optional<ResultsObjectsGeneralText::StringList> ResultsObjectsGeneralText::GetPropertiesStringList(
    const ResultsObjectsGeneral* record) const
{
    if (record == nullptr) return std::nullopt;
    StringList pairs;
    // The order in which the lists are gathered here decides the order of equal names later,
    // because the sort is stable.
    if (record->PropertiesString)
        for (const auto& e : *record->PropertiesString) pairs.emplace_back(e.Name, e.Value);
    if (record->PropertiesBoolean)
        for (const auto& e : *record->PropertiesBoolean) pairs.emplace_back(e.Name, BooleanText(e.Value));
    if (record->PropertiesArrayInteger)
        for (const auto& e : *record->PropertiesArrayInteger) pairs.emplace_back(e.Name, IntegersText(e.Value));
    if (record->PropertiesInteger)
        for (const auto& e : *record->PropertiesInteger) pairs.emplace_back(e.Name, IntegerText(e.Value));
    if (record->PropertiesArrayDecimal)
        for (const auto& e : *record->PropertiesArrayDecimal) pairs.emplace_back(e.Name, DecimalsText(e.Value));
    if (record->PropertiesDecimal)
        for (const auto& e : *record->PropertiesDecimal) pairs.emplace_back(e.Name, Number(e.Value));

    std::vector<std::u16string> keys;
    keys.reserve(pairs.size());
    // Keys are converted once per pair, not in every comparison. The order is ordinal, so "Z" (5A)
    // comes before "a" (61).
    for (const auto& pair : pairs) keys.push_back(Utf16Units(pair.first));
    std::vector<std::size_t> order(pairs.size());
    // Indices are sorted instead of the pairs, which keeps keys and pairs aligned: names B, A, A
    // give the order 1, 2, 0.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    StringList sorted;
    sorted.reserve(pairs.size());
    // Each index occurs once in the order, so no pair is read after it has been moved from.
    for (std::size_t i : order) sorted.push_back(std::move(pairs[i]));
    return sorted;
}

std::string ResultsObjectsGeneralText::GetPropertiesString(const ResultsObjectsGeneral* record,
                                                           const LabelTable* table) const
{
    ThrowIfNull(record);
    std::string text;
    bool first = true;
    // The list is held in a local because looping directly over the dereferenced temporary would
    // leave a dangling range before C++23.
    const StringList pairs = *GetPropertiesStringList(record);
    for (const auto& [name, value] : pairs) {
        const ResultLabelInfoModel* entry = nullptr;
        if (table != nullptr) {
            const std::string key = UpperAscii(name);
            for (const ResultLabelInfoModel& candidate : *table)
                if (UpperAscii(candidate.Key) == key) {
                    entry = &candidate;
                    break;
                }
        }
        if (!first) text += CrLf;
        first = false;
        // A blank label falls back to the readable name, while the entry's unit and explanation
        // still apply. TwoTheta with value 30.1, unit "°" and explanation "peak" gives "2θ: 30.1°
        // (peak)".
        text += entry != nullptr && !IsBlank(entry->Label) ? entry->Label : ReadableName(name);
        text += ": ";
        text += value;
        if (entry != nullptr) {
            if (!IsBlank(entry->Unit)) text += entry->Unit;
            if (!IsBlank(entry->Explanation)) text += " (" + entry->Explanation + ")";
        }
    }
    return Trim(text);
}

std::string ResultsObjectsGeneralText::ReadableName(const std::string& name)
{
    const Plinthos::Text::TextServices& texts = Texts();
    // Each step works on the result of the one before, so words are split before numbers and Greek
    // letters are replaced, and the number is joined to the Greek letter last.
    std::string text = texts.FirstLetterToUpper(name);
    text = texts.CamelCaseToWithSpace(text);
    text = texts.TextToNumberBetweenSpaces(text);
    text = texts.TextToGreekBetweenSpaces(text, false);
    return texts.RemoveSpaceBetweenNumberGreek(text);
}

}  // namespace Dovrakel::Results::Text
