// The real-number up-down: its text form, its positions and its steps, with the worked numbers of its design.
#include "app/NumSpinCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QAbstractButton>

using namespace uitest;

namespace
{

constexpr int IDD_SPIN = 9101;
constexpr int IDD_SPIN_WRAP = 9102;
// Ids of the edit and the up-down. SpinItems and WrapItems differ only in UDS_WRAP, which the step
// cases choose between.
constexpr int IDC_VALUE = 1001;
constexpr int IDC_VALUE_SPIN = 1002;

const DialogItem SpinItems[] = {
    {.Id = IDC_VALUE, .Kind = ControlKind::Edit, .X = 7, .Y = 7, .Cx = 40, .Cy = 12},
    {.Id = IDC_VALUE_SPIN, .Kind = ControlKind::UpDown, .X = 36, .Y = 7, .Cx = 11, .Cy = 12,
     .Style = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
};
const DialogItem WrapItems[] = {
    {.Id = IDC_VALUE, .Kind = ControlKind::Edit, .X = 7, .Y = 7, .Cx = 40, .Cy = 12},
    {.Id = IDC_VALUE_SPIN, .Kind = ControlKind::UpDown, .X = 36, .Y = 7, .Cx = 11, .Cy = 12,
     .Style = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_WRAP},
};
const DialogTemplate Dialogs[] = {
    {.Id = IDD_SPIN, .Caption = "Spin", .Cx = 100, .Cy = 40, .Items = SpinItems},
    {.Id = IDD_SPIN_WRAP, .Caption = "Spin", .Cx = 100, .Cy = 40, .Items = WrapItems},
};
const ResourceTable Resources{Dialogs, {}, {}, {}};

class NumSpinCtrlTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The spin dialogs' table is installed for each test, and TearDown puts the previous table
        // back.
        m_Previous = ui::SetResourceTable(&Resources);
    }
    void TearDown() override { ui::SetResourceTable(m_Previous); }

    // A dialog with the edit and the up-down, the control bound as the pages bind it (3 decimals, trimmed).
    std::unique_ptr<CDialog> Host(bool wrap, CNumSpinCtrl& spin)
    {
        // With UDS_AUTOBUDDY, the up-down takes the edit placed before it as its buddy, so values
        // are read from and written to IDC_VALUE.
        auto host = std::make_unique<CDialog>(wrap ? IDD_SPIN_WRAP : IDD_SPIN);
        EXPECT_TRUE(host->Create());
        EXPECT_TRUE(spin.SubclassDlgItem(IDC_VALUE_SPIN, host.get()));
        spin.m_Decimals = 3;
        spin.m_TrimZeros = TRUE;
        return host;
    }

    static void Click(CNumSpinCtrl& spin, int delta)
    {
        // Clicks the control's own child buttons, named "up" and "down", so each step passes
        // through the control's click handling as a user's click would.
        spin.GetWidget()->findChild<QAbstractButton*>(QString::fromLatin1(delta > 0 ? "up" : "down"))->click();
    }

    const ResourceTable* m_Previous = nullptr;
};

struct FormatCase
{
    int Decimals;
    BOOL Trim;
    double Value;
    const char* Text;
};

TEST_F(NumSpinCtrlTest, FormatsWithTheChosenDecimalsAndTrimsTrailingZeros)
{
    // With 3 decimals and trimming, 0.1 + 0.2 (0.30000000000000004) becomes "0.300" and then
    // "0.3". Very large and very small values switch to exponent form, with the mantissa trimmed
    // too. Untrimmed keeps "0.500". Decimals of −1 give a general form with six significant
    // digits, as in "1.23457e+06".
    const FormatCase cases[] = {
        {3, TRUE, 0.5, "0.5"},
        {3, TRUE, 1.0, "1"},
        {3, TRUE, 0.1 + 0.2, "0.3"},
        {3, TRUE, 10, "10"},
        {3, TRUE, 100, "100"},
        {3, TRUE, 0.3 - 0.1, "0.2"},
        {3, TRUE, -2.5, "-2.5"},
        {3, TRUE, 123456789, "1.235e+08"},
        {3, TRUE, 0.0000001, "1e-07"},
        {3, TRUE, 1.5e20, "1.5e+20"},
        {3, FALSE, 0.5, "0.500"},
        {3, FALSE, 123456789, "1.235e+08"},
        {0, TRUE, 100, "100"},
        {-1, TRUE, 0.1, "0.1"},
        {-1, TRUE, 1e-05, "1e-05"},
        {-1, TRUE, 1234567, "1.23457e+06"},
    };
    CNumSpinCtrl spin;
    for (const auto& c : cases)
    {
        spin.m_Decimals = c.Decimals;
        spin.m_TrimZeros = c.Trim;
        EXPECT_EQ(spin.FormatValue(c.Value), QString::fromLatin1(c.Text)) << c.Value << " " << c.Decimals;
    }
}

TEST_F(NumSpinCtrlTest, StartsWithTheDefaultRangeAndTheCDecimalPoint)
{
    // The defaults span 0..100 in steps of 1, which is 100 arrow positions. Decimals of −1 select
    // the general format.
    CNumSpinCtrl spin;
    EXPECT_EQ(spin.m_Min, 0.0);
    EXPECT_EQ(spin.m_Max, 100.0);
    EXPECT_EQ(spin.m_Step, 1.0);
    EXPECT_EQ(spin.m_Positions, 100);
    EXPECT_EQ(spin.m_Decimals, -1);
    EXPECT_EQ(spin.m_DecimalPoint, '.');
    auto host = Host(false, spin);
    int lower = -1;
    int upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
}

struct RangeCase
{
    double Min;
    double Max;
    double Step;
    const char* Text;
    int Positions;
    int Position;
};

TEST_F(NumSpinCtrlTest, RangeGivesThePositionsAndPlacesTheArrows)
{
    // The edit text is set before SetRange, so SetRange places the arrows from it. (60 − 0.1)/0.1
    // gives 599 positions, and 0.5 sits at (0.5 − 0.1)/0.1 = 4. Values outside the range clamp to
    // 0 or 599. For 0..100000 the count is capped at 32767, and 50000 maps to half of that,
    // 16383.5, rounded to 16384.
    const RangeCase cases[] = {
        {0.1, 60.0, 0.1, "0.5", 599, 4},
        {0.1, 60.0, 0.1, "0.05", 599, 0},       // below the range
        {0.1, 60.0, 0.1, "75", 599, 599},       // above it
        {0, 100000, 1, "50000", 32767, 16384},  // at most 32767 positions
        {0, 60, 0.01, "59.99", 6000, 5999},
    };
    for (const auto& c : cases)
    {
        CNumSpinCtrl spin;
        auto host = Host(false, spin);
        host->SetDlgItemText(IDC_VALUE, QString::fromLatin1(c.Text));
        spin.SetRange(c.Min, c.Max, c.Step);
        int lower = -1;
        int upper = -1;
        spin.GetRange32(lower, upper);
        EXPECT_EQ(spin.m_Positions, c.Positions) << c.Min << ".." << c.Max;
        EXPECT_EQ(upper, c.Positions);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(spin.GetPos32(), c.Position) << c.Min << ".." << c.Max << " at " << c.Text;
    }
}

TEST_F(NumSpinCtrlTest, ARangeWithoutWidthOrStepLeavesTheArrowsAlone)
{
    CNumSpinCtrl spin;
    auto host = Host(false, spin);
    // The first SetRange runs on an empty edit. Only the second, after "7" is written, puts the
    // arrows at 7.
    spin.SetRange(0, 20, 1);
    host->SetDlgItemText(IDC_VALUE, QStringLiteral("7"));
    spin.SetRange(0, 20, 1);
    ASSERT_EQ(spin.GetPos32(), 7);

    // Zero width gives 0 positions and leaves the arrows at 7. A zero step stores the maximum but
    // sets no positions, so the arrow range stays 0..0.
    spin.SetRange(5, 5, 1);  // range set, position kept
    EXPECT_EQ(spin.m_Positions, 0);
    EXPECT_EQ(spin.GetPos32(), 7);

    spin.SetRange(0, 1000, 0);  // stored only
    EXPECT_EQ(spin.m_Max, 1000);
    EXPECT_EQ(spin.m_Positions, 0);
    int lower = -1;
    int upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(upper, 0);
}

struct StepCase
{
    double Min;
    double Max;
    double Step;
    bool Wrap;
    const char* Text;
    int Delta;
    const char* Result;
};

TEST_F(NumSpinCtrlTest, ArrowsStepTheValueWithinTheRange)
{
    // Without wrap, a step past a bound stops at the bound; with wrap, it jumps to the opposite
    // bound. A value of 0 below the minimum 0.5 steps up to 0.1 rather than to 0.5. 0.2 + 0.1
    // exceeds 0.3 only by rounding, so it shows "0.3" instead of wrapping. Text is read from its
    // leading number, and "abc" reads as 0.
    const StepCase cases[] = {
        {0.1, 60, 0.1, false, "0.1", -1, "0.1"},  // clamped
        {0.1, 60, 0.1, true, "0.1", -1, "60"},    // wrapped
        {0.1, 60, 0.1, false, "60", +1, "60"},
        {0.1, 60, 0.1, true, "60", +1, "0.1"},
        {0.1, 60, 0.1, false, "0.3", -1, "0.2"},
        {0.1, 60, 0.1, false, "2.5", +1, "2.6"},
        {0.5, 60, 0.1, false, "0", +1, "0.1"},     // only the bound in the click's direction counts
        {0, 0.3, 0.1, true, "0.2", +1, "0.3"},     // past the bound by rounding error only: stays
        {0, 60, 0.1, false, "abc", +1, "0.1"},     // not a number reads as 0
        {0, 60, 0.1, false, " 1.5s", +1, "1.6"},   // the number at the start counts
        {0, 60, 0.01, false, "1.005", -1, "0.995"},
    };
    for (const auto& c : cases)
    {
        CNumSpinCtrl spin;
        auto host = Host(c.Wrap, spin);
        spin.SetRange(c.Min, c.Max, c.Step);
        host->SetDlgItemText(IDC_VALUE, QString::fromLatin1(c.Text));
        Click(spin, c.Delta);
        EXPECT_EQ(host->GetDlgItemText(IDC_VALUE), QString::fromLatin1(c.Result))
            << c.Text << (c.Delta > 0 ? " up" : " down") << (c.Wrap ? " wrapping" : "");
    }
}

TEST_F(NumSpinCtrlTest, WithoutABuddyTheValueIsZeroAndSettingItDoesNothing)
{
    // Spin and edit sit side by side in the template, but creating the spin by hand gives it no
    // buddy.
    CDialog host(IDD_SPIN);
    ASSERT_TRUE(host.Create());
    CNumSpinCtrl spin;
    ASSERT_TRUE(spin.Create(WS_VISIBLE, RECT{60, 0, 75, 20}, &host, 1003));
    EXPECT_EQ(spin.GetBuddy(), nullptr);
    EXPECT_EQ(spin.GetValue(), 0.0);
    spin.SetValue(4.5);
    EXPECT_EQ(host.GetDlgItemText(IDC_VALUE), QString());
    // Creating applied the default range.
    int lower = -1;
    int upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(upper, 100);
}

TEST_F(NumSpinCtrlTest, ValueReadsAndWritesTheBuddy)
{
    CNumSpinCtrl spin;
    auto host = Host(false, spin);
    spin.SetValue(0.1 + 0.2);
    EXPECT_EQ(host->GetDlgItemText(IDC_VALUE), QStringLiteral("0.3"));
    host->SetDlgItemText(IDC_VALUE, QStringLiteral("12.25"));
    EXPECT_EQ(spin.GetValue(), 12.25);
}

// A page that is told of every arrow click of its real-number up-down, as a page marks itself modified.
class WatchingHost : public CDialog
{
public:
    // Records each UDN_DELTAPOS with the edit's text at that moment, and each EN_CHANGE of the
    // edit. Its message map chains to CDialog's.
    WatchingHost() : CDialog(IDD_SPIN) {}

    std::vector<std::pair<int, QString>> m_Deltas;  // the click's delta and the buddy's text when told
    // One entry per change of the edit's text.
    std::vector<int> m_Changes;

    void OnDelta(NMHDR* header, LRESULT*)
    {
        m_Deltas.emplace_back(reinterpret_cast<NMUPDOWN*>(header)->iDelta, GetDlgItemText(IDC_VALUE));
    }
    void OnValueChange() { m_Changes.push_back(IDC_VALUE); }

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(CDialog::GetMessageMap(),
                                    {msg::Notify(UDN_DELTAPOS, IDC_VALUE_SPIN, &WatchingHost::OnDelta),
                                     msg::EnChange(IDC_VALUE, &WatchingHost::OnValueChange)});
        return &map;
    }
};

TEST_F(NumSpinCtrlTest, EveryArrowClickAlsoReachesTheParent)
{
    WatchingHost host;
    ASSERT_TRUE(host.Create());
    CNumSpinCtrl spin;
    ASSERT_TRUE(spin.SubclassDlgItem(IDC_VALUE_SPIN, &host));
    spin.m_Decimals = 3;
    spin.SetRange(0.1, 60, 0.1);
    host.SetDlgItemText(IDC_VALUE, QStringLiteral("0.5"));
    // Cleared after the initial text is set, so only changes caused by the clicks are counted.
    host.m_Changes.clear();

    Click(spin, +1);
    Click(spin, -1);
    Click(spin, -1);
    // The control writes its value first, then the parent hears of the click.
    const std::vector<std::pair<int, QString>> expected = {{1, "0.6"}, {-1, "0.5"}, {-1, "0.4"}};
    EXPECT_EQ(host.m_Deltas, expected);
    EXPECT_EQ(host.m_Changes.size(), 3u) << "each new value changed the edit";
    EXPECT_EQ(host.GetDlgItemText(IDC_VALUE), QStringLiteral("0.4"));
}

}  // namespace
