/*
 * Builds the report section of one phase as a single string, from top to bottom: cell data, fitted
 * quantities, attached objects, atom table, reflection table and atom positions. Quantities
 * without a value are mostly left out together with their caption. Nested objects, atoms and
 * reflections are handed to the three writers resolved at construction, and their text is indented
 * by one tab; the atom list is used twice, for the table and for the closing list of positions.
 */
#include "interpreter/text/ResultsPhaseText.h"

#include <cmath>
#include <vector>

#include "foundation/Blanks.h"
#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;
using Plinthos::IsBlank;

// ResolveAs narrows the writers to their concrete classes because GetResultText needs more than
// the interface offers: the reflection overload that takes columns, and GetAllPositionText of the
// atom writer.
ResultsPhaseText::ResultsPhaseText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
                                   std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsParametersText,
                                   std::shared_ptr<IResultsText<ResultsReflection>> resultsReflectionText,
                                   std::shared_ptr<IResultsText<ResultsAtom>> resultsAtomText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      generalText_(Base::ResolveAs<ResultsObjectsGeneralText>(std::move(resultsObjectsParametersText),
                                                              "resultsObjectsParametersText")),
      reflectionText_(Base::ResolveAs<ResultsReflectionText>(std::move(resultsReflectionText), "resultsReflectionText")),
      atomText_(Base::ResolveAs<ResultsAtomText>(std::move(resultsAtomText), "resultsAtomText"))
{
}

std::string ResultsPhaseText::GetResultText(const ResultsPhase* record) const
{
    Base::ThrowIfNull(record);
    const ResultsPhase& phase = *record;
    const std::string line(Base::CrLf);
    std::string text = "Label Phase: " + phase.Label + line;

    const ResultsCell* cell = phase.Cell.get();
    // A phase without a cell and a cell without an atom list both read as an empty list, so the
    // code below needs no null checks. The list is static so that the reference has a lasting
    // object to bind to.
    static const std::vector<ResultsAtom> noAtoms;
    const std::vector<ResultsAtom>& atoms = cell != nullptr && cell->Atoms ? *cell->Atoms : noAtoms;

    if (cell != nullptr) {
        text += "SpaceGroup (Hermann Mauguin): " + cell->SGHM() + line;
        text += "SpaceGroup (Hall): " + cell->SGHall + line;
        text += "SpaceGroup (number): " + std::to_string(cell->SGNumber) + line;
        text += "Laue symmetry: " + cell->Laue + line;
        if (!IsBlank(cell->Lattice)) text += "Lattice: " + cell->Lattice + line;
        // A decides for the whole group: when it has a value, all six parameters go on one line.
        if (cell->A.HasValue)
            text += "Parameters / Å and °: " + Base::Number(cell->A) + " " + Base::Number(cell->B) + " " +
                    Base::Number(cell->C) + " " + Base::Number(cell->Alpha) + " " + Base::Number(cell->Beta) + " " +
                    Base::Number(cell->Gamma) + line;
        if (cell->Volume.HasValue) text += "Volume: " + Base::Number(cell->Volume) + "Å³" + line;
        if (cell->Density.HasValue) text += "Density: " + Base::Number(cell->Density) + "g.ml⁻¹" + line;
    }

    if (phase.MassAttenuationCoefficient.HasValue)
        text += "Mass Attenuation Coefficient: " + Base::Number(phase.MassAttenuationCoefficient) + "cm²/g" + line;
    if (phase.Amount.HasValue) text += "Amount: " + Base::Number(phase.Amount) + "%" + line;

    // A scale fixed at exactly 1 says nothing; 1 with an uncertainty was refined.
    const double scale = phase.Scale.Value;
    const bool fixedOne = scale == 1 && (phase.Scale.ESD == 0 || std::isnan(phase.Scale.ESD));
    // NaN needs its own test, since it compares unequal to 0. A scale of 0.5 is written, 0 is not;
    // 1 is left out with an ESD of 0 or NaN but written with an ESD of 0.02.
    if (!std::isnan(scale) && scale != 0 && !fixedOne) text += "Scale: " + Base::Number(phase.Scale) + line;

    if (phase.Z > 0) text += "Z: " + std::to_string(phase.Z) + line;
    if (phase.PeaksArea.HasValue && phase.PeaksArea.Value > 0)
        text += "Peaks area: " + Base::Number(phase.PeaksArea) + line;

    // Appends to the text captured by reference; an empty list leaves no title behind.
    const auto objects = [&](const char* title, const std::vector<ResultsObjectsGeneral>& list) {
        if (list.empty()) return;
        text += title + std::to_string(list.size()) + line;
        for (const ResultsObjectsGeneral& object : list)
            text += Base::Indent(generalText_->GetResultText(&object)) + line;
    };
    objects("Profiles objects: ", phase.Profiles);
    objects("Preferencial Orientation objects: ", phase.PreferredOrientations);

    if (!atoms.empty()) {
        // Two declared atoms with multiplicities 4 and 8 give 2 declared atoms and a total of 12.
        // The sum is kept in 64 bits so that many large multiplicities do not overflow it.
        std::int64_t total = 0;
        for (const ResultsAtom& atom : atoms) total += atom.Multiplicity;
        text += "Declarated atoms: " + std::to_string(atoms.size()) + line;
        text += "Total atoms in cell: " + std::to_string(total) + line;
        // The captions must stay in the order of the cells that the atom writer puts in a row.
        text += Base::Indent("Type\tLabel\tMult\tWyck\tSymm\tx\ty\tz\tOccupation\tUiso\tfn1\tfn2") + line;
        for (const ResultsAtom& atom : atoms) text += Base::Indent(atomText_->GetResultText(&atom)) + line;
    }

    if (!phase.Reflections.empty()) {
        // One set of optional columns for the whole table, so that every row
        // has exactly the header's cells.
        const ReflectionColumns columns = ResultsReflectionText::ColumnsOf(phase.Reflections);
        text += "Total reflections: " + std::to_string(phase.Reflections.size()) + line;
        text += Base::Indent(ResultsReflectionText::Header(columns)) + line;
        for (const ResultsReflection& reflection : phase.Reflections)
            text += Base::Indent(reflectionText_->GetResultText(&reflection, columns)) + line;
    }

    // Sets the position list apart with an empty line; without atoms it ends the text and is
    // trimmed away.
    text += line;
    if (!atoms.empty()) {
        text += "All atoms position in the cell" + line;
        for (const ResultsAtom& atom : atoms) text += atomText_->GetAllPositionText(&atom) + line;
    }
    // TrimSection keeps tabs at the end, so a last reflection row with empty final cells does not
    // lose them.
    return ResultsReflectionText::TrimSection(text);
}

}  // namespace Dovrakel::Results::Text
