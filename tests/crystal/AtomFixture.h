#pragma once
// A stand-in for the cell that owns atoms, over the data harness's run state: it reads a script
// of variables and one CELL block, makes the variables on the first build, hands each child line of the block to
// the atom construction (reusing the atoms of an earlier build by position, dropping those
// beyond the declared count), and pre-calculates the atoms and their positions as the cell does,
// handing them the cell's metric tensor when one is set.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/AtomConstruction.h"
#include "crystal/AtomPositions.h"
#include "crystal/HallConstructor.h"
#include "crystal/IWyckoffServices.h"
#include "data/DataHarness.h"
#include "interpreter/Reader.h"
#include "language/objects/WordText.h"
#include "spacegroups/Symbols.h"

namespace AtomTest {

using namespace Dovrakel::Objects::Atoms;
using Dovrakel::Crystallography::OperatorArray;
using Dovrakel::Crystallography::SpaceGroupInfo;
using DataTest::ErrorRow;

inline SpaceGroupInfo Row(std::string_view key)
{
    for (const SpaceGroupInfo& row : Dovrakel::Crystallography::Symbols::Table())
        if (row.Key == key) return row;
    ADD_FAILURE() << "no row " << key;
    return {};
}

class AtomFixture : public DataTest::DataHarness {
protected:
    // The cell's space group: its site list and closed operators.
    void SetSpaceGroup(std::string_view key)
    {
        const SpaceGroupInfo row = Row(key);
        sites = row.Wyckoff;
        const auto hall = Dovrakel::Crystallography::HallConstructor::Process(row.Hall);
        operators.emplace(hall.Order);
        Dovrakel::Crystallography::SGMethods::AllPositionsGeneration(*operators, hall);
    }

    // The cell's parameters (angstrom, degrees): the metric tensor the atoms measure their
    // distance from a special position with.
    void SetCell(double a, double b, double c, double alpha, double beta, double gamma)
    {
        const double pi = 3.14159265358979323846;
        const auto cosine = [pi](double degrees) { return degrees == 90.0 ? 0.0 : std::cos(degrees * pi / 180.0); };
        Eigen::Matrix3d g;
        g << a * a, a * b * cosine(gamma), a * c * cosine(beta), a * b * cosine(gamma), b * b,
            b * c * cosine(alpha), a * c * cosine(beta), b * c * cosine(alpha), c * c;
        metric = g;
    }

    // Reads the script and processes the child lines of its CELL block; the count of lines that
    // declared atoms is returned, and lines that are no atom are returned in `others`.
    std::int32_t Build(const std::string& script)
    {
        DataTest::DataHarness::Build(script);  // the variables, on the first build
        if (pools.get_IsCancel()) return 0;
        Dovrakel::Reader reader(pools);
        reader.Read(script);
        std::int32_t count = 0;
        others.clear();
        for (const Dovrakel::ObjectFields& record : reader.Tokens.Objects) {
            if (Dovrakel::Objects::ToUpperAscii(record.Word.value_or("")) != "CELL" || !record.Children) continue;
            for (const Dovrakel::ObjectFields& child : *record.Children) {
                if (!AtomMethods::AtomConstructor(child, atoms, count, sites, services))
                    others.push_back(child.Word.value_or(""));
            }
        }
        if (atoms && atoms->size() > static_cast<std::size_t>(count)) atoms->resize(static_cast<std::size_t>(count));
        return count;
    }

    // One pre-calculation of every atom, the positions rebuilt where they moved.
    void PreCalcule()
    {
        if (!atoms) return;
        for (const auto& atom : *atoms) {
            if (pools.get_IsCancel()) return;
            atom->PreCalculeNode();
            if (metric) atom->SetMetric(*metric);
            atom->PreCalcule(nullptr, nullptr);
            if (atom->PositionsChanged)
                Dovrakel::Crystallography::SGMethods::CalculeAtomsPositions(operators ? &*operators : nullptr, *atom);
        }
    }

    // What the cell does after acting on the flags.
    void ClearFlags()
    {
        for (const auto& atom : *atoms) atom->SiteChanged = atom->PositionsChanged = atom->ScatteringChanged = false;
    }

    AtomBase& Atom(std::size_t i) { return *atoms.value().at(i); }

    std::shared_ptr<IWyckoffServices> services = std::make_shared<WyckoffServices>();
    std::optional<WyckoffList> sites;
    std::optional<OperatorArray> operators;
    std::optional<Eigen::Matrix3d> metric;
    std::optional<AtomMethods::AtomList> atoms;
    std::vector<std::string> others;
};

}  // namespace AtomTest
