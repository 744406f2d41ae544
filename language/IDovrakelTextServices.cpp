/*
 * Supplies a body for each script text operation, and every one of them ends in the same throwing
 * helper. A class that overrides only some operations therefore still compiles and can be created,
 * and a gap shows up when the operation is called. The arguments are left unnamed and unread, so
 * position and kind references keep their values and a null pools pointer makes no difference.
 */
#include "language/IDovrakelTextServices.h"

#include <stdexcept>

namespace Dovrakel::Objects {
namespace {

// The attribute tells the compiler that control does not come back, which lets the callers with a
// result type end without a return statement.
[[noreturn]] void NotImplemented(const char* member)
{
    // Calling the default FindChar gives "IDovrakelTextServices::FindChar is not implemented". The
    // member name is a literal typed at each call, so renaming an operation means changing its
    // literal too.
    throw std::logic_error(std::string("IDovrakelTextServices::") + member + " is not implemented");
}

}  // namespace

std::string IDovrakelTextServices::TransformVariableImplicit(const std::string&) const
{
    NotImplemented("TransformVariableImplicit");
}
std::vector<VariableFields> IDovrakelTextServices::ReadVariableExplicit(const std::string&, IPools*) const
{
    NotImplemented("ReadVariableExplicit");
}
std::vector<VariableFields> IDovrakelTextServices::ReadVariableImplicit(const std::string&, IPools*) const
{
    NotImplemented("ReadVariableImplicit");
}
std::vector<std::int32_t> IDovrakelTextServices::GetVarImplicitOffsets(const std::string&) const
{
    NotImplemented("GetVarImplicitOffsets");
}
std::vector<ObjectFields> IDovrakelTextServices::GetObjects(const std::string&, IPools*) const
{
    NotImplemented("GetObjects");
}
bool IDovrakelTextServices::IsInString(const std::string&, std::int32_t) const { NotImplemented("IsInString"); }
std::int32_t IDovrakelTextServices::FindChar(const std::string&, char, std::int32_t) const
{
    NotImplemented("FindChar");
}
void IDovrakelTextServices::GoBeforeNextWhiteSpace(const std::string&, std::int32_t&, bool, char) const
{
    NotImplemented("GoBeforeNextWhiteSpace");
}
std::int32_t IDovrakelTextServices::SkipCountIdentation(const std::string&, std::int32_t&, bool, IndentationKind&) const
{
    NotImplemented("SkipCountIdentation");
}
ProcessCodeBasic::TokenAndKind IDovrakelTextServices::ProcessParameter(const std::string&, std::int32_t&) const
{
    NotImplemented("ProcessParameter");
}
ParameterToken IDovrakelTextServices::IndexParameter(const std::string&, std::int32_t&) const
{
    NotImplemented("IndexParameter");
}
std::string IDovrakelTextServices::AddIndexToIdentifier(const std::string&) const
{
    NotImplemented("AddIndexToIdentifier");
}
std::string IDovrakelTextServices::GetIdentifierBase(const std::string&) const { NotImplemented("GetIdentifierBase"); }
std::int32_t IDovrakelTextServices::GetIndexFromIdentifier(const std::string&) const
{
    NotImplemented("GetIndexFromIdentifier");
}

}  // namespace Dovrakel::Objects
