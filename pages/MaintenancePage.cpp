/*
 * Runs the maintenance commands: firmware updates from chosen files, fixed device commands,
 * diagnostic message exchange, partial reset and import of settings, two switches, and
 * serialization. Each firmware update checks g_UpdateKind both before and after its file dialog.
 * It then reads the whole file into memory and checks it, disables the sheet's OK and Apply, and
 * starts the update, turning the buttons back on only if the start throws. Commands and message
 * exchanges run under a wait cursor and report a failure through ShowException under the button's
 * title. g_SerializeTech keeps the technician text that DoDataExchange puts back whenever the page
 * loads its controls.
 */
#include "pages/MaintenancePage.h"

#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "app/TextConversion.h"
#include "device/DeviceCommands.h"
#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateContainer.h"
#include "model/ChosenFile.h"
#include "model/DeviceSettings.h"
#include "online/DeviceSerialization.h"
#include "platform/Http.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "res/Resource.h"

#include <QFile>

#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

// The technician text from the last serialization attempt, kept for the rest of the run so a
// rebuilt page shows it again.
QString g_SerializeTech;

namespace
{

const QString FirmwareFileFilter = QStringLiteral("Firmware (*.bin)|*.bin|All Files|*||");
const QString AllFilesFilter = QStringLiteral("All Files|*||");
constexpr DWORD OpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

// Thrown as std::runtime_error by the field readers and shown by the caller under the command's
// title.
const char* const PositiveIntegerText = "A positive integer was expected.";
const char* const BoardRevisionRequiredText = "The board revision is required.";
const char* const BoardSerialRequiredText = "The board serial is required.";
const char* const NotBluetoothImageText = "The file is not a Bluetooth module image.";
const char* const ReadCalibrationText = "Read Calibration";

// The starts of the program's other firmware formats.
constexpr std::array<char, 4> McubootMagic = {'\x3d', '\xb8', '\xf3', '\x96'};

// Well above the largest image any of the devices takes (under half a megabyte), far below what would strain memory.
constexpr std::size_t MaxFirmwareFileSize = std::size_t(16) << 20;

// The whole file, read here so that a file that is no firmware at all is refused before any update starts. Throws
// FileError for a file that cannot be read, the invalid-file error for an empty one.
std::unique_ptr<std::istream> OpenFirmwareFile(const QString& path)
{
    // The read is capped at MaxFirmwareFileSize, so an oversized file never reaches memory whole.
    std::string bytes = ReadChosenFile(QFile::encodeName(path).toStdString(), MaxFirmwareFileSize);
    if (bytes.empty())
        throw FirmwareFileInvalidError();
    // An in-memory binary stream can seek, which CheckBluetoothImage needs to rewind after peeking
    // at the start.
    return std::make_unique<std::istringstream>(std::move(bytes), std::ios::in | std::ios::binary);
}

}  // namespace

namespace maintenance_page
{

// Parses like atoi: leading whitespace, an optional sign, then digits up to the first non-digit,
// clamped to the int range. Examples: " -12ab" gives -12; "" and "+" give 0; "99999999999" gives
// INT_MAX.
int TextToInt(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        value = value * 10 + (text[at] - '0');
        // Past the int range the rest of the digits change nothing: the value is the nearest limit.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    // Because the magnitude is capped at INT_MAX+1, "-99999999999" negates to exactly INT_MIN, and
    // "2147483648" unsigned is caught at 406.
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// An empty box throws requiredMessage if one is given, or else yields 0. Any other text must parse
// to above zero: "12x" gives 12, while "0", "-3" and "abc" (0) throw PositiveIntegerText.
int ReadIntegerField(CEdit& edit, const char* requiredMessage)
{
    const QString text = edit.GetWindowText();
    if (text.isEmpty())
    {
        if (requiredMessage)
            throw std::runtime_error(requiredMessage);
        return 0;
    }
    const int value = TextToInt(text.toStdString());
    if (value <= 0)
        throw std::runtime_error(PositiveIntegerText);
    return value;
}

// No trimming: a box holding only spaces counts as filled.
QString ReadTextField(CEdit& edit, const char* requiredMessage)
{
    QString text = edit.GetWindowText();
    if (text.isEmpty() && requiredMessage)
        throw std::runtime_error(requiredMessage);
    return text;
}

// Peeks at the first four bytes and always leaves the stream rewound to byte 0 for the update. It
// refuses an unreadable or empty stream and the three known firmware starts. A file shorter than
// four bytes skips the start test and passes.
void CheckBluetoothImage(std::istream& image)
{
    std::array<char, 4> start{};
    image.clear();
    image.seekg(0, std::ios::beg);
    image.read(start.data(), start.size());
    const std::streamsize read = image.gcount();
    // A short read sets eof and fail; clearing first lets the rewind take effect, so !image below
    // only reflects a failed seek.
    image.clear();
    image.seekg(0, std::ios::beg);
    if (read <= 0 || !image)
        throw FirmwareFileInvalidError();
    if (read == std::streamsize(start.size()))
    {
        const std::string_view magic(start.data(), start.size());
        if (magic == "PVFW" || magic == "ZTFW" || start == McubootMagic)
            throw std::runtime_error(NotBluetoothImageText);
    }
}

}  // namespace maintenance_page

using maintenance_page::ReadIntegerField;
using maintenance_page::ReadTextField;

CMaintenancePage::CMaintenancePage() : CDevicePropertyPage(IDD_MAINTENANCE)
{
}

const MessageMap* CMaintenancePage::GetMessageMap() const
{
    // Built once, on first use, and chained to the base page's map so its entries still apply.
    static const MessageMap map(CDevicePropertyPage::GetMessageMap(),
                                {
                                    msg::BnClicked(IDC_UPDATE_ALL_FIRMWARE, &CMaintenancePage::OnUpdateAllFirmware),
                                    msg::BnClicked(IDC_UPDATE_CORE_FIRMWARE, &CMaintenancePage::OnUpdateCoreFirmware),
                                    msg::BnClicked(IDC_UPDATE_BLUETOOTH_FIRMWARE,
                                                   &CMaintenancePage::OnUpdateBluetoothFirmware),
                                    msg::BnClicked(IDC_UPDATE_HUB_FIRMWARE, &CMaintenancePage::OnUpdateHubFirmware),
                                    msg::BnClicked(IDC_RESET_BLUETOOTH, &CMaintenancePage::OnResetBluetooth),
                                    msg::BnClicked(IDC_ENABLE_BLUETOOTH_PROGRAMMING,
                                                   &CMaintenancePage::OnEnableBluetoothProgramming),
                                    msg::BnClicked(IDC_CALIBRATE_RANGE, &CMaintenancePage::OnCalibrateRange),
                                    msg::BnClicked(IDC_TEST_CAN, &CMaintenancePage::OnTestCan),
                                    msg::BnClicked(IDC_START_LED_TEST, &CMaintenancePage::OnStartLedTest),
                                    msg::BnClicked(IDC_PREVIOUS_LED, &CMaintenancePage::OnPreviousLed),
                                    msg::BnClicked(IDC_NEXT_LED, &CMaintenancePage::OnNextLed),
                                    msg::BnClicked(IDC_STOP_LED_TEST, &CMaintenancePage::OnStopLedTest),
                                    msg::BnClicked(IDC_EXCHANGE_MESSAGES, &CMaintenancePage::OnExchangeMessages),
                                    msg::BnClicked(IDC_READ_RANGE, &CMaintenancePage::OnReadRange),
                                    msg::BnClicked(IDC_PARTIAL_RESET, &CMaintenancePage::OnResetSettings),
                                    msg::BnClicked(IDC_PARTIAL_IMPORT, &CMaintenancePage::OnImportSettings),
                                    msg::BnClicked(IDC_POWER_BED_CONTROLLER, &CMaintenancePage::OnSettingChanged),
                                    msg::BnClicked(IDC_LOG_SETTINGS, &CMaintenancePage::OnLogSettings),
                                    msg::BnClicked(IDC_SERIALIZE, &CMaintenancePage::OnSerialize),
                                });
    return &map;
}

void CMaintenancePage::DoDataExchange(CDataExchange* dx)
{
    CDevicePropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_BOARD_SERIAL, m_BoardSerialEdit);
    DDX_Control(dx, IDC_BOARD_REVISION, m_BoardRevisionEdit);
    DDX_Control(dx, IDC_PRODUCT_SERIAL, m_ProductSerialEdit);
    DDX_Control(dx, IDC_MESSAGE_TO_DEVICE, m_MessageToDeviceEdit);
    DDX_Control(dx, IDC_MESSAGE_FROM_DEVICE, m_MessageFromDeviceEdit);
    DDX_Check(dx, IDC_POWER_BED_CONTROLLER, m_PowerBedController);
    DDX_Check(dx, IDC_LOG_SETTINGS, theApp.m_LogSettings);
    DDX_Control(dx, IDC_SERIALIZE_TECH, m_TechEdit);
    DDX_Control(dx, IDC_RANGE_REPLY, m_RangeEdit);
    // Only when filling the controls: the edit is read back by OnSerialize, not by the exchange.
    if (!dx->m_bSaveAndValidate)
        m_TechEdit.SetWindowText(g_SerializeTech);
}

void CMaintenancePage::SettingsToPage(const DeviceSettings& settings)
{
    // Reads only the PowerBedController bit; the exchange then shows it in the checkbox.
    m_PowerBedController = (settings.Flags & SettingsFlag::PowerBedController) != 0 ? TRUE : FALSE;
}

void CMaintenancePage::PageToSettings(DeviceSettings& settings) const
{
    // Sets or clears that one bit and keeps the others in Flags as they were.
    if (m_PowerBedController)
        settings.Flags |= SettingsFlag::PowerBedController;
    else
        settings.Flags &= static_cast<uint8_t>(~SettingsFlag::PowerBedController);
}

BOOL CMaintenancePage::OnInitDialog()
{
    CDevicePropertyPage::OnInitDialog();
    return TRUE;
}

// --- Firmware

bool CMaintenancePage::RefuseWhileUpdating(int controlId)
{
    // True, after showing UpdateInProgressText, when any update kind is running; callers return at
    // once.
    if (g_UpdateKind.load() == UpdateKind::None)
        return false;
    ShowException(GetCommandTitle(controlId), std::runtime_error(UpdateInProgressText));
    return true;
}

void CMaintenancePage::EnableSheetButtons(bool enable)
{
    CPropertySheet* sheet = GetParentSheet();
    if (!sheet)
        return;
    if (CWnd* ok = sheet->GetDlgItem(IDOK))
        ok->EnableWindow(enable);
    // On enabling, Apply comes back only if some page has unsaved changes; on disabling both go
    // off.
    if (CWnd* apply = sheet->GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(enable && sheet->IsAnyPageModified());
}

// Null means the dialog was cancelled or the file was refused; a refusal has already been shown to
// the user.
std::unique_ptr<std::istream> CMaintenancePage::ChooseFirmwareFile(int controlId)
{
    CFileDialog dialog(TRUE, QStringLiteral("bin"), QString(), OpenFlags, FirmwareFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    try
    {
        return OpenFirmwareFile(dialog.GetPathName());
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(controlId), e);
        return nullptr;
    }
}

void CMaintenancePage::OnUpdateAllFirmware()
{
    if (RefuseWhileUpdating(IDC_UPDATE_ALL_FIRMWARE))
        return;
    // No file is chosen here: the flag is set on the app before the device is read.
    theApp.m_UpdateAllFirmware = true;
    CWaitCursor wait;
    ReadDevice();
}

void CMaintenancePage::OnUpdateCoreFirmware()
{
    if (RefuseWhileUpdating(IDC_UPDATE_CORE_FIRMWARE))
        return;
    std::unique_ptr<std::istream> image = ChooseFirmwareFile(IDC_UPDATE_CORE_FIRMWARE);
    // The file dialog runs the event loop: an update may have started meanwhile.
    if (!image || RefuseWhileUpdating(IDC_UPDATE_CORE_FIRMWARE))
        return;
    // OK and Apply go off before the start so the sheet cannot apply settings while the update
    // begins; only a throw from the start turns them back on.
    EnableSheetButtons(false);
    try
    {
        StartFirmwareUpdate(UpdateKind::Core, std::move(image));
    }
    catch (const std::exception& e)
    {
        EnableSheetButtons(true);
        ShowException(GetCommandTitle(IDC_UPDATE_CORE_FIRMWARE), e);
    }
}

void CMaintenancePage::OnUpdateHubFirmware()
{
    // A hub container would otherwise go out with the hub command to a joystick that has no hub behind it.
    if (RefuseWhileUpdating(IDC_UPDATE_HUB_FIRMWARE))
        return;
    // HubType 0 is taken as no hub attached.
    if (g_DeviceInfo.HubType == 0)
    {
        ShowException(GetCommandTitle(IDC_UPDATE_HUB_FIRMWARE), std::runtime_error(NoHubAttachedText));
        return;
    }
    std::unique_ptr<std::istream> image = ChooseFirmwareFile(IDC_UPDATE_HUB_FIRMWARE);
    if (!image || RefuseWhileUpdating(IDC_UPDATE_HUB_FIRMWARE))
        return;
    EnableSheetButtons(false);
    try
    {
        StartFirmwareUpdate(UpdateKind::Hub, std::move(image));
    }
    catch (const std::exception& e)
    {
        EnableSheetButtons(true);
        ShowException(GetCommandTitle(IDC_UPDATE_HUB_FIRMWARE), e);
    }
}

void CMaintenancePage::OnUpdateBluetoothFirmware()
{
    if (RefuseWhileUpdating(IDC_UPDATE_BLUETOOTH_FIRMWARE))
        return;
    // Any file name is accepted; CheckBluetoothImage does the refusing instead of the filter.
    CFileDialog dialog(TRUE, QString(), QString(), OpenFlags, AllFilesFilter, this);
    if (dialog.DoModal() != IDOK || RefuseWhileUpdating(IDC_UPDATE_BLUETOOTH_FIRMWARE))
        return;
    std::unique_ptr<std::istream> image;
    try
    {
        image = OpenFirmwareFile(dialog.GetPathName());
        // The module image carries no signature: at least a file that is plainly something else never goes out.
        maintenance_page::CheckBluetoothImage(*image);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(IDC_UPDATE_BLUETOOTH_FIRMWARE), e);
        return;
    }
    // Reached only with a file that passed the check; the buttons stay as they were if it was
    // refused.
    EnableSheetButtons(false);
    try
    {
        StartBluetoothFirmwareUpdate(std::move(image));
    }
    catch (const std::exception& e)
    {
        EnableSheetButtons(true);
        ShowException(GetCommandTitle(IDC_UPDATE_BLUETOOTH_FIRMWARE), e);
    }
}

// --- Device commands

void CMaintenancePage::RunDeviceCommand(int controlId, DeviceCommand command, bool waitForAck)
{
    // With waitForAck false nothing is shown on success; with true a "<title> complete." box
    // follows the acknowledgement.
    try
    {
        CWaitCursor wait;
        SendDeviceCommand(command, waitForAck);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(controlId), e);
        return;
    }
    if (waitForAck)
    {
        const QString title = GetCommandTitle(controlId);
        ui::ShowMessageBox(this, title + QStringLiteral(" complete."), title, MB_OK | MB_ICONINFORMATION);
    }
}

void CMaintenancePage::OnResetBluetooth()
{
    RunDeviceCommand(IDC_RESET_BLUETOOTH, CmdResetBluetooth, false);
}

void CMaintenancePage::OnEnableBluetoothProgramming()
{
    RunDeviceCommand(IDC_ENABLE_BLUETOOTH_PROGRAMMING, CmdEnableBluetoothProgramming, false);
}

void CMaintenancePage::OnCalibrateRange()
{
    RunDeviceCommand(IDC_CALIBRATE_RANGE, CmdCalibrateRange, true);
}

void CMaintenancePage::OnTestCan()
{
    RunDeviceCommand(IDC_TEST_CAN, CmdTestCan, true);
}

void CMaintenancePage::OnStartLedTest()
{
    RunDeviceCommand(IDC_START_LED_TEST, CmdLedTestStart, false);
}

void CMaintenancePage::OnPreviousLed()
{
    RunDeviceCommand(IDC_PREVIOUS_LED, CmdLedTestPrevious, false);
}

void CMaintenancePage::OnNextLed()
{
    RunDeviceCommand(IDC_NEXT_LED, CmdLedTestNext, false);
}

void CMaintenancePage::OnStopLedTest()
{
    RunDeviceCommand(IDC_STOP_LED_TEST, CmdLedTestStop, false);
}

// --- Diagnostic messages

void CMaintenancePage::ExchangeMessage(int controlId, const std::string& text, CEdit& replyEdit)
{
    // The reply replaces the reply box's text only on success; a failure leaves the old text
    // there.
    std::string reply;
    try
    {
        CWaitCursor wait;
        reply = ExchangeDeviceMessage(text);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(controlId), e);
        return;
    }
    // Cuts the reply at its first NUL byte, so "ok\0\0\0" shows as "ok".
    reply.resize(std::strlen(reply.c_str()));
    replyEdit.SetWindowText(FromAnsi(reply));
}

void CMaintenancePage::OnExchangeMessages()
{
    ExchangeMessage(IDC_EXCHANGE_MESSAGES, m_MessageToDeviceEdit.GetWindowText().toStdString(),
                    m_MessageFromDeviceEdit);
}

void CMaintenancePage::OnReadRange()
{
    // Sends the fixed ReadCalibrationText and shows the reply in the range box, not in the general
    // reply box.
    ExchangeMessage(IDC_READ_RANGE, ReadCalibrationText, m_RangeEdit);
}

// --- Partial settings and switches

void CMaintenancePage::OnResetSettings()
{
    try
    {
        // The same call as the General page's reset, but with true as the second argument.
        LoadSettings(QString(), true);
    }
    catch (const std::exception& e)
    {
        ShowException(GetCommandTitle(IDC_PARTIAL_RESET), e);
    }
}

void CMaintenancePage::OnImportSettings()
{
    ImportSettings(true);
}

void CMaintenancePage::OnLogSettings()
{
    // The exchange writes the checkbox into theApp.m_LogSettings through DDX_Check, and that value
    // is then stored for the next start.
    UpdateData(TRUE);
    theApp.WriteProfileInt("Settings", "LogSettings", theApp.m_LogSettings);
}

// --- Serialize

void CMaintenancePage::OnSerialize()
{
    const QString title = GetCommandTitle(IDC_SERIALIZE);
    std::optional<QString> failure;
    {
        CWaitCursor wait;
        try
        {
            // The two device families need different fields. PV4 takes its board id from the USB
            // serial number and requires a board revision. Other types require a board serial and
            // send an empty board id.
            if (g_DeviceType.load() == DeviceType::PV4)
            {
                const std::string boardId = g_UsbSerialNumber;
                // Stored before any field is checked, so the technician text is kept even when
                // serialization fails.
                g_SerializeTech = m_TechEdit.GetWindowText();
                const QString tech = g_SerializeTech;
                const QString revision = ReadTextField(m_BoardRevisionEdit, BoardRevisionRequiredText);
                // Optional: an empty box sends 0, but any text given must be a positive integer.
                const int serial = ReadIntegerField(m_ProductSerialEdit, nullptr);
                SerializeDevice(serial, 0, boardId, revision.toStdString(), tech.toStdString());
                // The device is read again only after a PV4 serialization that did not throw.
                ReadDevice();
            }
            else
            {
                g_SerializeTech = m_TechEdit.GetWindowText();
                const QString tech = g_SerializeTech;
                const QString revision = ReadTextField(m_BoardRevisionEdit, nullptr);
                const int boardSerial = ReadIntegerField(m_BoardSerialEdit, BoardSerialRequiredText);
                const int serial = ReadIntegerField(m_ProductSerialEdit, nullptr);
                SerializeDevice(serial, boardSerial, std::string(), revision.toStdString(), tech.toStdString());
            }
        }
        catch (const std::exception& e)
        {
            // Standard exceptions and CInternetException both end here, so either kind shows
            // through the same error box below.
            failure = FromAnsi(e.what());
        }
        catch (const CInternetException& e)
        {
            failure = FromAnsi(e.GetErrorMessage());
        }
    }
    // The boxes come once the wait cursor has gone.
    if (failure)
    {
        // The sheet's error display is used when a sheet exists; otherwise a plain error box on
        // this page.
        if (theApp.m_Sheet)
            theApp.m_Sheet->ShowError(title, *failure);
        else
            ui::ShowMessageBox(this, *failure, title, MB_OK | MB_ICONERROR);
        return;
    }
    ui::ShowMessageBox(this, QStringLiteral("Serial number applied to device."), QStringLiteral("Serialization Complete"),
                       MB_OK | MB_ICONINFORMATION);
}
