/*
 * Exchanges the sip-and-puff settings and shows the device's live state while the page is active.
 * SettingsToPage and PageToSettings convert between the settings' byte and millisecond fields and
 * the page's ints and seconds, and a stored help-gesture time of 0 means the help gesture is off.
 * DoDataExchange checks the ranges and, on save, the cross rules between the five pressures, but
 * only when those pressures differ from the ones last loaded. OnSetActive starts the live stream.
 * Each WM_DEVICEINPUT batch then updates the target, mode, gesture, action and LED read-outs and
 * feeds the pressure trace.
 */
#include "pages/SipAndPuffPage.h"

#include "app/TextConversion.h"
#include "app/TimeConversion.h"
#include "device/DeviceReport.h"
#include "device/LiveData.h"
#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "platform/ui/DataExchange.h"
#include "res/Resource.h"

#include <cstdint>
#include <vector>

namespace
{

// The help-gesture time shown while the help gesture is off, so that ticking its box offers it.
constexpr double HelpGestureDisplayDefault = 1.0;

// The colour words of the LEDs (ARGB); a bit that is clear contributes opaque black.
constexpr uint32_t LedBlue = 0xff2c6ebb;
constexpr uint32_t LedRed = 0xffc64e47;
constexpr uint32_t LedGreen = 0xff4bbb4c;
constexpr uint32_t LedNone = 0xff000000;
// The grey that replaces LedNone when none of an LED's three bits is set, so an unlit LED does not
// show as black.
constexpr uint32_t LedOff = 0xffd3d3d3;

// The controls that are enabled only while the help-gesture box is ticked.
const int HelpGestureControls[] = {IDC_HELP_GESTURE_TIME, IDC_HELP_GESTURE_UNIT};

}  // namespace

CSipAndPuffPage::CSipAndPuffPage()
    : CDevicePropertyPage(IDD_SIPANDPUFF),
      m_TopLeftLed(true),
      m_TopRightLed(false),
      m_BottomLeftLed(false),
      m_BottomRightLed(true)
{
}

const MessageMap* CSipAndPuffPage::GetMessageMap() const
{
    // The edits go through OnSettingEdited, which filters out loads. The help-gesture box goes to
    // OnCheckClicked instead.
    static const MessageMap map(CDevicePropertyPage::GetMessageMap(),
                                {
                                    msg::EnChange(IDC_PUFF_HIGH_PRESSURE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_PUFF_LOW_PRESSURE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_MODE_SELECT_DEADBAND, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_SIP_LOW_PRESSURE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_SIP_HIGH_PRESSURE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_CROSS_RATE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_INCOMPLETE_TIME, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_SIPANDPUFF_RESET_TIME, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_SCROLL_HOLD_TIME, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_SCROLL_RATE, &CSipAndPuffPage::OnSettingEdited),
                                    msg::EnChange(IDC_HELP_GESTURE_TIME, &CSipAndPuffPage::OnSettingEdited),
                                    msg::BnClicked(IDC_HELP_GESTURE, &CSipAndPuffPage::OnCheckClicked),
                                    msg::Message(WM_DEVICEINPUT, &CSipAndPuffPage::OnDeviceInput),
                                    msg::CtlColor(&CSipAndPuffPage::OnCtlColor),
                                });
    return &map;
}

void CSipAndPuffPage::OnSettingEdited()
{
    // m_Loading is true only during a load exchange, so text that DoDataExchange writes into an
    // edit does not enable Apply.
    if (!m_Loading)
        OnSettingChanged();
}

void CSipAndPuffPage::DoDataExchange(CDataExchange* dx)
{
    CDevicePropertyPage::DoDataExchange(dx);
    const bool saving = dx->m_bSaveAndValidate;
    struct LoadingScope
    {
        bool& Flag;
        bool Previous;
        // Restores the flag to its value on entry whenever the function exits, including an early
        // exit from a failed validation. A nested exchange therefore cannot leave the flag set or
        // cleared wrongly.
        ~LoadingScope() { Flag = Previous; }
    } loading{m_Loading, m_Loading};
    // Only loads suppress the change notifications. A save leaves the flag as it was.
    if (!saving)
        m_Loading = true;

    DDX_Check(dx, IDC_HELP_GESTURE, m_HelpGestureEnabled);
    if (saving && !m_HelpGestureEnabled)
    {
        // The box is clear, so the time is not in force and the user cannot edit it: it blocks nothing. A number
        // in the edit is kept for when the box is ticked again.
        double value = 0.0;
        // Parsing is lenient here: text that does not parse leaves m_HelpGestureTime unchanged,
        // and nothing fails.
        if (CWnd* edit = dx->PrepareEditCtrl(IDC_HELP_GESTURE_TIME); edit && ui::ParseReal(edit->GetWindowText(), value))
            m_HelpGestureTime = value;
    }
    else
    {
        DDX_Text(dx, IDC_HELP_GESTURE_TIME, m_HelpGestureTime);
        // The 0.1..60 s range is enforced only while the box is ticked. Loads also take this
        // branch, so the stored time, or the 1 s default, is shown even while the box is clear.
        DDV_MinMaxDouble(dx, m_HelpGestureTime, 0.1, 60.0);
    }
    DDX_Control(dx, IDC_HELP_GESTURE_TIME_SPIN, m_HelpGestureTimeSpin);

    DDX_Text(dx, IDC_PUFF_HIGH_PRESSURE, m_PuffHighPressure);
    DDV_MinMaxInt(dx, m_PuffHighPressure, 0, 100);
    DDX_Text(dx, IDC_PUFF_LOW_PRESSURE, m_PuffLowPressure);
    DDV_MinMaxInt(dx, m_PuffLowPressure, 0, 100);
    DDX_Text(dx, IDC_MODE_SELECT_DEADBAND, m_ModeSelectDeadband);
    DDV_MinMaxInt(dx, m_ModeSelectDeadband, 0, 100);
    DDX_Text(dx, IDC_SIP_LOW_PRESSURE, m_SipLowPressure);
    DDV_MinMaxInt(dx, m_SipLowPressure, 0, 100);
    DDX_Text(dx, IDC_SIP_HIGH_PRESSURE, m_SipHighPressure);
    DDV_MinMaxInt(dx, m_SipHighPressure, 0, 100);

    DDX_Text(dx, IDC_INCOMPLETE_TIME, m_IncompleteTime);
    // The times are in seconds, 0..60. PageToSettings turns them into milliseconds, so 60 s is
    // stored as 60000.
    DDV_MinMaxDouble(dx, m_IncompleteTime, 0.0, 60.0);
    DDX_Control(dx, IDC_INCOMPLETE_TIME_SPIN, m_IncompleteTimeSpin);
    DDX_Text(dx, IDC_CROSS_RATE, m_CrossRate);
    // Its range is the whole of a byte, matching the uint8_t cast in PageToSettings.
    DDV_MinMaxInt(dx, m_CrossRate, 0, 255);
    DDX_Text(dx, IDC_SIPANDPUFF_RESET_TIME, m_ResetTime);
    DDV_MinMaxDouble(dx, m_ResetTime, 0.0, 60.0);
    DDX_Control(dx, IDC_SIPANDPUFF_RESET_TIME_SPIN, m_ResetTimeSpin);
    DDX_Text(dx, IDC_SCROLL_HOLD_TIME, m_ScrollHoldTime);
    DDV_MinMaxDouble(dx, m_ScrollHoldTime, 0.0, 60.0);
    DDX_Control(dx, IDC_SCROLL_HOLD_TIME_SPIN, m_ScrollHoldTimeSpin);
    DDX_Text(dx, IDC_SCROLL_RATE, m_ScrollRate);
    DDV_MinMaxInt(dx, m_ScrollRate, 0, 100);
    // A failed cross check below puts the focus back on this edit, the last one exchanged.
    const int lastEdit = IDC_SCROLL_RATE;

    DDX_Control(dx, IDC_PRESSURE_GRAPH, m_PressureGraph);
    DDX_Control(dx, IDC_SIPANDPUFF_TARGET, m_TargetText);
    DDX_Control(dx, IDC_SIPANDPUFF_MODE, m_ModeText);
    DDX_Control(dx, IDC_SIPANDPUFF_GESTURE, m_GestureText);
    DDX_Control(dx, IDC_SIPANDPUFF_ACTION, m_ActionText);
    DDX_Control(dx, IDC_LED_TOP_LEFT, m_TopLeftLed);
    DDX_Control(dx, IDC_LED_TOP_RIGHT, m_TopRightLed);
    DDX_Control(dx, IDC_LED_BOTTOM_LEFT, m_BottomLeftLed);
    DDX_Control(dx, IDC_LED_BOTTOM_RIGHT, m_BottomRightLed);

    // Pressures the device holds are kept as they are, not refused, until the user changes one of them.
    const std::array<int, 5> pressures{m_PuffHighPressure, m_PuffLowPressure, m_ModeSelectDeadband, m_SipLowPressure,
                                       m_SipHighPressure};
    if (saving)
    {
        QString failure;
        // m_StoredPressures starts as all -1. Before any SettingsToPage, every save therefore
        // counts as edited and gets the cross checks.
        const bool edited = pressures != m_StoredPressures;
        // The deadband must lie strictly below both low pressures. With puff low 20 and sip low
        // 15, a deadband of 15 fails with the overlap message, while 14 passes.
        if (edited && !(m_ModeSelectDeadband < m_PuffLowPressure && m_ModeSelectDeadband < m_SipLowPressure))
            failure = sip_and_puff_page::DeadbandOverlapMessage;
        else if (edited && (m_PuffHighPressure - m_PuffLowPressure < 3 || m_SipHighPressure - m_SipLowPressure < 3))
            failure = sip_and_puff_page::HighPressureMessage;
        if (!failure.isEmpty())
        {
            // The warning is shown before the exchange fails, so the user sees the reason first.
            MessageBox(failure, QStringLiteral("Ostrelan"), MB_OK | MB_ICONWARNING);
            dx->PrepareEditCtrl(lastEdit);
            dx->Fail();
        }
    }
    else
    {
        // On load, the help-gesture controls are enabled or disabled to match the box that was
        // just loaded.
        UpdateControlStates();
    }
}

void CSipAndPuffPage::SettingsToPage(const DeviceSettings& settings)
{
    m_PuffHighPressure = settings.PuffHighPressure;
    m_PuffLowPressure = settings.PuffLowPressure;
    m_ModeSelectDeadband = settings.ModeSelectDeadband;
    m_SipLowPressure = settings.SipLowPressure;
    m_SipHighPressure = settings.SipHighPressure;
    // Saves compare against these values, so pressures read from the device that break the cross
    // rules still save unchanged until the user edits one.
    m_StoredPressures = {m_PuffHighPressure, m_PuffLowPressure, m_ModeSelectDeadband, m_SipLowPressure,
                         m_SipHighPressure};
    m_CrossRate = settings.CrossRate;
    m_IncompleteTime = MillisecondsToSeconds(settings.IncompleteTime);
    m_ResetTime = MillisecondsToSeconds(settings.ResetTime);
    m_ScrollHoldTime = MillisecondsToSeconds(settings.ScrollHoldTime);
    m_ScrollRate = settings.ScrollRate;
    // A stored 2500 ms gives a ticked box showing 2.5 s. A stored 0 gives a clear box showing the
    // 1 s default.
    m_HelpGestureEnabled = settings.HelpGestureTime != 0;
    m_HelpGestureTime =
        settings.HelpGestureTime != 0 ? MillisecondsToSeconds(settings.HelpGestureTime) : HelpGestureDisplayDefault;
}

void CSipAndPuffPage::PageToSettings(DeviceSettings& settings) const
{
    // The pressures, cross rate and scroll rate are validated to 0..100 or 0..255, so these casts
    // keep their values.
    settings.PuffHighPressure = static_cast<uint8_t>(m_PuffHighPressure);
    settings.PuffLowPressure = static_cast<uint8_t>(m_PuffLowPressure);
    settings.ModeSelectDeadband = static_cast<uint8_t>(m_ModeSelectDeadband);
    settings.SipLowPressure = static_cast<uint8_t>(m_SipLowPressure);
    settings.SipHighPressure = static_cast<uint8_t>(m_SipHighPressure);
    settings.CrossRate = static_cast<uint8_t>(m_CrossRate);
    settings.IncompleteTime = SecondsToMilliseconds(m_IncompleteTime);
    settings.ResetTime = SecondsToMilliseconds(m_ResetTime);
    settings.ScrollHoldTime = SecondsToMilliseconds(m_ScrollHoldTime);
    settings.ScrollRate = static_cast<uint8_t>(m_ScrollRate);
    // A clear box always stores 0, whatever time the edit holds.
    settings.HelpGestureTime = m_HelpGestureEnabled ? SecondsToMilliseconds(m_HelpGestureTime) : 0;
}

BOOL CSipAndPuffPage::OnInitDialog()
{
    CDevicePropertyPage::OnInitDialog();

    // These upper limits match the DDV ranges in DoDataExchange, so the arrows cannot step to a
    // value that would fail validation.
    const struct
    {
        int Id;
        int Upper;
    } integerSpins[] = {
        {IDC_PUFF_HIGH_PRESSURE_SPIN, 100}, {IDC_PUFF_LOW_PRESSURE_SPIN, 100}, {IDC_MODE_SELECT_DEADBAND_SPIN, 100},
        {IDC_SIP_LOW_PRESSURE_SPIN, 100},   {IDC_SIP_HIGH_PRESSURE_SPIN, 100}, {IDC_CROSS_RATE_SPIN, 255},
        {IDC_SCROLL_RATE_SPIN, 100},
    };
    for (const auto& spin : integerSpins)
    {
        if (auto* control = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(spin.Id)))
            control->SetRange32(0, spin.Upper);
    }

    // The help-gesture spin starts at 0.1, its validated minimum, while the other spins start at
    // 0. The reset time steps in hundredths, the others in tenths.
    const struct
    {
        CNumSpinCtrl& Spin;
        double Min;
        double Step;
    } timeSpins[] = {
        {m_IncompleteTimeSpin, 0.0, 0.1},
        {m_ResetTimeSpin, 0.0, 0.01},
        {m_ScrollHoldTimeSpin, 0.0, 0.1},
        {m_HelpGestureTimeSpin, 0.1, 0.1},
    };
    for (const auto& spin : timeSpins)
    {
        spin.Spin.m_Decimals = 3;
        spin.Spin.m_TrimZeros = TRUE;
        spin.Spin.SetRange(spin.Min, 60.0, spin.Step);
    }
    return TRUE;
}

BOOL CSipAndPuffPage::OnSetActive()
{
    // The trace starts afresh with each activation; the next batch repaints it.
    m_PressureGraph.m_Samples.clear();
    SelectLiveData();
    return CPropertyPage::OnSetActive();
}

void CSipAndPuffPage::UpdateControlStates()
{
    EnableControlsByCheck(IDC_HELP_GESTURE, std::begin(HelpGestureControls), std::end(HelpGestureControls));
}

void CSipAndPuffPage::SelectLiveData()
{
    StartLiveData(LiveMode::SipAndPuff, GetSafeHwnd(), true);
}

HBRUSH CSipAndPuffPage::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // Only static controls have their text colour changed. The brush returned is always the base
    // class's.
    if (kind == CTLCOLOR_STATIC && dc && control)
    {
        switch (control->GetDlgCtrlID())
        {
        case IDC_PUFF_HIGH_LABEL:
        case IDC_SIP_HIGH_LABEL:
            dc->SetTextColor(RGB(255, 0, 0));
            break;
        case IDC_PUFF_LOW_LABEL:
        case IDC_SIP_LOW_LABEL:
            dc->SetTextColor(RGB(255, 165, 0));
            break;
        default:
            break;
        }
    }
    return CDevicePropertyPage::OnCtlColor(dc, control, kind);
}

void CSipAndPuffPage::SetWindowTextIfChanged(CWnd& window, const QString& text)
{
    if (window.GetWindowText() != text)
        window.SetWindowText(text);
}

void CSipAndPuffPage::UpdateLedColor(const LiveReport& report, CLed& led, int blueBit, int redBit, int greenBit)
{
    // Each lit bit ORs in its colour word. With red and green lit, for example, the result is
    // 0xffcfff4f, and with no bit lit it stays LedNone.
    uint32_t color = (report.LedBit(blueBit) ? LedBlue : LedNone) | (report.LedBit(redBit) ? LedRed : LedNone) |
                     (report.LedBit(greenBit) ? LedGreen : LedNone);
    if (color == LedNone)
        color = LedOff;
    if (color != led.m_Color)
    {
        led.m_Color = color;
        led.Invalidate(FALSE);
    }
}

LRESULT CSipAndPuffPage::OnDeviceInput(WPARAM, LPARAM)
{
    const std::vector<LiveReport> reports = TakeLiveReports();
    // An empty batch draws nothing, so the ready flag is set here. Otherwise no drawing would set
    // it and the stream would announce no further batch.
    if (reports.empty())
    {
        g_LiveConsumerReady = true;
        return 0;
    }

    const LiveReport* newest = nullptr;
    // Scans from the back for the newest live-data report and skips reports of other commands.
    // When there is none, target and mode keep their current text.
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
    {
        if (it->Command == CmdLiveData)
        {
            newest = &*it;
            break;
        }
    }
    if (newest)
    {
        RebuildActionCatalog();
        const std::string target =
            GetActionName(uint32_t(ActionKind::Device), uint32_t(DeviceActionPage::Target), newest->Target);
        std::string mode = GetActionName(uint32_t(ActionKind::Device), uint32_t(DeviceActionPage::Mode), newest->Mode);
        // "Mouse 1 Mode" shows as "Mouse 1".
        if (!mode.empty())
            mode.resize(mode.size() >= 5 ? mode.size() - 5 : 0);
        SetWindowTextIfChanged(m_TargetText, FromAnsi(target));
        SetWindowTextIfChanged(m_ModeText, FromAnsi(mode));
    }

    const LiveReport& last = reports.back();
    // Gesture, action and LEDs come only from the batch's last report. When that report belongs to
    // another command, they keep their previous state.
    if (last.Command == CmdLiveData)
    {
        std::string gestureLine;
        std::string actionLine;
        // A slot with no matching gesture leaves the gesture and action lines empty.
        const GestureInfo* current = FindGestureBySlot(last.Gesture);
        const std::string* currentAction = nullptr;
        if (current)
        {
            gestureLine = std::string(current->Name) + " ";
            currentAction = &g_Settings.Actions[current->Slot];
            // An empty action shows as "(none)". The trailing space separates it from a "-
            // Previous:" suffix.
            actionLine = (currentAction->empty() ? std::string("(none)") : *currentAction) + " ";
        }
        if (last.InhibitMotion())
        {
            gestureLine += "(Inhibit Motion) ";
            // While motion is inhibited, the action line shows "(none)" in place of the gesture's
            // action.
            actionLine = "(none)";
        }
        // The previous gesture is appended only when it differs from the current one. With current
        // Sip and previous Puff, the line reads "Sip - Previous: Puff", and with no current
        // gesture it reads "Previous: Puff".
        if (!m_PreviousGesture.empty() && (!current || m_PreviousGesture != current->Name))
        {
            if (!gestureLine.empty())
                gestureLine += "- ";
            gestureLine += "Previous: " + m_PreviousGesture;
            // The previous action is added only when it is non-empty and the current action is
            // absent, empty or different.
            if (!m_PreviousAction.empty() &&
                (!currentAction || currentAction->empty() || *currentAction != m_PreviousAction))
            {
                if (!actionLine.empty())
                    actionLine += "- ";
                actionLine += "Previous: " + m_PreviousAction;
            }
        }
        // Only a recognised gesture replaces the remembered one, so an unknown slot keeps the
        // earlier gesture and action. The remembered action may be an empty string.
        if (current)
        {
            m_PreviousGesture = current->Name;
            m_PreviousAction = *currentAction;
        }
        SetWindowTextIfChanged(m_GestureText, FromUtf8(gestureLine));
        SetWindowTextIfChanged(m_ActionText, FromUtf8(actionLine));

        UpdateLedColor(last, m_TopLeftLed, 40, 39, 38);
        UpdateLedColor(last, m_TopRightLed, 2, 1, 0);
        UpdateLedColor(last, m_BottomLeftLed, 34, 33, 32);
        UpdateLedColor(last, m_BottomRightLed, 37, 36, 35);
    }

    // Its drawing sets the ready flag, which lets the stream announce the next batch.
    m_PressureGraph.AddSamples(reports);
    return 0;
}
