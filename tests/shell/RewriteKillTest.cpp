// A rewrite killed at any moment: a child process rewrites a large script and
// is killed with SIGKILL after a random delay, a few hundred times. Whatever
// the moment, the script and its backup each hold either their old or their
// new bytes, never a mix, a truncation or an empty file.
#include "foundation/FileMethods.h"
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelDvkFileWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Execution::Helpers::DovrakelDvkFileWriter;
using Clock = std::chrono::steady_clock;

const std::string Bom = "\xEF\xBB\xBF";

// Lines of one letter, so that a mix of two texts shows.
std::string Filler(char letter, std::size_t lines)
{
    std::string text;
    for (std::size_t k = 0; k < lines; ++k)
        text += "// " + std::string(70, letter) + "\r\n";
    return text;
}

struct KillFixture
{
    TestSupport::TempFolder work;
    const std::string script = work / "x.dvk";
    const std::string backup = work / "x.bak";
    const std::string oldScript = "a = @1.5\r\n" + Filler('o', 3000);        // about 220 kB
    const std::string newText = "a = @1.53{±0.01}\r\n" + Filler('n', 3500); // a longer text
    const std::string oldBackup = Bom + "a = @1\r\n";

    void Reset() const
    {
        work.Write("x.dvk", oldScript);
        work.Write("x.bak", oldBackup);
        for (const auto& entry : fs::directory_iterator(work.Path()))
            if (entry.path().extension() == ".tmp")
                fs::remove(entry.path());
    }

    // Forks a child that rewrites the script; kills it after `delay` unless
    // a negative delay asks to let it finish.
    void RewriteInChild(std::chrono::microseconds delay) const
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DovrakelExecutionContext context;
            context.FilePath = script;
            context.WorkFolder = work.Path().string();
            context.FileName = "x";
            context.PreviousText = oldScript;
            context.Text = newText;
            auto out = std::make_shared<Plinthos::StringTextWriter>();
            ::_exit(DovrakelDvkFileWriter(out).Rewrite(context).IsSuccess ? 0 : 1);
        }
        if (delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (delay.count() < 0) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
};

TEST(RewriteKill, ScriptAndBackupAreAlwaysWholeOldOrWholeNew)
{
    KillFixture f;
    // The file services are built before any fork, so no child waits on
    // a lock another thread held.
    (void)Plinthos::FileMethods::Services();

    // One undisturbed rewrite tells how long a rewrite takes here.
    f.Reset();
    const Clock::time_point start = Clock::now();
    f.RewriteInChild(std::chrono::microseconds(-1));
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_EQ(TestSupport::ReadBytes(f.script), Bom + f.newText);
    ASSERT_EQ(TestSupport::ReadBytes(f.backup), Bom + f.oldScript);

    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::int64_t> delays(0, whole.count() + whole.count() / 4);
    std::map<std::string, int> outcomes; // "script/backup" -> count
    // Up to 300 kills within 3 s, but at least 20 however loaded the
    // machine is (each takes one rewrite's time at most).
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
    int runs = 0;
    for (; runs < 300 && (runs < 20 || Clock::now() < deadline); ++runs) {
        f.Reset();
        f.RewriteInChild(std::chrono::microseconds(delays(random)));
        const std::string script = TestSupport::ReadBytes(f.script);
        const std::string backup = TestSupport::ReadBytes(f.backup);
        const bool scriptOld = script == f.oldScript, scriptNew = script == Bom + f.newText;
        const bool backupOld = backup == f.oldBackup, backupNew = backup == Bom + f.oldScript;
        ASSERT_TRUE(scriptOld || scriptNew) << "run " << runs << ": the script holds " << script.size() << " bytes";
        ASSERT_TRUE(backupOld || backupNew) << "run " << runs << ": the backup holds " << backup.size() << " bytes";
        // The script is replaced only after its backup was written.
        ASSERT_FALSE(scriptNew && backupOld) << "run " << runs;
        ++outcomes[std::string(scriptOld ? "old" : "new") + "/" + (backupOld ? "old" : "new")];
    }
    // The kills landed at different moments of the rewrite.
    EXPECT_GE(outcomes.size(), 2u) << "every kill ended the same way";
}

} // namespace
