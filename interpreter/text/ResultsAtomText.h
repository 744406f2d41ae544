#pragma once
// The atom table of a phase section: one row per atom (species, label,
// multiplicity, Wyckoff letter, site symmetry, x, y, z, occupation, Uiso, f′,
// f″), and each atom's block of every position in the cell.

#include <memory>
#include <string>

#include "foundation/NumberServices.h"
#include "language/results/ResultsAtom.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace Dovrakel::Results::Text {

class ResultsAtomText : public IResultsText<ResultsAtom> {
public:
    // Null collaborators are taken from the shared container; the general
    // writer must be exactly a ResultsObjectsGeneralText.
    explicit ResultsAtomText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
                             std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsParametersText = nullptr);

    // The atom row "Type\tLabel\tMult\tWyck\tSymm\tx\ty\tz\tOccupation\tUiso\tf′\tf″",
    // with "-" for a blank label, symmetry or missing Wyckoff letter; not trimmed.
    // A null record is an ArgumentException naming "iresults".
    std::string GetResultText(const ResultsAtom* record) const override;

    // "Atom <label, or type>:", the line "x\ty\tz", then one line per
    // position, each coordinate fixed-point with five decimals or rounded to
    // the atom's own uncertainty of that coordinate. Every line ends in CR LF;
    // not trimmed. A null record is an ArgumentException naming "iresults".
    std::string GetAllPositionText(const ResultsAtom* record) const;

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsObjectsGeneralText> generalText_;
};

}  // namespace Dovrakel::Results::Text
