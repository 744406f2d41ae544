#pragma once
// One recorded error of a script run: which line, which code, who found it and what it saw.

#include <cstdint>
#include <string>

namespace Dovrakel
{

// A plain record of five values. The run state creates it (with `Message` taken from the code
// table, `Basic::ErrorMethods::GetErrorDescription`) and nothing changes it afterwards.
struct Error
{
    std::string Message;     // the standard description of Code; empty for a code the table lacks
    std::string Object;      // the reporter: a script object's class word or a component name
    std::string Detail;      // the reporter's own text: offending token, expected syntax, a hint
    std::int32_t Line = 0;   // the script line, counted from 1
    std::int32_t Code = 0;   // one of the codes of the error table

    // Line {0}, Code {1}, Message "{2}", Object {3}, Detail "{4}"
    std::string ErrorToString() const;

    // Two records are the same error when line, code, reporter and detail agree (ordinal
    // comparison); the message follows from the code.
    bool IsSameError(const Error& other) const
    {
        return Line == other.Line && Code == other.Code && Object == other.Object && Detail == other.Detail;
    }
};

}  // namespace Dovrakel
