/*
 * Turns an atom record into two kinds of report text: a tab-separated table row and a block
 * listing the atom's positions in the cell. Both start with the null check and read the record
 * without changing it. The row formats its numbers through the shared text base, while the
 * position block goes to the number services directly, because it pairs each coordinate with an
 * uncertainty held elsewhere in the record.
 */
#include "interpreter/text/ResultsAtomText.h"

#include "foundation/Blanks.h"
#include "foundation/TextServices.h"
#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;
using Plinthos::IsBlank;

namespace {

// Keeps a column from being blank, so that a missing entry still shows as "-" between its tabs.
std::string OrDash(const std::string& text) { return IsBlank(text) ? std::string("-") : text; }

}  // namespace

ResultsAtomText::ResultsAtomText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
                                 std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsParametersText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      generalText_(Base::ResolveAs<ResultsObjectsGeneralText>(std::move(resultsObjectsParametersText),
                                                              "resultsObjectsParametersText"))
{
}

std::string ResultsAtomText::GetResultText(const ResultsAtom* record) const
{
    Base::ThrowIfNull(record);
    static const Plinthos::Text::TextServices texts;
    const ResultsAtom& atom = *record;
    std::string text = texts.FirstLetterToUpperStric(atom.Type);
    text += '\t' + OrDash(atom.Label);
    text += '\t' + std::to_string(atom.Multiplicity);
    // A zero character marks a missing Wyckoff letter, so it is tested here rather than through
    // OrDash, which takes text.
    text += '\t' + (atom.Wyckoff != '\0' ? std::string(1, atom.Wyckoff) : std::string("-"));
    text += '\t' + OrDash(atom.Symmetry);
    for (const NumberESD* number :
         {&atom.X, &atom.Y, &atom.Z, &atom.Occupation, &atom.Uiso, &atom.FPrime, &atom.FDoublePrime})
        text += '\t' + Base::Number(*number);
    return text;
}

std::string ResultsAtomText::GetAllPositionText(const ResultsAtom* record) const
{
    Base::ThrowIfNull(record);
    const ResultsAtom& atom = *record;
    const std::string line(Base::CrLf);
    // An atom without a label is headed by its type, which is written as stored, not capitalised
    // as in the row. With no positions the block ends after the column heads.
    std::string text = "Atom " + (IsBlank(atom.Label) ? atom.Type : atom.Label) + ":" + line;
    text += "x\ty\tz" + line;
    // Every equivalent position carries the uncertainty of the atom's own coordinate.
    for (const auto& position : atom.Positions)
        text += numberServices_->DoubleResultText("F5", position[0], atom.X.ESD) + "\t" +
                numberServices_->DoubleResultText("F5", position[1], atom.Y.ESD) + "\t" +
                numberServices_->DoubleResultText("F5", position[2], atom.Z.ESD) + line;
    return text;
}

}  // namespace Dovrakel::Results::Text
