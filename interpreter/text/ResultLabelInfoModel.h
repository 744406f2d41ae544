#pragma once
// One entry of a property label table: the property name it applies to, the
// label shown instead of the readable form of the name, the unit written right
// after the value and an explanation written after the unit in parentheses.
// Blank fields are not used.

#include <string>

namespace Dovrakel::Results::Text {

struct ResultLabelInfoModel {
    std::string Key;
    std::string Label;
    std::string Unit;
    std::string Explanation;
};

}  // namespace Dovrakel::Results::Text
