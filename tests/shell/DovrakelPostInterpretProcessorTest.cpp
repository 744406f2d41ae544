// The post-run output over a real interpreter run: errors replace every other
// output, the results announcement without a fit, the rewrite after a
// successful write, and the offer to report queued internal exceptions.
#include "foundation/NumberServices.h"
#include "foundation/StringTextWriter.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "shell/DovrakelPostInterpretProcessor.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Execution::DovrakelPostInterpretProcessor;

// What one call to SendException carried: the exception's message and the optional script text
// that went with it.
struct Sent
{
    std::string message;
    std::optional<std::string> extra;
};

// Stands in for the sending service and notes each exception instead. It appends to a list owned
// by the factory that made it, so the factory must outlive it.
class RecordingServices final : public Plinthos::IExceptionServices
{
public:
    explicit RecordingServices(std::vector<Sent>& sent) : sent_(sent) {}
    std::future<void> SendException(const std::exception_ptr& exception, bool, const std::optional<std::string>& extra,
                                    const std::optional<std::string>&) override
    {
        // An exception_ptr gives no access to the object it holds, so it is rethrown and caught
        // again to read the message.
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            sent_.push_back({e.what(), extra});
        }
        // The returned future has no shared state, so valid() is false and there is nothing to
        // wait for: the exception was recorded before the return.
        return {};
    }

private:
    std::vector<Sent>& sent_;
};

class RecordingFactory final : public Dovrakel::Update::DovrakelExceptionServicesFactory
{
public:
    explicit RecordingFactory(std::string connectionString)
        : DovrakelExceptionServicesFactory(std::move(connectionString), {})
    {
    }
    // Each call makes a new service, but they share one list, so a test sees the sends in order
    // however many services were created.
    std::shared_ptr<Plinthos::IExceptionServices> Create(Dovrakel::Update::IExecutionContext&) override
    {
        return std::make_shared<RecordingServices>(sent);
    }
    std::vector<Sent> sent;
};

const std::string ConnectionString = "InstrumentationKey=k;IngestionEndpoint=https://127.0.0.1/";

// Joins a real interpreter to the processor under test, with the user's answer and the sending
// replaced. The processor is built from out and telemetry, so both must stay declared above it.
// Its question callback holds this, so a fixture must not be copied or moved.
struct Fixture
{
    explicit Fixture(const std::string& connectionString = ConnectionString)
        : telemetry(std::make_shared<RecordingFactory>(connectionString))
    {
    }

    TestSupport::TempFolder work;
    std::shared_ptr<Plinthos::StringTextWriter> out = std::make_shared<Plinthos::StringTextWriter>();
    std::shared_ptr<RecordingFactory> telemetry;
    std::vector<std::string> questions;
    bool answer = false;
    DovrakelExecutionContext context;
    Dovrakel::Interpreter interpreter{std::make_unique<Dovrakel::Pools>(
        std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
        std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
        std::make_shared<Plinthos::Numbers::NumberServices>())};
    DovrakelPostInterpretProcessor processor{out,
                                             [this](const std::string& q) {
                                                 questions.push_back(q);
                                                 return answer;
                                             },
                                             telemetry};

    // Runs the script as the shell's runner does.
    void Run(const std::string& script)
    {
        context.FilePath = work.Write("x.dvk", script);
        context.WorkFolder = work.Path().string();
        context.FileName = "x";
        context.Text = script;
        interpreter.SetWorkFolder(context.WorkFolder, context.FileName);
        // Waits for the run to end; the interpreter's text and errors are read only after that.
        interpreter.ExecuteTaskAsync('I', context.Text).get();
        // The text that ran is saved before it is overwritten, as the backup needs it. With
        // NoRewrite the context keeps the script itself, so a test must set that flag before
        // calling Run.
        if (!context.NoRewrite) {
            context.PreviousText = context.Text;
            context.Text = interpreter.WriterText();
        }
    }
};

TEST(DovrakelPostInterpretProcessor, ErrorsReplaceEveryOtherOutput)
{
    Fixture f;
    f.context.Results = f.context.Charts = true;
    f.Run("foo\n");
    Plinthos::VuskResult r = f.processor.Process(f.context, f.interpreter);
    EXPECT_TRUE(r.IsSuccess);
    // Errors in the script still count as a successful Process call; the failure shows in the
    // message and the exit code.
    EXPECT_EQ(r.MessageOrEmpty(), "Interpretation finished with errors");
    EXPECT_EQ(f.context.ExitCode, 1); // a batch job sees the failure
    // The expected first line is 26 characters long with its line end; what follows it is not
    // compared here.
    EXPECT_EQ(f.out->Text().substr(0, 26), "1 error(s) is (are) found\n");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(f.work.Path()))
        files.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted. The exact list also shows
    // that no backup and no result file was made.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"x - Errors.txt", "x.dvk"}));
}

TEST(DovrakelPostInterpretProcessor, AnErrorsFileThatCannotBeWrittenIsAFailure)
{
    Fixture f;
    f.Run("foo\n");
    // Changed after Run, so the script itself was written and interpreted normally and only the
    // errors file has nowhere to go.
    f.context.WorkFolder = f.work / "gone";
    Plinthos::VuskResult r = f.processor.Process(f.context, f.interpreter);
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(f.out->Text().find("These errors messages were write in"), std::string::npos);
    EXPECT_NE(f.out->Text().find("Could not write the errors file \"" + (f.work / "gone/x - Errors.txt") +
                                 "\": No such file or directory\n"),
              std::string::npos)
        << f.out->Text();
}

TEST(DovrakelPostInterpretProcessor, ChartsWithoutDataAndRewrite)
{
    Fixture f;
    f.context.Charts = true;
    f.Run("a = @1.5\nb = a*2\n");
    Plinthos::VuskResult r = f.processor.Process(f.context, f.interpreter);
    EXPECT_TRUE(r.IsSuccess) << r.MessageOrEmpty();
    EXPECT_EQ(f.context.ExitCode, 0);
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the "a" of the script would join \xBF. The computed value, 1.5 * 2, is written into the
    // script as b{3}.
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "\xEF\xBB\xBF" "a = @1.5\nb{3} = a*2\n");
    EXPECT_TRUE(f.questions.empty());
}

// Without a connection string the script is not asked for: nothing could be sent.
TEST(DovrakelPostInterpretProcessor, QueuedExceptionsAreOfferedAfterACleanRun)
{
    struct Case
    {
        std::string connectionString;
        bool answer;
        bool asked;
        std::optional<std::string> extra;
    };
    // The answer decides only whether the script text goes along: after a no, both exceptions are
    // still passed on, without it. With no connection string the question is skipped, and the
    // prepared yes has no effect.
    const Case cases[] = {
        {ConnectionString, false, true, std::nullopt},
        {ConnectionString, true, true, "DOVRAKEL TEXT:\r\na = @1.5\n"},
        {"", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectionString + (c.answer ? " yes" : " no"));
        Fixture f(c.connectionString);
        f.answer = c.answer;
        // Without this the rewrite would print its own line, and the output compared below would
        // hold more than the one message.
        f.context.NoRewrite = true;
        f.Run("a = @1.5\n");
        // An exception of the results command comes after the errors were read.
        f.interpreter.includeException(std::make_exception_ptr(std::runtime_error("first")), "Report");
        f.interpreter.includeException(std::make_exception_ptr(std::runtime_error("second")), "Report");
        // Clearing the errors leaves the exceptions queued, as the two sends below show, so
        // Process takes the path of a run without errors.
        f.interpreter.get_Pools().ErrorsClear();

        EXPECT_TRUE(f.processor.Process(f.context, f.interpreter).IsSuccess);
        EXPECT_EQ(f.out->Text(), "A internal error was found while running dovrakel command\n");
        // Two exceptions are queued but the question is put once, and its answer holds for both.
        EXPECT_EQ(f.questions, c.asked ? std::vector<std::string>{"Would you like to send your Dovrakel Script to "
                                                                  "help resolve this issue?"}
                                       : std::vector<std::string>{});
        // An ASSERT and not an EXPECT, since the lines below index both elements.
        ASSERT_EQ(f.telemetry->sent.size(), 2u);
        EXPECT_EQ(f.telemetry->sent[0].message, "first");
        EXPECT_EQ(f.telemetry->sent[1].message, "second");
        EXPECT_EQ(f.telemetry->sent[0].extra, c.extra);
        EXPECT_EQ(f.telemetry->sent[1].extra, c.extra);
    }
}

} // namespace
