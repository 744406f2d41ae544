// The script text services over the lexer: a script text becomes variable
// declarations, hidden variables and the tree of object records.
#pragma once

#include <memory>

#include "language/IDovrakelTextServices.h"

namespace Dovrakel::Objects {

// Holds only the lexer, so every operation depends on its arguments alone and
// may run on any thread.
class DovrakelTextServices final : public IDovrakelTextServices {
public:
    // A null lexer is taken from the shared service container, else a default
    // lexer is created.
    explicit DovrakelTextServices(std::shared_ptr<ProcessCodeBasic::IProcessTextServices> lexer = nullptr);

    std::string TransformVariableImplicit(const std::string& text) const override;
    std::vector<VariableFields> ReadVariableExplicit(const std::string& text, IPools* pools) const override;
    std::vector<VariableFields> ReadVariableImplicit(const std::string& text, IPools* pools) const override;
    std::vector<std::int32_t> GetVarImplicitOffsets(const std::string& text) const override;
    std::vector<ObjectFields> GetObjects(const std::string& text, IPools* pools) const override;

    bool IsInString(const std::string& text, std::int32_t position) const override;
    std::int32_t FindChar(const std::string& text, char character, std::int32_t k) const override;
    void GoBeforeNextWhiteSpace(const std::string& text, std::int32_t& position, bool forward,
                                char stopCharacter) const override;
    std::int32_t SkipCountIdentation(const std::string& text, std::int32_t& position, bool forward,
                                     IndentationKind& kind) const override;
    ProcessCodeBasic::TokenAndKind ProcessParameter(const std::string& text, std::int32_t& position) const override;
    ParameterToken IndexParameter(const std::string& text, std::int32_t& position) const override;

    std::string AddIndexToIdentifier(const std::string& identifier) const override;
    std::string GetIdentifierBase(const std::string& identifier) const override;
    std::int32_t GetIndexFromIdentifier(const std::string& identifier) const override;

private:
    struct RecordEnd;
    class LineLookup;

    std::optional<std::pair<std::int32_t, std::string>> HiddenVariableAt(const std::string& text, std::int32_t at,
                                                                         int counter) const;
    std::optional<VariableFields> DeclarationAt(const std::string& text, std::int32_t equals) const;
    ObjectFields ProcessObject(const std::string& text, std::int32_t& position, IndentationKind& kindInForce,
                               IPools* pools, const LineLookup& lines, RecordEnd& end) const;
    void ReportBlankWord(const std::string& text, std::int32_t at, IPools* pools, const LineLookup& line) const;
    bool IsOutsideCommentAndString(const std::string& text, std::int32_t position) const;

    std::shared_ptr<ProcessCodeBasic::IProcessTextServices> lexer_;
};

}  // namespace Dovrakel::Objects
