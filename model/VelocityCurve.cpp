#include "model/VelocityCurve.h"

#include "model/DeviceSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
// The largest distance of a flattened segment from the curve, in curve units.
constexpr double kFlatness = 0.001;

// The largest step of a flattened segment along either axis. The table samples the curve once per
// unit of x, so the points must be far denser than that; a step of an eighth of a unit keeps every
// table byte within one unit of the exact curve. An adaptive flattener that only honours the
// flatness would reduce a straight curve (acceleration 0) to its two end points.
constexpr double kMaxStep = 0.125;

// Bounds the work for control points far outside the curve's range.
constexpr double kMaxSegments = 1 << 16;

struct Vector
{
    double X;
    double Y;
};

struct IntegerPoint
{
    int X;
    int Y;
};

// Nearest integer, halves rounded up; held inside the int range.
int RoundToInt(double value)
{
    const double rounded = std::floor(value + 0.5);
    if (!(rounded > INT_MIN))
        return INT_MIN;
    if (!(rounded < INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

// The number of equal parameter steps that keeps every segment within kFlatness of the curve and
// within kMaxStep along each axis.
double CountSegments(const Vector (&p)[4])
{
    // The derivative is 3 times a quadratic Bezier over the control polygon's legs, so it never
    // exceeds 3 times the longest leg along each axis.
    double longestLeg = 0;
    for (int i = 0; i < 3; ++i)
        longestLeg = std::max({longestLeg, std::abs(p[i + 1].X - p[i].X), std::abs(p[i + 1].Y - p[i].Y)});
    const double forSpacing = std::ceil(3 * longestLeg / kMaxStep);

    // A chord of a parameter step h lies within |P''| h^2 / 8 of the curve, and |P''| is at most 6
    // times the larger second difference of the control points.
    double secondDifference = 0;
    for (int i = 0; i < 2; ++i)
        secondDifference = std::max(secondDifference, std::hypot(p[i + 2].X - 2 * p[i + 1].X + p[i].X,
                                                                 p[i + 2].Y - 2 * p[i + 1].Y + p[i].Y));
    const double forFlatness = std::ceil(std::sqrt(0.75 * secondDifference / kFlatness));

    const double segments = std::max({1.0, forSpacing, forFlatness});
    return segments <= kMaxSegments ? segments : kMaxSegments;  // also catches NaN
}

// Points on the cubic Bezier p at equal parameter steps, from p[0] to p[3] inclusive, each
// coordinate taken to the nearest integer.
std::vector<IntegerPoint> FlattenBezier(const Vector (&p)[4])
{
    const int segments = static_cast<int>(CountSegments(p));
    std::vector<IntegerPoint> points;
    points.reserve(segments + 1);
    for (int step = 0; step <= segments; ++step)
    {
        const double t = static_cast<double>(step) / segments;
        const double u = 1 - t;
        const double b0 = u * u * u;
        const double b1 = 3 * u * u * t;
        const double b2 = 3 * u * t * t;
        const double b3 = t * t * t;
        points.push_back({RoundToInt(b0 * p[0].X + b1 * p[1].X + b2 * p[2].X + b3 * p[3].X),
                          RoundToInt(b0 * p[0].Y + b1 * p[1].Y + b2 * p[2].Y + b3 * p[3].Y)});
    }
    return points;
}
}  // namespace

VelocityCurvePoints GetVelocityCurvePoints(uint8_t speed, uint8_t acceleration)
{
    const double height = speed * 25.6;
    const double cY = 0.8 * height - (0.095 * acceleration) * height;
    return {{102.4f, static_cast<float>(cY)}, {128.0f, static_cast<float>(height)}};
}

VelocityCurvePoints GetVelocityCurvePoints(int profile)
{
    if (profile != 0 && profile != 1)
        throw std::out_of_range("mouse profile index out of range");
    return GetVelocityCurvePoints(g_Settings.PointerSpeed[profile], g_Settings.PointerAcceleration[profile]);
}

void BuildVelocityCurve(const CurvePoint& c, const CurvePoint& e, std::span<uint8_t, 128> destination)
{
    const Vector controlPoints[4] = {{0, 0}, {0, 0}, {c.X, c.Y}, {e.X, e.Y}};
    const std::vector<IntegerPoint> points = FlattenBezier(controlPoints);

    destination[0] = 0;
    size_t k = 1;
    for (int i = 1; i < static_cast<int>(destination.size()); ++i)
    {
        while (k < points.size() && points[k].X < i + 1)
            ++k;
        destination[i] = static_cast<uint8_t>(std::clamp(points[k - 1].Y, 0, 255));
    }
}
