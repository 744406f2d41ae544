#pragma once
// A shared library opened by name while the program runs, and the addresses
// of its functions. The loader searches for it as it does for the libraries
// the program is linked with; it stays open until the process ends.

#include <string>

namespace Plinthos {

class SharedLibrary
{
public:
    explicit SharedLibrary(const char* name);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Opened() const { return handle_ != nullptr; }
    // Why the library or the last function asked for could not be had.
    const std::string& Error() const { return error_; }

    // The function of that name; null, with Error() saying why, when the
    // library is not open or has none.
    void* Function(const char* name);

private:
    std::string name_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace Plinthos
