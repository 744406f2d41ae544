/*
 * Loads a library with dlopen and looks up its functions, keeping failures as text; nothing here
 * calls dlclose, so the addresses handed out stay valid.
 */
#include "update/SharedLibrary.h"

#include <dlfcn.h>

namespace Plinthos {

SharedLibrary::SharedLibrary(const char* name) : name_(name)
{
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load and not a
    // later call.
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = dlerror();
        error_ = "The library " + name_ + " could not be loaded: " + (text ? text : "unknown error");
    }
}

void* SharedLibrary::Function(const char* name)
{
    if (handle_ == nullptr)
        return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr)
        error_ = "The library " + name_ + " has no function " + name;
    return address;
}

} // namespace Plinthos
