// The 16.16 conversions: half away from zero, saturating at the limits, NaN as zero — the
// same numbers as rounding with the mathematics library, which the inline form replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "host/types.h"

namespace {

// Compares host::FloatToFixed with a plain reference built on std::round, first on hand-picked
// edge values and then on 200000 seeded random ones. The reference scales by 65536, rounds, and
// clamps before converting to an integer.
host::ASFixed Reference(double value) {
    // NaN has to leave first: it fails both limit comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    const double scaled = std::round(value * 65536.0);
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<host::ASFixed>(scaled);
}

TEST(FixedPoint, RoundsAndSaturatesAsTheLibraryRound) {
    const double inf = std::numeric_limits<double>::infinity();
    // Scaled by 65536, 2147483646.5 rounds up to the maximum, while its neighbour toward zero
    // gives 2147483646. The value just below 0.5 must give 0, though adding 0.5 and taking the
    // floor would give 1.
    const double cases[] = {0.0,
                            -0.0,
                            0.5 / 65536,
                            -0.5 / 65536,
                            1.5 / 65536,
                            -1.5 / 65536,
                            std::nextafter(0.5, 0.0) / 65536,
                            12.25,
                            -12.25,
                            32767.99999,
                            2147483646.5 / 65536,
                            std::nextafter(2147483646.5, 0.0) / 65536,
                            -2147483647.5 / 65536,
                            std::nextafter(-2147483647.5, 0.0) / 65536,
                            32768.0,
                            -32768.0,
                            -32769.0,
                            1e300,
                            -1e300,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::denorm_min()};
    for (double v : cases) EXPECT_EQ(host::FloatToFixed(v), Reference(v)) << v;
    std::mt19937_64 rng(3);
    // The range reaches past ±32768, so some draws saturate.
    std::uniform_real_distribution<double> wide(-40000.0, 40000.0);
    for (int i = 0; i < 200000; ++i) {
        // Values on and next to the halfway points as well as anywhere.
        const double v = i % 2 ? wide(rng) : (std::floor(wide(rng) * 65536) + 0.5) / 65536;
        ASSERT_EQ(host::FloatToFixed(v), Reference(v)) << v;
    }
    // -12.25 * 65536 is the whole number -802816, so the round trip loses nothing.
    EXPECT_EQ(host::FixedToFloat(host::FloatToFixed(-12.25)), -12.25f);
}

}  // namespace
