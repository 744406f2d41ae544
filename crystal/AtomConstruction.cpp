/*
 * Turns child lines of a cell into atoms: the first word is upper-cased, its charge put in
 * digit-sign order, and the result looked up in the scattering table. Only a hit advances the
 * caller's count, which picks between appending an atom and updating one already held. Matching by
 * order therefore needs the count to start at 0 for each pass over the cell.
 */
#include "crystal/AtomConstruction.h"

#include "crystal/XrayScattering.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Atoms::AtomMethods {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The comparison is exact, so the key must already be upper-cased and have its charge reordered.
const XrayScatteringInfo* FindSpecies(std::string_view key)
{
    for (const XrayScatteringInfo& row : XrayScattering::XrayScatteringInfos())
        if (row.Key == key) return &row;
    return nullptr;
}

}  // namespace

std::optional<std::string> CorrectNOXSignOrder(const std::optional<std::string>& text, bool digitBeforeSign)
{
    if (!text || IsBlank(*text) || text->find_first_of("+-") == std::string::npos) return text;
    std::size_t i = 0;
    while (i < text->size() && IsLetter((*text)[i])) ++i;
    if (i == 0) return std::nullopt;
    const std::string element = text->substr(0, i);
    std::string digit, sign;
    for (; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (IsLetter(c)) return std::nullopt;
        if (IsDigit(c)) digit = std::string(1, c);
        if (c == '+' || c == '-') sign = std::string(1, c);
    }
    return digitBeforeSign ? element + digit + sign : element + sign + digit;
}

bool AtomConstructor(const Dovrakel::ObjectFields& record, std::optional<AtomList>& atoms, std::int32_t& count,
                     const std::optional<WyckoffList>& wyckoffInfos,
                     const std::shared_ptr<IWyckoffServices>& wyckoffServices)
{
    // A missing word becomes empty text, which the reordering returns unchanged and the blank test
    // below rejects.
    const std::optional<std::string> key = CorrectNOXSignOrder(ToUpperAscii(record.Word.value_or("")), true);
    if (!key || IsBlank(*key)) return false;
    const XrayScatteringInfo* species = FindSpecies(*key);
    if (species == nullptr) return false;

    ++count;
    if (!atoms) atoms.emplace();
    // The count is already raised here, so it is 1-based: with two atoms held, a third species
    // line gives 3 > 2 and appends, while a count of 2 updates index 1.
    if (static_cast<std::size_t>(count) > atoms->size()) {
        auto atom = std::make_shared<AtomBase>(record, wyckoffServices);
        atom->SetScattering(*species);
        atom->SetWyckoffInfos(wyckoffInfos);
        atoms->push_back(std::move(atom));
    } else {
        AtomBase& atom = *(*atoms)[static_cast<std::size_t>(count - 1)];
        atom.Update(record);
        atom.SetScattering(*species);
    }
    return true;
}

}  // namespace Dovrakel::Objects::Atoms::AtomMethods
