/*
 * Assembles the complete results report from the main record and registers the report writers in
 * the container. The text runs from the work name and fit figures through the variables, split
 * into explicit and implicit ones, to a section for each data object and experiment, and ends with
 * the script text if there is one. Variables, data objects and experiments are each handed to
 * their own writer, and this code adds the headings, counts, separators and indentation around
 * them.
 */
#include "interpreter/text/ResultsMainText.h"

#include <cstdint>
#include <limits>

#include "interpreter/text/ResultsAtomText.h"
#include "interpreter/text/ResultsFunctionText.h"
#include "interpreter/text/ResultsPhaseText.h"
#include "interpreter/text/ResultsProfileText.h"
#include "interpreter/text/ResultsRadiationText.h"
#include "interpreter/text/ResultsReflectionText.h"
#include "interpreter/text/ResultsTextBase.h"
#include "interpreter/text/ResultsVariableText.h"

namespace Dovrakel::Results::Text {

using Base = ResultsTextBase;

namespace {

// The text with every line end (LF, CR or CR LF) written as CR LF, as every
// line of the results file ends.
std::string WithCrLf(std::string_view text)
{
    // The extra sixteenth is only a first guess at the room for added characters; the string still
    // grows if the lines are short.
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Stepping over the LF of a CR LF pair makes the pair count as one line end; otherwise
            // it would come out as two. "a\r\nb\rc\n" therefore gets exactly three CR LF.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += ResultsTextBase::CrLf;
        } else if (text[i] == '\n') {
            result += ResultsTextBase::CrLf;
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace

ResultsMainText::ResultsMainText(std::shared_ptr<Plinthos::Numbers::INumberServices> numberServices,
                                 std::shared_ptr<IResultsText<ResultsExperimental>> resultsExperimentalText,
                                 std::shared_ptr<IResultsText<ResultsData>> resultsDataText,
                                 std::shared_ptr<IResultsVariableText> resultsVariableText)
    : numberServices_(Base::Resolve(std::move(numberServices), "numberServices")),
      experimentalText_(
          Base::ResolveAs<ResultsExperimentalText>(std::move(resultsExperimentalText), "resultsExperimentalText")),
      dataText_(Base::ResolveAs<ResultsDataText>(std::move(resultsDataText), "resultsDataText", true)),
      variableText_(Base::Resolve(std::move(resultsVariableText), "resultsVariableText"))
{
}

std::string ResultsMainText::GetResultText(const ResultsMain* record) const
{
    Base::ThrowIfNull(record);
    // These figures have no uncertainty, so NaN is passed in its place and the given format
    // applies.
    const auto figure = [this](const char* format, double value) {
        return numberServices_->DoubleResultText(format, value, std::numeric_limits<double>::quiet_NaN());
    };
    const std::string line(Base::CrLf);

    std::string text = "Work name: " + record->WorkName + line;
    text += "Chi²: " + figure("F5", record->Chi2) + ", Rwp: " + figure("F7", record->Rwp) +
            ", Rexp: " + figure("F7", record->Rexp) + ", r²: " + figure("F5", record->R2) + line;
    if (!record->RefinementEnd.empty())
        text += "Refinement: " + record->RefinementEnd + " after " + std::to_string(record->RefinementCycles) +
                " cycles" + line;

    // Both counts are needed before any variable is listed, because they appear in the heading
    // lines. They are independent: a variable can be fitted and implicit at once.
    std::size_t fitted = 0, implicit = 0;
    for (const Math::Nodes::ResultsVariable& variable : record->Variables) {
        if (variable.Fit) ++fitted;
        if (variable.get_Identifier() == "Implicit") ++implicit;
    }
    text += "Total Variables: " + std::to_string(record->Variables.size());
    if (fitted > 0) text += " (" + std::to_string(fitted) + " fitted)";
    text += line;

    // The explicit count is what remains after the implicit ones: 10 variables with 3 implicit
    // give 7. The loop below uses the same identifier test, so heading and list agree.
    text += "Explicites Variables: " + std::to_string(record->Variables.size() - implicit) + line;
    for (const Math::Nodes::ResultsVariable& variable : record->Variables)
        if (variable.get_Identifier() != "Implicit")
            text += Base::Indent(variableText_->GetResultText(&variable)) + line;

    text += "Implicit Variables: " + std::to_string(implicit) + line;
    // Implicit variables get a running number starting at 1, counted over the implicit ones alone
    // and not by their place in the full list.
    std::size_t k = 0;
    for (const Math::Nodes::ResultsVariable& variable : record->Variables)
        if (variable.get_Identifier() == "Implicit")
            text += Base::Indent(std::to_string(++k) + " " + variableText_->GetResultText(&variable)) + line;

    text += "Total experimental points: " + std::to_string(record->TotalPoints()) + line;

    // Each data section, and each experiment after them, is preceded by a separator line. An
    // absent list is passed over without a heading.
    if (record->Datas)
        for (const ResultsData& data : *record->Datas)
            text += Base::Separator() + line + dataText_->GetResultText(&data) + line;
    if (record->Experimentals)
        for (const ResultsExperimental& experimental : *record->Experimentals)
            text += Base::Separator() + line + experimentalText_->GetResultText(&experimental) + line;

    // The script may carry any kind of line end, so it is converted to match the rest of the
    // report. It follows an empty line and a separator, and an absent or empty script leaves out
    // the heading as well.
    if (record->ScriptText && !record->ScriptText->empty())
        text += line + Base::Separator() + line + "Dovrakel text:" + line +
                WithCrLf(*record->ScriptText) + line;

    return ResultsReflectionText::TrimSection(text);
}

// Pairs each record type's writer interface with the concrete class that the constructors above
// insist on when they take a collaborator from the container; registering another class for one of
// those would make their type check fail. The number services and the writer of general records
// are not registered here, so they must be provided separately before a writer that needs them is
// built.
void RegisterResultsReportWriters(Plinthos::DependencyInjection::IContainer& container)
{
    container.RegisterLazySingleton<IResultsVariableText, ResultsVariableText>();
    container.RegisterLazySingleton<IResultsText<ResultsFunction>, ResultsFunctionText>();
    container.RegisterLazySingleton<IResultsText<ResultsAtom>, ResultsAtomText>();
    container.RegisterLazySingleton<IResultsText<ResultsReflection>, ResultsReflectionText>();
    container.RegisterLazySingleton<IResultsText<ResultsProfile>, ResultsProfileText>();
    container.RegisterLazySingleton<IResultsText<ResultsRadiation>, ResultsRadiationText>();
    container.RegisterLazySingleton<IResultsText<ResultsPhase>, ResultsPhaseText>();
    container.RegisterLazySingleton<IResultsText<ResultsData>, ResultsDataText>();
    container.RegisterLazySingleton<IResultsText<ResultsExperimental>, ResultsExperimentalText>();
    container.RegisterLazySingleton<IResultsText<ResultsMain>, ResultsMainText>();
}

}  // namespace Dovrakel::Results::Text
