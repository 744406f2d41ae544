/*
 * Hands the script to the interpreter, waits for the run to end and swaps the texts in the
 * context; errors recorded by the script stay in the interpreter for the post-run output.
 */
#include "shell/DovrakelInterpreterRunner.h"

#include <chrono>
#include <thread>

namespace Dovrakel::Execution::Helpers {

Plinthos::VuskResult DovrakelInterpreterRunner::Run(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    try {
        interpreter.SetWorkFolder(context.WorkFolder, context.FileName);
        interpreter.ExecuteTaskAsync(context.Mode, context.Text).get();
        // Polled even after get() has returned, so that the writer's text is taken only once the
        // interpreter reports that it has stopped.
        while (interpreter.Running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!context.NoRewrite) {
            context.PreviousText = context.Text;
            context.Text = interpreter.WriterText();
        }
        return Plinthos::VuskResult(true);
    } catch (...) {
        return Plinthos::VuskResult(false, std::current_exception(), "Failed while running the interpreter");
    }
}

} // namespace Dovrakel::Execution::Helpers
