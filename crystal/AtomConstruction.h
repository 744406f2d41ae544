#pragma once
// Atoms from the child lines of a CELL block: a line whose first word names an X-ray
// scattering species (FE, FE3+, Fe+3) declares an atom. Atoms persist between runs and are
// matched to their declarations by order, so the k-th species line always updates the k-th atom.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/AtomBase.h"
#include "crystal/IWyckoffServices.h"
#include "language/ObjectFields.h"

namespace Dovrakel::Objects::Atoms::AtomMethods {

using AtomList = std::vector<std::shared_ptr<AtomBase>>;

// For one child line of a cell: when its first word, upper-cased and with its charge written
// digit then sign, is the key of a form-factor row, counts it and creates the atom (processing
// the record, giving it the row and the site list) or updates the atom at that count (the
// record processed again, the row given again; the site list is the cell's to hand on when
// its space group changes). `atoms` is created when absent. False, with nothing recorded or
// changed, for a word that names no species.
bool AtomConstructor(const Dovrakel::ObjectFields& record, std::optional<AtomList>& atoms, std::int32_t& count,
                     const std::optional<WyckoffList>& wyckoffInfos,
                     const std::shared_ptr<IWyckoffServices>& wyckoffServices);

// The text with its charge written digit then sign (digitBeforeSign) or sign then digit:
// "FE+3" and "FE3+" give "FE3+" (or "FE+3"). A text without "+" or "-", or blank, comes back
// unchanged; none when it does not begin with a letter or its charge part holds a letter.
// Later digits and signs replace earlier ones; other characters are passed over.
std::optional<std::string> CorrectNOXSignOrder(const std::optional<std::string>& text, bool digitBeforeSign);

}  // namespace Dovrakel::Objects::Atoms::AtomMethods
