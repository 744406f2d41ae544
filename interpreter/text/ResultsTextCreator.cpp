#include "interpreter/text/ResultsTextCreator.h"

namespace Dovrakel::Results::Text {

ResultsTextCreator::Graph::Graph()
    : numberServices(std::make_shared<Plinthos::Numbers::NumberServices>()),
      generalText(std::make_shared<Text::ResultsObjectsGeneralText>(numberServices))
{
}

const ResultsTextCreator::Graph& ResultsTextCreator::Instance()
{
    static const Graph graph;
    return graph;
}

const std::shared_ptr<Plinthos::Numbers::NumberServices>& ResultsTextCreator::NumberServices()
{
    return Instance().numberServices;
}

const std::shared_ptr<ResultsObjectsGeneralText>& ResultsTextCreator::ResultsObjectsGeneralText()
{
    return Instance().generalText;
}

}  // namespace Dovrakel::Results::Text
