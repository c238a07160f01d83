// The scrolling trace of the mouth pressure against the mode-select thresholds: puff upward, sip downward.
#pragma once

#include "app/OwnerDrawnStatic.h"
#include "device/LiveReport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CPressureGraph : public COwnerDrawnStatic
{
public:
    static constexpr std::size_t MaxSamples = 426;

    CPressureGraph();
    ~CPressureGraph() override;

    // Appends the pressures of the live reports (a report with target 0 empties the trace first), keeps the
    // newest MaxSamples and asks for a redraw.
    void AddSamples(const std::vector<LiveReport>& reports);
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    uint8_t m_PathTypes[MaxSamples + 1];
    std::deque<int8_t> m_Samples;  // oldest first

private:
    // What the static part of the drawing depends on.
    struct BackgroundKey
    {
        int W = 0;
        int H = 0;
        float Unit = 0;
        int Deadband = 0;
        int PuffHigh = 0;
        int PuffLow = 0;
        int SipLow = 0;
        int SipHigh = 0;
        bool operator==(const BackgroundKey&) const = default;
    };
    // The white ground, the dead band and the threshold lines for the size, the unit and the present settings;
    // drawn again only when one of them changed.
    const gfx::Bitmap& Background(int W, int H, float uY);
    // The trace's line and the area between it and the zero line, from m_Points, into the opaque bitmap.
    void DrawTrace(gfx::Bitmap& bitmap, int W, int H, float uY, float zero);

    gfx::Bitmap m_Frame{0, 0, gfx::PixelFormat::PremultipliedArgb32};  // kept between drawings
    std::vector<gfx::PointF> m_Points;
    // The pen's rectangle along one segment of the trace, seen across x (see DrawTrace).
    struct PenSegment
    {
        float X, Y;         // the segment's start
        float Slope;        // dy/dx
        float Reach;        // half the band's height
        float Turn;         // how the ends' crossings move with x
        float Start, End;   // the ends' crossings at the start's x
        float Left, Right;  // the rectangle's extent in x
    };
    std::vector<PenSegment> m_Pen;
    std::vector<float> m_Area;  // coverage of the present column's pixels
    std::vector<float> m_Line;

    std::unique_ptr<gfx::Bitmap> m_Background;
    std::unique_ptr<gfx::Bitmap> m_Tinted;  // the background under the trace's area colour
    std::vector<uint32_t*> m_Rows;
    std::vector<const uint32_t*> m_TintedRows;
    BackgroundKey m_BackgroundKey;
};
