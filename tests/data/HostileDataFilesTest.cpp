// Data files that give no pattern: a device or a file too large is refused
// before a byte of it is read, and a file without points is named, each
// with an error at the line of the object that names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/DataFileReader.h"
#include "support/ScriptRun.h"

namespace {

namespace fs = std::filesystem;
using Dovrakel::Objects::Data::DataFileReader;
using TestSupport::ScriptRun;

constexpr const char* Pattern = "10 1\r\n10.5 2\r\n11 3\r\n";

struct HostileCase {
    std::string name;
    std::string word;  // the data object
    // Puts the file "h.xye" (and any other) into the work folder.
    std::function<void(const TestSupport::TempFolder&)> prepare;
    std::string parameters;  // the data object's file parameters
    std::string expected;    // code@line Object Detail
};

// A failing case reads as its name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDataFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDataFiles, AreRefusedAtTheObjectsLineNamingTheFile)
{
    const HostileCase& c = GetParam();
    ScriptRun run;
    c.prepare(run.work);
    const std::string block = c.word == "DATA"
                                  ? "    POLYNOMIAL a\n"
                                  : "    RADIATION 1.5406 1\n    GAUSS 0.1\n    POLYNOMIAL a\n    PHASE\n"
                                    "        PEAKXI 10.5 80\n";
    run.Execute("a = @1\n" + c.word + " " + c.parameters + "\n" + block);
    std::vector<std::string> errors;
    for (const auto& error : run.Errors())
        errors.push_back(std::to_string(error.Code) + "@" + std::to_string(error.Line) + " " + error.Object + " " +
                         error.Detail);
    EXPECT_EQ(errors, std::vector<std::string>{c.expected});
}

void Link(const TestSupport::TempFolder& work, const char* target)
{
    fs::create_symlink(target, work.Path() / "h.xye");
}

void Text(const TestSupport::TempFolder& work, const std::string& text) { work.Write("h.xye", text); }

// A sparse file one byte beyond the limit: nothing of it is stored on disk.
void Oversized(const TestSupport::TempFolder& work)
{
    work.Write("h.xye", "");
    fs::resize_file(work.Path() / "h.xye", DataFileReader::MaximumFileBytes + 1);
}

const std::vector<HostileCase> Cases = {
    {"LinkToADevice", "EXPERIMENTAL", [](const auto& w) { Link(w, "/dev/null"); }, "\"h.xye\"",
     "130@2 EXPERIMENTAL The file \"h.xye\" is not a regular file"},
    {"DataLinkToADevice", "DATA", [](const auto& w) { Link(w, "/dev/null"); }, "\"h.xye\"",
     "130@2 DATA The file \"h.xye\" is not a regular file"},
    {"LargerThanTheLimit", "EXPERIMENTAL", Oversized, "\"h.xye\"",
     "130@2 EXPERIMENTAL The file \"h.xye\" is larger than 2 GB"},
    {"EmptyFile", "EXPERIMENTAL", [](const auto& w) { Text(w, ""); }, "\"h.xye\"",
     "150@2 EXPERIMENTAL The file \"h.xye\" has no points"},
    {"OnlyBlanks", "DATA", [](const auto& w) { Text(w, " \r\n\t\r\n"); }, "\"h.xye\"",
     "150@2 DATA The file \"h.xye\" has no points"},
    {"OnlyComments", "EXPERIMENTAL", [](const auto& w) { Text(w, "// 2theta counts\r\n// none yet\r\n"); },
     "\"h.xye\"", "150@2 EXPERIMENTAL The file \"h.xye\" has no points"},
    // The file without points is named among good ones.
    {"SecondOfTwoFilesEmpty", "DATA",
     [](const auto& w) {
         w.Write("good.xye", Pattern);
         Text(w, "\r\n");
     },
     "\"good.xye\" \"h.xye\"", "150@2 DATA The file \"h.xye\" has no points"},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileDataFiles, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return info.param.name; });

// The reader refuses without reading and keeps what it had.
TEST(HostileDataFiles, TheReaderKeepsItsTextAndTimes)
{
    const TestSupport::TempFolder work;
    Oversized(work);
    DataFileReader reader;
    reader.Text = "kept";
    reader.SetPathFile(work / "h.xye");
    EXPECT_EQ(reader.Process(), "The file \"h.xye\" is larger than 2 GB");
    EXPECT_EQ(reader.LastRefusal, DataFileReader::Refusal::TooLarge);
    EXPECT_EQ(reader.Text, "kept");
    EXPECT_EQ(reader.LastWriteTime, 0);

    work.Write("h.xye", Pattern);
    EXPECT_EQ(reader.Process(), std::nullopt);
    EXPECT_EQ(reader.LastRefusal, DataFileReader::Refusal::None);
    EXPECT_EQ(reader.Text, Pattern);
}

}  // namespace
