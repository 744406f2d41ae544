#include "shell/DovrakelPostInterpretProcessor.h"

#include "foundation/ConsoleWriter.h"

namespace Dovrakel::Execution {

using Plinthos::VuskResult;

DovrakelPostInterpretProcessor::DovrakelPostInterpretProcessor()
    : DovrakelPostInterpretProcessor(Plinthos::ConsoleOut())
{
}

DovrakelPostInterpretProcessor::DovrakelPostInterpretProcessor(std::shared_ptr<Plinthos::ITextWriter> out)
    : out_(out), rewriter_(out)
{
}

VuskResult DovrakelPostInterpretProcessor::Process(DovrakelExecutionContext& context, Interpreter& interpreter)
{
    try {
        if (interpreter.ErrorCount() > 0)
            return VuskResult(true, "Interpretation finished with errors");
        if (!context.NoRewrite) {
            VuskResult r = rewriter_.Rewrite(context);
            if (!r.IsSuccess)
                return r;
        }
        return VuskResult(true);
    } catch (...) {
        return VuskResult(false, std::current_exception(), "Failed during post-interpretation processing");
    }
}

} // namespace Dovrakel::Execution
