#pragma once
// A program folder beside a loopback release endpoint: manifests made from
// this build's own version, an updater-tool package signed with the
// published Ed25519 test key (the key the test-hooks twin trusts), and a
// stand-in tool that writes down how it was started.

#include "foundation/ProgramFolder.h"
#include "foundation/StringTextWriter.h"
#include "update/AutoUpdater.h"
#include "update/ReleaseRecord.h"

#include "support/LoopbackServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sodium.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace UpdateTestBed {

using AutoUpdaterModel::Version;

inline Version CurrentVersion()
{
    return *Version::TryParse(Plinthos::ProgramVersion());
}

inline Version RevisionsUp(int revisions)
{
    Version version = CurrentVersion();
    version.components[3] += revisions;
    return version;
}

inline std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The key pair of RFC 8032 7.1 TEST 1, from its secret seed.
struct TestKeyPair
{
    TestKeyPair()
    {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init");
        unsigned char seed[crypto_sign_SEEDBYTES];
        sodium_hex2bin(seed, sizeof seed, "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", 64,
                       nullptr, nullptr, nullptr);
        crypto_sign_seed_keypair(key, secret, seed);
    }
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
};

inline const TestKeyPair& TestKeys()
{
    static const TestKeyPair keys;
    return keys;
}

inline std::vector<std::uint8_t> TestKey()
{
    return std::vector<std::uint8_t>(std::begin(TestKeys().key), std::end(TestKeys().key));
}

// Base64 of the detached signature by the test key.
inline std::string SignWithTestKey(const std::string& bytes)
{
    const unsigned char* secret = TestKeys().secret;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         secret);
    char text[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, signature, sizeof signature, sodium_base64_VARIANT_ORIGINAL);
    return text;
}

inline std::string PlatformKey()
{
    return AutoUpdaterHelp::OsKey::CurrentOs() + "-" + AutoUpdaterHelp::OsKey::CurrentArch();
}

struct Artifact
{
    std::string key, url, sha256, signature;
};

inline std::string Manifest(const std::string& version, const std::vector<Artifact>& artifacts = {})
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.String(version.c_str());
    writer.Key("artifacts");
    writer.StartObject();
    for (const Artifact& a : artifacts) {
        writer.Key(a.key.c_str());
        writer.StartObject();
        writer.Key("url");
        writer.String(a.url.c_str());
        writer.Key("sha256");
        writer.String(a.sha256.c_str());
        writer.Key("signature");
        writer.String(a.signature.c_str());
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    return buffer.GetString();
}

// The stand-in updater tool: its arguments, one a line, go to "launched"
// beside it, written whole so that a reader never sees half of them.
inline const std::string StubTool = "#!/bin/sh\n"
                                    "d=$(dirname \"$0\")\n"
                                    "printf '%s\\n' \"$@\" > \"$d/launched.tmp\" && mv \"$d/launched.tmp\" \"$d/launched\"\n";

inline std::string ReleaseJson(const Version& version, const std::string& platform = PlatformKey(),
                               const std::string& product = AutoUpdaterModel::ReleaseRecord::ToolProduct)
{
    return AutoUpdaterModel::ReleaseRecord{version, platform, product}.ToJson();
}

// The tool's package of a version, with its release record.
inline std::string ToolPackage(const Version& version, const std::string& tool = StubTool,
                               const std::string& platform = PlatformKey())
{
    using TestSupport::ZipEntry;
    return TestSupport::Zip({{"RazaDavaverOdodevu", tool},
                             {"lib/", "", ZipEntry::Folder},
                             {"lib/notes.txt", "what the tool reads"},
                             {AutoUpdaterModel::ReleaseRecord::FileName, ReleaseJson(version, platform)}});
}

// The file's bytes once it exists (waiting at most 10 s), else nothing.
inline std::optional<std::string> WaitForFile(const std::string& path)
{
    for (int waited = 0; waited < 1000; ++waited) {
        if (::access(path.c_str(), F_OK) == 0)
            return TestSupport::ReadBytes(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

constexpr const char* ProgramManifestPath = "/dovrakelrelease/version.json";
constexpr const char* ToolManifestPath = "/dovrakelrelease/autoupdater.json";
constexpr const char* PackagePath = "/packages/autoupdater.zip";

// A program folder with a log folder of its own and a release endpoint.
struct Bed
{
    Bed() { environment.Set("XDG_DATA_HOME", data.Path().string()); }

    std::string Folder() const { return program.Path().string() + "/"; }
    std::string UpdaterFolder() const { return program / "AutoUpdater"; }

    AutoUpdaterHelp::AutoUpdaterSite Site() const
    {
        AutoUpdaterHelp::AutoUpdaterSite site;
        site.programFolder = Folder();
        site.currentVersion = CurrentVersion();
        site.processId = static_cast<int>(::getpid());
        site.policy.allowLoopbackHttp = true;
        site.out = console;
        site.releaseKey = TestKey();
        return site;
    }

    void PublishProgram(const std::string& version) { server.Route(ProgramManifestPath, {200, Manifest(version)}); }

    // The tool's manifest and its package (by default the stand-in of that
    // version); the manifest may describe other bytes than those served (a
    // tampered package).
    void PublishTool(const Version& version, std::string package = "", TestSupport::LoopbackRoute served = {})
    {
        if (package.empty())
            package = ToolPackage(version);
        std::string url = server.Url(PackagePath);
        server.Route(ToolManifestPath,
                     {200, Manifest(version.ToString(), {{PlatformKey(), url, Sha256Hex(package), SignWithTestKey(package)}})});
        if (served.body.empty())
            served.body = package;
        server.Route(PackagePath, served);
    }

    int PackageRequests() const
    {
        int count = 0;
        for (const TestSupport::LoggedRequest& request : server.Requests())
            count += request.path == PackagePath && request.method == "GET";
        return count;
    }

    std::string Log() const { return TestSupport::ReadBytes(data.Path() / "Dovrakel" / "updater.log"); }

    TestSupport::TempFolder program, data;
    TestSupport::ScopedEnvironment environment;
    TestSupport::LoopbackServer server;
    std::shared_ptr<Plinthos::StringTextWriter> console = std::make_shared<Plinthos::StringTextWriter>();
};

} // namespace UpdateTestBed
