// The text limit of single-line edits: Qt cuts every text at it, the program's too, so a long text needs it raised.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"

#include <QLineEdit>

#include <climits>

using namespace uitest;

namespace
{

// Two edits share one dialog: the single-line edit is where a limit takes effect, and the
// multi-line edit checks that a limit set on it does not cut its text.
constexpr int IDD_LIMITS = 9402;
constexpr int IDC_LINE = 2301;
constexpr int IDC_LINES = 2302;

const DialogItem LimitItems[] = {
    {.Id = IDC_LINE, .Kind = ControlKind::Edit, .X = 7, .Y = 7, .Cx = 100, .Cy = 12, .Style = ES_AUTOHSCROLL},
    {.Id = IDC_LINES, .Kind = ControlKind::Edit, .X = 7, .Y = 24, .Cx = 100, .Cy = 30,
     .Style = ES_MULTILINE | WS_BORDER},
};
const DialogTemplate Dialogs[] = {{.Id = IDD_LIMITS, .Caption = "Limits", .Cx = 120, .Cy = 60, .Items = LimitItems}};
const ResourceTable Resources{Dialogs, {}, {}, {}};

class EditLimitTest : public UiTest
{
protected:
    // The resource table has to be installed before Create, because the dialog is built from the
    // IDD_LIMITS template in it; only after that do the items exist for SubclassDlgItem to attach
    // the two CEdit objects to.
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&Resources);
        ASSERT_TRUE(m_Dialog.Create());
        m_Line.SubclassDlgItem(IDC_LINE, &m_Dialog);
        m_Lines.SubclassDlgItem(IDC_LINES, &m_Dialog);
    }
    void TearDown() override
    {
        // The window is destroyed first, and then the table that was installed before this test is
        // put back, so later tests see it unchanged.
        m_Dialog.DestroyWindow();
        ui::SetResourceTable(m_Previous);
    }

    CDialog m_Dialog{IDD_LIMITS};
    CEdit m_Line;
    CEdit m_Lines;
    const ResourceTable* m_Previous = nullptr;
};

TEST_F(EditLimitTest, WithoutALimitALongTextIsKeptWhole)
{
    const QString text(100000, u'7');
    // A limit of 0 means no limit. GetLimitText then reports INT_MAX, and all 100000 characters
    // are kept, far beyond QLineEdit's default maxLength of 32767.
    m_Line.SetLimitText(0);
    EXPECT_EQ(m_Line.GetLimitText(), UINT(INT_MAX));
    m_Line.SetWindowText(text);
    EXPECT_EQ(m_Line.GetWindowText(), text);
}

TEST_F(EditLimitTest, ALimitCutsTheTextAndTyping)
{
    m_Line.SetLimitText(4);
    EXPECT_EQ(m_Line.GetLimitText(), 4u);
    m_Line.SetWindowText(QStringLiteral("123456"));
    EXPECT_EQ(m_Line.GetWindowText(), QStringLiteral("1234"));
    // Typing goes straight to the QLineEdit. With four characters already present and a limit of
    // 4, inserting "5" at the end is refused, so the text stays "1234".
    auto* line = qobject_cast<QLineEdit*>(m_Line.GetWidget());
    line->end(false);
    line->insert(QStringLiteral("5"));
    EXPECT_EQ(m_Line.GetWindowText(), QStringLiteral("1234"));
}

TEST_F(EditLimitTest, AMultiLineEditHasNoLimit)
{
    const QString text(40000, u'x');
    // The limit of 4 is set but ignored here: all 40000 characters survive, which is also more
    // than a QLineEdit would hold by default.
    m_Lines.SetLimitText(4);
    m_Lines.SetWindowText(text);
    EXPECT_EQ(m_Lines.GetWindowText(), text);
}

}  // namespace
