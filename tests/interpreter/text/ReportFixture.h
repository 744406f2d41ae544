#pragma once
// Fabricated results records and one explicitly wired writer graph for the
// report text tests.

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Constants.h"
#include "foundation/NumberServices.h"
#include "interpreter/text/ResultsAtomText.h"
#include "interpreter/text/ResultsDataText.h"
#include "interpreter/text/ResultsExperimentalText.h"
#include "interpreter/text/ResultsFunctionText.h"
#include "interpreter/text/ResultsMainText.h"
#include "interpreter/text/ResultsObjectsGeneralText.h"
#include "interpreter/text/ResultsPhaseText.h"
#include "interpreter/text/ResultsRadiationText.h"
#include "interpreter/text/ResultsReflectionText.h"
#include "interpreter/text/ResultsVariableText.h"
#include "language/nodes/Variable.h"
#include "language/results/ResultsVariable.h"

namespace ReportTest {

using namespace Dovrakel::Results;
using namespace Dovrakel::Results::Text;
using Plinthos::Numbers::NumberESD;

using Plinthos::NaN;

// A number as its producers make it: value, uncertainty (NaN: none) and format.
inline NumberESD N(double value, double esd = NaN, const char* format = "G9")
{
    NumberESD number;
    number.Format = format;
    number.Value = value;
    number.ESD = esd;
    number.HasValue = true;
    return number;
}

// A variable record filled from a plain variable, as the report fills it.
inline Dovrakel::Math::Nodes::ResultsVariable Variable(const std::string& identifier, double value, double esd,
                                                       bool refined, int line)
{
    Dovrakel::Math::Nodes::Variable variable(nullptr);
    variable.Identifier = identifier;
    variable.Value = value;
    variable.ESD = esd;
    variable.Refine = refined;
    variable.Line = line;
    Dovrakel::Math::Nodes::ResultsVariable record;
    record.GetResult(variable);
    return record;
}

// A general record with a class word and, optionally, one decimal parameter.
inline ResultsObjectsGeneral Object(const std::string& objectClass, const std::string& parameter = "",
                                    NumberESD value = {})
{
    ResultsObjectsGeneral record;
    record.ObjectClass = objectClass;
    if (!parameter.empty()) record.ParametersDecimal = {{parameter, 0, value}};
    return record;
}

// The writers wired by hand, each given its collaborators.
struct Writers {
    std::shared_ptr<Plinthos::Numbers::NumberServices> numbers = std::make_shared<Plinthos::Numbers::NumberServices>();
    std::shared_ptr<ResultsObjectsGeneralText> general = std::make_shared<ResultsObjectsGeneralText>(numbers);
    std::shared_ptr<ResultsFunctionText> function = std::make_shared<ResultsFunctionText>(numbers);
    std::shared_ptr<ResultsAtomText> atom = std::make_shared<ResultsAtomText>(numbers, general);
    std::shared_ptr<ResultsReflectionText> reflection = std::make_shared<ResultsReflectionText>(numbers, general);
    std::shared_ptr<ResultsRadiationText> radiation = std::make_shared<ResultsRadiationText>(numbers, general);
    std::shared_ptr<ResultsPhaseText> phase = std::make_shared<ResultsPhaseText>(numbers, general, reflection, atom);
    std::shared_ptr<ResultsDataText> data = std::make_shared<ResultsDataText>(numbers, general, function);
    std::shared_ptr<ResultsExperimentalText> experimental =
        std::make_shared<ResultsExperimentalText>(numbers, general, phase, radiation, function);
    std::shared_ptr<ResultsVariableText> variable = std::make_shared<ResultsVariableText>();
    std::shared_ptr<ResultsMainText> main = std::make_shared<ResultsMainText>(numbers, experimental, data, variable);
};

}  // namespace ReportTest

namespace ReportTest {

// The lines joined by CR LF (none after the last).
inline std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

}  // namespace ReportTest
