/*
 * Creates the telemetry service on the first report and keeps it for later ones. One mutex is held
 * through both creation and sending, so concurrent reports run one after another and share a
 * single service.
 */
#include "update/DovrakelExceptionReporter.h"

namespace Dovrakel::Update {

DovrakelExceptionReporter::DovrakelExceptionReporter(std::shared_ptr<DovrakelExceptionServicesFactory> factory)
    : factory_(std::move(factory))
{
}

Plinthos::VuskResult DovrakelExceptionReporter::Report(IExecutionContext& context,
                                                        const std::exception_ptr& exception,
                                                        const std::optional<std::string>& extraText)
{
    try {
        std::lock_guard guard(lock_);
        // If Create throws, services_ stays empty, which is what lets a later report try again.
        if (!services_)
            services_ = factory_->Create(context);
        // What became of the send is not looked at: a report never disturbs
        // the program.
        services_->SendException(exception, false, extraText, context.get_OsVersionStr());
        return Plinthos::VuskResult(true);
    } catch (...) {
        return Plinthos::VuskResult(false, std::current_exception(), "Failed to send exception report");
    }
}

} // namespace Dovrakel::Update
