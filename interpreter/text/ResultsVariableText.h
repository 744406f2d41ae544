#pragma once
// One variable line of the results report: the identifier, whether it was
// refined, its script line and its value(uncertainty), or the declaration
// text of an expression that has no value.

#include <string>

#include "language/results/ResultsVariable.h"
#include "interpreter/text/IResultsVariableText.h"

namespace Dovrakel::Results::Text {

class ResultsVariableText : public IResultsVariableText {
public:
    ResultsVariableText() = default;

    // "a (fitted) line 3: 5.40(2)", "Implicit line 12: 0.0123(4)" or, for a
    // value that is NaN, "b line 4:  = b = a*x". Not trimmed. A null record is
    // an ArgumentException naming "results".
    std::string GetResultText(const Math::Nodes::ResultsVariable* record) const override;
};

}  // namespace Dovrakel::Results::Text
