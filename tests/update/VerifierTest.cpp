/*
 * Runs the package checks on real files and keys and compares the exact refusal text, where no
 * text means accepted. A table of rows starts from one valid set of path, digest, signature and
 * key and spoils it, which also fixes the order of the checks. Two more tests bring signatures
 * that the helpers here did not make: a published vector, and one from the openssl tool, which
 * must be installed. The last part zips a release record with a program file and checks which
 * product the record lets the package pass for.
 */
#include "update/Verifier.h"
#include "update/ReleaseRecord.h"

#include "support/Command.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

namespace {

using AutoUpdaterModel::PublicKey;
using AutoUpdaterModel::Verifier;
using Key = std::vector<std::uint8_t>;

std::string Base64(const std::string& bytes)
{
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

std::string Hex(const std::string& bytes, bool upper)
{
    // libsodium writes two lower-case digits for each byte and a terminating zero, so a 32-byte
    // digest needs 65 characters and keeps 64. Upper case has to be made afterwards.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    hex.pop_back();
    if (upper)
        for (char& c : hex)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string Sha256(const std::string& bytes, bool upper = true)
{
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return Hex(digest, upper);
}

// A package and a key pair that signed it, made once for every row.
struct Material
{
    Material()
    {
        // This comes before any key is made, as libsodium asks. It returns 1 when the library was
        // set up before, so only a negative result is a failure.
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init");
        package = folder.Write("package.zip", "PK\x03\x04 the updater tool");
        bytes = TestSupport::ReadBytes(package);
        key.resize(crypto_sign_PUBLICKEYBYTES);
        secret.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(key.data(), secret.data());
        signature = Base64(Sign(bytes, secret));
        // The second secret is dropped at the end of the constructor, because a row needs only a
        // public key that did not sign the package.
        Key otherSecret(crypto_sign_SECRETKEYBYTES);
        otherKey.resize(crypto_sign_PUBLICKEYBYTES);
        crypto_sign_keypair(otherKey.data(), otherSecret.data());
    }

    static std::string Sign(const std::string& message, const Key& secret)
    {
        std::string signature(crypto_sign_BYTES, '\0');
        // A detached signature leaves the message out and has a fixed length of 64 bytes, so the
        // length output can be null.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret.data());
        return signature;
    }

    TestSupport::TempFolder folder;
    std::string package, bytes, signature;
    Key key, secret, otherKey;
};

// The material is made on the first call, from inside a running test, and then shared. It is
// handed out const so that no row can change it for the next one.
const Material& Made()
{
    static Material material;
    return material;
}

struct Inputs
{
    std::string path, digest, signature;
    Key key;
};

struct Row
{
    std::string name;
    // Rows are built before the first test runs, when there are no keys yet, so both the inputs
    // and the expected text are functions that get the material later.
    std::function<Inputs(const Material&)> inputs;
    std::function<std::optional<std::string>(const Material&)> expected;
};

void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }

Inputs Good(const Material& m)
{
    return {m.package, Sha256(m.bytes), m.signature, m.key};
}

// The change works on a fresh copy of the valid inputs, so a row differs from the valid case only
// in the fields it sets. It is captured by value because the returned function outlives this call.
template <class Change>
std::function<Inputs(const Material&)> GoodBut(Change change)
{
    return [change](const Material& m) {
        Inputs inputs = Good(m);
        change(m, inputs);
        return inputs;
    };
}

auto Message(const std::string& text)
{
    return [text](const Material&) { return std::optional<std::string>(text); };
}

const auto Accepted = [](const Material&) { return std::optional<std::string>(); };

// The expected digest is repeated just as it was given, blanks and letter case included, while the
// actual one is in upper case.
std::string Mismatch(const std::string& expected, const std::string& bytes)
{
    return "SHA-256 mismatch. Expected " + expected + ", got " + Sha256(bytes) + ". "
           + "Package was corrupted or tampered with.";
}

class VerifyWithKey : public testing::TestWithParam<Row>
{
};

TEST_P(VerifyWithKey, GivesTheFirstFailingCheck)
{
    const Row& row = GetParam();
    Inputs in = row.inputs(Made());
    EXPECT_EQ(Verifier::VerifyWithKey(in.path, in.digest, in.signature, in.key), row.expected(Made()));
}

// Rows with more than one fault pin the order: a missing file is reported although the digest,
// signature and key are empty too, and a blank digest is reported before an empty key. A digest of
// blanks counts as missing, but a trailing blank after a real digest is not trimmed and gives a
// mismatch. Sixty-three bytes are valid base64 and one byte short of a signature, so they fail
// verification rather than decoding. A key of 31 bytes gets its own message with the length.
INSTANTIATE_TEST_SUITE_P(
    Verifier, VerifyWithKey,
    testing::Values(
        Row{"Valid", Good, Accepted},
        Row{"DigestInLowerCase", GoodBut([](auto& m, Inputs& in) { in.digest = Sha256(m.bytes, false); }), Accepted},
        Row{"MissingFileIsCheckedFirst",
            GoodBut([](auto& m, Inputs& in) { in = {m.folder / "absent.zip", "", "", {}}; }),
            [](auto& m) { return std::optional<std::string>("Package file not found: " + m.folder / "absent.zip"); }},
        Row{"FolderIsNoPackage", GoodBut([](auto& m, Inputs& in) { in.path = m.folder.Path().string(); }),
            [](auto& m) { return std::optional<std::string>("Package file not found: " + m.folder.Path().string()); }},
        Row{"DigestMissing", GoodBut([](auto&, Inputs& in) { in.digest = ""; }),
            Message("Expected SHA-256 is missing from the manifest")},
        Row{"DigestBlankBeforeAnEmptyKey", GoodBut([](auto&, Inputs& in) { in.digest = " \t"; in.key = {}; }),
            Message("Expected SHA-256 is missing from the manifest")},
        Row{"SignatureMissing", GoodBut([](auto&, Inputs& in) { in.signature = "  "; }),
            Message("Signature is missing from the manifest")},
        Row{"KeyEmpty", GoodBut([](auto&, Inputs& in) { in.key = {}; }), Message("Public key is empty")},
        Row{"DigestWithTrailingBlank", GoodBut([](auto& m, Inputs& in) { in.digest = Sha256(m.bytes) + " "; }),
            [](auto& m) { return std::optional<std::string>(Mismatch(Sha256(m.bytes) + " ", m.bytes)); }},
        Row{"DigestOfOtherBytes", GoodBut([](auto&, Inputs& in) { in.digest = Sha256("other"); }),
            [](auto& m) { return std::optional<std::string>(Mismatch(Sha256("other"), m.bytes)); }},
        Row{"SignatureNotBase64", GoodBut([](auto&, Inputs& in) { in.signature = "not*base64"; }),
            Message("Signature in manifest is not valid base64")},
        Row{"SignatureOf63Bytes",
            GoodBut([](auto&, Inputs& in) { in.signature = Base64(std::string(63, 'S')); }),
            Message("Ed25519 signature verification failed. Package is not from a trusted source.")},
        Row{"SignedByAnotherKey", GoodBut([](auto& m, Inputs& in) { in.key = m.otherKey; }),
            Message("Ed25519 signature verification failed. Package is not from a trusted source.")},
        Row{"KeyOf31Bytes", GoodBut([](auto& m, Inputs& in) { in.key = Key(m.key.begin(), m.key.end() - 1); }),
            Message("Signature verification error: Ed25519 public key must be 32 bytes, got 31")}),
    [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(Verifier, AcceptsThePublishedTestVectorOverAnEmptyPackage)
{
    // The first test vector of the Ed25519 definition: an empty message.
    TestSupport::TempFolder folder;
    std::string package = folder.Write("empty.zip", "");
    std::string key;
    // Each step takes two digits, so the text must have an even number of them or the loop would
    // step over the terminating zero. The 64 digits here give 32 bytes.
    for (const char* hex = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"; *hex; hex += 2)
        key += static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16));
    EXPECT_EQ(Verifier::VerifyWithKey(
                  package, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                  "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==",
                  Key(key.begin(), key.end())),
              std::nullopt);
}

// Key and signature come from openssl, so the verifier is held to the standard form and not only
// to what this file's own helpers make.
TEST(Verifier, AcceptsAnOpensslSignatureAndRefusesAChangedByte)
{
    TestSupport::TempFolder folder;
    std::string package = folder.Write("package.zip", std::string(5000, 'z') + "tool");
    ASSERT_EQ(TestSupport::RunCommand({"openssl", "genpkey", "-algorithm", "ed25519", "-out", folder / "key.pem"}), 0);
    ASSERT_EQ(TestSupport::RunCommand({"openssl", "pkey", "-in", folder / "key.pem", "-pubout", "-outform", "DER",
                                       "-out", folder / "key.der"}),
              0);
    // Ed25519 signs the message itself, so -rawin hands openssl the whole package and not a digest
    // of it.
    ASSERT_EQ(TestSupport::RunCommand({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", folder / "key.pem", "-in",
                                       package, "-out", folder / "signature"}),
              0);
    std::string der = TestSupport::ReadBytes(folder / "key.der");
    ASSERT_GE(der.size(), 32u);
    Key key(der.end() - 32, der.end()); // the raw key ends the DER text
    std::string signature = Base64(TestSupport::ReadBytes(folder / "signature"));
    std::string digest = Sha256(TestSupport::ReadBytes(package), false);

    EXPECT_EQ(Verifier::VerifyWithKey(package, digest, signature, key), std::nullopt);

    std::string changed = TestSupport::ReadBytes(package);
    // One flipped bit turns a 'z' into '{' and keeps the size at 5004 bytes. The old digest and
    // signature are passed again, and the expected text shows that the digest is compared before
    // the signature.
    changed[2500] ^= 1;
    folder.Write("package.zip", changed);
    EXPECT_EQ(Verifier::VerifyWithKey(package, digest, signature, key), Mismatch(digest, changed));
}

// The package path does not exist and the digest is empty, yet the missing key is what gets
// reported: Verify looks at the built-in key first, whereas VerifyWithKey reports a missing file
// before an empty key.
TEST(Verifier, ABuildWithoutKeyRefusesEveryPackage)
{
    if (!PublicKey::Text().empty())
        GTEST_SKIP() << "this build is configured with a release key";
    EXPECT_EQ(Verifier::Verify("/nonexistent/package.zip", "", ""),
              "Ed25519 public key is not configured in this build");
}

// What a verified package is, its signed record says: the product comes
// first, so that neither package of a release passes for the other.
struct RecordCase {
    std::string name;
    std::string record;   // release.json
    std::string wanted;   // the product asked for
    std::string refusal;  // empty: accepted
    friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

class ReleaseRecordCheck : public testing::TestWithParam<RecordCase> {};

TEST_P(ReleaseRecordCheck, NamesTheProductVersionAndPlatform)
{
    const RecordCase& c = GetParam();
    const std::string package = TestSupport::Zip({{"dovrakel", "#!/bin/sh\n"}, {"release.json", c.record}});
    // No refusal comes back as an empty optional and is turned into an empty text to match the
    // row. The version texts are dereferenced unchecked, so they must stay valid.
    EXPECT_EQ(AutoUpdaterModel::RefuseRelease(package, c.wanted, *AutoUpdaterModel::Version::TryParse("1.2.0.0"),
                                              AutoUpdaterModel::Version::TryParse("1.1.0.0"), "linux-x64")
                  .value_or(""),
              c.refusal);
}

const std::string Program = AutoUpdaterModel::ReleaseRecord::ProgramProduct;
const std::string Tool = AutoUpdaterModel::ReleaseRecord::ToolProduct;

// ProductBeforeVersion differs in product, version and platform at once, and the product is the
// one named. The comparison keeps letter case, so 'Dovrakel' is refused where 'dovrakel' is
// wanted.
INSTANTIATE_TEST_SUITE_P(
    Verifier, ReleaseRecordCheck,
    testing::Values(
        RecordCase{"Program", R"({"product":"dovrakel","version":"1.2.0.0","platform":"linux-x64"})", Program, ""},
        RecordCase{"Tool", R"({"product":"RazaDavaverOdodevu","version":"1.2.0.0","platform":"linux-x64"})", Tool, ""},
        RecordCase{"ToolAsProgram", R"({"product":"RazaDavaverOdodevu","version":"1.2.0.0","platform":"linux-x64"})",
                   Program, "The package holds 'RazaDavaverOdodevu', not 'dovrakel'"},
        RecordCase{"ProgramAsTool", R"({"product":"dovrakel","version":"1.2.0.0","platform":"linux-x64"})", Tool,
                   "The package holds 'dovrakel', not 'RazaDavaverOdodevu'"},
        RecordCase{"ProductBeforeVersion", R"({"product":"dovrakel","version":"0.1.0.0","platform":"other"})", Tool,
                   "The package holds 'dovrakel', not 'RazaDavaverOdodevu'"},
        RecordCase{"ProductOfOtherCase", R"({"product":"Dovrakel","version":"1.2.0.0","platform":"linux-x64"})",
                   Program, "The package holds 'Dovrakel', not 'dovrakel'"},
        RecordCase{"WithoutProduct", R"({"version":"1.2.0.0","platform":"linux-x64"})", Program,
                   "The package's release record has no 'product'"}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

} // namespace
