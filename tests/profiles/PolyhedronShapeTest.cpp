// The size distribution's shape coefficients of the cube, the tetrahedron and
// the octahedron against the closed forms that the exact common volume of each
// solid and its translate confirms (tools/gen_polyhedron_shape_reference.py).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/SizeDistribution.h"

namespace {

using Dovrakel::Objects::Profiles::SizeDistribution;
using EP = Dovrakel::Enumerators::EnumeratorProperty;

struct ShapeRow {
    std::string shape;
    std::array<std::int32_t, 3> hkl;
    std::array<double, 5> c;
};

std::vector<ShapeRow> ShapeReference()
{
    std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/profiles/polyhedron_shape_reference.tsv");
    std::vector<ShapeRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("shape", 0) == 0) continue;
        std::istringstream fields(line);
        ShapeRow r;
        fields >> r.shape >> r.hkl[0] >> r.hkl[1] >> r.hkl[2];
        for (double& c : r.c) fields >> c;
        rows.push_back(r);
    }
    return rows;
}

EP ShapeOf(const std::string& name)
{
    if (name == "Cube") return EP::Cube;
    if (name == "Tetrahedron") return EP::Tetrahedron;
    return EP::Octahedron;
}

// Along [111] the octahedron's common volume falls with the slope of its
// projected area over its volume, −1.837, where the apex row's neighbour gave
// −1.633; (221), (322) and (543) leave the apex cone as well.
TEST(PolyhedronShapes, CoefficientsEqualTheExactCommonVolume)
{
    const auto rows = ShapeReference();
    ASSERT_EQ(rows.size(), 21u);
    for (const ShapeRow& r : rows) {
        SCOPED_TRACE(r.shape + " " + std::to_string(r.hkl[0]) + " " + std::to_string(r.hkl[1]) + " " +
                     std::to_string(r.hkl[2]));
        const std::array<double, 5> c = SizeDistribution::ShapeCoefficients(ShapeOf(r.shape), r.hkl);
        for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], r.c[i], 1e-12) << "c" << i;
    }
}

}  // namespace
