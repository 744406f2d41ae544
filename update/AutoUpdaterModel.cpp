/*
 * Reads dotted version texts and the JSON release manifest into plain values, and orders versions
 * for the update check. VersionManifest::Parse loads the whole text through ReadBoundedJson, then
 * picks out the members it knows and hands their values to readers that throw std::runtime_error
 * on a wrong type. Version members stay texts in the manifest; turning them into numbers is the
 * separate step Version::TryParse, which answers with an absent value instead of throwing.
 */
#include "update/AutoUpdaterModel.h"

#include "update/BoundedJson.h"
#include "update/PrintableText.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <charconv>
#include <initializer_list>
#include <string_view>
#include <stdexcept>

namespace AutoUpdaterModel {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Spaces go first, then a single plus sign. The digit test after that is needed because
// std::from_chars accepts a minus sign: "-1" would otherwise yield the value that marks an
// undefined component. It also refuses "+-2", "++2" and "+ 2".
std::optional<int> ParseComponent(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: 2147483648 sets the error as out of range for int, while "3a" parses
    // as 3 without an error but stops before the end of the text.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool SameNameIgnoringCase(const char* name, rapidjson::SizeType length, std::string_view wanted)
{
    // Equal lengths let the loop index both texts with one bound, and keep a longer name that
    // merely starts with the wanted one from matching.
    if (length != wanted.size())
        return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Only ASCII letters are folded, so the match does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(wanted[i]))
            return false;
    }
    return true;
}

// A string member: its text, or absent for null; any other type is refused.
std::optional<std::string> ReadText(const rapidjson::Value& value, std::string_view name)
{
    if (value.IsNull())
        return std::nullopt;
    if (!value.IsString()) throw std::runtime_error("The JSON value of '" + NetworkText(name) + "' is not a string");
    return std::string(value.GetString(), value.GetStringLength());
}

void RequireObject(const rapidjson::Value& value, std::string_view name)
{
    if (!value.IsObject()) throw std::runtime_error("The JSON value of '" + NetworkText(name) + "' is not an object");
}

// The members of an object whose names match one of the wanted names
// without case, in document order (so a repeated name's last value wins).
template <class Read>
void ForEachNamedMember(const rapidjson::Value& object, std::initializer_list<std::string_view> names, Read read)
{
    for (const auto& member : object.GetObject()) {
        for (std::string_view name : names) {
            if (SameNameIgnoringCase(member.name.GetString(), member.name.GetStringLength(), name)) {
                // The callback gets the listed spelling, not the document's, so callers can
                // compare it with == even when the document says "SHA256".
                read(name, member.value);
                break;
            }
        }
    }
}

ArtifactInfo ReadArtifact(const rapidjson::Value& value, const std::string& key)
{
    RequireObject(value, key);
    // A member the document leaves out keeps its empty text, while an explicit null makes it
    // absent.
    ArtifactInfo artifact;
    ForEachNamedMember(value, {"url", "sha256", "signature"},
                       [&](std::string_view name, const rapidjson::Value& member) {
                           std::optional<std::string> text = ReadText(member, name);
                           (name == "url" ? artifact.Url : name == "sha256" ? artifact.Sha256 : artifact.Signature) =
                               std::move(text);
                       });
    return artifact;
}

std::optional<std::map<std::string, ArtifactInfo>> ReadArtifacts(const rapidjson::Value& value)
{
    if (value.IsNull())
        return std::nullopt;
    RequireObject(value, "artifacts");
    std::map<std::string, ArtifactInfo> artifacts;
    // Platform keys are kept in their exact case, unlike the member names. Entries are taken in
    // document order, so an object followed by a null under the same key leaves no entry.
    for (const auto& member : value.GetObject()) {
        std::string key(member.name.GetString(), member.name.GetStringLength());
        // A platform listed as null has no package.
        if (member.value.IsNull())
            artifacts.erase(key);
        else
            artifacts[key] = ReadArtifact(member.value, key);
    }
    return artifacts;
}

} // namespace

std::optional<Version> Version::TryParse(const std::string& text)
{
    Version version;
    std::size_t count = 0, start = 0;
    for (;;) {
        std::size_t end = text.find('.', start);
        // Tested before the component is stored, so "1.2.3.4.5" fails on its fifth part with count
        // at 4 instead of writing past the array.
        if (count == version.components.size())
            return std::nullopt;
        std::optional<int> component =
            ParseComponent(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!component)
            return std::nullopt;
        version.components[count++] = *component;
        if (end == std::string::npos)
            break;
        // After a trailing point, as in "1.2.", start equals the text's size. That is still a
        // valid position for substr, which gives an empty part that ParseComponent refuses.
        start = end + 1;
    }
    if (count < 2)
        return std::nullopt;
    return version;
}

std::string Version::ToString() const
{
    std::string text;
    for (int component : components) {
        // TryParse fills components from the front, so the first negative one ends the version:
        // {1, 2, -1, -1} gives "1.2", and a default Version gives an empty text.
        if (component < 0)
            break;
        if (!text.empty())
            text += '.';
        text += std::to_string(component);
    }
    return text;
}

bool IsOlder(const std::optional<Version>& a, const Version& b)
{
    // Components compare as numbers from left to right, so 1.9 is older than 1.10; equal versions
    // give false.
    return !a || *a < b;
}

VersionManifest VersionManifest::Parse(const std::string& json)
{
    rapidjson::Document document;
    constexpr unsigned flags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    const BoundedJsonResult read = ReadBoundedJson<flags>(document, json);
    // Must come before the general failure test: for a text that is too deep the result carries no
    // parse error, so the message below would have no cause to name.
    if (read.tooDeep) throw std::runtime_error("The manifest is nested too deeply");
    if (!read.Ok())
        throw std::runtime_error(std::string(rapidjson::GetParseError_En(read.error)) + " (at offset " +
                                 std::to_string(read.offset) + ")");
    VersionManifest manifest;
    // Returns ahead of RequireObject, which would throw for null.
    if (document.IsNull())
        return manifest;
    RequireObject(document, "manifest");
    ForEachNamedMember(document, {"version", "minimumVersion", "artifacts"},
                       [&](std::string_view name, const rapidjson::Value& member) {
                           if (name == "artifacts")
                               manifest.Artifacts = ReadArtifacts(member);
                           else
                               (name == "version" ? manifest.Version : manifest.MinimumVersion) = ReadText(member, name);
                       });
    return manifest;
}

} // namespace AutoUpdaterModel
