/*
 * Checks the rewriting of a script after a run: the text that ran goes to a .bak file and the new
 * text replaces the script. Each test starts from the same fixture, changes one condition in the
 * context, calls the writer once and reads the files back as bytes. The failure cases show that
 * the script keeps its old bytes whenever the writer reports failure.
 */
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelDvkFileWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Execution::Helpers::DovrakelDvkFileWriter;

const std::string Bom = "\xEF\xBB\xBF";

// The file on disk holds "old text" while PreviousText holds "ran text", so a test can tell
// whether a backup was made from the context or copied from the disk.
struct Fixture
{
    TestSupport::TempFolder work;
    std::shared_ptr<Plinthos::StringTextWriter> out = std::make_shared<Plinthos::StringTextWriter>();
    DovrakelExecutionContext context;

    Fixture()
    {
        context.FilePath = work.Write("x.dvk", "old text\n");
        context.WorkFolder = work.Path().string();
        context.FileName = "x";
        context.PreviousText = "ran text\n";
    }
};

TEST(DovrakelDvkFileWriter, BackupKeepsTheTextThatRanAndScriptGetsTheNewText)
{
    Fixture f;
    f.context.Text = "new text\n";
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_TRUE(r.IsSuccess);
    EXPECT_EQ(f.out->Text(), "Rewrite dovrakel file with new values of variables\n");
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.bak"), Bom + "ran text\n");
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), Bom + "new text\n");
}

TEST(DovrakelDvkFileWriter, MissingNewTextNeverEmptiesTheScript)
{
    Fixture f;
    // An absent text differs from a failure: the call still succeeds and makes the backup, but
    // leaves the script as it was, even without a byte-order mark.
    f.context.Text.reset();
    EXPECT_TRUE(DovrakelDvkFileWriter(f.out).Rewrite(f.context).IsSuccess);
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "old text\n");
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.bak"), Bom + "ran text\n");
}

TEST(DovrakelDvkFileWriter, ScriptUntouchedWhenTheBackupCannotBeWritten)
{
    Fixture f;
    f.context.Text = "new text\n";
    // Only the backup path is broken, as FilePath still names a file that can be written. An
    // unchanged script therefore shows that a failed backup stops the rewrite.
    f.context.WorkFolder = f.work / "gone"; // the backup's folder does not exist
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.Exception, nullptr);
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "old text\n");
    EXPECT_EQ(f.out->Text(), "Could not write the backup file \"" + (f.work / "gone/x.bak") +
                                 "\": No such file or directory; the script was not changed\n");
}

// The text that ran holds U+FFFD in place of the bytes that were not UTF-8:
// the script keeps the user's bytes and no backup is made.
TEST(DovrakelDvkFileWriter, ScriptWithBytesThatAreNotUtf8IsNotRewritten)
{
    Fixture f;
    f.context.Text = "new text\n";
    // Any set line number blocks the rewrite here, although the file on disk is plain ASCII: the
    // writer goes by the context.
    f.context.FirstReplacedLine = 3;
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_FALSE(r.IsSuccess);
    const std::string line = "The Dovrakel file \"" + f.context.FilePath +
                             "\" was not rewritten: line 3 holds a byte that is not UTF-8 (save it as UTF-8 and "
                             "run it again to write the new values)";
    EXPECT_EQ(r.MessageOrEmpty(), line);
    EXPECT_EQ(f.out->Text(), line + "\n");
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "old text\n");
    EXPECT_FALSE(std::filesystem::exists(f.work / "x.bak"));
}

TEST(DovrakelDvkFileWriter, NoPathNoWrite)
{
    Fixture f;
    // A path of blanks counts as no path. The reason is returned in the message and nothing is
    // printed.
    f.context.FilePath = " ";
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.MessageOrEmpty(), "Dovrakel file path not set");
    EXPECT_EQ(f.out->Text(), "");
}

} // namespace
