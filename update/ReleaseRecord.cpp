/*
 * Reads the release record out of a package held in memory and decides by it whether the package
 * may be installed. RefuseRelease starts the path: FromPackage gets the entry's text from
 * RecordText, parses it as JSON and takes the members through StringMember. These report a bad
 * package by throwing std::runtime_error, which RefuseRelease turns into its returned text. ToJson
 * goes the other way and writes the same three members that FromPackage requires.
 */
#include "update/ReleaseRecord.h"

#include "update/PrintableText.h"
#include "update/ZipReading.h"

#include <archive_entry.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>
#include <stdexcept>

namespace AutoUpdaterModel {

namespace {

// A record is a few dozen bytes; a larger entry of that name is none.
constexpr la_int64_t MaxRecordBytes = 64 * 1024;

// The bytes of the one entry named like the record.
std::string RecordText(const std::string& packageBytes)
{
    std::string error;
    ReadArchive reader = OpenZip(packageBytes, error);
    if (!reader)
        throw std::runtime_error("The package is not a zip archive: " + error);
    const Plinthos::ArchiveFunctions& zip = Plinthos::Archive();
    std::optional<std::string> text;
    for (;;) {
        archive_entry* entry = nullptr;
        int read = zip.read_next_header(reader.get(), &entry);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN)
            throw std::runtime_error("The package could not be read: " + ArchiveError(reader.get()));
        const char* name = zip.entry_pathname(entry);
        // The whole stored path is compared, so an entry such as "lib/release.json" is passed
        // over; the next header read moves past its data.
        if (!name || std::string(name) != ReleaseRecord::FileName)
            continue;
        // The loop runs on to the end of the archive after the record is found, so that a second
        // one is noticed and the order of the entries cannot decide which counts.
        if (text)
            throw std::runtime_error("The package holds more than one release record");
        if (zip.entry_filetype(entry) != AE_IFREG)
            throw std::runtime_error("The package's release record is not a file");
        std::string bytes;
        char buffer[4096];
        for (;;) {
            la_ssize_t got = zip.read_data(reader.get(), buffer, sizeof buffer);
            if (got < 0)
                throw std::runtime_error("The package's release record could not be read: "
                                         + ArchiveError(reader.get()));
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            // Counted from the bytes really read, in steps of at most 4096, so no size stated in
            // the archive is relied on. A record of 65536 bytes passes, one of 65537 is refused.
            if (static_cast<la_int64_t>(bytes.size()) > MaxRecordBytes)
                throw std::runtime_error("The package's release record is too large");
        }
        text = std::move(bytes);
    }
    // An empty record is not a missing one: it leaves an empty string here and fails later as
    // JSON.
    if (!text)
        throw std::runtime_error("The package holds no release record ('" + std::string(ReleaseRecord::FileName) + "')");
    return *text;
}

std::string StringMember(const rapidjson::Document& record, const char* name)
{
    auto member = record.FindMember(name);
    if (member == record.MemberEnd() || !member->value.IsString())
        throw std::runtime_error("The package's release record has no '" + std::string(name) + "'");
    // The length is passed along because a JSON string may hold a zero character, at which a plain
    // C string would end early.
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

} // namespace

std::string ReleaseRecord::ToJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("product");
    writer.String(product.c_str(), static_cast<rapidjson::SizeType>(product.size()));
    writer.Key("version");
    writer.String(version.ToString().c_str());
    writer.Key("platform");
    writer.String(platform.c_str(), static_cast<rapidjson::SizeType>(platform.size()));
    writer.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

ReleaseRecord ReleaseRecord::FromPackage(const std::string& packageBytes)
{
    const std::string text = RecordText(packageBytes);
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        throw std::runtime_error("The package's release record is not a JSON object");
    ReleaseRecord record;
    const std::string version = StringMember(document, "version");
    std::optional<Version> parsed = Version::TryParse(version);
    if (!parsed)
        throw std::runtime_error("The package's release record names no version: '" + Printable(version) + "'");
    record.version = *parsed;
    record.platform = StringMember(document, "platform");
    record.product = StringMember(document, "product");
    return record;
}

std::optional<std::string> RefuseRelease(const std::string& packageBytes, const std::string& product,
                                         const Version& manifestVersion, const std::optional<Version>& installedVersion,
                                         const std::string& platformKey)
{
    ReleaseRecord record;
    try {
        record = ReleaseRecord::FromPackage(packageBytes);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    // The checks run in a fixed order and the first that fails gives the text. Values taken from
    // the record go through Printable before they enter a message.
    if (record.product != product)
        return "The package holds '" + Printable(record.product) + "', not '" + product + "'";
    const std::string version = record.version.ToString();
    if (record.version != manifestVersion)
        return "The package holds version " + version + ", but the manifest names " + manifestVersion.ToString();
    if (installedVersion && !(*installedVersion < record.version))
        return "The package holds version " + version + ", which is not newer than the installed "
               + installedVersion->ToString();
    if (record.platform != platformKey)
        return "The package is for '" + Printable(record.platform) + "', not for '" + platformKey + "'";
    return std::nullopt;
}

} // namespace AutoUpdaterModel
