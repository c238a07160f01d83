/*
 * Binds the controls of one mouse profile. The threshold and deadband edits go through the
 * settings copy in SettingsToPage and PageToSettings, while the speed and acceleration sliders
 * read and write g_Settings directly. DoDataExchange sets the slider and spin ranges on the first
 * exchange and moves the sliders to the g_Settings values on every exchange. OnHScroll writes both
 * slider positions back, repaints the curve and, once a device is identified, marks the page
 * modified.
 */
#include "pages/MousePage.h"

#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "platform/ui/DataExchange.h"
#include "res/Resource.h"

#include <cstdint>

CMousePage::CMousePage() : CDevicePropertyPage(IDD_MOUSE)
{
}

const MessageMap* CMousePage::GetMessageMap() const
{
    static const MessageMap map(CDevicePropertyPage::GetMessageMap(),
                                {
                                    msg::EnChange(IDC_ABSOLUTE_THRESHOLD, &CMousePage::OnSettingChanged),
                                    msg::EnChange(IDC_POINTER_DEADBAND, &CMousePage::OnSettingChanged),
                                    msg::HScroll(&CMousePage::OnHScroll),
                                });
    return &map;
}

void CMousePage::DoDataExchange(CDataExchange* dx)
{
    // Values loaded into the controls are not the user's edits.
    ControlsLoad load;
    CDevicePropertyPage::DoDataExchange(dx);

    DDX_Control(dx, IDC_POINTER_SPEED, m_SpeedSlider);
    DDX_Control(dx, IDC_POINTER_ACCELERATION, m_AccelerationSlider);
    DDX_Text(dx, IDC_ABSOLUTE_THRESHOLD, m_AbsoluteMovementThreshold);
    // On save, a value outside 0..100 fails the exchange, so the uint8_t narrowing in
    // PageToSettings never loses bits.
    DDV_MinMaxInt(dx, m_AbsoluteMovementThreshold, 0, 100);
    DDX_Text(dx, IDC_POINTER_DEADBAND, m_PointerDeadband);
    DDV_MinMaxInt(dx, m_PointerDeadband, 0, 100);
    DDX_Control(dx, IDC_VELOCITY_CURVE, m_Curve);

    // A new slider's range is 0..100: set the ranges once per window.
    if (m_SpeedSlider.GetRangeMin() == 0)
    {
        // Speed runs 1..10 and acceleration 0..9. Once this has run, the speed slider's minimum is
        // 1, so the check above skips this block on later exchanges of the same window.
        m_SpeedSlider.SetRange(1, 10);
        m_AccelerationSlider.SetRange(0, 9);
        for (int id : {IDC_ABSOLUTE_THRESHOLD_SPIN, IDC_POINTER_DEADBAND_SPIN})
        {
            // Each spin is found by its id. One that is absent or is not a CSpinButtonCtrl is
            // skipped without error.
            if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
                spin->SetRange32(0, 100);
        }
    }

    // The sliders show g_Settings, which they write themselves; a stored value outside the range shows at its end.
    m_SpeedSlider.SetPos(g_Settings.PointerSpeed[m_Profile]);
    m_AccelerationSlider.SetPos(g_Settings.PointerAcceleration[m_Profile]);
}

void CMousePage::SettingsToPage(const DeviceSettings& settings)
{
    m_AbsoluteMovementThreshold = settings.AbsoluteMovementThreshold[m_Profile];
    m_PointerDeadband = settings.PointerDeadband[m_Profile];
}

void CMousePage::PageToSettings(DeviceSettings& settings) const
{
    settings.AbsoluteMovementThreshold[m_Profile] = static_cast<uint8_t>(m_AbsoluteMovementThreshold);
    settings.PointerDeadband[m_Profile] = static_cast<uint8_t>(m_PointerDeadband);
}

void CMousePage::OnHScroll(UINT, UINT, CWnd*)
{
    // The positions stay within the ranges set in DoDataExchange (1..10 and 0..9), so the uint8_t
    // casts keep them whole.
    g_Settings.PointerSpeed[m_Profile] = static_cast<uint8_t>(m_SpeedSlider.GetPos());
    g_Settings.PointerAcceleration[m_Profile] = static_cast<uint8_t>(m_AccelerationSlider.GetPos());
    m_Curve.Invalidate(FALSE);
    // Before a device is identified, moving a slider still changes g_Settings and the curve, but
    // Apply is not enabled.
    if (IsDeviceIdentified())
        SetModified(TRUE);
    // Lets the default handling of the scroll message run after the settings are written.
    Default();
}
