// The test program's prompt command with a page's own dialog open: a dialog that is no message is no prompt, so a
// test that waits for a box does not take that dialog's labels for one.
#include "tests/x11/XProgramTest.h"

namespace
{

class XPromptTest : public XProgramTest
{
};

TEST_F(XPromptTest, APagesOwnDialogIsNoPrompt)
{
    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    auto sixPages = [](const State& state) { return state.value("pages").split(u',').size() == 6; };
    ASSERT_TRUE(sixPages(program.WaitForState(sixPages))) << program.State().value("pages").toStdString();
    const long pid = program.Process().processId();

    // The Actions page is the last one: Ctrl+Page Up from the first wraps to it. Its "Add &Remote Control Action..."
    // opens the dialog.
    m_Server.Focus(window);
    auto onActions = [](const State& state) { return state.value("active") == "5"; };
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Prior")));
    ASSERT_TRUE(onActions(program.WaitForState(onActions))) << "the Actions page did not come";
    m_Server.WatchMaps();
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+r")));
    const std::optional<XWindow> dialog = WaitForNewWindow(pid, QStringLiteral("Add Remote Control Action"));
    ASSERT_TRUE(dialog) << "the dialog did not open";

    EXPECT_EQ(program.Command(QStringLiteral("prompt")).value(0).toStdString(), "prompt\tnone");
    ASSERT_NO_FATAL_FAILURE(CloseAsTheUser(*dialog, QStringLiteral("Escape")));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
