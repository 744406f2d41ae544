/*
 * Takes over the parts of one syntax row and refuses a row without a word.
 */
#include "language/ClassInfo.h"

#include <stdexcept>

namespace Dovrakel::Basic {

ClassInfo::ClassInfo(std::string objectClass, std::vector<std::string> parents, bool isProperty,
                     std::vector<DeclarationInfo> declarations)
    : objectClass_(std::move(objectClass)),
      parents_(std::move(parents)),
      isProperty_(isProperty),
      declarations_(std::move(declarations))
{
    // Tests the member, since the parameter has already been moved from here.
    if (Plinthos::IsBlank(objectClass_)) throw std::invalid_argument("Object class cannot be null or whitespace.");
}

}  // namespace Dovrakel::Basic
