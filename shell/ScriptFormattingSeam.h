#pragma once
// The -f layout of a script as the shell sees it: the script text services'
// formatter (one tab per nesting level, regular spacing).

#include "language/DovrakelTextFormatting.h"

#include <string>

namespace Dovrakel::Execution {

class ScriptFormattingSeam
{
public:
    std::string AdjustFormatting(const std::string& text, bool indentationOnly) const;

private:
    Objects::DovrakelTextFormatting formatting_;
};

} // namespace Dovrakel::Execution
