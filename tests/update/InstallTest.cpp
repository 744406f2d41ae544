/*
 * Runs the updater's install step in a temporary folder and compares whole directory trees, with
 * modes and contents, before and after. InstallBed prepares the old tree, the package and the
 * options; Replace writes the package into the repository and hands the same bytes to
 * Services::ReplaceFiles. The file operations are passed in, so FailingChanges and KilledAtChange
 * can stop an install at a chosen change, and two tests loop over the change numbers. A test that
 * compares the whole root must write the package before its snapshot, because Replace adds it. The
 * last tests check names and start descriptions without installing.
 */
#include "foundation/StringTextWriter.h"
#include "update/Services.h"

#include "support/FolderTree.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using AutoUpdaterModel::InstallOptions;
using AutoUpdaterModel::Services;
using TestSupport::Tree;
using TestSupport::Zip;
using TestSupport::ZipEntry;

// Fails exactly the n-th change (counting from 1); names them all.
class FailingChanges : public AutoUpdaterModel::CountedFileOperations {
public:
    // The count begins at 1, so the default of 0 fails nothing and the object just records the
    // names of the changes.
    explicit FailingChanges(int failAt = 0) : failAt_(failAt) {}
    std::vector<std::string> names;

protected:
    void BeforeChange(int n, const char* what) override
    {
        // The name is recorded before the throw, so the failing change is listed too. The throw
        // comes before the change itself: change n has not happened when the install begins to
        // roll back.
        names.push_back(what);
        if (n == failAt_)
            throw fs::filesystem_error("Injected failure", std::make_error_code(std::errc::io_error));
    }

private:
    int failAt_;
};

// Ends the process at once, as a SIGKILL would, before the n-th change.
class KilledAtChange : public AutoUpdaterModel::CountedFileOperations {
public:
    explicit KilledAtChange(int n) : n_(n) {}

protected:
    void BeforeChange(int n, const char*) override
    {
        // _exit runs no destructors and unwinds nothing, so the install gets no chance to roll
        // back or tidy up. The 9 is an exit code that the parent looks for, not a signal.
        if (n == n_)
            ::_exit(9);
    }

private:
    int n_;
};

// The full output of a successful install to a writer that is no terminal. The test with leftover
// backups expects this same text, so clearing them must print nothing of its own.
const std::string Console = "Unzipping the newest program files... done\nBacking up old program files... done\n"
                            "Installing new files... done\nUpdate is complete\n";

// The updater's folder with its package repository inside.
struct InstallBed
{
    // Fixes the modes in the expected trees: 0777 & ~022 = 0755 is 493 in decimal, and 0666 & ~022
    // = 0644 is 420. The mask belongs to the whole process, so the destructor puts the former one
    // back. oldMask is declared before root, so the temporary folder is already made under the new
    // mask.
    InstallBed() : oldMask(::umask(022)) { options.executableName = "tool"; }
    ~InstallBed() { ::umask(oldMask); }

    fs::path Target() const { return root.Path() / "AutoUpdater"; }
    fs::path Repository() const { return Target() / "Repository"; }
    std::string PackagePath() const { return (Repository() / "autoupdater.zip").string(); }

    std::optional<std::string> Replace(const std::string& package, AutoUpdaterModel::IFileOperations& files)
    {
        fs::create_directories(Repository());
        root.Write("AutoUpdater/Repository/autoupdater.zip", package);
        return Services::ReplaceFiles(Target().string(), PackagePath(), package, Repository().string(), options, out,
                                      files);
    }
    std::optional<std::string> Replace(const std::string& package)
    {
        return Replace(package, AutoUpdaterModel::SystemFileOperations());
    }

    // Holds an example of each outcome: tool is replaced, lib/a.so and old-only.txt disappear,
    // state.json and the empty Data stay if keptNames lists them, and keep.txt stays as part of
    // the repository.
    void WriteOldTree()
    {
        root.Write("AutoUpdater/tool", "old tool");
        root.Write("AutoUpdater/lib/a.so", "old library");
        root.Write("AutoUpdater/old-only.txt", "gone after the install");
        root.Write("AutoUpdater/state.json", "{\"kept\": true}");
        root.Write("AutoUpdater/Repository/keep.txt", "repository content");
        fs::create_directories(Target() / "Data");
        fs::permissions(Target() / "tool", fs::perms::owner_all);
    }

    const std::string package = Zip({{"tool", "new tool"}, {"lib/", "", ZipEntry::Folder}, {"lib/b.so", "new library"},
                                     {"new.txt", "new file"}});
    mode_t oldMask;
    TestSupport::TempFolder root;
    Plinthos::StringTextWriter out;
    InstallOptions options;
};

class Install : public testing::Test, protected InstallBed
{
};

TEST_F(Install, FreshFolderHoldsThePackage)
{
    EXPECT_EQ(Replace(package), std::nullopt);
    // 448 is 0700, the mode given to the executable, while the other files stay at 0644. The
    // repository is empty because a finished install removes the package from it.
    EXPECT_EQ(Tree(Target()), (std::map<std::string, std::string>{{"Repository", "folder 493"},
                                                                  {"lib", "folder 493"},
                                                                  {"lib/b.so", "file 420 new library"},
                                                                  {"new.txt", "file 420 new file"},
                                                                  {"tool", "file 448 new tool"}}));
    EXPECT_EQ(out.Text(), Console);
}

TEST_F(Install, ReplacesTheOldTreeButKeepsKeptEntriesAndTheRepository)
{
    WriteOldTree();
    options.keptNames = {"state.json", "Data"};
    EXPECT_EQ(Replace(package), std::nullopt);
    EXPECT_EQ(Tree(Target()), (std::map<std::string, std::string>{{"Data", "folder 493"},
                                                                  {"Repository", "folder 493"},
                                                                  {"Repository/keep.txt", "file 420 repository content"},
                                                                  {"lib", "folder 493"},
                                                                  {"lib/b.so", "file 420 new library"},
                                                                  {"new.txt", "file 420 new file"},
                                                                  {"state.json", "file 420 {\"kept\": true}"},
                                                                  {"tool", "file 448 new tool"}}));
    EXPECT_EQ(out.Text(), Console);
}

TEST_F(Install, AKeptFolderThatThePackageAlsoHoldsRollsBack)
{
    WriteOldTree();
    options.keptNames = {"Data"};
    std::string conflicting = Zip({{"tool", "new tool"}, {"Data/x", "new data"}});
    // Replace would write this file anyway; without it in the snapshot, the comparison after the
    // rollback would find one file too many. The equal trees also show that a rollback keeps the
    // package.
    root.Write("AutoUpdater/Repository/autoupdater.zip", conflicting);
    auto before = Tree(root.Path());

    std::optional<std::string> result = Replace(conflicting);
    ASSERT_TRUE(result);
    // rfind with position 0 tests for a prefix, as the text after the colon comes from the
    // underlying error.
    EXPECT_EQ(result->rfind("Install failed and was rolled back: ", 0), 0u) << *result;
    EXPECT_EQ(Tree(root.Path()), before);
    EXPECT_NE(out.Text().find("\nError during install \xE2\x80\x94 rolling back: "), std::string::npos) << out.Text();
}

// The tree of the target as an install leaves it, without the package.
std::map<std::string, std::string> Installed(const InstallBed& bed)
{
    auto tree = Tree(bed.Target());
    // Whether the package is still there depends on how far the install got, and erase does
    // nothing if it is gone. Left in, it could make an install stopped during its clean-up differ
    // from a finished one.
    tree.erase("Repository/autoupdater.zip");
    return tree;
}

// A failure of any change before the switch gives the old tree back and
// leaves nothing beside it; one after it (the old tree's removal) leaves
// the new tree installed.
TEST_F(Install, AFailureOfAnyChangeLeavesTheOldOrTheNewTree)
{
    std::vector<std::string> changes;
    std::map<std::string, std::string> newTree;
    {
        InstallBed probe;
        probe.WriteOldTree();
        probe.options.keptNames = {"state.json", "Data"};
        // A run without a failure yields the list of changes and the tree to expect. It needs the
        // same old tree and kept names as the runs below, or its numbers would refer to other
        // changes.
        FailingChanges counting;
        ASSERT_EQ(probe.Replace(package, counting), std::nullopt);
        changes = counting.names;
        newTree = Installed(probe);
    }
    const auto switchAt = std::find(changes.begin(), changes.end(), "switch");
    ASSERT_NE(switchAt, changes.end());
    // The vector is indexed from 0 and changes are counted from 1: if "switch" were at index 4,
    // switched would be 5.
    const int switched = static_cast<int>(switchAt - changes.begin()) + 1;
    for (int n = 1; n <= static_cast<int>(changes.size()); ++n) {
        SCOPED_TRACE("change " + std::to_string(n) + ": " + changes[n - 1]);
        InstallBed fresh;
        fresh.WriteOldTree();
        fresh.options.keptNames = {"state.json", "Data"};
        fresh.root.Write("AutoUpdater/Repository/autoupdater.zip", package);
        auto before = Tree(fresh.root.Path());
        FailingChanges failing(n);
        std::optional<std::string> result = fresh.Replace(package, failing);
        // A failure at the switch itself belongs to the rollback side, as the exception comes
        // before the switch is made. The snapshot covers the root and not just the target, so a
        // staging folder left beside it would be noticed.
        if (n <= switched) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->rfind("Install failed and was rolled back: ", 0), 0u) << *result;
            EXPECT_EQ(Tree(fresh.root.Path()), before);
        } else {
            // Once the new tree is in place, a failed clean-up does not turn the install into an
            // error.
            EXPECT_EQ(result, std::nullopt);
            EXPECT_EQ(Installed(fresh), newTree);
        }
    }
}

// Killed at any change, the install leaves the target whole, old or new,
// and the next install completes and clears what the killed one left.
TEST_F(Install, AKilledInstallLeavesTheOldOrTheNewTreeAndARetryCompletes)
{
    std::map<std::string, std::string> oldTree, newTree;
    {
        InstallBed probe;
        probe.WriteOldTree();
        probe.options.keptNames = {"state.json", "Data"};
        oldTree = Installed(probe);
        ASSERT_EQ(probe.Replace(package), std::nullopt);
        newTree = Installed(probe);
    }
    // With equal trees, the check below for one or the other would prove nothing.
    ASSERT_NE(oldTree, newTree);
    bool finished = false;
    // The number of changes is not known here, so n grows until a child gets through: with k
    // changes that happens at n = k + 1. The bound of 100 keeps an install that keeps being killed
    // from looping forever.
    for (int n = 1; !finished && n < 100; ++n) {
        SCOPED_TRACE("killed before change " + std::to_string(n));
        InstallBed fresh;
        fresh.WriteOldTree();
        fresh.options.keptNames = {"state.json", "Data"};
        fs::create_directories(fresh.Repository());
        fresh.root.Write("AutoUpdater/Repository/autoupdater.zip", package);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child leaves through _exit on either path. Returning normally would run the
            // destructor of fresh, deleting the folder that the parent goes on to examine, and
            // would continue the test run in a second process. 0 stands for a completed install, 2
            // for a returned error and 9 for the kill.
            KilledAtChange killed(n);
            std::optional<std::string> result =
                Services::ReplaceFiles(fresh.Target().string(), fresh.PackagePath(), package,
                                       fresh.Repository().string(), fresh.options, fresh.out, killed);
            ::_exit(result ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        finished = WEXITSTATUS(status) == 0;
        if (!finished) {
            ASSERT_EQ(WEXITSTATUS(status), 9) << "the install failed instead";
        }
        auto left = Installed(fresh);
        EXPECT_TRUE(left == oldTree || left == newTree) << testing::PrintToString(left);

        // Replace writes the package anew, which the retry needs if the child was killed after
        // removing it.
        EXPECT_EQ(fresh.Replace(package), std::nullopt);
        EXPECT_EQ(Installed(fresh), newTree);
        EXPECT_EQ(Tree(fresh.root.Path()).count("AutoUpdater"), 1u);
        for (const fs::directory_entry& entry : fs::directory_iterator(fresh.root.Path()))
            EXPECT_EQ(entry.path().filename(), "AutoUpdater");
    }
    // Tells a loop that ran out of changes from one that stopped at its bound.
    EXPECT_TRUE(finished);
}

// Leftovers of a killed install go at the next one; what a live install
// holds (its staging folder, its download) stays.
TEST_F(Install, TheNextInstallRemovesWhatNoLiveInstallHolds)
{
    WriteOldTree();
    // 32 hex digits, the form that generated names have. The cases that must stay each miss the
    // pattern in one way: a suffix that is not hex, another target's name, or a file name of
    // another form.
    const std::string hex = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".AutoUpdater.staging-" + hex, true},
        {".AutoUpdater.staging-notrandom", false},
        {".Other.staging-" + hex, false},
        {"AutoUpdater/Repository/download-" + hex + ".zip", true},
        {"AutoUpdater/Repository/staging-" + hex, true},
        {"AutoUpdater/Repository/kept.zip", false},
    };
    for (const Case& c : cases) {
        if (c.name.find(".zip") == std::string::npos)
            fs::create_directories(root.Path() / c.name);
        else
            root.Write(c.name, "partial");
    }
    // Gives one leftover a subfolder, so that clearing it takes a recursive removal.
    fs::create_directories(root.Path() / (".AutoUpdater.staging-" + hex) / "lib");
    // Both objects live to the end of the test and play downloads in progress. Their names fit the
    // same pattern as the leftovers, so it is the hold, not the name, that spares them.
    AutoUpdaterModel::HeldPath download = Services::NewDownload(Repository());
    AutoUpdaterModel::HeldPath other = Services::NewDownload(Repository());
    EXPECT_NE(download.Path(), other.Path());
    EXPECT_TRUE(std::regex_match(download.Path().filename().string(), std::regex("^download-[0-9a-f]{32}\\.zip$")));

    Services::RemoveStaleDownloads(Repository());
    EXPECT_EQ(Replace(package), std::nullopt);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(root.Path() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(download.Path()));
    EXPECT_TRUE(fs::exists(other.Path()));
}

TEST_F(Install, AnExecutableThatThePackageLacksRollsBack)
{
    WriteOldTree();
    std::string withoutTool = Zip({{"other", "x"}});
    root.Write("AutoUpdater/Repository/autoupdater.zip", withoutTool);
    auto before = Tree(root.Path());
    std::optional<std::string> result = Replace(withoutTool);
    ASSERT_TRUE(result);
    // The archive itself unpacks; the install fails when tool is to be made executable. The path
    // in the message is the one in the target, which a user can look up, and not one in the
    // staging folder.
    EXPECT_EQ(*result, "Install failed and was rolled back: An error was returned while trying to grant execute "
                       "permission. Try to do it manually before continuing the upgrade. Path file: "
                           + (Target() / "tool").string());
    EXPECT_EQ(Tree(root.Path()), before);
}

TEST_F(Install, ColoursOnlyATerminal)
{
    Plinthos::StringTextWriter terminal(true);
    fs::create_directories(Repository());
    root.Write("AutoUpdater/Repository/autoupdater.zip", package);
    ASSERT_EQ(Services::ReplaceFiles(Target().string(), PackagePath(), package, Repository().string(), options,
                                     terminal),
              std::nullopt);
    EXPECT_NE(terminal.Text().find("\x1b[32mUpdate is complete\x1b[0m\n"), std::string::npos);
    EXPECT_EQ(out.Text().find('\x1b'), std::string::npos);
}

TEST_F(Install, LeftoverBackupsAreRestoredOrMadeRoomFor)
{
    // With a.dll missing, the backup is the last copy and gets its old name back. In the second
    // half a.dll exists, so the backup is stale, and the install drops both because the package
    // holds neither.
    root.Write("AutoUpdater/a.dll.update.bak", "only copy");
    Services::CleanLeftoverBackups(Target(), AutoUpdaterModel::SystemFileOperations());
    EXPECT_EQ(Tree(Target()), (std::map<std::string, std::string>{{"a.dll", "file 420 only copy"}}));

    root.Write("AutoUpdater/a.dll.update.bak", "stale backup");
    EXPECT_EQ(Replace(package), std::nullopt);
    EXPECT_FALSE(fs::exists(Target() / "a.dll.update.bak"));
    EXPECT_FALSE(fs::exists(Target() / "a.dll"));
    EXPECT_EQ(out.Text(), Console);
}

TEST_F(Install, ABlankInstallFolderIsRefused)
{
    EXPECT_EQ(Services::ReplaceFiles(" ", PackagePath(), package, Repository().string(), options, out),
              "No install folder specified");
}

// The default limits, 10,000 entries and 512 << 20 = 536,870,912 bytes, are far beyond these small
// archives. A case that sets none is therefore refused for its content, not its size.
struct RefusalCase
{
    std::string name;
    std::vector<ZipEntry> entries;
    std::string message;
    std::size_t maxEntries = 10'000;
    std::uint64_t maxBytes = 512ull << 20;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public Install, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, LeaveTheTargetAndEverythingOutsideStagingUnchanged)
{
    const RefusalCase& c = GetParam();
    WriteOldTree();
    options.limits = {c.maxEntries, c.maxBytes};
    std::string bytes = Zip(c.entries);
    root.Write("AutoUpdater/Repository/autoupdater.zip", bytes);
    auto before = Tree(root.Path());

    // The whole message is compared, and it lacks the "rolled back" prefix of a failed install:
    // these packages are turned down before the target is touched.
    EXPECT_EQ(Replace(bytes), c.message);
    EXPECT_EQ(Tree(root.Path()), before);
}

// Two of these make 1200 bytes against a cap of 1000, while one alone would fit, so the case shows
// that the sizes are added up across entries.
ZipEntry Padded(const std::string& name)
{
    return {name, std::string(600, 'p')};
}

// ParentInside begins in a folder of its own yet climbs out, since a/../../x resolves to ../x.
// TooManyEntries puts four entries against a limit of 3. C:x would be an ordinary file name on
// Linux and is refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Services, Refusals,
    testing::Values(
        RefusalCase{"ParentFolder", {{"ok.txt", "x"}, {"../x.txt", "x"}},
                    "Zip entry escapes destination folder (Zip Slip): '../x.txt'"},
        RefusalCase{"AbsoluteName", {{"/abs.txt", "x"}}, "Zip entry escapes destination folder (Zip Slip): '/abs.txt'"},
        // The reader turns the backslashes of names without the UTF-8 flag
        // into slashes; a flagged name keeps them and meets its own rule.
        RefusalCase{"BackslashesReadAsSlashes", {{"..\\win.txt", "x"}},
                    "Zip entry escapes destination folder (Zip Slip): '../win.txt'"},
        RefusalCase{"BackslashInAUtf8Name", {{"a\\w\xC3\xAFn.txt", "x"}},
                    "Zip entry escapes destination folder (Zip Slip): 'a\\w\xC3\xAFn.txt'"},
        RefusalCase{"ParentInside", {{"a/../../x", "x"}}, "Zip entry escapes destination folder (Zip Slip): 'a/../../x'"},
        RefusalCase{"DriveLetter", {{"C:x", "x"}}, "Zip entry escapes destination folder (Zip Slip): 'C:x'"},
        RefusalCase{"SiblingStagingInOtherCase", {{"../STAGING-0123456789abcdef0123456789abcdef/x", "x"}},
                    "Zip entry escapes destination folder (Zip Slip): '../STAGING-0123456789abcdef0123456789abcdef/x'"},
        RefusalCase{"Symlink", {{"ok.txt", "x"}, {"link", "/etc/passwd", ZipEntry::Symlink}},
                    "Zip entry is not a regular file or folder: 'link'"},
        RefusalCase{"TooManyEntries", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, "Package exceeds the size limit", 3},
        RefusalCase{"ExpandsBeyondTheCap", {Padded("a"), Padded("b")}, "Package exceeds the size limit", 10'000, 1000},
        RefusalCase{"ReservedRepositoryFolder", {{"tool", "x"}, {"Repository/", "", ZipEntry::Folder}},
                    "Refusing to install: package contains a top-level 'Repository' entry, which is reserved by the "
                    "updater"},
        RefusalCase{"ReservedUpdaterFile", {{"AutoUpdater", "x"}},
                    "Refusing to install: package contains a top-level 'AutoUpdater' entry, which is reserved by the "
                    "updater"},
        RefusalCase{"Empty", {}, "Extracted package is empty"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(Install, ABrokenArchiveIsAProblemToUnzip)
{
    std::optional<std::string> result = Replace("this is no zip");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rfind("Problem trying to unzip file. Try to do it manually. Path file: " + PackagePath() + "\n", 0),
              0u)
        << *result;
    // The step's line is ended without "done", and no later step is announced.
    EXPECT_EQ(out.Text(), "Unzipping the newest program files... \n");
    // The root's tree has exactly one entry more than the target's: the target folder itself.
    EXPECT_EQ(Tree(root.Path()).size(), Tree(Target()).size() + 1) << "nothing beside the target";
}

TEST(Services, StagingNamesAreRandomHex)
{
    std::string first = Services::NewStagingName();
    EXPECT_TRUE(std::regex_match(first, std::regex("^staging-[0-9a-f]{32}$"))) << first;
    EXPECT_NE(first, Services::NewStagingName());
}

TEST(Services, StartDescriptionsNameAnAbsoluteProgramAndItsArguments)
{
    const std::string folder = fs::current_path().string() + "/AutoUpdater";
    struct Case
    {
        int platform;
        std::vector<std::string> arguments;
        std::string program;
        std::vector<std::string> expected;
        std::string text;
    };
    const Case cases[] = {
        {0, {"a", "b c"}, folder + "/tool.exe", {"a", "b c"}, "a \"b c\""},
        {1, {"a", "b"}, folder + "/tool", {"a", "b"}, "a b"},
        {2, {"a", "b"}, "dotnet", {folder + "/tool.dll", "a", "b"}, "\"" + folder + "/tool.dll\" a b"},
        {2, {}, "dotnet", {folder + "/tool.dll"}, "\"" + folder + "/tool.dll\""},
    };
    // The relative folder is made absolute against the current directory. For platform 2 the
    // program is dotnet and the library becomes the first argument. argumentText is the same list
    // as one line: "b c" is quoted for its space, the library path in either case, while the
    // separate arguments stay unquoted.
    for (const Case& c : cases) {
        AutoUpdaterModel::AppStartInfo info = Services::BuildAppStartInfo("AutoUpdater", "tool", c.platform, c.arguments);
        EXPECT_EQ(info.program, c.program) << c.platform;
        EXPECT_EQ(info.arguments, c.expected) << c.platform;
        EXPECT_EQ(info.argumentText, c.text) << c.platform;
    }
    EXPECT_EQ(Services::CheckOS(), 1);
}

} // namespace
