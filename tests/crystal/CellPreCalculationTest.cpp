// The cell's pre-calculation: when the list is generated again and when only |F|² is formed,
// the absences, the user reflections and their links, lattice words without Laue class, and
// the timing lines.

#include "CellFixture.h"

#include <regex>

#include "language/CarrierExperimental.h"

namespace CellTest {
namespace {

// The F lattice and the two ions give reflections with all-odd or all-even indices only, which the
// tests on absences rely on.
const std::string NaCl = "CELL \"F M -3 M\" 5.64\n    NA1+ 0 0 0 1 0.01\n    CL1- 0.5 0.5 0.5 1 0.01\n";

// The length is passed as text so that a test can write it as a script would. Lines in more must
// bring their own indentation and line end to become children of the cell.
std::string NaClWith(const std::string& a, const std::string& more = "")
{
    return "CELL \"F M -3 M\" " + a + "\n    NA1+ 0 0 0 1 0.01\n    CL1- 0.5 0.5 0.5 1 0.01\n" + more;
}

class PreCalculation : public CellFixture {
protected:
    // Both ions get element records and the anomalous option is on, so f′ and f″ enter |F|² and a
    // change in them can be noticed.
    void SetUp() override
    {
        SetDispersion("NA1+", 0.14, 0.12);
        SetDispersion("CL1-", 0.37, 0.70);
        anomalous = true;
    }
    // Pre-calculates and answers (generated again, number of |F|² formed).
    std::pair<bool, std::int64_t> Pass()
    {
        // The cell's counters only accumulate, so they are read before the pass and the answer is
        // the difference. BuildCell has to come first, since the cell does not exist until then.
        const std::int64_t generations = cell->GenerationCount, f2 = cell->StructureFactorCount;
        PreCalcule();
        EXPECT_TRUE(Errors().empty());
        return {cell->GenerationCount != generations, cell->StructureFactorCount - f2};
    }
};

TEST_F(PreCalculation, AnUnchangedSecondPassDoesNothing)
{
    BuildCell(NaCl);
    const auto first = Pass();
    EXPECT_TRUE(first.first);
    // A generation forms |F|² exactly once for each record kept in the list.
    EXPECT_EQ(first.second, cell->Reflections->Count());
    // The same script is processed again, so the cell has to recognise equal values and not merely
    // the lack of a new declaration.
    BuildCell(NaCl);
    EXPECT_EQ(Pass(), std::make_pair(false, std::int64_t{0}));
}

TEST_F(PreCalculation, NewDispersionValuesRecomputeOnlyTheStructureFactors)
{
    BuildCell(NaCl);
    Pass();
    // Kept as a number, because the next pass updates |F|² without generating the list again.
    const double before = RecordOf({1, 1, 1})->F2;
    (*atomInfos.Find(17))->Scattering->Values = Dovrakel::Math::Point{0.5, 0.9};  // PreviousValues stay
    // Key 17 is chlorine, the second atom. Its Values now differ from the PreviousValues 0.37 and
    // 0.70, and that must be enough for new structure factors without a new list.
    const auto pass = Pass();
    EXPECT_FALSE(pass.first);
    EXPECT_EQ(pass.second, cell->Reflections->Count());
    EXPECT_NE(RecordOf({1, 1, 1})->F2, before);
    EXPECT_EQ(Atom(1).FPrime, 0.5);
}

TEST_F(PreCalculation, SmallLatticeMovesAddUpToAGeneration)
{
    // The change in length is measured from the last generation and not from the last pass: 5.645
    // and 5.650 are 0.005 and 0.010 away and keep the list, while 5.655 is 0.015 away and renews
    // it, although each step is only 0.005. Measured from pass to pass, a slow drift in a
    // refinement would never renew the list.
    BuildCell(NaClWith("5.640"));
    Pass();
    const double d111 = RecordOf({1, 1, 1})->D;
    for (const char* a : {"5.645", "5.650"}) {
        BuildCell(NaClWith(a));
        const auto pass = Pass();
        EXPECT_FALSE(pass.first) << a;
        EXPECT_EQ(pass.second, cell->Reflections->Count()) << a;  // d and F² follow every move
    }
    // For this reflection d = a/√3, so it grows from 3.256 to 3.262 even though the list was kept.
    EXPECT_GT(RecordOf({1, 1, 1})->D, d111);
    BuildCell(NaClWith("5.655"));  // 0.015 since the generation
    EXPECT_TRUE(Pass().first);
    BuildCell(NaClWith("5.675"));  // 0.02 at once
    EXPECT_TRUE(Pass().first);
}

TEST_F(PreCalculation, TheDRangeRegeneratesBeyondATenthOfAPercent)
{
    BuildCell(NaCl);
    Pass();
    // A change of 0.05 %, below the limit; 1.002 below is 0.2 %.
    data.DMin = 1.0005;
    EXPECT_FALSE(Pass().first);
    data.DMin = 1.002;
    EXPECT_TRUE(Pass().first);
    EXPECT_EQ(cell->DMin, 1.002);
}

TEST_F(PreCalculation, AbsencesAreRemovedButUserReflectionsKept)
{
    BuildCell(NaCl);
    Pass();
    // Indices of mixed parity, as in 1 0 0 and 2 1 0, are extinct in an F lattice, while 2 0 0 is
    // all even and stays.
    EXPECT_EQ(RecordOf({1, 0, 0}), nullptr);
    EXPECT_EQ(RecordOf({2, 1, 0}), nullptr);
    ASSERT_NE(RecordOf({2, 0, 0}), nullptr);

    BuildCell(NaCl + "    REFLECTIONHKL [1 0 0] 1\n");
    Pass();
    const auto record = RecordOf({1, 0, 0});
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsUserCreated());
    // The family of 1 0 0 has the six members ±h00, ±0k0 and ±00l.
    EXPECT_EQ(record->Multiplicity(), 6);
    // The contributions cancel only to rounding, so the test is against a small bound and not
    // zero.
    EXPECT_LT(record->F2, 1e-20);  // the structure factor of an extinct reflection
}

TEST_F(PreCalculation, ASiteSpecificZeroStays)
{
    BuildCell("CELL \"F D -3 M:1\" 5.431\n    SI 0 0 0 1 0.005\n");
    data.DMin = 1.0;
    Pass();
    // For 2 2 2 the atoms at this site cancel, since h+k+l = 6 is not a multiple of 4, but the
    // space group does not forbid the reflection. Only absences the group demands are removed, so
    // the record must be present with |F|² of zero.
    const auto record = RecordOf({2, 2, 2});
    ASSERT_NE(record, nullptr);
    EXPECT_LT(CellMethods::CalculeF2Verify(record->HKL(), &*cell->Atoms, record->D), 1e-20);
    EXPECT_EQ(RecordOf({2, 0, 0}), nullptr);  // d-glide
}

TEST_F(PreCalculation, AUserReflectionIsLinkedToItsFamilyAgainAfterANewList)
{
    BuildCell(NaCl);
    Pass();
    const int generated = cell->Reflections->Count();
    BuildCell(NaCl + "    REFLECTIONHKL [-1 1 1] 2\n");
    Pass();
    const std::shared_ptr<ReflectionHKLUser> u = cell->UserReflections->Get(0);
    // The indices -1 1 1 are equivalent to 1 1 1, which the list already has, so the user
    // reflection is linked to that record and adds none.
    EXPECT_EQ(cell->Reflections->Count(), generated);
    auto record = RecordOf({1, 1, 1});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->link, u.get());
    EXPECT_EQ(cell->Reflections->Get(u->ReflectionKey), record);

    // A generation makes new records without links, so both the link and the stored key have to be
    // set again, and the record must still count as generated.
    data.DMin = 0.9;  // a new list
    EXPECT_TRUE(Pass().first);
    record = RecordOf({1, 1, 1});
    EXPECT_EQ(record->link, u.get());
    EXPECT_FALSE(record->IsUserCreated());
    EXPECT_EQ(cell->Reflections->Get(u->ReflectionKey), record);
}

TEST_F(PreCalculation, AStaleKeyOfAnotherFamilyIsRelinkedInTheSamePass)
{
    BuildCell(NaCl + "    REFLECTIONHKL [1 1 1] 2\n");
    Pass();
    const std::shared_ptr<ReflectionHKLUser> u = cell->UserReflections->Get(0);
    const auto r200 = RecordOf({2, 0, 0});
    // Sets up the stale state by hand: the key now leads to 2 0 0 and the proper record has lost
    // its link. A pass that trusted the key without comparing families would link the reflection
    // to the wrong record.
    for (const auto& [key, record] : Records())
        if (record == r200) u->ReflectionKey = key;
    RecordOf({1, 1, 1})->link = nullptr;
    Pass();
    EXPECT_EQ(r200->link, nullptr);
    EXPECT_EQ(RecordOf({1, 1, 1})->link, u.get());
    EXPECT_EQ(cell->Reflections->Get(u->ReflectionKey), RecordOf({1, 1, 1}));
}

TEST_F(PreCalculation, ALaterReflectionOfALinkedFamilyIsNotUsed)
{
    BuildCell(NaCl + "    REFLECTIONHKL [1 1 1] 2\n    REFLECTIONHKL [-1 1 1] 3\n");
    Pass();
    // The second pass repeats the situation, which is what the check for a single message below
    // depends on.
    Pass();
    const auto first = cell->UserReflections->Get(0), second = cell->UserReflections->Get(1);
    EXPECT_EQ(RecordOf({1, 1, 1})->link, first.get());
    EXPECT_EQ(second->ReflectionKey, NoReflectionKey);
    const std::string line = "REFLECTIONHKL [-1 1 1] (line 5) repeats the family of line 4 and is not used";
    const std::string text = pools.get_TerminalText();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence coincide only if the line was written once.
    EXPECT_EQ(text.find(line), text.rfind(line));  // once per run
}

TEST_F(PreCalculation, ATakenKeyGivesTheNextFreeOne)
{
    BuildCell(NaCl + "    REFLECTIONHKL [1 0 0] 1\n");
    Pass();
    const std::shared_ptr<ReflectionHKLUser> u = cell->UserReflections->Get(0);
    const std::int64_t key = cell->Lattice->CalculeReflectionIndex({1, 0, 0});
    ASSERT_EQ(u->ReflectionKey, key);
    // The user record is replaced under its own key by one of another family, and the reflection's
    // key is reset. The next pass must then find a place for 1 0 0 without overwriting the foreign
    // record.
    cell->Reflections->Remove(key);
    auto other = std::make_shared<ReflectionHKL>();
    other->ownHKL = {7, 7, 7};
    cell->Reflections->Add(key, other);
    u->ReflectionKey = NoReflectionKey;
    Pass();
    EXPECT_EQ(u->ReflectionKey, key + 1);
    EXPECT_TRUE(cell->Reflections->Get(key + 1)->IsUserCreated());
}

TEST_F(PreCalculation, RemovingTheLastUserReflectionUnlinksEverything)
{
    BuildCell(NaCl + "    REFLECTIONHKL [1 1 1] 2\n    REFLECTIONHKL [1 0 0] 1\n");
    Pass();
    const int withUser = cell->Reflections->Count();
    BuildCell(NaCl);
    Pass();
    // The reflection 1 1 1 was only linked to a generated record, while 1 0 0 had a record of its
    // own. Dropping both therefore shortens the list by one.
    EXPECT_EQ(cell->Reflections->Count(), withUser - 1);
    for (const auto& [key, record] : Records()) {
        EXPECT_EQ(record->link, nullptr);
        EXPECT_FALSE(record->IsUserCreated());
    }
}

TEST_F(PreCalculation, WithoutAtomsOnlyUserRecordsExist)
{
    BuildCell("CELL \"F M -3 M\" 5.64\n    REFLECTIONHKL [1 0 0] 1\n    REFLECTIONHKL [2 0 0] 1\n");
    Pass();
    // Without atoms no list is generated, so nothing but the two declared reflections is expected.
    ASSERT_EQ(cell->Reflections->Count(), 2);
    for (const HKLTriple& hkl : {HKLTriple{1, 0, 0}, HKLTriple{2, 0, 0}}) {
        const auto record = RecordOf(hkl);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsUserCreated());
        // For h 0 0 in a cubic cell d = a/h, here 5.64 and 2.82.
        EXPECT_DOUBLE_EQ(record->D, 5.64 / hkl[0]);
        EXPECT_EQ(record->F2, 1.0);
        EXPECT_EQ(record->Multiplicity(), 6);
    }
}

TEST_F(PreCalculation, ALatticeWordWithoutLaueClassListsEveryTriple)
{
    BuildCell("CELL \"RHOMBOHEDRAL\" 5 70\n    FE 0.1 0.2 0.3 1 0.01\n");
    data.DMin = 1.5;
    Pass();
    std::set<HKLTriple> keys;
    for (const auto& [key, record] : Records()) {
        // Without a Laue class no triples are merged into families, so even h k l and its opposite
        // have separate records.
        EXPECT_FALSE(record->HasEquivalentReflections());
        EXPECT_EQ(record->computedMultiplicity, 0);
        keys.insert(record->HKL());
    }
    int inRange = 0;
    // Since |h| ≤ a/d, indices go no higher than 5/1.5 ≈ 3.3, so the range to ±5 misses no triple.
    for (int h = -5; h <= 5; ++h)
        for (int k = -5; k <= 5; ++k)
            for (int l = -5; l <= 5; ++l) {
                const HKLTriple t{h, k, l};
                if (t == HKLTriple{0, 0, 0}) continue;
                const double d = cell->Lattice->CalculeD(t);
                if (d < data.DMin || d > data.DMax) continue;
                ++inRange;
                EXPECT_TRUE(keys.count(t) != 0) << h << " " << k << " " << l;
            }
    // The loop shows that no triple is missing, and the equal counts show that there are none
    // beyond the range.
    EXPECT_EQ(static_cast<int>(keys.size()), inRange);
}

TEST_F(PreCalculation, TakesAnExperimentCarrier)
{
    BuildCell(NaCl);
    Dovrakel::Objects::AllCarriers::CarrierExperimental experiment;
    experiment.CarrierToCalcule.DMin = 1.0;
    experiment.CarrierToCalcule.DMax = 20.0;
    experiment.UseAnomalousScattering = false;
    cell->PreCalculeNode();
    // This overload takes the d range and the anomalous option from the experiment, so the records
    // and the option set in SetUp play no part.
    cell->PreCalcule(experiment);
    ASSERT_TRUE(Errors().empty());
    EXPECT_FALSE(cell->UseAnomalous);
    EXPECT_NE(RecordOf({1, 1, 1}), nullptr);
    EXPECT_EQ(Atom(0).FPrime, 0.0);  // no element record: a cleared one
}

TEST_F(PreCalculation, TimingLinesWhenDetailedAndNotRefining)
{
    pools.set_TerminalDetail(true);
    BuildCell(NaCl);
    Pass();
    // The durations vary, so only their form is matched. The words must agree with the cell's
    // output letter for letter, including the missing space before one bracket.
    const std::regex lines(
        "Cell: Calculando Lattice Parameters \\[\\d+ms\\]\\s+"
        "Cell: Cálculo da multiplicidade dos átomos \\[\\d+ms\\]\\s+"
        "Cell: Cálculo da lista de reflexão e multiplicidade\\[\\d+ms\\]\\s+"
        "Cell: Cálculo dos picos HKL \\[\\d+ms\\]\\s+"
        "Cell: Cáculo total da célula \\[\\d+ms\\]\\s*");
    EXPECT_TRUE(std::regex_search(pools.get_TerminalText(), lines)) << pools.get_TerminalText();

    // While optimizing, a pass must add nothing to the terminal, even with detail switched on.
    pools.set_IsOptimizing(true);
    const std::string before = pools.get_TerminalText();
    Pass();
    EXPECT_EQ(pools.get_TerminalText(), before);
}

}  // namespace
}  // namespace CellTest
