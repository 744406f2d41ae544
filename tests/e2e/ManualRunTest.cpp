// The runs of the manual: every script the manual prints with the numbers of
// its run (docs/manual/runs/<run>/run.txt names the script, its files, the
// command line and the excerpts of what the run prints) is run as printed,
// and what it prints must be the excerpts kept beside run.txt, which the
// built manual must show as they stand. When a change moves those numbers on
// purpose, `cmake --build build --target manual_numbers` writes the excerpts
// again from this build (DOVRAKEL_MANUAL_REFRESH=1) and the next build puts
// them into the manual.

#include "e2e/DovrakelRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path Source = DOVRAKEL_SOURCE_DIR;
const fs::path Bin = fs::path(DOVRAKEL_BINARY_DIR) / "bin";
const fs::path Runs = Source / "docs/manual/runs";
const std::string Bom = "\xEF\xBB\xBF";
// Listings wider than this do not fit the manual's page.
constexpr std::size_t Width = 80;

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(std::string text)
{
    if (text.rfind(Bom, 0) == 0) text.erase(0, Bom.size());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) fields.push_back(field);
    if (!text.empty() && text.back() == separator) fields.emplace_back();
    return fields;
}

// White space of any run and kind as one blank, so that a text matches
// however the PDF spaces and breaks its lines.
std::string Collapse(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Excerpt {
    std::string name, output, fields;
    std::regex lines;
};

struct RunFile {
    fs::path script;
    std::vector<fs::path> files;
    std::vector<std::string> args;
    std::vector<Excerpt> excerpts;
};

RunFile ReadRunFile(const fs::path& folder)
{
    RunFile run;
    for (const std::string& line : Lines(Read(folder / "run.txt"))) {
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "script" || word == "file") {
            std::string path;
            words >> path;
            (word == "script" ? run.script : run.files.emplace_back()) = Source / path;
        } else if (word == "args") {
            for (std::string arg; words >> arg;) run.args.push_back(arg);
        } else if (word == "excerpt") {
            Excerpt excerpt;
            std::string expression;
            words >> excerpt.name >> excerpt.output >> excerpt.fields >> std::ws;
            std::getline(words, expression);
            excerpt.lines = std::regex(expression);
            run.excerpts.push_back(std::move(excerpt));
        } else {
            ADD_FAILURE() << folder / "run.txt" << ": unknown line " << line;
        }
    }
    return run;
}

// The 1-based field numbers of "1-4,7"; empty for "all".
std::vector<std::size_t> FieldNumbers(const std::string& list)
{
    std::vector<std::size_t> numbers;
    if (list == "all") return numbers;
    for (const std::string& part : Split(list, ',')) {
        const auto dash = part.find('-');
        const std::size_t from = std::stoul(part.substr(0, dash));
        const std::size_t to = dash == std::string::npos ? from : std::stoul(part.substr(dash + 1));
        for (std::size_t n = from; n <= to; ++n) numbers.push_back(n);
    }
    return numbers;
}

// A line too wide for the page is broken after its last " | " or ", " that
// fits, else at its last blank that fits, the rest indented four blanks
// deeper.
void AppendWrapped(std::string& out, std::string line)
{
    const std::size_t indent = line.find_first_not_of(' ');
    while (line.size() > Width) {
        std::size_t at = std::string::npos;
        for (const std::string& mark : {std::string(" | "), std::string(", ")}) {
            const auto found = line.rfind(mark, Width - mark.size());
            if (found != std::string::npos && found > indent + 4 && (at == std::string::npos || found > at))
                at = found + mark.size() - 1;
        }
        if (const auto blank = line.rfind(' ', Width); at == std::string::npos && blank != std::string::npos &&
                                                       blank > indent + 4)
            at = blank;
        if (at == std::string::npos) break;
        out += line.substr(0, at) + "\n";
        line = std::string(indent == std::string::npos ? 4 : indent + 4, ' ') + line.substr(at + 1);
    }
    out += line + "\n";
}

// The text of an excerpt: the lines the expression finds, the run's times
// written as […ms]; with fields chosen, those fields in aligned columns,
// else the line with its leading tabs as four blanks each.
std::string ExcerptText(const Excerpt& excerpt, const std::vector<std::string>& output)
{
    static const std::regex time(R"(\[[0-9]+ ?ms\])");
    const std::vector<std::size_t> numbers = FieldNumbers(excerpt.fields);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& raw : output) {
        if (!std::regex_search(raw, excerpt.lines)) continue;
        const std::string line = std::regex_replace(raw, time, "[…ms]");
        if (numbers.empty()) {
            const std::size_t tabs = line.find_first_not_of('\t');
            std::string text = std::string(4 * std::min(tabs, line.size()), ' ') +
                               (tabs == std::string::npos ? "" : line.substr(tabs));
            std::replace(text.begin(), text.end(), '\t', ' ');
            rows.push_back({text});
            continue;
        }
        const std::size_t start = line.find_first_not_of('\t');
        const std::vector<std::string> fields =
            start == std::string::npos ? std::vector<std::string>{} : Split(line.substr(start), '\t');
        std::vector<std::string> row;
        for (const std::size_t n : numbers) row.push_back(n <= fields.size() ? fields[n - 1] : "");
        rows.push_back(row);
    }
    // Columns as wide as their widest cell, counted in characters of UTF-8.
    const auto length = [](const std::string& s) {
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], length(row[c]));
        }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - length(row[c]) + 2, ' ');
        }
        AppendWrapped(text, line);
    }
    return text;
}

// The text of the built manual in the order it was set (pdftotext -raw: the
// aligned columns of an excerpt stay in their lines), read once.
const std::string& ManualText()
{
    static const std::string text = [] {
        TestSupport::TempFolder folder;
        const std::string pdf = (Bin / "Dovrakel manual.pdf").string(), txt = folder / "manual.txt";
        std::vector<std::string> args{"pdftotext", "-raw", "-enc", "UTF-8", pdf, txt};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = -1;
        if (::posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) == 0)
            ::waitpid(pid, &status, 0);
        return status == 0 ? Collapse(Read(txt)) : std::string();
    }();
    return text;
}

std::vector<std::string> RunNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Runs))
        if (fs::exists(entry.path() / "run.txt")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ManualRunTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ManualRunTest, PrintsWhatTheManualShows)
{
    const fs::path folder = Runs / GetParam();
    const RunFile file = ReadRunFile(folder);
    ASSERT_TRUE(fs::is_regular_file(file.script)) << file.script;
    ASSERT_FALSE(file.excerpts.empty());
    const bool refresh = std::getenv("DOVRAKEL_MANUAL_REFRESH") != nullptr;
    if (!refresh) {
        ASSERT_FALSE(ManualText().empty()) << "pdftotext could not read the manual";
        EXPECT_NE(ManualText().find(Collapse(Read(file.script))), std::string::npos)
            << "the manual does not print " << file.script;
    }

    // The program folder as the build makes it: the element data files serve
    // the phases.
    E2e::DovrakelRun run;
    for (const auto& entry : fs::recursive_directory_iterator(Source / "resources")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), Source / "resources");
        fs::create_directories((fs::path(run.ProgramFolder()) / relative).parent_path());
        fs::copy_file(Bin / relative, fs::path(run.ProgramFolder()) / relative);
    }
    const fs::path work = run.WorkFolder();
    for (const fs::path& copied : file.files) fs::copy_file(copied, work / copied.filename());
    fs::copy_file(file.script, work / file.script.filename());
    std::vector<std::string> args{file.script.filename().string()};
    args.insert(args.end(), file.args.begin(), file.args.end());
    const E2e::RunResult result = run.Run(args);

    const std::string stem = file.script.stem().string();
    const std::map<std::string, fs::path> outputs{{"report", work / (stem + " - Result.txt")},
                                                  {"errors", work / (stem + " - Errors.txt")},
                                                  {"script", work / file.script.filename()}};
    for (const Excerpt& excerpt : file.excerpts) {
        SCOPED_TRACE(excerpt.name);
        std::vector<std::string> output;
        if (excerpt.output == "terminal") {
            output = Lines(result.out);
        } else {
            ASSERT_TRUE(outputs.count(excerpt.output)) << "no output named " << excerpt.output;
            output = Lines(Read(outputs.at(excerpt.output)));
        }
        const std::string text = ExcerptText(excerpt, output);
        EXPECT_FALSE(text.empty()) << "the run printed no line for " << excerpt.name << ":\n" << result.out;
        const fs::path kept = folder / (excerpt.name + ".out");
        if (refresh) {
            std::ofstream(kept, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, Read(kept)) << "the run no longer prints " << kept
                                    << "; after a change that moves these numbers on purpose, run "
                                       "`cmake --build build --target manual_numbers` and rebuild";
        EXPECT_NE(ManualText().find(Collapse(Read(kept))), std::string::npos)
            << "the manual does not show " << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(Manual, ManualRunTest, ::testing::ValuesIn(RunNames()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
