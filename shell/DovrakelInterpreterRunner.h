#pragma once
// Runs the script through the interpreter and takes the rewritten text.

#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "shell/DovrakelExecutionContext.h"

namespace Dovrakel::Execution::Helpers {

class DovrakelInterpreterRunner
{
public:
    // Without -n, afterwards PreviousText holds the text that ran and Text the
    // writer's text (nullopt when there is none).
    Plinthos::VuskResult Run(DovrakelExecutionContext& context, Interpreter& interpreter);
};

} // namespace Dovrakel::Execution::Helpers
