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
#include <QTimer>

#include <functional>
#include <ostream>

using namespace uitest;

namespace
{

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

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.Case;
}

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

class PromptLayoutTest : public UiTest, public ::testing::WithParamInterface<MessageCase>
{
protected:
    // Shows the prompt on the screen (no answerer); the body sees it open, then it is closed.
    void ShowAndLook(const MessageCase& c, const std::function<void(QDialog&)>& body)
    {
        bool looked = false;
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
            body(*dialog);
            dialog->reject();
        });
        const QString title = QString::fromUtf8(c.Title);
        const QString message = QString::fromUtf8(c.Message);
        if (c.Shown == Kind::ErrorDialog)
        {
            CTaskDialog dialog(message, QString(), title, TDCBF_OK_BUTTON, 0x10C9,
                               QStringLiteral("<a href=\"https://support.example/\">Troubleshooting tips</a>"));
            dialog.SetMainIcon(TD_ERROR_ICON);
            dialog.SetFooterIcon(TD_INFORMATION_ICON);
            dialog.DoModal();
        }
        else
        {
            ui::ShowMessageBox(nullptr, message, title, MB_YESNO | MB_ICONINFORMATION);
        }
        EXPECT_TRUE(looked);
    }
};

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
        const int lines = (message->height() + metrics.lineSpacing() / 2) / metrics.lineSpacing();
        EXPECT_LE(lines, 2) << "the message is " << message->width() << " pixels wide, " << message->height()
                            << " high";

        // The title bar shows the title (bold in many) beside the window's icon and buttons.
        QFont bold = dialog.font();
        bold.setBold(true);
        EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) +
                                      3 * QFontMetrics(bold).height())
            << "the window is " << dialog.width() << " pixels wide";

        if (c.Shown == Kind::ErrorDialog)
        {
            QLabel* footer = nullptr;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                footer = label->text().contains(QStringLiteral("Troubleshooting tips")) ? label : footer;
            ASSERT_NE(footer, nullptr);
            EXPECT_EQ(footer->x(), message->x()) << "the link does not stand under the message";
            EXPECT_GT(footer->y(), message->geometry().bottom());
        }
        SaveSnapshot(&dialog, QStringLiteral("prompt-%1-at-%2dpi")
                                  .arg(QString::fromUtf8(c.Case))
                                  .arg(int(96 * dialog.devicePixelRatioF())));
    });
}

INSTANTIATE_TEST_SUITE_P(HighResolution, PromptLayoutTest, ::testing::ValuesIn(MessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.Case);
                         });

}  // namespace
