/*
 * Implements the drawing interface on QPainter. Bitmap wraps a QImage, and GraphicsPath builds a
 * QPainterPath that fills by the even-odd rule. Graphics draws either through a painter it owns on
 * a bitmap, or through the painter of a control's paint context, which it borrows. It saves the
 * borrowed painter's state when made and restores it when destroyed, so the transforms, hints,
 * pens and brushes set here stay out of the control's own painting.
 */
#include "platform/ui/Graphics.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>

namespace ui
{

double PaintContext::DevicePixelRatio() const
{
    // The device the painter really draws on: a widget's backing store, or the image it is rendered into.
    const QPaintEngine* engine = m_Painter.paintEngine();
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : m_Painter.device();
    // A null device gives 1, and a ratio below 1 is raised to 1.
    return device ? std::max(1.0, device->devicePixelRatio()) : 1.0;
}

}  // namespace ui

namespace gfx
{

namespace
{

QColor ColorOf(ARGB argb)
{
    return QColor::fromRgba(argb);
}

QPen PenOf(const Pen& pen)
{
    // A non-cosmetic pen's width is in world units, so rotating or scaling the painter scales the
    // stroke too.
    QPen result(ColorOf(pen.Color()));
    result.setWidthF(pen.Width());
    result.setCosmetic(false);
    result.setCapStyle(Qt::FlatCap);
    result.setJoinStyle(Qt::MiterJoin);
    return result;
}

QPointF Q(PointF p)
{
    return QPointF(p.X, p.Y);
}

}  // namespace

Bitmap::Bitmap(int width, int height) : m_Image(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32)
{
    // A new QImage's pixels are not initialised, so it is filled transparent.
    m_Image.fill(Qt::transparent);
}

Bitmap::Bitmap(int width, int height, PixelFormat format)
    : m_Image(std::max(width, 0), std::max(height, 0),
              format == PixelFormat::PremultipliedArgb32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32)
{
    m_Image.fill(Qt::transparent);
}

ARGB Bitmap::GetPixel(int x, int y) const
{
    // Not premultiplied, whichever form the bitmap keeps.
    return m_Image.pixelColor(x, y).rgba();
}

GraphicsPath::GraphicsPath()
{
    m_Path.setFillRule(Qt::OddEvenFill);
}

GraphicsPath::GraphicsPath(const PointF* points, const std::uint8_t* types, int count) : GraphicsPath()
{
    for (int i = 0; i < count; ++i)
    {
        // Only the low three bits choose the point's kind; other bits are ignored. Each kind other
        // than Start and Bezier draws a line, so types {0,1,3,3,3} give a move, a line, and one
        // cubic through the last three points.
        switch (types[i] & 0x07)
        {
        case PathPointTypeStart:
            m_Path.moveTo(Q(points[i]));
            m_FigureOpen = true;
            break;
        case PathPointTypeBezier:
            // A curve needs three points; when fewer remain, this point is skipped without drawing
            // and the loop goes on to the next one.
            if (i + 2 < count)
            {
                m_Path.cubicTo(Q(points[i]), Q(points[i + 1]), Q(points[i + 2]));
                i += 2;
            }
            break;
        default:
            m_Path.lineTo(Q(points[i]));
            break;
        }
    }
}

void GraphicsPath::JoinTo(PointF point)
{
    // With a figure open, the new part starts with a line from its last point. So AddLine(a,b)
    // then AddLine(c,d) draws one figure a-b-c-d.
    if (m_FigureOpen)
        m_Path.lineTo(Q(point));
    else
        m_Path.moveTo(Q(point));
    m_FigureOpen = true;
}

void GraphicsPath::AddLine(PointF from, PointF to)
{
    JoinTo(from);
    m_Path.lineTo(Q(to));
}

void GraphicsPath::AddLines(const PointF* points, int count)
{
    // No points adds nothing and leaves the open figure as it was.
    if (count <= 0)
        return;
    JoinTo(points[0]);
    for (int i = 1; i < count; ++i)
        m_Path.lineTo(Q(points[i]));
}

void GraphicsPath::AddBezier(PointF start, PointF control1, PointF control2, PointF end)
{
    JoinTo(start);
    m_Path.cubicTo(Q(control1), Q(control2), Q(end));
}

Graphics::Graphics(Bitmap& bitmap)
    : m_OwnPainter(std::make_unique<QPainter>(&bitmap.Image())), m_Painter(m_OwnPainter.get())
{
}

Graphics::Graphics(HDC dc) : m_Painter(&dc->Painter())
{
    // Paired with the restore in the destructor; an owned painter is destroyed with this object
    // instead.
    m_Painter->save();
}

Graphics::~Graphics()
{
    if (!m_OwnPainter)
        m_Painter->restore();
}

void Graphics::Clear(ARGB color)
{
    m_Painter->save();
    // The transform is reset so the rectangle covers the whole device. Source mode replaces
    // pixels, alpha included, so a transparent colour clears instead of blending; save and restore
    // undo both.
    m_Painter->resetTransform();
    m_Painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_Painter->fillRect(QRect(0, 0, m_Painter->device()->width(), m_Painter->device()->height()), ColorOf(color));
    m_Painter->restore();
}

void Graphics::SetSmoothingMode(SmoothingMode mode)
{
    m_Painter->setRenderHint(QPainter::Antialiasing, mode == SmoothingMode::AntiAlias);
}

void Graphics::TranslateTransform(float dx, float dy)
{
    m_Painter->translate(dx, dy);
}

void Graphics::RotateTransform(float degrees)
{
    m_Painter->rotate(degrees);
}

void Graphics::DrawLine(const Pen& pen, float x1, float y1, float x2, float y2)
{
    m_Painter->setPen(PenOf(pen));
    m_Painter->drawLine(QLineF(x1, y1, x2, y2));
}

void Graphics::DrawRectangle(const Pen& pen, float x, float y, float width, float height)
{
    m_Painter->setPen(PenOf(pen));
    m_Painter->setBrush(Qt::NoBrush);
    m_Painter->drawRect(QRectF(x, y, width, height));
}

void Graphics::FillRectangle(const SolidBrush& brush, float x, float y, float width, float height)
{
    // fillRect takes the colour directly, so neither the painter's pen nor its brush is used or
    // changed.
    m_Painter->fillRect(QRectF(x, y, width, height), ColorOf(brush.Color()));
}

void Graphics::DrawEllipse(const Pen& pen, float x, float y, float width, float height)
{
    m_Painter->setPen(PenOf(pen));
    m_Painter->setBrush(Qt::NoBrush);
    m_Painter->drawEllipse(QRectF(x, y, width, height));
}

void Graphics::FillEllipse(const SolidBrush& brush, float x, float y, float width, float height)
{
    // Pen and brush stay set on the painter between calls, so the outline left by an earlier Draw
    // call is turned off here.
    m_Painter->setPen(Qt::NoPen);
    m_Painter->setBrush(ColorOf(brush.Color()));
    m_Painter->drawEllipse(QRectF(x, y, width, height));
}

void Graphics::DrawPath(const Pen& pen, const GraphicsPath& path)
{
    m_Painter->strokePath(path.Path(), PenOf(pen));
}

void Graphics::FillPath(const SolidBrush& brush, const GraphicsPath& path)
{
    m_Painter->fillPath(path.Path(), ColorOf(brush.Color()));
}

void Graphics::DrawImage(const Bitmap& bitmap, int x, int y)
{
    m_Painter->drawImage(QPoint(x, y), bitmap.Image());
}

}  // namespace gfx
