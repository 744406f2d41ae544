/*
 * Checks that an exception thrown while the reporter obtains its service comes back inside a
 * failed result instead of leaving Report.
 */
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelExecutionContext.h"
#include "update/DovrakelExceptionReporter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Dovrakel::Execution::DovrakelExecutionContext;

TEST(DovrakelExceptionReporter, AFailingFactoryIsReturnedAsAFailure)
{
    struct Failing : Dovrakel::Update::DovrakelExceptionServicesFactory
    {
        std::shared_ptr<Plinthos::IExceptionServices> Create(Dovrakel::Update::IExecutionContext&) override
        {
            throw std::runtime_error("no pipeline");
        }
    };
    Dovrakel::Update::DovrakelExceptionReporter reporter(std::make_shared<Failing>());
    DovrakelExecutionContext context;
    // The exception to report is null, yet the result must hold one: it is the factory's own. So
    // the factory is asked even when there is nothing to send.
    auto r = reporter.Report(context, nullptr, std::string("extra"));
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.MessageOrEmpty(), "Failed to send exception report");
    EXPECT_NE(r.Exception, nullptr);
}

} // namespace
