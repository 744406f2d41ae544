// Text of a hostile endpoint (manifest fields, HTTP reason phrases) as the
// update command shows it and the update log keeps it: every control
// character written out, so that nothing the server sends reaches the
// terminal as a command or forges a line of the log.

#include "foundation/StringTextWriter.h"
#include "shell/DovrakelExecutionContext.h"
#include "update/DovrakelUpdateService.h"

#include "RawHttpServer.h"
#include "UpdateTestBed.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

enum class Place { Version, MinimumVersion, Reason };

struct TextCase
{
    std::string name;
    Place place;
    std::string character; // as it reaches the client
    std::string shown;     // written out
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

// The JSON string literal of a text (control characters as \u00XX).
std::string JsonString(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

// Whether the text holds a control character or a byte of no UTF-8
// sequence (the two-byte forms of C1 included), line ends aside.
bool HoldsControl(const std::string& line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F || c == 0x9B)
            return true;
        if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

std::vector<std::string> Split(const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t at = text.find(end, start);
        lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        start = at == std::string::npos ? text.size() : at + end.size();
    }
    return lines;
}

class HostileText : public testing::TestWithParam<TextCase>
{
};

TEST_P(HostileText, IsWrittenOutOnTheTerminalAndInTheLog)
{
    const TextCase& c = GetParam();
    UpdateTestBed::Bed bed;
    UpdateTestBed::RawHttpServer raw;
    const std::string current = UpdateTestBed::CurrentVersion().ToString();
    std::string endpoint = bed.server.Url("");
    switch (c.place) {
    case Place::Version:
        bed.server.Route(UpdateTestBed::ProgramManifestPath,
                         {200, R"({"version":)" + JsonString("9.0" + c.character + "fake line") + R"(,"artifacts":{}})"});
        break;
    case Place::MinimumVersion:
        bed.server.Route(UpdateTestBed::ProgramManifestPath,
                         {200, R"({"version":")" + current + R"(","minimumVersion":)"
                                   + JsonString("1.0" + c.character + "fake line") + R"(,"artifacts":{}})"});
        break;
    case Place::Reason:
        raw.Route("HEAD", UpdateTestBed::ProgramManifestPath, "HTTP/1.1 200 OK");
        raw.Route("GET", UpdateTestBed::ProgramManifestPath, "HTTP/1.1 404 Not" + c.character + "Found");
        endpoint = raw.Url("");
        break;
    }
    auto console = std::make_shared<Plinthos::StringTextWriter>();
    Dovrakel::Update::DovrakelUpdateService service(
        console, endpoint, std::make_shared<Dovrakel::Update::AutoUpdaterGateway>(bed.Site()));
    Dovrakel::Execution::DovrakelExecutionContext context;
    context.DovrakelFolder = bed.Folder();
    context.Update = true;
    service.CheckUpdate(context);
    service.Update(context);

    const std::string terminal = console->Text(), log = bed.Log();
    for (const std::string& line : Split(terminal, "\n"))
        EXPECT_FALSE(HoldsControl(line)) << line;
    // Every record line begins with its time; an error's second line (its
    // stack) is empty.
    for (const std::string& line : Split(log, "\r\n")) {
        EXPECT_FALSE(HoldsControl(line)) << line;
        EXPECT_TRUE(line.empty() || std::regex_search(line, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z \[)")))
            << line;
    }
    const std::string shown = "Not" + c.shown + "Found";
    switch (c.place) {
    case Place::Version:
        EXPECT_NE(terminal.find("Manifest version is not in a valid format: '9.0" + c.shown + "fake line'\n"),
                  std::string::npos)
            << terminal;
        break;
    case Place::MinimumVersion:
        EXPECT_NE(log.find("[WARN] HasNewVersion: ignoring invalid minimumVersion '1.0" + c.shown + "fake line'\r\n"),
                  std::string::npos)
            << log;
        break;
    case Place::Reason:
        EXPECT_NE(terminal.find("does not indicate success: 404 (" + shown + ").\n"), std::string::npos) << terminal;
        EXPECT_NE(log.find("does not indicate success: 404 (" + shown + ").\r\n"), std::string::npos) << log;
        break;
    }
}

std::vector<TextCase> Cases()
{
    struct Character
    {
        std::string name, text, shown;
    };
    const std::vector<Character> characters = {{"Esc", "\x1b[2J", "\\x1b[2J"},
                                               {"Bel", "\x07", "\\x07"},
                                               {"Cr", "\r", "\\x0d"},
                                               {"Lf", "\n", "\\x0a"},
                                               {"Del", "\x7f", "\\x7f"},
                                               {"Csi",
                                                "\xC2\x9B"
                                                "2J",
                                                "\\u009b2J"},
                                               {"RightToLeftOverride", "\xE2\x80\xAE", "\\u202e"},
                                               {"LineSeparator", "\xE2\x80\xA8", "\\u2028"}};
    std::vector<TextCase> cases;
    for (const Character& ch : characters) {
        cases.push_back({"Version" + ch.name, Place::Version, ch.text, ch.shown});
        cases.push_back({"MinimumVersion" + ch.name, Place::MinimumVersion, ch.text, ch.shown});
    }
    // A line feed ends the status line before any client sees it as part of
    // the reason; a lone 0x9b byte is no UTF-8 at all.
    for (const Character& ch : characters)
        if (ch.name != "Lf" && ch.name != "Csi")
            cases.push_back({"Reason" + ch.name, Place::Reason, ch.text, ch.shown});
    cases.push_back({"ReasonCsi", Place::Reason, "\x9b" "2J", "\\x9b2J"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Update, HostileText, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// However long the text a server sends, about 200 characters of it are shown.
TEST(NetworkText, IsCutShort)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    for (Place place : {Place::Version, Place::Reason}) {
        UpdateTestBed::Bed bed;
        UpdateTestBed::RawHttpServer raw;
        std::string endpoint = bed.server.Url(""), shown;
        if (place == Place::Version) {
            bed.server.Route(UpdateTestBed::ProgramManifestPath,
                             {200, R"({"version":"9.)" + std::string(100'000, '9') + R"(","artifacts":{}})"});
            shown = "Manifest version is not in a valid format: '9." + std::string(197, '9') + ellipsis + "'\n";
        } else {
            raw.Route("HEAD", UpdateTestBed::ProgramManifestPath, "HTTP/1.1 200 OK");
            raw.Route("GET", UpdateTestBed::ProgramManifestPath, "HTTP/1.1 404 " + std::string(5000, 'N'));
            endpoint = raw.Url("");
            shown = "does not indicate success: 404 (" + std::string(199, 'N') + ellipsis + ").\n";
        }
        auto console = std::make_shared<Plinthos::StringTextWriter>();
        Dovrakel::Update::DovrakelUpdateService service(
            console, endpoint, std::make_shared<Dovrakel::Update::AutoUpdaterGateway>(bed.Site()));
        Dovrakel::Execution::DovrakelExecutionContext context;
        context.DovrakelFolder = bed.Folder();
        context.Update = true;
        context.Code = true;
        service.CheckUpdate(context);
        service.Update(context);
        EXPECT_NE(console->Text().find(shown), std::string::npos) << console->Text();
        EXPECT_LT(console->Text().size(), 400u) << console->Text();
    }
}

} // namespace
