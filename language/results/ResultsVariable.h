#pragma once
// The results record of one declared variable: its name, value with
// uncertainty, whether it was refined, its script line and, for an
// expression without a value, the declaration text.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/NumberESD.h"

namespace Dovrakel::Math::Nodes {

class Variable;

class ResultsVariable {
public:
    // Notified with a field's name after each field GetResult sets.
    using PropertyChangedListener = std::function<void(const std::string&)>;

    // The identifier, or "Implicit" for a hidden variable (one that begins with '$').
    std::string get_Identifier() const;
    const std::string& StoredIdentifier() const { return identifier_; }

    Plinthos::Numbers::NumberESD Value;  // format "G10"; its text is the declaration text of an expression
    bool Fit = false;                    // the variable is refinable
    std::int32_t Line = 0;               // script line of the declaration
    std::string Attribution;             // the declaration text, when the value is NaN and there is an expression

    PropertyChangedListener PropertyChanged;

    // Fills the record from the variable, each assignment followed by its
    // notification: Identifier, Value, Fit, Line and, when the value is NaN
    // and the variable has an expression, Attribution.
    void GetResult(Variable& variable);

    // With a listener: the name, then the name followed by "Text".
    void RaisePropertyChanged(const std::string& name) const;

private:
    std::string identifier_;
};

}  // namespace Dovrakel::Math::Nodes
