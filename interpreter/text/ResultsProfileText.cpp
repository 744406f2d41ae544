/*
 * Yields an empty text for whatever record it is given, null included, though construction still
 * has to resolve a number service.
 */
#include "interpreter/text/ResultsProfileText.h"

#include "interpreter/text/ResultsTextBase.h"

namespace Dovrakel::Results::Text {

ResultsProfileText::ResultsProfileText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices)
    : numberServices_(ResultsTextBase::Resolve(std::move(numberServices), "numberServices"))
{
}

std::string ResultsProfileText::GetResultText(const ResultsProfile*) const { return std::string(); }

}  // namespace Dovrakel::Results::Text
