// The evaluation contexts: construction defaults, the derived FWHM and the
// reflection's text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "language/CarrierAlias.h"
#include "language/CarrierReflection.h"
#include "language/CarrierToCalcule.h"

namespace {

using Dovrakel::Math::CarrierAlias;
using Dovrakel::Math::CarrierAliasProfile;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::CarrierToCalcule;
using Dovrakel::Math::Point;

// Four points with two coordinates each make the eight values. They are tested with isnan because
// NaN compares unequal even to itself.
TEST(CarrierToCalcule, NewCarrierHasAllEightExtremesNaN) {
  const CarrierToCalcule carrier;
  for (const Point& p : {carrier.XMin, carrier.XMax, carrier.YMin, carrier.YMax}) {
    EXPECT_TRUE(std::isnan(p.X));
    EXPECT_TRUE(std::isnan(p.Y));
  }
  // A Point on its own starts at zero, so the NaN values above are set by the carrier and not by
  // Point.
  const Point origin;
  EXPECT_EQ(origin.X, 0.0);
  EXPECT_EQ(origin.Y, 0.0);
}

// Covers an alias with no profile, one with a profile and one given a null profile. Fwhm() is
// worked out at each call through the Profile pointer, so the profile must outlive the alias.
TEST(CarrierAlias, Constructors) {
  const CarrierAlias outside;
  EXPECT_EQ(outside.Profile, nullptr);
  EXPECT_TRUE(std::isnan(outside.X));
  EXPECT_TRUE(std::isnan(outside.XL));
  EXPECT_TRUE(std::isnan(outside.Fwhm()));

  CarrierAliasProfile profile;
  EXPECT_TRUE(std::isnan(CarrierAlias(&profile, 1.0).Fwhm()));  // a holder not yet written
  profile.Fwhm = 0.125;
  // This constructor sets the profile and X but leaves XL at NaN.
  const CarrierAlias atPoint(&profile, 28.5);
  EXPECT_EQ(atPoint.Profile, &profile);
  EXPECT_EQ(atPoint.X, 28.5);
  EXPECT_TRUE(std::isnan(atPoint.XL));
  EXPECT_EQ(atPoint.Fwhm(), 0.125);
  profile.Fwhm = 0.25;  // the holder is read, not copied
  EXPECT_EQ(atPoint.Fwhm(), 0.25);

  // A null profile is accepted: X is still stored, and Fwhm() answers NaN instead of reading
  // through the pointer.
  const CarrierAlias noProfile(nullptr, 3.0);
  EXPECT_EQ(noProfile.X, 3.0);
  EXPECT_TRUE(std::isnan(noProfile.Fwhm()));
}

// A new reflection has no indices and no numbers, so code reading it must test HKL before use and
// expect NaN.
TEST(CarrierReflection, Defaults) {
  const CarrierReflection reflection;
  EXPECT_FALSE(reflection.HKL.has_value());
  EXPECT_TRUE(std::isnan(reflection.XPeak));
  EXPECT_TRUE(std::isnan(reflection.IPeak));
  EXPECT_TRUE(std::isnan(reflection.DReflection));
}

TEST(CarrierReflection, PeakToString) {
  struct Case {
    std::optional<std::array<std::int32_t, 3>> hkl;
    double xPeak;
    std::string expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Whether HKL is set chooses between "Reflection (h k l)" and "Peak". The position is printed
  // with six significant digits and no trailing zeros, so 28.4431234 gives 28.4431. The exponent
  // form is chosen after rounding: 999999.5 becomes 1E+06. Small values stay plain down to
  // exponent -4, as 0.0001234 does, while 0.00001234 prints as 1.234E-05.
  const std::vector<Case> cases = {
      {std::array{1, 0, -2}, 28.4432, "Reflection (1 0 -2) at 28.4432"},
      {std::nullopt, 28.4432, "Peak at 28.4432"},
      {std::array{1, 1, 1}, 28.4431234, "Reflection (1 1 1) at 28.4431"},
      {std::nullopt, 35.123456, "Peak at 35.1235"},
      {std::nullopt, 30.0, "Peak at 30"},
      {std::array{-10, 12, 0}, 120.0000004, "Reflection (-10 12 0) at 120"},
      {std::nullopt, 1234567.0, "Peak at 1.23457E+06"},
      {std::nullopt, 999999.5, "Peak at 1E+06"},
      {std::nullopt, 0.00001234, "Peak at 1.234E-05"},
      {std::nullopt, 0.0001234, "Peak at 0.0001234"},
      {std::nullopt, nan, "Peak at NaN"},
  };
  for (const auto& c : cases) {
    CarrierReflection reflection;
    reflection.HKL = c.hkl;
    reflection.XPeak = c.xPeak;
    EXPECT_EQ(reflection.PeakToString(), c.expected);
  }
}

}  // namespace
