// The profile keywords: one table entry per term class.

#include <array>
#include <string>
#include <typeinfo>

#include "language/objects/WordText.h"
#include "profiles/Fault.h"
#include "profiles/FourierShift.h"
#include "profiles/GaussTerms.h"
#include "profiles/LorentzTerms.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileFunction.h"
#include "profiles/SizeDistribution.h"
#include "profiles/VoigtTerms.h"
#include "profiles/psVoigtTerms.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Term = ProcessProfileMethods::Term;

// A keyword, the exact class of its terms and how a term of it is made
// (with its class's initial field values) and processed.
struct Keyword {
    std::string_view Word;
    const std::type_info* Type;
    Term (*Make)(const Dovrakel::ObjectFields& record);
};

template <class T>
constexpr Keyword Entry(std::string_view word)
{
    return {word, &typeid(T), [](const Dovrakel::ObjectFields& record) -> Term {
                return ObjectBase::Create<T>(record, false);
            }};
}

// Every keyword is the upper-cased name of its class.
constexpr std::array Keywords{
    Entry<Gauss>("GAUSS"),
    Entry<GaussWavelength>("GAUSSWAVELENGTH"),
    Entry<Lorentz>("LORENTZ"),
    Entry<LorentzWavelength>("LORENTZWAVELENGTH"),
    Entry<psVoigt>("PSVOIGT"),
    Entry<psVoigtWavelength>("PSVOIGTWAVELENGTH"),
    Entry<Voigt>("VOIGT"),
    Entry<VoigtWavelength>("VOIGTWAVELENGTH"),
    Entry<Fault>("FAULT"),
    Entry<SizeDistribution>("SIZEDISTRIBUTION"),
    Entry<ShiftFT>("SHIFTFT"),
    Entry<SplitFT>("SPLITFT"),
    Entry<ProfileFunction>("PROFILEFUNCTION"),
    Entry<ProfileFunctionFT>("PROFILEFUNCTIONFT"),
};

const Keyword* Find(std::string_view upperWord)
{
    for (const Keyword& keyword : Keywords)
        if (keyword.Word == upperWord) return &keyword;
    return nullptr;
}

}  // namespace

bool ProcessProfileMethods::ProfileConstruct(const Dovrakel::ObjectFields& record,
                                             std::shared_ptr<ProfileList>& profiles, std::int32_t& count,
                                             std::uint8_t origin)
{
    if (!profiles) profiles = std::make_shared<ProfileList>();
    ++count;
    const Keyword* entry = Find(ToUpperAscii(record.Word.value_or("")));
    if (entry == nullptr) {
        --count;
        return false;
    }
    const auto n = static_cast<std::size_t>(count);
    ProfileList& list = *profiles;
    if (list.size() >= n) {
        ProfileBase& held = *list[n - 1];
        if (typeid(held) == *entry->Type) {
            held.Update(record);
            return true;
        }
    }
    // Origin is stamped after the term's own processing, which therefore sees 0.
    Term term = entry->Make(record);
    term->Origin = origin;
    if (list.size() < n)
        list.push_back(std::move(term));
    else
        list[n - 1] = std::move(term);
    return true;
}

}  // namespace Dovrakel::Objects::Profiles
