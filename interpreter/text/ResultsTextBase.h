#pragma once
// What every report writer shares: CR LF line ends, the trim set, nesting one
// text inside another by one tab, the 30-dash section separator, the
// null-record error, and taking constructor collaborators from the shared
// service container.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "foundation/NumberESD.h"
#include "foundation/TypeName.h"
#include "interpreter/text/InvalidCastException.h"

namespace Dovrakel::Results::Text {

class ResultsTextBase {
public:
    static constexpr std::string_view CrLf = "\r\n";
    // A line of 30 "-" between report sections.
    static const std::string& Separator();

    // The text without leading and trailing blanks, CR, LF and tabs.
    static std::string Trim(std::string_view text);
    // Every line of the text one tab deeper.
    static std::string Indent(const std::string& text);
    // The value(uncertainty) text of the number; empty for a number without value.
    static std::string Number(const Plinthos::Numbers::NumberESD& number);
    // A null record is an ArgumentException naming `paramName`.
    static void ThrowIfNull(const void* record, const char* paramName = "iresults");

    // A constructor collaborator: the one given, else the container's
    // registration for S, else an ArgumentException naming the parameter.
    template <class S>
    static std::shared_ptr<S> Resolve(std::shared_ptr<S> given, const char* paramName)
    {
        if (!given) given = Plinthos::DependencyInjection::Locator::Container().Resolve<S>();
        if (!given)
            throw Plinthos::DependencyInjection::ArgumentException(
                "No service " + Plinthos::DependencyInjection::FullTypeName<S>() + " for " + paramName, paramName);
        return given;
    }

    // As Resolve, and the collaborator must be an instance of exactly the
    // class C (with `derivedToo`, of C or a class derived from it), else an
    // InvalidCastException naming the parameter.
    template <class C, class S>
    static std::shared_ptr<C> ResolveAs(std::shared_ptr<S> given, const char* paramName, bool derivedToo = false)
    {
        std::shared_ptr<S> resolved = Resolve<S>(std::move(given), paramName);
        std::shared_ptr<C> typed = std::dynamic_pointer_cast<C>(resolved);
        if (!typed || (!derivedToo && typeid(*resolved) != typeid(C)))
            throw InvalidCastException("Unable to cast the " + std::string(paramName) + " to " +
                                           Plinthos::DependencyInjection::FullTypeName<C>(),
                                       paramName);
        return typed;
    }
};

}  // namespace Dovrakel::Results::Text
