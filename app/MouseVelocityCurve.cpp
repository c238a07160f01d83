/*
 * Draws a mouse profile's velocity curve. GetVelocityCurvePoints gives the profile's points, which
 * are mapped into the box. A cubic Bézier from the bottom-left corner through them is stroked,
 * then the path is closed down to the baseline and filled translucently.
 */
#include "app/MouseVelocityCurve.h"

#include "app/ScreenDpi.h"
#include "model/VelocityCurve.h"

void CMouseVelocityCurve::DrawItem(LPDRAWITEMSTRUCT item)
{
    const float uY = float(InitializeScreenDpi().Y) * 0.016666668f;
    const VelocityCurvePoints points = GetVelocityCurvePoints(m_Profile);
    DrawOffscreen(item, [&](gfx::Graphics& graphics, int W, int H) {
        graphics.Clear(0xFFFFFFFF);
        graphics.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);

        // x over 128 of the width and y over 255 of the height, inside a margin of uY; y grows upward.
        const float sx = (float(W) - 2 * uY) * 0.0078125f;
        auto map = [&](CurvePoint p) {
            // Example: with W = 100 and uY = 2, sx = 96/128 = 0.75, so X = 64 maps to 50; Y = 255
            // maps to the top margin and Y = 0 to H - uY.
            return gfx::PointF{sx * p.X + uY, (1 - p.Y * 0.003921569f) * (float(H) - 2 * uY) + uY};
        };
        const gfx::PointF origin{uY, float(H) - uY};
        const gfx::PointF p1 = map(points.C);
        const gfx::PointF p2 = map(points.E);

        gfx::GraphicsPath path;
        // The origin is also the first control point, so the curve leaves the corner heading
        // toward C.
        path.AddBezier(origin, origin, p1, p2);
        graphics.DrawPath(gfx::Pen(0xFF117DBB, uY), path);

        const gfx::PointF down[] = {p2, {p2.X, float(H) - uY}, origin, origin};
        // Continues the same path from the curve's end down to the baseline and back to the
        // origin, so the fill covers the area under the stroke.
        path.AddLines(down, 4);
        graphics.FillPath(gfx::SolidBrush(0x64117DBB), path);
    });
}
