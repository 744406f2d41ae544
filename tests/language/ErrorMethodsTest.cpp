/*
 * Checks how errors are described and printed, and how the messages about misplaced or malformed
 * objects are put together. The code table is compared entry by entry with a full copy kept here,
 * and the same rows give the expected text line of an Error. The message methods turn a word to
 * upper case and ask a class table for its parents and forms; most tests pass a small table of
 * their own. The last test instead installs one for all calls without a table argument, which is
 * shared state and has to be reset afterwards.
 */
#include "language/Error.h"
#include "language/ErrorMethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Dovrakel::Error;
using Dovrakel::Basic::ClassSyntaxRow;
using Dovrakel::Basic::ErrorMethods;
using Dovrakel::Basic::IClassSyntaxLookup;

// One expected entry of the code table together with the text line of an error built from it. The
// line numbers differ from row to row, so a mixed-up line shows in the text.
struct CodeRow
{
    std::int32_t Code;
    std::string_view Description;
    std::int32_t Line;
    std::string_view Text;  // the record's line with reporter Interpreter and detail x
};

// Every code, in the order of the table, with its description letter for letter (typos such
// as "condictions", "determinat", "intervale" and "restrains" included).
const std::vector<CodeRow> kCodes = {
    {1, "Internal exception found", -1, "Line -1, Code 1, Message \"Internal exception found\", Object Interpreter, Detail \"x\""},
    {110, "File not found", 2, "Line 2, Code 110, Message \"File not found\", Object Interpreter, Detail \"x\""},
    {120, "Path file not found", 5, "Line 5, Code 120, Message \"Path file not found\", Object Interpreter, Detail \"x\""},
    {121, "Unassigned working directory", 8, "Line 8, Code 121, Message \"Unassigned working directory\", Object Interpreter, Detail \"x\""},
    {130, "Corrupted file or format not supported", 11, "Line 11, Code 130, Message \"Corrupted file or format not supported\", Object Interpreter, Detail \"x\""},
    {140, "Error in Experimental data File", 14, "Line 14, Code 140, Message \"Error in Experimental data File\", Object Interpreter, Detail \"x\""},
    {150, "Error in Experimental data", 17, "Line 17, Code 150, Message \"Error in Experimental data\", Object Interpreter, Detail \"x\""},
    {210, "", 20, "Line 20, Code 210, Message \"\", Object Interpreter, Detail \"x\""},
    {220, "", 23, "Line 23, Code 220, Message \"\", Object Interpreter, Detail \"x\""},
    {310, "Dovrakel file is empty", 26, "Line 26, Code 310, Message \"Dovrakel file is empty\", Object Interpreter, Detail \"x\""},
    {1110, "The first word not recognized", 29, "Line 29, Code 1110, Message \"The first word not recognized\", Object Interpreter, Detail \"x\""},
    {1111, "Syntax error", 32, "Line 32, Code 1111, Message \"Syntax error\", Object Interpreter, Detail \"x\""},
    {1112, "Indentation error", 35, "Line 35, Code 1112, Message \"Indentation error\", Object Interpreter, Detail \"x\""},
    {1113, "Wrong parental relationship", 38, "Line 38, Code 1113, Message \"Wrong parental relationship\", Object Interpreter, Detail \"x\""},
    {1120, "The object doesn't accept child", 41, "Line 41, Code 1120, Message \"The object doesn't accept child\", Object Interpreter, Detail \"x\""},
    {1131, "Wrong data type in parameter/property", 44, "Line 44, Code 1131, Message \"Wrong data type in parameter/property\", Object Interpreter, Detail \"x\""},
    {1132, "Wrong amount parameters", 47, "Line 47, Code 1132, Message \"Wrong amount parameters\", Object Interpreter, Detail \"x\""},
    {1133, "The object doesn't accept parameter", 50, "Line 50, Code 1133, Message \"The object doesn't accept parameter\", Object Interpreter, Detail \"x\""},
    {1134, "Each parameter/property must have one piece of data and only one piece of data", 53, "Line 53, Code 1134, Message \"Each parameter/property must have one piece of data and only one piece of data\", Object Interpreter, Detail \"x\""},
    {1141, "Properties don't have block", 56, "Line 56, Code 1141, Message \"Properties don't have block\", Object Interpreter, Detail \"x\""},
    {1142, "Some properties can't be assigned simultaneously", 59, "Line 59, Code 1142, Message \"Some properties can't be assigned simultaneously\", Object Interpreter, Detail \"x\""},
    {1143, "A specific object/property must be assigned", 62, "Line 62, Code 1143, Message \"A specific object/property must be assigned\", Object Interpreter, Detail \"x\""},
    {1144, "Some objects/properties can only be assigned under certain condictions", 65, "Line 65, Code 1144, Message \"Some objects/properties can only be assigned under certain condictions\", Object Interpreter, Detail \"x\""},
    {1150, "At least one child/property must be assigned", 68, "Line 68, Code 1150, Message \"At least one child/property must be assigned\", Object Interpreter, Detail \"x\""},
    {1160, "The object/property must be instantiated only once", 71, "Line 71, Code 1160, Message \"The object/property must be instantiated only once\", Object Interpreter, Detail \"x\""},
    {1170, "Wrong amount object/property", 74, "Line 74, Code 1170, Message \"Wrong amount object/property\", Object Interpreter, Detail \"x\""},
    {1210, "Expression error", 77, "Line 77, Code 1210, Message \"Expression error\", Object Interpreter, Detail \"x\""},
    {1220, "Unknown function", 80, "Line 80, Code 1220, Message \"Unknown function\", Object Interpreter, Detail \"x\""},
    {1230, "Wrong number format", 83, "Line 83, Code 1230, Message \"Wrong number format\", Object Interpreter, Detail \"x\""},
    {1240, "Identifier not recognized", 86, "Line 86, Code 1240, Message \"Identifier not recognized\", Object Interpreter, Detail \"x\""},
    {1241, "Reserved internal word", 89, "Line 89, Code 1241, Message \"Reserved internal word\", Object Interpreter, Detail \"x\""},
    {1250, "Internal data not assigned", 92, "Line 92, Code 1250, Message \"Internal data not assigned\", Object Interpreter, Detail \"x\""},
    {2100, "Data dependence not allowed", 95, "Line 95, Code 2100, Message \"Data dependence not allowed\", Object Interpreter, Detail \"x\""},
    {2210, "Data value is NaN", 98, "Line 98, Code 2210, Message \"Data value is NaN\", Object Interpreter, Detail \"x\""},
    {2220, "Data value outside allowed limits", 101, "Line 101, Code 2220, Message \"Data value outside allowed limits\", Object Interpreter, Detail \"x\""},
    {2230, "Data value not allowed", 104, "Line 104, Code 2230, Message \"Data value not allowed\", Object Interpreter, Detail \"x\""},
    {2240, "Data value is infinity", 107, "Line 107, Code 2240, Message \"Data value is infinity\", Object Interpreter, Detail \"x\""},
    {2250, "Parameter/Property can not be refinable", 110, "Line 110, Code 2250, Message \"Parameter/Property can not be refinable\", Object Interpreter, Detail \"x\""},
    {2310, "Wrong array length", 113, "Line 113, Code 2310, Message \"Wrong array length\", Object Interpreter, Detail \"x\""},
    {2320, "Wrong array index", 116, "Line 116, Code 2320, Message \"Wrong array index\", Object Interpreter, Detail \"x\""},
    {2410, "Unrecognized string", 119, "Line 119, Code 2410, Message \"Unrecognized string\", Object Interpreter, Detail \"x\""},
    {2420, "Wrong Enumerator", 122, "Line 122, Code 2420, Message \"Wrong Enumerator\", Object Interpreter, Detail \"x\""},
    {2430, "Wrong amount of function parameters", 125, "Line 125, Code 2430, Message \"Wrong amount of function parameters\", Object Interpreter, Detail \"x\""},
    {2500, "Incoherent data series", 128, "Line 128, Code 2500, Message \"Incoherent data series\", Object Interpreter, Detail \"x\""},
    {3110, "Variable outside the restrains", 131, "Line 131, Code 3110, Message \"Variable outside the restrains\", Object Interpreter, Detail \"x\""},
    {3210, "Variable is NaN", 134, "Line 134, Code 3210, Message \"Variable is NaN\", Object Interpreter, Detail \"x\""},
    {3300, "Variable assigned more than once", 137, "Line 137, Code 3300, Message \"Variable assigned more than once\", Object Interpreter, Detail \"x\""},
    {3320, "Variable with recursive dependence", 140, "Line 140, Code 3320, Message \"Variable with recursive dependence\", Object Interpreter, Detail \"x\""},
    {3330, "Variable not attributed", 143, "Line 143, Code 3330, Message \"Variable not attributed\", Object Interpreter, Detail \"x\""},
    {4110, "Missing specific object", 146, "Line 146, Code 4110, Message \"Missing specific object\", Object Interpreter, Detail \"x\""},
    {4120, "Missing specific data", 149, "Line 149, Code 4120, Message \"Missing specific data\", Object Interpreter, Detail \"x\""},
    {4130, "Data outside of limits", 152, "Line 152, Code 4130, Message \"Data outside of limits\", Object Interpreter, Detail \"x\""},
    {4210, "Problem in calculating the theoretical diffractogram", 155, "Line 155, Code 4210, Message \"Problem in calculating the theoretical diffractogram\", Object Interpreter, Detail \"x\""},
    {4310, "NonLinearLeastSquare Matrix determinat is zero or NaN", 158, "Line 158, Code 4310, Message \"NonLinearLeastSquare Matrix determinat is zero or NaN\", Object Interpreter, Detail \"x\""},
    {4320, "Unable to calculate derivative", 161, "Line 161, Code 4320, Message \"Unable to calculate derivative\", Object Interpreter, Detail \"x\""},
    {4410, "Two or more intervale are superimposed", 164, "Line 164, Code 4410, Message \"Two or more intervale are superimposed\", Object Interpreter, Detail \"x\""},
    {4420, "Simulation can't have a refinable variable", 167, "Line 167, Code 4420, Message \"Simulation can't have a refinable variable\", Object Interpreter, Detail \"x\""},
};

TEST(ErrorMethods, CodeTableAndTextForm)
{
    const auto table = ErrorMethods::ErrorDescriptions();
    // Stops the test if the sizes differ, since the loop reads both tables with the same index.
    ASSERT_EQ(table.size(), kCodes.size());
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        const CodeRow& row = kCodes[i];
        // The checks below do not name the code themselves; this adds it to the report of a
        // failing one.
        SCOPED_TRACE(row.Code);
        EXPECT_EQ(table[i].Code, row.Code);
        EXPECT_EQ(table[i].Description, row.Description);
        // The lookup by code has to agree with the table entry just compared.
        EXPECT_EQ(ErrorMethods::GetErrorDescription(row.Code), row.Description);
        // The values are given as message, object, detail, line, code, while the text form starts
        // with line and code.
        const Error error{ErrorMethods::GetErrorDescription(row.Code), "Interpreter", "x", row.Line, row.Code};
        EXPECT_EQ(error.ErrorToString(), row.Text);
    }
}

TEST(ErrorMethods, CodesOutsideTheTableHaveNoDescription)
{
    // The list holds near misses such as 1114 and 4421 and both ends of the 32-bit range. An
    // unknown code gives an empty text, as do the listed codes 210 and 220, so an empty
    // description does not prove that a code is unknown. The smallest value is written as a
    // difference because 2147483648 does not fit an int, and the list needs one common type.
    for (std::int32_t code : {0, -1, 2, 999, 1114, 4421, 2147483647, -2147483647 - 1})
        EXPECT_EQ(ErrorMethods::GetErrorDescription(code), "") << code;
}

TEST(Error, TextFormAndSameness)
{
    // Empty fields keep their labels and separators, so the object leaves "Object , Detail".
    const Error blank{"", "", "", 0, 999};
    EXPECT_EQ(blank.ErrorToString(), R"(Line 0, Code 999, Message "", Object , Detail "")");
    // Quotation marks inside the detail are printed as they are, without escapes, so the line
    // can't be split reliably at its quotation marks.
    const Error quoted{"Syntax error", "ArrayDecimal", R"(Syntax Error: "[1 "a"]")", -2147483647 - 1, 1111};
    EXPECT_EQ(quoted.ErrorToString(),
              R"(Line -2147483648, Code 1111, Message "Syntax error", Object ArrayDecimal, Detail "Syntax Error: "[1 "a"]"")");

    // Two errors are the same when line, code, object and detail agree, with letter case counting.
    // The message is left out of the comparison, as the first check shows.
    const Error a{"Indentation error", "Interpreter", "x", 12, 1112};
    EXPECT_TRUE(a.IsSameError(Error{"another message", "Interpreter", "x", 12, 1112}));
    EXPECT_FALSE(a.IsSameError(Error{"Indentation error", "Interpreter", "x", 13, 1112}));
    EXPECT_FALSE(a.IsSameError(Error{"Indentation error", "Interpreter", "x", 12, 1111}));
    EXPECT_FALSE(a.IsSameError(Error{"Indentation error", "interpreter", "x", 12, 1112}));
    EXPECT_FALSE(a.IsSameError(Error{"Indentation error", "Interpreter", "X", 12, 1112}));
}

// A small class table standing in for the real one.
class FakeTable final : public IClassSyntaxLookup
{
public:
    // Keyed by the word in upper case. The transparent comparison lets find take a string_view
    // without building a string first.
    std::map<std::string, ClassSyntaxRow, std::less<>> Rows;
    // Words known as scattering keys, also in upper case; they have no row of their own.
    std::vector<std::string> Keys;
    // Records the words as they arrive at the table, so a test can see what the caller made of its
    // input. It is mutable because the lookup itself is const.
    mutable std::vector<std::string> Asked;

    std::optional<ClassSyntaxRow> GetClassInfo(std::string_view upperWord) const override
    {
        // Noted before the search, so that words without a row are recorded too.
        Asked.emplace_back(upperWord);
        const auto found = Rows.find(upperWord);
        // No row is an answer of its own, distinct from a row with empty lists.
        if (found == Rows.end()) return std::nullopt;
        return found->second;
    }
    bool IsScatteringKey(std::string_view upperWord) const override
    {
        return std::find(Keys.begin(), Keys.end(), upperWord) != Keys.end();
    }
};

// Covers the cases that the messages tell apart: a property, an object without parents, an object
// with two parents and two forms, and the row that stands in for atoms.
FakeTable MakeTable()
{
    FakeTable table;
    // The row holds the name as it is to be printed, the parents, whether it is a property, and
    // the accepted forms.
    table.Rows["CYCLES"] = {"Cycles", {"CALCULATION"}, true, {"Cycles (Integer)"}};
    table.Rows["CALCULATION"] = {"Calculation", {}, false, {}};
    table.Rows["PHASE"] = {"Phase", {"Experimental", "Simulation"}, false, {"Phase", "Phase (String)label"}};
    table.Rows["ATOMSYMBOL"] = {"AtomSymbol", {"Cell"}, false, {"AtomSymbol (Decimal)x", "AtomSymbol (String)label (Decimal)x"}};
    // Neither key has a row, so their messages have to come from another path than those of CYCLES
    // or PHASE.
    table.Keys = {"FE", "FE3+"};
    return table;
}

TEST(ErrorMethods, ObjectsErrorNamesTheParents)
{
    const FakeTable table = MakeTable();
    using Answer = std::pair<std::string, std::int32_t>;
    // The name is printed as the row spells it, whatever the letter case of the input: "cycles"
    // becomes "Cycles" and, further down, "pHaSe" becomes "Phase".
    EXPECT_EQ(ErrorMethods::GetObjectsError("cycles", table), (Answer{"Cycles is a property of CALCULATION", 1113}));
    // With an empty parent list the message says that the object can't be a child at all, still
    // under code 1113.
    EXPECT_EQ(ErrorMethods::GetObjectsError("calculation", table), (Answer{"Calculation can't be child of other object", 1113}));
    EXPECT_EQ(ErrorMethods::GetObjectsError("pHaSe", table), (Answer{"Phase can be child of Experimental, Simulation", 1113}));
    EXPECT_EQ(ErrorMethods::GetObjectsError("foo", table), (Answer{R"(Unrecognized object or property: "foo")", 1110}));
    // An unknown word is quoted as it was typed, even though the search uses upper case; the check
    // below sees "FOO" arrive at the table.
    EXPECT_EQ(ErrorMethods::GetObjectsError("FoO", table), (Answer{R"(Unrecognized object or property: "FoO")", 1110}));
    EXPECT_EQ(table.Asked.back(), "FOO");
}

// A keyword of another level that the class table has no row for, placed by the indentation
// under an object that does not take it: said so, with the objects that may hold it. A class
// word keeps its own text, and a word of no level stays unrecognized (with its control
// characters written out).
TEST(ErrorMethods, MisplacedKeywordNamesWhereItBelongs)
{
    FakeTable table = MakeTable();
    // FunctionLike gets no row itself. The message about it takes the allowed parents from this
    // row, so without the row there would be nothing to list.
    table.Rows["FUNCTION"] = {"Function", {"Experimental", "Data"}, false, {}};
    const std::string_view added[] = {"FUNCTIONLIKE"};
    // Ties the added word to the class whose parents it shares. This is registered with
    // ErrorMethods and not in the local table.
    ErrorMethods::AddChildWords(added, "Function");
    // A word, the object the indentation puts it under, and the expected message with its code. An
    // empty parent means the top level.
    struct Case {
        const char* word;
        const char* parent;
        std::pair<std::string, std::int32_t> answer;
    };
    // Fe has no row but is a scattering key, so it is called an atom that belongs under Cell.
    // Phase has a row and keeps the ordinary text without the indentation part. In the last case
    // the input holds a real escape character, while the raw string expects the four characters
    // \x1b in its place.
    const Case cases[] = {
        {"Fe", "PHASE", {"The indentation places Fe under PHASE, but an atom may only stand under Cell", 1113}},
        {"FE3+", "", {"The indentation places FE3+ at the top level, but an atom may only stand under Cell", 1113}},
        {"FunctionLike", "POLYNOMIAL",
         {"The indentation places FunctionLike under POLYNOMIAL, but it may only stand under Experimental, Data", 1113}},
        {"Phase", "CELL", {"Phase can be child of Experimental, Simulation", 1113}},
        {"foo", "CELL", {R"(Unrecognized object or property: "foo")", 1110}},
        {"fo\x1b[31mo", "CELL", {R"(Unrecognized object or property: "fo\x1b[31mo")", 1110}},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorMethods::GetObjectsError(c.word, c.parent, table), c.answer) << c.word;
}

TEST(ErrorMethods, SyntaxErrorListsTheForms)
{
    const FakeTable table = MakeTable();
    // A heading line comes first, then one line per form; each ends with "\r\n", the last one
    // included.
    EXPECT_EQ(ErrorMethods::GetSyntaxError("cycles", table), "Correct syntax: \r\nCycles (Integer)\r\n");
    EXPECT_EQ(ErrorMethods::GetSyntaxError("Phase", table), "Correct syntax: \r\nPhase\r\nPhase (String)label\r\n");
    // A class that is known but lists no forms gives an empty text without the heading, unlike an
    // unknown word, which gets the sentence at the end of this test.
    EXPECT_EQ(ErrorMethods::GetSyntaxError("calculation", table), "");
    // Scattering keys share the forms of the ATOMSYMBOL row, in whatever letter case they are
    // written.
    const std::string atom = "Correct syntax: \r\nAtomSymbol (Decimal)x\r\nAtomSymbol (String)label (Decimal)x\r\n";
    EXPECT_EQ(ErrorMethods::GetSyntaxError("fe3+", table), atom);
    EXPECT_EQ(ErrorMethods::GetSyntaxError("Fe", table), atom);
    // "Fe+3" is not the listed key "FE3+": the charge has to be written in the order of the key,
    // or the word counts as unknown.
    EXPECT_EQ(ErrorMethods::GetSyntaxError("Fe+3", table),
              "Syntax information about this object/property has not yet been implemented in this message");
}

TEST(ErrorMethods, AnInstalledTableReplacesTheClassTable)
{
    // A null pointer selects the built-in class table. Setting it first keeps this test
    // independent of what may have been installed before.
    ErrorMethods::SetClassSyntaxLookup(nullptr);
    using Answer = std::pair<std::string, std::int32_t>;
    EXPECT_EQ(ErrorMethods::GetObjectsError("foo"), (Answer{R"(Unrecognized object or property: "foo")", 1110}));
    // The built-in table gives the same answer for this word as the row in MakeTable, so this
    // check alone would not show which table is in use.
    EXPECT_EQ(ErrorMethods::GetObjectsError("cycles"), (Answer{"Cycles is a property of CALCULATION", 1113}));

    const FakeTable table = MakeTable();
    // From here on the calls without a table argument read the local table. It is installed by
    // address, so it must stay alive as long as it is in use.
    ErrorMethods::SetClassSyntaxLookup(&table);
    EXPECT_EQ(ErrorMethods::GetSyntaxError("cycles"), "Correct syntax: \r\nCycles (Integer)\r\n");
    EXPECT_EQ(ErrorMethods::GetObjectsError("foo").second, 1110);
    // Has to happen before the local table goes out of scope, or later calls would read a
    // destroyed object. The checks above are not fatal, so a failing one still lets this line run.
    ErrorMethods::SetClassSyntaxLookup(nullptr);
    // Phase is found in the built-in table again; just the code is compared, not the list of
    // parents.
    EXPECT_EQ(ErrorMethods::GetObjectsError("Phase").second, 1113);
}

}  // namespace
