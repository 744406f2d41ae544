#pragma once
// Registers the file services in the shared container at start-up.

namespace Plinthos {

class FileBootstrappers {
public:
    // Registers, in this order, one instance each of the text, check, name,
    // directory, file (over the registered directory) and facade services.
    FileBootstrappers();
};

} // namespace Plinthos
