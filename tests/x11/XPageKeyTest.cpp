// The sheet's page keys pressed on a real keyboard of the X server.
#include "tests/x11/XProgramTest.h"

#include <ostream>
#include <string>

namespace
{

// The page keys as a keyboard gives them, from the first, a middle and the last of the six pages, each wrapping
// around. X gives Shift+Tab as its own key (ISO_Left_Tab), which Qt reports as Backtab with Shift still held.
struct PageKeyCase
{
    const char* Case;
    int Start;
    const char* Keys;
    int Expected;
};

void PrintTo(const PageKeyCase& c, std::ostream* out)
{
    *out << c.Case;
}

class XPageKeyTest : public XProgramTest, public ::testing::WithParamInterface<PageKeyCase>
{
};

TEST_P(XPageKeyTest, APageKeyMovesToTheNextOrPreviousPageAndWraps)
{
    const PageKeyCase& c = GetParam();
    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    auto sixPages = [](const State& state) { return state.value("pages").split(u',').size() == 6; };
    ASSERT_TRUE(sixPages(program.WaitForState(sixPages))) << program.State().value("pages").toStdString();
    m_Server.Focus(window);

    auto activeIs = [](int index) {
        return [index](const State& state) { return state.value("active") == QString::number(index); };
    };
    // The start page is reached with Ctrl+Page Down.
    for (int page = 1; page <= c.Start; ++page)
    {
        ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+Next")));
        ASSERT_TRUE(activeIs(page)(program.WaitForState(activeIs(page)))) << "the start page " << c.Start;
    }
    ASSERT_TRUE(m_Server.PressKeys(QString::fromLatin1(c.Keys)));
    const State state = program.WaitForState(activeIs(c.Expected));
    EXPECT_EQ(state.value("active"), QString::number(c.Expected)) << c.Keys << " from page " << c.Start;

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

const PageKeyCase XPageKeyCases[] = {
    {"CtrlTabFromTheFirst", 0, "ctrl+Tab", 1},
    {"CtrlTabFromAMiddle", 3, "ctrl+Tab", 4},
    {"CtrlTabFromTheLastWraps", 5, "ctrl+Tab", 0},
    {"CtrlShiftTabFromTheFirstWraps", 0, "ctrl+shift+Tab", 5},
    {"CtrlShiftTabFromAMiddle", 3, "ctrl+shift+Tab", 2},
    {"CtrlShiftTabFromTheLast", 5, "ctrl+shift+Tab", 4},
    {"CtrlPageDownFromTheFirst", 0, "ctrl+Next", 1},
    {"CtrlPageDownFromAMiddle", 3, "ctrl+Next", 4},
    {"CtrlPageDownFromTheLastWraps", 5, "ctrl+Next", 0},
    {"CtrlPageUpFromTheFirstWraps", 0, "ctrl+Prior", 5},
    {"CtrlPageUpFromAMiddle", 3, "ctrl+Prior", 2},
    {"CtrlPageUpFromTheLast", 5, "ctrl+Prior", 4},
};

INSTANTIATE_TEST_SUITE_P(Keys, XPageKeyTest, ::testing::ValuesIn(XPageKeyCases),
                         [](const ::testing::TestParamInfo<PageKeyCase>& info) {
                             return std::string(info.param.Case);
                         });

}  // namespace
