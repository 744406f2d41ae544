#pragma once
// The one fixed graph of report writers that the results file is written
// with, built once on first use: one number service made for the graph alone,
// then each writer in dependence order, each given the instances built before
// it: the general writer, then the writers of variables, functions, atoms,
// reflections, profiles, radiation lines, phases, data, experiments and, last,
// the main text. Only the main text is read from outside; the general writer
// and the number service are shown for the tests of the graph.

#include <memory>

#include "foundation/NumberServices.h"
#include "interpreter/text/ResultsAtomText.h"
#include "interpreter/text/ResultsDataText.h"
#include "interpreter/text/ResultsExperimentalText.h"
#include "interpreter/text/ResultsFunctionText.h"
#include "interpreter/text/ResultsMainText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"
#include "interpreter/text/ResultsPhaseText.h"
#include "interpreter/text/ResultsProfileText.h"
#include "interpreter/text/ResultsRadiationText.h"
#include "interpreter/text/ResultsReflectionText.h"
#include "interpreter/text/ResultsVariableText.h"

namespace Dovrakel::Results::Text {

class ResultsTextCreator {
public:
    ResultsTextCreator() = delete;

    static const std::shared_ptr<Plinthos::Numbers::NumberServices>& NumberServices();
    static const std::shared_ptr<Text::ResultsObjectsGeneralText>& ResultsObjectsGeneralText();
    // The main report writer: GetResultText(ResultsMain) is the whole results text.
    static const std::shared_ptr<Text::ResultsMainText>& ResultsMainText();

private:
    struct Graph {
        Graph();
        std::shared_ptr<Plinthos::Numbers::NumberServices> numberServices;
        std::shared_ptr<Text::ResultsObjectsGeneralText> generalText;
        std::shared_ptr<ResultsVariableText> variableText;
        std::shared_ptr<ResultsFunctionText> functionText;
        std::shared_ptr<ResultsAtomText> atomText;
        std::shared_ptr<ResultsReflectionText> reflectionText;
        std::shared_ptr<ResultsProfileText> profileText;
        std::shared_ptr<ResultsRadiationText> radiationText;
        std::shared_ptr<ResultsPhaseText> phaseText;
        std::shared_ptr<ResultsDataText> dataText;
        std::shared_ptr<ResultsExperimentalText> experimentalText;
        std::shared_ptr<Text::ResultsMainText> mainText;
    };
    static const Graph& Instance();
};

}  // namespace Dovrakel::Results::Text
