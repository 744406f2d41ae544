#pragma once
// The readable full name of a C++ type ("Plinthos::IFileServicesText"),
// used in the service container's messages.

#include <string>
#include <typeinfo>

namespace Plinthos::DependencyInjection {

std::string DemangledTypeName(const std::type_info& type);

template <class T>
std::string FullTypeName()
{
    return DemangledTypeName(typeid(T));
}

} // namespace Plinthos::DependencyInjection
