#pragma once
// The element data-file service over the text-file reader: it finds an element's
// table, locates the energy by bisection, keeps a window of at most four rows in the
// element's record and interpolates linearly between the two rows around the energy.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "crystal/IAtomServices.h"
#include "foundation/FileServices.h"

namespace Dovrakel::Objects::Atoms {

// A data line that the search or the window reaches and that does not hold the numbers
// its row needs. It is no result: the caller sees a damaged installation.
class DataFileFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AtomServices final : public IAtomServices {
public:
    // Without file services the ones registered in the shared container are taken;
    // with none there either, throws Plinthos::DependencyInjection::ArgumentException
    // naming "ifileServices".
    explicit AtomServices(std::shared_ptr<Plinthos::IFileServices> ifileServices = nullptr);

    void SetDovrakelFolder(std::string_view dovrakelFolder) override;

    // Both operations fail with a message, leaving the record's values as they were,
    // when the element has no file, its file is blank, or no two rows bracket the energy.
    // A malformed line that they reach throws DataFileFormatException. Calling them
    // before SetDovrakelFolder is a programming fault (std::logic_error).
    Plinthos::VuskResult SetAtomScattering(AtomInfo& record, double energy) const override;
    Plinthos::VuskResult SetAbsorption(AtomInfo& record, double energy) const override;

private:
    std::string DataFolder() const;

    std::shared_ptr<Plinthos::IFileServices> fileServices_;
    // Every experiment sets the same folder, possibly from several threads.
    mutable std::mutex folderMutex_;
    std::string dataFolder_;
};

}  // namespace Dovrakel::Objects::Atoms
