#pragma once
// A text writer that collects everything in memory (for tests and for
// callers that want the text instead of the console).

#include "foundation/ITextWriter.h"

#include <mutex>
#include <string>

namespace Plinthos {

class StringTextWriter final : public ITextWriter
{
public:
    explicit StringTextWriter(bool interactive = false) : interactive_(interactive) {}

    void Write(std::string_view text) override
    {
        std::lock_guard guard(lock_);
        text_.append(text);
    }
    void WriteLine(std::string_view text) override
    {
        std::lock_guard guard(lock_);
        text_.append(text);
        text_.push_back('\n');
    }
    bool IsInteractive() const override { return interactive_; }

    std::string Text() const
    {
        std::lock_guard guard(lock_);
        return text_;
    }

private:
    bool interactive_;
    mutable std::mutex lock_;
    std::string text_;
};

} // namespace Plinthos
