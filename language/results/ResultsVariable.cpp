/*
 * Copies a live variable into its results record and tells the listener after each assignment, so
 * a listener that reads the field back sees the new value.
 */
#include "language/results/ResultsVariable.h"

#include <cmath>

#include "language/nodes/Variable.h"

namespace Dovrakel::Math::Nodes {

std::string ResultsVariable::get_Identifier() const
{
    if (!identifier_.empty() && identifier_.front() == '$') return "Implicit";
    return identifier_;
}

void ResultsVariable::RaisePropertyChanged(const std::string& name) const
{
    if (!PropertyChanged) return;
    PropertyChanged(name);
    PropertyChanged(name + "Text");
}

void ResultsVariable::GetResult(Variable& variable)
{
    const std::optional<VariableFields>& declaration = variable.Declaration;
    const bool hasExpression = variable.Child != nullptr;
    const std::string declarationText = declaration.has_value() ? declaration->ToString() : std::string();

    identifier_ = variable.Identifier;
    RaisePropertyChanged("Identifier");

    // Built in a local and assigned whole, so no listener sees a half-filled value.
    Plinthos::Numbers::NumberESD value;
    if (hasExpression) value.Text = declarationText;
    value.Format = "G10";
    value.Value = variable.GetValue(nullptr, nullptr, nullptr);
    value.ESD = variable.ESD;
    value.HasValue = true;
    Value = value;
    RaisePropertyChanged("Value");

    Fit = variable.get_IsFit();
    RaisePropertyChanged("Fit");

    // A variable without a declaration supplies its own line number.
    Line = declaration.has_value() ? declaration->Line : variable.Line;
    RaisePropertyChanged("Line");

    // A NaN alone is not enough: without an expression there is no text to attribute, and the
    // field stays as it was.
    if (std::isnan(Value.Value) && hasExpression) {
        Attribution = declarationText;
        RaisePropertyChanged("Attribution");
    }
}

}  // namespace Dovrakel::Math::Nodes
