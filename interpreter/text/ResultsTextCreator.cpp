/*
 * Wires the report writers into one object graph, handing each constructor the collaborators it
 * shares with the others. The accessors go through Instance, so the main text and the general
 * writer they return belong to the same graph and use the same number service. The initialisers
 * read members built earlier, so moving a writer above one of its collaborators in the struct
 * would pass on a pointer that is not yet constructed.
 */
#include "interpreter/text/ResultsTextCreator.h"

namespace Dovrakel::Results::Text {

// Members are initialised in declaration order, which is the order of the graph.
ResultsTextCreator::Graph::Graph()
    : numberServices(std::make_shared<Plinthos::Numbers::NumberServices>()),
      generalText(std::make_shared<Text::ResultsObjectsGeneralText>(numberServices)),
      variableText(std::make_shared<ResultsVariableText>()),
      functionText(std::make_shared<ResultsFunctionText>(numberServices)),
      atomText(std::make_shared<ResultsAtomText>(numberServices, generalText)),
      reflectionText(std::make_shared<ResultsReflectionText>(numberServices, generalText)),
      profileText(std::make_shared<ResultsProfileText>(numberServices)),
      radiationText(std::make_shared<ResultsRadiationText>(numberServices, generalText)),
      phaseText(std::make_shared<ResultsPhaseText>(numberServices, generalText, reflectionText, atomText)),
      dataText(std::make_shared<ResultsDataText>(numberServices, generalText, functionText)),
      experimentalText(std::make_shared<ResultsExperimentalText>(numberServices, generalText, phaseText,
                                                                 radiationText, functionText)),
      mainText(std::make_shared<Text::ResultsMainText>(numberServices, experimentalText, dataText, variableText))
{
}

const ResultsTextCreator::Graph& ResultsTextCreator::Instance()
{
    // Concurrent first calls wait until one of them has built the graph, and a constructor that
    // throws leaves it to be tried again on the next call.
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

const std::shared_ptr<ResultsMainText>& ResultsTextCreator::ResultsMainText()
{
    return Instance().mainText;
}

}  // namespace Dovrakel::Results::Text
