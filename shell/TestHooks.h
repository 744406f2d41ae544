#pragma once
// Points where the test-hooks twin of the program can make a step of a run
// fail, so that what follows an unexpected error can be tested on the real
// program. In the program itself they do nothing.

#include <string>

namespace Dovrakel::Execution::TestHooks {

// In the twin: throws a std::runtime_error with the text of
// DOVRAKEL_TEST_FAILING_STEP_MESSAGE when DOVRAKEL_TEST_FAILING_STEP names
// this step.
void Step(const std::string& name);

} // namespace Dovrakel::Execution::TestHooks
