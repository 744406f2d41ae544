/*
 * Reads background files named as parameters and adds their curve to the calculated pattern.
 * AfterProcess only marks the parameters as pending; the next pre-calculation turns them into
 * readers, reads the files, parses them if something changed, and orders and trims the result. The
 * curve stays in fileX and fileY between pre-calculations, with parsedPaths telling which files it
 * came from. CalculeYc reads that stored curve, so it depends on a pre-calculation having run
 * before.
 */
#include <new>
#include "data/backgrounds/BackgroundFile.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <utility>

#include "data/backgrounds/BackgroundCurve.h"
#include "language/IPools.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Functions {

namespace {

// A non-blank extension after the last point of the file-name part.
bool HasFileExtension(const std::string& text)
{
    // The extension includes its point, so "data." gives "." and is refused. A name such as ".xye"
    // has no extension for std::filesystem and is refused too.
    const std::string extension = std::filesystem::path(text).extension().string();
    return extension.size() > 1 && !IsBlank(std::string_view(extension).substr(1));
}

std::string IntegerText(std::size_t value)
{
    // The largest 64-bit value has 20 digits, so the buffer suffices. to_chars writes no
    // terminating null, hence the string is built from the end pointer.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::vector<std::string> ParameterTexts(const ObjectBase& object)
{
    std::vector<std::string> texts;
    // A null parameter becomes an empty text instead of being skipped, which keeps the index in
    // later error messages equal to the parameter's position.
    if (object.Parameters)
        for (const auto& parameter : *object.Parameters) texts.push_back(parameter ? parameter->ToString() : "");
    return texts;
}

}  // namespace

BackgroundFile::BackgroundFile() : xyeText(std::make_unique<Data::DataTXTProcess>()) {}

const SignatureTable* BackgroundFile::ParametersType() const
{
    // Static, so that the returned address stays valid after the call.
    static const SignatureTable table{Signature{{PropertyType::String, PropertyType::MoreOfLast}}};
    return &table;
}

bool BackgroundFile::IsCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

void BackgroundFile::AfterProcess()
{
    if (!IsCancelled()) parametersPending = true;
}

void BackgroundFile::PreCalcule(const DataCarrier&, const DataPoints&) { ProcessDataFilesBeforeCalcule(); }

void BackgroundFile::ProcessDataFilesBeforeCalcule()
{
    if (parametersPending) {
        ProcessParameters();
        parametersPending = false;
    }
    // Correction must follow reading, because it acts on the filesParsed flag set there.
    GetExperimentalData();
    CorrectExperimentalData();
}

void BackgroundFile::ProcessParameters()
{
    const std::vector<std::string> texts = ParameterTexts(*this);
    std::size_t files = 0;
    for (const std::string& text : texts)
        if (HasFileExtension(text)) ++files;
    // This does not return by itself: unless the run is cancelled, the loop below still reports
    // each unusable name and the reader list ends up empty.
    if (files == 0) pools()->ErrorsWrite(Line(), 1143, ObjectClass(), "No xye file name was passed as a parameter");
    if (IsCancelled()) return;

    const std::string folder = pools()->get_WorkFolder();
    std::size_t k = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!HasFileExtension(texts[i])) {
            pools()->ErrorsWrite(Line(), 2410, ObjectClass(),
                                 "Parameter (index " + IntegerText(i) +
                                     ") don't have file name format, must have a extension (exemple \".xye\")");
            continue;
        }
        // k counts accepted names only, so the readers have no gaps: "a.xye", "b", "c.xye" reports
        // index 1 and fills two readers. Readers already present take the new path in place.
        ++k;
        // operator/ keeps an absolute name as it stands.
        const std::string path = folder.empty() ? texts[i] : (std::filesystem::path(folder) / texts[i]).string();
        if (readers.size() >= k) {
            readers[k - 1].SetPathFile(path);
        } else {
            readers.emplace_back().SetPathFile(path);
            if (IsCancelled()) return;
        }
    }
    // Drops the readers left over from a longer earlier list.
    readers.resize(k);
}

bool BackgroundFile::get_XYEChanged() const
{
    for (const Data::DataFileReader& reader : readers)
        if (reader.PreviousWriteTime != reader.LastWriteTime) return true;
    return false;
}

void BackgroundFile::GetExperimentalData()
{
    // Cleared first, so that an early return or a reused curve is not ordered and trimmed a second
    // time.
    filesParsed = false;
    if (IsCancelled() || readers.empty()) return;
    const auto outOfMemory = [this](const std::string& path) {
        pools()->ErrorsWrite(Line(), 130, ObjectClass(),
                             "The file \"" + FileName(path) + "\" can't be read: not enough memory");
    };
    // A failure is reported and the loop goes on, so one pass covers the problems of several
    // files.
    for (Data::DataFileReader& reader : readers) {
        std::optional<std::string> message;
        try {
            message = reader.Process();
        } catch (const std::bad_alloc&) {
            outOfMemory(reader.PathFile);
            continue;
        }
        if (!message || message->empty()) continue;
        // A missing file is the reader's own record; a file refused unread
        // (a device, a pipe, one too large) belongs to the line that names it.
        if (reader.LastRefusal == Data::DataFileReader::Refusal::Missing)
            pools()->ErrorsWrite(0, 110, *message, "");
        else
            pools()->ErrorsWrite(Line(), 130, ObjectClass(), *message);
    }
    if (IsCancelled()) return;

    std::vector<std::string> paths;
    for (const Data::DataFileReader& reader : readers) paths.push_back(reader.PathFile);
    // Files dropped from or put in the place of others re-read nothing, yet
    // the curve is no longer the one parsed: parse again then too.
    const bool sameFiles = paths == parsedPaths;
    if (!(fileX && fileY && !get_XYEChanged() && sameFiles)) {
        const std::size_t n = readers.size();
        // Trimming can drop whole files, so the stored curve may hold two arrays for three
        // readers. It is then allocated again to give each reader its own place.
        if (!fileX || !fileY || fileX->size() != n || fileY->size() != n) {
            fileX.emplace(n);
            fileY.emplace(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            Data::DataArray x, y, e;
            try {
                xyeText->ReadXYE(readers[i].Text, x, y, e, pools(), FileName(readers[i].PathFile));
            } catch (const std::bad_alloc&) {
                outOfMemory(readers[i].PathFile);
                return;
            }
            (*fileX)[i] = x ? std::move(*x) : std::vector<double>();
            (*fileY)[i] = y ? std::move(*y) : std::vector<double>();
        }
        // The names are collected now, while index i still means the same file in the readers and
        // the curve. Ordering and trimming later break that link.
        filesWithoutPoints.clear();
        for (std::size_t i = 0; i < n; ++i)
            if ((*fileY)[i].empty()) filesWithoutPoints.push_back(FileName(readers[i].PathFile));
        parsedPaths = std::move(paths);
        filesParsed = true;
    }

    // A file without any point has nothing to match the data with; reported
    // at every pre-calculation, as the file is not parsed again until it changes.
    if (IsCancelled()) return;
    for (const std::string& name : filesWithoutPoints)
        pools()->ErrorsWrite(Line(), 110, ObjectClass(), "The file \"" + name + "\" has no point");
}

void BackgroundFile::CorrectExperimentalData()
{
    if (IsCancelled() || !filesParsed || !fileX || !fileY) return;
    // Runs once after each parse. The message counts removed points only; a mere change of file
    // order is not announced.
    const std::size_t removed = OrderAndTrimFiles(*fileX, *fileY);
    if (removed > 0)
        pools()->TerminalWrite(3, "Different data files with overlapped x range. " + IntegerText(removed) +
                                      " points were removed");
}

void BackgroundFile::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    // Without a parsed curve or data abscissae the target keeps its values. A missing fileX is
    // passed as null, which makes the match go by position.
    if (IsCancelled() || !fileY || !points.xValues) return;
    AddBackground(fileX ? &*fileX : nullptr, *fileY, *points.xValues, target);
}

}  // namespace Dovrakel::Objects::Functions
