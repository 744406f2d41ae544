/*
 * Checks that constructing the bootstrapper registers the crystal services in the shared container
 * and that resolving one twice gives the same instance.
 */
#include "crystal/IAtomServices.h"
#include "crystal/IWyckoffServices.h"
#include "foundation/Locator.h"
#include "shell/InterpretBootstrapper.h"

#include <gtest/gtest.h>

namespace {

using namespace Dovrakel::Objects::Atoms;

TEST(InterpretBootstrapper, RegistersTheCrystalServices)
{
    // Its construction does the registering, so it must come before the first Resolve.
    Dovrakel::InterpretBootstrapper start;
    auto& container = Plinthos::DependencyInjection::Locator::Container();
    std::shared_ptr<IWyckoffServices> wyckoff = container.Resolve<IWyckoffServices>();
    ASSERT_NE(wyckoff, nullptr);
    EXPECT_NE(dynamic_cast<WyckoffServices*>(wyckoff.get()), nullptr);
    EXPECT_EQ(wyckoff, container.Resolve<IWyckoffServices>()) << "one lazily made instance";
    std::shared_ptr<IAtomServices> atoms = container.Resolve<IAtomServices>();
    ASSERT_NE(atoms, nullptr);
    EXPECT_EQ(atoms, container.Resolve<IAtomServices>());
}

} // namespace
