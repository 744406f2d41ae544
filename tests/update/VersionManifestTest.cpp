/*
 * Checks how version and manifest texts are read and how versions are ordered. A text goes through
 * the parser and back into one line, which is compared with the expected line, so normalising,
 * absent members and refusals show up as plain text differences. Version failures come back as an
 * empty optional, manifest failures as a thrown runtime_error.
 */
#include "update/AutoUpdaterModel.h"

#include <gtest/gtest.h>

namespace {

using AutoUpdaterModel::Version;
using AutoUpdaterModel::VersionManifest;

struct VersionTextCase
{
    std::string name, text, read; // read: the version as text, empty when invalid
};

void PrintTo(const VersionTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionText : public testing::TestWithParam<VersionTextCase>
{
};

TEST_P(VersionText, ReadsTwoToFourComponents)
{
    std::optional<Version> version = Version::TryParse(GetParam().text);
    // An empty text can stand for a refusal because a parsed version has at least two components
    // and so never prints as nothing.
    EXPECT_EQ(version ? version->ToString() : "", GetParam().read) << "'" << GetParam().text << "'";
}

// Blanks around a component and one plus sign are accepted, but not a blank between digits or a
// second sign. Leading zeros vanish in the output. 2147483647 is the largest value of a signed
// 32-bit integer, so one more is refused rather than wrapped.
INSTANTIATE_TEST_SUITE_P(
    Version, VersionText,
    testing::Values(VersionTextCase{"Four", "0.1.96.0", "0.1.96.0"}, VersionTextCase{"Two", "1.2", "1.2"},
                    VersionTextCase{"BlanksAndPlus", " 1 . +2 ", "1.2"}, VersionTextCase{"LeadingZeros", "01.002.3", "1.2.3"},
                    VersionTextCase{"Largest", "2147483647.0", "2147483647.0"}, VersionTextCase{"One", "1", ""},
                    VersionTextCase{"Five", "1.2.3.4.5", ""}, VersionTextCase{"Negative", "1.-2", ""},
                    VersionTextCase{"EmptyComponent", "1..2", ""}, VersionTextCase{"TrailingPoint", "1.2.", ""},
                    VersionTextCase{"Letters", "1.2a", ""}, VersionTextCase{"InnerBlank", "1.2 3", ""},
                    VersionTextCase{"DoubleSign", "1.++2", ""}, VersionTextCase{"TooLarge", "2147483648.0", ""},
                    VersionTextCase{"Empty", "", ""}, VersionTextCase{"Word", "abc", ""}),
    [](const testing::TestParamInfo<VersionTextCase>& info) { return info.param.name; });

TEST(Version, AnUndefinedComponentIsBelowAnyDefinedOne)
{
    struct Case
    {
        std::string older, newer;
    };
    for (const Case& c : {Case{"1.2", "1.2.0"}, Case{"0.1.95", "0.1.95.0"}, Case{"0.1.95.0", "0.1.96"},
                          Case{"1.9", "1.10"}, Case{"1.2.3.4", "2.0"}}) {
        Version older = *Version::TryParse(c.older), newer = *Version::TryParse(c.newer);
        EXPECT_TRUE(older < newer) << c.older << " < " << c.newer;
        EXPECT_FALSE(newer < older) << c.newer << " < " << c.older;
        EXPECT_TRUE(AutoUpdaterModel::IsOlder(older, newer)) << c.older << " < " << c.newer;
    }
    // No version at all counts as older than even 0.0, while equal versions are not older than
    // each other.
    EXPECT_TRUE(AutoUpdaterModel::IsOlder(std::nullopt, *Version::TryParse("0.0")));
    EXPECT_FALSE(AutoUpdaterModel::IsOlder(*Version::TryParse("1.2.0"), *Version::TryParse("1.2.0")));
}

// The manifest as one line of text: each member, "null" for an absent one.
std::string Summary(const VersionManifest& m)
{
    // The quotes keep an empty text apart from an absent one: '' against null.
    auto text = [](const std::optional<std::string>& value) { return value ? "'" + *value + "'" : "null"; };
    std::string summary = "version=" + text(m.Version) + " minimum=" + text(m.MinimumVersion) + " artifacts=";
    // Absent artifacts give null and an empty set gives {}, a difference the NullArtifacts and
    // NoArtifacts rows depend on.
    if (!m.Artifacts)
        return summary + "null";
    summary += "{";
    for (const auto& [key, a] : *m.Artifacts)
        summary += key + ":" + text(a.Url) + "," + text(a.Sha256) + "," + text(a.Signature) + ";";
    return summary + "}";
}

struct ManifestCase
{
    std::string name, json, summary; // summary "error" when the text is refused
};

void PrintTo(const ManifestCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManifestText : public testing::TestWithParam<ManifestCase>
{
};

TEST_P(ManifestText, IsReadLeniently)
{
    std::string summary;
    // Only a runtime_error, or a type derived from it, counts as a refusal; any other exception
    // ends the test as a failure.
    try {
        summary = Summary(VersionManifest::Parse(GetParam().json));
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()), "");
        summary = "error";
    }
    EXPECT_EQ(summary, GetParam().summary) << GetParam().json;
}

// A member that is left out reads as an empty text or set, and one set to null stays null, but a
// platform set to null is dropped. Member names ignore case, so "version" and "Version" are one
// name and the later value 2.0 wins; platform keys keep theirs, so Linux-x64 and linux-x64 are two
// entries. A value of the wrong type, an unfinished document or text after its end is refused.
INSTANTIATE_TEST_SUITE_P(
    VersionManifest, ManifestText,
    testing::Values(
        ManifestCase{"Full",
                     R"({"version":"1.0.0.1","minimumVersion":"1.0","artifacts":{"linux-x64":{"url":"u","sha256":"s","signature":"g"}}})",
                     "version='1.0.0.1' minimum='1.0' artifacts={linux-x64:'u','s','g';}"},
        ManifestCase{"NamesWithoutCase", R"({"VERSION":"2.0","MinimumVERSION":"1.0","Artifacts":{"k":{"URL":"u","Sha256":"s"}}})",
                     "version='2.0' minimum='1.0' artifacts={k:'u','s','';}"},
        ManifestCase{"PlatformKeysKeepTheirCase", R"({"artifacts":{"Linux-x64":{},"linux-x64":{}}})",
                     "version='' minimum='' artifacts={Linux-x64:'','','';linux-x64:'','','';}"},
        ManifestCase{"CommentsAndTrailingCommas",
                     "// release\n{ /* the program */ \"version\": \"2.0\", \"artifacts\": {\"k\": {\"url\": \"u\",},},}\n// end",
                     "version='2.0' minimum='' artifacts={k:'u','','';}"},
        ManifestCase{"LastRepeatedNameWins", R"({"version":"1.0","Version":"2.0"})",
                     "version='2.0' minimum='' artifacts={}"},
        ManifestCase{"UnknownMembersSkipped", R"({"notes":[1,{"a":null}],"version":"1.0"})",
                     "version='1.0' minimum='' artifacts={}"},
        ManifestCase{"NullVersion", R"({"version":null,"artifacts":{}})", "version=null minimum='' artifacts={}"},
        ManifestCase{"NullArtifacts", R"({"version":"1.0","artifacts":null})", "version='1.0' minimum='' artifacts=null"},
        ManifestCase{"NullPlatformHasNoPackage", R"({"artifacts":{"k":null}})", "version='' minimum='' artifacts={}"},
        ManifestCase{"NoArtifacts", R"({"version":"1.0"})", "version='1.0' minimum='' artifacts={}"},
        ManifestCase{"DocumentNull", "null", "version='' minimum='' artifacts={}"},
        ManifestCase{"NumberVersion", R"({"version":1})", "error"},
        ManifestCase{"ArrayArtifacts", R"({"artifacts":[]})", "error"},
        ManifestCase{"NumberUrl", R"({"artifacts":{"k":{"url":5}}})", "error"},
        ManifestCase{"DocumentArray", "[]", "error"}, ManifestCase{"Unfinished", R"({"version":)", "error"},
        ManifestCase{"TrailingText", R"({"version":"1.0"} x)", "error"}, ManifestCase{"Empty", "", "error"}),
    [](const testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

} // namespace
