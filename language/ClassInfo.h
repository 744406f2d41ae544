// One row of the class syntax table: a script word (object class or
// property), the words under which it may stand and its statement forms.
// The table only feeds messages; objects validate themselves.
#pragma once

#include <string>
#include <vector>

#include "language/DeclarationInfo.h"

namespace Dovrakel::Basic {

class ClassInfo {
public:
    // Throws std::invalid_argument "Object class cannot be null or whitespace."
    // for a blank objectClass.
    ClassInfo(std::string objectClass, std::vector<std::string> parents, bool isProperty,
              std::vector<DeclarationInfo> declarations);

    // The word as messages print it; looked up ignoring case.
    const std::string& ObjectClass() const { return objectClass_; }
    // Parent words (or descriptive group words), used only in messages.
    const std::vector<std::string>& Parents() const { return parents_; }
    // A property of its parents rather than an object of its own.
    bool IsProperty() const { return isProperty_; }
    // The accepted statement forms, in the order the messages list them.
    const std::vector<DeclarationInfo>& Declarations() const { return declarations_; }

private:
    std::string objectClass_;
    std::vector<std::string> parents_;
    bool isProperty_;
    std::vector<DeclarationInfo> declarations_;
};

}  // namespace Dovrakel::Basic
