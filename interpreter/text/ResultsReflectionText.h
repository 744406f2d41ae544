#pragma once
// One row of a phase's reflection table: index, user mark, Miller indices,
// multiplicity, d, 2θ, |F|, F², the correction factors, the intensities, the
// profile widths and the optional microstructure columns, with the
// reflection's own objects nested below the row.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "language/results/ResultsReflection.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace Dovrakel::Results::Text {

// Which of the optional columns Size, AppSize, StrainRMS and StrainMax a
// table has, in this order.
struct ReflectionColumns {
    std::array<bool, 4> Present{};
};

class ResultsReflectionText : public IResultsText<ResultsReflection> {
public:
    // Null collaborators are taken from the shared container; the general
    // writer must be exactly a ResultsObjectsGeneralText.
    explicit ResultsReflectionText(
        std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr,
        std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText = nullptr);

    // The row on its own: an optional column is written when this
    // reflection's value of it is a number.
    std::string GetResultText(const ResultsReflection* record) const override;
    // The row of a table whose optional columns are `columns`: every present
    // column gets its cell (empty for NaN), every other none. The row keeps
    // its trailing empty cells.
    std::string GetResultText(const ResultsReflection* record, const ReflectionColumns& columns) const;

    // The columns of a table: those that some reflection has with a value
    // that is neither NaN nor 0.
    static ReflectionColumns ColumnsOf(const std::vector<ResultsReflection>& reflections);
    // The table header, with the present optional columns.
    static std::string Header(const ReflectionColumns& columns);

    // The report sections' final trim: leading blanks, tabs and line ends and
    // trailing blanks and line ends are removed; trailing tabs stay, so a
    // table row that ends in empty cells keeps them.
    static std::string TrimSection(std::string_view text);

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
    std::shared_ptr<ResultsObjectsGeneralText> generalText_;
};

}  // namespace Dovrakel::Results::Text
