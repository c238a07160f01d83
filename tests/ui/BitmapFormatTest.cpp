// Bitmaps of either pixel format read back the same colours, so a drawing may choose the faster one freely.
#include "platform/ui/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Compares two ARGB values byte by byte and lets each of the four channels differ by at most 1, so
// rounding from storing a colour multiplied by its alpha and dividing it out again does not fail;
// channels 0x80 and 0x7F pass, 0x80 and 0x7E do not.
bool Near(gfx::ARGB a, gfx::ARGB b)
{
    for (int shift : {0, 8, 16, 24})
    {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
            return false;
    }
    return true;
}

TEST(BitmapFormatTest, BothFormatsStartTransparentAndReadBackTheSameDrawing)
{
    gfx::Bitmap plain(40, 20, gfx::PixelFormat::Argb32);
    gfx::Bitmap premultiplied(40, 20, gfx::PixelFormat::PremultipliedArgb32);
    EXPECT_EQ(premultiplied.GetPixel(5, 5), 0u);
    // Both bitmaps get the same three fills, so a difference at a sampled pixel can only come from
    // the pixel format.
    for (gfx::Bitmap* bitmap : {&plain, &premultiplied})
    {
        gfx::Graphics graphics(*bitmap);
        graphics.FillRectangle(gfx::SolidBrush(0x80117DBB), 0, 0, 20, 20);  // half transparent on nothing
        // The opaque white beneath makes the right square a blend over an opaque background,
        // unlike the left square, which stays on transparent pixels.
        graphics.FillRectangle(gfx::SolidBrush(0xFFFFFFFF), 20, 0, 20, 20);
        graphics.FillRectangle(gfx::SolidBrush(0x64117DBB), 20, 0, 20, 20);  // over white
    }
    EXPECT_EQ(premultiplied.GetWidth(), 40);
    EXPECT_EQ(premultiplied.GetHeight(), 20);
    // x 5 lies in the left square and x 30 in the right one, both on row 5.
    for (int x : {5, 30})
    {
        EXPECT_TRUE(Near(plain.GetPixel(x, 5), premultiplied.GetPixel(x, 5)))
            << std::hex << plain.GetPixel(x, 5) << " " << premultiplied.GetPixel(x, 5);
    }
    // The premultiplied bitmap must hand back the straight colour that was drawn, not its
    // premultiplied form.
    EXPECT_TRUE(Near(premultiplied.GetPixel(5, 5), 0x80117DBB)) << std::hex << premultiplied.GetPixel(5, 5);
    EXPECT_EQ(gfx::Bitmap(3, 3).Image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(premultiplied.Image().format(), QImage::Format_ARGB32_Premultiplied);
}

}  // namespace
