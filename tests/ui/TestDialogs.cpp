/*
 * Builds the in-memory resources the window tests load and the dialogs that run on them. Item
 * arrays become three dialog templates, which sit with a one-command menu and two version strings
 * in one ResourceTable. TestResources installs that table for its own lifetime and then puts the
 * earlier one back. CRecordingDialog maps each control notification to a handler that appends what
 * arrived. CNumbersDialog and CCountingPage read fields through data exchange and range checks,
 * and CCountingPage also counts the sheet's calls to it.
 */
#include "tests/ui/TestDialogs.h"

namespace uitest
{

namespace
{

// Items for IDC_COMBO, shown in this order; the trailing nullptr marks the end of the list.
const char* const ComboItems[] = {"Alpha", "Beta", "Gamma", nullptr};
const char* const SortedItems[] = {"delta", "Alpha", "charlie", "Bravo", nullptr};

// Order matters here: the up-down with UDS_AUTOBUDDY takes the control just before it, IDC_COUNT,
// as its buddy, and a static's mnemonic moves the focus to the control that follows it.
const DialogItem ControlsItems[] = {
    {.Kind = ControlKind::Static, .Text = "&Name:", .X = 7, .Y = 9, .Cx = 40, .Cy = 8},
    {.Id = IDC_NAME, .Kind = ControlKind::Edit, .X = 50, .Y = 7, .Cx = 60, .Cy = 12, .Style = ES_AUTOHSCROLL},
    {.Id = IDC_REAL, .Kind = ControlKind::Edit, .X = 120, .Y = 7, .Cx = 40, .Cy = 12, .Style = ES_AUTOHSCROLL},
    {.Id = IDC_NOTES, .Kind = ControlKind::Edit, .X = 7, .Y = 24, .Cx = 150, .Cy = 30,
     .Style = ES_MULTILINE | WS_VSCROLL | WS_BORDER},
    {.Id = IDC_CHECK, .Kind = ControlKind::AutoCheckBox, .Text = "&Check", .X = 7, .Y = 60, .Cx = 60, .Cy = 10},
    {.Id = IDC_COMBO, .Kind = ControlKind::ComboBox, .X = 70, .Y = 58, .Cx = 80, .Cy = 60, .Items = ComboItems},
    {.Id = IDC_LIST, .Kind = ControlKind::ListBox, .X = 7, .Y = 76, .Cx = 70, .Cy = 40, .Style = LBS_NOTIFY},
    {.Id = IDC_SLIDER, .Kind = ControlKind::Slider, .X = 84, .Y = 76, .Cx = 80, .Cy = 15, .Style = TBS_AUTOTICKS},
    {.Id = IDC_REPORT, .Kind = ControlKind::ListView, .X = 7, .Y = 120, .Cx = 150, .Cy = 50,
     .Style = LVS_REPORT | LVS_SINGLESEL},
    {.Kind = ControlKind::Static, .Text = "C&ount:", .X = 170, .Y = 9, .Cx = 30, .Cy = 8},
    {.Id = IDC_COUNT, .Kind = ControlKind::Edit, .X = 200, .Y = 7, .Cx = 40, .Cy = 12, .Style = ES_NUMBER},
    {.Id = IDC_COUNT_SPIN, .Kind = ControlKind::UpDown, .X = 229, .Y = 7, .Cx = 11, .Cy = 12,
     .Style = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS},
    {.Id = IDC_LINK, .Kind = ControlKind::SysLink, .Text = "Read <a>this</a> or <a>that</a> <b>", .X = 170,
     .Y = 24, .Cx = 80, .Cy = 10},
    {.Id = IDC_PUSH, .Kind = ControlKind::PushButton, .Text = "&Push", .X = 170, .Y = 40, .Cx = 50, .Cy = 14},
    {.Id = IDC_SORTED, .Kind = ControlKind::ComboBox, .X = 170, .Y = 58, .Cx = 80, .Cy = 60,
     .Style = CBS_DROPDOWNLIST | CBS_SORT},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "OK", .X = 150, .Y = 180, .Cx = 50, .Cy = 14},
    {.Id = IDCANCEL, .Kind = ControlKind::PushButton, .Text = "Cancel", .X = 204, .Y = 180, .Cx = 50, .Cy = 14},
};

// Both page templates give their edit the id IDC_NAME, so CCountingPage's data exchange works on
// either page.
const DialogItem PageItems[] = {
    {.Kind = ControlKind::Static, .Text = "&Value:", .X = 7, .Y = 9, .Cx = 40, .Cy = 8},
    {.Id = IDC_NAME, .Kind = ControlKind::Edit, .X = 50, .Y = 7, .Cx = 60, .Cy = 12},
};

// A doubled "&&" shows one literal ampersand instead of marking a mnemonic.
const DialogItem PageBItems[] = {
    {.Kind = ControlKind::Static, .Text = "Other && more", .X = 7, .Y = 9, .Cx = 80, .Cy = 8},
    {.Id = IDC_NAME, .Kind = ControlKind::Edit, .X = 90, .Y = 7, .Cx = 60, .Cy = 12},
};

// Each template is found by its Id and points at its own item array.
const DialogTemplate Dialogs[] = {
    {.Id = IDD_CONTROLS, .Caption = "Controls", .Cx = 260, .Cy = 200, .Items = ControlsItems},
    {.Id = IDD_PAGE_A, .Caption = "First", .Cx = 200, .Cy = 100, .Items = PageItems},
    {.Id = IDD_PAGE_B, .Caption = "Sip && Puff", .Cx = 220, .Cy = 120, .Items = PageBItems},
};

// A single popup, "Test", holds ID_TEST_COMMAND, which CRecordingDialog's map routes to
// OnTestCommand.
const MenuItemResource TestMenuItems[] = {{ID_TEST_COMMAND, "&Do It..."}};
const PopupMenuResource TestPopups[] = {{"Test", TestMenuItems}};
const MenuResource Menus[] = {{IDR_TEST_MENU, TestPopups}};

const VersionString Version[] = {{"FileDescription", "Test"}, {"ProductVersion", "1.2.3"}};

// Dialogs, an empty second list, menus and version strings, in the order ResourceTable takes them.
const ResourceTable Table{Dialogs, {}, Menus, Version};

}  // namespace

// Installing the table in the initializer keeps the table that was active, so nested TestResources
// objects restore in reverse order.
TestResources::TestResources() : m_Previous(ui::SetResourceTable(&Table))
{
}

TestResources::~TestResources()
{
    ui::SetResourceTable(m_Previous);
}

const MessageMap* CRecordingDialog::GetMessageMap() const
{
    // Built once, on the first call, with CDialog's map as its base. HScroll names no control, so
    // a horizontal scroll from any control records (WM_HSCROLL, 0).
    static const MessageMap map(CDialog::GetMessageMap(),
                                {
                                    msg::EnChange(IDC_NAME, &CRecordingDialog::OnNameChange),
                                    msg::EnChange(IDC_NOTES, &CRecordingDialog::OnNotesChange),
                                    msg::EnChange(IDC_COUNT, &CRecordingDialog::OnCountChange),
                                    msg::BnClicked(IDC_CHECK, &CRecordingDialog::OnCheckClicked),
                                    msg::CbnSelChange(IDC_COMBO, &CRecordingDialog::OnComboSelChange),
                                    msg::LbnSelChange(IDC_LIST, &CRecordingDialog::OnListSelChange),
                                    msg::BnClicked(IDC_PUSH, &CRecordingDialog::OnPushClicked),
                                    msg::Command(ID_TEST_COMMAND, &CRecordingDialog::OnTestCommand),
                                    msg::HScroll(&CRecordingDialog::OnHScroll),
                                    msg::Notify(LVN_ITEMCHANGED, IDC_REPORT, &CRecordingDialog::OnReportChanged),
                                    msg::Notify(UDN_DELTAPOS, IDC_COUNT_SPIN, &CRecordingDialog::OnCountDelta),
                                    msg::Notify(NM_CLICK, IDC_LINK, &CRecordingDialog::OnLinkClick),
                                });
    return &map;
}

void CRecordingDialog::OnReportChanged(NMHDR* header, LRESULT*)
{
    // The notification is recorded before the structure is copied, so m_Notifications and
    // m_ListChanges grow together for this code.
    m_Notifications.emplace_back(LVN_ITEMCHANGED, IDC_REPORT);
    // The cast relies on LVN_ITEMCHANGED delivering an NMLISTVIEW, whose first member is the
    // NMHDR.
    m_ListChanges.push_back(*reinterpret_cast<NMLISTVIEW*>(header));
}

void CRecordingDialog::OnCountDelta(NMHDR* header, LRESULT* result)
{
    // Up-down changes are kept only here, not in m_Notifications. A nonzero m_RefuseUpDown
    // returned from UDN_DELTAPOS stops the position from changing.
    m_UpDowns.push_back(*reinterpret_cast<NMUPDOWN*>(header));
    *result = m_RefuseUpDown;
}

void CRecordingDialog::OnLinkClick(NMHDR* header, LRESULT*)
{
    // Only the link's index is kept: a click on "this" records 0 and a click on "that" records 1.
    m_Links.push_back(reinterpret_cast<NMLINK*>(header)->iLink);
}

void CNumbersDialog::DoDataExchange(CDataExchange* dx)
{
    // The integer lives in the IDC_NAME edit. DDV follows its DDX, so the check sees the value
    // just read: "150" converts but fails the 0..100 check.
    DDX_Text(dx, IDC_NAME, m_Count);
    DDV_MinMaxInt(dx, m_Count, 0, 100);
    DDX_Text(dx, IDC_REAL, m_Seconds);
    // For example, "0.05" converts to a double but fails the check because it is below 0.1.
    DDV_MinMaxDouble(dx, m_Seconds, 0.1, 60);
}

BOOL CCountingPage::OnInitDialog()
{
    // Counts each call, then lets the base class do its own setup and returns its answer.
    ++m_InitCount;
    return CPropertyPage::OnInitDialog();
}

BOOL CCountingPage::OnSetActive()
{
    ++m_SetActiveCount;
    return CPropertyPage::OnSetActive();
}

BOOL CCountingPage::OnApply()
{
    // The base class is not called, so a test sets m_ApplyResult to FALSE to make this page refuse
    // the apply.
    ++m_ApplyCount;
    return m_ApplyResult;
}

void CCountingPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NAME, m_Value);
    DDV_MinMaxInt(dx, m_Value, 0, 100);
}

}  // namespace uitest
