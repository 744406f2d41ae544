// The kept per-atom terms of |F|² against a fresh direct sum after random single changes of a
// 200-atom P1 cell and of PbSO4, with the terms kept and with the cache budget refusing them;
// |F|² at displaced atom values with and without kept terms; and the two forms of the |F|²
// uncertainty against each other.

#include "CellFixture.h"

#include <cmath>
#include <map>
#include <optional>
#include <random>

#include "crystal/DisplacedStructureFactors.h"
#include "foundation/CacheBudget.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/ThreadDisplacement.h"

namespace CellTest {
namespace {

struct AtomRow {
    std::string Species;
    std::array<double, 5> Values;  // x, y, z, occupancy, Uiso
};

struct Model {
    std::string Symbol;
    std::vector<double> Lattice;
    std::vector<AtomRow> Atoms;
    std::string Variables;  // declarations written before the cell
    // Atom values written in the atom line by another atom's variable ("u5" → "u11").
    std::map<std::string, std::string> Written;
};

std::string N(double v) { return Plinthos::Numbers::Format(v, "R"); }

// The process's cache budget at a limit for the scope, put back afterwards.
class BudgetLimit {
public:
    explicit BudgetLimit(std::size_t limit) : before_(Plinthos::CacheBudget::Shared().Limit())
    {
        Plinthos::CacheBudget::Shared().SetLimit(limit);
    }
    ~BudgetLimit() { Plinthos::CacheBudget::Shared().SetLimit(before_); }
    BudgetLimit(const BudgetLimit&) = delete;
    BudgetLimit& operator=(const BudgetLimit&) = delete;

private:
    std::size_t before_;
};

enum class Budget { Fits, Refused };

std::size_t LimitOf(Budget budget)
{
    return budget == Budget::Fits ? Plinthos::CacheBudget::DefaultBytes : 0;
}

std::string BudgetName(const ::testing::TestParamInfo<Budget>& info)
{
    return info.param == Budget::Fits ? "TermsKept" : "BudgetRefused";
}

void PrintTo(Budget budget, std::ostream* os) { *os << BudgetName(::testing::TestParamInfo<Budget>(budget, 0)); }

const char* const Names[] = {"x", "y", "z", "o", "u"};

// Every atom value and lattice parameter as a variable of its own ("x3", "a0"), so that a
// change reaches the cell through its nodes, as in a refinement, without a new processing;
// refinable atom variables when `refinable`.
std::string Script(const Model& m, bool refinable = false)
{
    std::string text = m.Variables;
    for (std::size_t p = 0; p < m.Lattice.size(); ++p) text += "a" + std::to_string(p) + " = " + N(m.Lattice[p]) + "\n";
    for (std::size_t i = 0; i < m.Atoms.size(); ++i)
        for (std::size_t j = 0; j < 5; ++j)
            text += Names[j] + std::to_string(i) + " = " + (refinable ? "@" : "") + N(m.Atoms[i].Values[j]) + "\n";
    text += "CELL \"" + m.Symbol + "\"";
    for (std::size_t p = 0; p < m.Lattice.size(); ++p) text += " a" + std::to_string(p);
    text += "\n";
    for (std::size_t i = 0; i < m.Atoms.size(); ++i) {
        text += "    " + m.Atoms[i].Species;
        for (std::size_t j = 0; j < 5; ++j) {
            const std::string own = Names[j] + std::to_string(i);
            const auto written = m.Written.find(own);
            text += " " + (written != m.Written.end() ? written->second : own);
        }
        text += "\n";
    }
    return text;
}

Model PbSO4()
{
    return {"P N M A",
            {8.480, 5.398, 6.958},
            {{"PB", {0.1879, 0.25, 0.1673, 1, 0.012}},
             {"S", {0.0654, 0.25, 0.6841, 1, 0.008}},
             {"O", {0.9080, 0.25, 0.5950, 1, 0.015}},
             {"O", {0.1940, 0.25, 0.5432, 1, 0.015}},
             {"O", {0.0810, 0.0272, 0.8086, 1, 0.015}}},
            "",
            {}};
}

Model ManyAtomsP1(std::mt19937& random, int count = 200)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* species[] = {"FE", "O", "SI", "C", "NA1+"};
    Model m{"P 1", {7.1, 7.9, 8.3, 84.0, 95.0, 101.0}, {}, "", {}};
    for (int i = 0; i < count; ++i)
        m.Atoms.push_back({species[i % 5], {unit(random), unit(random), unit(random), 0.5 + 0.5 * unit(random),
                                            0.002 + 0.02 * unit(random)}});
    return m;
}

class KeptTerms : public CellFixture {
protected:
    void Setup(const Model& m, bool refinable = false)
    {
        model = m;
        for (const char* s : {"PB", "S", "O", "FE", "SI", "C", "NA1+"}) SetDispersion(s, 0.1, 0.2);
        anomalous = true;
        BuildCell(Script(model, refinable));
        PreCalcule();
        ASSERT_TRUE(Errors().empty());
    }

    void Set(const std::string& variable, double value)
    {
        Find(variable)->Value = value;
        PreCalcule();
        ASSERT_TRUE(Errors().empty());
    }

    // Every record's |F|² against the direct sum at the atoms as they stand.
    void ExpectFresh(const std::string& what)
    {
        const LatticeBase& lattice = *cell->Lattice;
        int bad = 0;
        for (const auto& [key, r] : Records()) {
            const double fresh =
                anomalous ? CellMethods::CalculeStructureFactorASF(r->HKL(), &*cell->Atoms, cell->Centro(), r->D,
                                                                   lattice.AStar, lattice.BStar, lattice.CStar)
                          : CellMethods::CalculeStructureFactor(r->HKL(), &*cell->Atoms, r->D, lattice.AStar,
                                                                lattice.BStar, lattice.CStar);
            if (std::abs(r->F2 - fresh) > 1e-12 * std::max(std::abs(fresh), 1e-6) && ++bad <= 3)
                ADD_FAILURE() << what << ": " << r->HKL()[0] << " " << r->HKL()[1] << " " << r->HKL()[2] << " kept "
                              << r->F2 << " fresh " << fresh;
        }
        EXPECT_EQ(bad, 0) << what;
    }

    // One random change of a coordinate, occupancy, Uiso, a lattice parameter, f′/f″ or the
    // anomalous option; then a pre-calculation.
    std::string Change(std::mt19937& random)
    {
        std::uniform_int_distribution<int> kind(0, 5);
        std::uniform_int_distribution<std::size_t> atom(0, model.Atoms.size() - 1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const std::string i = std::to_string(atom(random));
        switch (kind(random)) {
        case 0: {
            std::uniform_int_distribution<std::size_t> axis(0, 2);
            const std::string name = Names[axis(random)] + i;
            Set(name, Find(name)->Value + 0.01 * (unit(random) - 0.5));
            return "coordinate";
        }
        case 1: Set("o" + i, 0.3 + 0.7 * unit(random)); return "occupancy";
        case 2: Set("u" + i, 0.001 + 0.03 * unit(random)); return "Uiso";
        case 3: {
            std::uniform_int_distribution<std::size_t> p(0, model.Lattice.size() - 1);
            const std::string name = "a" + std::to_string(p(random));
            // Mostly below the regeneration threshold, sometimes above.
            Set(name, Find(name)->Value + (unit(random) < 0.7 ? 0.004 : 0.05) * (unit(random) - 0.5));
            return "lattice";
        }
        case 4: {
            const auto info = *atomInfos.Find(AtomicNumber(model.Atoms[atom(random)].Species));
            info->Scattering->Values = Dovrakel::Math::Point{unit(random), unit(random)};
            PreCalcule();
            info->PreviousValues = *info->Scattering->Values;
            return "dispersion";
        }
        default: anomalous = !anomalous; PreCalcule(); return "anomalous";
        }
    }

    // Every record holds kept terms (true) or none (false).
    void ExpectKept(bool kept)
    {
        for (const auto& [key, r] : Records()) ASSERT_EQ(r->Terms != nullptr, kept) << key;
        EXPECT_EQ(cell->KeptTermsBytes() > 0, kept);
    }

    std::map<std::int64_t, double> F2ByKey() const
    {
        std::map<std::int64_t, double> f2;
        for (const auto& [key, r] : Records()) f2[key] = r->F2;
        return f2;
    }

    Model model;
};

class KeptTermsUnderBudget : public KeptTerms, public ::testing::WithParamInterface<Budget> {
protected:
    // Random changes, each followed by the comparison with a fresh sum; the |F|² of every step.
    std::vector<std::map<std::int64_t, double>> RandomChanges(std::mt19937& random)
    {
        std::vector<std::map<std::int64_t, double>> steps;
        ExpectFresh("start");
        ExpectKept(GetParam() == Budget::Fits);
        steps.push_back(F2ByKey());
        const std::int64_t generations = cell->GenerationCount;
        for (int i = 0; i < 50; ++i) {
            ExpectFresh(std::to_string(i) + " " + Change(random));
            steps.push_back(F2ByKey());
        }
        EXPECT_LT(cell->GenerationCount - generations, 25);  // most changes kept the list and its terms
        ExpectKept(GetParam() == Budget::Fits);
        return steps;
    }

    BudgetLimit limit{LimitOf(GetParam())};
};

TEST_P(KeptTermsUnderBudget, EqualAFreshSumAfterRandomChangesOfAManyAtomCell)
{
    std::mt19937 random(20261215);
    data.DMin = 1.2;
    Setup(ManyAtomsP1(random));
    RandomChanges(random);
}

TEST_P(KeptTermsUnderBudget, EqualAFreshSumAfterRandomChangesOfPbSO4)
{
    std::mt19937 random(4242);
    data.DMin = 0.7;
    Setup(PbSO4());
    RandomChanges(random);
}

INSTANTIATE_TEST_SUITE_P(Budgets, KeptTermsUnderBudget, ::testing::Values(Budget::Fits, Budget::Refused), BudgetName);

// A cell of its own (its own variables and element records) for one budget, so that two runs
// start from the same values.
class SeparateRun : public KeptTerms {
public:
    void TestBody() override {}
    using KeptTerms::cell;
    using KeptTerms::data;
    using KeptTerms::ExpectFresh;
    using KeptTerms::F2ByKey;
    using KeptTerms::Find;
    using KeptTerms::Records;
    using KeptTerms::Set;
    using KeptTerms::Setup;

    // |F|² of every record after each of the same random changes of a 60-atom cell.
    std::vector<std::map<std::int64_t, double>> Changes(Budget budget)
    {
        const BudgetLimit limit(LimitOf(budget));
        std::mt19937 random(77);
        data.DMin = 1.3;
        Setup(ManyAtomsP1(random, 60));
        ExpectKept(budget == Budget::Fits);
        std::vector<std::map<std::int64_t, double>> steps{F2ByKey()};
        for (int i = 0; i < 30; ++i) {
            Change(random);
            steps.push_back(F2ByKey());
        }
        ExpectKept(budget == Budget::Fits);
        return steps;
    }

    // |F|² of every record with a coordinate, an occupancy, a Uiso and a Uiso that two atoms
    // share displaced in turn, each checked against the cell's own |F|² once the value is set.
    std::vector<std::map<std::int64_t, double>> Displaced(Budget budget, const char* symbol, bool withDispersion)
    {
        struct Move {
            const char* variable;
            double step;
        };
        const Move moves[] = {{"x3", 0.004}, {"o7", -0.1}, {"u11", 0.005}, {"z2", -0.003}};
        const BudgetLimit limit(LimitOf(budget));
        std::mt19937 random(99);
        data.DMin = 1.4;
        Model m = ManyAtomsP1(random, 20);
        m.Symbol = symbol;
        m.Written = {{"u5", "u11"}};
        Setup(m, true);
        anomalous = withDispersion;
        PreCalcule();
        ExpectKept(budget == Budget::Fits);
        std::vector<std::map<std::int64_t, double>> displaced;
        for (const Move& move : moves) {
            Dovrakel::Math::Nodes::Variable* variable = Find(move.variable);
            if (variable == nullptr) return displaced;
            std::map<std::int64_t, double> f2;
            {
                const Dovrakel::Math::Nodes::ThreadDisplacement displacement(variable, move.step);
                DisplacedStructureFactors form;
                EXPECT_EQ(form.Prepare(*cell, &data), DisplacedStructureFactors::State::Changed) << move.variable;
                for (const auto& [key, r] : Records()) {
                    EXPECT_TRUE(DisplacedStructureFactors::KeptTermsCurrent(*cell, *r)) << key;
                    f2[key] = form.F2(*r);
                }
            }
            const double before = variable->Value;
            Set(move.variable, before + move.step);
            // A sum over every atom at the displaced values differs only by the rounding of
            // the atoms' shares, whose scale is that of the strong reflections: a reflection
            // weaker than a millionth of the strongest is held to that floor.
            double largest = 0.0;
            for (const auto& [key, r] : Records()) largest = std::max(largest, r->F2);
            for (const auto& [key, r] : Records())
                EXPECT_LE(std::abs(f2.at(key) - r->F2), 1e-12 * std::max(r->F2, 1e-6 * largest))
                    << move.variable << " " << key << " " << r->F2;
            Set(move.variable, before);
            displaced.push_back(std::move(f2));
        }
        return displaced;
    }
};

// The same changes with the terms kept and with every |F|² summed afresh give the same bits.
TEST(KeptTermsAndDirectSums, AreBitIdenticalThroughRandomChanges)
{
    SeparateRun kept, direct;
    const auto withTerms = kept.Changes(Budget::Fits);
    const auto without = direct.Changes(Budget::Refused);
    ASSERT_EQ(withTerms.size(), without.size());
    for (std::size_t i = 0; i < withTerms.size(); ++i) EXPECT_EQ(withTerms[i], without[i]) << "step " << i;
}

// Another build of a cell (a twin's) takes a run's offered terms only where its atoms stand
// where the run's stood: there its |F|² are the run's to the bit, whether it keeps terms of its
// own or keeps none (a twin's thread refuses every cache); after other moves of its own it
// forms its terms itself. A lattice move that keeps the atoms keeps the offered position sums
// and forms f0 and T again. An offer whose position sums are marked shows which was taken.
struct OfferCase {
    const char* name;
    const char* ownMove;   // the twin's move before it meets the run's values; none when empty
    const char* lattice;   // a lattice parameter both move after the offer; none when empty
    bool marked;           // the offer's position sums are changed before it is made
    bool taken;            // the twin's |F|² then come from the offer
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class KeptTermsOffers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(KeptTermsOffers, AreTakenWhereTheAtomsStandAsTheyDid)
{
    const OfferCase& c = GetParam();
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "the twin keeps no terms" : "the twin keeps terms");
        SeparateRun run, twin;
        std::optional<Plinthos::CacheRefusal> refusal;
        const auto onTwin = [&](auto&& step) {
            if (refusing) refusal.emplace();
            step();
            refusal.reset();
        };
        run.data.DMin = 1.0;
        run.Setup(PbSO4());
        onTwin([&] {
            twin.data.DMin = 1.0;
            twin.Setup(PbSO4());
        });
        run.Set("x0", 0.1901);
        run.Set("z3", 0.5410);
        if (c.marked)
            for (const auto& [key, r] : run.Records()) r->Terms->Atoms.at(0).C += 1.0;
        const std::shared_ptr<const KeptTermsOffer> offer = run.cell->OfferKeptTerms();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->Count(), run.Records().size());
        onTwin([&] {
            if (*c.ownMove) twin.Set(c.ownMove, twin.Find(c.ownMove)->Value + 0.002);
            twin.cell->TakeKeptTermsOffer(offer);
            twin.Find("x0")->Value = 0.1901;
            twin.Set("z3", 0.5410);
        });
        // After a lattice move both keep their position sums: the run's marked ones, and the
        // twin's own or those it took.
        if (*c.lattice) {
            run.Set(c.lattice, run.Find(c.lattice)->Value + 0.001);
            onTwin([&] { twin.Set(c.lattice, twin.Find(c.lattice)->Value + 0.001); });
        }
        for (const auto& [key, r] : twin.Records()) ASSERT_EQ(r->Terms != nullptr, !refusing) << key;
        if (!c.taken) {
            twin.ExpectFresh("not taken");
        } else if (!c.marked || *c.lattice) {
            EXPECT_EQ(twin.F2ByKey(), run.F2ByKey());
        } else {
            // The run formed its |F|² before its terms were marked.
            const std::map<std::int64_t, double> own = run.F2ByKey(), taken = twin.F2ByKey();
            for (const auto& [key, f2] : taken) EXPECT_NE(f2, own.at(key)) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTermsOffers,
    ::testing::Values(OfferCase{"AtTheRunsValues", "", "", false, true},
                      OfferCase{"AndALatticeMove", "", "a1", false, true},
                      OfferCase{"MarkedAndTaken", "", "", true, true},
                      OfferCase{"MarkedWithALatticeMove", "", "a0", true, true},
                      OfferCase{"MarkedRefusedWhereAnotherAtomMoved", "y4", "", true, false},
                      OfferCase{"MarkedRefusedWhereAUisoMoved", "u2", "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DisplacedCase {
    const char* name;
    const char* symbol;
    bool anomalous;
};

void PrintTo(const DisplacedCase& c, std::ostream* os) { *os << c.name; }

class DisplacedValues : public ::testing::TestWithParam<DisplacedCase> {};

// Displaced |F|² from the kept sums, or with every atom's terms formed afresh, are the cell's
// own after the move, and the two agree bit for bit.
TEST_P(DisplacedValues, AreTheCellsOwnAndAgreeBitForBitWithoutKeptTerms)
{
    const DisplacedCase& c = GetParam();
    SeparateRun kept, direct;
    const auto withTerms = kept.Displaced(Budget::Fits, c.symbol, c.anomalous);
    const auto without = direct.Displaced(Budget::Refused, c.symbol, c.anomalous);
    EXPECT_EQ(withTerms.size(), 4u);
    EXPECT_EQ(withTerms, without);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplacedValues,
                         ::testing::Values(DisplacedCase{"NoInversionWithDispersion", "P 1", true},
                                           DisplacedCase{"NoInversionRealFormFactors", "P 1", false},
                                           DisplacedCase{"InversionWithDispersion", "P -1", true},
                                           DisplacedCase{"InversionRealFormFactors", "P -1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A displaced |F|² reads the terms of the moved atoms alone: the others enter through the
// record's kept sums, so a change of an unmoved atom's kept terms leaves it as it was.
TEST_F(KeptTerms, ADisplacedValueTakesTheUnmovedAtomsFromTheKeptSums)
{
    std::mt19937 random(99);
    data.DMin = 1.4;
    Setup(ManyAtomsP1(random, 20), true);
    ExpectKept(true);
    const Dovrakel::Math::Nodes::ThreadDisplacement displacement(Find("x3"), 0.004);
    DisplacedStructureFactors form;
    ASSERT_EQ(form.Prepare(*cell, &data), DisplacedStructureFactors::State::Changed);
    std::map<std::int64_t, double> f2;
    for (const auto& [key, r] : Records()) f2[key] = form.F2(*r);
    for (const auto& [key, r] : Records()) {
        AtomReflectionTerms& unmoved = r->Terms->Atoms.at(8);
        unmoved.C += 1.0;
        unmoved.S -= 1.0;
        EXPECT_EQ(form.F2(*r), f2.at(key)) << key;
    }
}

// A longer list that no longer fits beside what is held drops the kept terms and gives their
// bytes back; with room again the next list keeps them anew.
TEST_F(KeptTerms, TheTermsFollowTheBudgetFromOneListToTheNext)
{
    std::mt19937 random(5);
    data.DMin = 1.3;
    Setup(ManyAtomsP1(random, 30));
    ExpectKept(true);
    const std::size_t held = Plinthos::CacheBudget::Shared().Held();
    const std::size_t kept = cell->KeptTermsBytes();
    EXPECT_GE(held, kept);
    {
        const BudgetLimit limit(held);
        data.DMin = 1.2;  // a new, longer list
        PreCalcule();
        ExpectKept(false);
        EXPECT_EQ(Plinthos::CacheBudget::Shared().Held(), held - kept);
        ExpectFresh("refused");
    }
    data.DMin = 1.1;
    PreCalcule();
    ExpectKept(true);
    ExpectFresh("kept again");
}

TEST_F(KeptTerms, BothUncertaintyFormsAgree)
{
    Model m;
    m.Variables = "px = @0.1879{±0.0004}\nso = @0.95{±0.02}\nou = @0.015{±0.002}\nsz = @0.6841{±0.0003}\n";
    data.DMin = 0.9;
    for (const char* s : {"PB", "S", "O"}) SetDispersion(s, 0.3, 0.6);
    // The refined atoms, written with their variables.
    const std::string script = std::string(m.Variables) + "CELL \"P N M A\" 8.48 5.398 6.958\n"
                               "    PB px 0.25 0.1673 1 0.012\n    S 0.0654 0.25 sz so 0.008\n"
                               "    O 0.908 0.25 0.595 1 ou\n    O 0.081 0.0272 0.8086 1 0.015\n";
    cell.reset();
    BuildCell(script);
    ASSERT_TRUE(Errors().empty());
    for (bool withDispersion : {false, true}) {
        SCOPED_TRACE(withDispersion ? "with dispersion" : "without dispersion");
        anomalous = withDispersion;
        PreCalcule();
        // The uncertainties of the atoms' nodes, as the results step has them.
        for (const auto& atom : *cell->Atoms) atom->CalculeAllESDNode(&data, nullptr, nullptr);
        const LatticeBase& lattice = *cell->Lattice;
        std::vector<F2EsdRequest> requests;
        for (const auto& [key, r] : Records()) requests.push_back({r->HKL(), r->D, withDispersion ? 1e-4 * r->D : NAN, r->F2});
        // The list repeated until it is taken in more than two blocks of reflections.
        ASSERT_FALSE(requests.empty());
        for (const std::size_t one = requests.size(); requests.size() < 2100;)
            requests.insert(requests.end(), requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(one));
        const auto all = CellMethods::calculeF2Esd(&data, requests, &*cell->Atoms, cell->Centro(), anomalous,
                                                   lattice.AStar, lattice.BStar, lattice.CStar, cell->OperatorsOrNull());
        ASSERT_EQ(all.size(), requests.size());
        int nonZero = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const F2EsdRequest& q = requests[i];
            const double one = CellMethods::calculeF2Esd(&data, q.HKL, &*cell->Atoms, cell->Centro(), anomalous, q.D,
                                                         q.DEsd, q.F2, lattice.AStar, lattice.BStar, lattice.CStar,
                                                         cell->OperatorsOrNull());
            EXPECT_LE(std::abs(all[i] - one), 1e-12 * std::max(one, 1e-9)) << i;
            if (one > 0) ++nonZero;
        }
        EXPECT_GT(nonZero, static_cast<int>(requests.size()) / 2);
        // The atoms are left as found.
        PreCalcule();
        ExpectFresh("after the uncertainties");
    }
}

TEST(F2Esd, IsZeroWithoutUncertaintiesAndF2ForAnAbsentReflection)
{
    const AtomList none;
    EXPECT_EQ(CellMethods::calculeF2Esd(nullptr, {1, 1, 1}, &none, true, false, 2.0, NAN, 0.0, 0.2, 0.2, 0.2, nullptr),
              0.0);
    EXPECT_TRUE(std::isnan(
        CellMethods::calculeF2Esd(nullptr, {1, 1, 1}, &none, true, false, 2.0, NAN, NAN, 0.2, 0.2, 0.2, nullptr)));
    EXPECT_EQ(CellMethods::calculeF2Esd(nullptr, {1, 1, 1}, &none, true, false, 2.0, NAN, 5.0, 0.2, 0.2, 0.2, nullptr),
              0.0);
}

}  // namespace
}  // namespace CellTest
