#include "foundation/StringTextWriter.h"
#include "update/DovrakelExceptionReporter.h"
#include "update/DovrakelUpdateService.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Dovrakel::Execution::DovrakelExecutionContext;
using Dovrakel::Update::DovrakelUpdateService;

TEST(DovrakelUpdateService, BuiltWithABlankEndpoint)
{
    EXPECT_EQ(DovrakelUpdateService().Endpoint(), "");
}

TEST(DovrakelUpdateService, CheckSpeaksOnlyForTheUpdateCommandWithoutCode)
{
    struct Case
    {
        bool update, code;
        std::string printed;
    };
    const Case cases[] = {
        {false, false, ""},
        {false, true, ""},
        {true, true, ""},
        {true, false, "Could not check for updates: no update endpoint is set\n"},
    };
    for (const Case& c : cases) {
        auto out = std::make_shared<Plinthos::StringTextWriter>();
        DovrakelUpdateService service(out, "", [](int) { FAIL() << "no exit expected"; });
        DovrakelExecutionContext context;
        context.Update = c.update;
        context.Code = c.code;
        EXPECT_TRUE(service.CheckUpdate(context).IsSuccess);
        EXPECT_TRUE(service.NotifyPendingUpdate(context).IsSuccess);
        EXPECT_EQ(out->Text(), c.printed) << c.update << c.code;
        EXPECT_EQ(context.PendingVersion, "");
    }
}

TEST(DovrakelUpdateService, UpdateThatCannotBePreparedEndsWithCode1AndNoRunningFlag)
{
    TestSupport::TempFolder program;
    program.Write("running", "");
    DovrakelExecutionContext context;
    context.DovrakelFolder = program.Path().string() + "/";
    context.Update = true;
    int exitCode = -1;
    DovrakelUpdateService service(std::make_shared<Plinthos::StringTextWriter>(), "",
                                  [&](int code) { exitCode = code; });
    service.Update(context);
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(program / "running"));
}

TEST(DovrakelExceptionReporter, AFailingFactoryIsReturnedAsAFailure)
{
    struct Failing : Dovrakel::Update::DovrakelExceptionServicesFactory
    {
        std::shared_ptr<Plinthos::IExceptionServices> Create(DovrakelExecutionContext&) override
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
