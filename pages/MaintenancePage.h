// The Maintenance page, shown in maintenance mode only: the manufacturing and service commands. Firmware updates
// from files and to the built-in versions, single device commands (Bluetooth, range calibration, CAN and LED tests),
// the diagnostic message exchange and the range read-out, partial reset and import of the settings, the power bed
// controller setting, the settings-log switch, and the serialization of the device against the production database.
// Every command runs on the UI thread and shows its failure in the sheet's error dialog under its command title.
#pragma once

#include "app/DevicePropertyPage.h"
#include "device/DeviceReport.h"
#include "platform/ui/Controls.h"

#include <QString>

#include <istream>
#include <memory>
#include <string>

// The technician text of the last serialization; it outlives the page's window and fills the Tech edit whenever
// the page's controls are loaded.
extern QString g_SerializeTech;

class CMaintenancePage : public CDevicePropertyPage
{
public:
    CMaintenancePage();

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    BOOL OnInitDialog() override;

    // The handlers of the page's buttons.
    void OnUpdateAllFirmware();
    void OnUpdateCoreFirmware();
    void OnUpdateBluetoothFirmware();
    void OnUpdateHubFirmware();
    void OnResetBluetooth();
    void OnEnableBluetoothProgramming();
    void OnCalibrateRange();
    void OnTestCan();
    void OnStartLedTest();
    void OnPreviousLed();
    void OnNextLed();
    void OnStopLedTest();
    void OnExchangeMessages();
    void OnReadRange();
    void OnResetSettings();
    void OnImportSettings();
    void OnLogSettings();
    void OnSerialize();

    // One device command; with waitForAck, success is confirmed in a box reading the command title + " complete.".
    void RunDeviceCommand(int controlId, DeviceCommand command, bool waitForAck);

    CEdit m_BoardSerialEdit;
    CEdit m_BoardRevisionEdit;
    CEdit m_ProductSerialEdit;
    CEdit m_MessageToDeviceEdit;
    CEdit m_MessageFromDeviceEdit;
    int m_PowerBedController = FALSE;
    CEdit m_TechEdit;
    CEdit m_RangeEdit;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;

private:
    // The firmware file the technician chooses, read whole; null on Cancel and for a file that cannot be read or is
    // empty, whose reason is then shown under the command's title.
    std::unique_ptr<std::istream> ChooseFirmwareFile(int controlId);
    // Refuses (shows the reason under the command title, true) while a firmware update runs.
    bool RefuseWhileUpdating(int controlId);
    // Disables or enables the sheet's OK and Apply buttons (Apply comes back only for pending edits).
    void EnableSheetButtons(bool enable);
    // The message exchange: the reply up to its first zero byte into the reply edit.
    void ExchangeMessage(int controlId, const std::string& text, CEdit& replyEdit);
};

// The field rules of Serialize and the check of a Bluetooth module image, for the page and its tests.
namespace maintenance_page
{
// The C runtime's decimal text-to-int reading: leading white space and a sign, digits up to the first other
// character, the nearest limit outside the int range; 0 for a text that does not begin with a number.
int TextToInt(const std::string& text);
// The edit's text as a positive number. Empty: fails with requiredMessage when one is given, else 0.
int ReadIntegerField(CEdit& edit, const char* requiredMessage);
// The edit's text as typed. Empty: fails with requiredMessage when one is given.
QString ReadTextField(CEdit& edit, const char* requiredMessage);
// Fails with a clear message when the stream cannot be a Bluetooth module image: empty or unreadable, or one of
// the program's other firmware formats (a signed container or an MCUboot image). Leaves the stream at its start.
void CheckBluetoothImage(std::istream& image);
}  // namespace maintenance_page
