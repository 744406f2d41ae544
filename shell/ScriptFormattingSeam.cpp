/*
 * Passes the text and the indentation flag unchanged to the language formatter it holds.
 */
#include "shell/ScriptFormattingSeam.h"

namespace Dovrakel::Execution {

std::string ScriptFormattingSeam::AdjustFormatting(const std::string& text, bool indentationOnly) const
{
    return formatting_.AdjustFormatting(text, indentationOnly);
}

} // namespace Dovrakel::Execution
