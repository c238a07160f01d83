#include "app/Led.h"

#include "app/ScreenDpi.h"

#include <algorithm>

CLed::CLed(bool rising) : m_Rising(rising)
{
}

void CLed::DrawItem(LPDRAWITEMSTRUCT item)
{
    const float uX = float(InitializeScreenDpi().X) * 0.010416667f;
    DrawOffscreen(item, [this, uX](gfx::Graphics& graphics, int W, int H) {
        // The bitmap stays transparent: only the bar covers the control. The bar is drawn for a square box, as the
        // templates' boxes are with the original font; here their sides may differ (the dialog font's proportions),
        // so it takes the largest square that fits, in the middle of the box.
        const int side = std::min(W, H);
        graphics.TranslateTransform(float(W - side) / 2, float(H - side) / 2);
        const float b = float(side) - 2 * uX;
        const float t = b * 0.33333334f;
        if (m_Rising)
        {
            graphics.TranslateTransform(uX, b * 0.70710677f + uX);
            graphics.RotateTransform(-45.0f);
        }
        else
        {
            graphics.TranslateTransform(t * 0.70710677f + uX, uX);
            graphics.RotateTransform(45.0f);
        }
        graphics.FillRectangle(gfx::SolidBrush(m_Color), 0, 0, b, t);
        graphics.DrawRectangle(gfx::Pen(0xFF000000, uX), 0, 0, b, t);
    });
}
