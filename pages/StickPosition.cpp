/*
 * Draws the stick position control from the last report payload it kept, with sizes scaled to the
 * screen's DPI. SetReport copies the payload bytes, and the accessors read them back by the
 * report's field offsets less PayloadOffset. DrawItem computes its geometry with
 * StickPositionGeometry::For and paints off-screen. After each painting it sets
 * g_LiveConsumerReady so the stream may send the next report.
 */
#include "pages/StickPosition.h"

#include "app/ScreenDpi.h"
#include "device/LiveData.h"

#include <cmath>
#include <cstring>

namespace
{

// number * numerator / denominator, rounded half away from zero.
int ScaleRounded(int number, int numerator, int denominator)
{
    // For example, ScaleRounded(144, 2, 96) gives 3.
    return int(std::lround(double(number) * numerator / denominator));
}

}  // namespace

StickPositionGeometry StickPositionGeometry::For(int side, int dpi)
{
    StickPositionGeometry g{};
    // The frame width is whole pixels: 2 at 96 dpi, 3 at 144 dpi. The other sizes stay fractional.
    g.Frame = ScaleRounded(dpi, 2, 96);
    g.RangeWidth = float(dpi) * 10.0f / 96.0f;
    g.RangeInset = float(dpi) * 20.0f / 96.0f;
    g.CentreSize = float(dpi) * 20.0f / 96.0f;
    g.DotRadius = float(dpi) * 5.0f / 96.0f;
    g.Centre = side / 2;
    // For example, a side of 100 at 96 dpi gives Centre 50, Frame 2 and DotRadius 5, so Reach is
    // 43. A deflection of 127 then puts the dot's centre at 93, and its edge at 98.
    g.Reach = float(side / 2 - g.Frame) - g.DotRadius;
    return g;
}

void CStickPosition::SetReport(const LiveReport& report)
{
    // Only the payload bytes are copied. The accessors subtract PayloadOffset to find each field
    // inside m_Report.
    std::memcpy(m_Report, reinterpret_cast<const uint8_t*>(&report) + PayloadOffset, PayloadSize);
}

void CStickPosition::DrawItem(LPDRAWITEMSTRUCT item)
{
    const int dpi = InitializeScreenDpi().Y;
    // Drawn anew for every live report: in the engine's own pixel format.
    DrawOffscreen(item, gfx::PixelFormat::PremultipliedArgb32, [this, dpi](gfx::Graphics& graphics, int, int H) {
        // The control is square: its bottom edge is the side.
        const int s = H;
        const StickPositionGeometry g = StickPositionGeometry::For(s, dpi);
        graphics.Clear(0xFFFFFFFF);
        graphics.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);

        const float p = float(g.Frame);
        graphics.DrawRectangle(gfx::Pen(0xFF7F7F7F, p), p, p, float(s) - 2 * p, float(s) - 2 * p);
        graphics.DrawEllipse(gfx::Pen(0xFF646464, g.RangeWidth), g.RangeInset, g.RangeInset,
                             float(s) - 2 * g.RangeInset, float(s) - 2 * g.RangeInset);
        const float c = float(g.Centre);
        graphics.FillEllipse(gfx::SolidBrush(0xFF006400), c - g.CentreSize / 2, c - g.CentreSize / 2, g.CentreSize,
                             g.CentreSize);
        // No target: no live data, or the stream has ended.
        if (Target() != 0)
        {
            const float x = g.DotX(StickX());
            const float y = g.DotY(StickY());
            graphics.FillEllipse(gfx::SolidBrush(0xFFFF0000), x - g.DotRadius, y - g.DotRadius, 2 * g.DotRadius,
                                 2 * g.DotRadius);
        }
    });
    // This is set after every painting, with or without a dot, so each drawn report lets the next
    // one come.
    g_LiveConsumerReady = true;
}
