/*
 * Builds a second, independent set of data objects from script text. Build runs the reader, the
 * builder and the data file reading against a private run state, and gives up with null at the
 * first stage that leaves an error or a cancel there. A returned twin therefore has its objects
 * built and their files read.
 */
#include "interpreter/TwinRun.h"

#include "data/PoolObjects.h"
#include "interpreter/Builder.h"
#include "interpreter/Reader.h"
#include "language/Pools.h"

namespace Dovrakel {

TwinRun::TwinRun() = default;

TwinRun::~TwinRun()
{
    // The objects hold the run state: they go before it.
    builder_.reset();
    reader_.reset();
}

IPools& TwinRun::Pools() { return *pools_; }

const std::vector<std::shared_ptr<Objects::Data::DataXYE>>& TwinRun::Objects()
{
    // Needs a finished build; Build returns a twin only once PoolObjects is set.
    return builder_->PoolObjects->experimentals;
}

std::unique_ptr<Objects::Data::DerivativeTwin> TwinRun::Build(const std::string& text, const std::string& workFolder,
                                                              const std::string& programFolder)
{
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<TwinRun> twin(new TwinRun());
    twin->pools_ = std::make_unique<Dovrakel::Pools>(nullptr, nullptr, nullptr);
    IPools& pools = *twin->pools_;
    pools.CountThreadsWrite(1);
    pools.set_ProgramFolder(programFolder);
    // Swallows the terminal lines of this run state.
    pools.set_TerminalSink([](const std::string&) {});
    pools.set_WorkFolder(workFolder);
    twin->reader_ = std::make_unique<Reader>(pools);
    twin->reader_->Read(text);
    if (pools.ErrorsCount() > 0 || pools.get_IsCancel()) return nullptr;
    twin->builder_ = std::make_unique<Builder>(pools);
    twin->builder_->Build(twin->reader_->Tokens);
    if (!twin->builder_->PoolObjects || pools.ErrorsCount() > 0 || pools.get_IsCancel()) return nullptr;
    for (const auto& experimental : twin->builder_->PoolObjects->experimentals) {
        experimental->ProcessDataFilesBeforeCalcule();
        if (pools.ErrorsCount() > 0 || pools.get_IsCancel()) return nullptr;
    }
    return twin;
}

}  // namespace Dovrakel
