#pragma once
// PENDING: the construction of the peak-profile terms that a REFLECTIONHKL block may
// hold. Until the peak-profile subsystem provides its ProfileConstruct, no child word is a
// profile term here; then its construction replaces this file and the one call site in
// ReflectionHKLUser.cpp stays as it is.

#include <cstdint>

#include "language/ObjectFields.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Profiles::ProcessProfileMethods {

// For a child record of an owner at `ownerLevel`: when the word is a profile term admitted
// there, makes the term (or processes again the one at position `count`), keeps it in
// `children`, advances `count` and answers true. Here: false for every word.
inline bool ProfileConstruct(const Dovrakel::ObjectFields& /*record*/, ObjectBase::ChildList& /*children*/,
                             std::int32_t& /*count*/, std::int32_t /*ownerLevel*/)
{
    return false;
}

}  // namespace Dovrakel::Objects::Profiles::ProcessProfileMethods
