#pragma once
// Proves that a downloaded update package is the file its manifest
// describes and that the release key signed it: the SHA-256 of the whole
// file against the manifest's hexadecimal digest, then the manifest's Base64
// Ed25519 signature over the same bytes. Nothing on disk is changed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AutoUpdaterModel {

// The release public key of this build (Base64 of 32 raw bytes, or empty
// when the build has none).
struct PublicKey
{
    static std::string Text();
    // The key text decoded; read only once the text is known not blank.
    static std::vector<std::uint8_t> Bytes();
};

struct Verifier
{
    // No message when the package may be installed, else why not. The
    // bytes that passed are handed back when asked for, so that what is
    // installed is exactly what was checked, whatever happens to the file.
    static std::optional<std::string> Verify(const std::string& packagePath, const std::string& expectedSha256,
                                             const std::string& signatureBase64,
                                             std::string* verifiedBytes = nullptr);

    static std::optional<std::string> VerifyWithKey(const std::string& packagePath,
                                                    const std::string& expectedSha256,
                                                    const std::string& signatureBase64,
                                                    const std::vector<std::uint8_t>& publicKey,
                                                    std::string* verifiedBytes = nullptr);
};

} // namespace AutoUpdaterModel
