#include "app/Led.h"

#include "app/ScreenDpi.h"

CLed::CLed(bool rising) : m_Rising(rising)
{
}

void CLed::DrawItem(LPDRAWITEMSTRUCT item)
{
    const float uX = float(InitializeScreenDpi().X) * 0.010416667f;
    DrawOffscreen(item, [this, uX](gfx::Graphics& graphics, int W, int) {
        // The bitmap stays transparent: only the bar covers the control.
        const float b = float(W) - 2 * uX;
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
