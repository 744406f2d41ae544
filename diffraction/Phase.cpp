/*
 * Reads a PHASE block into its cell, profile terms, orientation models and user reflections, and
 * evaluates its scale. ProcessChildren reuses the objects of an earlier run by position and counts
 * what it meets; AssignChildrenList cuts each list to those counts and publishes it; AfterProcess
 * then matches the calculation objects to the user reflections, so it relies on lists already cut.
 * The carrier shares the profile list and is bound to it again whenever the list may have been
 * replaced.
 */
#include "diffraction/Phase.h"

#include "crystal/Cell.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using PT = PropertyType;

// Positions in CountChildrenList and ChildrenList, three in agreement with TotalChildrenList.
// CellKind indexes the separate CountChildren, which holds the single-child kinds.
enum ChildKind : std::size_t { ProfileKind = 0, UserReflectionKind = 1, OrientationKind = 2 };
constexpr std::size_t CellKind = 0;

// Drops objects from the end only and never grows the list; a list that was not made stays so.
template <class List>
void Trim(List& list, std::int32_t count)
{
    if (list && list->size() > static_cast<std::size_t>(count)) list->resize(static_cast<std::size_t>(count));
}

// Copies the pointers into the base class's list type. A missing list resets the slot, so absent
// and empty remain distinct.
template <class List>
void Publish(std::optional<ObjectBase::ChildList>& slot, const List& list)
{
    if (list)
        slot.emplace(list->begin(), list->end());
    else
        slot.reset();
}

}  // namespace

// The properties have to be set up before Process fills them from the block. Virtual calls made
// from here reach this class's own overrides, since the base part is complete by then.
Phase::Phase(const Dovrakel::ObjectFields& record)
{
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
    carrierPhase->Profiles = profiles;
}

const SignatureTable* Phase::ParametersType() const
{
    static const SignatureTable table{Signature{{PT::String}}, std::nullopt};
    return &table;
}

// Types, names and lower bounds are parallel tables: index 0 is Scale in each, and a new property
// needs an entry at the same index in all three.
const std::vector<PropertyType>* Phase::PropertiesType() const
{
    static const std::vector<PropertyType> types{PT::Decimal};
    return &types;
}

const std::vector<std::string>* Phase::PropertyNames() const
{
    static const std::vector<std::string> names{"Scale"};
    return &names;
}

const std::vector<BoundEntry>* Phase::PropertyMin() const
{
    static const std::vector<BoundEntry> table{BoundEntry{0.0, 0, false}};
    return &table;
}

// Gives no label when the parameter is absent, null or not a string, so the caller need not tell
// these cases apart.
std::optional<std::string> Phase::get_Label() const
{
    if (!Parameters || Parameters->empty() || !(*Parameters)[0] || (*Parameters)[0]->IsNull()) return std::nullopt;
    const auto* text = dynamic_cast<const PropertyString*>((*Parameters)[0].get());
    if (text == nullptr) return std::nullopt;
    return text->Value;
}

// The node still belongs to the property; callers only borrow it.
Math::Nodes::Node* Phase::get_nScale() const
{
    if (Properties.empty()) return nullptr;
    const auto* property = dynamic_cast<const PropertyDecimal*>(Properties[0].get());
    return property != nullptr && !property->IsNull() ? property->get_Value() : nullptr;
}

// The property is pre-calculated before its node is read. The result is both stored in `scale` and
// returned, and without a Scale expression it is 1.0.
double Phase::CalculeScale(const Math::CarrierToCalcule* data)
{
    // The property checks its own limit (above 0) as it is evaluated.
    if (!Properties.empty() && Properties[0]) Properties[0]->PreCalcule(data, nullptr, nullptr);
    Math::Nodes::Node* node = get_nScale();
    scale = node != nullptr ? node->GetValue(data, nullptr, nullptr) : 1.0;
    return scale;
}

bool Phase::IsCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

// Offers the record to the profile terms, then to the orientation models, and only then compares
// words. The first taker ends the search, and false means that the word is not a child of a phase.
bool Phase::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    if (Profiles::ProcessProfileMethods::ProfileConstruct(record, profiles, CountChildrenList.at(ProfileKind),
                                                         Profiles::ProfileBase::OriginPhase))
        return true;
    if (PreferredOrientationBase::ProcessPOrientation(record, preferredOrientations,
                                                      CountChildrenList.at(OrientationKind)))
        return true;
    // Upper case makes the comparison ignore case, and a record without a word becomes an empty
    // text that matches neither kind.
    const std::string word = ToUpperAscii(record.Word.value_or(""));
    if (word == "CELL") {
        // A second CELL is reported and answered with true, since the word itself is known; the
        // cell read from the first block stays as it is.
        if (++CountChildren.at(CellKind) != 1) {
            record.Pools->ErrorsWrite(record.Line, 1160, record.Word.value_or(""), "");
            return true;
        }
        // Processing the existing cell again keeps its identity between runs. The error mark of
        // the last run is cleared first so that it does not stick.
        if (cell) {
            cell->IsErrorParameters = false;
            cell->Process(record);
        } else {
            cell = Create<Crystallography::Cell>(record, true);
        }
        return true;
    }
    if (word == "REFLECTIONXI" || word == "PEAKXI") {
        // The count is one-based. The third block gives n = 3: with three or more objects kept,
        // the one at index 2 is processed again, otherwise a new one is appended there.
        const auto n = static_cast<std::size_t>(++CountChildrenList.at(UserReflectionKind));
        if (!reflectionsXIUser) reflectionsXIUser.emplace();
        if (reflectionsXIUser->size() >= n) {
            ReflectionXIUser& user = *(*reflectionsXIUser)[n - 1];
            user.IsErrorParameters = false;
            user.Process(record);
        } else {
            reflectionsXIUser->push_back(Create<ReflectionXIUser>(record, true));
        }
        return true;
    }
    return false;
}

// Cutting comes before publishing, because the published lists are copies. If an earlier run left
// three profile terms and this one met two, the third is dropped here and does not reach
// ChildrenList.
void Phase::AssignChildrenList()
{
    Trim(profiles, CountChildrenList.at(ProfileKind));
    if (reflectionsXIUser && reflectionsXIUser->size() > static_cast<std::size_t>(CountChildrenList.at(UserReflectionKind)))
        reflectionsXIUser->resize(static_cast<std::size_t>(CountChildrenList.at(UserReflectionKind)));
    Trim(preferredOrientations, CountChildrenList.at(OrientationKind));
    Publish(ChildrenList.at(ProfileKind), profiles);
    if (reflectionsXIUser)
        ChildrenList.at(UserReflectionKind).emplace(reflectionsXIUser->begin(), reflectionsXIUser->end());
    else
        ChildrenList.at(UserReflectionKind).reset();
    Publish(ChildrenList.at(OrientationKind), preferredOrientations);
    carrierPhase->Profiles = profiles;
}

// With no user reflections both lists are released. Otherwise calculation objects are kept where
// they are and only the end changes, which is enough because user objects are reused in place at
// the same index.
void Phase::AfterProcess()
{
    if (!reflectionsXIUser || reflectionsXIUser->empty()) {
        reflectionsXIUser.reset();
        refUser.reset();
        return;
    }
    if (!refUser) refUser = std::make_unique<UserReflections>();
    const int users = static_cast<int>(reflectionsXIUser->size());
    // Count() is also the index of the next object to make. With 5 users and 3 objects, those for
    // indexes 3 and 4 are added; with 2 users and 3 objects, RemoveRange(2, 1) below drops the
    // last.
    while (refUser->Count() < users)
        refUser->Add(std::make_shared<ReflectionXI>((*reflectionsXIUser)[static_cast<std::size_t>(refUser->Count())],
                                                    pools()));
    if (refUser->Count() > users) refUser->RemoveRange(users, refUser->Count() - users);
}

// Prepares the phase's own expressions first and then those of its children, asking for
// cancellation between the groups. Null entries are skipped.
void Phase::PreCalculeNode()
{
    ObjectBase::PreCalculeNode();
    if (cell) cell->PreCalculeNode();
    if (IsCancelled()) return;
    if (profiles)
        for (const auto& term : *profiles)
            if (term) term->PreCalculeNode();
    if (IsCancelled()) return;
    if (preferredOrientations)
        for (const auto& model : *preferredOrientations)
            if (model) model->PreCalculeNode();
}

// The base signature carries no experimental data, so calling it is a programming fault; the
// overload that takes a CarrierExperimental is the one to use.
void Phase::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("A phase is pre-calculated with its experimental's carrier");
}

void Phase::CalculeYc() { throw NotImplementedException("A phase adds its peaks with its experimental's carrier"); }

}  // namespace Dovrakel::Objects::Diffraction
