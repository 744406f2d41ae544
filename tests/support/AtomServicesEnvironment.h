#pragma once
// The element data service that the program registers at start-up, for the
// test programs that build EXPERIMENTAL or SIMULATION objects without the
// shell. A program adds the environment once:
//
//     static auto* const atomServices =
//         ::testing::AddGlobalTestEnvironment(new TestSupport::AtomServicesEnvironment);

#include <gtest/gtest.h>

#include <memory>

#include "crystal/AtomServices.h"
#include "foundation/FileServices.h"
#include "foundation/Locator.h"

namespace TestSupport {

inline void RegisterAtomServices()
{
    using Dovrakel::Objects::Atoms::IAtomServices;
    auto& container = Plinthos::DependencyInjection::Locator::Container();
    if (container.Resolve<IAtomServices>()) return;
    container.RegisterSingleton<IAtomServices>(
        std::make_shared<Dovrakel::Objects::Atoms::AtomServices>(std::make_shared<Plinthos::FileServices>()));
}

class AtomServicesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterAtomServices(); }
};

}  // namespace TestSupport
