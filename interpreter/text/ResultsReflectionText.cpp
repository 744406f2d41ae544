/*
 * Writes reflections as tab-separated table rows and supplies the matching header. For a table,
 * ColumnsOf is called first over all reflections, and its result goes to both Header and the
 * GetResultText overload with columns, so that header and rows agree; the one-argument form picks
 * columns for a single record. Four microstructure figures are optional, and the other columns are
 * fixed.
 */
#include "interpreter/text/ResultsReflectionText.h"

#include <cmath>
#include <optional>

#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

namespace {

// The optional microstructure figures of a reflection, in column order.
std::array<const NumberESD*, 4> Optional(const ResultsReflection& r)
{
    // This order must match OptionalNames and the flags in ReflectionColumns, which share the
    // index. The pointers refer into the record and are valid only as long as it lives.
    return {&r.Size, &r.AppSize, &r.StrainRMS, &r.StrainMax};
}

constexpr std::array<std::string_view, 4> OptionalNames = {"Size", "AppSize", "StrainRMS", "StrainMax"};

std::string IndexText(const std::optional<std::int32_t>& value)
{
    // A missing index is shown as "-", which keeps it distinct from a real 0.
    return value ? std::to_string(*value) : std::string("-");
}

}  // namespace

ResultsReflectionText::ResultsReflectionText(
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
    std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      generalText_(
          Base::ResolveAs<ResultsObjectsGeneralText>(std::move(resultsObjectsGeneralText), "resultsObjectsGeneralText"))
{
}

std::string ResultsReflectionText::GetResultText(const ResultsReflection* record) const
{
    Base::ThrowIfNull(record);
    ReflectionColumns columns;
    const auto figures = Optional(*record);
    // For a single record any figure that is not NaN counts as present, including 0; ColumnsOf is
    // stricter and ignores zeros.
    for (std::size_t i = 0; i < figures.size(); ++i) columns.Present[i] = !std::isnan(figures[i]->Value);
    return GetResultText(record, columns);
}

std::string ResultsReflectionText::GetResultText(const ResultsReflection* record,
                                                 const ReflectionColumns& columns) const
{
    Base::ThrowIfNull(record);
    const ResultsReflection& r = *record;
    std::string text = std::to_string(r.Index);
    const auto cell = [&text](const std::string& value) {
        text += '\t';
        text += value;
    };
    cell(r.User ? "√" : " ");
    cell(IndexText(r.H));
    cell(IndexText(r.K));
    cell(IndexText(r.L));
    cell(IndexText(r.Multiplicity));
    // These twelve cells follow the six above and must keep the order of the 18 fixed captions in
    // Header.
    for (const NumberESD* number : {&r.D, &r.TwoTheta, &r.F, &r.F2, &r.Absorption, &r.Polarization,
                                    &r.POrientation, &r.Y, &r.I, &r.IRelative, &r.Profile.FWHM, &r.Profile.Beta})
        cell(Base::Number(*number));

    // Every present column gets its cell, so no value moves under another
    // column's header; a 0 is written as its number.
    const auto figures = Optional(r);
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (columns.Present[i]) cell(std::isnan(figures[i]->Value) ? std::string() : Base::Number(*figures[i]));

    for (const ResultsObjectsGeneral& object : r.Objects)
        text += std::string(Base::CrLf) + Base::Indent(generalText_->GetResultText(&object));
    return TrimSection(text);
}

ReflectionColumns ResultsReflectionText::ColumnsOf(const std::vector<ResultsReflection>& reflections)
{
    ReflectionColumns columns;
    for (const ResultsReflection& reflection : reflections) {
        const auto figures = Optional(reflection);
        // One nonzero figure is enough to open the column for the whole table. Sizes of 0, NaN and
        // 120 show the column, with "0" as a number and NaN as an empty cell; if all were 0 or
        // NaN, the column would be left out.
        for (std::size_t i = 0; i < figures.size(); ++i)
            if (!std::isnan(figures[i]->Value) && figures[i]->Value != 0) columns.Present[i] = true;
    }
    return columns;
}

std::string ResultsReflectionText::Header(const ReflectionColumns& columns)
{
    std::string header =
        "Index\tUser\th\tk\tl\tMult\td\t2θ\t|F|\tF²\tAbsorption\tPolarization\tPOrientation\tY\tI\tIRelative\tFWHM\tβ";
    for (std::size_t i = 0; i < OptionalNames.size(); ++i)
        if (columns.Present[i]) {
            header += '\t';
            header += OptionalNames[i];
        }
    return header;
}

std::string ResultsReflectionText::TrimSection(std::string_view text)
{
    // Leading tabs are removed but trailing ones stay, since they mark empty cells at the end of a
    // row: "5\t\t\r\n" keeps both tabs and loses only the line break.
    const std::size_t first = text.find_first_not_of(" \r\n\t");
    if (first == std::string_view::npos) return std::string();
    // The character at first is neither blank nor a line break, so this search always succeeds and
    // last is not before first.
    const std::size_t last = text.find_last_not_of(" \r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace Dovrakel::Results::Text
