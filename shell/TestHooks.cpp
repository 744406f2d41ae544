/*
 * Compiles Step either as a hook that can throw or as an empty function, chosen by
 * DOVRAKEL_TESTHOOKS.
 */
#include "shell/TestHooks.h"

#ifdef DOVRAKEL_TESTHOOKS
#include <cstdlib>
#include <stdexcept>
#endif

namespace Dovrakel::Execution::TestHooks {

#ifdef DOVRAKEL_TESTHOOKS

void Step(const std::string& name)
{
    const char* failing = std::getenv("DOVRAKEL_TEST_FAILING_STEP");
    // Only an exact name matches; an unset variable fails no step.
    if (failing && name == failing) {
        const char* message = std::getenv("DOVRAKEL_TEST_FAILING_STEP_MESSAGE");
        throw std::runtime_error(message ? message : "step failed");
    }
}

#else

void Step(const std::string&)
{
}

#endif

} // namespace Dovrakel::Execution::TestHooks
