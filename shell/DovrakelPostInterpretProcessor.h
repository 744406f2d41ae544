#pragma once
// SEAM: what is written beside the script after a run, until the post-run
// output lands. A run without errors is rewritten (unless -n); the errors
// file, the results report, the chart files and the exception offer are not
// built yet, so -r and -c write nothing.

#include "foundation/ITextWriter.h"
#include "foundation/VuskResult.h"
#include "interpreter/Interpreter.h"
#include "shell/DovrakelDvkFileWriter.h"
#include "shell/DovrakelExecutionContext.h"

#include <memory>

namespace Dovrakel::Execution {

class DovrakelPostInterpretProcessor
{
public:
    DovrakelPostInterpretProcessor();
    explicit DovrakelPostInterpretProcessor(std::shared_ptr<Plinthos::ITextWriter> out);

    Plinthos::VuskResult Process(DovrakelExecutionContext& context, Interpreter& interpreter);

private:
    std::shared_ptr<Plinthos::ITextWriter> out_;
    Helpers::DovrakelDvkFileWriter rewriter_;
};

} // namespace Dovrakel::Execution
