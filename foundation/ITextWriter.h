#pragma once
// A sink of terminal text. Each call hands over whole text, written in order.

#include <string_view>

namespace Plinthos {

class ITextWriter
{
public:
    virtual ~ITextWriter() = default;
    // Writes the text as it is.
    virtual void Write(std::string_view text) = 0;
    // Writes the text followed by the platform's line end ("\n").
    virtual void WriteLine(std::string_view text) = 0;
    // Whether the writer is an interactive terminal (not a file or a pipe).
    virtual bool IsInteractive() const = 0;
};

} // namespace Plinthos
