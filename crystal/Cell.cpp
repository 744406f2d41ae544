// The CELL object's syntax, its children and the set-up of lattice, operators and Laue class
// on every processing pass.
#include "crystal/Cell.h"

#include <algorithm>

#include "crystal/CrystalVocabulary.h"
#include "crystal/HallConstructor.h"
#include "crystal/SpaceGroupLookup.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "language/IPools.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

using PT = PropertyType;
namespace SG = Dovrakel::Crystallography::SGMethods;

// Slots in both CountChildrenList and ChildrenList; they must stay below the 2 that
// TotalChildrenList returns.
constexpr std::size_t AtomList_ = 0;
constexpr std::size_t UserReflectionList_ = 1;

// Every decimal parameter (1 .. count) above 0, excluded.
std::vector<BoundEntry> PositiveDecimals(std::int32_t count)
{
    std::vector<BoundEntry> entries;
    // Numbering starts at 1 because parameter 0 is the space group text in each signature of
    // ParametersType.
    for (std::int32_t i = 1; i <= count; ++i) entries.push_back(BoundEntry{std::int32_t{0}, i, false});
    return entries;
}

std::vector<BoundEntry> AnglesBelow180(std::initializer_list<std::int32_t> indices)
{
    std::vector<BoundEntry> entries;
    // The bound is exclusive, so 179.9 passes and 180 is refused.
    for (std::int32_t i : indices) entries.push_back(BoundEntry{std::int32_t{180}, i, false});
    return entries;
}

Signature TextAndDecimals(std::size_t count)
{
    std::vector<PropertyType> types{PT::String};
    types.insert(types.end(), count, PT::Decimal);
    return types;
}

}  // namespace

Cell::Cell() = default;

const SignatureTable* Cell::ParametersType() const
{
    // Rows are the accepted forms: the text followed by 1, 2, 3, 4 or 6 decimals; five decimals
    // match no row. ParameterMin and ParameterMax list their bounds in this same row order, so a
    // form added here needs a row at the same place in both.
    static const SignatureTable table{TextAndDecimals(1), TextAndDecimals(2), TextAndDecimals(3), TextAndDecimals(4),
                                      TextAndDecimals(6)};
    return &table;
}

const ParameterTable<BoundEntry>* Cell::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{PositiveDecimals(1), PositiveDecimals(2), PositiveDecimals(3),
                                                  PositiveDecimals(4), PositiveDecimals(6)};
    return &table;
}

const ParameterTable<BoundEntry>* Cell::ParameterMax() const
{
    // The first three forms have no upper bound. In the four-decimal form the fourth decimal is an
    // angle, and in the six-decimal form the last three are; the lengths before them are bounded
    // from below only.
    static const ParameterTable<BoundEntry> table{std::nullopt, std::nullopt, std::nullopt, AnglesBelow180({4}),
                                                  AnglesBelow180({4, 5, 6})};
    return &table;
}

const std::vector<PropertyType>* Cell::PropertiesType() const
{
    static const std::vector<PropertyType> types{PT::Integer};
    return &types;
}

const std::vector<std::string>* Cell::PropertyNames() const
{
    static const std::vector<std::string> names{"Z"};
    return &names;
}

const std::vector<ValueEntry>* Cell::PropertyDefault() const
{
    static const std::vector<ValueEntry> table{ValueEntry{std::int32_t{1}, 0}};
    return &table;
}

const std::vector<BoundEntry>* Cell::PropertyMin() const
{
    static const std::vector<BoundEntry> table{BoundEntry{std::int32_t{1}, 0, true}};
    return &table;
}

void Cell::BeforeProcessAnything()
{
    // The service is kept for the life of the cell, so later passes skip the container lookup.
    if (WyckoffServices) return;
    WyckoffServices = Plinthos::DependencyInjection::Locator::Container().Resolve<Atoms::IWyckoffServices>();
    if (!WyckoffServices)
        throw Plinthos::DependencyInjection::ArgumentException("Value cannot be null. (Parameter 'wyckoffServices')",
                                                               "wyckoffServices");
}

void Cell::AllwaysBeforeProcess()
{
    // Both describe a single pass: AssignChildrenList sets the flag again when this pass drops
    // user reflections, and an emptied set lets a repeated family be reported again.
    UserReflectionsRemoved = false;
    repeatReported_.clear();
}

bool Cell::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // These are the sites of the space group as set up so far. When ProcessLattice finds a
    // different symbol, it hands the new list to each atom, so atoms built with the old one are
    // corrected.
    const std::optional<Atoms::WyckoffList> sites(SpaceGroup.Wyckoff);
    if (Atoms::AtomMethods::AtomConstructor(record, Atoms, CountChildrenList.at(AtomList_), sites, WyckoffServices))
        return true;
    if (ToUpperAscii(record.Word.value_or("")) != "REFLECTIONHKL") return false;
    // Counting comes first, so n is the 1-based place of this line among the REFLECTIONHKL
    // children: the third line has n = 3 and reuses the object at index 2 if an earlier pass made
    // one.
    const std::int32_t n = ++CountChildrenList.at(UserReflectionList_);
    if (!UserReflections) UserReflections = std::make_unique<UserReflectionList>();
    if (UserReflections->Count() >= n) {
        const std::shared_ptr<ReflectionHKLUser> item = UserReflections->Get(n - 1);
        // The object survives from pass to pass, so an error left by the line's earlier text has
        // to be cleared before the new text is processed.
        item->IsErrorParameters = false;
        item->Process(record);
    } else {
        auto item = std::make_shared<ReflectionHKLUser>(record);
        item->ReflectionKey = NoReflectionKey;
        UserReflections->Add(std::move(item));
    }
    return true;
}

void Cell::AssignChildrenList()
{
    // The counts hold how many children this pass met, while the lists may still be longer from an
    // earlier pass. With 5 atoms kept and 3 counted, the last two are dropped.
    const auto atomsCounted = static_cast<std::size_t>(CountChildrenList.at(AtomList_));
    if (Atoms && Atoms->size() > atomsCounted) {
        Atoms->resize(atomsCounted);
        if (Atoms->empty()) {
            Atoms.reset();
            // Without atoms the generated list is emptied as well, and Atoms becomes none instead
            // of an empty list, which GetAtoms relies on to tell the two apart.
            if (Reflections) Reflections->Clear();
        }
    }
    const std::int32_t reflectionsCounted = CountChildrenList.at(UserReflectionList_);
    if (UserReflections && UserReflections->Count() > reflectionsCounted) {
        const auto all = UserReflections->Snapshot();
        // The dropped objects are copied to the retired list before RemoveRange releases them; in
        // the other order, records still linked to them could be left with dangling pointers.
        retiredUserReflections_.insert(retiredUserReflections_.end(), all.begin() + reflectionsCounted, all.end());
        UserReflections->RemoveRange(reflectionsCounted, UserReflections->Count() - reflectionsCounted);
        UserReflectionsRemoved = true;
    }

    // The generic child lists are rebuilt from the typed ones on each pass, after trimming, so
    // they hold no dropped child. A kind without a list stays none.
    ChildrenList.at(AtomList_).reset();
    if (Atoms) ChildrenList[AtomList_].emplace(Atoms->begin(), Atoms->end());
    ChildrenList.at(UserReflectionList_).reset();
    if (UserReflections) {
        const auto all = UserReflections->Snapshot();
        ChildrenList[UserReflectionList_].emplace(all.begin(), all.end());
    }
}

void Cell::PosProcess()
{
    if (pools()->get_IsCancel()) return;
    ProcessLattice();
}

void Cell::ProcessLattice()
{
    // A missing first parameter, or one that is not a PropertyString, gives an empty text and goes
    // through the same lookup as an unknown symbol.
    const auto* symbol = Parameters && !Parameters->empty()
                             ? dynamic_cast<const PropertyString*>((*Parameters)[0].get())
                             : nullptr;
    const std::string text = symbol != nullptr ? symbol->ToString() : std::string();

    const Dovrakel::Crystallography::SpaceGroupInfo found = SG::GetSpaceGroup(text);
    // Two words that find no row (two Laue symbols) share the empty record's Index; the text
    // tells them apart, or a cell changed from "m-3m" to "2/m" would keep its cubic lattice.
    const bool isNew = found.Index != SpaceGroup.Index || SpaceGroup.Index == 0 ||
                       (found.Number == 0 && text != lastSymbolText_);
    if (isNew) {
        SpaceGroup = found;
        SpaceGroupChanged = true;
        lastSymbolText_ = text;
        if (SpaceGroup.Number != 0) {
            Lattice = LatticeBase::LatticeConstruct(SpaceGroup.LatticeSystem, *pools(), Line(),
                                                    SG::AxisChoice(SpaceGroup));
            Generators = Dovrakel::Crystallography::HallConstructor::Process(SpaceGroup.Hall);
            // The operator array is sized by the order found from the Hall symbol before
            // AllPositionsGeneration fills it.
            Operators.emplace(Generators->Order);
            SG::AllPositionsGeneration(*Operators, *Generators);
            Laue = SG::GetLaue(SpaceGroup.Number);
        } else {
            // No table row was found, so the text itself is tried as a Laue symbol or lattice
            // word. Operators are cleared, which makes the absence test in CellMethods find
            // nothing absent.
            Laue = SG::GetLaue(std::string_view(text));
            Lattice = LatticeBase::LatticeConstruct(text, *pools(), Line());
            Operators.reset();
        }
        if (Atoms)
            for (const auto& atom : *Atoms) atom->SetWyckoffInfos(std::optional<Atoms::WyckoffList>(SpaceGroup.Wyckoff));
    }
    // This check stands outside the isNew branch, so an unrecognized text is reported again on
    // each pass and not just when it changes.
    if (!Lattice) {
        pools()->ErrorsWrite(Line(), 2410, ObjectClass(), "The SpaceGroup or Lattice system is not recognized: " + text);
    }
    if (pools()->get_IsCancel() || !Lattice) return;

    const std::vector<Math::Nodes::Node*> decimals = GetNodesFromParameters(6).value_or(std::vector<Math::Nodes::Node*>{});
    // The lattice borrows the parameters' nodes as raw pointers. They are matched again on each
    // pass even when the symbol is unchanged, because processing may have replaced a parameter;
    // afterwards both lists have the same length.
    std::vector<Math::Nodes::Node*>& nodes = Lattice->parameterNodes;
    for (std::size_t i = 0; i < decimals.size(); ++i) {
        if (i < nodes.size()) {
            if (nodes[i] != decimals[i]) nodes[i] = decimals[i];
        } else {
            nodes.push_back(decimals[i]);
        }
    }
    if (nodes.size() > decimals.size()) nodes.resize(decimals.size());

    // The signatures accept several counts for any symbol, so the count that fits this lattice can
    // be checked only here, once the lattice is known.
    const std::int32_t expected = Lattice->TotalParameters();
    if (static_cast<std::int32_t>(nodes.size()) != expected) {
        pools()->ErrorsWrite(Line(), 1132, ObjectClass(),
                             "The " + std::string(Lattice->ClassName()) + " lattice system must have " +
                                 std::to_string(expected) + " decimal parameter(s)");
    }
}

void Cell::VerifyProcess()
{
    if (Lattice) Lattice->VerifyProcess();
}

void Cell::VerifyPreCalcule()
{
    if (Lattice) Lattice->VerifyPreCalcule(nullptr, nullptr, nullptr);
}

void Cell::PreCalculeNode()
{
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) p->PreCalculeNode();
    for (const auto& p : Properties)
        if (p) p->PreCalculeNode();
    if (Lattice)
        for (Math::Nodes::Node* node : Lattice->parameterNodes)
            if (node != nullptr) node->PreCalculeNode();
    // The qualified call bypasses virtual dispatch: it runs the base class version on each atom,
    // whatever an atom type overrides.
    if (Atoms)
        for (const auto& atom : *Atoms) atom->ObjectBase::PreCalculeNode();
    if (UserReflections)
        for (const auto& u : UserReflections->Snapshot())
            if (u) u->PreCalculeNode();
}

std::optional<std::deque<std::pair<std::string, std::int16_t>>> Cell::GetAtoms() const
{
    // None means there is no atom list; the pairs otherwise follow atom order, with the key copied
    // into a string of its own.
    if (!Atoms) return std::nullopt;
    std::deque<std::pair<std::string, std::int16_t>> pairs;
    for (const auto& atom : *Atoms) pairs.emplace_back(std::string(atom->ScatteringRow.Key), atom->ScatteringRow.Z);
    return pairs;
}

}  // namespace Dovrakel::Objects::Crystallography
