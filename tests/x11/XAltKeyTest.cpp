// Alt with a letter on a real keyboard of the X server: a key that no enabled control's mnemonic takes changes
// nothing, while typing, AltGr characters and matching mnemonics still work. And the box that refuses a number.
#include "tests/x11/XProgramTest.h"

#include "res/Resource.h"

#include <QProcess>
#include <QStandardPaths>

#include <ostream>
#include <string>

namespace
{

enum class Window
{
    StickPage,
    ActionsPage,
    RemoteActionDialog,  // "Add Remote Control Action", opened from the Actions page
};

// Each case reaches a field with the set-up keys, empties it, presses the keys under test and then types "7": the
// typed key proves that the keys before it have been handled, and the field's text tells what they did.
struct AltKeyCase
{
    const char* Case;
    Window Where;
    const char* Layout;  // the keyboard layout of the server, for AltGr
    const char* SetUp;   // key combinations separated by blanks; the last one focuses the field
    int Field;
    const char* Keys;  // the keys under test, separated by blanks
    int Focused;       // the control that has the focus afterwards
    const char* Text;  // its text afterwards
};

void PrintTo(const AltKeyCase& c, std::ostream* out)
{
    *out << c.Case;
}

class XAltKeyTest : public XProgramTest
{
protected:
    // Switches the server's keyboard to the layout, as a user's desktop does; skips when the tool is missing.
    void UseLayout(const QString& layout)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
        if (tool.isEmpty())
            GTEST_SKIP() << "setxkbmap is not installed";
        QProcess process;
        process.start(tool, {QStringLiteral("-display"), m_Server.DisplayName(), layout});
        ASSERT_TRUE(process.waitForFinished(10000)) << "setxkbmap did not end";
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // The program on the emulated device, its window focused and every page there.
    XWindow Start(EmulatedProgram& program)
    {
        const XWindow window = StartEmulated(program, {"--device", "pv3"});
        if (window == 0)
            return 0;
        auto sixPages = [](const State& state) { return state.value("pages").split(u',').size() == 6; };
        EXPECT_TRUE(sixPages(program.WaitForState(sixPages))) << program.State().value("pages").toStdString();
        m_Server.Focus(window);
        return window;
    }

    // Turns to the page with Ctrl+Page Down.
    void GoToPage(EmulatedProgram& program, const QString& title)
    {
        const int index = int(program.State().value("pages").split(u',').indexOf(title));
        ASSERT_GE(index, 0) << title.toStdString();
        for (int page = 1; page <= index; ++page)
        {
            auto active = [page](const State& state) { return state.value("active") == QString::number(page); };
            ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));
            ASSERT_TRUE(active(program.WaitForState(active))) << "page " << page;
        }
    }

    void PressAll(const QString& keys)
    {
        for (const QString& combination : keys.split(u' ', Qt::SkipEmptyParts))
            ASSERT_TRUE(m_Server.PressKeys(combination)) << combination.toStdString();
    }

    static std::function<bool(const State&)> FocusIs(int id)
    {
        return [id](const State& state) { return state.value("focus") == QString::number(id); };
    }
};

class XAltKeyCaseTest : public XAltKeyTest, public ::testing::WithParamInterface<AltKeyCase>
{
};

TEST_P(XAltKeyCaseTest, TheFieldKeepsItsTextAndTheFocusUnlessAKeyTypesOrAMnemonicMatches)
{
    const AltKeyCase& c = GetParam();
    if (*c.Layout)
    {
        ASSERT_NO_FATAL_FAILURE(UseLayout(QString::fromLatin1(c.Layout)));
    }
    if (IsSkipped())
        return;
    EmulatedProgram program(m_Folders);
    const XWindow window = Start(program);
    ASSERT_NE(window, 0u);
    const long pid = program.Process().processId();

    std::optional<XWindow> dialog;
    ASSERT_NO_FATAL_FAILURE(
        GoToPage(program, c.Where == Window::StickPage ? QStringLiteral("Stick") : QStringLiteral("Actions")));
    if (c.Where == Window::RemoteActionDialog)
    {
        m_Server.WatchMaps();
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+r")));
        dialog = WaitForNewWindow(pid, QStringLiteral("Add Remote Control Action"));
        ASSERT_TRUE(dialog) << "the dialog did not open";
        m_Server.Focus(*dialog);
    }

    ASSERT_NO_FATAL_FAILURE(PressAll(QString::fromLatin1(c.SetUp)));
    const State reached = program.WaitForState(FocusIs(c.Field));
    ASSERT_TRUE(FocusIs(c.Field)(reached)) << "the set-up left the focus on " << reached.value("focus").toStdString();
    ASSERT_NO_FATAL_FAILURE(PressAll(QStringLiteral("ctrl+a BackSpace")));
    auto empty = [&c](const State& state) { return FocusIs(c.Field)(state) && state.value("focustext").isEmpty(); };
    ASSERT_TRUE(empty(program.WaitForState(empty))) << "the field was not emptied";

    ASSERT_NO_FATAL_FAILURE(PressAll(QString::fromLatin1(c.Keys)));
    ASSERT_TRUE(m_Server.TypeText(QStringLiteral("7")));
    const State state = program.WaitForState([](const State& s) { return s.value("focustext").endsWith(u'7'); });
    EXPECT_EQ(state.value("focus"), QString::number(c.Focused)) << c.Keys;
    EXPECT_EQ(state.value("focustext"), QString::fromUtf8(c.Text)) << c.Keys;

    if (dialog)
    {
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Escape")));
    }
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

const AltKeyCase AltKeyCases[] = {
    // "E&dge activation time:" focuses its number edit.
    {"NumberEditAltLetter", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "alt+q alt+w",
     IDC_EDGE_ACTIVATION_TIME, "7"},
    {"NumberEditAltShiftLetter", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "alt+shift+q",
     IDC_EDGE_ACTIVATION_TIME, "7"},
    {"NumberEditAltDigit", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "alt+5",
     IDC_EDGE_ACTIVATION_TIME, "7"},
    // "S&leep mode" is disabled while "Reset &to defaults:" is clear, as it is on the emulated device.
    {"NumberEditDisabledControlsMnemonic", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "alt+l",
     IDC_EDGE_ACTIVATION_TIME, "7"},
    {"NumberEditMatchingMnemonic", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "alt+z",
     IDC_RESET_ZONE, "7"},
    {"NumberEditTyping", Window::StickPage, "", "alt+d", IDC_EDGE_ACTIVATION_TIME, "1 period", IDC_EDGE_ACTIVATION_TIME,
     "1.7"},
    // Once "Uses &paired signals" is cleared (with Space: its mnemonic clicks it only a moment later, as Qt animates
    // the click), "&Decrease signal:" is hidden. The signal is two Tab stops after the check box.
    {"TextEditHiddenControlsMnemonic", Window::RemoteActionDialog, "", "alt+a Tab space Tab Tab", IDC_REMOTE_SIGNAL,
     "alt+d",
     IDC_REMOTE_SIGNAL, "7"},
    {"TextEditAltLetter", Window::RemoteActionDialog, "", "alt+a", IDC_REMOTE_NAME, "alt+q alt+shift+w",
     IDC_REMOTE_NAME, "7"},
    {"TextEditMatchingMnemonic", Window::RemoteActionDialog, "", "alt+a", IDC_REMOTE_NAME, "alt+i", IDC_REMOTE_SIGNAL,
     "7"},
    // The gesture list follows "&Show gestures:", and the assigned actions follow the list.
    {"MultiLineEditAltLetter", Window::ActionsPage, "", "alt+s Tab Tab", IDC_ACTIONS_EDIT, "alt+q alt+shift+w",
     IDC_ACTIONS_EDIT, "7"},
    // A German keyboard types "@" and the euro sign with AltGr (the key right of the space bar).
    {"TextEditAltGrCharacters", Window::RemoteActionDialog, "de", "alt+a", IDC_REMOTE_NAME,
     "ISO_Level3_Shift+q ISO_Level3_Shift+e", IDC_REMOTE_NAME, "@\u20ac7"},
    {"MultiLineEditAltGrCharacter", Window::ActionsPage, "de", "alt+s Tab Tab", IDC_ACTIONS_EDIT,
     "ISO_Level3_Shift+q", IDC_ACTIONS_EDIT, "@7"},
};

INSTANTIATE_TEST_SUITE_P(Keys, XAltKeyCaseTest, ::testing::ValuesIn(AltKeyCases),
                         [](const ::testing::TestParamInfo<AltKeyCase>& info) {
                             return std::string(info.param.Case);
                         });

// The data exchange's refusal, as the user meets it leaving the page, is captioned with the application's title.
TEST_F(XAltKeyTest, TheBoxThatRefusesANumberIsCaptionedWithTheApplicationsTitle)
{
    EmulatedProgram program(m_Folders);
    const XWindow window = Start(program);
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(GoToPage(program, QStringLiteral("Stick")));
    ASSERT_NO_FATAL_FAILURE(PressAll(QStringLiteral("alt+d ctrl+a")));
    ASSERT_TRUE(m_Server.TypeText(QStringLiteral("x")));
    ASSERT_TRUE(program.WaitForState([](const State& s) { return s.value("focustext") == u"x"; })
                    .value("focustext") == u"x");
    m_Server.WatchMaps();
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));

    // The title on the screen, not only the one the program gave the box.
    const std::optional<XWindow> box = WaitForNewWindow(program.Process().processId(), QStringLiteral("Ostrelan"));
    ASSERT_TRUE(box) << "no box titled \"Ostrelan\" came";
    SettledImage(*box);
    SaveScreenshot(QStringLiteral("x11-number-refused"));
    QString prompt;
    Eventually([&] {
        prompt = program.Command(QStringLiteral("prompt")).value(0);
        return prompt != QStringLiteral("prompt\tnone");
    });
    EXPECT_EQ(prompt, QStringLiteral("prompt\tOstrelan\tPlease enter a number."));
    program.Command(QStringLiteral("answer ok"));

    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(m_Server.TypeText(QStringLiteral("2")));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
