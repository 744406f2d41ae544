#pragma once
// The script writer: after a run without errors it rewrites the script text
// (as the reader left it, with every inline refinable number held as a
// hidden-variable token "$n{...}") so that every declared variable statement
// shows the variable's current value and uncertainty, and every hidden
// variable is an inline "@value{±esd}" number again. Comments, object
// blocks, indentation and line ends stay as they were.

#include <optional>
#include <string>

namespace Dovrakel {

class IPools;

class Writer {
public:
    explicit Writer(IPools* pools) : Pools(pools) {}

    // Rewrites `text` into Text; a blank text gives no Text. A variable whose
    // value is not finite keeps the text the script had, and a terminal line
    // names it. No run state is a programming fault (std::invalid_argument
    // "pools is null"); more hidden variables than "$" marks std::out_of_range.
    void Write(const std::optional<std::string>& text);

    IPools* Pools;
    std::optional<std::string> Text;  // the last rewritten text
};

}  // namespace Dovrakel
