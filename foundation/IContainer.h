#pragma once
// The type-keyed service container interface. Services are registered by
// their (interface) type S as a factory (a new object per resolution), a
// ready instance, or a lazily created instance; Resolve answers in the order
// instance, lazy, factory, and null for a type never registered.

#include "foundation/ContainerExceptions.h"
#include "foundation/TypeName.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

namespace Plinthos::DependencyInjection {

using UntypedFactory = std::function<std::shared_ptr<void>()>;

class IContainer
{
public:
    virtual ~IContainer() = default;

    // Untyped primitives; the typed operations below check their arguments
    // and call these. Each pointer handed in points at the S sub-object.
    virtual void RegisterFactory(std::type_index type, const std::string& fullName, UntypedFactory factory) = 0;
    virtual void RegisterInstance(std::type_index type, std::shared_ptr<void> instance) = 0;
    virtual void RegisterLazy(std::type_index type, UntypedFactory factory) = 0;

    // Untyped resolution: the object registered for the type, or null.
    virtual std::shared_ptr<void> Resolve(std::type_index type) const = 0;

    // Factory registration; throws InvalidOperationException when S already has a factory.
    template <class S>
    void Register(std::function<std::shared_ptr<S>()> factory)
    {
        RegisterFactory(typeid(S), FullTypeName<S>(),
                        [factory = std::move(factory)]() -> std::shared_ptr<void> {
                            return std::shared_ptr<S>(factory());
                        });
    }

    // Instance registration; the instance must be an S (checked at run time
    // for polymorphic types); null or another type throws ArgumentException
    // naming "instance". Ignored when S has a factory.
    template <class S, class T>
    void RegisterSingleton(const std::shared_ptr<T>& instance)
    {
        std::shared_ptr<S> asService;
        if constexpr (std::is_convertible_v<T*, S*>)
            asService = instance;
        else if constexpr (std::is_polymorphic_v<T> && std::is_polymorphic_v<S>)
            asService = std::dynamic_pointer_cast<S>(instance);
        if (!asService)
            throw ArgumentException("Instance must be of type " + FullTypeName<S>() + ".", "instance");
        RegisterInstance(typeid(S), std::shared_ptr<void>(asService));
    }

    // Lazy registration with a factory, called once at the first resolution.
    template <class S>
    void RegisterLazySingleton(std::function<std::shared_ptr<S>()> factory)
    {
        RegisterLazy(typeid(S), [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<S>(factory());
        });
    }

    // Lazy registration of the implementation I, made with its default constructor.
    template <class S, class I>
    void RegisterLazySingleton()
    {
        static_assert(std::is_convertible_v<I*, S*>, "I must implement S");
        RegisterLazy(typeid(S), []() -> std::shared_ptr<void> {
            return std::shared_ptr<S>(std::make_shared<I>());
        });
    }

    // Typed resolution: the registered S, or null.
    template <class S>
    std::shared_ptr<S> Resolve() const
    {
        return std::static_pointer_cast<S>(Resolve(typeid(S)));
    }
};

} // namespace Plinthos::DependencyInjection
