/*
 * Handles the Actions page's events. The message map routes filter, list, edit and combo
 * notifications to handlers that rebuild the gesture list, show the selected gesture's action text
 * in the edit, and write edits back into g_Settings.Actions by the slot stored in each row.
 * OnInitDialog fills the combos that never change. OnSetActive rebuilds the action catalogue and
 * refills the list only when g_SettingsChangeCount or the help-gesture setting has moved since the
 * last activation. The keyboard and control combos fill on their first drop-down for the chosen
 * platform, and changing the platform empties them.
 */
#include "pages/ActionsPage.h"

#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "app/ScreenDpi.h"
#include "app/TextConversion.h"
#include "device/DeviceState.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "pages/AddRemoteControlActionDlg.h"
#include "platform/ui/DataExchange.h"
#include "res/Resource.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// The filter's fixed items; "Independent" follows them while independent gestures are on.
const char* const GestureFilterItems[] = {"(Show all gestures)", "Edge",          "Mouse 1 Mode",
                                          "Mouse 2 Mode",        "Joystick Mode", "TV Target"};
// Index of the "Independent" item in the filter combo; it must equal the number of entries in
// GestureFilterItems.
constexpr int FixedFilterItems = 6;
const QString IndependentFilterItem = QStringLiteral("Independent");

// The help gesture's slot: it is listed only while the Sip & Puff page has its help gesture on,
// and every slot from here up passes the "Edge" filter.
constexpr uint32_t HelpGestureSlot = 148;

// Slots in these two ranges are hidden unless independent gestures are on, and they are the only
// ones the "Independent" filter keeps.
bool IsDirectionalGesture(uint32_t slot)
{
    return (slot >= 60 && slot <= 73) || (slot >= 82 && slot <= 133);
}

// Whether the row passes the filter text (the filter item less " Mode" and " Target").
bool PassesFilter(const GestureInfo& gesture, const std::string& filter)
{
    // "(Show all gestures)" is the only item that starts with "(", and it passes every row.
    if (!filter.empty() && filter.front() == '(')
        return true;
    if (filter == "Independent")
        return IsDirectionalGesture(gesture.Slot);
    if (filter == "Edge")
        return gesture.Slot >= HelpGestureSlot;
    // Any other filter matches a prefix of the name: "Mouse 1 Mode" becomes "Mouse 1" and keeps
    // names that begin with it; an empty filter compares zero characters and passes every row.
    return std::strncmp(gesture.Name, filter.c_str(), filter.size()) == 0;
}

// A width given in pixels of a 96-dpi screen, at the screen's resolution, in the layout's device-independent
// pixels (the screen's resolution counts its scale, the layout does not).
int ScaledColumnWidth(int width, const QWidget* widget)
{
    // Example: at 144 dpi with a device pixel ratio of 1.5, width 90 gives 90 * 144 / 96 / 1.5 =
    // 90.
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    return int(std::lround(width * InitializeScreenDpi().X / 96.0 / ratio));
}

}  // namespace

CActionsPage::CActionsPage() : CDevicePropertyPage(IDD_ACTIONS)
{
}

const MessageMap* CActionsPage::GetMessageMap() const
{
    using Page = CActionsPage;
    // Builds one close-up entry per catalogue combo; the pointer to member picks which of the
    // page's combos the shared handler receives.
    auto closeUp = [](int id, CComboBox Page::*combo) {
        return msg::Control<Page>(CBN_CLOSEUP, id, [combo](Page& page) { page.OnCatalogueCloseUp(page.*combo); });
    };
    // Built on the first call and chained to the base page's map.
    static const MessageMap map(
        CDevicePropertyPage::GetMessageMap(),
        {
            msg::CbnSelChange(IDC_GESTURE_FILTER, &Page::OnGestureFilterChanged),
            msg::Notify(LVN_ITEMCHANGED, IDC_GESTURE_LIST, &Page::OnGestureItemChanged),
            msg::EnChange(IDC_ACTIONS_EDIT, &Page::OnActionsChanged),
            msg::Control<Page>(CBN_DROPDOWN, IDC_ACTION_KEYBOARD,
                               [](Page& page) { page.OnCatalogueDropDown(page.m_KeyboardCombo, g_KeyboardActions); }),
            msg::Control<Page>(CBN_DROPDOWN, IDC_ACTION_CONTROL,
                               [](Page& page) { page.OnCatalogueDropDown(page.m_ControlCombo, g_ControlActions); }),
            closeUp(IDC_ACTION_MODES, &Page::m_ModeCombo),
            closeUp(IDC_ACTION_TARGETS, &Page::m_TargetCombo),
            closeUp(IDC_ACTION_MOUSE, &Page::m_MouseCombo),
            closeUp(IDC_ACTION_KEYBOARD, &Page::m_KeyboardCombo),
            closeUp(IDC_ACTION_JOYSTICK, &Page::m_JoystickCombo),
            closeUp(IDC_ACTION_CONTROL, &Page::m_ControlCombo),
            closeUp(IDC_ACTION_EXTERNAL, &Page::m_ExternalCombo),
            msg::BnClicked(IDC_ADD_REMOTE_ACTION, &Page::OnAddRemoteAction),
            msg::CbnCloseUp(IDC_ACTION_PLATFORM, &Page::OnPlatformCloseUp),
            msg::CbnSelChange(IDC_GESTURES_PER_MODE, &Page::OnGesturesPerModeChanged),
            msg::BnClicked(IDC_INDEPENDENT_GESTURES, &Page::OnIndependentGesturesClicked),
        });
    return &map;
}

void CActionsPage::DoDataExchange(CDataExchange* dx)
{
    CDevicePropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_GESTURE_FILTER, m_GestureFilter);
    DDX_Control(dx, IDC_GESTURE_LIST, m_GestureList);
    DDX_Control(dx, IDC_ACTIONS_LABEL, m_ActionsLabel);
    DDX_Control(dx, IDC_ACTIONS_EDIT, m_ActionsEdit);
    DDX_Control(dx, IDC_ACTION_PLATFORM, m_PlatformCombo);
    DDX_Control(dx, IDC_ACTION_MODES, m_ModeCombo);
    DDX_Control(dx, IDC_ACTION_TARGETS, m_TargetCombo);
    DDX_Control(dx, IDC_ACTION_MOUSE, m_MouseCombo);
    DDX_Control(dx, IDC_ACTION_KEYBOARD, m_KeyboardCombo);
    DDX_Control(dx, IDC_ACTION_JOYSTICK, m_JoystickCombo);
    DDX_Control(dx, IDC_ACTION_CONTROL, m_ControlCombo);
    DDX_Control(dx, IDC_ACTION_EXTERNAL, m_ExternalCombo);
    // A stored value the list cannot show leaves the combo without a choice; saving then keeps it as it was.
    auto* perMode = dynamic_cast<CComboBox*>(GetDlgItem(IDC_GESTURES_PER_MODE));
    // When loading, the string always goes to the combo; when saving, it is read back only while a
    // choice is selected.
    if (!dx->m_bSaveAndValidate || (perMode && perMode->GetCurSel() != CB_ERR))
        DDX_CBString(dx, IDC_GESTURES_PER_MODE, m_GesturesPerMode);
    DDX_Check(dx, IDC_INDEPENDENT_GESTURES, m_IndependentGesturesEnabled);
}

void CActionsPage::SettingsToPage(const DeviceSettings& settings)
{
    // The count is kept as display text, the same form the per-mode combo lists; RefillGestureList
    // and PageToSettings parse it back.
    m_GesturesPerMode = FromUtf8(FormatSipAndPuffGestures(settings.SipAndPuffGestures));
    m_IndependentGesturesEnabled = settings.IndependentGesturesEnabled;
}

void CActionsPage::PageToSettings(DeviceSettings& settings) const
{
    settings.SipAndPuffGestures = SipAndPuffGesturesFromText(m_GesturesPerMode.toUtf8().toStdString());
    settings.IndependentGesturesEnabled = static_cast<uint8_t>(m_IndependentGesturesEnabled);
}

BOOL CActionsPage::OnInitDialog()
{
    // A new window starts with an empty list: its first activation fills it, whatever changed meanwhile.
    m_SettingsChangeCount = -1;
    m_HelpGestureShown = -1;

    if (auto* perMode = dynamic_cast<CComboBox*>(GetDlgItem(IDC_GESTURES_PER_MODE)))
    {
        // The choices are the formatted forms of g_SipAndPuffGestureChoices, so a stored value
        // matches an item only if it is one of them.
        for (uint8_t value : g_SipAndPuffGestureChoices)
            perMode->AddString(FromUtf8(FormatSipAndPuffGestures(value)));
    }
    CDevicePropertyPage::OnInitDialog();

    for (const char* item : GestureFilterItems)
        m_GestureFilter.AddString(QString::fromUtf8(item));
    // Adds "Independent" if the switch loaded on; it follows the six fixed items, so its index is
    // FixedFilterItems.
    ApplyIndependentRule();
    m_PlatformCombo.SetCurSel(0);
    // Mode, mouse, joystick and external combos are filled once for every platform; keyboard and
    // control wait for their first drop-down.
    FillActionCombo(m_ModeCombo, g_ModeActions, ActionPlatform::All);
    FillActionCombo(m_MouseCombo, g_MouseActions, ActionPlatform::All);
    FillActionCombo(m_JoystickCombo, g_JoystickActions, ActionPlatform::All);
    FillActionCombo(m_ExternalCombo, g_ExternalActions, ActionPlatform::All);
    return TRUE;
}

BOOL CActionsPage::OnSetActive()
{
    // Rebuilt on each activation, and the target combo is emptied and refilled after it, so target
    // names follow the current catalogue.
    RebuildActionCatalog();
    m_TargetCombo.ResetContent();
    FillActionCombo(m_TargetCombo, g_ActionTargets.data(), ActionPlatform::All);

    const int help = IsHelpGestureEnabled();
    // A refill moves the selection back to the first row, so skipping it when nothing changed
    // keeps the user's place in the list.
    if (g_SettingsChangeCount != m_SettingsChangeCount || help != m_HelpGestureShown)
    {
        RefillGestureList();
        SelectGestureRow(0);
    }
    m_SettingsChangeCount = g_SettingsChangeCount;
    m_HelpGestureShown = help;

    SelectLiveData();
    return CPropertyPage::OnSetActive();
}

int CActionsPage::IsHelpGestureEnabled()
{
    // 0 while the sheet does not exist yet, which counts as off.
    return theApp.m_Sheet && theApp.m_Sheet->m_SipAndPuffPage.m_HelpGestureEnabled ? 1 : 0;
}

void CActionsPage::ApplyIndependentRule()
{
    const int count = m_GestureFilter.GetCount();
    // Adds only when exactly the fixed items are present and removes only when there are more, so
    // repeated calls neither duplicate nor delete too much.
    if (m_IndependentGesturesEnabled && count == FixedFilterItems)
    {
        m_GestureFilter.AddString(IndependentFilterItem);
    }
    else if (!m_IndependentGesturesEnabled && count > FixedFilterItems)
    {
        // The item goes without a choice taking its place, so the list falls back to all gestures.
        if (m_GestureFilter.GetCurSel() == FixedFilterItems)
            m_GestureFilter.SetCurSel(-1);
        m_GestureFilter.DeleteString(FixedFilterItems);
    }
}

void CActionsPage::SelectGestureRow(int row)
{
    // On an empty list no row gets selected, so the label and the action edit keep whatever they
    // showed before.
    if (row < m_GestureList.GetItemCount())
        m_GestureList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CActionsPage::RefillGestureList()
{
    m_GestureList.SetRedraw(FALSE);
    // Columns are inserted on the first fill only; later refills reuse them.
    if (m_GestureList.GetHeaderCtrl().GetItemCount() < 2)
    {
        m_GestureList.InsertColumn(0, QStringLiteral("Gesture"), LVCFMT_LEFT,
                                   ScaledColumnWidth(90, m_GestureList.GetWidget()));
        m_GestureList.InsertColumn(1, QStringLiteral("Actions"), LVCFMT_LEFT,
                                   ScaledColumnWidth(230, m_GestureList.GetWidget()));
    }

    // With no filter choice, for instance after the "Independent" item was removed, the first item
    // "(Show all gestures)" is chosen.
    if (m_GestureFilter.GetCurSel() == CB_ERR)
        m_GestureFilter.SetCurSel(0);
    QString filterText = m_GestureFilter.GetLBText(m_GestureFilter.GetCurSel());
    filterText.remove(QStringLiteral(" Mode"));
    filterText.remove(QStringLiteral(" Target"));
    const std::string filter = filterText.toUtf8().toStdString();

    // Only the low byte of the parsed value is the per-mode count; a gesture whose MinGestures
    // exceeds it is hidden.
    const uint32_t count = uint32_t(ParseSipAndPuffGestures(m_GesturesPerMode.toUtf8().toStdString())) & 0xFF;
    const bool help = IsHelpGestureEnabled() != 0;

    std::vector<const GestureInfo*> kept;
    for (const GestureInfo& gesture : g_Gestures)
    {
        if (gesture.MinGestures > count)
            continue;
        if (IsDirectionalGesture(gesture.Slot) && !m_IndependentGesturesEnabled)
            continue;
        if (gesture.Slot == HelpGestureSlot && !help)
            continue;
        if (!PassesFilter(gesture, filter))
            continue;
        kept.push_back(&gesture);
    }

    // Rows are built only after filtering, so each row index is its position in kept.
    m_GestureList.DeleteAllItems();
    m_GestureList.SetItemCount(int(kept.size()));
    for (int row = 0; row < int(kept.size()); ++row)
    {
        const GestureInfo& gesture = *kept[std::size_t(row)];
        m_GestureList.InsertItem(row, FromUtf8(gesture.Name));
        m_GestureList.SetItemText(row, 1, FromUtf8(g_Settings.Actions[gesture.Slot]));
        // The row stands for its slot's action string in g_Settings.
        m_GestureList.SetItemData(row, gesture.Slot);
    }

    // Redraw was switched off at the start; turning it on and invalidating shows the new list in
    // one paint.
    m_GestureList.SetRedraw(TRUE);
    m_GestureList.Invalidate(TRUE);
}

void CActionsPage::FillActionCombo(CComboBox& combo, const ActionInfo* table, uint32_t platforms)
{
    // The table ends at the first row with usage 0; a null table adds nothing.
    for (const ActionInfo* row = table; row && row->Usage != 0; ++row)
    {
        if (!IsActionOnPlatforms(*row, platforms))
            continue;
        // Device-control functions beyond the first two are for maintenance.
        if (row->Kind == ActionKind::Device && row->UsagePage == uint8_t(DeviceActionPage::External) &&
            row->Usage >= 3 && !theApp.m_AreAllFeaturesVisible)
            continue;
        std::string name = row->Name;
        // Appends a paired host's name to the row's name where one applies; OnCatalogueCloseUp
        // strips it off the target text again before inserting.
        AppendPairedHostName(uint32_t(row->Kind), row->UsagePage, row->Usage, name);
        combo.AddString(FromUtf8(name));
    }
}

uint32_t CActionsPage::GetPlatformMask() const
{
    const int selection = m_PlatformCombo.GetCurSel();
    if (selection == CB_ERR)
        return ActionPlatform::All;
    const QString platform = m_PlatformCombo.GetLBText(selection);
    // Item text must match exactly; any other text gives every platform bit.
    if (platform == QStringLiteral("Android"))
        return ActionPlatform::Android;
    if (platform == QStringLiteral("Linux"))
        return ActionPlatform::Linux;
    if (platform == QStringLiteral("Mac"))
        return ActionPlatform::Mac;
    if (platform == QStringLiteral("Windows"))
        return ActionPlatform::Windows;
    return ActionPlatform::All;
}

void CActionsPage::OnGestureFilterChanged()
{
    RefillGestureList();
    SelectGestureRow(0);
}

void CActionsPage::OnGestureItemChanged(NMHDR* notification, LRESULT*)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(notification);
    // Only changes that select a row matter; deselection and focus changes leave the edit alone.
    if (!change || !(change->uNewState & LVIS_SELECTED))
        return;
    m_ActionsLabel.SetWindowText(QStringLiteral("Actions assigned to &gesture ") +
                                 m_GestureList.GetItemText(change->iItem, 0) + QStringLiteral(":"));
    // The flag makes OnActionsChanged ignore the change this SetWindowText raises, so showing a
    // row does not count as an edit or mark settings changed.
    m_ShowingActions = true;
    m_ActionsEdit.SetWindowText(m_GestureList.GetItemText(change->iItem, 1));
    m_ShowingActions = false;
    // The whole text is selected, so a token chosen next, or typing, replaces it.
    m_ActionsEdit.SetSel(0, -1);
    m_ActionsEdit.ScrollCaret();
}

void CActionsPage::OnActionsChanged()
{
    if (m_ShowingActions)
        return;
    const QString text = m_ActionsEdit.GetWindowText();
    // Without a selected row there is nowhere to store the text, and nothing is marked changed.
    const int row = m_GestureList.GetSelectedItem();
    if (row < 0)
        return;
    m_GestureList.SetItemText(row, 1, text);
    const auto slot = std::size_t(m_GestureList.GetItemData(row));
    // The slot comes from the row's item data; the check keeps a bad value from indexing past the
    // action array.
    if (slot < ActionSlotCount)
        g_Settings.Actions[slot] = text.toUtf8().toStdString();
    OnSettingChanged();
}

void CActionsPage::OnCatalogueDropDown(CComboBox& combo, const ActionInfo* table)
{
    // Fills only while empty; OnPlatformCloseUp empties the combo so the next drop-down uses the
    // new platform mask.
    if (combo.GetCount() == 0)
        FillActionCombo(combo, table, GetPlatformMask());
}

void CActionsPage::OnCatalogueCloseUp(CComboBox& combo)
{
    const int selection = combo.GetCurSel();
    if (selection == CB_ERR)
        return;
    QString text = combo.GetLBText(selection);
    // The combo goes back to showing no choice and serves only as a menu of tokens.
    combo.SetCurSel(-1);
    // A Bluetooth target shows its paired host's name, which the token never carries.
    if (&combo == &m_TargetCombo)
    {
        // A target text such as "X (Host)" is cut to "X"; text without " (" is kept whole.
        const qsizetype host = text.indexOf(QStringLiteral(" ("));
        if (host >= 0)
            text.truncate(host);
    }
    InsertActionToken(text);
}

void CActionsPage::InsertActionToken(const QString& text)
{
    m_ActionsEdit.ReplaceSel(QStringLiteral("[") + text + QStringLiteral("]"), FALSE);
    // Calls the change handler directly so the new text reaches the list row and g_Settings.
    OnActionsChanged();
}

void CActionsPage::OnAddRemoteAction()
{
    CAddRemoteActionDlg dialog(this);
    // Cancelling inserts nothing.
    if (dialog.DoModal() == IDOK)
        InsertActionToken(dialog.m_Result);
}

void CActionsPage::OnPlatformCloseUp()
{
    // Emptied, not refilled; their next drop-down fills them for the new platform.
    m_KeyboardCombo.ResetContent();
    m_ControlCombo.ResetContent();
}

void CActionsPage::OnGesturesPerModeChanged()
{
    // The data exchange, g_Settings and the modified rule.
    OnSelectionChanged();
    // The refill reads the new count from m_GesturesPerMode, which OnSelectionChanged has just
    // updated.
    RefillGestureList();
    SelectGestureRow(0);
}

void CActionsPage::OnIndependentGesturesClicked()
{
    OnSelectionChanged();
    // The filter item has to be added or removed before the refill reads the filter's selection.
    ApplyIndependentRule();
    RefillGestureList();
    SelectGestureRow(0);
}
