#pragma once
// The console's standard output as a text writer: every call writes its text
// whole under one lock and flushes it, so lines from several threads never
// interleave and nothing is lost when the process ends.

#include "foundation/ITextWriter.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace Plinthos {

class ConsoleWriter final : public ITextWriter
{
public:
    explicit ConsoleWriter(std::FILE* stream);
    void Write(std::string_view text) override;
    void WriteLine(std::string_view text) override;
    bool IsInteractive() const override;

private:
    std::FILE* stream_;
    bool interactive_;
    std::mutex lock_;
};

// The shared writer on standard output.
std::shared_ptr<ITextWriter> ConsoleOut();

} // namespace Plinthos
