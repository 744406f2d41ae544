// A rewrite killed at any moment: a child process rewrites a large script and
// is killed with SIGKILL at a moment of its own progress, a few hundred times.
// The parent watches the folder (the backup's temporary, the backup replaced,
// the script's temporary, the script replaced) and kills when the stage it
// aims at appears, a random number of looks later: a slow machine or a
// sanitizer only stretches the stages, never moves the kills out of them.
// Whatever the moment, the script and its backup each hold either their old
// or their new bytes, never a mix, a truncation or an empty file.
#include "foundation/FileMethods.h"
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelDvkFileWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Execution::Helpers::DovrakelDvkFileWriter;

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

    // How far a rewrite has gone, as the folder shows it: the writer makes the backup's
    // temporary, renames it over the backup, then does the same for the script.
    enum Stage { Started, BackupTemporary, BackupReplaced, ScriptTemporary, ScriptReplaced, StageCount };

    Stage Observe() const
    {
        std::error_code error;
        if (fs::file_size(script, error) == Bom.size() + newText.size() && !error) return ScriptReplaced;
        bool backupTemporary = false, scriptTemporary = false;
        for (fs::directory_iterator it(work.Path(), error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (it->path().extension() != ".tmp") continue;
            if (name.rfind("x.dvk.", 0) == 0) scriptTemporary = true;
            if (name.rfind("x.bak.", 0) == 0) backupTemporary = true;
        }
        if (scriptTemporary) return ScriptTemporary;
        if (fs::file_size(backup, error) == Bom.size() + oldScript.size() && !error) return BackupReplaced;
        return backupTemporary ? BackupTemporary : Started;
    }

    // Forks a child that rewrites the script and kills it `looks` looks at the folder after
    // it reached `aim`; a child that ends first is not killed. Returns whether it was.
    bool RewriteInChild(Stage aim, int looks) const
    {
        const pid_t child = ::fork();
        if (child < 0) return false;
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
        int status = 0;
        bool reached = aim == Started;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            reached = reached || Observe() >= aim;
            if (reached && looks-- <= 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return WIFSIGNALED(status);
            }
        }
        return false;
    }
};

TEST(RewriteKill, ScriptAndBackupAreAlwaysWholeOldOrWholeNew)
{
    KillFixture f;
    // The file services are built before any fork, so no child waits on
    // a lock another thread held.
    (void)Plinthos::FileMethods::Services();

    // An undisturbed rewrite leaves the new script and the old one as its backup.
    f.Reset();
    ASSERT_FALSE(f.RewriteInChild(KillFixture::StageCount, 0));
    ASSERT_EQ(TestSupport::ReadBytes(f.script), Bom + f.newText);
    ASSERT_EQ(TestSupport::ReadBytes(f.backup), Bom + f.oldScript);

    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> looks(0, 3);
    std::map<std::string, int> outcomes; // "script/backup" -> count
    int killed = 0;
    for (int run = 0; run < 100; ++run) {
        f.Reset();
        const auto aim = static_cast<KillFixture::Stage>(run % KillFixture::StageCount);
        if (f.RewriteInChild(aim, looks(random))) ++killed;
        const std::string script = TestSupport::ReadBytes(f.script);
        const std::string backup = TestSupport::ReadBytes(f.backup);
        const bool scriptOld = script == f.oldScript, scriptNew = script == Bom + f.newText;
        const bool backupOld = backup == f.oldBackup, backupNew = backup == Bom + f.oldScript;
        ASSERT_TRUE(scriptOld || scriptNew) << "run " << run << ": the script holds " << script.size() << " bytes";
        ASSERT_TRUE(backupOld || backupNew) << "run " << run << ": the backup holds " << backup.size() << " bytes";
        // The script is replaced only after its backup was written.
        ASSERT_FALSE(scriptNew && backupOld) << "run " << run;
        ++outcomes[std::string(scriptOld ? "old" : "new") + "/" + (backupOld ? "old" : "new")];
    }
    // The kills landed in every part of the rewrite: before the backup, between the two
    // files, after the script.
    EXPECT_GT(killed, 0);
    EXPECT_EQ(outcomes.size(), 3u) << "old/old " << outcomes["old/old"] << ", old/new " << outcomes["old/new"]
                                   << ", new/new " << outcomes["new/new"];
}

} // namespace
