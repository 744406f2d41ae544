// Token kinds of the script lexer, kept in object records and read by the
// expression parser and the properties.
#pragma once

#include <cstdint>

namespace Dovrakel::ProcessCodeBasic {

enum class NodeType : std::uint8_t {
    None = 0,                             // nothing recognised
    Wrong = 1,                            // a malformed item
    Sum = 2,                              // "+"
    Subtraction = 3,                      // "-"
    Multiplication = 4,                   // "*"
    Division = 5,                         // "/"
    Power = 6,                            // "^"
    Number = 7,                           // a number, with a brace group directly after it
    Variable = 8,                         // an identifier
    VariableImplicit = 9,                 // "$", a number and a brace group
    VariableImplicitInOriginalForm = 10,  // "@", a number and an optional brace group
    Function = 11,                        // an identifier directly followed by "(...)"
    Parentheses = 12,                     // "(...)"
    Array = 13,                           // "[...]"
    ArrayIndex = 14,                      // an identifier directly followed by "[...]"
    String = 15,                          // a string in quotation marks
};

}  // namespace Dovrakel::ProcessCodeBasic
