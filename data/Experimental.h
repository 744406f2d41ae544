#pragma once
// EXPERIMENTAL: a measured powder pattern, its files checked for point
// order, overlap and range before use.
//
// MINIMAL: see ExperimentalBase.h.

#include "data/ExperimentalBase.h"

namespace Dovrakel::Objects::Data {

class Experimental final : public ExperimentalBase {
public:
    // Initialises the properties and processes the record.
    explicit Experimental(const Dovrakel::ObjectFields& record);

    std::string_view ClassWord() const override { return "EXPERIMENTAL"; }
    // One or more texts: an optional label first, then file names.
    const SignatureTable* ParametersType() const override;
};

}  // namespace Dovrakel::Objects::Data
