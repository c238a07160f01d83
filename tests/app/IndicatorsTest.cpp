// The owner-drawn indicators, rendered and checked pixel by pixel where their drawings put things.
#include "app/Led.h"
#include "app/MouseVelocityCurve.h"
#include "app/PressureGraph.h"
#include "app/ScreenDpi.h"
#include "device/DeviceReport.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"
#include "model/VelocityCurve.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QColor>
#include <QPainter>

#include <cmath>
#include <ostream>

using namespace uitest;

namespace
{

// A single empty 300x200 dialog template that parents every control rendered here. SetUp installs
// the table before m_Host.Create, because Create looks the template up by IDD_HOST.
constexpr int IDD_HOST = 9201;
const DialogTemplate HostDialogs[] = {{.Id = IDD_HOST, .Caption = "Indicators", .Cx = 300, .Cy = 200, .Items = {}}};
const ResourceTable HostResources{HostDialogs, {}, {}, {}};

// The colour expected wherever the velocity curve or the pressure trace line is drawn. The filled
// area beneath either one is checked against the same RGB at alpha 0x64, blended over white.
constexpr QRgb LineColor = 0xFF117DBB;

class IndicatorsTest : public GlobalStateTest
{
protected:
    void SetUp() override
    {
        // SetUp saves the DPI and the live-consumer flag before touching them, so TearDown can put
        // them back. It pins the DPI to 96 so every pixel calculation below starts from a
        // one-pixel unit. The resource table has to be in place before m_Host.Create runs.
        GlobalStateTest::SetUp();
        EnsureApplication();
        m_SavedDpi = g_ScreenDpi;
        m_SavedReady = g_LiveConsumerReady.load();
        m_PreviousResources = ui::SetResourceTable(&HostResources);
        SetDpi(96);
        ASSERT_TRUE(m_Host.Create());
    }
    void TearDown() override
    {
        // TearDown restores the resource table, DPI and flag that SetUp changed, then tears down
        // the base class.
        ui::SetResourceTable(m_PreviousResources);
        g_ScreenDpi = m_SavedDpi;
        g_LiveConsumerReady = m_SavedReady;
        GlobalStateTest::TearDown();
    }

    // Marks the resolution as initialised with equal X and Y, so drawing code uses this value
    // instead of the screen's.
    static void SetDpi(int dpi) { g_ScreenDpi = {true, dpi, dpi}; }

    // Binds the control to a new static of the size, as a page binds it, and renders it as the screen would.
    QImage Render(CStatic& control, int width, int height, const QString& snapshot)
    {
        // Only the first Render of a control creates its static. A later Render of the same
        // control, as in the redraw tests, reuses the existing widget at its current size, so
        // width and height then only size the image.
        if (!control.GetWidget())
        {
            EXPECT_TRUE(control.Create(QString(), WS_VISIBLE, RECT{0, 0, width, height}, &m_Host, 1140));
        }
        // Checks that the control made itself owner-drawn, so the pixels come from its own
        // painting.
        EXPECT_EQ(control.GetStyle() & SS_TYPEMASK, SS_OWNERDRAW);
        QImage image(width, height, QImage::Format_ARGB32);
        // A transparent fill lets the tests recognise every pixel the control did not paint by its
        // zero alpha.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            control.GetWidget()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        SaveSnapshot(image, snapshot);
        return image;
    }

    static bool Near(QRgb pixel, QRgb expected, int tolerance = 8)
    {
        // Compares channel by channel, alpha included, to absorb antialiasing. With the default
        // tolerance 8, 0xFF2C6EBB and 0xFF306FB9 differ by 4, 1 and 2 and match.
        return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
               std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
               std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance &&
               std::abs(qAlpha(pixel) - qAlpha(expected)) <= tolerance;
    }

    // The colour of ARGB drawn over white.
    static QRgb OverWhite(QRgb argb)
    {
        // Blends each channel onto white as c·a + 255·(1 − a). For 0x64117DBB, a is 100/255 ≈
        // 0.392, so red 0x11 gives 17·0.392 + 255·0.608 ≈ 6.7 + 155.0, which rounds to 162.
        double a = qAlpha(argb) / 255.0;
        auto mix = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
        return qRgb(mix(qRed(argb)), mix(qGreen(argb)), mix(qBlue(argb)));
    }

    // The parent of every rendered control; it is created in SetUp.
    CDialog m_Host{IDD_HOST};
    ScreenDpi m_SavedDpi;
    bool m_SavedReady = false;
    const ResourceTable* m_PreviousResources = nullptr;
};

TEST_F(IndicatorsTest, TheScreenResolutionIsReadOnce)
{
    // Clearing Initialized forces the next call to read the screen.
    g_ScreenDpi = {};
    const ScreenDpi& dpi = InitializeScreenDpi();
    EXPECT_TRUE(dpi.Initialized);
    EXPECT_EQ(dpi.X, 96);  // Qt's offscreen screen
    // Once Initialized is set, later calls return the stored values unread, so the 144 written
    // here comes back unchanged.
    g_ScreenDpi.X = 144;
    EXPECT_EQ(InitializeScreenDpi().X, 144);
}

TEST_F(IndicatorsTest, LedDrawsOnlyItsSlantedBar)
{
    struct Case
    {
        // Filled and Empty are mirror images across the horizontal midline. For a rising bar, (42,
        // 14) is its upper-right end and (42, 42) is where a falling bar would end; the falling
        // case swaps them.
        bool Rising;
        QPoint Filled;  // towards the bar's far end
        QPoint Empty;   // where the other slant would have it
    };
    for (const Case& c : {Case{true, {42, 14}, {42, 42}}, Case{false, {42, 42}, {42, 14}}})
    {
        CLed led(c.Rising);
        // A new LED starts light grey. The test repaints it in a distinct colour so bar pixels
        // stand apart from the black outline and the transparent background.
        EXPECT_EQ(led.m_Color, 0xFFD3D3D3u);
        led.m_Color = 0xFF2C6EBB;
        QImage image = Render(led, 60, 60, c.Rising ? "led-rising" : "led-falling");
        EXPECT_TRUE(Near(image.pixel(28, 28), 0xFF2C6EBB)) << "the bar's middle";
        EXPECT_TRUE(Near(image.pixel(c.Filled), 0xFF2C6EBB)) << c.Rising;
        EXPECT_EQ(qAlpha(image.pixel(c.Empty)), 0) << c.Rising;
        for (QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "nothing but the bar is painted";

        // A black outline: walking from the middle across the bar's long side meets black before the outside.
        int black = 0;
        // A unit normal to the bar, with components ±1/√2. It points up-left for the rising bar
        // and up-right for the falling one. Quarter-pixel steps out to 20 pixels from near the
        // centre must cross the bar's edge, where near-black (tolerance 30) should appear.
        QPointF normal = c.Rising ? QPointF(-0.7071, -0.7071) : QPointF(0.7071, -0.7071);
        for (double s = 0; s < 20; s += 0.25)
        {
            QPoint p = (QPointF(28.3, 28.3) + normal * s).toPoint();
            if (Near(image.pixel(p), 0xFF000000, 30))
                ++black;
        }
        EXPECT_GT(black, 0);
    }
}

TEST_F(IndicatorsTest, LedBarLengthFollowsTheResolution)
{
    // The bar is the width less a unit on each side: at 144 dpi it starts 1.5 pixels in, at 96 dpi 1 pixel.
    for (int dpi : {96, 144})
    {
        SetDpi(dpi);
        CLed led(false);
        led.m_Color = 0xFF4BBB4C;
        QImage image = Render(led, 60, 60, QStringLiteral("led-%1dpi").arg(dpi));
        // At 96 dpi, uX = 1, b = 58 and t ≈ 19.33. The point 3 pixels short of the end lands at
        // about (46.7, 46.7) and must be painted; the point 3 pixels past it lands at about (51.0,
        // 51.0) and must be transparent. At 144 dpi, uX = 1.5, b = 57 and t = 19.
        double uX = dpi / 96.0;
        double b = 60 - 2 * uX;
        double t = b / 3;
        // The falling bar's far corner on its axis lies at translate + rotate(b, t/2).
        QPointF end(t * 0.7071 + uX + (b - 3) * 0.7071 - (t / 2) * 0.7071, uX + (b - 3) * 0.7071 + (t / 2) * 0.7071);
        EXPECT_TRUE(Near(image.pixel(end.toPoint()), 0xFF4BBB4C)) << dpi;
        QPointF beyond(t * 0.7071 + uX + (b + 3) * 0.7071 - (t / 2) * 0.7071, uX + (b + 3) * 0.7071 + (t / 2) * 0.7071);
        // The check beyond the end runs only when that point still lies inside the 60x60 image.
        if (beyond.x() < 60 && beyond.y() < 60)
        {
            EXPECT_EQ(qAlpha(image.pixel(beyond.toPoint())), 0) << dpi;
        }
    }
}

TEST_F(IndicatorsTest, VelocityCurveRunsFromTheBottomLeftToTheProfilesEndPoint)
{
    // Speed 10 takes profile 1's end point to Y = 256, one more than the 255 that maps to the top
    // margin.
    g_Settings.PointerSpeed[1] = 10;
    g_Settings.PointerAcceleration[1] = 5;
    CMouseVelocityCurve curve;
    curve.m_Profile = 1;
    const int W = 400;
    const int H = 200;
    QImage image = Render(curve, W, H, "velocity-curve");

    // At 96 dpi uY is 96 × 0.016666668 ≈ 1.6. Both expressions below map curve coordinates onto
    // the area inside a uY margin: X spans 0..128 across W − 2uY, and Y spans 0..255 upward across
    // H − 2uY.
    const double uY = 96 * 0.016666668;
    VelocityCurvePoints points = GetVelocityCurvePoints(1);
    EXPECT_EQ(points.E.Y, 256.0f) << "speed 10 ends one unit above the top";
    double endX = (W - 2 * uY) / 128.0 * points.E.X + uY;
    // The end row is (1 − 256/255) × 196.8 + 1.6 ≈ 1.6 − 0.77 ≈ 0.83, which lies above the top
    // margin.
    double endY = (1 - points.E.Y / 255.0) * (H - 2 * uY) + uY;
    EXPECT_LT(endY, uY);

    EXPECT_EQ(image.pixel(W - 1, 0), qRgb(255, 255, 255)) << "background";
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    // The wide tolerance of 90 allows for antialiasing, which lightens the edge pixels of a thin
    // line.
    EXPECT_TRUE(Near(image.pixel(int(uY) + 1, H - int(uY) - 1), LineColor, 90)) << "start of the curve";
    EXPECT_TRUE(Near(image.pixel(int(endX) - 1, int(std::ceil(endY)) + 1), LineColor, 90)) << "end of the curve";
    // This point sits 4 pixels left of the end column and 4 pixels above the bottom margin, so it
    // is under the curve and must show the translucent fill over white.
    EXPECT_TRUE(Near(image.pixel(int(endX) - 4, H - int(uY) - 4), OverWhite(0x64117DBB), 6)) << "area under it";
    EXPECT_EQ(image.pixel(int(uY) + 2, int(uY) + 2), qRgb(255, 255, 255)) << "above the curve";
}

LiveReport Live(uint8_t target, int8_t pressure, uint8_t command = CmdLiveData)
{
    // Builds a zeroed report. The command defaults to live data, and target 0 acts as the reset
    // marker in the next test.
    LiveReport report{};
    report.Command = command;
    report.Target = target;
    report.Pressure = pressure;
    return report;
}

TEST_F(IndicatorsTest, PressureGraphKeepsTheNewestSamples)
{
    CPressureGraph graph;
    // These two entries, at index 0 and at index 426, are checked as the graph's construction
    // leaves them.
    EXPECT_EQ(graph.m_PathTypes[0], 0);
    EXPECT_EQ(graph.m_PathTypes[426], 1);

    std::vector<LiveReport> reports;
    // The graph keeps 426 samples. Of 500 pushed, the first 74 are dropped, so the front is sample
    // 74, pressure 74 − 100 = −26, and the back is sample 499, pressure 99 − 100 = −1.
    for (int i = 0; i < 500; ++i)
        reports.push_back(Live(101, int8_t(i % 200 - 100)));
    // With command 0, this report is skipped even though its target is 0. The reset that a target
    // of 0 triggers under the live command therefore does not happen, and all 426 samples survive.
    reports.push_back(Live(0, 55, 0));  // the end-of-data marker counts for nothing
    graph.AddSamples(reports);
    ASSERT_EQ(graph.m_Samples.size(), 426u);
    EXPECT_EQ(graph.m_Samples.front(), int8_t(74 % 200 - 100));
    EXPECT_EQ(graph.m_Samples.back(), int8_t(499 % 200 - 100));

    // A report without a target drops everything before it.
    graph.AddSamples({Live(101, 1), Live(0, 2), Live(101, 3), Live(101, 4)});
    // The report with target 0 clears what came before it, and its own pressure 2 is not kept, so
    // only 3 and 4 remain.
    EXPECT_EQ(std::vector<int8_t>(graph.m_Samples.begin(), graph.m_Samples.end()), (std::vector<int8_t>{3, 4}));
}

class PressureGraphDrawing : public IndicatorsTest
{
protected:
    void SetUp() override
    {
        IndicatorsTest::SetUp();
        // These fixed thresholds give the line test its expected rows. Sip pressures are drawn
        // below the middle, at their negated values.
        g_Settings.ModeSelectDeadband = 10;
        g_Settings.PuffHighPressure = 80;
        g_Settings.PuffLowPressure = 30;
        g_Settings.SipLowPressure = 40;
        g_Settings.SipHighPressure = 90;
    }

    static double RowOf(double pressure, int H, double uY)
    {
        // The graph spans ±(100 + uY) from top to bottom. With H = 240 and uY = 1.6, half is 101.6
        // and the scale is 240/203.2 ≈ 1.181 pixels per unit, so pressure 0 falls on row 120, 80
        // on row 25.5 and −90 on row 226.3.
        double half = uY + 100;
        return (half - pressure) * (H / (2 * half));
    }
};

TEST_F(PressureGraphDrawing, DrawsTheBandAndTheThresholdLinesWhereThePressuresLie)
{
    CPressureGraph graph;
    graph.AddSamples({Live(101, 20)});  // one sample: no trace
    // Clearing the flag first shows that rendering alone sets it again.
    g_LiveConsumerReady = false;
    const int W = 300;
    const int H = 240;
    QImage image = Render(graph, W, H, "pressure-graph-lines");
    EXPECT_TRUE(g_LiveConsumerReady) << "drawing lets the next live data come";

    // 1.6 is the unit at the 96 dpi set in SetUp.
    const double uY = 1.6;
    const int x = W / 2;
    struct Line
    {
        double Pressure;
        QRgb Color;
    };
    for (const Line& line : {Line{0, 0xFF000000}, Line{80, 0xFFFF0000}, Line{30, 0xFFFFA500}, Line{-40, 0xFFFFA500},
                             Line{-90, 0xFFFF0000}})
    {
        int row = int(RowOf(line.Pressure, H, uY));
        // Either of two rows is accepted, because a line can straddle the row boundary that RowOf
        // computes.
        bool found = Near(image.pixel(x, row), line.Color, 10) || Near(image.pixel(x, row + 1), line.Color, 10);
        EXPECT_TRUE(found) << "line at " << line.Pressure;
        // The lines run from uY to W - 2 uY: both margins stay white.
        for (int margin : {0, W - 2})
        {
            EXPECT_EQ(image.pixel(margin, row), qRgb(255, 255, 255)) << "line at " << line.Pressure << ", x " << margin;
            EXPECT_EQ(image.pixel(margin, row + 1), qRgb(255, 255, 255))
                << "line at " << line.Pressure << ", x " << margin;
        }
    }
    // The band: 10 units either side of the middle, inside the margins.
    EXPECT_EQ(image.pixel(x, int(RowOf(5, H, uY))), qRgb(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(image.pixel(x, int(RowOf(-5, H, uY))), qRgb(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(image.pixel(x, int(RowOf(15, H, uY))), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, int(RowOf(5, H, uY))), qRgb(255, 255, 255)) << "left margin";
    // No trace with one sample: nothing of the trace's colour anywhere.
    for (int y = 0; y < H; ++y)
        EXPECT_FALSE(Near(image.pixel(x, y), LineColor, 40)) << y;
}

TEST_F(PressureGraphDrawing, AThresholdBeyondTheEdgeIsOutsideTheDrawing)
{
    // 102 exceeds the 101.6 half-height. Its row, (101.6 − 102) × 200/203.2 ≈ −0.39, lies above
    // the image, so no red may appear in the upper half of the middle column.
    g_Settings.PuffHighPressure = 102;  // above half, 101.6 at 96 dpi
    CPressureGraph graph;
    QImage image = Render(graph, 200, 200, "pressure-graph-outside");
    for (int y = 0; y < 100; ++y)
        EXPECT_FALSE(Near(image.pixel(100, y), 0xFFFF0000, 10)) << y;
}

TEST_F(PressureGraphDrawing, AFullTraceSpansTheWidthAndItsLineWidthFollowsTheResolution)
{
    // A zero deadband removes the grey band, so only the trace and its fill affect the coverage
    // sums.
    g_Settings.ModeSelectDeadband = 0;
    for (int dpi : {96, 144})
    {
        SetDpi(dpi);
        const double uY = dpi * 0.016666668;
        CPressureGraph graph;
        // 600 equal samples overfill the 426-sample capacity, so the trace spans the whole width
        // at pressure 60.
        std::vector<LiveReport> reports(600, Live(101, 60));
        graph.AddSamples(reports);
        const int W = 300;
        const int H = 240;
        QImage image = Render(graph, W, H, QStringLiteral("pressure-graph-%1dpi").arg(dpi));

        // Each column's coverage by the trace's colour adds up to the pen's width.
        const double traceRow = RowOf(60, H, uY);
        for (int x : {W / 4, W / 2, W - 10})
        {
            double covered = 0;
            for (int y = int(traceRow) - 5; y <= int(traceRow) + 5; ++y)
            {
                // Only the red channel is used. Rows whose centre lies above the trace have white
                // behind them; rows below have the fill blended over white. Each row adds the
                // fraction of the way its red has moved toward the line's red, clamped to 0..1, so
                // the sum approximates the pen width: uY, which is 1.6 at 96 dpi and 2.4 at 144.
                double background = (y + 0.5 < traceRow) ? 255 : qRed(OverWhite(0x64117DBB));
                covered +=
                    std::clamp((background - qRed(image.pixel(x, y))) / (background - qRed(LineColor)), 0.0, 1.0);
            }
            EXPECT_NEAR(covered, uY, 0.35) << dpi << " dpi, column " << x;
        }
        // Under the trace the area down to the zero line is filled; the first sample sits near the left edge.
        EXPECT_TRUE(Near(image.pixel(W / 2, int(RowOf(20, H, uY))), OverWhite(0x64117DBB), 6));
        EXPECT_TRUE(Near(image.pixel(3, int(RowOf(20, H, uY))), OverWhite(0x64117DBB), 6)) << "from the left edge";
        // The last column stays white because the newest sample is drawn one step short of the
        // right edge.
        EXPECT_EQ(image.pixel(W - 1, int(RowOf(20, H, uY))), qRgb(255, 255, 255)) << "one step short of the edge";
        // With a zero deadband, the row for −3 lies below the zero line and outside the fill, so
        // it stays white.
        EXPECT_EQ(image.pixel(W / 2, int(RowOf(-3, H, uY))), qRgb(255, 255, 255)) << "a dead band of 0 has no height";
    }
}

}  // namespace

TEST_F(PressureGraphDrawing, ASteepStepStaysBetweenItsEnds)
{
    // From 60 down to -60 within one step: the line runs down the step and no further up or down.
    for (int dpi : {96, 144})
    {
        SetDpi(dpi);
        const double uY = dpi * 0.016666668;
        CPressureGraph graph;
        // 300 samples at 60 followed by 126 at −60 make exactly 426. The graph is full, and the
        // drop sits 126 samples from the right.
        std::vector<LiveReport> reports(300, Live(101, 60));
        reports.insert(reports.end(), 126, Live(101, -60));
        graph.AddSamples(reports);
        const int W = 300;
        const int H = 240;
        QImage image = Render(graph, W, H, QStringLiteral("pressure-graph-step-%1dpi").arg(dpi));

        // Rows the line may touch: one pen width plus one pixel beyond each level. At 96 dpi, 60
        // maps to row 49.1 and −60 to row 190.9, so any line-coloured pixel outside rows 46..194
        // counts as stray.
        const int above = int(RowOf(60, H, uY) - uY) - 1;
        const int below = int(std::ceil(RowOf(-60, H, uY) + uY)) + 1;
        int stray = 0;
        for (int x = 0; x < W; ++x)
        {
            for (int y = 0; y < H; ++y)
            {
                if ((y < above || y > below) && Near(image.pixel(x, y), LineColor, 60))
                    ++stray;
            }
        }
        EXPECT_EQ(stray, 0) << dpi << " dpi";
        // The step itself is drawn: its column holds the line's colour halfway down.
        const double stepX = (W - 1) - 126 * (W - uY) / 426.0;
        bool drawn = false;
        for (int x = int(stepX) - 2; x <= int(stepX) + 2; ++x)
            drawn = drawn || Near(image.pixel(x, int(RowOf(30, H, uY))), LineColor, 40);
        EXPECT_TRUE(drawn) << dpi << " dpi";
    }
}

namespace
{

// A change after the trace was drawn once, which the next drawing must show as a fresh graph draws it.
struct RedrawCase
{
    // Each Change alters one input to the drawing after the first render: a threshold, the
    // deadband, the widget size or the DPI.
    const char* Name;
    void (*Change)(CStatic& graph);
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const RedrawCase& c, std::ostream* out)
{
    *out << c.Name;
}

const RedrawCase RedrawCases[] = {
    {"PuffHighThreshold", [](CStatic&) { g_Settings.PuffHighPressure = 60; }},
    {"SipLowThreshold", [](CStatic&) { g_Settings.SipLowPressure = 15; }},
    {"Deadband", [](CStatic&) { g_Settings.ModeSelectDeadband = 25; }},
    {"Size", [](CStatic& graph) { graph.GetWidget()->resize(260, 180); }},
    {"Resolution",
     [](CStatic&) {
         g_ScreenDpi = {true, 144, 144};
     }},
};

class PressureGraphRedraw : public PressureGraphDrawing, public ::testing::WithParamInterface<RedrawCase>
{
};

TEST_P(PressureGraphRedraw, AChangeShowsInTheNextDrawingAsInAFreshGraph)
{
    std::vector<LiveReport> reports;
    // 300 samples of a sine with amplitude 90 and a period of about 107 samples, so the trace
    // crosses every threshold line.
    for (int i = 0; i < 300; ++i)
        reports.push_back(Live(101, int8_t(std::lround(90 * std::sin(i / 17.0)))));
    CPressureGraph graph;
    graph.AddSamples(reports);
    Render(graph, 300, 240, QStringLiteral("pressure-graph-before-%1").arg(GetParam().Name));

    GetParam().Change(graph);
    // One more sample changes the trace as well as the setting. A fresh graph fed the same 301
    // samples, at the same size and after the same change, must then match pixel for pixel, so
    // nothing kept from the first drawing may survive the change.
    graph.AddSamples({Live(101, -70)});
    const QSize size = graph.GetWidget()->size();
    QImage redrawn =
        Render(graph, size.width(), size.height(), QStringLiteral("pressure-graph-after-%1").arg(GetParam().Name));

    CPressureGraph fresh;
    reports.push_back(Live(101, -70));
    fresh.AddSamples(reports);
    QImage expected =
        Render(fresh, size.width(), size.height(), QStringLiteral("pressure-graph-fresh-%1").arg(GetParam().Name));
    ASSERT_EQ(redrawn.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += redrawn.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, PressureGraphRedraw, ::testing::ValuesIn(RedrawCases),
                         [](const ::testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.Name); });

}  // namespace
