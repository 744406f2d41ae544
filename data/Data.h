#pragma once
// The data objects created bare and then initialised and processed by the
// builder: DATA (a measured pattern read from XYE files) and DATASIMULATION
// (a simulated pattern written as XYE files).
//
// MINIMAL until the data subsystem fills them (see DataXYE.h); the full
// constructors also make the experiment carrier and the XYE text reader.

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

class Data final : public DataXYE {
public:
    Data() : DataXYE(nullptr) {}
    std::string_view ClassWord() const override { return "DATA"; }
};

class DataSimulation final : public DataXYE {
public:
    DataSimulation() : DataXYE(nullptr) {}
    std::string_view ClassWord() const override { return "DATASIMULATION"; }
};

}  // namespace Dovrakel::Objects::Data
