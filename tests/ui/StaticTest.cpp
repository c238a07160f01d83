// Static controls: the text colours their window gives them, and an owner drawing that fails.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"

#include <QLabel>

#include <stdexcept>

using namespace uitest;

namespace
{

// These dialog and control ids are used only by this file's resource table.
constexpr int IDD_STATICS = 9501;
constexpr int IDC_HIGH = 2301;
constexpr int IDC_LOW = 2302;
constexpr int IDC_PLAIN = 2303;
constexpr int IDC_DRAWN = 2304;

// Three labels with mnemonics, and one 40 by 40 static with no text that the owner-draw test takes
// over.
const DialogItem StaticItems[] = {
    {.Id = IDC_HIGH, .Kind = ControlKind::Static, .Text = "&Puff high:", .X = 7, .Y = 7, .Cx = 70, .Cy = 10},
    {.Id = IDC_LOW, .Kind = ControlKind::Static, .Text = "P&uff low:", .X = 7, .Y = 20, .Cx = 70, .Cy = 10},
    {.Id = IDC_PLAIN, .Kind = ControlKind::Static, .Text = "&Deadband:", .X = 7, .Y = 33, .Cx = 70, .Cy = 10},
    {.Id = IDC_DRAWN, .Kind = ControlKind::Static, .X = 90, .Y = 7, .Cx = 40, .Cy = 40},
};
const DialogTemplate Dialogs[] = {{.Id = IDD_STATICS, .Caption = "Statics", .Cx = 140, .Cy = 60, .Items = StaticItems}};
// The table has dialogs only.
const ResourceTable Resources{Dialogs, {}, {}, {}};

// Colours its thresholds' labels as the Sip & Puff page does.
class ColouringDialog : public CDialog
{
public:
    ColouringDialog() : CDialog(IDD_STATICS) {}

    // The high threshold's label gets red text and the low one's gets orange. Every other control
    // keeps the base handler's colour, and the base brush is always returned.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind)
    {
        if (kind == CTLCOLOR_STATIC && control->GetDlgCtrlID() == IDC_HIGH)
            dc->SetTextColor(RGB(255, 0, 0));
        else if (kind == CTLCOLOR_STATIC && control->GetDlgCtrlID() == IDC_LOW)
            dc->SetTextColor(RGB(255, 165, 0));
        return CDialog::OnCtlColor(dc, control, kind);
    }

protected:
    const MessageMap* GetMessageMap() const override
    {
        // The map chains to CDialog's, adding only the colour handler.
        static const MessageMap map(CDialog::GetMessageMap(), {msg::CtlColor(&ColouringDialog::OnCtlColor)});
        return &map;
    }
};

class StaticTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The file's table is installed for each test, and TearDown puts the previous one back.
        m_Previous = ui::SetResourceTable(&Resources);
    }
    void TearDown() override { ui::SetResourceTable(m_Previous); }

    // How many pixels of the label are near the colour.
    static int PixelsOf(QWidget* label, QColor color)
    {
        QImage image = label->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                QColor pixel = image.pixelColor(x, y);
                // Each channel must lie within 39 of the target. Red (255,0,0) is never counted as
                // orange (255,165,0), since their green values differ by 165.
                if (std::abs(pixel.red() - color.red()) < 40 && std::abs(pixel.green() - color.green()) < 40 &&
                    std::abs(pixel.blue() - color.blue()) < 40)
                    ++count;
            }
        }
        return count;
    }

    const ResourceTable* m_Previous = nullptr;
};

TEST_F(StaticTest, StaticsShowTheTextColourTheirWindowGivesThem)
{
    ColouringDialog dialog;
    ASSERT_TRUE(dialog.Create());
    SaveSnapshot(dialog.GetWidget(), QStringLiteral("ui-static-colours"));
    const QColor red(255, 0, 0);
    const QColor orange(255, 165, 0);
    QWidget* high = dialog.GetDlgItem(IDC_HIGH)->GetWidget();
    QWidget* low = dialog.GetDlgItem(IDC_LOW)->GetWidget();
    QWidget* plain = dialog.GetDlgItem(IDC_PLAIN)->GetWidget();
    // More than five pixels are required, which lets small anti-aliased edges not count as a
    // match.
    EXPECT_GT(PixelsOf(high, red), 5);
    EXPECT_EQ(PixelsOf(high, orange), 0);
    EXPECT_GT(PixelsOf(low, orange), 5);
    EXPECT_EQ(PixelsOf(low, red), 0);
    EXPECT_EQ(PixelsOf(plain, red) + PixelsOf(plain, orange), 0) << "a static the handler leaves keeps its colour";

    // The colour stays when the text changes.
    dialog.SetDlgItemText(IDC_HIGH, QStringLiteral("High:"));
    EXPECT_GT(PixelsOf(high, red), 5);
}

// An owner-drawn static whose drawing fails.
class FailingStatic : public CStatic
{
public:
    int m_Draws = 0;
    // Each paint is counted and then throws.
    void DrawItem(LPDRAWITEMSTRUCT) override
    {
        ++m_Draws;
        throw std::runtime_error("The drawing failed.");
    }

protected:
    // SS_OWNERDRAW is added as the control is subclassed, so its paints go to DrawItem.
    void PreSubclassWindow() override { ModifyStyle(0, SS_OWNERDRAW); }
};

TEST_F(StaticTest, AFailedDrawingIsReportedOnceAndNotFromInsideThePaint)
{
    CDialog dialog(IDD_STATICS);
    ASSERT_TRUE(dialog.Create());
    FailingStatic drawn;
    // This takes over the dialog's existing IDC_DRAWN control.
    ASSERT_TRUE(drawn.SubclassDlgItem(IDC_DRAWN, &dialog));
    PromptScript prompts;
    prompts.ThenReturn(IDOK);

    // grab forces a paint. The exception is caught there, and no message box appears inside the
    // paint.
    drawn.GetWidget()->grab();
    EXPECT_EQ(drawn.m_Draws, 1);
    EXPECT_TRUE(prompts.Prompts().empty()) << "no message box from inside the paint";
    drawn.GetWidget()->grab();
    EXPECT_EQ(drawn.m_Draws, 2);
    EXPECT_TRUE(prompts.Prompts().empty());

    // The report is handled by the event loop after the paints. Two failures give a single message
    // with the exception's text.
    ProcessEvents(20);
    ASSERT_EQ(prompts.Prompts().size(), 1u) << "reported once";
    EXPECT_EQ(prompts.Prompts()[0].Text, QStringLiteral("The drawing failed."));
    EXPECT_EQ(prompts.Prompts()[0].Type & MB_ICONMASK, MB_ICONERROR);

    // Later paints that fail the same way say nothing more.
    int draws = drawn.m_Draws;
    // Later failures are still drawn and counted, but they raise no new message.
    drawn.GetWidget()->grab();
    ProcessEvents(20);
    EXPECT_GT(drawn.m_Draws, draws);
    EXPECT_EQ(prompts.Prompts().size(), 1u);
}

}  // namespace
