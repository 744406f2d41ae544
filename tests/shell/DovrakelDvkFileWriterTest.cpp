#include "foundation/StringTextWriter.h"
#include "shell/DovrakelDvkFileWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Execution::Helpers::DovrakelDvkFileWriter;

const std::string Bom = "\xEF\xBB\xBF";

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
    f.context.Text.reset();
    EXPECT_TRUE(DovrakelDvkFileWriter(f.out).Rewrite(f.context).IsSuccess);
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "old text\n");
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.bak"), Bom + "ran text\n");
}

TEST(DovrakelDvkFileWriter, ScriptUntouchedWhenTheBackupCannotBeWritten)
{
    Fixture f;
    f.context.Text = "new text\n";
    f.context.WorkFolder = f.work / "gone"; // the backup's folder does not exist
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.Exception, nullptr);
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x.dvk"), "old text\n");
    EXPECT_NE(f.out->Text().find("Could not write the backup file \"" + (f.work / "gone/x.bak") + "\""),
              std::string::npos)
        << f.out->Text();
}

TEST(DovrakelDvkFileWriter, NoPathNoWrite)
{
    Fixture f;
    f.context.FilePath = " ";
    Plinthos::VuskResult r = DovrakelDvkFileWriter(f.out).Rewrite(f.context);
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.MessageOrEmpty(), "Dovrakel file path not set");
    EXPECT_EQ(f.out->Text(), "");
}

} // namespace
