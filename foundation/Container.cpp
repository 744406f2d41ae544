#include "foundation/Container.h"

namespace Plinthos::DependencyInjection {

void Container::RegisterFactory(std::type_index type, const std::string& fullName, UntypedFactory factory)
{
    if (factories_.contains(type))
        throw InvalidOperationException("Service of type " + fullName + " is already registered in Register.");
    factories_.emplace(type, std::move(factory));
}

void Container::RegisterInstance(std::type_index type, std::shared_ptr<void> instance)
{
    if (factories_.contains(type))
        return;
    singletons_[type] = std::move(instance);
}

void Container::RegisterLazy(std::type_index type, UntypedFactory factory)
{
    if (factories_.contains(type))
        return;
    lazies_[type] = std::make_shared<LazyEntry>(std::move(factory));
}

std::shared_ptr<void> Container::Resolve(std::type_index type) const
{
    if (auto s = singletons_.find(type); s != singletons_.end())
        return s->second;
    if (auto l = lazies_.find(type); l != lazies_.end()) {
        LazyEntry& entry = *l->second;
        // The first resolver runs the factory; the others wait and share its
        // instance. A factory that throws leaves the entry for a later retry.
        std::call_once(entry.once, [&entry] { entry.instance = entry.factory(); });
        return entry.instance;
    }
    if (auto f = factories_.find(type); f != factories_.end())
        return f->second();
    return nullptr;
}

} // namespace Plinthos::DependencyInjection
