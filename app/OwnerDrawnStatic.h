// The base of the owner-drawn statics: binding one turns on owner drawing, and a drawing is made off-screen in a
// 32-bit ARGB bitmap of the control's size in device pixels and then copied to the control in one step.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

#include <functional>

class COwnerDrawnStatic : public CStatic
{
protected:
    // Adds SS_OWNERDRAW; no style is removed.
    void PreSubclassWindow() override;

    // Draws into a bitmap of the item's size in the surface's device pixels (W = its right edge, H = its bottom edge,
    // each times the surface's pixel ratio) and copies it to the item.
    static void DrawOffscreen(LPDRAWITEMSTRUCT item, const std::function<void(gfx::Graphics&, int W, int H)>& draw);
    // The same into a bitmap of the format.
    static void DrawOffscreen(LPDRAWITEMSTRUCT item, gfx::PixelFormat format,
                              const std::function<void(gfx::Graphics&, int W, int H)>& draw);
    // The same into a premultiplied bitmap the control keeps between drawings (made anew when the size changed),
    // for a drawing that is redone many times a second.
    static void DrawOffscreen(LPDRAWITEMSTRUCT item, gfx::Bitmap& bitmap,
                              const std::function<void(gfx::Bitmap&, int W, int H)>& draw);
};
