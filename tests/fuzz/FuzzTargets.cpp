/*
 * Feeds arbitrary bytes to the script run, the XYE reader, the number readers and the expression
 * parser, and aborts when a result breaks a rule checked here. The two script targets share
 * RunScript, which loads, interprets and post-processes the script in a temporary folder, then
 * compares the files on disk with the text that ran. The other three work in memory and check what
 * their reader returns. Findings made here end in Fail, so a caller has no result to test.
 * Targets() ties the names to the functions for the engine and the corpus replay.
 */
#include "fuzz/FuzzTargets.h"

#include "data/DataTXTProcess.h"
#include "foundation/ExceptionText.h"
#include "foundation/FileServicesText.h"
#include "foundation/FileTextEncoding.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberParse.h"
#include "foundation/NumberServices.h"
#include "foundation/StringTextWriter.h"
#include "interpreter/Interpreter.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"
#include "shell/DovrakelExecutionContext.h"
#include "shell/DovrakelFileLoader.h"
#include "shell/DovrakelInterpreterRunner.h"
#include "shell/DovrakelPostInterpretProcessor.h"
#include "shell/InterpretBootstrapper.h"
#include "foundation/ProgramFolder.h"
#include "update/DovrakelExceptionServicesFactory.h"
#include "update/IExceptionServices.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace DovrakelFuzz {

namespace {

namespace fs = std::filesystem;
using Dovrakel::Execution::DovrakelExecutionContext;

// Aborts instead of throwing because RunScript also calls this from a callback inside the post-run
// processor, where an exception could be caught on the way out. No destructor runs, so the work
// folder of a failing script stays on disk.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "\nfuzz finding: %s\n", what.c_str());
    // abort() does not promise to flush open streams.
    std::fflush(stderr);
    std::abort();
}

std::string Described(const Plinthos::VuskResult& result)
{
    return result.MessageOrEmpty() + (result.Exception ? " " + Plinthos::ExceptionMessage(result.Exception) : "");
}

// Goes by the size, not by a terminator, so zero bytes inside the input are kept.
std::string Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Binary mode keeps line ends as they are for byte comparison. A file that cannot be opened reads
// as empty, so a missing backup shows up in RunScript as a mismatch.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder for one input, removed with what the run left in it.
class WorkFolder {
public:
    WorkFolder()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer, and path_ can be
        // taken only after the call.
        std::string pattern = (fs::temp_directory_path() / "dovrakel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            Fail("cannot create a temporary folder");
        path_ = pattern;
    }
    ~WorkFolder()
    {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would be a second owner that removes the same folder.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Reports nothing: a fuzz run never sends an exception report.
class SilentReports final : public Plinthos::IExceptionServices {
public:
    std::future<void> SendException(const std::exception_ptr&, bool, const std::optional<std::string>&,
                                    const std::optional<std::string>&) override
    {
        // The future is ready when it is returned, so a caller that waits on it goes straight on.
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }
};

// Hands out SilentReports whatever the context holds.
class NoTelemetry final : public Dovrakel::Update::DovrakelExceptionServicesFactory {
public:
    NoTelemetry() : DovrakelExceptionServicesFactory(std::string(), {}) {}
    std::shared_ptr<Plinthos::IExceptionServices> Create(Dovrakel::Update::IExecutionContext&) override
    {
        return std::make_shared<SilentReports>();
    }
};

// Nine points of a straight line, as a user's pattern file would hold them.
constexpr const char* SmallPattern = "10 1 0.5\r\n10.5 2 0.5\r\n11 3 0.5\r\n11.5 4 0.5\r\n12 5 0.5\r\n"
                                     "12.5 6 0.5\r\n13 7 0.5\r\n13.5 8 0.5\r\n14 9 0.5\r\n";

// Script errors are an ordinary outcome of random input and are no finding. Findings are a failed
// result, a queued exception, or files that do not match the text that ran.
void RunScript(const std::string& bytes, bool withData)
{
    // A local static, so the bootstrapper runs once per process however many inputs the engine
    // feeds in.
    static const bool registered = [] {
        Dovrakel::InterpretBootstrapper{};
        return true;
    }();
    (void)registered;

    // Declared before the context and the interpreter, so it is destroyed after them and the
    // folder outlives whatever they still use in it.
    WorkFolder work;
    const fs::path script = work.Path() / "x.dvk";
    WriteFile(script, bytes);
    if (withData)
        WriteFile(work.Path() / "data.xye", SmallPattern);

    DovrakelExecutionContext context;
    context.DovrakelFolder = Plinthos::ProgramFolder();
    context.Platform = 1;
    context.Interpret = true;
    Dovrakel::Execution::Helpers::DovrakelFileLoader loader;
    if (!loader.ValidateFilePath(script.string(), context).IsSuccess)
        Fail("the script file was not accepted");
    if (!loader.LoadTextFromContext(context).IsSuccess)
        return; // a blank script: the help text follows, nothing runs
    // Copied now because the post-run step puts the rewritten text into context.Text, and the
    // backup has to be compared with the old one.
    const std::optional<std::string> ran = context.Text;

    Dovrakel::Interpreter interpreter;
    interpreter.SetTerminalSink([](const std::string&) {});
    interpreter.SetProgramFolder(context.DovrakelFolder);
    const Plinthos::VuskResult run = Dovrakel::Execution::Helpers::DovrakelInterpreterRunner().Run(context, interpreter);
    if (!run.IsSuccess)
        Fail("the run failed: " + Described(run));
    // The queue is optional and may be unset. Its first exception is enough for the message.
    if (const auto& queue = interpreter.get_ExceptionQueue(); queue && !queue->empty())
        Fail("internal exception: " + Plinthos::ExceptionMessage(queue->front()));

    // Read before the post-run step, so the checks below depend on the errors of the run itself.
    const bool clean = interpreter.ErrorCount() == 0;
    Dovrakel::Execution::DovrakelPostInterpretProcessor post(
        std::make_shared<Plinthos::StringTextWriter>(),
        [](const std::string& question) -> bool { Fail("asked to report internal exceptions: " + question); },
        std::make_shared<NoTelemetry>());
    const Plinthos::VuskResult output = post.Process(context, interpreter);
    // A script that is not UTF-8 is never rewritten: the run refuses and
    // leaves the file as it was, with no backup.
    const bool notUtf8 = clean && context.FirstReplacedLine != 0;
    // One failure is allowed here: a run without errors whose file was not UTF-8.
    if (!output.IsSuccess && !notUtf8)
        Fail("the post-run output failed: " + Described(output));
    // A script with errors enters neither branch, so its files are not compared.
    if (notUtf8) {
        if (output.IsSuccess || ReadFile(script) != bytes || fs::exists(work.Path() / "x.bak"))
            Fail("a script that is not UTF-8 was rewritten");
    } else if (clean && context.Text) {
        // The backup is the text that ran; the script holds the new text.
        if (ReadFile(work.Path() / "x.bak") != std::string(Plinthos::Utf8ByteOrderMark) + ran.value_or(""))
            Fail("the backup is not what ran");
        // Compares decoded text, so a byte order mark or the encoding on disk does not count as a
        // difference.
        if (Plinthos::DecodeTextFile(ReadFile(script)) != *context.Text)
            Fail("the rewritten script does not read back as the new text");
    }
}

// Cuts at the first CR or LF: "a+1\r\nb" gives "a+1", and a leading line break gives an empty
// text.
std::string FirstLine(std::string text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// Compares bits because == takes 0.0 and -0.0 as equal, which would hide a lost sign.
bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A finite value must read back from its shortest text and from 17 digits.
void RequireRoundTrip(double value, const std::string& input)
{
    using namespace Plinthos::Numbers;
    if (!std::isfinite(value))
        return;
    for (const std::string& text : {ShortestText(value), Format(value, "G17"), Format(value, "R")}) {
        const std::optional<double> back = ParseDouble(text);
        if (!back || !SameDouble(*back, value))
            Fail("\"" + input + "\" reads as a value whose text \"" + text + "\" reads back differently");
    }
}

// A new state for each input; otherwise errors recorded for one would still be counted for the
// next.
std::unique_ptr<Dovrakel::Pools> NewPools()
{
    return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                             std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                                             std::make_shared<Plinthos::Numbers::NumberServices>());
}

} // namespace

void ScriptRun(const std::uint8_t* data, std::size_t size)
{
    RunScript(Bytes(data, size), false);
}

void ScriptRunWithData(const std::uint8_t* data, std::size_t size)
{
    RunScript(Bytes(data, size), true);
}

void XyeReader(const std::uint8_t* data, std::size_t size)
{
    using Dovrakel::Objects::Data::DataArray;
    const std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Dovrakel::Objects::Data::DataTXTProcess process;
    DataArray x, y, e;
    process.ReadXYE(Plinthos::DecodeTextFile(Bytes(data, size)), x, y, e, pools.get(), "data.xye");
    // Both present with equal lengths, or both absent.
    if (x.has_value() != y.has_value() || (x && x->size() != y->size()))
        Fail("x and y of different lengths");
    // The errors are optional, but without x they have nothing to belong to.
    if (e && (!x || e->size() != x->size()))
        Fail("e of another length than x");
    // y needs no test of its own, since the first check ties its presence to that of x. The
    // written text is dropped; this only exercises the writer on whatever was read.
    if (x) {
        std::string text;
        process.WriteXYE(text, *x, *y, e);
    }
}

void NumberReader(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinthos::Numbers;
    const std::string text = Bytes(data, size);
    // A text refused under one style is no finding; only values that were read are checked.
    for (NumberStyles styles : {NumberStyles::Float, NumberStyles::Float | NumberStyles::AllowThousands,
                                NumberStyles::Integer, NumberStyles::None}) {
        if (const std::optional<double> value = ParseDouble(text, styles))
            RequireRoundTrip(*value, text);
    }
    // A double holds every 32-bit integer exactly, so the comparison needs no tolerance: "42" must
    // read as 42 both ways.
    if (const std::optional<std::int32_t> integer = ParseInt32(text)) {
        const std::optional<double> asDouble = ParseDouble(text, NumberStyles::Integer);
        if (!asDouble || *asDouble != static_cast<double>(*integer))
            Fail("\"" + text + "\" reads as another integer than as a number");
    }
    const Dovrakel::ProcessCodeBasic::ProcessTextServices lexer;
    const auto [value, esd] = lexer.GetNumberEsdParameter(text);
    for (const std::optional<std::string>& part : {value, esd})
        if (part)
            if (const std::optional<double> read = ParseDouble(*part))
                RequireRoundTrip(*read, text);
}

void ExpressionParser(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Dovrakel::Math::Nodes::Node root(pools.get());
    // A statement's expression never spans lines.
    root.Process(FirstLine(Bytes(data, size)), 1);
    // A text that does not parse is an ordinary outcome, and its tree is not evaluated.
    if (pools->ErrorsCount() != 0)
        return;
    root.PreCalculeNode();
    // The value is dropped; only a fault on the way to it matters.
    root.GetValue(nullptr, nullptr, nullptr);
}

const std::vector<NamedTarget>& Targets()
{
    // The names serve as corpus folders, as values of DOVRAKEL_FUZZ_TARGET and as test name
    // suffixes, so they must be unique and hold only letters, digits and underscores, as
    // GoogleTest requires.
    static const std::vector<NamedTarget> targets = {
        {"script_run", &ScriptRun},   {"script_run_data", &ScriptRunWithData}, {"xye_reader", &XyeReader},
        {"number_reader", &NumberReader}, {"expression_parser", &ExpressionParser},
    };
    return targets;
}

} // namespace DovrakelFuzz
