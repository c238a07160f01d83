// The Add Remote Control Action dialog run modally as the Actions page runs it: the OK rule, the token body it
// leaves, the repeat interval read in the "C" locale (this suite runs under a decimal comma) and signal imports.
#include "pages/AddRemoteControlActionDlg.h"

#include "app/AppPropertySheet.h"
#include "device/ReadDevice.h"
#include "model/ActionText.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "model/SignalFile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace uitest;

namespace
{

// Fixture for every dialog test here: it installs the program's resource table for the duration of
// a test, offers a temporary folder for signal files, and holds the prompt script through which
// each modal window and message box is answered in the order queued.
class AddRemoteActionDlgTest : public UiTest
{
public:
    // A file in the test's folder holding the bytes.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        // The path lies inside the temporary folder, so the file goes away with the folder when
        // the fixture is destroyed.
        QString path = m_Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Comparing the count written with the size catches a short write. EXPECT is used rather
        // than ASSERT because gtest's ASSERT macros only compile in functions returning void, and
        // this one returns the path.
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    // The failed-import cases use this to name a file that does not exist, or to pass the folder
    // itself where a file is expected.
    QString FolderPath() const { return m_Folder.path(); }

protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // SetResourceTable hands back the table it replaces; keeping it lets TearDown put that
        // table back for whatever runs next.
        m_PreviousResources = ui::SetResourceTable(&GetProgramResources());
    }
    void TearDown() override { ui::SetResourceTable(m_PreviousResources); }

    // Runs the dialog; body acts on it as the user would. Unless the body ended it, the dialog is cancelled then.
    INT_PTR Run(CAddRemoteActionDlg& dialog, const std::function<void(CAddRemoteActionDlg&)>& body)
    {
        // The first prompt the script sees is the dialog itself, opened by DoModal below. Its
        // Window is therefore this dialog, which is why tests that open no message count exactly
        // one prompt.
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            body(static_cast<CAddRemoteActionDlg&>(*prompt.Window));
            return IDCANCEL;
        });
        // IDOK when the body pressed OK and the dialog accepted it; otherwise the IDCANCEL
        // returned from the prompt handler.
        return dialog.DoModal();
    }

    // Tests queue further answers here (a file to choose, a button to press) while the body runs.
    // The recorded Prompts() list the dialog first, then each box in the order it appeared.
    PromptScript m_Prompts;
    // Removed together with its contents when the fixture is destroyed, so each test starts with
    // an empty folder.
    QTemporaryDir m_Folder;

private:
    const ResourceTable* m_PreviousResources = nullptr;
};

// Reaches the Qt widget behind a dialog control id and views it as a line edit, so text can be set
// as a user would type it.
QLineEdit* Edit(CWnd& dialog, int id)
{
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)->GetWidget());
}

// As the user types it: the edit's change notification follows.
void Type(CWnd& dialog, int id, const QString& text)
{
    Edit(dialog, id)->setText(text);
}

void Click(CWnd& dialog, int id)
{
    // The cast checks that the id names a button. The ASSERT returns from this helper before any
    // null button is used.
    auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    // Clicking through the button runs the dialog's own handler, just as a mouse click does,
    // including toggling a check box.
    button->Click();
}

bool IsEnabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled();
}

bool IsShown(CWnd& dialog, int id)
{
    // isHidden tells whether the control itself was hidden, independent of whether the dialog
    // window is on screen at that moment.
    return !dialog.GetDlgItem(id)->GetWidget()->isHidden();
}

bool IsChecked(CWnd& dialog, int id)
{
    // Only a full check counts; any other state reads as unchecked.
    return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

// Checks the state the dialog opens in, then types a paired signal and saves pictures of both
// layouts. The body never presses OK, so the run ends cancelled.
TEST_F(AddRemoteActionDlgTest, OpensWithPairedSignalsAnIntervalOfOneTenthAndOkDisabled)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [](CAddRemoteActionDlg& open) {
        EXPECT_EQ(open.GetWidget()->windowTitle(), QStringLiteral("Add Remote Control Action"));
        EXPECT_TRUE(IsChecked(open, IDC_REMOTE_PAIRED));
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL_LABEL), QStringLiteral("&Increase signal:"));
        for (int id : {IDC_REMOTE_SECOND_SIGNAL_LABEL, IDC_REMOTE_IMPORT_SECOND, IDC_REMOTE_SECOND_SIGNAL})
            EXPECT_TRUE(IsShown(open, id)) << id;
        // The default interval text appears with a decimal point even though this suite runs under
        // a decimal-comma locale.
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_INTERVAL), QStringLiteral("0.1"));
        EXPECT_FALSE(IsChecked(open, IDC_REMOTE_NO_REPEAT));
        EXPECT_TRUE(IsEnabled(open, IDC_REMOTE_INTERVAL));
        EXPECT_TRUE(IsEnabled(open, IDC_REMOTE_INTERVAL_SPIN));
        EXPECT_FALSE(IsEnabled(open, IDOK));
        EXPECT_TRUE(IsEnabled(open, IDCANCEL));

        Type(open, IDC_REMOTE_NAME, QStringLiteral("Volume"));
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0000 006D 0022 0002 0155 00AA 0015 0015"));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QStringLiteral("0000 006D 0022 0002 0155 00AA 0015 0040"));
        SaveSnapshot(open.GetWidget(), QStringLiteral("add-remote-action-paired"));
        Click(open, IDC_REMOTE_PAIRED);
        Click(open, IDC_REMOTE_NO_REPEAT);
        SaveSnapshot(open.GetWidget(), QStringLiteral("add-remote-action-single"));
    });
    // No OK was pressed, so nothing was composed.
    EXPECT_TRUE(dialog.m_Result.isEmpty());
}

// The spin's range, step and precision, and that its buddy is the interval edit, so stepping
// writes into that edit.
TEST_F(AddRemoteActionDlgTest, TheSpinStepsTheIntervalByOneTenthWithinZeroToSixty)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [](CAddRemoteActionDlg& open) {
        EXPECT_DOUBLE_EQ(open.m_IntervalSpin.m_Min, 0.0);
        EXPECT_DOUBLE_EQ(open.m_IntervalSpin.m_Max, 60.0);
        EXPECT_DOUBLE_EQ(open.m_IntervalSpin.m_Step, 0.1);
        EXPECT_EQ(open.m_IntervalSpin.m_Decimals, 3);
        EXPECT_EQ(open.m_IntervalSpin.GetBuddy(), open.GetDlgItem(IDC_REMOTE_INTERVAL));
        // Three decimals with the zeros trimmed, and a point whatever the locale.
        open.m_IntervalSpin.SetValue(0.1 + 0.2);
        // In doubles 0.1 + 0.2 is 0.30000000000000004. Rounded to three decimals this gives 0.300,
        // which is shown as 0.3 with a point.
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_INTERVAL), QStringLiteral("0.3"));
    });
}

// Paired starts checked. Clearing it switches the first signal's label to "&Signal:" and hides
// every second-signal control, while the first import button stays. Checking it again restores
// both.
TEST_F(AddRemoteActionDlgTest, PairedSignalsShowTheSecondSignalAndNameTheFirstIncrease)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [](CAddRemoteActionDlg& open) {
        Click(open, IDC_REMOTE_PAIRED);
        EXPECT_FALSE(IsChecked(open, IDC_REMOTE_PAIRED));
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL_LABEL), QStringLiteral("&Signal:"));
        for (int id : {IDC_REMOTE_SECOND_SIGNAL_LABEL, IDC_REMOTE_IMPORT_SECOND, IDC_REMOTE_SECOND_SIGNAL})
            EXPECT_FALSE(IsShown(open, id)) << id;
        EXPECT_TRUE(IsShown(open, IDC_REMOTE_IMPORT));

        Click(open, IDC_REMOTE_PAIRED);
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL_LABEL), QStringLiteral("&Increase signal:"));
        for (int id : {IDC_REMOTE_SECOND_SIGNAL_LABEL, IDC_REMOTE_IMPORT_SECOND, IDC_REMOTE_SECOND_SIGNAL})
            EXPECT_TRUE(IsShown(open, id)) << id;
    });
}

// With No repeat checked there is no interval to set, so its edit and spin are disabled;
// unchecking enables both again.
TEST_F(AddRemoteActionDlgTest, DoesNotRepeatDisablesTheIntervalAndItsSpin)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [](CAddRemoteActionDlg& open) {
        Click(open, IDC_REMOTE_NO_REPEAT);
        EXPECT_FALSE(IsEnabled(open, IDC_REMOTE_INTERVAL));
        EXPECT_FALSE(IsEnabled(open, IDC_REMOTE_INTERVAL_SPIN));
        Click(open, IDC_REMOTE_NO_REPEAT);
        EXPECT_TRUE(IsEnabled(open, IDC_REMOTE_INTERVAL));
        EXPECT_TRUE(IsEnabled(open, IDC_REMOTE_INTERVAL_SPIN));
    });
}

// ---- When OK is enabled ----

struct OkCase
{
    // Used as the test's name suffix.
    const char* Name;
    // False makes the test clear the Paired box, which the dialog opens checked.
    bool Paired;
    const char* Signal;
    const char* SecondSignal;
    const char* Interval;  // does not matter
    // Whether OK should end up enabled.
    bool Enabled;
};

class OkButtonTest : public AddRemoteActionDlgTest, public ::testing::WithParamInterface<OkCase>
{
};

// OK depends only on whether the signal edits in use hold text. The interval is not looked at
// here; it is only checked when OK is pressed.
TEST_P(OkButtonTest, IsEnabledExactlyWhenEverySignalInUseHoldsText)
{
    const OkCase& c = GetParam();
    CAddRemoteActionDlg dialog;
    Run(dialog, [&](CAddRemoteActionDlg& open) {
        // The interval is typed first, so the later typing decides OK. PairedBothBadInterval shows
        // that "abc" there leaves OK enabled.
        Type(open, IDC_REMOTE_INTERVAL, QString::fromUtf8(c.Interval));
        Type(open, IDC_REMOTE_SIGNAL, QString::fromUtf8(c.Signal));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QString::fromUtf8(c.SecondSignal));
        // Paired is on at open, so only the single-signal cases click it.
        if (!c.Paired)
            Click(open, IDC_REMOTE_PAIRED);
        EXPECT_EQ(IsEnabled(open, IDOK), c.Enabled);
    });
}

// In single mode the second edit is ignored: text there alone leaves OK disabled. A lone blank
// counts as text, so signals are not trimmed for this rule. Each case's Name becomes the test
// name, so names keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AddRemoteActionDlg, OkButtonTest,
    ::testing::Values(OkCase{"PairedNeitherSignal", true, "", "", "0.1", false},
                      OkCase{"PairedFirstOnly", true, "0001", "", "0.1", false},
                      OkCase{"PairedSecondOnly", true, "", "0002", "0.1", false},
                      OkCase{"PairedBoth", true, "0001", "0002", "0.1", true},
                      OkCase{"PairedBothBadInterval", true, "0001", "0002", "abc", true},
                      OkCase{"SingleFirst", false, "0001", "", "0.1", true},
                      OkCase{"SingleSecondOnly", false, "", "0002", "0.1", false},
                      OkCase{"SingleBlankIsText", false, " ", "", "0.1", true}),
    [](const auto& info) { return std::string(info.param.Name); });

// OK is re-evaluated on every signal edit and on every toggle of Paired, not only when text is
// typed.
TEST_F(AddRemoteActionDlgTest, OkFollowsEveryChangeOfTheSignals)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [](CAddRemoteActionDlg& open) {
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0001"));
        EXPECT_FALSE(IsEnabled(open, IDOK));
        Click(open, IDC_REMOTE_PAIRED);  // clearing the box enables it at once
        EXPECT_TRUE(IsEnabled(open, IDOK));
        Click(open, IDC_REMOTE_PAIRED);
        EXPECT_FALSE(IsEnabled(open, IDOK));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QStringLiteral("0002"));
        EXPECT_TRUE(IsEnabled(open, IDOK));
        // Emptying the first signal disables OK again, even though the second signal still holds
        // text.
        Type(open, IDC_REMOTE_SIGNAL, QString());
        EXPECT_FALSE(IsEnabled(open, IDOK));
    });
}

// ---- What OK leaves ----

struct ResultCase
{
    const char* Name;
    const char* ActionName;
    const char* Interval;
    bool NoRepeat;
    bool Paired;
    const char* Signal;
    const char* SecondSignal;
    // The token body that OK leaves in m_Result, without the surrounding brackets.
    const char* Result;
    uint32_t Milliseconds;  // the repeat time the action language reads from the result
};

class ResultTest : public AddRemoteActionDlgTest, public ::testing::WithParamInterface<ResultCase>
{
};

// Composes an action through the dialog, checks the exact text left in m_Result, then parses it
// the way the Actions page stores it, to confirm that the result is one infrared element with the
// expected repeat time.
TEST_P(ResultTest, OkLeavesTheTokenBodyThatTheActionLanguageReadsBack)
{
    const ResultCase& c = GetParam();
    CAddRemoteActionDlg dialog;
    const INT_PTR result = Run(dialog, [&](CAddRemoteActionDlg& open) {
        Type(open, IDC_REMOTE_NAME, QString::fromUtf8(c.ActionName));
        Type(open, IDC_REMOTE_INTERVAL, QString::fromUtf8(c.Interval));
        Type(open, IDC_REMOTE_SIGNAL, QString::fromUtf8(c.Signal));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QString::fromUtf8(c.SecondSignal));
        if (!c.Paired)
            Click(open, IDC_REMOTE_PAIRED);
        if (c.NoRepeat)
            Click(open, IDC_REMOTE_NO_REPEAT);
        // OK ends the modal run, so the IDCANCEL that Run returns after the body is never used.
        Click(open, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_Result, QString::fromUtf8(c.Result));
    // Only the dialog itself was prompted: OK raised no message box.
    EXPECT_EQ(m_Prompts.Prompts().size(), 1u) << "no message";

    // As the Actions page inserts it.
    const std::string text = "[" + dialog.m_Result.toStdString() + "]";
    // Brackets and bars in the user's fields must not survive, or this parse would see more than
    // one element.
    const std::vector<ActionElement> elements = ParseActionText(text);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].Info.Kind, ActionKind::Infrared);
    const std::string payload = elements[0].Data;
    // The payload starts with the repeat time as a varint. Only that prefix is compared, e.g. 100
    // ms for "0.1" and 1500 ms for "1.5".
    EXPECT_EQ(payload.substr(0, EncodeVarint(c.Milliseconds).size()), EncodeVarint(c.Milliseconds));
}

// Fields are joined by bars in the order name, interval, signal, second signal. The second signal
// is left out when unpaired, even if it was typed. No repeat leaves the interval empty and gives 0
// ms, whatever was typed ("7" included). Brackets and bars are removed from every field:
// "[Vol|ume]" becomes "Volume" and "]0003|" becomes "0003". The interval is rewritten from the
// number read: " +1.50 " becomes 1.5, "6e1" becomes 60, "-0" becomes 0, "0.00001" becomes 1e-05 (0
// ms), and "0.30000000000000001" becomes 0.3.
INSTANTIATE_TEST_SUITE_P(
    AddRemoteActionDlg, ResultTest,
    ::testing::Values(
        ResultCase{"PairedSignals", "Volume", "0.1", false, true, "0000 006D 0001", "0000 006D 0002",
                   "Infrared|Volume|0.1|0000 006D 0001|0000 006D 0002", 100},
        ResultCase{"SingleSignalLeavesTheSecondOut", "Back", "0.5", false, false, "0000 006D", "0000 0001",
                   "Infrared|Back|0.5|0000 006D", 500},
        ResultCase{"DoesNotRepeat", "Power", "0.1", true, false, "0000 006D", "", "Infrared|Power||0000 006D", 0},
        ResultCase{"DoesNotRepeatPaired", "Channel", "7", true, true, "0001", "0002", "Infrared|Channel||0001|0002",
                   0},
        ResultCase{"BracketsAndBarsRemoved", "[Vol|ume]", "0.25", false, true, "00|01 [0002]", "]0003|",
                   "Infrared|Volume|0.25|0001 0002|0003", 250},
        ResultCase{"EmptyNameAllowed", "", "0.1", false, false, "0001", "", "Infrared||0.1|0001", 100},
        ResultCase{"NameInUtf8", "Lautstärke ▲", "1", false, false, "0001", "", "Infrared|Lautstärke ▲|1|0001", 1000},
        ResultCase{"LineBreaksOfASignalStay", "Tv", "0.1", false, false, "0000 006D\r\n0022 0002\r\n", "",
                   "Infrared|Tv|0.1|0000 006D\r\n0022 0002\r\n", 100},
        // The interval as the number read, in the "C" locale.
        ResultCase{"IntervalWithBlanksAndSign", "A", " +1.50 ", false, false, "0001", "", "Infrared|A|1.5|0001", 1500},
        ResultCase{"IntervalWithExponent", "A", "6e1", false, false, "0001", "", "Infrared|A|60|0001", 60000},
        ResultCase{"IntervalLeadingPoint", "A", ".001", false, false, "0001", "", "Infrared|A|0.001|0001", 1},
        ResultCase{"IntervalTiny", "A", "0.00001", false, false, "0001", "", "Infrared|A|1e-05|0001", 0},
        ResultCase{"IntervalMilliseconds", "A", "1.001", false, false, "0001", "", "Infrared|A|1.001|0001", 1001},
        ResultCase{"IntervalZero", "A", "0", false, false, "0001", "", "Infrared|A|0|0001", 0},
        ResultCase{"IntervalNegativeZero", "A", "-0", false, false, "0001", "", "Infrared|A|0|0001", 0},
        ResultCase{"IntervalManyDigits", "A", "0.30000000000000001", false, false, "0001", "", "Infrared|A|0.3|0001",
                   300}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RejectedCase
{
    const char* Name;
    const char* Interval;
    bool NoRepeat;
    // The text the message box must show. Parse failures expect the framework's own message, and
    // out-of-range values expect the dialog's range message.
    const QString Message;
};

class RejectedIntervalTest : public AddRemoteActionDlgTest, public ::testing::WithParamInterface<RejectedCase>
{
};

// Each interval here makes OK raise a message box and keep the dialog open. The box is answered,
// then the body ends and Run cancels the dialog.
TEST_P(RejectedIntervalTest, KeepsTheDialogOpenWithTheFrameworksMessage)
{
    const RejectedCase& c = GetParam();
    CAddRemoteActionDlg dialog;
    const INT_PTR result = Run(dialog, [&](CAddRemoteActionDlg& open) {
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0001"));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QStringLiteral("0002"));
        Type(open, IDC_REMOTE_INTERVAL, QString::fromUtf8(c.Interval));
        if (c.NoRepeat)
            Click(open, IDC_REMOTE_NO_REPEAT);
        // Queued before the click, so it answers the message box that OK raises.
        m_Prompts.ThenReturn(IDOK);
        Click(open, IDOK);
    });
    // Still open after OK: the run ended with the Cancel that followed.
    EXPECT_EQ(result, IDCANCEL);
    // The dialog comes first, then the message box, and no other prompt.
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[1].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(m_Prompts.Prompts()[1].Text, c.Message);
}

// The interval is checked even when No repeat is checked ("abc" is still rejected). Parsing uses
// the "C" locale and accepts only a whole number: a decimal comma, hexadecimal, a trailing unit
// and an empty edit are all refused. Only values from 0 to 60 pass; "-0.1" fails the range check,
// while "-0" was accepted above.
INSTANTIATE_TEST_SUITE_P(
    AddRemoteActionDlg, RejectedIntervalTest,
    ::testing::Values(
        RejectedCase{"Letters", "abc", false, ui::ParseRealMessage},
        RejectedCase{"LettersWhileNotRepeating", "abc", true, ui::ParseRealMessage},
        RejectedCase{"DecimalCommaOfTheLocale", "1,5", false, ui::ParseRealMessage},
        RejectedCase{"Hexadecimal", "0x10", false, ui::ParseRealMessage},
        RejectedCase{"TrailingUnit", "2s", false, ui::ParseRealMessage},
        RejectedCase{"Empty", "", false, ui::ParseRealMessage},
        RejectedCase{"AboveSixty", "60.001", false, QStringLiteral("Please enter a number between 0 and 60.")},
        RejectedCase{"Negative", "-0.1", false, QStringLiteral("Please enter a number between 0 and 60.")}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cancel with both signals filled in still leaves m_Result empty and returns IDCANCEL.
TEST_F(AddRemoteActionDlgTest, CancelLeavesNoResult)
{
    CAddRemoteActionDlg dialog;
    const INT_PTR result = Run(dialog, [](CAddRemoteActionDlg& open) {
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0001"));
        Type(open, IDC_REMOTE_SECOND_SIGNAL, QStringLiteral("0002"));
        Click(open, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dialog.m_Result.isEmpty());
}

// ---- Signal files ----

struct ImportCase
{
    const char* Name;
    // The import button pressed.
    int Button;
    // The edit that button must fill.
    int Edit;
};

class ImportButtonTest : public AddRemoteActionDlgTest, public ::testing::WithParamInterface<ImportCase>
{
};

// Importing replaces, rather than appends to, the text already in the button's own edit, keeps the
// file's CRLF line breaks, leaves the other signal edit alone, and asks for the file with a
// text-file filter.
TEST_P(ImportButtonTest, ReplacesItsEditWithTheFilesTextAndAsksForTextFiles)
{
    const ImportCase& c = GetParam();
    const QString path = WriteFile(QStringLiteral("volume.txt"), "0000 006D 0022\r\n0002 0155\r\n");
    CAddRemoteActionDlg dialog;
    Run(dialog, [&](CAddRemoteActionDlg& open) {
        Type(open, c.Edit, QStringLiteral("typed before"));
        // The next prompt, the file-open box, answers with this path.
        m_Prompts.ThenChooseFile(path);
        Click(open, c.Button);
        EXPECT_EQ(open.GetDlgItemText(c.Edit), QStringLiteral("0000 006D 0022\r\n0002 0155\r\n"));
        const int other = c.Edit == IDC_REMOTE_SIGNAL ? IDC_REMOTE_SECOND_SIGNAL : IDC_REMOTE_SIGNAL;
        EXPECT_TRUE(open.GetDlgItemText(other).isEmpty());
    });
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    const auto& prompt = m_Prompts.Prompts()[1];
    EXPECT_EQ(prompt.Kind, ui::PromptKind::FileOpen);
    // Filter pairs are separated by bars and the list ends with a double bar.
    EXPECT_EQ(prompt.Filter, QStringLiteral("Remote Control Signal (*.txt)|*.txt|All Files|*||"));
    EXPECT_EQ(prompt.DefaultExtension, QStringLiteral("txt"));
}

INSTANTIATE_TEST_SUITE_P(AddRemoteActionDlg, ImportButtonTest,
                         ::testing::Values(ImportCase{"First", IDC_REMOTE_IMPORT, IDC_REMOTE_SIGNAL},
                                           ImportCase{"Second", IDC_REMOTE_IMPORT_SECOND, IDC_REMOTE_SECOND_SIGNAL}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Cancelling the file-open box keeps the edit's text as it was.
TEST_F(AddRemoteActionDlgTest, ImportCancelledKeepsTheEdit)
{
    CAddRemoteActionDlg dialog;
    Run(dialog, [this](CAddRemoteActionDlg& open) {
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0001"));
        m_Prompts.ThenReturn(IDCANCEL);
        Click(open, IDC_REMOTE_IMPORT);
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL), QStringLiteral("0001"));
    });
}

struct FailedImportCase
{
    const char* Name;
    // Called with the fixture before the dialog opens, so it can use the fixture's folder or write
    // a file there.
    std::function<QString(AddRemoteActionDlgTest&)> MakeFile;
    // Appears after the colon in the error text, whose full form is checked in the test below.
    const char* Cause;  // the system's reason in the message
};

class FailedImportTest : public AddRemoteActionDlgTest, public ::testing::WithParamInterface<FailedImportCase>
{
};

// A failed import empties the edit, and since that edit was the only signal in use, OK becomes
// disabled. The error box names the path and the system's reason.
TEST_P(FailedImportTest, EmptiesTheEditDisablesOkAndSaysWhy)
{
    const FailedImportCase& c = GetParam();
    const QString path = c.MakeFile(*this);
    CAddRemoteActionDlg dialog;
    Run(dialog, [&](CAddRemoteActionDlg& open) {
        // Single mode, so OK depends only on the first signal and is enabled after the typing
        // below.
        Click(open, IDC_REMOTE_PAIRED);
        Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0000 006D"));
        // Inside the body this returns from the lambda only; the run then ends cancelled.
        ASSERT_TRUE(IsEnabled(open, IDOK));
        m_Prompts.ThenChooseFile(path);
        // Queued after the file choice, so it answers the error box that follows.
        m_Prompts.ThenReturn(IDOK);
        Click(open, IDC_REMOTE_IMPORT);
        EXPECT_TRUE(open.GetDlgItemText(IDC_REMOTE_SIGNAL).isEmpty());
        EXPECT_FALSE(IsEnabled(open, IDOK));
    });
    // Three prompts in order: the dialog, the file-open box and the error box.
    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    EXPECT_EQ(m_Prompts.Prompts()[2].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(m_Prompts.Prompts()[2].Caption, QStringLiteral("Import Signal From File"));
    EXPECT_EQ(m_Prompts.Prompts()[2].Text,
              QStringLiteral("The file \"%1\" could not be read: %2.").arg(path, QString::fromUtf8(c.Cause)));
    EXPECT_EQ(m_Prompts.Prompts()[2].Type, UINT(MB_OK | MB_ICONERROR));
}

// A missing path, a folder given as the file, and a file one byte over the size limit. Each of
// these is refused with the system reason shown.
INSTANTIATE_TEST_SUITE_P(
    AddRemoteActionDlg, FailedImportTest,
    ::testing::Values(
        FailedImportCase{"Missing", [](auto& t) { return t.FolderPath() + QStringLiteral("/none.txt"); },
                         "No such file or directory"},
        FailedImportCase{"Folder", [](auto& t) { return t.FolderPath(); }, "Is a directory"},
        FailedImportCase{"LargerThanOneMebibyte",
                         [](auto& t) {
                             // One byte more than g_MaxSignalFileSize; the next test shows that
                             // exactly the limit is accepted.
                             return t.WriteFile(QStringLiteral("huge.txt"),
                                                QByteArray(int(g_MaxSignalFileSize) + 1, '0'));
                         },
                         "File too large (more than 1 MiB)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Reading stops at the first zero byte, so "0002 after the zero" is lost. Each invalid byte
// ("\xFF", and "\xC3" followed by a space) becomes U+FFFD. Valid UTF-8 such as "Ä" and the control
// byte 0x01 stay as they are.
TEST_F(AddRemoteActionDlgTest, BinaryFileEndsAtItsFirstZeroByteAndShowsBadBytesAsReplacements)
{
    const QByteArray bytes = QByteArray("0000 006D ") + QByteArray("\xFF\xC3") + QByteArray(" 0001\tÄ") +
                             QByteArray(1, '\x01') + QByteArray(1, '\0') + QByteArray("0002 after the zero");
    const QString path = WriteFile(QStringLiteral("binary.txt"), bytes);
    CAddRemoteActionDlg dialog;
    Run(dialog, [&](CAddRemoteActionDlg& open) {
        Click(open, IDC_REMOTE_PAIRED);
        m_Prompts.ThenChooseFile(path);
        Click(open, IDC_REMOTE_IMPORT);
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL),
                  QStringLiteral("0000 006D \uFFFD\uFFFD 0001\tÄ\x01"));
        // Replacement characters still count as text, so OK stays enabled.
        EXPECT_TRUE(IsEnabled(open, IDOK));
        Click(open, IDOK);
    });
    // The action language still reads the words before the bad bytes.
    const std::vector<ActionElement> elements = ParseActionText("[" + dialog.m_Result.toStdString() + "]");
    // The replacement characters do not split the bracketed text into more than one element.
    ASSERT_EQ(elements.size(), 1u);
    // Only the two hex words before the bad bytes reach the first signal.
    EXPECT_EQ(ParseInfraredAction(dialog.m_Result.toStdString()).Signal1, std::string("\x00\x00\x00\x6D", 4));
}

// A file of exactly the limit is imported whole and raises no message.
TEST_F(AddRemoteActionDlgTest, FileOfExactlyOneMebibyteIsImported)
{
    QByteArray words;
    while (words.size() < int(g_MaxSignalFileSize))
        words += "0001 ";
    // The loop overshoots to a multiple of five bytes; truncating makes the size exactly the
    // limit.
    words.truncate(int(g_MaxSignalFileSize));
    const QString path = WriteFile(QStringLiteral("long.txt"), words);
    CAddRemoteActionDlg dialog;
    Run(dialog, [&](CAddRemoteActionDlg& open) {
        m_Prompts.ThenChooseFile(path);
        Click(open, IDC_REMOTE_IMPORT);
        // The content is ASCII, so the text holds one character per byte read.
        EXPECT_EQ(open.GetDlgItemText(IDC_REMOTE_SIGNAL).size(), qsizetype(g_MaxSignalFileSize));
    });
    // The dialog and the file-open box only; no error box.
    EXPECT_EQ(m_Prompts.Prompts().size(), 2u) << "no message";
}

// ---- Through the device ----

class RemoteActionOnDeviceTest : public apptest::SheetTest
{
};

// A composed action goes onto an emulated device through Apply and comes back from the device's
// settings as the same element.
TEST_F(RemoteActionOnDeviceTest, TheComposedActionIsWrittenToTheDeviceAndReadsBackAsTheSameElement)
{
    auto device = AddDevice(emulator::DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        // Parented to the running sheet, like the dialog the Actions page opens.
        CAddRemoteActionDlg dialog(&sheet);
        // The handler presses OK, so DoModal returns IDOK and the returned IDCANCEL goes unused.
        m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
            auto& open = static_cast<CAddRemoteActionDlg&>(*prompt.Window);
            Type(open, IDC_REMOTE_NAME, QStringLiteral("Lautstärke"));
            Type(open, IDC_REMOTE_INTERVAL, QStringLiteral("1.001"));
            Type(open, IDC_REMOTE_SIGNAL, QStringLiteral("0000 006D 0022 0002\r\n0155 00AA"));
            // The lowercase hex digits in the second signal are part of the round trip being
            // checked.
            Type(open, IDC_REMOTE_SECOND_SIGNAL, QStringLiteral("0000 006d 0022 0003"));
            Click(open, IDOK);
            return IDCANCEL;
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);

        // The first gesture's slot receives the action, just as the Actions page would store it,
        // in brackets.
        const uint32_t slot = g_Gestures[0].Slot;
        g_Settings.Actions[slot] = "[" + dialog.m_Result.toStdString() + "]";
        const std::vector<ActionElement> written = ParseActionText(g_Settings.Actions[slot]);
        ASSERT_EQ(written.size(), 1u);
        // Apply sends the settings, with this action, to the emulated device.
        ASSERT_TRUE(sheet.ApplySettings());

        const std::vector<std::uint8_t> stored = device->GetSettings().Data;
        const std::string& payload = written[0].Data;
        const std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
        // The element's payload bytes must appear unchanged somewhere in the device's stored
        // settings data.
        EXPECT_NE(std::search(stored.begin(), stored.end(), bytes.begin(), bytes.end()), stored.end())
            << "the element's bytes are in the device's action data";

        // Cleared first, so only ReadDevice can fill the slot again, from the device.
        g_Settings.Actions[slot].clear();
        ReadDevice();
        const std::vector<ActionElement> readBack = ParseActionText(g_Settings.Actions[slot]);
        ASSERT_EQ(readBack.size(), 1u) << g_Settings.Actions[slot];
        EXPECT_EQ(readBack[0].Info.Kind, ActionKind::Infrared);
        // The element read back from the device must match the payload that was written, byte for
        // byte.
        EXPECT_EQ(readBack[0].Data, payload) << g_Settings.Actions[slot];
    });
}

}  // namespace
