// A Mouse Profile page: the pointer speed and acceleration of one of the device's two mouse profiles on sliders,
// its absolute movement threshold and pointer deadband, and the velocity curve they give. The sheet holds two.
#pragma once

#include "app/DevicePropertyPage.h"
#include "app/MouseVelocityCurve.h"
#include "platform/ui/Controls.h"

class CMousePage : public CDevicePropertyPage
{
public:
    CMousePage();

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    // Either slider moved: both positions go to the profile in g_Settings at once and the curve follows.
    void OnHScroll(UINT code, UINT position, CWnd* scrollBar);

    int m_Profile = 0;  // 0 or 1; the curve's index is the same
    CSliderCtrl m_SpeedSlider;
    CSliderCtrl m_AccelerationSlider;
    int m_AbsoluteMovementThreshold = 0;
    int m_PointerDeadband = 0;
    CMouseVelocityCurve m_Curve;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;
};
