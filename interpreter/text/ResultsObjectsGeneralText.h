#pragma once
// The text of any script object's general results record: the construction
// line with the object's name and parameters in parameter-line order, its
// properties one per line in name order (readable names, or labels, units and
// explanations from a label table), and its child objects nested one tab
// deeper, recursively.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/results/ResultsObjectsGeneral.h"
#include "interpreter/text/IResultsText.h"
#include "interpreter/text/ResultLabelInfoModel.h"
#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

class ResultsObjectsGeneralText : public IResultsText<ResultsObjectsGeneral>, protected ResultsTextBase {
public:
    using Labels = std::vector<std::string>;
    using LabelTable = std::vector<ResultLabelInfoModel>;
    // (name, text) pairs.
    using StringList = std::vector<std::pair<std::string, std::string>>;

    // A null number service is taken from the shared container; without one
    // there, an ArgumentException naming "numberServices".
    explicit ResultsObjectsGeneralText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices = nullptr);

    std::string GetResultText(const ResultsObjectsGeneral* record) const override;
    // Labels and suffixes are indexed by the parameter's place in the
    // construction line, and must be at least as long as the parameter list;
    // each argument may be null.
    std::string GetResultText(const ResultsObjectsGeneral* record, const Labels* labels, const Labels* suffixes,
                              const LabelTable* table) const;

    // "{name} {items}": the parameters as "label text suffix" joined by ", ".
    // A null record is an ArgumentException naming "results".
    std::string GetConstructionString(const ResultsObjectsGeneral* record, const Labels* labels,
                                      const Labels* suffixes) const;
    // One "name: text" line per property, in name order, joined by CR LF, trimmed.
    std::string GetPropertiesString(const ResultsObjectsGeneral* record, const LabelTable* table) const;

    // The parameters in parameter-line order; none for a null record.
    std::optional<StringList> GetParametersStringList(const ResultsObjectsGeneral* record) const;
    // The properties sorted by name (UTF-16 code units, equal names in list order); none for a null record.
    std::optional<StringList> GetPropertiesStringList(const ResultsObjectsGeneral* record) const;

    // The readable form of a property name ("TwoTheta" -> "2θ", "PhaseName" -> "Phase Name").
    static std::string ReadableName(const std::string& name);

    const std::shared_ptr<Plinthos::Numbers::INumberServices>& NumberServices() const { return numberServices_; }

private:
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices_;
};

}  // namespace Dovrakel::Results::Text
