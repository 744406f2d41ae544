/*
 * Checks a service that reads and writes text files whole. A write puts a UTF-8 byte order mark
 * and the text into a temporary beside the target and renames it into place, so a failure leaves
 * the earlier file as it was. A read decodes according to the mark and reports the first line
 * where something had to be replaced. Failures that may pass are tried again after a pause, others
 * are given up at once. A subclass records the pauses and injects write errors, and each test of
 * the fixture works in its own temporary folder.
 */
#include "foundation/FileMethods.h"
#include "foundation/FileServices.h"
#include "foundation/FileServicesText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Plinthos::FileServicesText;

// A text service whose waits are recorded instead of slept, and whose writes
// can be made to fail part way: during the first `failingAttempts` attempts
// the write stops with `failureError` after `failAfter` bytes of the file.
class ScriptedFileServicesText : public FileServicesText {
public:
    int failingAttempts = 0;
    std::size_t failAfter = 0;
    int failureError = EIO;
    // Mutable because Pause is const. The length also tells WriteSome which attempt is running, so
    // clear it before counting attempts afresh.
    mutable std::vector<std::chrono::milliseconds> pauses;

protected:
    ssize_t WriteSome(int fd, const char* data, std::size_t size) const override
    {
        // A pause comes before each retry, so the attempt is one more than the pauses so far. With
        // failingAttempts 1 the first attempt fails, one pause is recorded, and attempt 2 goes to
        // the real write.
        const int attempt = static_cast<int>(pauses.size()) + 1;
        if (attempt > failingAttempts)
            return FileServicesText::WriteSome(fd, data, size);
        // Tested before writing, so failAfter 0 fails the first call with nothing on disk.
        if (written_ >= failAfter) {
            errno = failureError;
            return -1;
        }
        // Cuts the request to what is left before the failure point: with failAfter 5, a longer
        // first request writes at most 5 bytes, and once those are written the next call fails.
        const ssize_t n = FileServicesText::WriteSome(fd, data, std::min(size, failAfter - written_));
        if (n > 0)
            written_ += static_cast<std::size_t>(n);
        return n;
    }
    void Pause(std::chrono::milliseconds duration) const override
    {
        pauses.push_back(duration);
        // The next attempt starts its file from the beginning, so its byte count does too.
        written_ = 0;
    }

private:
    mutable std::size_t written_ = 0;
};

class FileServicesTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen letters over the X's in place, so the string must be
        // modifiable and afterwards holds the folder's real name.
        std::string pattern = (fs::temp_directory_path() / "dovrakel-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    // Reads past the service, so the byte order mark and the line ends are seen exactly as stored.
    static std::string RawBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteRaw(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // there for whatever reads next. No mark is added.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    // With failingAttempts at 0 it writes for real; only its pauses differ from the plain service.
    ScriptedFileServicesText service;
};

const std::string Bom = "\xEF\xBB\xBF";

TEST_F(FileServicesTextTest, EmptyTextGivesExactlyTheByteOrderMark)
{
    const std::string path = PathOf("empty.txt");
    ASSERT_TRUE(service.WriteTXT(path, ""));
    EXPECT_EQ(RawBytes(path), Bom);
    // The mark is taken off on reading. An empty text is a value and differs from nullopt, which
    // means the file was not read.
    EXPECT_EQ(service.ReadTXT(path), std::optional<std::string>(""));
}

TEST_F(FileServicesTextTest, WritesTheTextAsGivenAfterTheMark)
{
    // The line ends are mixed on purpose: none may be changed, added or dropped on the way out or
    // back.
    const std::vector<std::string> texts = {
        "Line 1\r\nLine 2\r\n", "a = 5.4(2) Å, 2θ ± 0.01\n", "no line end", "mixed\rline\nends\r\n",
    };
    const std::string path = PathOf("x.txt");
    for (const std::string& text : texts) {
        ASSERT_TRUE(service.WriteTXT(path, text)) << text;
        EXPECT_EQ(RawBytes(path), Bom + text);
        EXPECT_EQ(service.ReadTXT(path), std::optional<std::string>(text));
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"x.txt"}); // no temporary left behind
    EXPECT_TRUE(service.pauses.empty());
}

TEST_F(FileServicesTextTest, ReadHonoursByteOrderMarks)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        std::size_t firstReplacedLine; // 0: nothing replaced
    };
    // "Aθ😀\r\n" in each encoding; 😀 is U+1F600, a surrogate pair in UTF-16.
    const std::string text = "A\u03B8\U0001F600\r\n";
    // The literals are split so that a hex escape does not swallow a following letter such as A,
    // and the s suffix keeps the zero bytes that would otherwise end the string. The UTF-32
    // little-endian mark starts with the UTF-16 one, so two bytes are not enough to choose.
    // Ill-formed bytes are replaced one by one: C0 AF gives two replacement characters.
    const std::vector<Case> cases = {
        {"utf-8 with mark", Bom + text, text, 0},
        {"utf-8 without mark", text, text, 0},
        {"utf-16 le", "\xFF\xFE" "A\0\xB8\x03\x3D\xD8\x00\xDE\r\0\n\0"s, text, 0},
        {"utf-16 be", "\xFE\xFF" "\0A\x03\xB8\xD8\x3D\xDE\x00\0\r\0\n"s, text, 0},
        {"utf-32 le", "\xFF\xFE\0\0" "A\0\0\0\xB8\x03\0\0\x00\xF6\x01\0\r\0\0\0\n\0\0\0"s, text, 0},
        {"utf-32 be", "\0\0\xFE\xFF" "\0\0\0A\0\0\x03\xB8\0\x01\xF6\x00\0\0\0\r\0\0\0\n"s, text, 0},
        {"ill-formed utf-8", "a\xFF" "b\xC0\xAF" "c"s, "a\uFFFDb\uFFFD\uFFFDc", 1},
        {"latin-1 sign on the third line", "a\r\nb\n// \xB1 1\n\xB1"s, "a\r\nb\n// \uFFFD 1\n\uFFFD", 3},
        {"replacement character written in the file", "a\n\uFFFD\n", "a\n\uFFFD\n", 0},
        {"lone utf-16 surrogate", "\xFF\xFE" "\n\0\x3D\xD8" "A\0"s, "\n\uFFFDA", 2},
        {"odd utf-16 byte", "\xFF\xFE" "A\0B"s, "A\uFFFD", 1},
        {"utf-32 beyond U+10FFFF", "\xFF\xFE\0\0" "\0\0\x11\0"s, "\uFFFD", 1},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf("mark.txt");
        WriteRaw(path, c.bytes);
        EXPECT_EQ(service.ReadTXT(path), std::optional<std::string>(c.text)) << c.name;
        const std::optional<Plinthos::TextFileContent> content = service.ReadContentAsync(path).get();
        ASSERT_TRUE(content.has_value()) << c.name;
        EXPECT_EQ(content->Text, c.text) << c.name;
        // The content keeps the file's bytes untouched, mark included, beside the decoded text.
        EXPECT_EQ(content->Bytes, c.bytes) << c.name;
        EXPECT_EQ(content->FirstReplacedLine, c.firstReplacedLine) << c.name;
    }
}

TEST_F(FileServicesTextTest, WriteFailingPartWayLeavesThePreviousFileWhole)
{
    const std::string path = PathOf("result.txt");
    ASSERT_TRUE(service.WriteTXT(path, "previous text\r\n"));
    const std::string before = RawBytes(path);

    service.failingAttempts = 3; // every attempt
    service.failAfter = 5;       // the mark and two bytes of the new text
    EXPECT_FALSE(service.WriteTXT(path, "new text that never arrives\r\n"));

    EXPECT_EQ(RawBytes(path), before);
    EXPECT_EQ(service.ReadTXT(path), std::optional<std::string>("previous text\r\n"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"result.txt"}); // the partial temporaries are gone
    // Three attempts have two pauses between them; none follows the last failure.
    EXPECT_EQ(service.pauses, (std::vector<std::chrono::milliseconds>{100ms, 100ms}));
}

TEST_F(FileServicesTextTest, WriteSucceedsOnTheAttemptAfterAFailure)
{
    const std::string path = PathOf("result.txt");
    ASSERT_TRUE(service.WriteTXT(path, "old"));
    service.failingAttempts = 1;
    // The first attempt fails before its first byte; the second is past failingAttempts and writes
    // normally.
    service.failAfter = 0;
    EXPECT_TRUE(service.WriteTXT(path, "new"));
    EXPECT_EQ(RawBytes(path), Bom + "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"result.txt"});
    EXPECT_EQ(service.pauses, std::vector<std::chrono::milliseconds>{100ms});
}

TEST_F(FileServicesTextTest, WriteIntoMissingFolderCreatesNothing)
{
    EXPECT_FALSE(service.WriteTXT(PathOf("missing/x.txt"), "text"));
    EXPECT_TRUE(Entries().empty());
    // Waiting will not make the folder appear, so the failure is final on the first attempt.
    EXPECT_TRUE(service.pauses.empty());
}

TEST_F(FileServicesTextTest, WriteOverAFolderFailsAtOnce)
{
    fs::create_directory(folder / "sub");
    EXPECT_FALSE(service.WriteTXT(PathOf("sub"), "text"));
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_TRUE(service.pauses.empty());
}

TEST_F(FileServicesTextTest, PermissionsOfNewAndRewrittenFiles)
{
    // The mask can only be read by setting it, so it is changed and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string fresh = PathOf("fresh.txt");
    ASSERT_TRUE(service.WriteTXT(fresh, "a"));
    // With a mask of 022 this is 0644, the mode an ordinary newly created file would get.
    EXPECT_EQ(fs::status(fresh).permissions(), static_cast<fs::perms>(0666 & ~mask));

    const std::string kept = PathOf("kept.txt");
    ASSERT_TRUE(service.WriteTXT(kept, "a"));
    fs::permissions(kept, static_cast<fs::perms>(0640));
    ASSERT_TRUE(service.WriteTXT(kept, "b"));
    // Replacing by rename brings in a new file, so the old mode has to be carried over to it;
    // otherwise 0640 would turn into the default.
    EXPECT_EQ(fs::status(kept).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(RawBytes(kept), Bom + "b");
}

TEST_F(FileServicesTextTest, ReadOnlyFileIsNotReplaced)
{
    // Permission bits do not stop the superuser, so the refusal below could not be seen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    const std::string path = PathOf("locked.txt");
    ASSERT_TRUE(service.WriteTXT(path, "kept"));
    fs::permissions(path, static_cast<fs::perms>(0444));
    // A rename needs write permission on the folder only, so the file's own mode has to be
    // respected separately.
    EXPECT_FALSE(service.WriteTXT(path, "lost"));
    EXPECT_EQ(RawBytes(path), Bom + "kept");
    EXPECT_TRUE(service.pauses.empty());
}

// A link planted under a name the program writes: whatever it points to is
// byte for byte as it was, nothing is created where it points, and the new
// file takes the link's place.
TEST_F(FileServicesTextTest, PlantedLinkIsReplacedAndWhereItPointsIsUntouched)
{
    struct Case {
        const char* name;
        std::string target; // relative to the folder "elsewhere"
    };
    const Case cases[] = {
        {"link to a file", "victim.txt"},
        {"link to a missing file", "missing.txt"},
        {"link to a folder", "inside"},
        {"link to a link to a file", "relay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, because the write before has turned the link into
        // a plain file.
        fs::remove_all(folder);
        fs::create_directories(folder / "elsewhere" / "inside");
        WriteRaw(PathOf("elsewhere/victim.txt"), "victim's own bytes");
        fs::create_symlink(folder / "elsewhere" / "victim.txt", folder / "elsewhere" / "relay");
        fs::create_symlink(folder / "elsewhere" / c.target, PathOf("x.bak"));

        ASSERT_TRUE(service.WriteTXT(PathOf("x.bak"), "script text"));
        // is_symlink looks at the entry itself and does not follow it, so this tells a replaced
        // link from one written through.
        EXPECT_FALSE(fs::is_symlink(PathOf("x.bak")));
        EXPECT_EQ(RawBytes(PathOf("x.bak")), Bom + "script text");
        EXPECT_EQ(RawBytes(PathOf("elsewhere/victim.txt")), "victim's own bytes");
        EXPECT_FALSE(fs::exists(PathOf("elsewhere/missing.txt")));
        EXPECT_TRUE(fs::is_empty(folder / "elsewhere" / "inside"));
        // The victim, the relay link and the inner folder: no temporary and no new file has
        // appeared there.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "elsewhere"), fs::directory_iterator()), 3);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"elsewhere", "x.bak"}));
    }
}

// The script the user names may be a link: the file it leads to is
// rewritten, with its temporary beside it, and the link stays.
TEST_F(FileServicesTextTest, FollowRewritesWhereTheLinksLead)
{
    fs::create_directory(folder / "real");
    const std::string real = PathOf("real/x.dvk");
    WriteRaw(real, "old");
    fs::permissions(real, static_cast<fs::perms>(0640));
    // A relative target is resolved from the link's own folder, so this names real/x.dvk and not
    // the outer x.dvk, which is itself a link. The chain has two steps: x.dvk, relay.dvk, then the
    // file.
    fs::create_symlink("x.dvk", PathOf("real/relay.dvk"));
    fs::create_symlink(folder / "real" / "relay.dvk", PathOf("x.dvk"));
    // The result is an error code, so false means that the write succeeded.
    EXPECT_FALSE(service.WriteTXTReporting(PathOf("x.dvk"), "new", Plinthos::LinkAtPath::Follow));
    EXPECT_TRUE(fs::is_symlink(PathOf("x.dvk")));
    EXPECT_TRUE(fs::is_symlink(PathOf("real/relay.dvk")));
    EXPECT_EQ(RawBytes(real), Bom + "new");
    EXPECT_EQ(fs::status(real).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"real", "x.dvk"}));
}

// A write that fails gives the system's reason and leaves the file whole.
TEST_F(FileServicesTextTest, FailedWriteGivesTheSystemsReason)
{
    struct Case {
        const char* name;
        std::string path;
        int fullDiskAttempts;
        std::errc reason;
    };
    const Case cases[] = {
        {"missing folder", "gone/x.txt", 0, std::errc::no_such_file_or_directory},
        {"folder in the way", "sub", 0, std::errc::is_a_directory},
        {"disk full on every attempt", "x.txt", 3, std::errc::no_space_on_device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder / "sub");
        WriteRaw(PathOf("x.txt"), "previous");
        service.failingAttempts = c.fullDiskAttempts;
        service.failureError = ENOSPC;
        // The recorded pauses number the attempts; two left from an earlier case would make the
        // next one begin at attempt 3.
        service.pauses.clear();
        const std::error_code reason =
            service.WriteTXTReporting(PathOf(c.path), "new", Plinthos::LinkAtPath::Replace);
        // Comparing error codes compares their category as well as their value, so the service has
        // to report in the generic category that make_error_code uses.
        EXPECT_EQ(reason, std::make_error_code(c.reason));
        EXPECT_EQ(reason.message(), std::make_error_code(c.reason).message());
        // Holds in all three cases, also when another path was the target.
        EXPECT_EQ(RawBytes(PathOf("x.txt")), "previous");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"sub", "x.txt"}));
    }
    EXPECT_EQ(std::make_error_code(std::errc::no_space_on_device).message(), "No space left on device");
}

TEST_F(FileServicesTextTest, ReadLeavesLeftoverTemporariesAlone)
{
    const std::string path = PathOf("script.dvk");
    ASSERT_TRUE(service.WriteTXT(path, "current"));
    WriteRaw(path + ".tmp", Bom + "older");       // an interrupted write's copy
    WriteRaw(path + ".a1B2c3.tmp", Bom + "half"); // an interrupted write's temporary
    EXPECT_EQ(service.ReadTXT(path), std::optional<std::string>("current"));
    EXPECT_EQ(RawBytes(path), Bom + "current");
    EXPECT_EQ(RawBytes(path + ".tmp"), Bom + "older");
    EXPECT_EQ(RawBytes(path + ".a1B2c3.tmp"), Bom + "half");

    // Beside a missing file a leftover is not moved into place either.
    const std::string gone = PathOf("gone.txt");
    WriteRaw(gone + ".tmp", Bom + "older");
    EXPECT_EQ(service.ReadTXT(gone), std::nullopt);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(RawBytes(gone + ".tmp"), Bom + "older");
}

// A stale temporary is the file's full name, a dot, six letters or digits and .tmp, and it must be
// a regular file. The list of others misses this by one detail each: five or seven characters, a
// hyphen, a longer ending, or another file's name.
TEST_F(FileServicesTextTest, WriteRemovesStaleTemporariesOfItsOwnFileOnly)
{
    const std::string path = PathOf("script.dvk");
    ASSERT_TRUE(service.WriteTXT(path, "old"));
    WriteRaw(path + ".a1B2c3.tmp", Bom + "half"); // left by a killed writer
    WriteRaw(path + ".Zz9yY8.tmp", "");
    // Not of this file's pattern: kept.
    const std::vector<std::string> others = {
        "script.dvk.tmp",         "script.dvk.a1B2c.tmp",   "script.dvk.a1B2c34.tmp", "script.dvk.a1B-c3.tmp",
        "script.dvk.a1B2c3.tmpx", "xscript.dvk.a1B2c3.tmp", "other.dvk.a1B2c3.tmp",   "script.bak.a1B2c3.tmp"};
    for (const std::string& name : others)
        WriteRaw(PathOf(name), "keep");
    // The name fits the pattern but it is a folder, so it stays.
    fs::create_directory(PathOf("script.dvk.dIrEct.tmp"));
    // The name fits too, but a link is kept, and so is the file it points to.
    fs::create_symlink("other.dvk.a1B2c3.tmp", PathOf("script.dvk.LiNkEd.tmp"));

    ASSERT_TRUE(service.WriteTXT(path, "new"));
    EXPECT_EQ(RawBytes(path), Bom + "new");
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"script.dvk", "script.dvk.LiNkEd.tmp", "script.dvk.dIrEct.tmp"});
    // Entries sorts by byte value, capitals before small letters, so the expected names are put in
    // the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(RawBytes(PathOf("other.dvk.a1B2c3.tmp")), "keep");
}

TEST_F(FileServicesTextTest, WriteLeavesTheTemporaryOfAWriterStillAtWork)
{
    const std::string path = PathOf("x - Result.txt");
    const std::string busy = path + ".q7W8e9.tmp";
    WriteRaw(busy, "being written");
    // A writer holds its temporary locked until it is renamed.
    const int fd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file description, so this lock stands in the way of the
    // service's own open of the file even within one process.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(service.WriteTXT(path, "report"));
    EXPECT_EQ(RawBytes(busy), "being written");
    ::close(fd);

    // Closing the descriptor released the lock, so the same temporary now counts as abandoned and
    // goes.
    ASSERT_TRUE(service.WriteTXT(path, "report again"));
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_EQ(Entries(), std::vector<std::string>{"x - Result.txt"});
}

TEST_F(FileServicesTextTest, MissingFileIsRetriedThenNotRead)
{
    const std::string path = PathOf("missing.txt");
    EXPECT_EQ(service.ReadTXT(path), std::nullopt);
    // The blocking read tries three times with 100 ms between the tries.
    EXPECT_EQ(service.pauses, (std::vector<std::chrono::milliseconds>{100ms, 100ms}));

    service.pauses.clear();
    EXPECT_EQ(service.ReadTXTAsync(path).get(), std::nullopt);
    // The asynchronous read is more patient: ten tries, so nine pauses of 200 ms. The round
    // brackets build nine equal elements, not a list of two.
    EXPECT_EQ(service.pauses, std::vector<std::chrono::milliseconds>(9, 200ms));
}

TEST_F(FileServicesTextTest, FolderIsNotReadAndNotRetried)
{
    EXPECT_EQ(service.ReadTXT(folder.string()), std::nullopt);
    // A folder will not turn into a file by waiting, so no retry is spent on it.
    EXPECT_TRUE(service.pauses.empty());
}

TEST_F(FileServicesTextTest, ReadAsyncGivesTheText)
{
    const std::string path = PathOf("template.txt");
    ASSERT_TRUE(service.WriteTXT(path, "{ chart }"));
    EXPECT_EQ(service.ReadTXTAsync(path).get(), std::optional<std::string>("{ chart }"));
    // The static entry point uses its own services and not the scripted one, and must read the
    // same text.
    EXPECT_EQ(Plinthos::FileMethods::ReadTXTAsync(path).get(), std::optional<std::string>("{ chart }"));
}

TEST_F(FileServicesTextTest, BlankPathIsAnArgumentError)
{
    for (const std::string blank : {"", " ", "\t \r\n"}) {
        EXPECT_THROW(service.WriteTXT(blank, "x"), std::invalid_argument);
        EXPECT_THROW(service.ReadTXT(blank), std::invalid_argument);
        // The asynchronous form must not throw at the call; the error is kept in the future and
        // comes out of get().
        auto pending = service.ReadTXTAsync(blank);
        EXPECT_THROW(pending.get(), std::invalid_argument);
    }
    EXPECT_TRUE(Entries().empty());
}

TEST(FileServices, ServicesNotGivenAreDefaults)
{
    auto text = std::make_shared<FileServicesText>();
    const Plinthos::FileServices given(text);
    // The service handed in is kept as the same object, while those left out are filled in and
    // never null.
    EXPECT_EQ(given.Text(), text);
    EXPECT_NE(given.Directory(), nullptr);
    EXPECT_NE(given.Check(), nullptr);
    EXPECT_NE(given.Name(), nullptr);
    // ASSERT, because the next line calls through this pointer.
    ASSERT_NE(given.File(), nullptr);
    EXPECT_NE(given.File()->Directory(), nullptr);
    // The same address twice shows that the static methods share one set of services.
    EXPECT_EQ(&Plinthos::FileMethods::Services(), &Plinthos::FileMethods::Services());
}

} // namespace
