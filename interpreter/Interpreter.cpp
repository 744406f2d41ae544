/*
 * Runs one script command from start to finish: the text is read into tokens, built into variables
 * and objects, calculated on the experimental data, and written back as text. The stages share the
 * run state in pools_, where a recorded error or a cancellation ends the command at the next
 * check. Reader, builder, writer and report are created on first use and kept, so a command
 * without a reset before it works on what the last one left. Command '0' reads nothing and only
 * makes the report from the last calculation. Exceptions of the stages are caught here, queued and
 * turned into an error entry.
 */
#include "interpreter/Interpreter.h"

#include <cxxabi.h>
#include <oneapi/tbb/info.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <typeinfo>

#include "data/DataTXTProcess.h"
#include "data/PoolObjects.h"
#include "foundation/Blanks.h"
#include "foundation/ParallelFor.h"
#include "foundation/ProcessorQuota.h"
#include "interpreter/Builder.h"
#include "interpreter/Reader.h"
#include "interpreter/Report.h"
#include "interpreter/TerminalClock.h"
#include "interpreter/TwinRun.h"
#include "interpreter/Writer.h"
#include "language/DovrakelStatic.h"
#include "language/Pools.h"

namespace Dovrakel {

namespace {

using Plinthos::IsBlank;

// Follows the /proc/self/exe link, so "/opt/app/bin/prog" gives "/opt/app/bin/", with the closing
// slash. Returns an empty text when the link can't be read.
std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path().string() + "/";
}

std::chrono::steady_clock::duration Now()
{
    return Basic::DovrakelStatic::Stopwatch().Elapsed();
}

// The header word of a script-run command; null for any other character.
const char* HeaderWord(char command)
{
    switch (command) {
    case 'I': return "INTERPRET";
    case 'S': return "STEP";
    case 'W': return "WALKING";
    case 'M': return "MARATHON";
    default: return nullptr;
    }
}

// What failed, for the record of an internal exception: the exception's
// type and message and the stage it came out of.
std::string ExceptionDetail(const std::exception_ptr& exception, std::string_view source)
{
    std::string type = "An exception of unknown type";
    std::string message;
    try {
        // Rethrowing is the only portable way to get at the object behind an exception_ptr. The
        // next line is reached only for a null pointer.
        if (exception) std::rethrow_exception(exception);
        type = "No exception";
    } catch (const std::exception& e) {
        int status = 0;
        // typeid on the reference gives the thrown class, not std::exception. The result is malloc
        // memory, or null on failure, which std::free accepts.
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        type = status == 0 && name != nullptr ? name : typeid(e).name();
        std::free(name);
        message = e.what();
    } catch (...) {
    }
    // For example "std::out_of_range in Reader: bad index"; without a message the text ends after
    // the source.
    std::string detail = type + " in " + std::string(source);
    if (!message.empty()) detail += ": " + message;
    return detail;
}

}  // namespace

Interpreter::Interpreter() : Interpreter(std::make_unique<Dovrakel::Pools>(nullptr, nullptr, nullptr)) {}

Interpreter::Interpreter(std::unique_ptr<Dovrakel::Pools> pools) : pools_(std::move(pools))
{
    // The processors this process may run on (its affinity mask), not all
    // the machine has: an arena asking for more workers than the scheduler
    // allows only gets a warning on the terminal. Within a CPU quota, no more
    // threads than the quota's whole processors: the scheduler does not read it.
    const int processors = Plinthos::ThreadsWithinQuota(oneapi::tbb::info::default_concurrency(),
                                                        Plinthos::ProcessorQuota());
    pools_->CountThreadsWrite(static_cast<std::int32_t>(processors));
    // A default that SetProgramFolder can replace.
    pools_->set_ProgramFolder(ExecutableFolder());
}

// Defined here because destroying the owned stages needs their complete types.
Interpreter::~Interpreter() = default;

IPools& Interpreter::get_Pools() const
{
    return *pools_;
}

void Interpreter::SetTerminalSink(TerminalSink sink)
{
    pools_->set_TerminalSink(std::move(sink));
}

void Interpreter::SetProgramFolder(const std::string& folder)
{
    pools_->set_ProgramFolder(folder);
}

// Null before the first writer exists and again after ClearDovrakelResults.
std::optional<std::string> Interpreter::WriterText() const
{
    if (!writer_) return std::nullopt;
    return writer_->Text;
}

std::size_t Interpreter::ErrorCount() const
{
    const std::int32_t count = pools_->ErrorsCount();
    // A negative count would become a huge number in the unsigned type, so it is reported as 0.
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void Interpreter::TerminalWrite(std::int32_t level, const std::string& text)
{
    pools_->TerminalWrite(level, text);
}

void Interpreter::SetWorkFolder(const std::string& folder, const std::string& name)
{
    // The reset comes first, so nothing built for the previous work stays behind under the new
    // name.
    ResetCommand();
    if (pools_->get_WorkFolder() != folder) pools_->set_WorkFolder(folder);
    WorkName = name;
    TerminalWrite(TerminalLevel, "Set new work \"" + WorkName + "\"");
}

// Empties the stages but keeps the reader, builder, writer and report themselves. The built
// objects go before the run state they were constructed with, and the next build creates a new
// set.
void Interpreter::ResetCommand()
{
    ClearDovrakelResults();
    if (reader_) {
        reader_->Tokens.Clear();
        reader_->Lines.clear();
        reader_->Text.reset();
    }
    if (builder_) builder_->PoolObjects.reset();
    pools_->Clear();
}

void Interpreter::ClearDovrakelResults()
{
    if (report_) report_->Results.reset();
    if (writer_) writer_->Text.reset();
}

// The five lists run in parallel: entry i of each belongs to experimental i. They are empty while
// nothing is built, and simulations are not included.
InterpreterDatas Interpreter::GetDatas() const
{
    InterpreterDatas datas;
    if (!builder_ || !builder_->PoolObjects) return datas;
    for (const auto& object : builder_->PoolObjects->experimentals) {
        const auto curves = object->GetChartCurves();
        datas.X.push_back(curves.X);
        datas.Y.push_back(curves.Y);
        datas.Yc.push_back(curves.Yc);
        datas.Yb.push_back(curves.Yb);
        datas.Re.push_back(curves.Re);
    }
    return datas;
}

// Every exception is queued, but an error entry is added only when there is none yet, so an
// earlier error stays the one reported. Either way the error count is above zero afterwards, which
// is what stops the later stages.
void Interpreter::includeException(std::exception_ptr exception, std::string_view source)
{
    if (!ExceptionQueue) ExceptionQueue.emplace();
    ExceptionQueue->push_back(exception);
    if (pools_->ErrorsCount() == 0)
        pools_->ErrorsWrite(0, 1, std::string(source), ExceptionDetail(exception, source));
}

std::future<void> Interpreter::ExecuteTaskAsync(char command, std::optional<std::string> text)
{
    // Set before the thread starts, so the command counts as running as soon as this call returns.
    // The text moves into the task because the task outlives the call. The returned future waits
    // in its destructor, so a caller that drops it blocks until the command ends.
    running_ = true;
    return std::async(std::launch::async,
                      [this, command, text = std::move(text)] { RunCommand(command, text); });
}

void Interpreter::RunCommand(char command, const std::optional<std::string>& text)
{
    // Every parallel loop of the command runs on the run's threads, also
    // those that take the threads of the loop they are called from.
    Plinthos::Threading::OnThreads(pools_->get_ThreadCount(), [&] { RunCommandOnThreads(command, text); });
}

void Interpreter::RunCommandOnThreads(char command, const std::optional<std::string>& text)
{
    const auto commandStart = Now();
    try {
        if (command == '0') {
            calculeResults();
        } else {
            // Only errors of an earlier command force a reset. Otherwise the objects stay, and the
            // build updates those of the same class in place.
            if (pools_->ErrorsCount() > 0) ResetCommand();
            ProcessFileDovrakel(command, text);
        }
    } catch (...) {
        includeException(std::current_exception(), "Interpreter");
    }
    running_ = false;
    const std::string total = ElapsedMillisecondsText(commandStart);
    if (pools_->ErrorsCount() > 0) TerminalWrite(TerminalLevel, std::to_string(pools_->ErrorsCount()) + " ERRORS found");
    TerminalWrite(TerminalLevel, "===========total time " + total + "ms===========");
}

void Interpreter::ProcessFileDovrakel(char command, const std::optional<std::string>& text)
{
    if (pools_->get_IsCancel() || !text) return;
    auto stageStart = Now();
    const char* header = HeaderWord(command);
    // An unknown command character ends here, before anything is written or read.
    if (!header) return;
    TerminalWrite(TerminalLevel, std::string(header) + " (" + LocalDateTimeText() + ")");

    if (IsBlank(pools_->get_WorkFolder())) {
        pools_->ErrorsWrite(0, 121, "Interpreter", "");
        return;
    }

    try {
        stageStart = Now();
        TerminalWrite(TerminalLevel, "Reading...");
        if (!reader_) reader_ = std::make_unique<Reader>(*pools_);
        reader_->Read(*text);
        TerminalWrite(TerminalLevel, "End [" + ElapsedMillisecondsText(stageStart) + "ms]");
    } catch (...) {
        // There is no return here: the build still follows, and the error just recorded ends the
        // command after it.
        includeException(std::current_exception(), "Reader");
    }

    // Null only when creating the reader itself threw.
    if (!reader_) return;
    try {
        if (!builder_) builder_ = std::make_unique<Builder>(*pools_);
        builder_->Build(reader_->Tokens);
    } catch (...) {
        includeException(std::current_exception(), "Builder");
        return;
    }

    // The objects can be missing when a cancellation ended the build before it reached them.
    if (!builder_->PoolObjects || pools_->ErrorsCount() > 0) return;
    Objects::PoolObjects& objects = *builder_->PoolObjects;

    if (!objects.experimentals.empty()) {
        // The twins of a calculation on several threads read the run's data
        // files again: what the run parsed, they copy.
        std::optional<Objects::Data::DataTXTProcess::KeptParses> keptParses;
        // Not needed for 'I' or a single thread. It lives to the end of this block and so spans
        // both the parsing below and the calculation.
        if (command != 'I' && pools_->get_ThreadCount() > 1) keptParses.emplace();
        stageStart = Now();
        TerminalWrite(TerminalLevel, "Experimentals Processing...");
        for (const auto& experimental : objects.experimentals) {
            try {
                experimental->ProcessDataFilesBeforeCalcule();
            } catch (...) {
                // The class word, such as "DATA", names the source of the failure.
                includeException(std::current_exception(), experimental->ClassWord());
                return;
            }
            if (pools_->get_IsCancel()) return;
        }

        // The whole-pattern derivatives of a Jacobian pass run on twins built from this text.
        objects.calculation->SetTwinFactory(
            [script = *text, work = pools_->get_WorkFolder(), program = pools_->get_ProgramFolder()] {
                // The lambda holds its own copies of the script and folders, so it doesn't depend
                // on this call's text or on later folder changes.
                return TwinRun::Build(script, work, program);
            });
        bool ok = false;
        try {
            ok = objects.calculation->Calcule(objects.experimentals, command);
        } catch (...) {
            // An exception can leave the optimizing flag set, so it is cleared here as well as on
            // the normal path.
            if (pools_->get_IsOptimizing()) pools_->set_IsOptimizing(false);
            includeException(std::current_exception(), "Calculation");
            return;
        }
        if (pools_->get_IsOptimizing()) pools_->set_IsOptimizing(false);

        // A cancelled calculation ends quietly, without the closing line, the ESD step or the
        // written text.
        if (ok && pools_->get_IsCancel()) return;
        if (ok) {
            TerminalWrite(TerminalLevel, "End [" + ElapsedMillisecondsText(stageStart) + "ms]");
        } else if (command == 'I') {
            TerminalWrite(TerminalLevel, "Problems were encountered running the Interpret routine.");
            if (pools_->ErrorsCount() == 0) {
                // The reset destroys what `objects` refers to, so it must not be used from here
                // on. It also has to precede the error entry, which belongs to the emptied state.
                ResetCommand();
                pools_->ErrorsWrite(0, 4210, "", "Errors was found when running Interpret routine");
            }
            return;
        } else {
            // NaN marks the calculation as without a result, so a later '0' command makes no
            // report from it.
            objects.calculation->Chi2 = std::numeric_limits<double>::quiet_NaN();
            TerminalWrite(TerminalLevel, "Problems were encountered when trying to process the objects again.");
            if (pools_->ErrorsCount() == 0)
                pools_->ErrorsWrite(0, 4210, "", "Errors was found when running otimization routine");
            return;
        }
    }

    // Calcule can return true and still have recorded errors; the text is not written then.
    if (pools_->ErrorsCount() > 0) return;

    stageStart = Now();
    objects.calculation->CalculeESD();
    if (pools_->get_TerminalDetail())
        TerminalWrite(1, "Calcula o ESD de cada variável dependente[" + ElapsedMillisecondsText(stageStart) + "ms]");

    if (!writer_) writer_ = std::make_unique<Writer>(pools_.get());
    writer_->Write(reader_->Text);
    if (pools_->get_TerminalDetail())
        TerminalWrite(TerminalLevel,
                      "Interpreter: Escrevendo no texto dovrakel [" + ElapsedMillisecondsText(stageStart) + "ms]");
}

// A Chi2 of NaN or exactly 0 counts as no result. With Chi2 at 1.8 a report is generated; after a
// failed refinement left NaN, the old report is dropped instead, so it can't pass for a current
// one.
void Interpreter::calculeResults()
{
    Objects::PoolObjects* objects = builder_ ? builder_->PoolObjects.get() : nullptr;
    const double chi2 = objects ? objects->calculation->Chi2 : std::numeric_limits<double>::quiet_NaN();
    if (objects && !std::isnan(chi2) && chi2 != 0.0) {
        TerminalWrite(TerminalLevel, "RESULTS (" + LocalDateTimeText() + ")");
        if (!report_) report_ = std::make_unique<Report>(pools_.get());
        // Without a writer the report is passed no text.
        report_->GenerateResults(objects, WorkName, writer_ ? writer_->Text : std::nullopt);
    } else if (report_) {
        report_->Results.reset();
    }
}

}  // namespace Dovrakel
