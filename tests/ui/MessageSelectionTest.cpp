// The message of the error dialog and of the message boxes, selected with the mouse and copied as a selectable
// label's text is: a drag or a double-click selects and shows the selection, Ctrl+C and the context menu copy it,
// Ctrl+A selects all, and the keys still answer the dialog. Input goes to the prompt's window as the platform gives
// it. Run at the screen's scale and again at 2x.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLabel.h"
#include "platform/ui/TaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetricsF>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

using namespace uitest;

namespace
{

enum class Kind
{
    ErrorDialog,
    MessageBox,
};

struct PromptCase
{
    const char* Case;
    Kind Shown;
};

void PrintTo(const PromptCase& c, std::ostream* out)
{
    *out << c.Case;
}

// One line in either prompt.
const QString ShortMessage = QStringLiteral("Unable to read settings from /tmp/bad.pelvoro.");

// A file name of 240 letters without a slash where a line could break: it wraps inside the name.
QString LongNameMessage()
{
    QString name;
    for (int i = 0; i < 240; ++i)
        name += QChar(u'a' + i % 26);
    return QStringLiteral("The file \"/tmp/%1.pelvoro\" could not be read: Not a regular file.").arg(name);
}

ui::MessageLabel* ShownMessage(QDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
    {
        if (auto* message = dynamic_cast<ui::MessageLabel*>(label); message && message->isVisible())
            return message;
    }
    return nullptr;
}

// A point of the message's first line, in its window, a little into the character at the position: a press there
// puts the selection's end before that character.
QPoint AtCharacter(const ui::MessageLabel& label, int position)
{
    const QFontMetricsF metrics(label.font());
    const QString text = label.text();
    const QRect contents = label.contentsRect();
    const qreal x = contents.left() + metrics.horizontalAdvance(text.left(position)) +
                    metrics.horizontalAdvance(text.at(position)) / 4;
    const qreal y = contents.top() + metrics.height() / 2;
    return label.mapTo(label.window(), QPointF(x, y)).toPoint();
}

// As a string that a failure prints readably.
std::string Clipboard()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

bool ShowsHighlight(ui::MessageLabel& label)
{
    const QColor highlight = label.palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = label.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight)
                return true;
    return false;
}

class MessageSelectionTest : public UiTest, public ::testing::WithParamInterface<PromptCase>
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    }

    // Shows the prompt with the message on the screen (no answerer) and hands its window and message to the body
    // once the window is active; closes it afterwards if the body did not. The prompt's answer.
    INT_PTR Show(const QString& message, const std::function<void(QWindow&, ui::MessageLabel&)>& body)
    {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
            {
                ADD_FAILURE() << "no prompt is open";
                return;
            }
            ui::MessageLabel* label = ShownMessage(*dialog);
            if (label && QTest::qWaitForWindowActive(dialog->windowHandle()))
            {
                acted = true;
                body(*dialog->windowHandle(), *label);
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        INT_PTR answer = 0;
        if (GetParam().Shown == Kind::ErrorDialog)
        {
            CTaskDialog dialog(message, QString(), QStringLiteral("Import Settings"), TDCBF_OK_BUTTON, 0x10C9,
                               QStringLiteral("<a href=\"https://support.example/\">Troubleshooting tips</a>"));
            dialog.SetMainIcon(TD_ERROR_ICON);
            dialog.SetFooterIcon(TD_INFORMATION_ICON);
            answer = dialog.DoModal();
        }
        else
        {
            answer = ui::ShowMessageBox(nullptr, message, QStringLiteral("Import Settings"), MB_YESNO | MB_ICONERROR);
        }
        EXPECT_TRUE(acted) << "the prompt showed no message, or its window never became active";
        return answer;
    }
};

TEST_P(MessageSelectionTest, ADragSelectsThePartItCrossesAndCtrlCCopiesIt)
{
    const QString expected = QStringLiteral("/tmp/bad.pelvoro");
    const int from = int(ShortMessage.indexOf(expected));
    Show(ShortMessage, [&](QWindow& window, ui::MessageLabel& label) {
        EXPECT_FALSE(ShowsHighlight(label));
        QTest::mousePress(&window, Qt::LeftButton, {}, AtCharacter(label, from));
        QTest::mouseMove(&window, AtCharacter(label, from + 4));
        QTest::mouseMove(&window, AtCharacter(label, from + int(expected.size())));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, AtCharacter(label, from + int(expected.size())));
        EXPECT_TRUE(ShowsHighlight(label)) << "the selection is not shown";
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), expected.toStdString());
        SaveSnapshot(label.window(), QStringLiteral("message-selected-%1-at-%2dpi")
                                         .arg(QString::fromUtf8(GetParam().Case))
                                         .arg(int(96 * label.devicePixelRatioF())));
    });
}

// Pressed in the first line and released below the message: from there to the end, across the lines of the long name.
TEST_P(MessageSelectionTest, ADragAcrossTheLinesOfAWrappedNameSelectsToTheEnd)
{
    const QString message = LongNameMessage();
    const int from = int(message.indexOf(QStringLiteral("/tmp/")));
    Show(message, [&](QWindow& window, ui::MessageLabel& label) {
        ASSERT_GT(label.height(), 2 * QFontMetrics(label.font()).height()) << "the name does not wrap";
        const QPoint below = label.mapTo(label.window(), QPoint(label.width() - 1, label.height() + 4));
        QTest::mousePress(&window, Qt::LeftButton, {}, AtCharacter(label, from));
        QTest::mouseMove(&window, below);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, below);
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), message.mid(from).toStdString());
    });
}

TEST_P(MessageSelectionTest, ADoubleClickSelectsTheWordUnderThePointer)
{
    const int word = int(ShortMessage.indexOf(QStringLiteral("pelvoro")));
    Show(ShortMessage, [&](QWindow& window, ui::MessageLabel& label) {
        QTest::mouseDClick(&window, Qt::LeftButton, {}, AtCharacter(label, word + 3));
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), "pelvoro");
    });
}

// The context menu offers Copy (only with a selection) and Select All.
TEST_P(MessageSelectionTest, TheContextMenuCopiesTheSelectionAndSelectsAll)
{
    Show(ShortMessage, [&](QWindow& window, ui::MessageLabel& label) {
        auto menuAction = [&](const char* name) -> QAction* {
            QTest::mouseClick(&window, Qt::RightButton, {}, AtCharacter(label, 3));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return nullptr;
            QAction* found = nullptr;
            for (QAction* action : menu->actions())
                found = action->objectName() == QLatin1String(name) ? action : found;
            return found;
        };
        auto closeMenu = [] {
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        };

        QAction* copy = menuAction("edit-copy");
        ASSERT_NE(copy, nullptr) << "no menu with Copy";
        EXPECT_TRUE(copy->text().startsWith(QStringLiteral("&Copy"))) << copy->text().toStdString();
        EXPECT_FALSE(copy->isEnabled()) << "Copy offered with nothing selected";
        closeMenu();

        QAction* all = menuAction("select-all");
        ASSERT_NE(all, nullptr) << "no menu with Select All";
        ASSERT_TRUE(all->isEnabled());
        all->trigger();
        closeMenu();

        copy = menuAction("edit-copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isEnabled());
        copy->trigger();
        closeMenu();
        EXPECT_EQ(Clipboard(), ShortMessage.toStdString());
    });
}

// A click in the message takes the focus there, as in a selectable label: Ctrl+A and Ctrl+C copy the whole message,
// and Return still answers with the default button.
TEST_P(MessageSelectionTest, AfterAClickInTheMessageCtrlACopiesItAllAndReturnAnswers)
{
    const QString message = LongNameMessage();
    const INT_PTR answer = Show(message, [&](QWindow& window, ui::MessageLabel& label) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, AtCharacter(label, 2));
        EXPECT_TRUE(label.hasFocus());
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), message.toStdString());
        QTest::keyClick(&window, Qt::Key_Return);
    });
    EXPECT_EQ(answer, GetParam().Shown == Kind::ErrorDialog ? IDOK : IDYES);
}

const PromptCase PromptCases[] = {
    {"ErrorDialog", Kind::ErrorDialog},
    {"MessageBox", Kind::MessageBox},
};

INSTANTIATE_TEST_SUITE_P(HighResolution, MessageSelectionTest, ::testing::ValuesIn(PromptCases),
                         [](const ::testing::TestParamInfo<PromptCase>& info) {
                             return std::string(info.param.Case);
                         });

}  // namespace
