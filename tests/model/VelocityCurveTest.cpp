#include "model/VelocityCurve.h"

#include "model/DeviceSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace
{
VelocityCurve BuildFromPoints(const VelocityCurvePoints& points)
{
    VelocityCurve curve;
    curve.fill(0xAA);  // so that a byte left unwritten shows
    BuildVelocityCurve(points.C, points.E, curve);
    return curve;
}

VelocityCurve BuildFor(int speed, int acceleration)
{
    return BuildFromPoints(GetVelocityCurvePoints(speed, acceleration));
}

// The heights of the exact curve, found without any flattening. Byte i comes from the last point
// whose x taken to an integer is at most i, so in the limit from the height where x reaches i + 0.5;
// x rises with t for these control points, so bisection finds that place. Heights are not clamped.
std::array<long, 128> ExactHeights(const VelocityCurvePoints& points)
{
    const auto at = [](double t, double c, double e) { return 3 * t * t * (1 - t) * c + t * t * t * e; };
    std::array<long, 128> heights{};
    for (int i = 1; i < 128; ++i)
    {
        double low = 0;
        double high = 1;
        for (int round = 0; round < 60; ++round)
        {
            const double middle = (low + high) / 2;
            (at(middle, points.C.X, points.E.X) < i + 0.5 ? low : high) = middle;
        }
        heights[i] = std::lround(at(low, points.C.Y, points.E.Y));
    }
    return heights;
}

// Byte 0 is 0, no byte is below the one before, and every byte is within one unit of the exact
// curve held to 0..255 (an own flattening may differ by a unit where a height changes within less
// than a unit of x).
void ExpectFollowsTheExactCurve(const VelocityCurve& curve, const VelocityCurvePoints& points)
{
    const std::array<long, 128> exact = ExactHeights(points);
    EXPECT_EQ(curve[0], 0);
    for (int i = 1; i < 128; ++i)
    {
        EXPECT_GE(curve[i], curve[i - 1]) << "at index " << i;
        EXPECT_NEAR(curve[i], std::clamp(exact[i], 0L, 255L), 1) << "at index " << i;
    }
}

std::string PairName(int speed, int acceleration)
{
    return "speed " + std::to_string(speed) + ", acceleration " + std::to_string(acceleration);
}
}  // namespace

TEST(VelocityCurveTest, ControlPointsFollowSpeedAndAcceleration)
{
    struct Case
    {
        int Speed;
        int Acceleration;
        CurvePoint C;
        CurvePoint E;
    };
    const Case cases[] = {
        {5, 0, {102.4f, 102.4f}, {128.0f, 128.0f}},
        {1, 0, {102.4f, 20.48f}, {128.0f, 25.6f}},
        {10, 0, {102.4f, 204.8f}, {128.0f, 256.0f}},
        {10, 9, {102.4f, -14.08f}, {128.0f, 256.0f}},
        {1, 9, {102.4f, -1.408f}, {128.0f, 25.6f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(PairName(c.Speed, c.Acceleration));
        const VelocityCurvePoints points = GetVelocityCurvePoints(c.Speed, c.Acceleration);
        EXPECT_FLOAT_EQ(points.C.X, c.C.X);
        EXPECT_FLOAT_EQ(points.C.Y, c.C.Y);
        EXPECT_FLOAT_EQ(points.E.X, c.E.X);
        EXPECT_FLOAT_EQ(points.E.Y, c.E.Y);
    }
}

TEST(VelocityCurveTest, WithoutAccelerationTheControlPointsLieOnOneLineThroughTheOrigin)
{
    for (int speed = 1; speed <= 10; ++speed)
    {
        SCOPED_TRACE(PairName(speed, 0));
        const VelocityCurvePoints points = GetVelocityCurvePoints(speed, 0);
        EXPECT_NEAR(points.C.Y / points.C.X, speed / 5.0, 1e-6);
        EXPECT_NEAR(points.E.Y / points.E.X, speed / 5.0, 1e-6);
    }
}

TEST(VelocityCurveTest, SpeedFiveWithoutAccelerationGivesTheIdentity)
{
    const VelocityCurve curve = BuildFor(5, 0);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(curve[i], i) << "at index " << i;
}

TEST(VelocityCurveTest, StraightLinesEndAtTheirSlopeTimesTheLastIndex)
{
    struct Case
    {
        int Speed;
        int LastByte;
        int SmallestRise;
        int LargestRise;
    };
    const Case cases[] = {
        {10, 255, 1, 3},  // slope 2
        {1, 25, 0, 1},    // slope 0.2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(PairName(c.Speed, 0));
        const VelocityCurve curve = BuildFor(c.Speed, 0);
        EXPECT_EQ(curve[127], c.LastByte);
        for (int i = 2; i < 128; ++i)
        {
            EXPECT_GE(curve[i] - curve[i - 1], c.SmallestRise) << "at index " << i;
            EXPECT_LE(curve[i] - curve[i - 1], c.LargestRise) << "at index " << i;
        }
    }
}

TEST(VelocityCurveTest, FullAccelerationAtFullSpeedStaysLowThenRisesSteeply)
{
    const VelocityCurve curve = BuildFor(10, 9);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(curve[i], 0) << "at index " << i;
    EXPECT_GT(curve[10], 0);
    EXPECT_NEAR(curve[127], 251, 1);
}

TEST(VelocityCurveTest, AHeightJustBelowZeroBecomesZeroNotTheTopOfTheRange)
{
    // Speed 1 with acceleration 9 dips below the x axis by less than half a unit near the start.
    const VelocityCurve curve = BuildFor(1, 9);
    for (int i = 0; i < 128; ++i)
        EXPECT_LE(curve[i], 26) << "at index " << i;
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(curve[i], 0) << "at index " << i;
}

TEST(VelocityCurveTest, EveryAllowedPairStartsAtZeroNeverFallsAndFollowsTheExactCurve)
{
    for (int speed = 1; speed <= 10; ++speed)
    {
        for (int acceleration = 0; acceleration <= 9; ++acceleration)
        {
            SCOPED_TRACE(PairName(speed, acceleration));
            ExpectFollowsTheExactCurve(BuildFor(speed, acceleration), GetVelocityCurvePoints(speed, acceleration));
        }
    }
}

TEST(VelocityCurveTest, HeightsBeyondTheByteRangeAreHeldAtItsBoundsInsteadOfWrapping)
{
    struct Case
    {
        const char* Name;
        VelocityCurvePoints Points;
    };
    const Case cases[] = {
        // A speed of 12, which validation never lets through, ends far above 255.
        {"above the range", GetVelocityCurvePoints(12, 0)},
        // A control point deep below the axis takes most of the curve below zero.
        {"below the range", {{102.4f, -300.0f}, {128.0f, 128.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ExpectFollowsTheExactCurve(BuildFromPoints(c.Points), c.Points);
    }
}

class VelocityCurveSettingsTest : public GlobalStateTest
{
};

TEST_F(VelocityCurveSettingsTest, EachProfileReadsItsOwnSpeedAndAcceleration)
{
    g_Settings.PointerSpeed[0] = 10;
    g_Settings.PointerAcceleration[0] = 9;
    g_Settings.PointerSpeed[1] = 5;
    g_Settings.PointerAcceleration[1] = 0;

    const VelocityCurvePoints first = GetVelocityCurvePoints(0);
    EXPECT_FLOAT_EQ(first.C.Y, -14.08f);
    EXPECT_FLOAT_EQ(first.E.Y, 256.0f);

    const VelocityCurvePoints second = GetVelocityCurvePoints(1);
    EXPECT_FLOAT_EQ(second.C.Y, 102.4f);
    EXPECT_FLOAT_EQ(second.E.Y, 128.0f);
}

TEST_F(VelocityCurveSettingsTest, AProfileIndexOtherThanZeroOrOneIsRejected)
{
    for (int profile : {-1, 2})
        EXPECT_THROW(GetVelocityCurvePoints(profile), std::out_of_range) << "profile " << profile;
}
