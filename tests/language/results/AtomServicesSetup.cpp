// The element data service of the program's start-up, for the EXPERIMENTAL
// and SIMULATION objects that these tests build.
#include "support/AtomServicesEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const atomServices =
    ::testing::AddGlobalTestEnvironment(new TestSupport::AtomServicesEnvironment);

}  // namespace
