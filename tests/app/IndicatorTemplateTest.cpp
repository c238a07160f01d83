// The indicators in the boxes their pages' templates give them, at the resolutions a screen may have, and drawn at
// the pixel ratio of the surface they land on.
#include "app/Led.h"
#include "app/MouseVelocityCurve.h"
#include "app/PressureGraph.h"
#include "app/ScreenDpi.h"
#include "device/DeviceReport.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include <ostream>

using namespace uitest;

namespace
{

constexpr int IDC_GRAPH = 1140;
constexpr int IDC_LED_TOP_LEFT = 1141;
constexpr int IDC_LED_TOP_RIGHT = 1143;
constexpr int IDC_LED_BOTTOM_LEFT = 1144;
constexpr int IDC_LED_BOTTOM_RIGHT = 1145;
constexpr int IDC_CURVE = 1096;

// The indicators' boxes as the Sip & Puff and the Mouse Profile pages place them (442 x 260 units each).
const DialogItem SipAndPuffItems[] = {
    {.Id = IDC_LED_TOP_LEFT, .Kind = ControlKind::Static, .X = 2, .Y = 2, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_TOP_RIGHT, .Kind = ControlKind::Static, .X = 417, .Y = 2, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_BOTTOM_LEFT, .Kind = ControlKind::Static, .X = 2, .Y = 238, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_BOTTOM_RIGHT, .Kind = ControlKind::Static, .X = 417, .Y = 238, .Cx = 22, .Cy = 20},
    {.Kind = ControlKind::Static, .Text = "Target:", .X = 157, .Y = 9, .Cx = 35, .Cy = 8},
    {.Id = IDC_GRAPH, .Kind = ControlKind::Static, .X = 156, .Y = 52, .Cx = 259, .Cy = 201},
};
const DialogItem MouseItems[] = {
    {.Id = IDC_CURVE, .Kind = ControlKind::Static, .X = 7, .Y = 41, .Cx = 427, .Cy = 211},
};

// A resolution of the screen as the dialogs see it: the template's 8-point font grows with the resolution.
struct Resolution
{
    int Dpi;
    short FontSize;  // 8 points at Dpi, as points at the offscreen screen's 96
    int SipAndPuffId;
    int MouseId;
};

void PrintTo(const Resolution& c, std::ostream* out)
{
    *out << c.Dpi << " dpi";
}
constexpr Resolution Resolutions[] = {{96, 8, 9601, 9611}, {120, 10, 9602, 9612}, {144, 12, 9603, 9613},
                                      {192, 16, 9604, 9614}};

const DialogTemplate Dialogs[] = {
    {.Id = 9601, .Caption = "Sip && Puff", .Cx = 442, .Cy = 260, .FontSize = 8, .Items = SipAndPuffItems},
    {.Id = 9602, .Caption = "Sip && Puff", .Cx = 442, .Cy = 260, .FontSize = 10, .Items = SipAndPuffItems},
    {.Id = 9603, .Caption = "Sip && Puff", .Cx = 442, .Cy = 260, .FontSize = 12, .Items = SipAndPuffItems},
    {.Id = 9604, .Caption = "Sip && Puff", .Cx = 442, .Cy = 260, .FontSize = 16, .Items = SipAndPuffItems},
    {.Id = 9611, .Caption = "Mouse Profile 1", .Cx = 442, .Cy = 260, .FontSize = 8, .Items = MouseItems},
    {.Id = 9612, .Caption = "Mouse Profile 1", .Cx = 442, .Cy = 260, .FontSize = 10, .Items = MouseItems},
    {.Id = 9613, .Caption = "Mouse Profile 1", .Cx = 442, .Cy = 260, .FontSize = 12, .Items = MouseItems},
    {.Id = 9614, .Caption = "Mouse Profile 1", .Cx = 442, .Cy = 260, .FontSize = 16, .Items = MouseItems},
};
const ResourceTable Resources{Dialogs, {}, {}, {}};

constexpr QRgb LineColor = 0xFF117DBB;

// Renders the control as the screen would show it on a surface of the pixel ratio.
QImage RenderAt(CWnd& control, double ratio)
{
    QWidget* widget = control.GetWidget();
    QImage image(int(std::lround(widget->width() * ratio)), int(std::lround(widget->height() * ratio)),
                 QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool Near(QRgb pixel, QRgb expected, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(pixel) - qAlpha(expected)) <= tolerance;
}

class IndicatorFixture : public GlobalStateTest
{
protected:
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        EnsureApplication();
        m_SavedDpi = g_ScreenDpi;
        m_SavedReady = g_LiveConsumerReady.load();
        m_Previous = ui::SetResourceTable(&Resources);
    }
    void TearDown() override
    {
        ui::SetResourceTable(m_Previous);
        g_ScreenDpi = m_SavedDpi;
        g_LiveConsumerReady = m_SavedReady;
        GlobalStateTest::TearDown();
    }

    ScreenDpi m_SavedDpi;
    bool m_SavedReady = false;
    const ResourceTable* m_Previous = nullptr;
};

class IndicatorBoxes : public IndicatorFixture, public ::testing::WithParamInterface<Resolution>
{
};

// How much of the LED's bar lies on the image's edge rows and columns: a bar that fits its box leaves them
// (nearly) empty, a clipped one runs across them.
int PaintedOnEdge(const QImage& image)
{
    int painted = 0;
    for (int x = 0; x < image.width(); ++x)
        painted += (qAlpha(image.pixel(x, 0)) > 128) + (qAlpha(image.pixel(x, image.height() - 1)) > 128);
    for (int y = 1; y + 1 < image.height(); ++y)
        painted += (qAlpha(image.pixel(0, y)) > 128) + (qAlpha(image.pixel(image.width() - 1, y)) > 128);
    return painted;
}

QRect PaintedBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            if (qAlpha(image.pixel(x, y)) > 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

TEST_P(IndicatorBoxes, LedsFitTheirBoxes)
{
    const Resolution& resolution = GetParam();
    g_ScreenDpi = {true, resolution.Dpi, resolution.Dpi};
    CDialog page(resolution.SipAndPuffId);
    ASSERT_TRUE(page.Create());
    CLed topLeft(true), topRight(false), bottomLeft(false), bottomRight(true);
    const std::pair<int, CLed*> leds[] = {{IDC_LED_TOP_LEFT, &topLeft},
                                          {IDC_LED_TOP_RIGHT, &topRight},
                                          {IDC_LED_BOTTOM_LEFT, &bottomLeft},
                                          {IDC_LED_BOTTOM_RIGHT, &bottomRight}};
    for (auto [id, led] : leds)
    {
        ASSERT_TRUE(led->SubclassDlgItem(id, &page));
        led->m_Color = 0xFF4BBB4C;
    }
    SaveSnapshot(page.GetWidget(), QStringLiteral("sip-and-puff-boxes-%1dpi").arg(resolution.Dpi));

    for (auto [id, led] : leds)
    {
        QImage image = RenderAt(*led, 1.0);
        SaveSnapshot(image.scaled(image.size() * 4), QStringLiteral("led-%1-%2dpi").arg(id).arg(resolution.Dpi));
        EXPECT_LE(PaintedOnEdge(image), 2) << "LED " << id << " clipped in its " << image.width() << " x "
                                           << image.height() << " box at " << resolution.Dpi << " dpi";
        // Not fitted by shrinking away: the bar spans most of the box's smaller side in both directions.
        QRect bounds = PaintedBounds(image);
        int side = std::min(image.width(), image.height());
        EXPECT_GE(bounds.width(), side * 85 / 100) << id;
        EXPECT_GE(bounds.height(), side * 85 / 100) << id;
        // The middle of the box is the bar's, in the LED's colour.
        EXPECT_TRUE(Near(image.pixel(image.width() / 2, image.height() / 2), 0xFF4BBB4C, 8)) << id;
    }
}

TEST_P(IndicatorBoxes, GraphAndCurveFillTheirBoxes)
{
    const Resolution& resolution = GetParam();
    g_ScreenDpi = {true, resolution.Dpi, resolution.Dpi};
    g_Settings.ModeSelectDeadband = 10;
    g_Settings.PuffHighPressure = 80;
    g_Settings.PuffLowPressure = 30;
    g_Settings.SipLowPressure = 40;
    g_Settings.SipHighPressure = 90;

    CDialog sipAndPuff(resolution.SipAndPuffId);
    ASSERT_TRUE(sipAndPuff.Create());
    CPressureGraph graph;
    ASSERT_TRUE(graph.SubclassDlgItem(IDC_GRAPH, &sipAndPuff));
    std::vector<LiveReport> reports;
    for (int i = 0; i < 426; ++i)
    {
        LiveReport report{};
        report.Command = CmdLiveData;
        report.Target = 101;
        report.Pressure = int8_t(std::lround(95 * std::sin(i / 30.0)));
        reports.push_back(report);
    }
    graph.AddSamples(reports);
    QImage trace = RenderAt(graph, 1.0);
    SaveSnapshot(trace, QStringLiteral("pressure-graph-box-%1dpi").arg(resolution.Dpi));
    // The zero line crosses the middle of the box, the threshold lines lie inside it.
    const double uY = resolution.Dpi / 60.0;
    const int middle = int(trace.height() / 2.0);
    bool zero = false;
    for (int y = middle - 2; y <= middle + 1; ++y)
        zero = zero || Near(trace.pixel(int(uY) + 3, y), 0xFF000000, 40);
    EXPECT_TRUE(zero) << resolution.Dpi;
    EXPECT_EQ(trace.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(trace.pixel(trace.width() - 1, trace.height() - 1), qRgb(255, 255, 255));

    CDialog mouse(resolution.MouseId);
    ASSERT_TRUE(mouse.Create());
    g_Settings.PointerSpeed[0] = 6;
    g_Settings.PointerAcceleration[0] = 5;
    CMouseVelocityCurve curve;
    ASSERT_TRUE(curve.SubclassDlgItem(IDC_CURVE, &mouse));
    QImage drawn = RenderAt(curve, 1.0);
    SaveSnapshot(drawn, QStringLiteral("velocity-curve-box-%1dpi").arg(resolution.Dpi));
    EXPECT_TRUE(Near(drawn.pixel(int(uY) + 1, drawn.height() - int(uY) - 1), LineColor, 90))
        << "the curve starts in the bottom left corner";
}

INSTANTIATE_TEST_SUITE_P(Dpi, IndicatorBoxes, ::testing::ValuesIn(Resolutions),
                         [](const auto& info) { return std::to_string(info.param.Dpi); });

// On a screen scaled by a factor the drawings are made in device pixels, at the screen's resolution in device
// pixels. The suite runs once as it stands and once on a screen scaled by 2 (QT_SCALE_FACTOR).
class HighResolution : public IndicatorFixture
{
protected:
    static double ScreenScale()
    {
        bool ok = false;
        double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        return ok ? scale : 1.0;
    }

    // Width in device pixels of the dark line crossed by walking the row from x0 to x1 (its coverage summed).
    static double CoverageAcross(const QImage& image, QPoint from, QPointF direction, int steps, QRgb line)
    {
        double covered = 0;
        for (int s = 0; s < steps; ++s)
        {
            QPoint p = (QPointF(from) + direction * s).toPoint();
            if (!image.rect().contains(p))
                break;
            covered += Near(image.pixel(p), line, 60) ? 1 : 0;
        }
        return covered;
    }
};

TEST_F(HighResolution, TheScreenResolutionCountsTheScale)
{
    g_ScreenDpi = {};
    const ScreenDpi& dpi = InitializeScreenDpi();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), ScreenScale());
    EXPECT_EQ(dpi.X, int(std::lround(96 * ScreenScale())));
    EXPECT_EQ(dpi.Y, int(std::lround(96 * ScreenScale())));
}

TEST_F(HighResolution, AnLedOnATwiceDenseSurfaceIsDrawnInItsPixels)
{
    // At 192 dpi the outline is 2 device pixels wide, the bar's length the box's less 2 device pixels a side.
    g_ScreenDpi = {true, 192, 192};
    CDialog host(9601);
    ASSERT_TRUE(host.Create());
    CLed led(false);
    ASSERT_TRUE(led.Create(QString(), WS_VISIBLE, RECT{10, 10, 40, 40}, &host, IDC_LED_TOP_RIGHT));
    led.m_Color = 0xFFC64E47;
    QImage image = RenderAt(led, 2.0);
    ASSERT_EQ(image.width(), 60);
    SaveSnapshot(image, QStringLiteral("led-falling-2x"));

    // Across the bar's upper long side, from the middle outward: bar colour, then the outline, then nothing.
    QPointF outward(0.7071, -0.7071);
    double outline = CoverageAcross(image, QPoint(30, 30), outward, 30, 0xFF000000);
    EXPECT_NEAR(outline, 2.0, 1.0);
    // Sharp: no half-covered pixels between the colour and the outline (the drawing is not scaled up).
    int partial = 0;
    for (int s = 0; s < 30; ++s)
    {
        QPoint p = (QPointF(30, 30) + outward * s).toPoint();
        QRgb pixel = image.pixel(p);
        if (!Near(pixel, 0xFF000000, 60) && !Near(pixel, 0xFFC64E47, 60) && qAlpha(pixel) > 40)
            ++partial;
    }
    EXPECT_LE(partial, 1);
}

TEST_F(HighResolution, TheTraceOnATwiceDenseSurfaceIsAsWideAsTheResolutionSays)
{
    g_ScreenDpi = {true, 192, 192};
    g_Settings.ModeSelectDeadband = 0;
    CDialog host(9601);
    ASSERT_TRUE(host.Create());
    CPressureGraph graph;
    ASSERT_TRUE(graph.Create(QString(), WS_VISIBLE, RECT{0, 0, 150, 120}, &host, IDC_GRAPH));
    LiveReport report{};
    report.Command = CmdLiveData;
    report.Target = 101;
    report.Pressure = 60;
    graph.AddSamples(std::vector<LiveReport>(600, report));
    QImage image = RenderAt(graph, 2.0);
    ASSERT_EQ(image.height(), 240);
    SaveSnapshot(image, QStringLiteral("pressure-graph-2x"));

    // In device pixels: uY = 3.2, the trace at (half - 60) * scale with half = 103.2 and the full height 240.
    const double uY = 192 * 0.016666668;
    const double row = (uY + 100 - 60) * (240 / (2 * (uY + 100)));
    const QRgb under = qRgb(0xA2, 0xCB, 0xE4);  // 0x64117DBB over white
    for (int x : {75, 150, 290})
    {
        double covered = 0;
        for (int y = int(row) - 6; y <= int(row) + 6; ++y)
        {
            double background = (y + 0.5 < row) ? 255 : qRed(under);
            covered += std::clamp((background - qRed(image.pixel(x, y))) / (background - qRed(LineColor)), 0.0, 1.0);
        }
        EXPECT_NEAR(covered, uY, 0.5) << "column " << x;
    }
}

TEST_F(HighResolution, TheScreenItselfGetsTheDrawingInItsPixels)
{
    // What the widget paints for the screen has the screen's pixel ratio and the full detail.
    g_ScreenDpi = {};
    const int dpi = InitializeScreenDpi().X;
    CDialog host(9601);
    ASSERT_TRUE(host.Create());
    CLed led(true);
    ASSERT_TRUE(led.Create(QString(), WS_VISIBLE, RECT{10, 10, 40, 40}, &host, IDC_LED_TOP_LEFT));
    QImage shown = led.GetWidget()->grab().toImage();
    EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ScreenScale());
    ASSERT_EQ(shown.width(), int(std::lround(30 * ScreenScale())));
    // The outline is as many device pixels wide as the resolution's unit: dpi / 96.
    double outline = CoverageAcross(shown, QPoint(shown.width() / 2, shown.height() / 2), QPointF(-0.7071, -0.7071),
                                    shown.width(), 0xFF000000);
    EXPECT_NEAR(outline, dpi / 96.0, 1.0);
}

}  // namespace
