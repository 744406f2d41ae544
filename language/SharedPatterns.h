#pragma once
// The regular expressions shared by the array and argument-list readers and by the Hall-symbol
// parser. Each is compiled once, at first use, and is read-only afterwards: any thread may match
// with it at any time.

#include "foundation/Regex.h"

namespace Dovrakel
{

class RegExBase
{
public:
    // One operand at the start of the remaining text (multiline, explicit capture). Groups:
    // Coefficients (the whole match with its leading blanks), Number (with an optional brace
    // group after it), Variable (an identifier not followed by "(" or "["), Array with
    // Identifier and Index (name[i]), HiddenIdentifier ("$" n, with its brace group), FuncName
    // and FuncValue (a call; FuncValue is the text inside its outer parentheses), Parentheses
    // (the text inside a balanced group), Quotes (the text between the quotation marks; no
    // escape rule) and Bracket (the text inside a balanced group in square brackets).
    static const Plinthos::Text::Regex& OperandPattern();

    // A Hall symbol (explicit capture): Inverse, Lattice, Operations (every capture kept, in
    // order, each with Improprer, N, A, T) and the change of basis V with VA, VB, VC.
    static const Plinthos::Text::Regex& HallSymbolPattern();

    // One operator of a Hall symbol (explicit capture): Improprer, N, A and T (every capture).
    static const Plinthos::Text::Regex& HallOperatorPattern();

    // The identity operator standing alone in a Hall symbol: a blank, 1, then a blank or the end.
    static const Plinthos::Text::Regex& HallIdentityPattern();
};

}  // namespace Dovrakel
