// Matching object lines against alternative signatures: type inference,
// widening, the repeated tail, the count check, reuse and restart across
// builds, and the tables of the chosen signature.

#include <gtest/gtest.h>

#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyDecimal.h"
#include "ObjectFixtures.h"

namespace ObjectsTest {
namespace {

// A class whose signatures and parameter tables are given per instance.
class Sig final : public ObjectBase {
public:
    // The tables are held by value, so objects of this one class can follow different signatures.
    // The tests pass them as the trailing arguments of ObjectBase::Create. A table left out stays
    // empty and is then reported as absent by the overrides below.
    Sig(std::optional<SignatureTable> types, ParameterTable<BoundEntry> min = {},
        ParameterTable<ValueEntry> possibilities = {}, ParameterTable<DependenceEntry> masks = {})
        : types_(std::move(types)), min_(std::move(min)), possibilities_(std::move(possibilities)),
          masks_(std::move(masks))
    {
    }
    // The pointer leads into this object and must not outlive it. Without a table the result is
    // null, while a present table with no rows would still give a non-null pointer.
    const SignatureTable* ParametersType() const override { return types_ ? &*types_ : nullptr; }
    // An empty table counts as no table. A table holding one null row is not empty and is handed
    // on, which the null-row case of the tables test depends on.
    const ParameterTable<BoundEntry>* ParameterMin() const override { return min_.empty() ? nullptr : &min_; }
    const ParameterTable<ValueEntry>* ParameterPossibilities() const override
    {
        return possibilities_.empty() ? nullptr : &possibilities_;
    }
    const ParameterTable<DependenceEntry>* ParameterDependences() const override
    {
        return masks_.empty() ? nullptr : &masks_;
    }

    // The parameter types in line order, "-" without a parameter list.
    std::string Types() const
    {
        // The dash keeps a missing list apart from an existing but empty one, which would give an
        // empty text.
        if (!Parameters) return "-";
        std::string text;
        for (const auto& p : *Parameters) {
            if (!text.empty()) text += ' ';
            // The name comes from the object that was built, not from the signature, so widening
            // becomes visible: "Sig 3" against a decimal signature gives "Decimal".
            text += Dovrakel::Enumerators::GetName(PropertyBase::GetType(p.get()));
        }
        return text;
    }

private:
    std::optional<SignatureTable> types_;
    ParameterTable<BoundEntry> min_;
    ParameterTable<ValueEntry> possibilities_;
    ParameterTable<DependenceEntry> masks_;
};

// This text ends the 1131 and 1132 messages expected below. The tests that expect it hold a
// FixtureTable while they run; the tests of this file without one expect no syntax text.
const std::string SigSyntax = "Correct syntax: \r\nSig number\r\n";

// Wraps one list of types as a present signature, so that a table can mix it with std::nullopt,
// the null signature.
Signature Row(std::vector<PropertyType> types) { return Signature(std::move(types)); }

// A refused token and a short line are told apart. A token that fits nowhere sets
// IsErrorParameters, while a line that merely ends too early gets error 1132 with the flag still
// false. A surplus token also gives 1132, but with the flag set.
TEST(ParameterSignatures, MatchingCases)
{
    FixtureTable table;
    // MoreOfLast is not a type of its own: it repeats the type before it. Row({D, M}) therefore
    // takes the five numbers of "Sig 1 2 3 4 5" as five decimals.
    const auto D = PT::Decimal, I = PT::Integer, S = PT::String, B = PT::Boolean, E = PT::Enumerator,
               AD = PT::ArrayDecimal, AI = PT::ArrayInteger, M = PT::MoreOfLast;
    struct Case {
        const char* name;
        std::optional<SignatureTable> table;
        std::string line;
        // Objects built before a failing token stay in the list: "Sig 1 2" against a single
        // decimal still shows "Decimal".
        std::string types;  // of the parameter objects
        // This is -1 when no signature fits, and also when the null signature is taken, although
        // that row stands at index 0 of its table.
        int index;          // IndexParametersType
        bool isError;       // IsErrorParameters
        // A row holds the line in the source text, the error number, the word and the message, in
        // that order.
        std::vector<ErrorRow> errors;
    };
    // For "Sig 1.5 2.5" against one or three decimals, the second token rules out the first row.
    // The second row is left but wants three, so the result is 1132 and index -1. A malformed
    // token takes in the rest of the line, as the quoted "5) 3" shows. The untyped "[a 2]" gives
    // 1131 where a signature still has a place for it and 1132 beyond the last place.
    const std::vector<Case> cases = {
        {"no signatures, no tokens", std::nullopt, "Sig", "-", -1, false, {}},
        {"no signatures, a token", std::nullopt, "Sig 1", "-", -1, true, {{1, 1133, "Sig", ""}}},
        {"null signature chosen for an empty line", SignatureTable{std::nullopt, Row({D})}, "Sig", "-", -1, false, {}},
        {"the one-decimal signature", SignatureTable{std::nullopt, Row({D})}, "Sig 1.5", "Decimal", 1, false, {}},
        {"too few for the only signature left", SignatureTable{Row({D}), Row({D, D, D})}, "Sig 1.5 2.5",
         "Decimal Decimal", -1, false, {{1, 1132, "Sig", SigSyntax}}},
        {"five repeats", SignatureTable{Row({D, M})}, "Sig 1 2 3 4 5", "Decimal Decimal Decimal Decimal Decimal", 0,
         false, {}},
        {"integer widened to decimal", SignatureTable{Row({D})}, "Sig 3", "Decimal", 0, false, {}},
        {"no narrowing of a decimal", SignatureTable{Row({I})}, "Sig 1.5", "-", -1, true, {{1, 1131, "Sig", SigSyntax}}},
        {"integer kept where a signature takes it", SignatureTable{Row({I}), Row({D})}, "Sig 3", "Integer", 0, false, {}},
        {"decimal takes the decimal signature", SignatureTable{Row({I}), Row({D})}, "Sig 3.5", "Decimal", 1, false, {}},
        {"integer array widened", SignatureTable{Row({AD})}, "Sig [1 2]", "ArrayDecimal", 0, false, {}},
        {"integer array kept", SignatureTable{Row({AI}), Row({AD})}, "Sig [1 2]", "ArrayInteger", 0, false, {}},
        {"decimal array", SignatureTable{Row({AI}), Row({AD})}, "Sig [1.5 2]", "ArrayDecimal", 1, false, {}},
        {"a data extreme in any case", SignatureTable{Row({AD})}, "Sig XMax", "ArrayDecimal", 0, false, {}},
        {"enumerator and boolean", SignatureTable{Row({E, B})}, "Sig damping TRUE", "Enumerator Boolean", 0, false, {}},
        {"surplus token", SignatureTable{Row({D})}, "Sig 1 2", "Decimal", -1, true, {{1, 1132, "Sig", SigSyntax}}},
        {"integer-array count compared too", SignatureTable{Row({D, AI})}, "Sig 1", "Decimal", -1, false,
         {{1, 1132, "Sig", SigSyntax}}},
        {"text then repeats", SignatureTable{Row({S, D, M})}, "Sig \"a\" 1 2 3", "String Decimal Decimal Decimal", 0,
         false, {}},
        // The repeated type is taken at any position, but the count check still wants the text.
        {"repeats without the text", SignatureTable{Row({S, D, M})}, "Sig 1 2", "Decimal Decimal", -1, false,
         {{1, 1132, "Sig", SigSyntax}}},
        {"second alternative", SignatureTable{Row({D, M}), Row({S, D, M})}, "Sig \"a\" 1", "String Decimal", 1, false,
         {}},
        {"malformed token", SignatureTable{Row({D, M})}, "Sig 1 5) 3", "Decimal", -1, true,
         {{1, 1131, "Sig",
           "Error: \"5) 3\"\r\nThere is a close parenthesis ) without a open parenthesis\r\n" + SigSyntax}}},
        {"malformed token, brackets balanced", SignatureTable{Row({D})}, "Sig f(x) 2", "-", -1, true,
         {{1, 1131, "Sig", "Error: \"f(x) 2\"\r\n" + SigSyntax}}},
        {"untyped token where a parameter may stand", SignatureTable{Row({AD})}, "Sig [a 2]", "-", -1, true,
         {{1, 1131, "Sig", SigSyntax}}},
        {"untyped token beyond every signature", SignatureTable{Row({D})}, "Sig 1 [a 2]", "Decimal", -1, true,
         {{1, 1132, "Sig", SigSyntax}}},
    };
    for (const Case& c : cases) {
        auto pools = NewPools();
        auto sig = ObjectBase::Create<Sig>(ReadOne(*pools, c.line + "\n"), false, c.table);
        EXPECT_EQ(sig->Types(), c.types) << c.name;
        EXPECT_EQ(sig->IndexParametersType, c.index) << c.name;
        EXPECT_EQ(sig->IsErrorParameters, c.isError) << c.name;
        EXPECT_EQ(Errors(*pools), c.errors) << c.name;
    }
}

// The three builds share one object and one set of pools. Identity is checked by address, because
// equal types and values would not reveal that an object had been replaced.
TEST(ParameterSignatures, ParametersAreReusedAcrossBuildsAndRebuiltOnATypeChange)
{
    const SignatureTable table{Row({PT::Decimal, PT::MoreOfLast}), Row({PT::String})};
    auto pools = NewPools();
    auto sig = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig 1.5 2.5 3.5\n"), false, table);
    const PropertyBase* first = sig->Parameters->at(0).get();
    // The cast to a reference throws if the parameter is not a PropertyDecimal, so it checks the
    // type as well. Both pointers are plain observers and keep nothing alive.
    const Node* node = dynamic_cast<const PropertyDecimal&>(*first).Value.get();

    sig->Update(ReadOne(*pools, "Sig 4.5\n"));  // lost tokens lose their objects
    // A wrong count ends the test here, before the element checks that rely on it.
    ASSERT_EQ(sig->Parameters->size(), 1u);
    EXPECT_EQ(sig->Parameters->at(0).get(), first);
    EXPECT_EQ(dynamic_cast<const PropertyDecimal&>(*first).Value.get(), node);
    // The old node now carries the new text, 4.5 instead of 1.5, so it was refilled in place and
    // not replaced.
    EXPECT_EQ(node->Text, "4.5");

    sig->Update(ReadOne(*pools, "Sig \"s\"\n"));  // a string where the first signature wants a decimal...
    EXPECT_EQ(sig->Types(), "String");             // ...is matched again from scratch
    EXPECT_EQ(sig->IndexParametersType, 1);
    // The list covers all three builds, so the mismatch that started the new matching must leave
    // no error behind.
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});
}

// An existing String parameter meets a decimal, and the new matching finds no complete signature
// either. This adds 1133 to the 1132 that the same kind of line gives on a first build. The
// parameter in the 1133 text is counted from 1.
TEST(ParameterSignatures, TypeChangeThatCannotBeMatchedAgain)
{
    FixtureTable fixtureRows;
    const SignatureTable table{Row({PT::String, PT::Decimal, PT::MoreOfLast})};
    auto pools = NewPools();
    auto sig = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig \"s\" 1.5\n"), false, table);
    sig->Update(ReadOne(*pools, "Sig 1.5 2.5\n"));
    // The token loop ends; the count check then finds the line incomplete.
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{1, 1133, "Sig", "Type required for parameter 1: String"},
                                                     {1, 1132, "Sig", SigSyntax}}));
    // Two errors are reported, yet the flag stays false, so it cannot stand in for a look at the
    // error list.
    EXPECT_FALSE(sig->IsErrorParameters);
}

TEST(ParameterSignatures, TablesOfTheChosenSignatureAndTheirRepeatedTail)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Reads back the lower bound stored in each parameter. The list must exist and hold decimals,
    // as the cast throws on another type. A bound of minus infinity, inclusive, means that nothing
    // limits the value from below.
    const auto mins = [](const Sig& sig) {
        std::vector<std::pair<double, bool>> out;
        for (const auto& p : *sig.Parameters) {
            const auto& d = dynamic_cast<const PropertyDecimal&>(*p);
            out.emplace_back(d.Min, d.IsMinInclusive);
        }
        return out;
    };
    const SignatureTable repeated{Row({PT::Decimal, PT::MoreOfLast})};
    // The builds of this test share these pools, so the check for no errors further down speaks
    // for the first four together and must come before the build that reports one.
    auto pools = NewPools();

    // One bound entry bounds the first parameter only.
    auto one = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig 1 2 3\n"), false, repeated,
                                       ParameterTable<BoundEntry>{{{BoundEntry{0, 0, true}}}});
    // A bound entry holds the value, the position and whether the value itself is allowed.
    // Position 0 does not spread to the repeats, although they share its type.
    EXPECT_EQ(mins(*one), (std::vector<std::pair<double, bool>>{{0, true}, {-inf, true}, {-inf, true}}));

    // An entry at the repeated position bounds the whole tail with the last entry.
    auto tail = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig 1 2 3\n"), false, repeated,
                                        ParameterTable<BoundEntry>{{{BoundEntry{0, 0, true}, BoundEntry{5.0, 1, false}}}});
    // Position 1 is where MoreOfLast stands, so parameters 1 and 2 both get 5, exclusive. The
    // values 2 and 3 lie below that without an error, because bounds are stored at build and this
    // test does not run PreCalcule.
    EXPECT_EQ(mins(*tail), (std::vector<std::pair<double, bool>>{{0, true}, {5, false}, {5, false}}));

    // A null row gives every parameter the widest bound.
    auto none = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig 1 2\n"), false, repeated,
                                        ParameterTable<BoundEntry>{std::nullopt});
    EXPECT_EQ(mins(*none), (std::vector<std::pair<double, bool>>{{-inf, true}, {-inf, true}}));

    // Masks: a null mask is the default one.
    const DependenceMask nothing{};
    auto masked = ObjectBase::Create<Sig>(
        ReadOne(*pools, "Sig 1 2\n"), false, repeated, ParameterTable<BoundEntry>{}, ParameterTable<ValueEntry>{},
        ParameterTable<DependenceEntry>{{{DependenceEntry{nothing, 0}, DependenceEntry{std::nullopt, 1}}}});
    EXPECT_EQ(masked->Parameters->at(0)->Dependences, nothing);
    EXPECT_EQ(masked->Parameters->at(1)->Dependences, PropertyBase::DependencesDefault);
    EXPECT_EQ(Errors(*pools), std::vector<ErrorRow>{});

    // One allowed-length entry applies to every parameter of a repeated row.
    auto lengths = ObjectBase::Create<Sig>(ReadOne(*pools, "Sig [1 2 3] [1.5 2]\n"), false,
                                           SignatureTable{Row({PT::ArrayDecimal, PT::MoreOfLast})},
                                           ParameterTable<BoundEntry>{},
                                           ParameterTable<ValueEntry>{{{ValueEntry{std::vector<std::int32_t>{3}, 0}}}});
    // The entry names position 0, but the array at index 1 is the one refused: [1 2 3] has the
    // length 3 and [1.5 2] has 2. Unlike a bound entry, it reaches the repeats. This message
    // counts parameters from 0, and it appears at build, without PreCalcule.
    EXPECT_EQ(Errors(*pools), (std::vector<ErrorRow>{{1, 2310, "Sig", "Parameter number 1 must be array of length 3"}}));
}

// The kind is given directly, so the test covers the choice of type and not the reading of tokens.
TEST(ParameterSignatures, TypeInferenceByTokenKind)
{
    using K = NodeType;
    struct Case {
        K kind;
        const char* text;
        // Null means that no type can be inferred, which is the untyped token of the matching
        // cases.
        std::optional<PropertyType> type;
    };
    // 2147483648 is one above the largest 32-bit integer and so becomes a decimal. One decimal
    // element makes the whole array decimal, and a plain variable inside it leaves the array
    // untyped. Indexing keeps the type of the array: "hkl[0]" is an ArrayInteger. Known words
    // match in any case, and another name such as "alpha" counts as a decimal.
    const std::vector<Case> cases = {
        {K::Number, "12", PT::Integer},          {K::Number, "-7", PT::Integer},
        {K::Number, "2147483648", PT::Decimal},  {K::Number, "1.5E3", PT::Decimal},
        {K::Number, "1.5{2}", PT::Decimal},      {K::Variable, "true", PT::Boolean},
        {K::Variable, "FaLsE", PT::Boolean},     {K::Variable, "marquardt", PT::Enumerator},
        {K::Variable, "ymin", PT::ArrayDecimal}, {K::Variable, "alpha", PT::Decimal},
        {K::VariableImplicit, "$1", PT::Decimal}, {K::Parentheses, "(a+1)", PT::Decimal},
        {K::Array, "[1 2]", PT::ArrayInteger},   {K::Array, "[1.5 2]", PT::ArrayDecimal},
        {K::Array, "[xmin[0] 2]", PT::ArrayDecimal}, {K::Array, "[hkl[1]]", PT::ArrayInteger},
        {K::Array, "[a 2]", std::nullopt},       {K::ArrayIndex, "XMAX[1]", PT::ArrayDecimal},
        {K::ArrayIndex, "xmax[1]", PT::ArrayDecimal}, {K::ArrayIndex, "hkl[0]", PT::ArrayInteger},
        {K::ArrayIndex, "v[1]", std::nullopt},   {K::String, "\"a\"", PT::String},
        {K::Function, "f", std::nullopt},        {K::Wrong, "=", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PropertyBase::DefinePropertyType(c.kind, c.text), c.type) << c.text;
}

}  // namespace
}  // namespace ObjectsTest
