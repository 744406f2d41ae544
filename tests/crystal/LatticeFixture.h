#pragma once
// A run state and the parameter nodes of one lattice, and the reference tables
// of the lattice tests.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crystal/LatticeSystems.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberServices.h"
#include "language/CarrierToCalcule.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Node.h"

namespace LatticeTest {

using namespace Dovrakel::Objects::Crystallography;
using Dovrakel::Crystallography::LatticeSystem;
using Dovrakel::Crystallography::LaueClass;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Nodes::Node;

class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

class LatticeFixture : public ::testing::Test {
protected:
    LatticeFixture()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(), std::make_shared<NoTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
    }

    // A parsed parameter node; "4{0.01}" carries an uncertainty.
    Node* Parameter(const std::string& text)
    {
        auto node = std::make_unique<Node>(&pools);
        node->Process(text, 3);
        node->PreCalculeNode();
        node->CalculeESD(nullptr, nullptr, nullptr);
        nodes.push_back(std::move(node));
        return nodes.back().get();
    }

    Node* Parameter(double value) { return Parameter(Plinthos::Numbers::ShortestText(value)); }

    // A lattice of the system with one node per value, evaluated once.
    std::unique_ptr<LatticeBase> Make(LatticeSystem system, const std::vector<double>& values,
                                      std::uint8_t axisChoice = 0)
    {
        auto lattice = LatticeBase::LatticeConstruct(static_cast<std::uint8_t>(system), pools, 3, axisChoice);
        for (double value : values) lattice->parameterNodes.push_back(Parameter(value));
        lattice->CalculeLatticeParameters();
        return lattice;
    }

    static CarrierToCalcule Range(double dMin, double dMax)
    {
        CarrierToCalcule carrier;
        carrier.DMin = dMin;
        carrier.DMax = dMax;
        return carrier;
    }

    std::vector<Dovrakel::Error> Errors() const { return pools.ErrorsRead(); }

    Dovrakel::Pools pools;
    std::vector<std::unique_ptr<Node>> nodes;
};

// The triples of a reflection dictionary.
inline std::set<HKLTriple> Triples(const ReflectionDictionary& reflections)
{
    std::set<HKLTriple> triples;
    for (const auto& [key, record] : reflections.Snapshot()) triples.insert(record->HKL());
    return triples;
}

inline HKLTriple Opposite(const HKLTriple& t) { return {-t[0], -t[1], -t[2]}; }

inline std::string TripleText(const HKLTriple& t)
{
    return "(" + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + ")";
}

// One group of the Laue reference: the reciprocal-space rotations of its point
// group and the multiplicity of each non-zero triple of [-3, 3]^3.
struct LaueGroup {
    std::string Symbol;
    LatticeSystem System;
    LaueClass Laue;
    std::uint8_t AxisChoice;
    std::vector<std::array<int, 9>> Operators;
    std::vector<int> Multiplicities;  // h slowest, l fastest, (0, 0, 0) left out
};

std::vector<LaueGroup> ReadLaueGroups();

// The images of a triple under a group's rotations and their opposites.
std::set<HKLTriple> Images(const LaueGroup& group, const HKLTriple& t);

}  // namespace LatticeTest
