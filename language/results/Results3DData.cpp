#include "language/results/Results3DData.h"

#include "foundation/ContainerExceptions.h"

namespace Dovrakel::Results {

Results3DData::Results3DData(SphericalFunction sphericalFunction) : function_(std::move(sphericalFunction))
{
    if (!function_)
        throw Plinthos::DependencyInjection::ArgumentException("Value cannot be null. (Parameter 'sphericalFunction')",
                                                               "sphericalFunction");
}

Results3DData::Matrix Results3DData::ToMatrix(const Eigen::Matrix3d& m)
{
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = m(i, j);
    return out;
}

void Results3DData::SetLatticeInfo(const Matrix& lattice, std::uint8_t firstSetting, std::uint8_t secondSetting,
                                   std::shared_ptr<Math::SHJarvinen> harmonics)
{
    lattice_ = lattice;
    firstSetting_ = firstSetting;
    secondSetting_ = secondSetting;
    harmonics_ = harmonics ? std::move(harmonics) : std::make_shared<Math::SHJarvinen>();
}

}  // namespace Dovrakel::Results
