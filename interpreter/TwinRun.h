#pragma once
// A twin of the run's data objects (see data/DerivativeTwin.h): the script
// text the interpreter read, read and built again in a run state of its own
// with one thread and no terminal, and its data files read. Nothing is
// calculated beyond what the build itself calculates, and nothing is written.

#include <memory>
#include <string>

#include "data/DerivativeTwin.h"

namespace Dovrakel {

class Pools;
class Reader;
class Builder;

class TwinRun final : public Objects::Data::DerivativeTwin {
public:
    // None when the build recorded an error or was cancelled.
    static std::unique_ptr<Objects::Data::DerivativeTwin> Build(const std::string& text, const std::string& workFolder,
                                                                const std::string& programFolder);
    ~TwinRun() override;

    IPools& Pools() override;
    const std::vector<std::shared_ptr<Objects::Data::DataXYE>>& Objects() override;

private:
    TwinRun();

    std::unique_ptr<Dovrakel::Pools> pools_;
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Builder> builder_;
};

}  // namespace Dovrakel
