#pragma once
// The service container: three tables keyed by service type (factories,
// instances, lazily created instances). Registrations happen on the main
// thread at start-up; afterwards the tables are only read, so no lock guards
// them. Each lazy entry synchronises its own one-time creation.

#include "foundation/IContainer.h"

#include <mutex>
#include <unordered_map>

namespace Plinthos::DependencyInjection {

class Container final : public IContainer
{
public:
    void RegisterFactory(std::type_index type, const std::string& fullName, UntypedFactory factory) override;
    void RegisterInstance(std::type_index type, std::shared_ptr<void> instance) override;
    void RegisterLazy(std::type_index type, UntypedFactory factory) override;
    std::shared_ptr<void> Resolve(std::type_index type) const override;

    using IContainer::Resolve;

private:
    struct LazyEntry
    {
        explicit LazyEntry(UntypedFactory f) : factory(std::move(f)) {}
        UntypedFactory factory;
        std::once_flag once;
        std::shared_ptr<void> instance;
    };

    std::unordered_map<std::type_index, UntypedFactory> factories_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> singletons_;
    std::unordered_map<std::type_index, std::shared_ptr<LazyEntry>> lazies_;
};

} // namespace Plinthos::DependencyInjection
