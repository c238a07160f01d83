// The Sip & Puff page: the mode-select pressures, the cross rate, the incomplete, reset and scroll-hold times, the
// scroll rate and the optional help-gesture time; while it is active, live feedback from the device: the target and
// mode, the last gesture with its action, the four LEDs and a trace of the mouth pressure against the thresholds.
#pragma once

#include <array>
#include "app/DevicePropertyPage.h"
#include "app/Led.h"
#include "app/NumSpinCtrl.h"
#include "app/PressureGraph.h"
#include "platform/ui/Controls.h"

#include <QString>

#include <string>

struct LiveReport;

class CSipAndPuffPage : public CDevicePropertyPage
{
public:
    CSipAndPuffPage();

    void UpdateControlStates() override;
    void SelectLiveData() override;

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    // One batch of live reports: target and mode from the newest live report, gesture, action and LEDs from the
    // batch's last report when it is a live report, every sample to the pressure trace.
    LRESULT OnDeviceInput(WPARAM, LPARAM);
    // The pressure labels in the colours of the trace's threshold lines.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    // Sets the text only when it differs, so steady live data does not repaint.
    static void SetWindowTextIfChanged(CWnd& window, const QString& text);
    // The LED's colour from three bits of the report's LED field; repaints it only when the colour changed.
    static void UpdateLedColor(const LiveReport& report, CLed& led, int blueBit, int redBit, int greenBit);

    int m_PuffHighPressure = 0;
    int m_PuffLowPressure = 0;
    int m_ModeSelectDeadband = 0;
    int m_SipLowPressure = 0;
    int m_SipHighPressure = 0;
    // The five pressure values as last loaded from the settings: puff high and low, deadband, sip low and high.
    std::array<int, 5> m_StoredPressures{-1, -1, -1, -1, -1};
    int m_CrossRate = 0;
    double m_IncompleteTime = 0.0;
    CNumSpinCtrl m_IncompleteTimeSpin;
    double m_ResetTime = 0.0;
    CNumSpinCtrl m_ResetTimeSpin;
    double m_ScrollHoldTime = 0.0;
    CNumSpinCtrl m_ScrollHoldTimeSpin;
    int m_ScrollRate = 0;
    BOOL m_HelpGestureEnabled = FALSE;
    double m_HelpGestureTime = 0.0;
    CNumSpinCtrl m_HelpGestureTimeSpin;
    CPressureGraph m_PressureGraph;
    CStatic m_TargetText;
    CStatic m_ModeText;
    CStatic m_GestureText;
    CStatic m_ActionText;
    CLed m_TopLeftLed;
    CLed m_TopRightLed;
    CLed m_BottomLeftLed;
    CLed m_BottomRightLed;
    std::string m_PreviousGesture;  // UTF-8
    std::string m_PreviousAction;   // UTF-8

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;

private:
    // The edits' change handler: values loaded into the edits do not mark the page modified, the user's edits do.
    void OnSettingEdited();
    bool m_Loading = false;
};

// The texts of the page's messages, for the page and its tests.
namespace sip_and_puff_page
{
inline const QString DeadbandOverlapMessage =
    QStringLiteral("The mode select deadband may not overlap with a low pressure.");
inline const QString HighPressureMessage =
    QStringLiteral("The high mode select pressure must be at least 3 units above the low pressure.");
}  // namespace sip_and_puff_page
