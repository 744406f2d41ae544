#pragma once
// The report writer of one kind of results record: the record's text.

#include <string>

namespace Dovrakel::Results::Text {

template <class T>
class IResultsText {
public:
    virtual ~IResultsText() = default;
    // A null record is an ArgumentException naming "iresults".
    virtual std::string GetResultText(const T* record) const = 0;
};

}  // namespace Dovrakel::Results::Text
