// A small 2-D drawing interface for the owner-drawn controls, in the terms their drawings are written in: a 32-bit
// ARGB bitmap, a graphics object on it or on a control's drawing surface, pens and brushes in world units, paths
// of lines and Bezier curves, and transformations that apply before the ones already set.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QImage>
#include <QPainterPath>

#include <cstdint>
#include <memory>

class QPainter;

namespace ui
{
// The drawing surface of a control while it paints (what a DRAWITEMSTRUCT's hDC points at). Its coordinates are the
// control's (Qt's device-independent pixels); the surface itself may have several device pixels to each of them.
class PaintContext
{
public:
    explicit PaintContext(QPainter& painter) : m_Painter(painter) {}
    QPainter& Painter() const { return m_Painter; }
    // Device pixels per control pixel of the surface being painted (2 on a screen scaled by 200%).
    double DevicePixelRatio() const;

private:
    QPainter& m_Painter;
};
}  // namespace ui

namespace gfx
{

using ARGB = std::uint32_t;

struct PointF
{
    float X = 0;
    float Y = 0;
};

// Path point types: a figure's start, a line to the point, a point of a cubic Bezier.
enum PathPointType : std::uint8_t
{
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
};

enum class SmoothingMode
{
    None,
    AntiAlias,
};

// A 32-bit ARGB image, transparent when made. Drawn on a surface, each of its pixels covers 1 / ratio of the
// surface's pixels, so an image made in device pixels lands on them one to one.
// How a bitmap keeps its pixels. Premultiplied pixels are what the drawing engine works in: a drawing that is redone
// for every live report draws an order of magnitude faster into them. What GetPixel reads is the same either way.
enum class PixelFormat
{
    Argb32,
    PremultipliedArgb32,
};

class Bitmap
{
public:
    Bitmap(int width, int height);
    Bitmap(int width, int height, PixelFormat format);
    void SetDevicePixelRatio(double ratio) { m_Image.setDevicePixelRatio(ratio); }
    int GetWidth() const { return m_Image.width(); }
    int GetHeight() const { return m_Image.height(); }
    ARGB GetPixel(int x, int y) const;
    const QImage& Image() const { return m_Image; }
    QImage& Image() { return m_Image; }
    // The words of row y (premultiplied in a premultiplied bitmap), for drawings that compute their pixels.
    std::uint32_t* Row(int y) { return reinterpret_cast<std::uint32_t*>(m_Image.scanLine(y)); }
    const std::uint32_t* Row(int y) const { return reinterpret_cast<const std::uint32_t*>(m_Image.constScanLine(y)); }

private:
    QImage m_Image;
};

// A pen of a colour and a width in world units, with flat ends and mitred corners.
class Pen
{
public:
    Pen(ARGB color, float width) : m_Color(color), m_Width(width) {}
    ARGB Color() const { return m_Color; }
    float Width() const { return m_Width; }

private:
    ARGB m_Color;
    float m_Width;
};

class SolidBrush
{
public:
    explicit SolidBrush(ARGB color) : m_Color(color) {}
    ARGB Color() const { return m_Color; }

private:
    ARGB m_Color;
};

// Figures of lines and curves. A figure goes on from its last point: a line or curve added while a figure is open
// is joined to it. Filling closes every figure and uses the even-odd rule.
class GraphicsPath
{
public:
    GraphicsPath();
    // From points and their PathPointType codes.
    GraphicsPath(const PointF* points, const std::uint8_t* types, int count);

    void AddLine(PointF from, PointF to);
    void AddLines(const PointF* points, int count);
    void AddBezier(PointF start, PointF control1, PointF control2, PointF end);
    const QPainterPath& Path() const { return m_Path; }

private:
    void JoinTo(PointF point);

    QPainterPath m_Path;
    bool m_FigureOpen = false;
};

class Graphics
{
public:
    explicit Graphics(Bitmap& bitmap);
    // On the surface of a control that is drawing itself.
    explicit Graphics(HDC dc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void Clear(ARGB color);
    void SetSmoothingMode(SmoothingMode mode);
    // Both apply before the present transformation: the point is moved (or turned) first, then transformed as
    // before. Angles in degrees, clockwise on screen.
    void TranslateTransform(float dx, float dy);
    void RotateTransform(float degrees);

    void DrawLine(const Pen& pen, float x1, float y1, float x2, float y2);
    void DrawRectangle(const Pen& pen, float x, float y, float width, float height);
    void FillRectangle(const SolidBrush& brush, float x, float y, float width, float height);
    void DrawEllipse(const Pen& pen, float x, float y, float width, float height);
    void FillEllipse(const SolidBrush& brush, float x, float y, float width, float height);
    void DrawPath(const Pen& pen, const GraphicsPath& path);
    void FillPath(const SolidBrush& brush, const GraphicsPath& path);
    void DrawImage(const Bitmap& bitmap, int x, int y);

private:
    std::unique_ptr<QPainter> m_OwnPainter;
    QPainter* m_Painter;
};

}  // namespace gfx
