/*
 * Moves the device's stick settings between the settings record and the dialog page, and shows the
 * stick's live position. SettingsToPage turns the record's raw fields into page fields, such as
 * times in seconds, check states and list indexes. DoDataExchange moves those fields to and from
 * the controls, and validates only the values the user can edit. PageToSettings writes them back,
 * and stores 0 for a time whose check box is clear. On each load the default-target list is
 * rebuilt from the action catalogue, and WM_DEVICEINPUT hands the newest live report to the
 * position control.
 */
#include "pages/StickPage.h"

#include "app/TextConversion.h"
#include "app/TimeConversion.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "res/Resource.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace stick_page
{

double RecenterDisplayDefault()
{
    // The device type is read on every call, so the display default follows the device connected
    // at that moment: 0.2 s for PV4, 0.5 s for any other type.
    return g_DeviceType.load() == DeviceType::PV4 ? 0.2 : 0.5;
}

namespace
{

// The mode list has a "none" row at index 0, followed by one row for each table entry except the
// last. For example, a table of 5 entries gives list indexes 1..4.
constexpr int ModeRows = int(std::size(g_ModeActions)) - 1;

}  // namespace

uint8_t DefaultModeOfIndex(int index)
{
    // Index 0 and any index past the offered rows give mode 0. Index 2 gives
    // g_ModeActions[1].Usage.
    if (index <= 0 || index > ModeRows)
        return 0;
    return static_cast<uint8_t>(g_ModeActions[index - 1].Usage);
}

int IndexOfDefaultMode(uint8_t mode)
{
    // Mode 0 is the "none" row. The loop returns the first matching row, so a duplicate usage
    // selects the earliest one. It checks only the offered rows, so a mode found only in the last
    // table entry gives -1.
    if (mode == 0)
        return 0;
    for (int row = 0; row < ModeRows; ++row)
    {
        if (g_ModeActions[row].Usage == mode)
            return row + 1;
    }
    return -1;
}

}  // namespace stick_page

using namespace stick_page;

CStickPage::CStickPage() : CDevicePropertyPage(IDD_STICK)
{
}

const MessageMap* CStickPage::GetMessageMap() const
{
    // Built once on the first call and chained to the base page's map. Edit changes and the
    // sleep-mode box go to OnSettingChanged, the three boxes that gate a time go to
    // OnCheckClicked, and both lists go to OnSelectionChanged.
    static const MessageMap map(CDevicePropertyPage::GetMessageMap(),
                                {
                                    msg::EnChange(IDC_RESET_ZONE, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_FULL_RANGE, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_GESTURE_HOLD_TIME, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_RECENTER_TIME, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_CLICK_DEADBAND, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_INNER_BAND_REPEAT_TIME, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_EDGE_ACTIVATION_TIME, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_EDGE_ACTIVATION_DISTANCE, &CStickPage::OnSettingChanged),
                                    msg::EnChange(IDC_RESET_TO_DEFAULTS_TIME, &CStickPage::OnSettingChanged),
                                    msg::BnClicked(IDC_SLEEP_MODE, &CStickPage::OnSettingChanged),
                                    msg::BnClicked(IDC_RECENTER, &CStickPage::OnCheckClicked),
                                    msg::BnClicked(IDC_INNER_BAND_REPEAT, &CStickPage::OnCheckClicked),
                                    msg::BnClicked(IDC_RESET_TO_DEFAULTS, &CStickPage::OnCheckClicked),
                                    msg::CbnSelChange(IDC_DEFAULT_TARGET, &CStickPage::OnSelectionChanged),
                                    msg::CbnSelChange(IDC_DEFAULT_MODE, &CStickPage::OnSelectionChanged),
                                    msg::Message(WM_DEVICEINPUT, &CStickPage::OnDeviceInput),
                                });
    return &map;
}

bool CStickPage::IsEditable(const CDataExchange* dx, int checkId) const
{
    // On save this reads the button itself rather than the member. The inner band repeat box is
    // exchanged only further down, so its member still holds the old value when its time is
    // checked.
    return !dx->m_bSaveAndValidate || IsDlgButtonChecked(checkId) == BST_CHECKED;
}

void CStickPage::DoDataExchange(CDataExchange* dx)
{
    // Values loaded into the controls are not the user's edits.
    ControlsLoad load;
    CDevicePropertyPage::DoDataExchange(dx);

    DDX_Text(dx, IDC_RESET_ZONE, m_ResetZone);
    DDV_MinMaxInt(dx, m_ResetZone, 0, 100);
    DDX_Text(dx, IDC_FULL_RANGE, m_FullRangeOfMotion);
    DDV_MinMaxInt(dx, m_FullRangeOfMotion, 0, 100);
    DDX_Text(dx, IDC_GESTURE_HOLD_TIME, m_GestureHoldTime);
    DDV_MinMaxDouble(dx, m_GestureHoldTime, MinTime, MaxTime);
    DDX_Control(dx, IDC_GESTURE_HOLD_SPIN, m_GestureHoldTimeSpin);
    DDX_Check(dx, IDC_RECENTER, m_RecenterEnabled);
    // With the box clear on save, m_RecenterTime keeps its loaded value. Whatever text the
    // disabled edit holds is then neither validated nor stored.
    if (IsEditable(dx, IDC_RECENTER))
    {
        DDX_Text(dx, IDC_RECENTER_TIME, m_RecenterTime);
        DDV_MinMaxDouble(dx, m_RecenterTime, MinTime, MaxTime);
    }
    DDX_Control(dx, IDC_RECENTER_SPIN, m_RecenterTimeSpin);
    DDX_Control(dx, IDC_STICK_POSITION, m_StickPosition);
    DDX_Text(dx, IDC_CLICK_DEADBAND, m_ClickDeadband);
    DDV_MinMaxInt(dx, m_ClickDeadband, 0, 100);
    // This test comes before the inner band repeat box's own DDX_Check. It is right only because
    // IsEditable asks the control and not m_InnerBandRepeatEnabled.
    if (IsEditable(dx, IDC_INNER_BAND_REPEAT))
    {
        DDX_Text(dx, IDC_INNER_BAND_REPEAT_TIME, m_InnerBandRepeatTime);
        DDV_MinMaxDouble(dx, m_InnerBandRepeatTime, MinTime, MaxInnerBandRepeatTime);
    }
    DDX_Text(dx, IDC_EDGE_ACTIVATION_TIME, m_EdgeActivationTime);
    DDV_MinMaxDouble(dx, m_EdgeActivationTime, 0.0, MaxTime);
    DDX_Control(dx, IDC_EDGE_ACTIVATION_SPIN, m_EdgeActivationTimeSpin);
    DDX_Text(dx, IDC_EDGE_ACTIVATION_DISTANCE, m_EdgeActivationDistance);
    DDV_MinMaxInt(dx, m_EdgeActivationDistance, 0, 100);
    DDX_Check(dx, IDC_SLEEP_MODE, m_SleepMode);
    DDX_Check(dx, IDC_RESET_TO_DEFAULTS, m_ResetToDefaultsEnabled);
    if (IsEditable(dx, IDC_RESET_TO_DEFAULTS))
    {
        DDX_Text(dx, IDC_RESET_TO_DEFAULTS_TIME, m_ResetToDefaultsTime);
        DDV_MinMaxInt(dx, m_ResetToDefaultsTime, 1, 100);
    }
    // The mode list is filled by the dialog template or elsewhere; only the index is exchanged
    // here.
    ExchangeDefaultMode(dx);
    DDX_Control(dx, IDC_INNER_BAND_REPEAT_SPIN, m_InnerBandRepeatTimeSpin);
    DDX_Check(dx, IDC_INNER_BAND_REPEAT, m_InnerBandRepeatEnabled);
    // This runs last, so the UpdateControlStates call it makes on load comes after every check box
    // has been loaded into its control.
    ExchangeDefaultTarget(dx);
}

void CStickPage::ExchangeDefaultMode(CDataExchange* dx)
{
    // The list shows fewer modes than the device has: a stored mode it cannot show leaves it without a selection,
    // and saving without a selection keeps the stored mode.
    int index = m_DefaultModeIndex;
    // On load an index of -1 leaves the list without a selection. On save with nothing selected
    // the index comes back as CB_ERR, and m_DefaultModeIndex keeps its value.
    DDX_CBIndex(dx, IDC_DEFAULT_MODE, index);
    if (dx->m_bSaveAndValidate && index != CB_ERR)
        m_DefaultModeIndex = index;
}

void CStickPage::ExchangeDefaultTarget(CDataExchange* dx)
{
    // When this control is not a combo box the list is not rebuilt on load, and a save leaves
    // m_DefaultTarget unchanged.
    auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_DEFAULT_TARGET));
    if (!dx->m_bSaveAndValidate && list)
    {
        // The Bluetooth targets follow the paired hosts. Each row carries its target, so that what is saved does not
        // depend on the catalogue staying as it was when the list was filled.
        RebuildActionCatalog();
        list->ResetContent();
        // Row 0 is "(None)" with data 0. A stored target of 0 selects it; any other target starts
        // at -1 until a catalogue row matches.
        list->SetItemData(list->AddString(QStringLiteral("(None)")), 0);
        int index = m_DefaultTarget == 0 ? 0 : -1;
        // The catalogue ends at the first entry whose Usage is 0.
        for (const ActionInfo* row = g_ActionTargets.data(); row->Usage != 0; ++row)
        {
            const int item = list->AddString(FromAnsi(row->Name));
            // The item data keeps only the usage's low byte, the width of the record's
            // DefaultTarget field.
            list->SetItemData(item, row->Usage & 0xFF);
            // The first matching row wins, so a usage listed twice selects its earliest row.
            if (index == -1 && row->Usage == m_DefaultTarget)
                index = item;
        }
        // A stored target the list does not offer (a Bluetooth host not paired now) stays without a selection.
        m_DefaultTargetIndex = index;
        // The list and its selection are now in place, so the dependent controls can be enabled to
        // match.
        UpdateControlStates();
    }
    int index = m_DefaultTargetIndex;
    DDX_CBIndex(dx, IDC_DEFAULT_TARGET, index);
    // The target changes only when a row is selected. Choosing "(None)" gives index 0 and target
    // 0. With no selection, the stored target survives the save.
    if (dx->m_bSaveAndValidate && index != CB_ERR && list)
    {
        m_DefaultTargetIndex = index;
        m_DefaultTarget = static_cast<uint8_t>(list->GetItemData(index));
    }
}

void CStickPage::SettingsToPage(const DeviceSettings& settings)
{
    m_ResetZone = settings.ResetZone;
    m_FullRangeOfMotion = settings.FullRangeOfMotion;
    m_ClickDeadband = settings.ClickDeadband;

    // A stored 0 means the feature is off. The field then gets a display default, so ticking the
    // box shows a usable time. For example, an InnerBandRepeatTime of 0 gives a clear box and 0.3
    // s.
    m_RecenterEnabled = settings.RecenterTime != 0;
    m_RecenterTime = settings.RecenterTime != 0 ? MillisecondsToSeconds(settings.RecenterTime) : RecenterDisplayDefault();
    m_InnerBandRepeatEnabled = settings.InnerBandRepeatTime != 0;
    m_InnerBandRepeatTime =
        settings.InnerBandRepeatTime != 0 ? TenthsToSeconds(settings.InnerBandRepeatTime) : InnerBandRepeatDisplayDefault;

    m_GestureHoldTime = MillisecondsToSeconds(settings.GestureHoldTime);
    m_EdgeActivationTime = MillisecondsToSeconds(settings.EdgeActivationTime);
    m_EdgeActivationDistance = settings.EdgeActivationDistance;

    m_DefaultTarget = settings.DefaultTarget;
    // The raw mode is kept alongside its index. When IndexOfDefaultMode returns -1, PageToSettings
    // can still write the stored mode back unchanged.
    m_DefaultMode = settings.DefaultMode;
    m_DefaultModeIndex = IndexOfDefaultMode(settings.DefaultMode);

    m_ResetToDefaultsEnabled = settings.ResetToDefaultsTime != 0;
    m_ResetToDefaultsTime =
        settings.ResetToDefaultsTime != 0 ? settings.ResetToDefaultsTime : ResetToDefaultsDisplayDefault;
    // Only the sleep-mode bit of Flags is read here; the other bits are left to other code.
    m_SleepMode = (settings.Flags & SettingsFlag::SleepModeEnabled) != 0;
}

void CStickPage::PageToSettings(DeviceSettings& settings) const
{
    // These narrowing casts rely on the 0..100 validation done during the exchange.
    settings.ResetZone = static_cast<uint8_t>(m_ResetZone);
    settings.FullRangeOfMotion = static_cast<uint8_t>(m_FullRangeOfMotion);
    settings.ClickDeadband = static_cast<uint8_t>(m_ClickDeadband);

    // A clear box stores 0, the record's value for "off", and the time in the field is discarded.
    settings.RecenterTime = m_RecenterEnabled ? SecondsToMilliseconds(m_RecenterTime) : 0;
    settings.InnerBandRepeatTime = m_InnerBandRepeatEnabled ? SecondsToTenths(m_InnerBandRepeatTime) : 0;

    settings.GestureHoldTime = SecondsToMilliseconds(m_GestureHoldTime);
    settings.EdgeActivationTime = SecondsToMilliseconds(m_EdgeActivationTime);
    settings.EdgeActivationDistance = static_cast<uint8_t>(m_EdgeActivationDistance);

    settings.DefaultTarget = m_DefaultTarget;
    // An index outside the mode table (-1: a stored mode no row has) keeps the stored mode.
    settings.DefaultMode = m_DefaultModeIndex >= 0 && m_DefaultModeIndex < int(std::size(g_ModeActions))
                               ? DefaultModeOfIndex(m_DefaultModeIndex)
                               : m_DefaultMode;

    // When this value was edited, validation has kept it within 1..100, so the cast to a byte
    // keeps it whole.
    settings.ResetToDefaultsTime = m_ResetToDefaultsEnabled ? static_cast<uint8_t>(m_ResetToDefaultsTime) : 0;
    // Only the sleep-mode bit is set or cleared. Every other bit of Flags stays as the record had
    // it.
    if (m_SleepMode)
        settings.Flags |= SettingsFlag::SleepModeEnabled;
    else
        settings.Flags &= static_cast<uint8_t>(~SettingsFlag::SleepModeEnabled);
}

BOOL CStickPage::OnInitDialog()
{
    CDevicePropertyPage::OnInitDialog();

    const struct
    {
        int Id;
        int Lower;
    } upDowns[] = {
        {IDC_RESET_ZONE_SPIN, 0},        {IDC_FULL_RANGE_SPIN, 0}, {IDC_CLICK_DEADBAND_SPIN, 0},
        {IDC_EDGE_DISTANCE_SPIN, 0},     {IDC_RESET_TO_DEFAULTS_SPIN, 1},
    };
    for (const auto& upDown : upDowns)
    {
        // A missing control, or one that is not a spin button, is skipped.
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(upDown.Id)))
            spin->SetRange32(upDown.Lower, 100);
    }

    const struct
    {
        CNumSpinCtrl& Spin;
        double Min;
        double Max;
    } times[] = {
        {m_GestureHoldTimeSpin, MinTime, MaxTime},
        {m_RecenterTimeSpin, MinTime, MaxTime},
        {m_InnerBandRepeatTimeSpin, MinTime, MaxInnerBandRepeatTime},
        {m_EdgeActivationTimeSpin, 0.0, MaxTime},
    };
    // Each time spin gets the same bounds as its DDV check, and moves in steps of TimeStep.
    for (const auto& time : times)
    {
        time.Spin.m_Decimals = 3;
        time.Spin.m_TrimZeros = TRUE;
        time.Spin.SetRange(time.Min, time.Max, TimeStep);
    }

    // The position is drawn in a square of the control's height, centred where the template puts the control.
    RECT rect;
    m_StickPosition.GetWindowRect(&rect);
    ScreenToClient(&rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // For example, a 200×100 control at left 10 becomes a 100×100 square at left 60 with the same
    // top.
    m_StickPosition.MoveWindow(rect.left + width / 2 - height / 2, rect.top, height, height);
    return TRUE;
}

void CStickPage::UpdateControlStates()
{
    // This is also called from ExchangeDefaultTarget. Before the window exists there are no
    // controls to enable.
    if (!GetWidget())
        return;
    static const int recenter[] = {IDC_RECENTER_TIME, IDC_RECENTER_UNIT};
    static const int innerBand[] = {IDC_INNER_BAND_REPEAT_TIME, IDC_INNER_BAND_REPEAT_UNIT};
    static const int resetToDefaults[] = {IDC_RESET_TO_DEFAULTS_TIME, IDC_SLEEP_MODE, IDC_RESET_TO_DEFAULTS_UNIT};
    EnableControlsByCheck(IDC_RECENTER, std::begin(recenter), std::end(recenter));
    EnableControlsByCheck(IDC_INNER_BAND_REPEAT, std::begin(innerBand), std::end(innerBand));
    EnableControlsByCheck(IDC_RESET_TO_DEFAULTS, std::begin(resetToDefaults), std::end(resetToDefaults));
}

void CStickPage::SelectLiveData()
{
    StartLiveData(LiveMode::Stick, GetSafeHwnd(), true);
}

LRESULT CStickPage::OnDeviceInput(WPARAM, LPARAM)
{
    // Only the newest report is drawn; an empty queue draws no dot.
    const std::vector<LiveReport> reports = TakeLiveReports();
    // A zero-filled report has Target 0, so the position control draws no dot.
    LiveReport shown{};
    if (!reports.empty())
        shown = reports.back();
    m_StickPosition.SetReport(shown);
    // Invalidate(FALSE) skips erasing the background, because DrawItem paints the whole square
    // off-screen. That redraw also marks the live stream ready for its next report.
    m_StickPosition.Invalidate(FALSE);
    return 0;
}
