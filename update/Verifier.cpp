/*
 * Checks a package held in memory and reports the outcome as an optional text, where no value
 * means success. Verify takes the build's key and hands over to VerifyWithKey, which refuses
 * missing input first, reads the file once, and then runs the digest and signature checks on that
 * one buffer. The helpers below throw for trouble with the file, the library or the key's length,
 * and VerifyWithKey turns those exceptions into messages.
 */
#include "update/Verifier.h"

#include "foundation/Blanks.h"
#include "update/BuildSettings.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace AutoUpdaterModel {

namespace {

using Plinthos::IsBlank;
void InitialiseSodiumOnce()
{
    // One attempt is made per process, and its result is kept, so after a failure every later call
    // throws too. sodium_init returns 1 when the library was already initialised, which is why the
    // test is not for 0.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        throw std::runtime_error("The cryptography library could not be initialised");
}

// Standard Base64 with padding; blanks between the digits are skipped.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text)
{
    // Room for the longest possible result: 88 characters give 22 * 3 + 3 = 69 bytes, of which a
    // 64-byte signature uses 64. The surplus is cut off once the real length is known.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the library reports where it stopped instead of failing on leftover
    // characters, so the comparison with the end of the text is what refuses trailing garbage.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0
        || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string UpperHex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first, so the byte 0x3C becomes "3C".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

// Folds only the ASCII letters, independent of the locale, which is enough for hexadecimal digits.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("the file cannot be opened");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("the file cannot be read");
    return bytes;
}

bool VerifySignature(const std::string& message, const std::vector<std::uint8_t>& signature,
                     const std::vector<std::uint8_t>& key)
{
    InitialiseSodiumOnce();
    // The library call takes bare pointers for key and signature, so both lengths must be settled
    // before it. A wrong key length throws, while a wrong signature length simply counts as a
    // failed verification.
    if (key.size() != crypto_sign_ed25519_PUBLICKEYBYTES)
        throw std::invalid_argument("Ed25519 public key must be " + std::to_string(crypto_sign_ed25519_PUBLICKEYBYTES)
                                    + " bytes, got " + std::to_string(key.size()));
    if (signature.size() != crypto_sign_ed25519_BYTES)
        return false;
    return crypto_sign_ed25519_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                               message.size(), key.data())
           == 0;
}

} // namespace

std::string PublicKey::Text()
{
    return Dovrakel::Update::BuildSettings::ReleasePublicKey();
}

std::vector<std::uint8_t> PublicKey::Bytes()
{
    // The build refuses any key text that is not Base64 of 32 bytes.
    std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(Text());
    if (!bytes)
        throw std::invalid_argument("The release public key of this build is not valid Base64");
    return *bytes;
}

std::optional<std::string> Verifier::Verify(const std::string& packagePath, const std::string& expectedSha256,
                                            const std::string& signatureBase64, std::string* verifiedBytes)
{
    // Blank text would decode to an empty key without an error, so it is caught here, with a
    // message that names the real cause.
    if (IsBlank(PublicKey::Text()))
        return "Ed25519 public key is not configured in this build";
    return VerifyWithKey(packagePath, expectedSha256, signatureBase64, PublicKey::Bytes(), verifiedBytes);
}

std::optional<std::string> Verifier::VerifyWithKey(const std::string& packagePath,
                                                   const std::string& expectedSha256,
                                                   const std::string& signatureBase64,
                                                   const std::vector<std::uint8_t>& publicKey,
                                                   std::string* verifiedBytes)
{
    struct stat info{};
    // stat follows links, so a link to a regular file passes, while a folder is refused.
    if (::stat(packagePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "Package file not found: " + packagePath;
    if (IsBlank(expectedSha256))
        return "Expected SHA-256 is missing from the manifest";
    if (IsBlank(signatureBase64))
        return "Signature is missing from the manifest";
    if (publicKey.empty())
        return "Public key is empty";

    std::string bytes;
    try {
        bytes = ReadWholeFile(packagePath);
    } catch (const std::exception& e) {
        return std::string("Could not read package file: ") + e.what();
    }

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string computed = UpperHex(digest, sizeof digest);
    // The expected digest is not trimmed: a blank before or after its 64 digits makes the lengths
    // differ and counts as a mismatch.
    if (!EqualsIgnoringCase(expectedSha256, computed))
        return "SHA-256 mismatch. Expected " + expectedSha256 + ", got " + computed + ". "
               + "Package was corrupted or tampered with.";

    std::optional<std::vector<std::uint8_t>> signature = DecodeBase64(signatureBase64);
    if (!signature)
        return "Signature in manifest is not valid base64";

    try {
        if (!VerifySignature(bytes, *signature, publicKey))
            return "Ed25519 signature verification failed. Package is not from a trusted source.";
    } catch (const std::exception& e) {
        return std::string("Signature verification error: ") + e.what();
    }
    // Moved only after the last check, so on any refusal the caller's string stays as it was.
    if (verifiedBytes)
        *verifiedBytes = std::move(bytes);
    return std::nullopt;
}

} // namespace AutoUpdaterModel
