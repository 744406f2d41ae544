#pragma once
// The results service registered beside the report writers. Nothing in the
// program asks it for anything yet: it is the registration point for
// operations over results records that are not text.

namespace Dovrakel::Results {

class IResultsServices {
public:
    virtual ~IResultsServices() = default;
};

class ResultsServices final : public IResultsServices {};

}  // namespace Dovrakel::Results
