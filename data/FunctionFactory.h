#pragma once
// The keyword table of the background and fit functions: the first word of
// a function block, upper-cased, to a maker of its class.

#include <memory>
#include <string_view>
#include <typeinfo>

namespace Dovrakel::Objects::Functions {

class FunctionBase;

struct FunctionKind {
    std::string_view Keyword;               // upper case, as the script writes it in any case
    const std::type_info& Class;            // the class an existing object must have to be reused
    std::shared_ptr<FunctionBase> (*Make)();  // a new bare object of the class
};

// The registered kind of an upper-cased word; null when the word names no function.
const FunctionKind* FindFunctionKind(std::string_view upperWord);

}  // namespace Dovrakel::Objects::Functions
