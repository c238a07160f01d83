// Windows that go while the program still holds them: a page removed while its handler waits on a message box, the
// data exchange of a page without a window, and pages added and removed while redrawing is off.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/MessageQueue.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"

#include <QLineEdit>

using namespace uitest;

namespace
{

constexpr int IDD_LIFETIME_PAGE = 9301;
constexpr int IDD_LIFETIME_OTHER = 9302;
constexpr int IDC_VALUE = 2101;
constexpr int IDC_ASK = 2102;
constexpr UINT WM_REBUILDPAGES = WM_APP + 61;

const DialogItem PageItems[] = {
    {.Kind = ControlKind::Static, .Text = "&Value:", .X = 7, .Y = 9, .Cx = 40, .Cy = 8},
    {.Id = IDC_VALUE, .Kind = ControlKind::Edit, .X = 50, .Y = 7, .Cx = 60, .Cy = 12},
    {.Id = IDC_ASK, .Kind = ControlKind::PushButton, .Text = "&Ask...", .X = 120, .Y = 6, .Cx = 50, .Cy = 14},
};
const DialogItem OtherItems[] = {
    {.Kind = ControlKind::Static, .Text = "Other page", .X = 7, .Y = 9, .Cx = 80, .Cy = 8},
};
const DialogTemplate Dialogs[] = {
    {.Id = IDD_LIFETIME_PAGE, .Caption = "Values", .Cx = 200, .Cy = 80, .Items = PageItems},
    {.Id = IDD_LIFETIME_OTHER, .Caption = "Other", .Cx = 200, .Cy = 80, .Items = OtherItems},
};
const ResourceTable Resources{Dialogs, {}, {}, {}};

// A page whose button asks a question in a message box and then goes on with the control it held before.
class AskingPage : public CPropertyPage
{
public:
    AskingPage() : CPropertyPage(IDD_LIFETIME_PAGE) {}

    int m_Value = 5;
    bool m_Asked = false;
    QString m_TextAfter = QStringLiteral("unset");
    HWND m_HandleAfter = 1;
    BOOL m_ExchangedAfter = TRUE;

    void OnAsk()
    {
        CWnd* edit = GetDlgItem(IDC_VALUE);
        m_Asked = true;
        MessageBox(QStringLiteral("Go on?"), QStringLiteral("Ask"), MB_OKCANCEL);
        // The page may have gone meanwhile: what the handler held must still answer.
        edit->SetWindowText(QStringLiteral("after the box"));
        m_TextAfter = edit->GetWindowText();
        m_HandleAfter = edit->GetSafeHwnd();
        m_ExchangedAfter = UpdateData(TRUE);
    }

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_VALUE, m_Value);
        DDV_MinMaxInt(dx, m_Value, 0, 100);
    }
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(CPropertyPage::GetMessageMap(), {msg::BnClicked(IDC_ASK, &AskingPage::OnAsk)});
        return &map;
    }
};

// A sheet that rebuilds its page set on a posted message, as the main sheet does when the device state changes.
class RebuildingSheet : public CPropertySheet
{
public:
    RebuildingSheet() : CPropertySheet(QStringLiteral("Ostrelan")) {}

    CPropertyPage m_General{IDD_LIFETIME_OTHER};
    AskingPage m_Values;

    LRESULT OnRebuildPages(WPARAM, LPARAM)
    {
        RemovePage(&m_Values);
        return 0;
    }

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(CPropertySheet::GetMessageMap(),
                                    {msg::Message(WM_REBUILDPAGES, &RebuildingSheet::OnRebuildPages)});
        return &map;
    }
};

class WindowLifetimeTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&Resources);
    }
    void TearDown() override { ui::SetResourceTable(m_Previous); }

    // Runs the sheet; the body gets it while it is open.
    static INT_PTR Run(CPropertySheet& sheet, const std::function<void()>& body)
    {
        PromptScript sheetPrompt;
        sheetPrompt.Then([&](ui::Prompt&) -> INT_PTR {
            body();
            return IDCANCEL;
        });
        return sheet.DoModal();
    }

    const ResourceTable* m_Previous = nullptr;
};

TEST_F(WindowLifetimeTest, APageRemovedWhileItsHandlerShowsAMessageBoxLeavesItsControlsInert)
{
    RebuildingSheet sheet;
    sheet.AddPage(&sheet.m_General);
    sheet.AddPage(&sheet.m_Values);
    Run(sheet, [&] {
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_Values));
        PromptScript box;
        box.Then([&](ui::Prompt& prompt) -> INT_PTR {
            EXPECT_EQ(prompt.Text, QStringLiteral("Go on?"));
            // While the box is up, the device state changes and the page set is rebuilt without this page.
            EXPECT_TRUE(sheet.PostMessage(WM_REBUILDPAGES));
            ProcessEvents(20);
            EXPECT_EQ(sheet.m_Values.GetWidget(), nullptr);
            return IDOK;
        });
        static_cast<CButton*>(sheet.m_Values.GetDlgItem(IDC_ASK))->Click();
        ProcessEvents(20);
        EXPECT_TRUE(sheet.m_Values.m_Asked);
        EXPECT_EQ(sheet.m_Values.m_TextAfter, QString()) << "a control that is gone has no text";
        EXPECT_EQ(sheet.m_Values.m_HandleAfter, platform::NoWindow);
        EXPECT_FALSE(sheet.m_Values.m_ExchangedAfter) << "no window, nothing exchanged";
        EXPECT_EQ(sheet.m_Values.m_Value, 5);
        EXPECT_EQ(box.Unused(), 0u);
        EXPECT_EQ(box.Prompts().size(), 1u) << "nothing reported but the question";
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GetActivePage(), &sheet.m_General);
    });
}

TEST_F(WindowLifetimeTest, TheDataExchangeOfAPageWithoutAWindowFailsQuietly)
{
    RebuildingSheet sheet;
    sheet.AddPage(&sheet.m_General);
    sheet.AddPage(&sheet.m_Values);
    sheet.m_Values.m_Value = 42;
    PromptScript none;  // any message box fails the test (inside the sheet, its own script fails it)

    // Never shown: no window yet.
    EXPECT_FALSE(sheet.m_Values.UpdateData(TRUE));
    EXPECT_FALSE(sheet.m_Values.UpdateData(FALSE));
    Run(sheet, [&] {
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_Values));
        sheet.m_Values.SetDlgItemText(IDC_VALUE, QStringLiteral("7"));
        EXPECT_TRUE(sheet.m_Values.UpdateData(TRUE));
        EXPECT_EQ(sheet.m_Values.m_Value, 7);

        // Removed again: its window is gone.
        sheet.RemovePage(&sheet.m_Values);
        EXPECT_FALSE(sheet.m_Values.UpdateData(TRUE));
        EXPECT_EQ(sheet.m_Values.m_Value, 7);
    });
    EXPECT_TRUE(none.Prompts().empty());
}

TEST_F(WindowLifetimeTest, PagesAddedAndRemovedWhileRedrawingIsOffShowOnceItIsBackOn)
{
    RebuildingSheet sheet;
    CPropertyPage third(IDD_LIFETIME_OTHER);
    sheet.AddPage(&sheet.m_General);
    Run(sheet, [&] {
        sheet.SetRedraw(FALSE);
        sheet.AddPage(&sheet.m_Values);
        sheet.AddPage(&third);
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_Values));
        sheet.RemovePage(&third);
        sheet.SetRedraw(TRUE);
        sheet.Invalidate();

        QWidget* page = sheet.m_Values.GetWidget();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(sheet.GetWidget()->updatesEnabled());
        EXPECT_TRUE(page->updatesEnabled());
        EXPECT_TRUE(page->isVisibleTo(sheet.GetWidget())) << "the active page is the one shown";
        QWidget* edit = sheet.m_Values.GetDlgItem(IDC_VALUE)->GetWidget();
        EXPECT_TRUE(edit->updatesEnabled());
        EXPECT_TRUE(edit->isVisibleTo(sheet.GetWidget()));
        EXPECT_EQ(sheet.GetPageCount(), 2);

        // What the page shows is drawn: its edit's frame differs from the page's plain background.
        QImage shown = page->grab().toImage();
        SaveSnapshot(sheet.GetWidget(), QStringLiteral("ui-sheet-after-redraw"));
        QRect area = edit->geometry();
        EXPECT_NE(shown.pixel(area.center()), shown.pixel(area.left() - 3, area.center().y()));
    });
}

}  // namespace
