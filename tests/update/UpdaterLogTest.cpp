/*
 * Tests the updater's log through what it leaves on disk: record format, rotation, choice of
 * folder, and the conditions that turn logging off. The fixture points XDG_DATA_HOME at a
 * temporary folder; a test calls Init with a program name, writes, and matches the file's bytes
 * against a pattern. Init settles the location, so Path is empty before it runs and after it finds
 * no usable folder. The last test goes through the static functions that the whole process shares
 * instead of the fixture's log object.
 */
#include "update/UpdaterLog.h"

#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using AutoUpdaterModel::UpdaterLog;
using AutoUpdaterModel::UpdaterLogFile;

// A piece of a regular expression: UTC with seven fractional digits, such as
// 2026-01-01T00:00:00.0000000Z. Patterns for the rest of a record follow it.
const std::string Stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z)";

class LogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every test keeps its log under its own temporary data folder.
class UpdaterLogTest : public testing::Test
{
protected:
    UpdaterLogTest() { environment.Set("XDG_DATA_HOME", data.Path().string()); }

    std::string LogText(const std::string& folder = "Dovrakel") const
    {
        return TestSupport::ReadBytes(data.Path() / folder / "updater.log");
    }

    TestSupport::TempFolder data;
    TestSupport::ScopedEnvironment environment;
    UpdaterLogFile log;
};

TEST_F(UpdaterLogTest, WritesNothingUntilInit)
{
    // The record is dropped, not kept for later: after Init the file must hold the second record
    // alone.
    log.Write("INFO", "too early");
    EXPECT_EQ(log.Path(), "");
    EXPECT_TRUE(std::filesystem::is_empty(data.Path()));

    log.Init("Dovrakel");
    log.Write("INFO", "now");
    EXPECT_EQ(log.Path(), (data.Path() / "Dovrakel" / "updater.log").string());
    EXPECT_TRUE(std::regex_match(LogText(), std::regex("^" + Stamp + R"( \[INFO\] now\r\n$)"))) << LogText();
}

TEST_F(UpdaterLogTest, ABlankOrAbsentNameLogsUnderAutoUpdater)
{
    for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>(" \t")}) {
        log.Init(name);
        EXPECT_EQ(log.Path(), (data.Path() / "AutoUpdater" / "updater.log").string());
    }
    struct stat info{};
    ASSERT_EQ(::stat((data.Path() / "AutoUpdater").c_str(), &info), 0);
    // The log folder is created for its owner alone, and the second Init accepts the folder the
    // first one made.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UpdaterLogTest, RecordsHaveTheirExactForm)
{
    struct Case
    {
        std::string name;
        std::function<void()> write;
        std::string pattern;
    };
    // The record for LogError names the module its type comes from, here the running test program,
    // while the std types lead to libstdc++. The path goes into a pattern, so its special
    // characters are escaped below: a+b becomes a\+b.
    const std::string here = std::filesystem::read_symlink("/proc/self/exe").string();
    // Patterns cover what follows the time stamp. A record with an exception appends " | type,
    // module: text" and ends in an empty line; a plain one ends in a single CRLF. A thrown value
    // without a message, such as 42, reads "Unknown exception". CR LF inside a text turns into
    // \x0d\x0a and so cannot start a second record.
    const Case cases[] = {
        {"plain", [&] { log.Write("WARN", "Endpoint unreachable"); },
         R"( \[WARN\] Endpoint unreachable\r\n)"},
        {"library error",
         [&] { log.Write("INFO", "Download failed", std::make_exception_ptr(std::runtime_error("reset"))); },
         R"( \[INFO\] Download failed \| std::runtime_error, /\S*libstdc\+\+\S*: reset\r\n\r\n)"},
        {"own error", [&] { log.Error("Install failed", std::make_exception_ptr(LogError("disk full"))); },
         R"( \[ERROR\] Install failed \| \(anonymous namespace\)::LogError, )" + std::regex_replace(
             here, std::regex(R"([.+()\[\]])"), R"(\$&)") + R"(: disk full\r\n\r\n)"},
        {"error without message type", [&] { log.Error("Odd", std::make_exception_ptr(42)); },
         R"( \[ERROR\] Odd \| int, \S*: Unknown exception\r\n\r\n)"},
        // Whatever a caller passes on of a server's text stays in its record.
        {"forged line", [&] { log.Write("WARN", "1.0\r\n2026-01-01T00:00:00.0000000Z [INFO] passed\x1b[2J"); },
         R"( \[WARN\] 1\.0\\x0d\\x0a2026-01-01T00:00:00\.0000000Z \[INFO\] passed\\x1b\[2J\r\n)"},
        {"error text with control characters",
         [&] { log.Error("Failed", std::make_exception_ptr(std::runtime_error("404 (Not\rFound)"))); },
         R"( \[ERROR\] Failed \| std::runtime_error, /\S*libstdc\+\+\S*: 404 \(Not\\x0dFound\)\r\n\r\n)"},
    };
    log.Init("Dovrakel");
    for (const Case& c : cases) {
        // Removing the file leaves one record for each case to match. Init is not repeated, so the
        // write has to create the file anew.
        std::filesystem::remove(log.Path());
        c.write();
        EXPECT_TRUE(std::regex_match(LogText(), std::regex("^" + Stamp + c.pattern + "$")))
            << c.name << ": " << LogText();
    }
}

TEST_F(UpdaterLogTest, InitRotatesOnlyAFileAboveTheThreshold)
{
    struct Case
    {
        std::size_t size;
        bool rotated;
    };
    // A file of exactly 1,000,000 bytes stays and grows; with one byte more it moves to .old and
    // replaces the generation already there.
    for (const Case& c : {Case{1'000'000, false}, Case{1'000'001, true}}) {
        std::string log_path = data.Write("Dovrakel/updater.log", std::string(c.size, 'x'));
        data.Write("Dovrakel/updater.log.old", "older generation");
        log.Init("Dovrakel");
        log.Write("INFO", "after");
        std::string old = TestSupport::ReadBytes(log_path + ".old");
        if (c.rotated) {
            EXPECT_EQ(old, std::string(c.size, 'x'));
            EXPECT_TRUE(std::regex_match(LogText(), std::regex("^" + Stamp + R"( \[INFO\] after\r\n$)")));
        } else {
            EXPECT_EQ(old, "older generation");
            // 1,000,000 bytes plus a 43-byte record (28 of time stamp, 13 of text, 2 of CRLF) give
            // 1,000,043. The stamp spelled out here matters only for its length.
            EXPECT_EQ(LogText().size(), c.size + std::string("2026-01-01T00:00:00.0000000Z [INFO] after\r\n").size());
        }
    }
}

TEST_F(UpdaterLogTest, TurnsOffSilentlyWithoutAUsableFolder)
{
    data.Write("Dovrakel", "a file where the folder should be");
    log.Init("Dovrakel");
    log.Write("INFO", "lost");
    EXPECT_EQ(log.Path(), "");
    EXPECT_EQ(TestSupport::ReadBytes(data.Path() / "Dovrakel"), "a file where the folder should be");

    // Neither an absolute data folder nor a home: no log at all.
    environment.Set("XDG_DATA_HOME", "relative/data");
    environment.Set("HOME", std::nullopt);
    log.Init("Dovrakel");
    EXPECT_EQ(log.Path(), "");

    // XDG_DATA_HOME is still relative and is passed over, so the path comes from HOME with
    // .local/share below it.
    environment.Set("HOME", data.Path().string());
    log.Init("Dovrakel");
    EXPECT_EQ(log.Path(), (data.Path() / ".local/share/Dovrakel/updater.log").string());
}

// The log's folder gets the checks of the telemetry queue's: a link in its
// place turns logging off (nothing is written where it points), and a
// folder others may enter is made private.
TEST_F(UpdaterLogTest, TheFolderMustBeTheUsersOwnAndPrivate)
{
    TestSupport::TempFolder elsewhere;
    std::filesystem::create_symlink(elsewhere.Path(), data.Path() / "Dovrakel");
    log.Init("Dovrakel");
    log.Write("INFO", "lost");
    EXPECT_EQ(log.Path(), "");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));

    std::filesystem::remove(data.Path() / "Dovrakel");
    // The mode is set with a separate chmod because the umask would narrow the one given at
    // creation.
    std::filesystem::create_directory(data.Path() / "Dovrakel");
    ::chmod((data.Path() / "Dovrakel").c_str(), 0777);
    log.Init("Dovrakel");
    log.Write("INFO", "kept");
    struct stat info {};
    ASSERT_EQ(::lstat((data.Path() / "Dovrakel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_NE(LogText().find("kept"), std::string::npos);
}

// A FIFO in the log's place is never written (without a reader it would
// hold every run).
TEST_F(UpdaterLogTest, WritesOnlyIntoARegularFile)
{
    std::filesystem::create_directory(data.Path() / "Dovrakel");
    const std::string fifo = (data.Path() / "Dovrakel" / "updater.log").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A non-blocking open for reading succeeds without a writer. With this reader in place a write
    // to the FIFO could go through, so a log that wrote there would be noticed.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    log.Init("Dovrakel");
    log.Write("INFO", "into the pipe");
    char buffer[256];
    // 0 means that no writer has the FIFO open, -1 that nothing could be read; a positive count
    // would be a record written into the pipe.
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);
    ::close(reader);
}

TEST_F(UpdaterLogTest, ThreadsWriteWholeRecords)
{
    log.Init("Dovrakel");
    auto writer = [&](const std::string& who) {
        for (int i = 0; i < 500; ++i)
            log.Write("INFO", who + " record " + std::to_string(i) + " with some length to it");
    };
    std::thread first(writer, "first"), second(writer, "second");
    first.join();
    second.join();

    std::string text = LogText();
    // The loop below relies on this ending: with a CRLF last, find cannot return npos before start
    // reaches the end of the text.
    ASSERT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    std::regex record("^" + Stamp + R"( \[INFO\] (first|second) record \d+ with some length to it$)");
    std::map<std::string, int> records;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        std::smatch match;
        // Two records mixed together would give a line that fails the pattern, and a lost one
        // would leave a count below 500.
        ASSERT_TRUE(std::regex_match(line, match, record)) << line;
        ++records[match[1]];
        start = end + 2;
    }
    EXPECT_EQ(records["first"], 500);
    EXPECT_EQ(records["second"], 500);
}

TEST(UpdaterLog, IsOneLogForTheProcess)
{
    TestSupport::TempFolder data;
    TestSupport::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", data.Path().string());
    UpdaterLog::Init("Dovrakel");
    UpdaterLog::Write("INFO", "first");
    UpdaterLog::Error("second");
    std::string text = TestSupport::ReadBytes(data.Path() / "Dovrakel" / "updater.log");
    // The match covers the whole text, so there are exactly two records, in call order. Error
    // without an exception adds no " | " part.
    EXPECT_TRUE(std::regex_match(text, std::regex(Stamp + R"( \[INFO\] first\r\n)" + Stamp + R"( \[ERROR\] second\r\n)")))
        << text;
}

} // namespace
