// The General page: the first page of the main sheet and the only one always present. It shows which device is
// connected, its serial number and firmware versions, the target and mode the device works in, a status text from
// the device's live reports, the paired Bluetooth devices and the brightness setting.
#pragma once

#include "app/DevicePropertyPage.h"
#include "platform/ui/Controls.h"

#include <QString>

// The seconds the countdown line still shows while a model-4 image waits for its confirmation (timer 1).
extern int g_ConfirmCountdown;

class CGeneralPage : public CDevicePropertyPage
{
public:
    CGeneralPage();

    // Recomputes the page from the device state: visible controls, overview title, state line, serial and firmware
    // texts, timers; takes the live-data stream while a device is identified.
    void UpdateOverview();
    void SelectLiveData() override;

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // OK applies the settings through this page, only when the sheet's Apply button is enabled.
    BOOL OnApply() override;
    // Ctrl+Shift+M and Ctrl+Shift+O switch maintenance mode; Ctrl+A selects the whole text of an edit.
    BOOL PreTranslateMessage(MSG* message) override;

    // Live reports: the Target, Mode and Device status texts.
    LRESULT OnDeviceInput(WPARAM, LPARAM);
    // Timer 0: the firmware-update progress line; timer 1: the confirmation countdown line.
    void OnTimer(UINT_PTR id);
    // Refills the paired-device list from the paired hosts.
    LRESULT OnPairedDevicesChanged(WPARAM, LPARAM);

    // A device of the family is connected but cannot be opened (no access): the state line says so.
    bool m_DeviceInaccessible = false;

    // The page's commands (GeneralPageCommands.cpp).
    void OnReset();
    void OnImportSettings();
    void OnExportSettings();
    void OnAbout();
    void OnPairedHostSelChange();
    void OnUnpair();
    void OnUnpairAll();
    // "Restore Firmware..." on a right-click of the firmware text, while the device's firmware is newer than the
    // program expects.
    void OnContextMenu(CWnd* window, POINT point);
    void OnRestoreFirmware();
    // The update check found a newer version: the notice shows for the rest of the run.
    LRESULT OnAppUpdateAvailable(WPARAM, LPARAM);
    // Opens the download link, only when it is an https address.
    void OnClickUpdateLink(NMHDR* notification, LRESULT* result);

    QString m_UpdateLink;
    int m_Brightness = 0;
    CButton m_OverviewGroup;
    CStatic m_StateLine;
    CStatic m_SerialText;
    CStatic m_FirmwareText;
    CEdit m_StatusEdit;
    CStatic m_TargetText;
    CStatic m_ModeText;
    CListBox m_PairedHostList;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;
};

// The texts the page builds, for the page and its tests.
namespace general_page
{
// "Pelvoro 3 overview" and so on; "Ostrelan device overview" for no device or an unknown type.
QString OverviewTitle(int deviceType);
// "PV3", "ZTC", "PV4", "YV4"; empty for any other value.
QString ShortDeviceName(int deviceType);
// The serial number, with "-" and the configuration code and owner when the device asks for them.
QString SerialText();
// "BL" in the loader, the firmware version, the Bluetooth version, the hub's name and versions.
QString FirmwareText();
// The configuration in force and the problems of a live report.
QString StatusText(uint32_t problems);
}  // namespace general_page
