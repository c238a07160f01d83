#include "app/PressureGraph.h"

#include "app/ScreenDpi.h"
#include "device/DeviceReport.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"

#include <vector>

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

void CPressureGraph::DrawItem(LPDRAWITEMSTRUCT item)
{
    const float uY = float(InitializeScreenDpi().Y) * 0.016666668f;
    DrawOffscreen(item, gfx::PixelFormat::PremultipliedArgb32, [&](gfx::Graphics& graphics, int W, int H) {
        graphics.Clear(0xFFFFFFFF);

        // Pressure units from the centre line to the edge, and pixels per unit.
        const float half = uY + 100;
        const float scale = float(H) / (2 * half);
        auto yOf = [&](float pressure) { return (half - pressure) * scale; };

        const float deadband = g_Settings.ModeSelectDeadband;
        graphics.FillRectangle(gfx::SolidBrush(0xFFF0F0F0), uY, yOf(deadband), float(W) - 2 * uY,
                               2 * deadband * scale);

        const float left = uY;
        const float right = float(W) - 2 * uY;
        const struct
        {
            float Pressure;
            gfx::ARGB Color;
        } lines[] = {
            {0, 0xFF000000},
            {float(g_Settings.PuffHighPressure), 0xFFFF0000},
            {float(g_Settings.PuffLowPressure), 0xFFFFA500},
            {-float(g_Settings.SipLowPressure), 0xFFFFA500},
            {-float(g_Settings.SipHighPressure), 0xFFFF0000},
        };
        for (const auto& line : lines)
            graphics.DrawLine(gfx::Pen(line.Color, 1.0f), left, yOf(line.Pressure), right, yOf(line.Pressure));

        const std::size_t n = m_Samples.size();
        if (n >= 2)
        {
            const float dx = (float(W) - uY) * 0.0023474179f;
            std::vector<gfx::PointF> points(n);
            for (std::size_t i = 0; i < n; ++i)
                points[i] = {float(W - 1) - float(n - i) * dx, yOf(m_Samples[i])};
            graphics.SetSmoothingMode(gfx::SmoothingMode::AntiAlias);
            gfx::GraphicsPath path(points.data(), m_PathTypes, int(n));
            graphics.DrawPath(gfx::Pen(0xFF117DBB, uY), path);

            const float zero = yOf(0);
            const gfx::PointF closing[] = {points.back(), {points.back().X, zero}, {points.front().X, zero},
                                           points.front()};
            path.AddLines(closing, 4);
            graphics.FillPath(gfx::SolidBrush(0x64117DBB), path);
        }
    });
    g_LiveConsumerReady = true;
}
