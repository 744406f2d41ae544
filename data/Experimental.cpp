/*
 * Builds a measured pattern by handing its record to the base's construction, and takes one or
 * more texts as parameters. After each uncancelled processing it writes one terminal line per
 * phase if the carrier holds neither a monochromator nor a polarisation node.
 */
#include "data/Experimental.h"

#include <optional>
#include <string>
#include <utility>

#include "diffraction/Phase.h"

namespace Dovrakel::Objects::Data {

Experimental::Experimental(const Dovrakel::ObjectFields& record, std::shared_ptr<Atoms::IAtomServices> atomServices)
    : ExperimentalBase(std::move(atomServices))
{
    // Called here, not in the base constructor, where virtual calls would not yet reach this
    // class's overrides.
    Construct(record);
}

const SignatureTable* Experimental::ParametersType() const
{
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::String, PropertyType::MoreOfLast}};
    return &table;
}

void Experimental::AllwaysAfterProcess()
{
    ExperimentalBase::AllwaysAfterProcess();
    // Reads the carrier nodes that the base call above has just copied.
    if (IsCancelled() || carrier.nTwoThetaMono != nullptr || carrier.nPK != nullptr) return;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const std::optional<std::string> label = phases[i] ? phases[i]->get_Label() : std::nullopt;
        // A null or unlabelled phase at i = 0 becomes "Phase 1".
        const std::string name = label && !label->empty() ? *label : "Phase " + std::to_string(i + 1);
        pools()->TerminalWrite(1, "Phase \"" + name +
                                      "\": no Lorentz-polarisation factor (give Polarization or "
                                      "MonochromatorTwoTheta to apply one)");
    }
}

}  // namespace Dovrakel::Objects::Data
