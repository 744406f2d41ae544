/*
 * Writes a radiation line as wavelength and intensity separated by a tab, followed by the texts of
 * its objects, which the general writer supplies and which are indented by one tab.
 */
#include "interpreter/text/ResultsRadiationText.h"

#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

ResultsRadiationText::ResultsRadiationText(
    std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
    std::shared_ptr<IResultsText<ResultsObjectsGeneral>> resultsObjectsGeneralText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      generalText_(
          Base::ResolveAs<ResultsObjectsGeneralText>(std::move(resultsObjectsGeneralText), "resultsObjectsGeneralText"))
{
}

std::string ResultsRadiationText::GetResultText(const ResultsRadiation* record) const
{
    Base::ThrowIfNull(record);
    std::string text = Base::Number(record->Wavelength) + "\t" + Base::Number(record->Intensity);
    // The line break goes before each object, so a record without objects stays on one line.
    for (const ResultsObjectsGeneral& object : record->Objects)
        text += std::string(Base::CrLf) + Base::Indent(generalText_->GetResultText(&object));
    return Base::Trim(text);
}

}  // namespace Dovrakel::Results::Text
