/*
 * Writes text to a C stream it does not own or close, and asks only once, at construction, whether
 * that stream is a terminal.
 */
#include "foundation/ConsoleWriter.h"

#include <unistd.h>

namespace Plinthos {

ConsoleWriter::ConsoleWriter(std::FILE* stream)
    : stream_(stream), interactive_(::isatty(::fileno(stream)) == 1)
{
}

void ConsoleWriter::Write(std::string_view text)
{
    std::lock_guard guard(lock_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
}

void ConsoleWriter::WriteLine(std::string_view text)
{
    std::lock_guard guard(lock_);
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

bool ConsoleWriter::IsInteractive() const
{
    return interactive_;
}

std::shared_ptr<ITextWriter> ConsoleOut()
{
    // Built on the first call, which is thread-safe for a local static; later calls share this
    // writer and so its lock.
    static const std::shared_ptr<ITextWriter> out = std::make_shared<ConsoleWriter>(stdout);
    return out;
}

} // namespace Plinthos
