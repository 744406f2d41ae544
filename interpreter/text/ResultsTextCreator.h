#pragma once
// The one fixed graph of report writers that the results file is written
// with, built once on first use: one number service made for the graph alone,
// then each writer in dependence order, each given the instances built before
// it. The writers of the report sections (variables, functions, atoms,
// reflections, profiles, radiation lines, phases, data, experiments and the
// main text) join the graph in that order, after the general writer.

#include <memory>

#include "foundation/NumberServices.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"

namespace Dovrakel::Results::Text {

class ResultsTextCreator {
public:
    ResultsTextCreator() = delete;

    static const std::shared_ptr<Plinthos::Numbers::NumberServices>& NumberServices();
    static const std::shared_ptr<Text::ResultsObjectsGeneralText>& ResultsObjectsGeneralText();

private:
    struct Graph {
        Graph();
        std::shared_ptr<Plinthos::Numbers::NumberServices> numberServices;
        std::shared_ptr<Text::ResultsObjectsGeneralText> generalText;
    };
    static const Graph& Instance();
};

}  // namespace Dovrakel::Results::Text
