#pragma once
// PENDING: stands in for DovrakelTextFormatting::ChangeIndentation (the
// script layout work) until it is merged: every line of the text gains
// `levels` tabs, its own indentation of width w (space 1, tab 4) counting
// ceil(w / 4) levels; line ends are kept, and nothing follows a final line end.

#include <cstdint>
#include <string>

namespace Dovrakel::Results::Text {

std::string PendingChangeIndentation(const std::string& text, std::int32_t levels);

}  // namespace Dovrakel::Results::Text
