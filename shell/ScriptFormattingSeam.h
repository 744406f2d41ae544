#pragma once
// SEAM: stands in for the script text services' AdjustFormatting (the -f
// layout of a script) until the language subsystem provides it. It returns
// the text unchanged, so -f runs the script as written.

#include <string>

namespace Dovrakel::Execution {

class ScriptFormattingSeam
{
public:
    std::string AdjustFormatting(const std::string& text, bool indentationOnly) const;
};

} // namespace Dovrakel::Execution
