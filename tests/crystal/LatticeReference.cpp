/*
 * Turns the rows of the Laue reference table into LaueGroup records and applies a group's
 * operators to a triple. The family tests loop over the records and compare each computed family
 * with the resulting set of images. ReadLaueGroups has to consume a row strictly from left to
 * right, since the operator count in the row decides where the multiplicities begin.
 */
#include "LatticeFixture.h"

#include "tests/language/math/ReferenceTable.h"

namespace LatticeTest {

std::vector<LaueGroup> ReadLaueGroups()
{
    std::vector<LaueGroup> groups;
    for (const auto& row : DovrakelTests::ReadReferenceTable("tests/crystal/laue_reference.tsv")) {
        LaueGroup group;
        group.Symbol = row[0];
        group.System = static_cast<LatticeSystem>(std::stoi(row[1]));
        group.Laue = static_cast<LaueClass>(std::stoi(row[2]));
        group.AxisChoice = static_cast<std::uint8_t>(std::stoi(row[3]));
        const int count = std::stoi(row[4]);
        std::size_t field = 5;
        for (int op = 0; op < count; ++op) {
            std::array<int, 9> matrix{};
            for (int& element : matrix) element = std::stoi(row[field++]);
            group.Operators.push_back(matrix);
        }
        // With two operators the matrices fill fields 5 to 22, so the multiplicities start at
        // field 23.
        for (; field < row.size(); ++field) group.Multiplicities.push_back(std::stoi(row[field]));
        groups.push_back(std::move(group));
    }
    return groups;
}

std::set<HKLTriple> Images(const LaueGroup& group, const HKLTriple& t)
{
    std::set<HKLTriple> images;
    for (const auto& m : group.Operators) {
        const HKLTriple image{m[0] * t[0] + m[1] * t[1] + m[2] * t[2], m[3] * t[0] + m[4] * t[1] + m[5] * t[2],
                              m[6] * t[0] + m[7] * t[1] + m[8] * t[2]};
        images.insert(image);
        // The set merges coinciding images, so a triple on a symmetry element yields fewer entries
        // than twice the operator count.
        images.insert(Opposite(image));
    }
    return images;
}

}  // namespace LatticeTest
