// dovrakel_package: makes what a release publishes from a build tree.
//
//   dovrakel_package --build DIR --key FILE --base-url URL --output DIR
//                    [--version V] [--program FILE] [--updater FILE] [--testing]
//
// Writes into the output folder:
//   autoupdater.zip                   the updater tool at its top level
//   dovrakel-<version>-<platform>.zip the program and the resources beside it
//   version.json, autoupdater.json    the manifests, each naming its package
//                                     by <base-url>/<file> with its SHA-256 and
//                                     Ed25519 signature
//
// The program package holds what the build lists in release-contents.txt
// (the resources and the manual) plus the executable as "dovrakel"; test and
// bench programs, "AutoUpdater" and the state files never go in. Both
// packages carry the signed release record "release.json" with their
// product ("dovrakel" or the updater tool's name), the version and the
// platform key. The private key is an Ed25519 PEM file ("openssl
// genpkey -algorithm ed25519"); it is read, never copied, and may not lie
// inside the output folder or in a git work tree, where it could be
// committed.
//
// Refused, because every real client would refuse the release or update
// again and again: the published RFC 8032 test key, a base URL that is not
// https, a version other than the build's own (release-version.txt of the
// build tree) and symbolic links among the files. --testing makes a release
// for the project's tests: signed with the test key only, which no real
// build trusts, it may use an http base URL on the loopback address and a
// version of its own.

#include "update/AutoUpdater.h"
#include "update/HttpClient.h"
#include "update/ReleaseRecord.h"

#include <archive.h>
#include <archive_entry.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Could not read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out)
        throw std::runtime_error("Could not write " + path.string());
}

std::string Base64(const unsigned char* bytes, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

// The signing key from a PKCS#8 PEM file of an Ed25519 key: the DER is a
// fixed 16-byte header followed by the 32-byte seed.
struct SigningKey
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    explicit SigningKey(const fs::path& file)
    {
        const std::string pem = ReadFile(file);
        const std::string begin = "-----BEGIN PRIVATE KEY-----", end = "-----END PRIVATE KEY-----";
        std::size_t from = pem.find(begin), to = pem.find(end);
        if (from == std::string::npos || to == std::string::npos || to < from)
            throw std::runtime_error(file.string() + " is no PEM private key");
        from += begin.size();
        unsigned char der[64];
        std::size_t length = 0;
        if (sodium_base642bin(der, sizeof der, pem.data() + from, to - from, " \r\n\t", &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL)
            != 0)
            throw std::runtime_error(file.string() + " is no PEM private key");
        static const unsigned char header[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                               0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
        if (length != sizeof header + crypto_sign_SEEDBYTES || std::memcmp(der, header, sizeof header) != 0)
            throw std::runtime_error(file.string() + " is no Ed25519 private key");
        crypto_sign_seed_keypair(publicKey, secretKey, der + sizeof header);
        sodium_memzero(der, sizeof der);
    }
    ~SigningKey() { sodium_memzero(secretKey, sizeof secretKey); }

    std::string Sign(const std::string& bytes) const
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secretKey);
        // A key that does not verify its own signature must publish nothing.
        if (crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                        publicKey)
            != 0)
            throw std::runtime_error("The signature does not verify");
        return Base64(signature, sizeof signature);
    }
};

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// A zip in memory: entry name -> file on disk (folders are added whole).
class ZipBuilder
{
public:
    ZipBuilder() : archive_(archive_write_new())
    {
        archive_write_set_format_zip(archive_.get());
        archive_write_open(
            archive_.get(), &bytes_, nullptr,
            [](archive*, void* out, const void* data, std::size_t size) -> la_ssize_t {
                static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
                return static_cast<la_ssize_t>(size);
            },
            nullptr);
    }

    void Add(const std::string& name, const fs::path& source, bool executable = false)
    {
        // A link would put whatever it points to into a signed release.
        if (fs::is_symlink(source))
            throw std::runtime_error("Refusing to package the symbolic link " + source.string()
                                     + ": a release holds files and folders only");
        if (fs::is_directory(source)) {
            Entry(name + "/", AE_IFDIR, 0755, "");
            std::vector<fs::path> children;
            for (const fs::directory_entry& child : fs::directory_iterator(source))
                children.push_back(child.path());
            std::sort(children.begin(), children.end());
            for (const fs::path& child : children)
                Add(name + "/" + child.filename().string(), child);
            return;
        }
        if (!fs::is_regular_file(source))
            throw std::runtime_error("Not a file or folder: " + source.string());
        Entry(name, AE_IFREG, executable ? 0755 : 0644, ReadFile(source));
    }

    void AddText(const std::string& name, const std::string& text) { Entry(name, AE_IFREG, 0644, text); }

    std::string Finish()
    {
        if (archive_write_close(archive_.get()) != ARCHIVE_OK)
            throw std::runtime_error("Could not finish a zip package");
        return bytes_;
    }

private:
    struct Closer
    {
        void operator()(archive* a) const { archive_write_free(a); }
    };

    void Entry(const std::string& name, unsigned type, unsigned mode, const std::string& data)
    {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), type);
        archive_entry_set_perm(entry.get(), mode);
        archive_entry_set_mtime(entry.get(), 315532800, 0); // 1980-01-01: the same bytes for the same files
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(data.size()));
        if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK
            || (!data.empty()
                && archive_write_data(archive_.get(), data.data(), data.size()) != static_cast<la_ssize_t>(data.size())))
            throw std::runtime_error("Could not add " + name + " to a zip package");
    }

    std::string bytes_;
    std::unique_ptr<archive, Closer> archive_;
};

std::string Manifest(const std::string& version, const std::string& platform, const std::string& url,
                     const std::string& package, const SigningKey& key)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.String(version.c_str());
    writer.Key("artifacts");
    writer.StartObject();
    writer.Key(platform.c_str());
    writer.StartObject();
    writer.Key("url");
    writer.String(url.c_str());
    writer.Key("sha256");
    writer.String(Sha256Hex(package).c_str());
    writer.Key("signature");
    writer.String(key.Sign(package).c_str());
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

// The Ed25519 key pair of RFC 8032 7.1 TEST 1, whose secret key is
// published: the project's tests sign with it and no real build trusts it.
const char* const PublishedTestKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

bool IsPublishedTestKey(const SigningKey& key)
{
    char hex[sizeof key.publicKey * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, key.publicKey, sizeof key.publicKey);
    return std::string(hex) == PublishedTestKey;
}

// major.minor.build.revision of the build tree, as its programs report it.
std::string BuildVersion(const fs::path& build)
{
    std::ifstream in(build / "release-version.txt");
    std::string version;
    if (!in || !std::getline(in, version) || version.empty())
        throw std::runtime_error("No release-version.txt in " + build.string());
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots)
        version += ".0";
    return version;
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    fs::path p = fs::weakly_canonical(path), f = fs::weakly_canonical(folder);
    auto [end, _] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end();
}

int Package(const std::map<std::string, std::string>& options, bool testing)
{
    for (const auto& [name, value] : options)
        if (name != "build" && name != "output" && name != "key" && name != "base-url" && name != "version"
            && name != "program" && name != "updater")
            throw std::runtime_error("Unknown option --" + name);
    auto option = [&options](const std::string& name, const std::string& fallback = "") {
        auto found = options.find(name);
        if (found != options.end())
            return found->second;
        if (fallback.empty())
            throw std::runtime_error("Missing option --" + name);
        return fallback;
    };
    const fs::path build = option("build");
    const fs::path output = option("output");
    const fs::path keyFile = option("key");
    std::string baseUrl = option("base-url");
    while (!baseUrl.empty() && baseUrl.back() == '/')
        baseUrl.pop_back();
    const std::string buildVersion = BuildVersion(build);
    const std::string version = option("version", buildVersion);
    const fs::path program = option("program", (build / "bin" / "dovrakel").string());
    const fs::path updater = option("updater", (build / "tools" / "RazaDavaverOdodevu").string());
    const std::optional<AutoUpdaterModel::Version> parsedVersion = AutoUpdaterModel::Version::TryParse(version);
    if (!parsedVersion)
        throw std::runtime_error("Not a version: " + version);
    // The packaged program would take a release of a higher version for a
    // newer one on every run, and never be offered one of a lower version.
    if (!testing && parsedVersion != AutoUpdaterModel::Version::TryParse(buildVersion))
        throw std::runtime_error("The version " + version + " is not the build's own version " + buildVersion
                                 + ": its program would update to this release again and again, or never");
    Plinthos::HttpPolicy policy;
    policy.allowLoopbackHttp = testing;
    if (Plinthos::RefuseAddress(baseUrl + "/", policy))
        throw std::runtime_error("The base URL must be an https address"
                                 + std::string(testing ? " (or http on the loopback address)" : "")
                                 + ", which every client requires: " + baseUrl);
    if (sodium_init() < 0)
        throw std::runtime_error("The cryptography library could not be initialised");

    fs::create_directories(output);
    if (IsInside(keyFile, output))
        throw std::runtime_error("The private key may not lie in the output folder, which is published");
    for (fs::path folder = fs::weakly_canonical(keyFile).parent_path();; folder = folder.parent_path()) {
        std::error_code error;
        if (fs::exists(folder / ".git", error))
            throw std::runtime_error("The private key may not lie in a git work tree: " + folder.string());
        if (folder == folder.parent_path())
            break;
    }
    const SigningKey key(keyFile);
    if (!testing && IsPublishedTestKey(key))
        throw std::runtime_error(keyFile.string() + " is the published RFC 8032 test key, whose private key everybody "
                                 "has: no real build trusts it (--testing makes a release for the tests)");
    if (testing && !IsPublishedTestKey(key))
        throw std::runtime_error("A --testing release is signed with the published RFC 8032 test key only, so that no "
                                 "real build trusts it");
    const std::string platform = AutoUpdaterHelp::OsKey::CurrentOs() + "-" + AutoUpdaterHelp::OsKey::CurrentArch();
    // Each record names its product, so that neither signed package passes
    // for the other.
    using AutoUpdaterModel::ReleaseRecord;
    const ReleaseRecord toolRecord{*parsedVersion, platform, ReleaseRecord::ToolProduct};
    const ReleaseRecord programRecord{*parsedVersion, platform, ReleaseRecord::ProgramProduct};

    ZipBuilder tool;
    tool.Add(AutoUpdaterHelp::AutoUpdater::ExecutableBaseNames().front(), updater, true);
    tool.AddText(ReleaseRecord::FileName, toolRecord.ToJson());
    const std::string toolPackage = tool.Finish();

    ZipBuilder programZip;
    programZip.Add("dovrakel", program, true);
    programZip.AddText(ReleaseRecord::FileName, programRecord.ToJson());
    std::ifstream contents(build / "release-contents.txt");
    if (!contents)
        throw std::runtime_error("No release-contents.txt in " + build.string());
    for (std::string line; std::getline(contents, line);)
        if (!line.empty())
            programZip.Add(line, build / "bin" / line);
    const std::string programPackage = programZip.Finish();
    const std::string programName = "dovrakel-" + version + "-" + platform + ".zip";

    WriteFile(output / AutoUpdaterHelp::AutoUpdater::PackageName, toolPackage);
    WriteFile(output / programName, programPackage);
    WriteFile(output / "autoupdater.json",
              Manifest(version, platform, baseUrl + "/" + AutoUpdaterHelp::AutoUpdater::PackageName, toolPackage, key));
    WriteFile(output / "version.json", Manifest(version, platform, baseUrl + "/" + programName, programPackage, key));
    std::cout << "Release " << version << " for " << platform << " in " << output.string() << "\n"
              << "Release public key: " << Base64(key.publicKey, sizeof key.publicKey) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    bool testing = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--testing") {
            testing = true;
            continue;
        }
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::cerr << "usage: dovrakel_package --build DIR --key FILE --base-url URL --output DIR"
                         " [--version V] [--program FILE] [--updater FILE] [--testing]\n";
            return 2;
        }
        options[name.substr(2)] = argv[++i];
    }
    try {
        return Package(options, testing);
    } catch (const std::exception& e) {
        std::cerr << "dovrakel_package: " << e.what() << "\n";
        return 1;
    }
}
