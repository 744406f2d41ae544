// A data file's reader: the missing-file message and the last-write-time
// cache that reads a file again only after it was written again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/DataFileReader.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Dovrakel::Objects::Data::DataFileReader;
using TestSupport::TempFolder;

TEST(DataFileReader, MissingFileGivesMessageAndChangesNothing)
{
    const TempFolder folder;
    fs::create_directory(folder.Path() / "b.xye");  // a folder is not a file, and is named so
    const std::pair<const char*, const char*> cases[] = {{"a.xye", "\" din't find in the path"},
                                                         {"b.xye", "\" is a folder"}};
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        DataFileReader reader;
        reader.Text = "kept";
        reader.SetPathFile(folder / name);
        EXPECT_EQ(reader.Process(), "The file \"" + std::string(name) + end);
        EXPECT_EQ(reader.Text, "kept");
        EXPECT_EQ(reader.PreviousWriteTime, 0);
        EXPECT_EQ(reader.LastWriteTime, 0);
    }
}

TEST(DataFileReader, ReadsAgainOnlyAfterTheFileWasWrittenAgain)
{
    const TempFolder folder;
    const std::string path = folder.Write("a.xye", "1 2\r\n");
    const auto written = fs::last_write_time(path);

    DataFileReader reader;
    reader.SetPathFile(path);
    EXPECT_EQ(reader.Process(), std::nullopt);  // the first call always reads
    EXPECT_EQ(reader.Text, "1 2\r\n");
    EXPECT_NE(reader.PreviousWriteTime, reader.LastWriteTime);

    // New content under the same last-write time is not read.
    folder.Write("a.xye", "3 4\r\n");
    fs::last_write_time(path, written);
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.Text, "1 2\r\n");
    EXPECT_EQ(reader.PreviousWriteTime, reader.LastWriteTime);

    // A time 100 ns later is a new write.
    fs::last_write_time(path, written + std::chrono::nanoseconds(100));
    if (fs::last_write_time(path) != written + std::chrono::nanoseconds(100))
        GTEST_SKIP() << "the file system keeps coarser file times";
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.Text, "3 4\r\n");
    EXPECT_EQ(reader.LastWriteTime - reader.PreviousWriteTime, 1);

    // The same path given again keeps the remembered time.
    reader.SetPathFile(path);
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.PreviousWriteTime, reader.LastWriteTime);

    // Another file is read even when its last-write time is the very one
    // remembered for the former (two files written within one tick of a
    // coarse file clock).
    const std::string other = folder.Write("b.xye", "5 6\r\n");
    fs::last_write_time(other, written + std::chrono::nanoseconds(100));
    reader.SetPathFile(other);
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.Text, "5 6\r\n");
    EXPECT_NE(reader.PreviousWriteTime, reader.LastWriteTime);  // the object sees its data changed
}

TEST(DataFileReader, FileAtTheUnixEpochIsStillReadTheFirstTime)
{
    const TempFolder folder;
    const std::string path = folder.Write("epoch.xye", "1 2\r\n");
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{}));
    DataFileReader reader;
    reader.SetPathFile(path);
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.Text, "1 2\r\n");
}

}  // namespace
