#include "language/SharedPatterns.h"

namespace Dovrakel
{

using Plinthos::Text::Regex;
using Plinthos::Text::RegexOptions;

// The operand alternatives are tried in this order: number, variable, array element, hidden
// variable, call, parenthesised group, quoted text, bracketed group.
//
// A balanced group is matched by recursion into its own content group: the content is a run of
// characters other than the two delimiters, or a nested delimited group. The match of a
// balanced group therefore ends at the first point where the depth returns to zero, and the
// named group holds the text inside the outer pair (captures made inside the recursion are
// dropped when it returns). Delimiters inside quotation marks count like any other.
//
// After the closing quotation mark comes "//" when the next character is "/", else a blank, a
// line break or the end of the text.
const Regex& RegExBase::OperandPattern()
{
    static const Regex pattern(
        R"re(^(?<Coefficients> *()re"
        R"re((?<Number>(?>(\-|\+)?\d+(\.\d+)?((E|e)(\-|\+)?\d+)?))(?> *\{[^\{\}]+\})?)re"
        R"re(|(?<Variable>(([A-Za-z][A-Za-z_0-9]*((?=[^A-Za-z_0-9])|(?=(\r\n|\r|\n|\z)|\/\/)))(?!\(|\[))))re"
        R"re(|(?<Array>(?<Identifier>[A-Za-z][A-Za-z_0-9]*)\[ *(?<Index>\d+) *\]))re"
        R"re(|((?<HiddenIdentifier>\$\d+)\{(\-|\+)?\d+(\.\d+)?((E|e)(\-|\+)?\d+)? *(?>±[^\{\}]+)?\}))re"
        R"re(|((?<FuncName>[A-Za-z]+)\((?<FuncValue>([^\(\)]++|\((?&FuncValue)\))*)\)))re"
        R"re(|(\((?<Parentheses>([^\(\)]++|\((?&Parentheses)\))*)\)))re"
        R"re(|"(?<Quotes>.*?)"(?=(?(?=\/)\/\/|( |\r\n|\r|\n|\z))))re"
        R"re(|(\[(?<Bracket>([^\[\]]++|\[(?&Bracket)\])*)\]))))re",
        RegexOptions::Multiline | RegexOptions::ExplicitCapture);
    return pattern;
}

// The callouts keep every capture of the repeated groups (see foundation/Regex.h).
const Regex& RegExBase::HallSymbolPattern()
{
    static const Regex pattern(
        R"re(^(?<Inverse>-)?(?<Lattice>[PABCIRF]) )re"
        R"re(((?<Operations>(?<Improprer>-)?(?<N>[12346])(?<A>[XYZ"'*]?)(?<T>[ABCNUVWD12345])*)(?C"Operations") ?)+)re"
        R"re((?<V>\((?<VA>-?\d+) (?<VB>-?\d+) (?<VC>-?\d+)\))?)re",
        RegexOptions::ExplicitCapture);
    return pattern;
}

const Regex& RegExBase::HallOperatorPattern()
{
    static const Regex pattern(R"re(^(?<Improprer>-)?(?<N>[12346])(?<A>[XYZ"'*]?)((?<T>[ABCNUVWD12345])(?C"T"))*)re",
                               RegexOptions::ExplicitCapture);
    return pattern;
}

const Regex& RegExBase::HallIdentityPattern()
{
    static const Regex pattern(R"re( 1( |$))re", RegexOptions::ExplicitCapture);
    return pattern;
}

}  // namespace Dovrakel
