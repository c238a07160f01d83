#include "app/OwnerDrawnStatic.h"

void COwnerDrawnStatic::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    ModifyStyle(0, SS_OWNERDRAW);
}

void COwnerDrawnStatic::DrawOffscreen(LPDRAWITEMSTRUCT item,
                                      const std::function<void(gfx::Graphics&, int W, int H)>& draw)
{
    int W = item->rcItem.right;
    int H = item->rcItem.bottom;
    gfx::Bitmap bitmap(W, H);
    {
        gfx::Graphics graphics(bitmap);
        draw(graphics, W, H);
    }
    gfx::Graphics target(item->hDC);
    target.DrawImage(bitmap, 0, 0);
}
