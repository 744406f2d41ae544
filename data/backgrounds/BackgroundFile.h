#pragma once
// BACKGROUNDFILE: a background read from one or more XYE files and matched
// to the data by x (or point by point when the files hold the data's own
// abscissae). Each file is read again only after it was written again, and
// parsed, ordered and trimmed again only then.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DataFileReader.h"
#include "data/DataTXTProcess.h"
#include "data/FunctionBase.h"

namespace Dovrakel::Objects::Functions {

class BackgroundFile final : public FunctionBase {
public:
    // With no reader yet and its own XYE processor.
    BackgroundFile();

    // One or more texts; those with a file extension name the files, taken
    // against the run's work folder (an absolute name stands for itself).
    const SignatureTable* ParametersType() const override;
    // A processing with changes makes the next pre-calculation take the parameters again.
    void AfterProcess() override;
    // Ignores the carrier: ProcessDataFilesBeforeCalcule.
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    // Adds the files' curve at every data point (ByPosition or ByX, BackgroundCurve.h).
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;

    // Some reader read its file again at its latest Process.
    bool get_XYEChanged() const;
    // ProcessParameters when pending, GetExperimentalData, CorrectExperimentalData.
    void ProcessDataFilesBeforeCalcule();
    // The file parameters to readers: 1143 without any file name, 2410 for a
    // parameter without extension; readers beyond the files are dropped.
    void ProcessParameters();
    // Every reader's Process (110 with its message as the error's source for
    // a missing file), then the files parsed again when some file was read
    // again or the files are no longer those last parsed; a file without any
    // point is error 110 naming it.
    void GetExperimentalData();
    // After the files were parsed: ordered by their first x and cut where
    // they overlap, with a terminal note of the points removed.
    void CorrectExperimentalData();

    std::vector<Data::DataFileReader> readers;  // one per file parameter, in parameter order
    std::optional<Segments> fileX;              // per file, x as read and corrected
    std::optional<Segments> fileY;              // per file, y (the third column is dropped)
    std::unique_ptr<Data::DataTXTProcess> xyeText;
    bool parametersPending = false;

private:
    bool IsCancelled() const;
    // The paths of the readers when the files were last parsed.
    std::vector<std::string> parsedPaths;
    // The names of the files that gave no point when last parsed.
    std::vector<std::string> filesWithoutPoints;
    // The files were parsed by the current pre-calculation.
    bool filesParsed = false;
};

}  // namespace Dovrakel::Objects::Functions
