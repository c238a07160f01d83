/*
 * Runs the General page, which shows the connected device's identity, firmware, live target, mode
 * and problems, its paired hosts and the brightness setting. UpdateOverview works out from the
 * global device state which controls show and what the state line says. It also drives two
 * one-second timers: one shows firmware-update progress, the other counts down g_ConfirmCountdown
 * while an image awaits confirmation. Live reports arriving as WM_DEVICEINPUT refresh target, mode
 * and status, and re-read device info when a report says it changed. The general_page functions
 * turn device fields into display text.
 */
#include "pages/GeneralPage.h"

#include "app/App.h"
#include "app/TextConversion.h"
#include "device/DeviceIdentity.h"
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "model/ActionCatalog.h"
#include "model/Configurations.h"
#include "model/DeviceSettings.h"
#include "online/AppUpdateCheck.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WaitCursor.h"
#include "res/Resource.h"

#include <cstring>
#include <exception>
#include <string>

// Seconds left in the confirmation countdown: UpdateOverview sets it to ConfirmSeconds each time
// it starts the countdown, and each tick lowers it by one, down to 0.
int g_ConfirmCountdown = 0;

namespace
{

// Timer ids; both timers tick every 1000 ms and write the same state line.
constexpr UINT_PTR ProgressTimer = 0;
constexpr UINT_PTR CountdownTimer = 1;
constexpr int ConfirmSeconds = 60;

bool IsJoystickType(DeviceType type)
{
    return type == DeviceType::PV3 || type == DeviceType::PV4;
}

}  // namespace

namespace general_page
{

QString OverviewTitle(int deviceType)
{
    // Any type not listed, including an unknown one, gets the generic title.
    switch (DeviceType(deviceType))
    {
    case DeviceType::YV4:
        return QStringLiteral("Yovenda 4 overview");
    case DeviceType::PV4:
        return QStringLiteral("Pelvoro 4 overview");
    case DeviceType::ZTC:
        return QStringLiteral("Zentrovac overview");
    case DeviceType::PV3:
        return QStringLiteral("Pelvoro 3 overview");
    default:
        return QStringLiteral("Ostrelan device overview");
    }
}

QString ShortDeviceName(int deviceType)
{
    switch (DeviceType(deviceType))
    {
    case DeviceType::PV3:
        return QStringLiteral("PV3");
    case DeviceType::ZTC:
        return QStringLiteral("ZTC");
    case DeviceType::PV4:
        return QStringLiteral("PV4");
    case DeviceType::YV4:
        return QStringLiteral("YV4");
    default:
        // Empty for any other type; FirmwareText then prints an empty hub prefix, and
        // UpdateOverview treats it as no hub and disables Unpair BT.
        return QString();
    }
}

QString SerialText()
{
    QString text = FromUtf8(g_SerialNumber);
    // The owner suffix is added only when the device's options ask for it.
    if (g_DeviceInfo.Options & DeviceOption::ShowConfigurationOwner)
    {
        const char* code = g_Settings.ConfigurationCode;
        // strnlen caps the read at the field's size, so a code that fills the whole field without
        // a zero is still read safely within bounds.
        std::string owner(code, strnlen(code, sizeof g_Settings.ConfigurationCode));
        // An empty code counts as the letter 'K'.
        if (owner.empty())
            owner.push_back('K');
        // The letter table ends at Letter 0; only the code's first character is looked up, and the
        // first matching row supplies the name.
        for (const ConfigurationLetter* row = g_ConfigurationLetters; row->Letter != 0; ++row)
        {
            if (row->Letter == static_cast<unsigned char>(owner.front()))
            {
                owner += std::string(" (") + row->Name + ")";
                break;
            }
        }
        // Example: serial "123" and code "K" with a row naming K "X" give "123-K (X)"; without a
        // matching row the code stands alone.
        text += QStringLiteral("-") + FromAnsi(owner);
    }
    return text;
}

QString FirmwareText()
{
    const DeviceInfo& info = g_DeviceInfo;
    QString text;
    // A "BL" prefix marks loader mode.
    if (g_LoaderMode.load())
        text += QStringLiteral("BL");
    text += FromUtf8(FormatFirmwareVersion());
    if (info.BluetoothVersion != 0)
        text += QStringLiteral(" BT%1").arg(info.BluetoothVersion);
    // The spaces are added even when the hub parts are absent, so with no hub firmware and no hub
    // Bluetooth the text ends in two spaces.
    text += u' ';
    if (info.HubFirmwareMajor != 0)
    {
        // Example: hub type ZTC with firmware 2.1.0 gives "ZTC:2.1.0".
        text += QStringLiteral("%1:%2.%3.%4")
                    .arg(ShortDeviceName(info.HubType))
                    .arg(info.HubFirmwareMajor)
                    .arg(info.HubFirmwareMinor)
                    .arg(info.HubFirmwarePatch);
    }
    text += u' ';
    if (info.HubBluetoothVersion != 0)
        text += QStringLiteral("BT%1").arg(info.HubBluetoothVersion);
    return text;
}

QString StatusText(uint32_t problems)
{
    QString text;
    // The configuration line comes first, separated from the problems by a blank line.
    if (!g_ConfigurationName.empty())
    {
        text += QStringLiteral("Configuration: ") + FromUtf8(g_ConfigurationName);
        if (g_Settings.Flags & SettingsFlag::Customized)
            text += QStringLiteral(" (customized)");
        text += QStringLiteral("\r\n\r\n");
    }
    // With no problem bits, the all-clear text follows the configuration line, if there is one.
    if (problems == 0)
        return text + QStringLiteral("No problems detected.");

    // Hub lines call the hub "YV4" only for that type and "ZTC" for every other.
    const char* hub = g_DeviceInfo.HubType == uint8_t(DeviceType::YV4) ? "YV4" : "ZTC";
    const struct
    {
        uint32_t Bit;
        std::string Text;
    } lines[] = {
        {LiveProblem::UsbDisconnected, "Ostrelan USB disconnected.\r\n"},
        {LiveProblem::BluetoothDisconnected, "Ostrelan bluetooth disconnected.\r\n"},
        {LiveProblem::HubDisconnected, std::string(hub) + " disconnected.\r\n"},
        {LiveProblem::HubUsbDisconnected, std::string(hub) + " USB disconnected.\r\n"},
        {LiveProblem::HubBluetoothDisconnected, std::string(hub) + " bluetooth disconnected.\r\n"},
        {LiveProblem::ContactDistributor, "Contact distributor.\r\n"},
    };
    // Each set bit adds its line in table order; bits not in the table add nothing, so a value
    // with only such bits gives just the configuration line.
    for (const auto& line : lines)
    {
        if (problems & line.Bit)
            text += FromAnsi(line.Text);
    }
    return text;
}

}  // namespace general_page

CGeneralPage::CGeneralPage() : CDevicePropertyPage(IDD_GENERAL)
{
}

const MessageMap* CGeneralPage::GetMessageMap() const
{
    static const MessageMap map(CDevicePropertyPage::GetMessageMap(),
                                {
                                    msg::Message(WM_DEVICEINPUT, &CGeneralPage::OnDeviceInput),
                                    msg::EnChange(IDC_BRIGHTNESS, &CGeneralPage::OnSettingChanged),
                                    msg::Timer(&CGeneralPage::OnTimer),
                                    msg::Message(WM_PAIREDDEVICESCHANGED, &CGeneralPage::OnPairedDevicesChanged),
                                    // Commands
                                    msg::BnClicked(IDC_RESET, &CGeneralPage::OnReset),
                                    msg::BnClicked(IDC_IMPORT_SETTINGS, &CGeneralPage::OnImportSettings),
                                    msg::BnClicked(IDC_EXPORT_SETTINGS, &CGeneralPage::OnExportSettings),
                                    msg::BnClicked(IDC_ABOUT, &CGeneralPage::OnAbout),
                                    msg::BnClicked(IDC_UNPAIR, &CGeneralPage::OnUnpair),
                                    msg::BnClicked(IDC_UNPAIR_ALL, &CGeneralPage::OnUnpairAll),
                                    msg::LbnSelChange(IDC_PAIRED_HOSTS, &CGeneralPage::OnPairedHostSelChange),
                                    msg::Notify(NM_CLICK, IDC_UPDATE_LINK, &CGeneralPage::OnClickUpdateLink),
                                    msg::Command(ID_RESTORE_FIRMWARE, &CGeneralPage::OnRestoreFirmware),
                                    msg::Message(WM_APPUPDATEAVAILABLE, &CGeneralPage::OnAppUpdateAvailable),
                                    msg::ContextMenu(&CGeneralPage::OnContextMenu),
                                });
    return &map;
}

void CGeneralPage::DoDataExchange(CDataExchange* dx)
{
    CDevicePropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_OVERVIEW_GROUP, m_OverviewGroup);
    DDX_Control(dx, IDC_STATE_LINE, m_StateLine);
    DDX_Control(dx, IDC_SERIAL_NUMBER, m_SerialText);
    DDX_Control(dx, IDC_FIRMWARE_VERSION, m_FirmwareText);
    DDX_Control(dx, IDC_DEVICE_STATUS, m_StatusEdit);
    DDX_Control(dx, IDC_TARGET, m_TargetText);
    DDX_Control(dx, IDC_MODE, m_ModeText);
    DDX_Control(dx, IDC_PAIRED_HOSTS, m_PairedHostList);
    DDX_Text(dx, IDC_BRIGHTNESS, m_Brightness);
    // Checked only when saving; the spin set up in OnInitDialog uses the same 0 to 100 range.
    DDV_MinMaxInt(dx, m_Brightness, 0, 100);
}

void CGeneralPage::SettingsToPage(const DeviceSettings& settings)
{
    m_Brightness = settings.Brightness;
}

void CGeneralPage::PageToSettings(DeviceSettings& settings) const
{
    settings.Brightness = static_cast<uint8_t>(m_Brightness);
}

BOOL CGeneralPage::OnInitDialog()
{
    CDevicePropertyPage::OnInitDialog();
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_BRIGHTNESS_SPIN)))
        spin->SetRange32(0, 100);
    // Once per page window, so once per run; its result arrives as WM_APPUPDATEAVAILABLE.
    if (IsAppUpdateCheckDue(theApp.m_AreAllFeaturesVisible))
        StartAppUpdateCheck(GetSafeHwnd());
    return FALSE;
}

BOOL CGeneralPage::OnSetActive()
{
    UpdateOverview();
    // Calls the paired-devices handler directly, so the host list is refilled on each activation.
    OnPairedDevicesChanged(0, 0);
    SelectLiveData();
    // The guard lives until the return, so it spans the base OnSetActive call.
    ControlsLoad load;
    return CPropertyPage::OnSetActive();
}

void CGeneralPage::SelectLiveData()
{
    StartLiveData(LiveMode::General, GetSafeHwnd(), false);
}

void CGeneralPage::UpdateOverview()
{
    // Does nothing before the page's widget exists.
    if (!GetWidget())
        return;
    const bool identified = IsDeviceIdentified();
    const bool ready = IsDeviceReady();
    const bool updating = g_UpdateKind.load() != UpdateKind::None;
    const bool maintenance = theApp.m_AreAllFeaturesVisible;
    const DeviceType type = g_DeviceType.load();

    for (CWnd* child : GetChildWindows())
    {
        const int id = child->GetDlgCtrlID();
        // These four controls keep their state in every case.
        if (id == IDC_UPDATE_LINK || id == IDC_ABOUT || id == IDC_STATE_LINE || id == IDC_OVERVIEW_GROUP)
            continue;
        bool show;
        if (id == IDC_SERIAL_NUMBER)
            show = identified && !updating;
        else if (id == IDC_FIRMWARE_VERSION || id == IDC_FIRMWARE_LABEL)
            show = (ready || (identified && maintenance)) && !updating;
        else
            show = ready && IsJoystickType(type);
        child->ShowWindow(show ? SW_SHOW : SW_HIDE);
        // Hidden controls are disabled as well.
        child->EnableWindow(show);
    }

    m_OverviewGroup.SetWindowText(general_page::OverviewTitle(int(type)));

    if (updating)
    {
        // Runs the handler once right away, so the progress line appears without waiting a second.
        OnTimer(ProgressTimer);
        SetTimer(ProgressTimer, 1000);
    }
    else
    {
        KillTimer(ProgressTimer);
        if (g_ImageConfirmPending.load())
        {
            // Each call restarts the countdown from ConfirmSeconds.
            g_ConfirmCountdown = ConfirmSeconds;
            OnTimer(CountdownTimer);
            SetTimer(CountdownTimer, 1000);
        }
        else
        {
            KillTimer(CountdownTimer);
            QString state;
            // Joystick mode wins over a known serial number, which wins over an inaccessible
            // device; otherwise no device is reported.
            if (g_JoystickMode)
                state = QStringLiteral("Ostrelan connected in Joystick Mode.");
            else if (!g_SerialNumber.empty())
                state = QStringLiteral("Serial number:");
            else if (m_DeviceInaccessible)
                state = QStringLiteral("Ostrelan device found, but it cannot be opened.");
            else
            {
                state = QStringLiteral("No Ostrelan device connected.");
                if (maintenance)
                    state += QStringLiteral(" Maintenance mode.");
            }
            // The state line is written here only when neither timer runs; otherwise the timers
            // own it.
            m_StateLine.SetWindowText(state);
        }
    }

    m_SerialText.SetWindowText(general_page::SerialText());
    m_FirmwareText.SetWindowText(general_page::FirmwareText());

    // When the device is ready, mode and target keep the last live report's text.
    if (!ready)
    {
        m_ModeText.SetWindowText(QString());
        m_TargetText.SetWindowText(QString());
    }

    if (CWnd* unpair = GetDlgItem(IDC_UNPAIR))
        unpair->EnableWindow(FALSE);

    if (identified)
        SelectLiveData();
    else
        m_PairedHostList.ResetContent();

    if (CWnd* unpairAll = GetDlgItem(IDC_UNPAIR_ALL))
    {
        const QString hub = general_page::ShortDeviceName(g_DeviceInfo.HubType);
        if (!hub.isEmpty())
        {
            // The button's text names the hub, for example "PV4 Unpair BT".
            unpairAll->SetWindowText(hub + QStringLiteral(" Unpair BT"));
            unpairAll->EnableWindow(TRUE);
        }
        else
        {
            unpairAll->EnableWindow(FALSE);
        }
    }
}

LRESULT CGeneralPage::OnDeviceInput(WPARAM, LPARAM)
{
    const std::vector<LiveReport> reports = TakeLiveReports();
    const LiveReport* newest = nullptr;
    // Searches from the back, so only the newest live-data report among those taken counts; older
    // ones and other commands are dropped here.
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
    {
        if (it->Command == CmdLiveData)
        {
            newest = &*it;
            break;
        }
    }
    if (!newest)
        return 0;

    // Rebuilt so that target and mode names are looked up in the current catalogue.
    RebuildActionCatalog();
    m_TargetText.SetWindowText(
        FromAnsi(GetActionName(uint32_t(ActionKind::Device), uint32_t(DeviceActionPage::Target), newest->Target)));
    std::string mode = GetActionName(uint32_t(ActionKind::Device), uint32_t(DeviceActionPage::Mode), newest->Mode);
    // Cuts the last five characters, so "Mouse 1 Mode" becomes "Mouse 1"; a name shorter than five
    // becomes empty.
    if (!mode.empty())
        mode.resize(mode.size() >= 5 ? mode.size() - 5 : 0);
    m_ModeText.SetWindowText(FromAnsi(mode));
    m_StatusEdit.SetWindowText(general_page::StatusText(newest->Problems));

    // Only the value 1 triggers a re-read.
    if (newest->InfoChanged == 1)
    {
        try
        {
            {
                // The inner scope ends the wait cursor before the overview is redrawn.
                CWaitCursor wait;
                ReadDeviceInfo();
            }
            UpdateOverview();
        }
        catch (const std::exception&)
        {
            // The device went away or changed its form; its removal or arrival refreshes the page.
        }
    }
    return 0;
}

void CGeneralPage::OnTimer(UINT_PTR id)
{
    const bool updating = g_UpdateKind.load() != UpdateKind::None;
    if (id == ProgressTimer)
    {
        // An update that ended without a device read after it (a failed core update) would leave its last
        // progress on the line for good: the page catches up with the device state instead, which ends the timer.
        if (!updating)
        {
            UpdateOverview();
        }
        else
        {
            // A null name shows as empty.
            const char* name = g_UpdateName.load();
            m_StateLine.SetWindowText(QStringLiteral("Updating %1 firmware... (%2% complete)")
                                          .arg(FromAnsi(name ? name : ""))
                                          .arg(g_UpdateProgress.load()));
        }
    }
    else if (id == CountdownTimer)
    {
        // While an update runs the line is the progress line's; a confirmation that has come ends the countdown.
        if (!updating && !g_ImageConfirmPending.load())
        {
            UpdateOverview();
        }
        else if (!updating)
        {
            m_StateLine.SetWindowText(FromAnsi("Firmware transfering internally on device, please wait ") +
                                      QString::number(g_ConfirmCountdown) + QStringLiteral(" seconds"));
            // Stops at 0, so the line keeps showing 0 seconds until the confirmation comes or an
            // update starts.
            if (g_ConfirmCountdown > 0)
                --g_ConfirmCountdown;
        }
    }
    // Every timer id, handled here or not, goes on to the base page.
    CDevicePropertyPage::OnTimer(id);
}

LRESULT CGeneralPage::OnPairedDevicesChanged(WPARAM, LPARAM)
{
    // Also called directly from OnSetActive; does nothing before the list exists.
    if (!m_PairedHostList.GetWidget())
        return 0;
    m_PairedHostList.SetRedraw(FALSE);
    m_PairedHostList.ResetContent();
    for (const PairedHost& host : GetPairedHosts())
    {
        // Slots show one-based: slot 0 named "A" lists as "1. A", while the item data keeps the
        // zero-based slot.
        int index = m_PairedHostList.AddString(QStringLiteral("%1. %2").arg(int(host.Slot) + 1).arg(FromAnsi(host.Name)));
        m_PairedHostList.SetItemData(index, host.Slot);
    }
    m_PairedHostList.SetRedraw(TRUE);
    m_PairedHostList.Invalidate();
    m_PairedHostList.UpdateWindow();
    if (CWnd* unpair = GetDlgItem(IDC_UNPAIR))
        unpair->EnableWindow(m_PairedHostList.GetCurSel() != LB_ERR);
    return 0;
}
