#include "foundation/StringTextWriter.h"
#include "update/DovrakelExceptionReporter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Dovrakel::Execution::DovrakelExecutionContext;

TEST(DovrakelExceptionReporter, FillsTheSystemTextAndSucceeds)
{
    Dovrakel::Update::DovrakelExceptionReporter reporter(
        std::make_shared<Dovrakel::Update::DovrakelExceptionServicesFactory>());
    DovrakelExecutionContext context;
    auto r = reporter.Report(context, std::make_exception_ptr(std::runtime_error("x")), std::nullopt);
    EXPECT_TRUE(r.IsSuccess);
    EXPECT_EQ(context.OsVersionStr, "Linux");
}

TEST(DovrakelExceptionReporter, AFailingFactoryIsReturnedAsAFailure)
{
    struct Failing : Dovrakel::Update::DovrakelExceptionServicesFactory
    {
        std::shared_ptr<Dovrakel::Update::IDovrakelExceptionServices> Create(DovrakelExecutionContext&) override
        {
            throw std::runtime_error("no pipeline");
        }
    };
    Dovrakel::Update::DovrakelExceptionReporter reporter(std::make_shared<Failing>());
    DovrakelExecutionContext context;
    auto r = reporter.Report(context, nullptr, std::string("extra"));
    EXPECT_FALSE(r.IsSuccess);
    EXPECT_EQ(r.MessageOrEmpty(), "Failed to send exception report");
    EXPECT_NE(r.Exception, nullptr);
}

} // namespace
