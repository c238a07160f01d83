// The message of the error dialog and of a message box, selected with a real mouse and copied with real keys, as a
// user copies it into a support request: the clipboard and the primary selection hold the part dragged across, and
// the keys still answer the dialog afterwards. At the screen's scale and at 2x.
#include "tests/x11/XProgramTest.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace
{

enum class Prompt
{
    ErrorDialog,  // a file that is not a settings file, imported
    MessageBox,   // "Please enter a number.", as the Stick page refuses letters
};

struct SelectionCase
{
    const char* Case;
    Prompt Shown;
    double Scale;
};

void PrintTo(const SelectionCase& c, std::ostream* out)
{
    *out << c.Case;
}

// Both prompts show their icon at the left, this many pixels wide at a scale of 1, and the message beside it.
constexpr int IconSize = 32;

// Where the first line of the message is drawn in the dialog's image: right of the icon (the first thing drawn from
// the left), the topmost band of rows with dark pixels, from its first dark column to its last. Empty when none.
QRect FirstLineOfMessage(const QImage& image, int iconSize)
{
    const QRgb background = image.pixel(image.width() - 1, 0);
    auto dark = [&](int x, int y) {
        const QColor colour = image.pixelColor(x, y);
        return colour.red() < 100 && colour.green() < 100 && colour.blue() < 100;
    };
    int iconLeft = -1;
    for (int x = 0; x < image.width() && iconLeft < 0; ++x)
        for (int y = 0; y < image.height() && iconLeft < 0; ++y)
            iconLeft = image.pixel(x, y) != background ? x : -1;
    if (iconLeft < 0)
        return QRect();
    const int from = iconLeft + iconSize;
    auto darkInRow = [&](int y) {
        for (int x = from; x < image.width(); ++x)
            if (dark(x, y))
                return true;
        return false;
    };
    int top = 0;
    while (top < image.height() && !darkInRow(top))
        ++top;
    int bottom = top;
    while (bottom + 1 < image.height() && darkInRow(bottom + 1))
        ++bottom;
    int left = image.width(), right = -1;
    for (int y = top; y <= bottom && y < image.height(); ++y)
        for (int x = from; x < image.width(); ++x)
            if (dark(x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class XMessageSelectionTest : public XProgramTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(XMessageSelectionTest, TheMessageDraggedAcrossIsCopiedByCtrlCAndIsThePrimarySelection)
{
    const SelectionCase& c = GetParam();
    QTemporaryDir files;
    const QString notSettings = files.filePath(QStringLiteral("bad.pelvoro"));
    {
        QFile file(notSettings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not settings\n");
    }

    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"}, c.Scale);
    ASSERT_NE(window, 0u);
    auto sixPages = [](const State& state) { return state.value("pages").split(u',').size() == 6; };
    ASSERT_TRUE(sixPages(program.WaitForState(sixPages)));
    const long pid = program.Process().processId();

    std::optional<XWindow> prompt;
    if (c.Shown == Prompt::ErrorDialog)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseInImportDialog(window, pid, notSettings));
        prompt = m_Server.WaitForWindow(QStringLiteral("Import Settings"), pid, WindowTimeout);
    }
    else
    {
        // Letters in the Stick page's "E&dge activation time:", then Ctrl+Page Down to leave the page.
        m_Server.Focus(window);
        const int stick = int(program.State().value("pages").split(u',').indexOf(QStringLiteral("Stick")));
        ASSERT_GE(stick, 1);
        for (int page = 1; page <= stick; ++page)
        {
            auto active = [page](const State& state) { return state.value("active") == QString::number(page); };
            ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));
            ASSERT_TRUE(active(program.WaitForState(active))) << "page " << page;
        }
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+d")));
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(m_Server.TypeText(QStringLiteral("x")));
        ASSERT_TRUE(program.WaitForState([](const State& s) { return s.value("focustext") == u"x"; })
                        .value("focustext") == u"x");
        m_Server.WatchMaps();
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));
        prompt = WaitForNewWindow(pid, QStringLiteral("Ostrelan"));
    }
    ASSERT_TRUE(prompt) << "the prompt did not come";

    const QImage before = SettledImage(*prompt);
    const QRect line = FirstLineOfMessage(before, int(IconSize * c.Scale));
    ASSERT_FALSE(line.isEmpty()) << "no message found in the prompt";
    const QPoint origin = m_Server.Geometry(*prompt).topLeft();
    m_Server.Focus(*prompt);
    // From the first character of the message to past the end of its first line.
    const int middle = line.center().y();
    m_Server.Drag(origin + QPoint(line.left(), middle), origin + QPoint(line.right() + 8, middle));
    const QImage selected = SettledImage(*prompt);
    EXPECT_NE(selected.copy(line), before.copy(line)) << "the part dragged across is not highlighted";
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+c")));
    if (const QString path = SnapshotPath(QStringLiteral("x11-message-selected-%1").arg(QString::fromLatin1(c.Case)));
        !path.isEmpty())
        EXPECT_TRUE(SettledImage(*prompt).save(path, "PNG")) << path.toStdString();

    // The program takes the clipboard once it has handled the keys.
    std::optional<QString> clipboard;
    Eventually([&] { return (clipboard = m_Server.SelectionText("CLIPBOARD")).has_value(); });
    const std::optional<QString> primary = m_Server.SelectionText("PRIMARY");
    ASSERT_TRUE(clipboard) << "Ctrl+C put nothing on the clipboard";
    if (c.Shown == Prompt::MessageBox)
    {
        EXPECT_EQ(*clipboard, QStringLiteral("Please enter a number."));
    }
    else
    {
        // The message begins with the file's name; the first line holds at least the start of it.
        EXPECT_GE(clipboard->size(), 5) << clipboard->toStdString();
        EXPECT_TRUE(notSettings.startsWith(*clipboard) || clipboard->startsWith(notSettings))
            << clipboard->toStdString();
    }
    EXPECT_EQ(primary, clipboard) << "the selection is not the primary selection";

    // The keys still answer the prompt: Return takes its default button.
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(Eventually([&] { return !m_Server.Viewable(*prompt); })) << "Return did not close the prompt";
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

const SelectionCase SelectionCases[] = {
    {"ErrorDialog", Prompt::ErrorDialog, 1.0},
    {"ErrorDialogAt2x", Prompt::ErrorDialog, 2.0},
    {"MessageBox", Prompt::MessageBox, 1.0},
    {"MessageBoxAt2x", Prompt::MessageBox, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Prompts, XMessageSelectionTest, ::testing::ValuesIn(SelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.Case);
                         });

}  // namespace
