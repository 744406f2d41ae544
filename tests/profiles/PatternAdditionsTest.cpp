// Peaks recorded as additions and made later, a range of points at a time,
// give the pattern of the peaks added directly, to the bit, however the
// points are shared out: every route of the transfers onto the data grid,
// overlapping peaks, a pattern that is not zero to begin with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profiles/PatternAdditions.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

using Complex = std::complex<double>;

// How a peak is drawn.
enum class Kind {
    Offsets,       // sampled on the numerical-convolution grid
    Fft,           // a smooth peak on the FFT grid
    NarrowFft,     // narrower than a data step: its drawn area is corrected afterwards
    NegativeLobe,  // a profile that dips below zero beside the peak
};

struct Drawn {
    Kind kind;
    double x0;
    double scale;
};

class RecordedPeaks : public ::testing::Test {
protected:
    Experiment experiment;
    const CarrierExperimental& e = *experiment.carrier;
    const std::vector<double>& x = experiment.X();

    std::unique_ptr<ProfileInfo> Profile(const Drawn& peak) const
    {
        auto info = Record(e, peak.x0);
        ProfileBase::getCenter(e, *info);
        if (peak.kind == Kind::Offsets) {
            for (double dx : e.OffsetGrid) info->Y.push_back(Gauss(dx - 0.003, 0.1));
            return info;
        }
        info->YFT.Resize(e.SGrid.size());
        for (std::size_t m = 0; m < e.SGrid.size(); ++m) {
            const double u = e.SGrid[m] * info->DS2X;
            const double v = peak.kind == Kind::Fft         ? Gauss(u, 0.12)
                             : peak.kind == Kind::NarrowFft ? Gauss(u, 0.0004)
                                                            : Gauss(u, 0.1) - 0.3 * Gauss(u + 0.25, 0.1);
            info->YFT[m] = {v, 0.0};
        }
        return info;
    }

    template <class Target>
    void Draw(Target& target, const Drawn& peak) const
    {
        auto info = Profile(peak);
        const double cutoff = 1e-3 * peak.scale;
        if (peak.kind == Kind::Offsets)
            ProfileMethods::TransposeXNC2X(target, x, e.OffsetGrid, *info, peak.scale, cutoff, e);
        else
            ProfileMethods::TransposeFT2X(target, x, e.SGrid, *info, e, peak.scale, cutoff,
                                          peak.kind == Kind::NegativeLobe);
    }

    // A background whose sums with the peaks round differently in another order.
    std::vector<double> Background() const
    {
        std::vector<double> y(x.size());
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 10.0 + 1.0 / (1.0 + static_cast<double>(i % 7));
        return y;
    }
};

TEST_F(RecordedPeaks, MadeInRangesTheyGiveTheDirectSumToTheBit)
{
    // Overlapping peaks of every kind, the pattern's first point among them;
    // the narrow peaks add twice into their points (drawn, then corrected),
    // so the order of a record's additions shows in the sums.
    const std::vector<Drawn> peaks{
        {Kind::Offsets, 30.0, 3.0},        {Kind::Fft, 30.0137, 1.7},        {Kind::NarrowFft, 30.0043, 0.9}, {Kind::NarrowFft, 30.0132, 0.7},
        {Kind::NarrowFft, 30.0237, 1.3},   {Kind::NarrowFft, 30.0318, 2.9},   {Kind::NarrowFft, 30.0411, 0.37},
        {Kind::NegativeLobe, 30.05, 40.0}, {Kind::Offsets, 29.9871, 1e-3},   {Kind::Fft, x.front(), 2.0},
        {Kind::NegativeLobe, 29.93, 7.0},  {Kind::Offsets, x.back() - 0.02, 5.0},
    };
    std::vector<double> direct = Background();
    std::span<double> pattern(direct);
    for (const Drawn& peak : peaks) Draw(pattern, peak);

    // One record per peak, as the reflections of a phase keep them.
    std::vector<PatternAdditions> records(peaks.size());
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        records[p].set_Segment(0);
        Draw(records[p], peaks[p]);
        EXPECT_FALSE(records[p].empty()) << p;
    }
    const std::size_t n = x.size();
    for (const std::size_t pieces : {std::size_t{1}, std::size_t{7}, n}) {
        SCOPED_TRACE(std::to_string(pieces) + " ranges");
        std::vector<double> replayed = Background();
        // Passing by the records that do not reach a range changes nothing.
        std::vector<double> reached = Background();
        // The ranges in reverse order: no range depends on another.
        for (std::size_t k = pieces; k-- > 0;) {
            const std::size_t from = n * k / pieces;
            const std::size_t to = n * (k + 1) / pieces;
            for (const PatternAdditions& record : records) {
                record.Replay(0, from, to, replayed.data());
                if (record.Reach().Reaches(0, from, to)) record.Replay(0, from, to, reached.data());
            }
        }
        for (const std::vector<double>* y : {&replayed, &reached}) {
            EXPECT_EQ(std::memcmp(y->data(), direct.data(), n * sizeof(double)), 0);
            for (std::size_t i = 0; i < n; ++i)
                if ((*y)[i] != direct[i]) {
                    ADD_FAILURE() << "point " << i << ": " << (*y)[i] << " instead of " << direct[i];
                    break;
                }
        }
    }
    // A record reaches no other segment, and none reaches an empty range.
    for (const PatternAdditions& record : records) {
        EXPECT_FALSE(record.Reach().Reaches(1, 0, n));
        EXPECT_FALSE(record.Reach().Reaches(0, 5, 5));
    }

    // Additions of another segment are not made, and a cleared record makes none.
    std::vector<double> untouched = Background();
    for (const PatternAdditions& record : records) record.Replay(1, 0, n, untouched.data());
    records[0].Clear();
    records[0].Replay(0, 0, n, untouched.data());
    EXPECT_EQ(untouched, Background());
    EXPECT_FALSE(records[0].Reach().Reaches(0, 0, n));
}

// A record that held many drawings and is fitted to one it holds later
// makes that one's additions to the bit, and goes on recording after.
TEST_F(RecordedPeaks, AFittedRecordMakesWhatItHolds)
{
    const Drawn narrow{Kind::NarrowFft, 30.0132, 0.7};
    const Drawn after{Kind::Offsets, 30.0, 3.0};
    PatternAdditions record;
    record.set_Segment(0);
    for (int copy = 0; copy < 8; ++copy)
        for (const Drawn& peak : {Drawn{Kind::Fft, 30.0137, 1.7}, Drawn{Kind::NegativeLobe, 30.05, 40.0}})
            Draw(record, peak);
    const std::size_t wide = record.Count();
    record.Clear();
    Draw(record, narrow);
    ASSERT_GT(wide, 2 * record.Count() + 256);
    record.Fit();
    Draw(record, after);

    std::vector<double> direct = Background();
    std::span<double> pattern(direct);
    Draw(pattern, narrow);
    Draw(pattern, after);
    std::vector<double> replayed = Background();
    record.Replay(0, 0, x.size(), replayed.data());
    EXPECT_EQ(std::memcmp(replayed.data(), direct.data(), x.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace ProfilesTest
