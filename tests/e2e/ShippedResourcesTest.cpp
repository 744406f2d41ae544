// The files a build ships: the manual beside the executable, the test script
// of the program folder and the worked examples of the repository. The words
// the manual must name come from the program itself (the command-line tables
// of the parser, and the script words the program accepts when asked), so a
// word added to the program without a line in the manual fails here.

#include "e2e/DovrakelRun.h"

#include "data/Data.h"
#include "data/FunctionBase.h"
#include "data/FunctionFactory.h"
#include "data/functions/AnalyticFunctionKinds.h"
#include "language/ClassList.h"
#include "shell/DovrakelArgumentsParser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Dovrakel::Basic::ClassInfo;
using Dovrakel::Basic::ClassList;
using ParameterType = Dovrakel::Enumerators::ParameterType;

const fs::path Source = DOVRAKEL_SOURCE_DIR;
const fs::path Bin = fs::path(DOVRAKEL_BINARY_DIR) / "bin";
const std::string ManualName = "Dovrakel manual.pdf";
const std::string Bom = "\xEF\xBB\xBF";

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Runs every white-space run together into one blank, so a listing matches
// however the PDF breaks and spaces its lines.
std::string Collapse(const std::string& text)
{
    std::string out;
    bool blank = true;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!blank) out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The text of the built manual as pdftotext extracts it, read once.
const std::string& ManualText()
{
    static const std::string text = [] {
        TestSupport::TempFolder folder;
        const std::string pdf = (Bin / ManualName).string(), txt = folder / "manual.txt";
        std::vector<std::string> args{"pdftotext", "-enc", "UTF-8", pdf, txt};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = -1;
        if (::posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) == 0)
            ::waitpid(pid, &status, 0);
        return status == 0 ? Read(txt) : std::string();
    }();
    return text;
}

// The words of the manual with the punctuation of running text stripped
// from their ends; "-" stays, as it belongs to the command-line words.
std::set<std::string> ManualWords()
{
    static const std::string strip = ",.;:()[]\"'";
    std::set<std::string> words;
    std::istringstream in(ManualText());
    for (std::string word; in >> word;) {
        // Typographic quotes are three bytes each in UTF-8.
        for (const char* quote : {"\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99"}) {
            for (std::size_t at; (at = word.find(quote)) != std::string::npos;) word.erase(at, 3);
        }
        const auto first = word.find_first_not_of(strip), last = word.find_last_not_of(strip);
        if (first != std::string::npos) words.insert(word.substr(first, last - first + 1));
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : ", ") + w;
    return text;
}

// A program folder like the built one: the executable (copied by the run),
// every shipped resource as the build placed it, and the manual.
void CopyBuiltProgramFolder(const E2e::DovrakelRun& run)
{
    const fs::path program = run.ProgramFolder();
    for (const auto& entry : fs::recursive_directory_iterator(Source / "resources")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), Source / "resources");
        fs::create_directories((program / relative).parent_path());
        fs::copy_file(Bin / relative, program / relative, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(Bin / ManualName, program / ManualName, fs::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------- the manual

TEST(ManualTest, IsAPdfBesideTheExecutable)
{
    const std::string pdf = Read(Bin / ManualName);
    ASSERT_GE(pdf.size(), 5u) << (Bin / ManualName);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_FALSE(ManualText().empty()) << "pdftotext could not read the manual";
}

TEST(ManualTest, NamesEveryCommandLineWordOfTheParser)
{
    using Dovrakel::Execution::DovrakelArgumentsParser;
    const auto words = ManualWords();
    std::vector<std::string> all, missing;
    const auto want = [&](const Dovrakel::Execution::CommandLineWord& w) {
        for (std::string_view form : {w.Short, w.Long}) {
            if (form.empty()) continue;
            all.emplace_back(form);
            if (!words.count(std::string(form))) missing.emplace_back(form);
        }
    };
    for (const auto& row : DovrakelArgumentsParser::Commands()) want(row.Word);
    for (const auto& row : DovrakelArgumentsParser::Modes()) want(row.Word);
    for (const auto& row : DovrakelArgumentsParser::Options()) want(row.Word);
    EXPECT_GE(all.size(), 20u);
    EXPECT_TRUE(missing.empty()) << "not in the manual: " << Joined(missing);
}

// Asks the program which words of its class table a script may use: each
// word is written under the first of its parents that the program accepts,
// with parameters of the types of its first statement form, and counts as
// accepted unless the run refuses that line as an unknown or misplaced word.
class AcceptedWords
{
public:
    AcceptedWords()
    {
        run_.WriteWorkFile("probe.xye", "10 5 1\r\n10.5 6 1\r\n11 5 1\r\n11.5 7 1\r\n12 6 1\r\n");
        for (const ClassInfo& row : ClassList::Classes()) Chain(row);
    }

    std::vector<std::string> Words() const
    {
        std::vector<std::string> words;
        for (const auto& [word, chain] : chains_)
            if (chain) words.push_back(word);
        return words;
    }

    // Probes whose root object failed on its own: the probe, not the word, was wrong.
    const std::vector<std::string>& BrokenRoots() const { return brokenRoots_; }

private:
    using ChainLines = std::vector<const ClassInfo*>;

    static std::string Parameters(const ClassInfo& row)
    {
        if (row.Declarations().empty()) return "";
        const auto& form = row.Declarations().front();
        std::string text;
        const auto& parameters = form.Parameters();
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int repeat = i + 1 == parameters.size() ? std::max<int>(1, form.MinRepeat()) : 1;
            for (int r = 0; r < repeat; ++r) text += " " + Value(parameters[i]);
        }
        return text;
    }

    static std::string Value(const std::pair<std::string, ParameterType>& parameter)
    {
        switch (parameter.second) {
        case ParameterType::String: return "\"probe.xye\"";
        case ParameterType::Boolean: return "true";
        case ParameterType::Enumerator: {
            const std::string& words = parameter.first; // "[First,Second,...]"
            return words.substr(1, words.find_first_of(",]") - 1);
        }
        case ParameterType::ArrayDecimal:
        case ParameterType::ArrayInteger: return "[1 2]";
        default: return "1";
        }
    }

    // The accepted parent chain ending in the row, or none.
    const std::optional<ChainLines>& Chain(const ClassInfo& row)
    {
        const std::string key = row.ObjectClass();
        if (auto found = chains_.find(key); found != chains_.end()) return found->second;
        chains_[key] = std::nullopt; // a parent cycle ends here
        std::optional<ChainLines> chain;
        if (row.Parents().empty()) {
            chain = Probe({&row}, true) ? std::optional<ChainLines>(ChainLines{&row}) : std::nullopt;
        } else {
            for (const std::string& parentWord : row.Parents()) {
                const ClassInfo* parent = ClassList::GetClassInfo(parentWord);
                if (!parent || parent->IsProperty()) continue;
                const auto& above = Chain(*parent);
                if (!above) continue;
                ChainLines lines = *above;
                lines.push_back(&row);
                if (Probe(lines, false)) chain = lines;
                break;
            }
        }
        return chains_[key] = chain;
    }

    bool Probe(const ChainLines& lines, bool root)
    {
        std::string script;
        for (std::size_t i = 0; i < lines.size(); ++i)
            script += std::string(4 * i, ' ') + lines[i]->ObjectClass() + Parameters(*lines[i]) + "\r\n";
        run_.WriteWorkFile("probe.dvk", script);
        const fs::path errors = fs::path(run_.WorkFolder()) / "probe - Errors.txt";
        fs::remove(errors);
        run_.Run({"probe.dvk", "-n"});
        if (!fs::exists(errors)) return true;
        std::string text = Read(errors);
        if (text.starts_with(Bom)) text.erase(0, Bom.size());
        // A root that only asks for a child it must have (1143) is accepted.
        if (root && std::regex_search(text, std::regex("^Line 1, Code 1143,")) &&
            std::count(text.begin(), text.end(), '\n') <= 2)
            return true;
        if (root) {
            brokenRoots_.push_back(lines.back()->ObjectClass() + ": " + text);
            return false;
        }
        // Only an error on the probed line itself tells about the word; one
        // elsewhere leaves it unknown, and unknown counts as not accepted.
        const std::string line = "Line " + std::to_string(lines.size()) + ", ";
        const std::regex refused("(^|\n)" + line + "Code 111[03],");
        return text.find(line) != std::string::npos && !std::regex_search(text, refused);
    }

    E2e::DovrakelRun run_;
    std::map<std::string, std::optional<ChainLines>> chains_;
    std::vector<std::string> brokenRoots_;
};

TEST(ManualTest, NamesEveryObjectKeywordTheProgramAccepts)
{
    AcceptedWords probe;
    EXPECT_TRUE(probe.BrokenRoots().empty()) << Joined(probe.BrokenRoots());
    std::vector<std::string> accepted = probe.Words();

    // The function table reaches further than the class table: its keywords
    // and the properties of its objects are script words too.
    using namespace Dovrakel::Objects::Functions;
    std::vector<const FunctionKind*> kinds;
    for (const ClassInfo& row : ClassList::Classes())
        if (const FunctionKind* kind = FindFunctionKind(Upper(row.ObjectClass()))) kinds.push_back(kind);
    for (const FunctionKind& kind : AnalyticFunctionKinds()) kinds.push_back(&kind);
    for (const FunctionKind* kind : kinds) {
        accepted.emplace_back(kind->Keyword);
        if (const auto* names = kind->Make()->PropertyNames()) accepted.insert(accepted.end(), names->begin(), names->end());
    }
    if (const auto* names = Dovrakel::Objects::Data::Data().PropertyNames())
        accepted.insert(accepted.end(), names->begin(), names->end());

    std::set<std::string> manual;
    for (const std::string& word : ManualWords()) manual.insert(Upper(word));
    std::set<std::string> missing;
    for (const std::string& word : accepted)
        if (!manual.count(Upper(word))) missing.insert(word);
    EXPECT_GE(accepted.size(), 20u);
    EXPECT_TRUE(missing.empty()) << "accepted by the program but not in the manual: "
                                 << Joined({missing.begin(), missing.end()});
}

// ---------------------------------------------------------------- the examples

std::vector<std::string> ExampleScripts()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Source / "examples"))
        if (entry.path().extension() == ".dvk") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string CaseName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class ExampleTest : public testing::TestWithParam<std::string>
{
};

TEST_P(ExampleTest, IsListedInTheManual)
{
    EXPECT_NE(Collapse(ManualText()).find(Collapse(Read(Source / "examples" / GetParam()))), std::string::npos);
}

TEST_P(ExampleTest, RunsOnACopyWithoutErrors)
{
    E2e::DovrakelRun run;
    for (const auto& entry : fs::directory_iterator(Source / "examples"))  // examples in folders run on their own
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(run.WorkFolder()) / entry.path().filename());
    const std::string stem = fs::path(GetParam()).stem().string();
    const E2e::RunResult result = run.Run({GetParam(), "-W", "-r", "-c"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::path(run.WorkFolder()) / (stem + " - Errors.txt"))) << result.out;
    EXPECT_EQ(Read(fs::path(run.WorkFolder()) / (stem + ".bak")), Bom + Read(Source / "examples" / GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, testing::ValuesIn(ExampleScripts()), CaseName);

TEST(ExamplesTest, TheDemoScriptsAreAmongThem)
{
    const auto names = ExampleScripts();
    for (const char* demo : {"cell.dvk", "refine.dvk"})
        EXPECT_NE(std::find(names.begin(), names.end(), demo), names.end()) << demo;
}

// ---------------------------------------------------------------- the program folder

TEST(ProgramFolderTest, ManualCommandHandsTheViewerTheBuiltManual)
{
    E2e::DovrakelRun run;
    CopyBuiltProgramFolder(run);
    run.WriteRootFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                      "mv \"$0.tmp\" \"$(dirname \"$0\")/../opened.txt\"\n");
    fs::permissions(fs::path(run.Root()) / "bin/xdg-open", fs::perms::owner_all);
    const E2e::RunResult result = run.Run({"-m"}, run.Root() + "/bin:/usr/bin:/bin");
    EXPECT_EQ(result.exitCode, 0);
    const fs::path opened = fs::path(run.Root()) / "opened.txt";
    for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const fs::path pdf = fs::path(run.ProgramFolder()) / ManualName;
    EXPECT_EQ(Read(opened), pdf.string() + "\n");
    EXPECT_EQ(Read(pdf), Read(Bin / ManualName));
}

// The values tools/gen_example_patterns.py made resources/Test/test.xye with.
struct Peak
{
    const char* position;
    double x0;
    const char* area;
    double value;
};
const Peak TestPeaks[] = {{"p1", 21.36, "a1", 1500}, {"p2", 30.38, "a2", 3200}, {"p3", 37.44, "a3", 900},
                          {"p4", 43.50, "a4", 2100}, {"p5", 54.00, "a5", 1200}};

double Refined(const std::string& script, const std::string& name)
{
    std::smatch m;
    if (!std::regex_search(script, m, std::regex("(^|\n)" + name + " = @([-+0-9.Ee]+)"))) return std::nan("");
    return std::stod(m[2]);
}

TEST(ProgramFolderTest, TestCommandRefinesTheTestScriptInTheProgramFolder)
{
    E2e::DovrakelRun run;
    CopyBuiltProgramFolder(run);
    const fs::path test = fs::path(run.ProgramFolder()) / "Test";
    const std::string shipped = Read(Source / "resources/Test/test.dvk");

    const E2e::RunResult result = run.Run({"-t"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(test / "test - Errors.txt")) << Read(test / "test - Errors.txt");
    EXPECT_TRUE(fs::exists(test / "test - Result.txt"));
    EXPECT_TRUE(fs::exists(test / "test - Chart.txt"));
    EXPECT_EQ(Read(test / "test.bak"), Bom + shipped);

    const std::string rewritten = Read(test / "test.dvk");
    for (const Peak& peak : TestPeaks) {
        EXPECT_NEAR(Refined(rewritten, peak.position), peak.x0, 0.005) << peak.position;
        EXPECT_NEAR(Refined(rewritten, peak.area), peak.value, 0.03 * peak.value) << peak.area;
    }
}

} // namespace
