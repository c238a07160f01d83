// The pointer velocity curve of a mouse profile: a cubic Bezier from the profile's speed and
// acceleration, and the 128-byte table the device uses to turn stick deflection into pointer speed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// A point in curve units: x is the stick deflection (0..128), y the pointer speed (0..256).
struct CurvePoint
{
    float X;
    float Y;
};

// The control points that depend on the profile. The curve starts at the origin, and its second
// control point lies there too, so that slow deflections stay slow.
struct VelocityCurvePoints
{
    CurvePoint C;  // third control point
    CurvePoint E;  // end point
};

// Byte i is the pointer speed for stick deflection i; byte 0 is always 0.
using VelocityCurve = std::array<uint8_t, 128>;

// The control points for mouse profile 0 or 1 of g_Settings; throws std::out_of_range for any
// other profile index.
VelocityCurvePoints GetVelocityCurvePoints(int profile);

// The control points for a pointer speed (1..10) and a pointer acceleration (0..9).
VelocityCurvePoints GetVelocityCurvePoints(uint8_t speed, uint8_t acceleration);

// Fills the table from the curve (0, 0), (0, 0), c, e: byte i holds the integer height of the last
// point of the flattened curve whose integer x is at most i. Heights outside 0..255 are held at
// the nearest bound.
void BuildVelocityCurve(const CurvePoint& c, const CurvePoint& e, std::span<uint8_t, 128> destination);
