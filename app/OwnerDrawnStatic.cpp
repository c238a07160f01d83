#include "app/OwnerDrawnStatic.h"

#include <algorithm>
#include <cmath>

void COwnerDrawnStatic::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    ModifyStyle(0, SS_OWNERDRAW);
}

void COwnerDrawnStatic::DrawOffscreen(LPDRAWITEMSTRUCT item,
                                      const std::function<void(gfx::Graphics&, int W, int H)>& draw)
{
    DrawOffscreen(item, gfx::PixelFormat::Argb32, draw);
}

void COwnerDrawnStatic::DrawOffscreen(LPDRAWITEMSTRUCT item, gfx::PixelFormat format,
                                      const std::function<void(gfx::Graphics&, int W, int H)>& draw)
{
    // Drawn in the surface's device pixels, so that on a scaled screen the lines stay sharp and their widths are
    // the resolution's (g_ScreenDpi counts the scale), then placed over the control's rectangle one to one.
    const double ratio = item->hDC->DevicePixelRatio();
    int W = int(std::lround(item->rcItem.right * ratio));
    int H = int(std::lround(item->rcItem.bottom * ratio));
    gfx::Bitmap bitmap(W, H, format);
    {
        gfx::Graphics graphics(bitmap);
        draw(graphics, W, H);
    }
    bitmap.SetDevicePixelRatio(ratio);
    gfx::Graphics target(item->hDC);
    target.DrawImage(bitmap, 0, 0);
}

void COwnerDrawnStatic::DrawOffscreen(LPDRAWITEMSTRUCT item, gfx::Bitmap& bitmap,
                                      const std::function<void(gfx::Bitmap&, int W, int H)>& draw)
{
    const double ratio = item->hDC->DevicePixelRatio();
    int W = int(std::lround(item->rcItem.right * ratio));
    int H = int(std::lround(item->rcItem.bottom * ratio));
    if (bitmap.GetWidth() != std::max(W, 0) || bitmap.GetHeight() != std::max(H, 0))
        bitmap = gfx::Bitmap(W, H, gfx::PixelFormat::PremultipliedArgb32);
    draw(bitmap, W, H);
    bitmap.SetDevicePixelRatio(ratio);
    gfx::Graphics target(item->hDC);
    target.DrawImage(bitmap, 0, 0);
}
