// The error dialog and the message boxes on the screen: as wide as a desktop message box, so a typical message takes
// one or two lines, the whole title fits and the footer link stands under the message. Run at the screen's scale
// and again at 2x.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TaskDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

using namespace uitest;

namespace
{

// Selects which prompt ShowAndLook opens for a case.
enum class Kind
{
    ErrorDialog,
    MessageBox,
};

struct MessageCase
{
    const char* Case;
    Kind Shown;
    const char* Title;
    const char* Message;
};

// gtest prints only the case's name for a failing parameter, not its long message.
void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.Case;
}

// Each case is a title and message of a typical length; these are the only cases the two-line
// layout test runs.
const MessageCase MessageCases[] = {
    {"ErrorDialogShortSentence", Kind::ErrorDialog, "Ostrelan", "Unable to read settings from device."},
    {"ErrorDialogSentence", Kind::ErrorDialog, "Restore Firmware",
     "Cannot perform a device operation while a firmware update is in progress."},
    {"ErrorDialogLongSentence", Kind::ErrorDialog, "Serialize",
     "The device now holds serial number 1048576, but the production database has no record of it."},
    {"ErrorDialogLongTitle", Kind::ErrorDialog, "Calibrate Range Of The Second Mouse Profile Now",
     "No hub is attached to the device."},
    {"MessageBoxSentence", Kind::MessageBox, "Apply Settings To Device",
     "The settings cannot be written to the device while a firmware update is in progress."},
    {"MessageBoxLongSentence", Kind::MessageBox, "Set Default Actions",
     "The Ostrelan now supports edge gestures. Do you want to set all gesture actions to their defaults?"},
};

// A file name of 240 letters, without a slash where a line could break, as a refused pipe's message names it.
QString LongNameMessage()
{
    QString name;
    // Cycles through a..z to 240 letters with no space or slash, so the label has nowhere to break
    // the line between words.
    for (int i = 0; i < 240; ++i)
        name += QChar(u'a' + i % 26);
    return QStringLiteral("The file \"/tmp/%1.pelvoro\" could not be read: Not a regular file.").arg(name);
}

// Kept at namespace scope for the whole run, so the constData pointers in LongNameCases stay
// valid.
const QByteArray LongName = LongNameMessage().toUtf8();

// Used only by PromptTextTest, because a 240-letter name cannot fit in two lines.
const MessageCase LongNameCases[] = {
    {"ErrorDialogLongName", Kind::ErrorDialog, "Import Settings", LongName.constData()},
    {"MessageBoxLongName", Kind::MessageBox, "Import Settings", LongName.constData()},
};

class PromptLayoutTest : public UiTest, public ::testing::WithParamInterface<MessageCase>
{
protected:
    // Shows the prompt on the screen (no answerer); the body sees it open, then it is closed.
    void ShowAndLook(const MessageCase& c, const std::function<void(QDialog&)>& body)
    {
        bool looked = false;
        // A zero-time single shot fires once the prompt's modal loop is running, so the active
        // modal widget is the prompt.
        QTimer::singleShot(0, [&] {
            QWidget* open = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(open);
            if (!dialog)
            {
                ADD_FAILURE() << "no prompt is open";
                if (open)
                    open->close();
                return;
            }
            looked = true;
            // The body runs while the dialog is open, and reject then ends DoModal or
            // ShowMessageBox so the call below returns.
            body(*dialog);
            dialog->reject();
        });
        const QString title = QString::fromUtf8(c.Title);
        const QString message = QString::fromUtf8(c.Message);
        if (c.Shown == Kind::ErrorDialog)
        {
            CTaskDialog dialog(message, QString(), title, TDCBF_OK_BUTTON, 0x10C9,
                               QStringLiteral("<a href=\"https://support.example/\">Troubleshooting tips</a>"));
            // The error and information icons give the layout a main icon and a footer icon.
            dialog.SetMainIcon(TD_ERROR_ICON);
            dialog.SetFooterIcon(TD_INFORMATION_ICON);
            dialog.DoModal();
        }
        else
        {
            ui::ShowMessageBox(nullptr, message, title, MB_YESNO | MB_ICONINFORMATION);
        }
        // Fails the test if the timer never found a prompt to look at.
        EXPECT_TRUE(looked);
    }
};

// Returns the first visible label whose text equals the given text exactly, or null when there is
// none.
QLabel* LabelShowing(QDialog& dialog, const QString& text)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
    {
        if (label->text() == text && label->isVisible())
            return label;
    }
    return nullptr;
}

TEST_P(PromptLayoutTest, AMessageTakesAtMostTwoLinesUnderAWholeTitle)
{
    const MessageCase& c = GetParam();
    ShowAndLook(c, [&](QDialog& dialog) {
        QLabel* message = LabelShowing(dialog, QString::fromUtf8(c.Message));
        ASSERT_NE(message, nullptr);
        const QFontMetrics metrics = message->fontMetrics();
        // Rounds to the nearest whole line, e.g. a height of 38 with spacing 17 gives (38 + 8) /
        // 17 = 2.
        const int lines = (message->height() + metrics.lineSpacing() / 2) / metrics.lineSpacing();
        EXPECT_LE(lines, 2) << "the message is " << message->width() << " pixels wide, " << message->height()
                            << " high";

        // The title bar shows the title (bold in many) beside the window's icon and buttons.
        QFont bold = dialog.font();
        bold.setBold(true);
        // The title in bold plus three bold line heights, left for the icon and the buttons, e.g.
        // a 300-pixel title at height 16 needs 348 pixels.
        EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) +
                                      3 * QFontMetrics(bold).height())
            << "the window is " << dialog.width() << " pixels wide";

        if (c.Shown == Kind::ErrorDialog)
        {
            QLabel* footer = nullptr;
            // If several labels contain the link text, the last one found is taken.
            for (QLabel* label : dialog.findChildren<QLabel*>())
                footer = label->text().contains(QStringLiteral("Troubleshooting tips")) ? label : footer;
            ASSERT_NE(footer, nullptr);
            // Same left edge as the message, and wholly below its bottom row.
            EXPECT_EQ(footer->x(), message->x()) << "the link does not stand under the message";
            EXPECT_GT(footer->y(), message->geometry().bottom());
        }
        // The name carries 96 times the device pixel ratio, e.g. a ratio of 2 gives 192.
        SaveSnapshot(&dialog, QStringLiteral("prompt-%1-at-%2dpi")
                                  .arg(QString::fromUtf8(c.Case))
                                  .arg(int(96 * dialog.devicePixelRatioF())));
    });
}

// Where a widget draws its text, as a paint engine receives it: each piece of text in the widget's coordinates, before
// any clipping, so text that runs past an edge is seen there.
class DrawnText : public QPaintDevice
{
public:
    struct Piece
    {
        QString Text;
        QRectF Rect;
    };

    explicit DrawnText(QWidget& widget) : m_Widget(widget) {}
    QPaintEngine* paintEngine() const override { return &m_Engine; }
    const std::vector<Piece>& Pieces() const { return m_Engine.Pieces; }

protected:
    // Reports the widget's size and its DPI with a device pixel ratio of 1, so recorded rectangles
    // are in the widget's logical pixels.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric)
        {
        case PdmWidth:
            return m_Widget.width();
        case PdmHeight:
            return m_Widget.height();
        case PdmDpiX:
            return m_Widget.logicalDpiX();
        case PdmDpiY:
            return m_Widget.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_Widget.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_Widget.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine : QPaintEngine
    {
        // Declaring every feature lets QPainter pass text to drawTextItem instead of emulating it
        // through other drawing calls.
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // Keeps the latest transform, which includes the offset given to render, so each piece
            // can be mapped into device coordinates.
            if (state.state() & DirtyTransform)
                Transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // at is the baseline's origin, e.g. baseline y 20 with ascent 12 and descent 4 gives a
            // box from y 8 to 24.
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            Pieces.push_back({item.text(), Transform.mapRect(box)});
        }
        Type type() const override { return User; }

        QTransform Transform;
        std::vector<Piece> Pieces;
    };

    QWidget& m_Widget;
    // mutable because paintEngine() is const yet must return a non-const engine.
    mutable Engine m_Engine;
};

QString WithoutSpaces(QString text)
{
    // Removing all whitespace means line breaks that drop or add blanks do not count as missing
    // text.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

class PromptTextTest : public PromptLayoutTest
{
};

// Every character of the message is drawn, and drawn inside the dialog: a word longer than the line breaks within.
TEST_P(PromptTextTest, EveryCharacterOfTheMessageIsDrawnWithinTheDialog)
{
    const MessageCase& c = GetParam();
    ShowAndLook(c, [&](QDialog& dialog) {
        QLabel* message = LabelShowing(dialog, QString::fromUtf8(c.Message));
        ASSERT_NE(message, nullptr);
        // The label's rectangle in dialog coordinates, which is also the offset used for render
        // below.
        const QRect inDialog(message->mapTo(&dialog, QPoint(0, 0)), message->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << "the message's label lies outside the dialog";

        DrawnText drawn(dialog);
        // Rendering at the label's offset puts every recorded piece in dialog coordinates.
        message->render(&drawn, inDialog.topLeft());
        QString text;
        for (const DrawnText::Piece& piece : drawn.Pieces())
        {
            text += piece.Text;
            // Half a pixel of rounding either way.
            EXPECT_TRUE(QRectF(dialog.rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(piece.Rect))
                << "\"" << piece.Text.toStdString() << "\" is drawn at x " << piece.Rect.left() << " to "
                << piece.Rect.right() << ", y " << piece.Rect.top() << " to " << piece.Rect.bottom()
                << " in a dialog of " << dialog.width() << " x " << dialog.height();
        }
        // The joined pieces must equal the message exactly, so every character is drawn once, none
        // is lost and none is repeated.
        EXPECT_EQ(WithoutSpaces(text), WithoutSpaces(QString::fromUtf8(c.Message)));
        SaveSnapshot(&dialog, QStringLiteral("prompt-%1-at-%2dpi")
                                  .arg(QString::fromUtf8(c.Case))
                                  .arg(int(96 * dialog.devicePixelRatioF())));
    });
}

std::vector<MessageCase> AllMessageCases()
{
    // Adds the long-name cases after the typical messages, for the text test only.
    std::vector<MessageCase> cases(std::begin(MessageCases), std::end(MessageCases));
    cases.insert(cases.end(), std::begin(LongNameCases), std::end(LongNameCases));
    return cases;
}

// The text test runs every case, including the long names.
INSTANTIATE_TEST_SUITE_P(HighResolution, PromptTextTest, ::testing::ValuesIn(AllMessageCases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.Case);
                         });

// The layout test runs only the typical messages.
INSTANTIATE_TEST_SUITE_P(HighResolution, PromptLayoutTest, ::testing::ValuesIn(MessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.Case);
                         });

}  // namespace
