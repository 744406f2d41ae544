#pragma once
// The writer of one variable line of the report.

#include <string>

#include "language/results/ResultsVariable.h"

namespace Dovrakel::Results::Text {

class IResultsVariableText {
public:
    virtual ~IResultsVariableText() = default;
    // A null record is an ArgumentException naming "results".
    virtual std::string GetResultText(const Math::Nodes::ResultsVariable* record) const = 0;
};

}  // namespace Dovrakel::Results::Text
