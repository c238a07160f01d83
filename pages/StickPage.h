// The Stick page: the joystick's cursor, gesture and inactivity settings, and the live position of the stick.
#pragma once

#include "app/DevicePropertyPage.h"
#include "app/NumSpinCtrl.h"
#include "pages/StickPosition.h"

#include <cstdint>

class CStickPage : public CDevicePropertyPage
{
public:
    CStickPage();

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    BOOL OnInitDialog() override;
    void UpdateControlStates() override;
    // The stick stream (live mode 10) with the ready handshake.
    void SelectLiveData() override;

    // Takes the queued live reports and shows the last one (none: the dot goes).
    LRESULT OnDeviceInput(WPARAM, LPARAM);

    // The page's values, in the order of the data exchange. Times in seconds.
    int m_ResetZone = 0;
    int m_FullRangeOfMotion = 0;
    double m_GestureHoldTime = 0.0;
    CNumSpinCtrl m_GestureHoldTimeSpin;
    int m_RecenterEnabled = 0;
    double m_RecenterTime = 0.0;
    CNumSpinCtrl m_RecenterTimeSpin;
    CStickPosition m_StickPosition;
    int m_ClickDeadband = 0;
    double m_InnerBandRepeatTime = 0.0;
    double m_EdgeActivationTime = 0.0;
    CNumSpinCtrl m_EdgeActivationTimeSpin;
    int m_EdgeActivationDistance = 0;
    int m_SleepMode = 0;
    int m_ResetToDefaultsEnabled = 0;
    int m_ResetToDefaultsTime = 0;  // minutes
    // The selection of the mode list; -1 for a stored mode the list cannot show, which m_DefaultMode keeps.
    int m_DefaultModeIndex = 0;
    CNumSpinCtrl m_InnerBandRepeatTimeSpin;
    int m_InnerBandRepeatEnabled = 0;
    // The selection of the target list, found anew whenever the list is filled.
    int m_DefaultTargetIndex = 0;
    // The ActionTarget usage the page stands for (0 = none); a stored target the list does not offer is kept.
    uint8_t m_DefaultTarget = 0;
    // The DeviceMode the page stands for (0 = none); follows the selection once the user makes one.
    uint8_t m_DefaultMode = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;

private:
    // Whether a value under a check box is the user's to edit in this exchange: always when loading; when saving
    // only with the box checked, so that a value the user cannot edit neither blocks nor changes anything.
    bool IsEditable(const CDataExchange* dx, int checkId) const;
    void ExchangeDefaultMode(CDataExchange* dx);
    void ExchangeDefaultTarget(CDataExchange* dx);
};

namespace stick_page
{
// The page's limits. The inner band repeat time ends where the device's tenths byte still holds a valid value.
constexpr double MinTime = 0.1;
constexpr double MaxTime = 60.0;
constexpr double MaxInnerBandRepeatTime = 10.0;
constexpr double TimeStep = 0.1;

// The times shown while their check box is clear (the record holds 0).
double RecenterDisplayDefault();
constexpr double InnerBandRepeatDisplayDefault = 0.3;
constexpr int ResetToDefaultsDisplayDefault = 5;

// The DeviceMode of a mode list index (0 = none; i = row i - 1 of the mode table), and the index of a mode: -1
// when no row has it.
uint8_t DefaultModeOfIndex(int index);
int IndexOfDefaultMode(uint8_t mode);
}  // namespace stick_page
