#include "app/PressureGraph.h"

#include "app/ScreenDpi.h"
#include "device/DeviceReport.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{

// The trace's colour, its line opaque and the area under it at alpha 0x64 (as ARGB words 0xFF117DBB, 0x64117DBB).
constexpr int TraceRed = 0x11;
constexpr int TraceGreen = 0x7D;
constexpr int TraceBlue = 0xBB;
constexpr float AreaShare = float(0x64) / 255.0f;

// Sub-columns per pixel column: the trace's coverage of a pixel is exact vertically and sampled this often across.
constexpr int SubColumns = 4;

// Blends the colour at coverage (0..1, times the colour's alpha) over an opaque premultiplied pixel.
inline uint32_t Blend(uint32_t pixel, float coverage)
{
    const int c = int(coverage * 256.0f + 0.5f);
    if (c <= 0)
        return pixel;
    const int keep = 256 - c;
    auto channel = [&](int shift, int value) {
        return uint32_t((((pixel >> shift) & 0xFF) * keep + value * c + 128) >> 8) << shift;
    };
    return 0xFF000000u | channel(16, TraceRed) | channel(8, TraceGreen) | channel(0, TraceBlue);
}

// Adds the share of the vertical run [top, bottom] that falls in each pixel row, divided among the sub-columns.
inline void AddRun(std::vector<float>& rows, float top, float bottom, int& first, int& last)
{
    const int H = int(rows.size());
    top = std::max(top, 0.0f);
    bottom = std::min(bottom, float(H));
    if (!(bottom > top))
        return;
    constexpr float share = 1.0f / SubColumns;
    const int r0 = int(top);
    const int whole = int(bottom);
    const int r1 = float(whole) < bottom ? whole : whole - 1;  // the row that holds the bottom
    if (r0 == r1)
    {
        rows[r0] += (bottom - top) * share;
    }
    else
    {
        rows[r0] += (float(r0 + 1) - top) * share;
        for (int r = r0 + 1; r < r1; ++r)
            rows[r] += share;
        rows[r1] += (bottom - float(r1)) * share;
    }
    first = std::min(first, r0);
    last = std::max(last, r1);
}

}  // namespace

CPressureGraph::CPressureGraph()
{
    m_PathTypes[0] = gfx::PathPointTypeStart;
    for (std::size_t i = 1; i < std::size(m_PathTypes); ++i)
        m_PathTypes[i] = gfx::PathPointTypeLine;
}

CPressureGraph::~CPressureGraph()
{
    m_Samples.clear();
}

void CPressureGraph::AddSamples(const std::vector<LiveReport>& reports)
{
    for (const LiveReport& report : reports)
    {
        if (report.Command != CmdLiveData)
            continue;
        if (report.Target == 0)
            m_Samples.clear();
        else
            m_Samples.push_back(report.Pressure);
    }
    while (m_Samples.size() > MaxSamples)
        m_Samples.pop_front();
    Invalidate(FALSE);
}

const gfx::Bitmap& CPressureGraph::Background(int W, int H, float uY)
{
    const BackgroundKey key{W,
                            H,
                            uY,
                            g_Settings.ModeSelectDeadband,
                            g_Settings.PuffHighPressure,
                            g_Settings.PuffLowPressure,
                            g_Settings.SipLowPressure,
                            g_Settings.SipHighPressure};
    if (m_Background && key == m_BackgroundKey)
        return *m_Background;

    m_Background = std::make_unique<gfx::Bitmap>(W, H, gfx::PixelFormat::PremultipliedArgb32);
    m_BackgroundKey = key;
    gfx::Graphics graphics(*m_Background);
    graphics.Clear(0xFFFFFFFF);

    const float half = uY + 100;
    const float scale = float(H) / (2 * half);
    auto yOf = [&](float pressure) { return (half - pressure) * scale; };

    const float deadband = float(key.Deadband);
    graphics.FillRectangle(gfx::SolidBrush(0xFFF0F0F0), uY, yOf(deadband), float(W) - 2 * uY, 2 * deadband * scale);

    const float left = uY;
    const float right = float(W) - 2 * uY;
    const struct
    {
        float Pressure;
        gfx::ARGB Color;
    } lines[] = {
        {0, 0xFF000000},
        {float(key.PuffHigh), 0xFFFF0000},
        {float(key.PuffLow), 0xFFFFA500},
        {-float(key.SipLow), 0xFFFFA500},
        {-float(key.SipHigh), 0xFFFF0000},
    };
    for (const auto& line : lines)
        graphics.DrawLine(gfx::Pen(line.Color, 1.0f), left, yOf(line.Pressure), right, yOf(line.Pressure));

    // The same under the trace's area, for the pixels it covers whole.
    m_Tinted = std::make_unique<gfx::Bitmap>(W, H, gfx::PixelFormat::PremultipliedArgb32);
    for (int y = 0; y < H; ++y)
    {
        const uint32_t* from = m_Background->Row(y);
        uint32_t* to = m_Tinted->Row(y);
        for (int x = 0; x < W; ++x)
            to[x] = Blend(from[x], AreaShare);
    }
    return *m_Background;
}

void CPressureGraph::DrawTrace(gfx::Bitmap& bitmap, int W, int H, float uY, float zero)
{
    // The painter's general antialiased paths cost milliseconds for a trace of a few hundred points (and far more
    // for a noisy one), so the trace is rasterised here, one pixel column at a time: at each sub-column the line
    // covers the runs where the pen's rectangles along the nearby segments cross it, and the area the run from the
    // trace to the zero line. The area is blended before the line, which gives the same pixels as the line under an
    // area of its own colour; where it covers a pixel whole, the pixel is the tinted background's.
    const std::size_t n = m_Points.size();
    const float halfWidth = uY / 2;
    const float x0 = m_Points.front().X;
    const float x1 = m_Points.back().X;
    m_Area.assign(std::size_t(H), 0.0f);
    m_Line.assign(std::size_t(H), 0.0f);
    m_Rows.resize(std::size_t(H));
    m_TintedRows.resize(std::size_t(H));
    const gfx::Bitmap& tinted = *m_Tinted;
    for (int r = 0; r < H; ++r)
    {
        m_Rows[r] = bitmap.Row(r);
        m_TintedRows[r] = tinted.Row(r);
    }

    // The pen reaches at most its width past a segment's ends across x: half along the segment, half across it.
    const float spread = 2 * halfWidth;
    const int firstColumn = std::max(0, int(std::floor(x0 - spread)));
    const int lastColumn = std::min(W - 1, int(std::ceil(x1 + spread)) - 1);
    // Each segment's pen rectangle, as runs across x: the band of the pen's width around the segment (its centre
    // and half height at x), cut by the rectangle's ends, which cross x along lines of their own.
    m_Pen.resize(n - 1);
    for (std::size_t j = 0; j + 1 < n; ++j)
    {
        const gfx::PointF& a = m_Points[j];
        const gfx::PointF& b = m_Points[j + 1];
        const float ex = b.X - a.X;
        const float ey = b.Y - a.Y;
        const float length = std::sqrt(ex * ex + ey * ey);
        const float ux = ex / length;
        const float uy = ey / length;
        const float from = j == 0 ? 0.0f : -halfWidth;
        const float to = j + 2 == n ? length : length + halfWidth;
        PenSegment& pen = m_Pen[j];
        pen.X = a.X;
        pen.Y = a.Y;
        pen.Slope = ey / ex;
        pen.Reach = halfWidth / ux;
        pen.Left = a.X + from * ux - halfWidth * std::abs(uy);
        pen.Right = a.X + to * ux + halfWidth * std::abs(uy);
        if (std::abs(uy) > 1e-6f)
        {
            pen.Turn = ux / uy;
            pen.Start = a.Y + from / uy;
            pen.End = a.Y + to / uy;
        }
        else
        {
            // A level segment: its ends are upright, where Left and Right put them.
            pen.Left = a.X + from;
            pen.Right = a.X + to;
            pen.Turn = 0;
            pen.Start = -1e30f;
            pen.End = 1e30f;
        }
    }

    std::size_t segment = 0;  // the first segment that may reach the sub-column
    for (int column = firstColumn; column <= lastColumn; ++column)
    {
        float tops[SubColumns];
        float bottoms[SubColumns];
        int samples = 0;
        int lineFirst = H;
        int lineLast = -1;
        for (int sub = 0; sub < SubColumns; ++sub)
        {
            const float x = float(column) + (float(sub) + 0.5f) / SubColumns;
            while (segment + 2 < n && m_Points[segment + 1].X < x - spread)
                ++segment;

            // The line: the pen's rectangle along each segment near x (squared ends join the segments; the trace's
            // own two ends are flat), cut by the sub-column, the runs merged.
            std::pair<float, float> runs[8];
            int count = 0;
            for (std::size_t j = segment; j + 1 < n && m_Points[j].X <= x + spread && count < 8; ++j)
            {
                const PenSegment& pen = m_Pen[j];
                if (x < pen.Left || x > pen.Right)
                    continue;
                const float offset = x - pen.X;
                const float centre = pen.Y + offset * pen.Slope;
                const float end0 = pen.Start - offset * pen.Turn;
                const float end1 = pen.End - offset * pen.Turn;
                const float top = std::max(centre - pen.Reach, std::min(end0, end1));
                const float bottom = std::min(centre + pen.Reach, std::max(end0, end1));
                if (bottom > top)
                    runs[count++] = {top, bottom};
            }
            std::sort(runs, runs + count);
            for (int i = 0; i < count;)
            {
                float top = runs[i].first;
                float bottom = runs[i].second;
                for (++i; i < count && runs[i].first <= bottom; ++i)
                    bottom = std::max(bottom, runs[i].second);
                AddRun(m_Line, top, bottom, lineFirst, lineLast);
            }

            // The area: from the trace's point at x to the zero line, within the trace's span.
            if (x < x0 || x > x1)
                continue;
            std::size_t k = segment;
            while (k + 2 < n && m_Points[k + 1].X <= x)
                ++k;
            const gfx::PointF& a = m_Points[k];
            const gfx::PointF& b = m_Points[k + 1];
            const float y = a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X);
            tops[samples] = std::min(y, zero);
            bottoms[samples] = std::max(y, zero);
            ++samples;
        }
        // The rows every sub-column's area covers whole take the tinted background; the partial rest is blended.
        int fullTop = 0;
        int fullBottom = 0;
        if (samples == SubColumns)
        {
            fullTop = std::max(0, int(std::ceil(*std::max_element(tops, tops + samples))));
            fullBottom = std::min(H, int(std::floor(*std::min_element(bottoms, bottoms + samples))));
        }
        int areaFirst = H;
        int areaLast = -1;
        if (fullTop < fullBottom)
        {
            for (int r = fullTop; r < fullBottom; ++r)
                m_Rows[r][column] = m_TintedRows[r][column];
            for (int i = 0; i < samples; ++i)
            {
                AddRun(m_Area, tops[i], std::min(bottoms[i], float(fullTop)), areaFirst, areaLast);
                AddRun(m_Area, std::max(tops[i], float(fullBottom)), bottoms[i], areaFirst, areaLast);
            }
        }
        else
        {
            for (int i = 0; i < samples; ++i)
                AddRun(m_Area, tops[i], bottoms[i], areaFirst, areaLast);
        }
        for (int r = areaFirst; r <= areaLast; ++r)
        {
            if (m_Area[r] > 0)
                m_Rows[r][column] = Blend(m_Rows[r][column], std::min(m_Area[r], 1.0f) * AreaShare);
            m_Area[r] = 0;
        }
        for (int r = lineFirst; r <= lineLast; ++r)
        {
            m_Rows[r][column] = Blend(m_Rows[r][column], std::min(m_Line[r], 1.0f));
            m_Line[r] = 0;
        }
    }
}

void CPressureGraph::DrawItem(LPDRAWITEMSTRUCT item)
{
    const float uY = float(InitializeScreenDpi().Y) * 0.016666668f;
    DrawOffscreen(item, m_Frame, [&](gfx::Bitmap& bitmap, int W, int H) {
        // White, the dead band and the threshold lines change only with the size, the resolution or the settings.
        const gfx::Bitmap& background = Background(W, H, uY);
        for (int y = 0; y < H; ++y)
            std::memcpy(bitmap.Row(y), background.Row(y), std::size_t(W) * sizeof(uint32_t));

        const float half = uY + 100;
        const float scale = float(H) / (2 * half);
        auto yOf = [&](float pressure) { return (half - pressure) * scale; };

        const std::size_t n = m_Samples.size();
        const float dx = (float(W) - uY) * 0.0023474179f;
        if (n >= 2 && dx > 0)
        {
            m_Points.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                m_Points[i] = {float(W - 1) - float(n - i) * dx, yOf(m_Samples[i])};
            DrawTrace(bitmap, W, H, uY, yOf(0));
        }
    });
    g_LiveConsumerReady = true;
}
