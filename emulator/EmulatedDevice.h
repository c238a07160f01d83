// One emulated device of the family: how it shows itself to the system (its form and interfaces), what it answers
// to each request (a table of command handlers per form, which later work extends), the input reports it sends to
// every open connection, its re-enumeration into another form, a log of every transfer and injectable faults.
// Thread-safe: the UI thread, worker threads and the live-data wait thread call into it at once.
#pragma once

#include "emulator/EmulatedFirmware.h"
#include "emulator/Faults.h"
#include "emulator/Protocol.h"
#include "emulator/SettingsStore.h"
#include "emulator/TransferLog.h"
#include "platform/HidBackend.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace emulator
{

class EmulatedConnection;
class EmulatedDevice;

// One request as a command handler sees it. Replies are collected and sent once the handler has returned, so that
// injected faults can change them first.
class Exchange
{
public:
    Exchange(EmulatedDevice& device, Form form, const Report& request) : m_Device(device), m_Form(form), m_Request(request) {}

    EmulatedDevice& Device() { return m_Device; }
    Form DeviceForm() const { return m_Form; }
    const Report& Request() const { return m_Request; }
    std::uint8_t Command() const { return m_Request[1]; }
    std::uint8_t Index() const { return m_Request[2]; }
    std::uint8_t Length() const { return m_Request[3]; }
    std::span<const std::uint8_t> Payload() const { return std::span(m_Request).subspan(wire::PayloadAt); }

    // An acknowledgement input report with this status.
    void Ack(std::uint8_t status = 0);
    // An input report of the size the device's form uses.
    void Reply(std::uint8_t command, std::uint8_t length, std::span<const std::uint8_t> payload, std::uint8_t index = 0);
    // The report the next feature read returns.
    void ReplyFeature(const Report& report);
    // The host's call fails with this status (the request is not carried out).
    void Refuse(platform::HidStatus status) { m_Refused = status; }
    // Runs once the replies are out, without the device's lock: for what notifies the system (a restart).
    void Then(std::function<void()> action) { m_Then.push_back(std::move(action)); }

private:
    friend class EmulatedDevice;

    EmulatedDevice& m_Device;
    Form m_Form;
    const Report& m_Request;
    std::vector<std::vector<std::uint8_t>> m_Replies;
    std::vector<Report> m_FeatureReplies;
    std::optional<platform::HidStatus> m_Refused;
    std::vector<std::function<void()>> m_Then;
};

using CommandHandler = std::function<void(Exchange&)>;
// The device's answer to a diagnostic message (the text up to its first zero byte).
using MessageResponder = std::function<std::string(std::string_view text)>;

struct Identity
{
    DeviceModel Model = DeviceModel::PV3;
    std::uint16_t VendorId = 0;
    std::uint16_t Revision = 0x0100;
    std::optional<std::string> UsbSerial;  // nothing: the device has no serial-number string
    std::array<std::uint8_t, 36> Info{};   // the identity block as the device reports it

    // The family's vendor id, a serial-number string, and an identity block with the firmware version this
    // application expects of the model.
    static Identity For(DeviceModel model);
};

class EmulatedDevice : public std::enable_shared_from_this<EmulatedDevice>
{
public:
    // instance distinguishes the device's interface names from those of other devices.
    EmulatedDevice(Identity identity, Form form, std::string instance);
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    // --- As the system sees it
    // The interfaces of the present form in the order the system lists them; none while absent.
    std::vector<platform::HidInterfaceInfo> Interfaces() const;
    // A connection to one of the present interfaces; nullptr when the name is not one of them.
    std::unique_ptr<platform::HidConnection> Connect(std::string_view interfacePath);

    // --- Topology and form
    Form GetForm() const;
    // Number of top-level collections in the application form (at least 2; the vendor collection is the first).
    void SetCollectionCount(int count);
    // The order in which the system lists the application form's collections (1-based numbers).
    void SetCollectionOrder(std::vector<int> order);
    // Arrival in the given form, with an arrival notification per interface.
    void Plug(Form form);
    // Removal, with a removal notification per interface; open connections fail from now on as not connected.
    void Unplug();
    // Removal now, then arrival in the new form after the delay (never when there is none). Runs on the device's own
    // timer thread; a later call replaces a restart that has not happened yet.
    void Reenumerate(Form form, std::optional<std::chrono::milliseconds> arrivalDelay);
    // How long the device takes to come back in its loader after CmdEnterLoader; nothing: it never comes back.
    void SetEnterLoaderDelay(std::optional<std::chrono::milliseconds> delay);
    // Waits at most timeout for the device to show the form.
    bool WaitForForm(Form form, std::chrono::milliseconds timeout) const;
    // Restarts (Reenumerate) in the form once the host has closed every connection, as the device does after new
    // firmware; the arrival follows after the delay (at once, in the closing thread, for 0). An unplug cancels it.
    void RestartWhenClosed(Form form, std::chrono::milliseconds arrivalDelay);

    // --- What the device sends on its own
    // A live report to every open connection, only while the application runs a live mode; false when not sent.
    bool EmitLive(const LiveFields& fields, std::uint8_t length = wire::LiveReportLength);
    // A paired-host record (an empty name frees the slot); false when the application is not running.
    bool EmitPairedHost(std::uint8_t slot, std::string_view name);
    // Any input report, as given, to every open connection; false when the device is absent.
    bool EmitInputReport(std::vector<std::uint8_t> report);
    // The live mode last set by the host; 0 = none.
    std::uint8_t LiveMode() const;

    // --- What a joystick keeps (see SettingsStore); kept across removal and restart
    SettingsStore GetSettings() const;
    void SetSettings(SettingsStore settings);
    // Without one the device echoes the message.
    void SetMessageResponder(MessageResponder responder);

    // --- The identity block the device reports now (it starts as the identity's and changes with new firmware)
    std::array<std::uint8_t, 36> Info() const;
    void ChangeInfo(const std::function<void(std::array<std::uint8_t, 36>&)>& change);

    // --- Firmware updates
    EmulatedFirmware& Firmware() { return *m_Firmware; }

    // --- Behaviour
    // Replaces what the device does for a command arriving by this transfer in this form. Unknown commands are
    // accepted and logged, and get no reply.
    void SetCommandHandler(Form form, Transfer transfer, std::uint8_t command, CommandHandler handler);
    void Inject(Fault fault) { m_Faults.Add(std::move(fault)); }
    void ClearFaults() { m_Faults.Clear(); }

    // --- Inspection
    const Identity& GetIdentity() const { return m_Identity; }
    TransferLog& Log() { return m_Log; }
    std::size_t OpenConnections() const;

private:
    friend class EmulatedConnection;

    // Calls from a connection.
    platform::HidResult Request(EmulatedConnection& connection, Transfer transfer, const Report& request);
    platform::HidResult ReadFeature(EmulatedConnection& connection, std::span<std::uint8_t, wire::ReportSize> buffer);
    std::optional<platform::HidStatus> TakeReadFault();
    void LogRead(EmulatedConnection& connection, platform::HidResult result, std::span<const std::uint8_t> report);
    void Detach(EmulatedConnection& connection);

    void InstallStandardHandlers();
    void InstallSettingsHandlers();
    void InstallRequestHandlers();
    // With the lock held.
    std::vector<platform::HidInterfaceInfo> InterfacesLocked() const;
    void DeliverLocked(const std::vector<std::uint8_t>& report);
    std::vector<std::string> TakeDownLocked();
    void NotifyAll(std::uintptr_t event, const std::vector<std::string>& interfaceNames);
    void StopTimer();
    void Log(EmulatedConnection& connection, Transfer transfer, std::span<const std::uint8_t> bytes,
             platform::HidStatus status);

    const Identity m_Identity;
    const std::string m_Instance;
    std::array<std::uint8_t, 36> m_Info;

    mutable std::recursive_mutex m_Mutex;
    mutable std::condition_variable_any m_FormChanged;
    Form m_Form;
    int m_CollectionCount = 3;
    std::vector<int> m_CollectionOrder;
    std::optional<std::chrono::milliseconds> m_EnterLoaderDelay{std::chrono::milliseconds(0)};
    std::uint8_t m_LiveMode = 0;
    std::deque<Report> m_FeatureReplies;
    std::vector<EmulatedConnection*> m_Connections;
    std::uint64_t m_NextConnectionId = 1;
    std::map<std::tuple<Form, Transfer, std::uint8_t>, CommandHandler> m_Handlers;
    SettingsStore m_Settings;
    MessageResponder m_MessageResponder;
    std::optional<std::pair<Form, std::chrono::milliseconds>> m_RestartWhenClosed;
    std::unique_ptr<EmulatedFirmware> m_Firmware;  // after the handlers: it installs its own

    FaultList m_Faults;
    TransferLog m_Log;

    std::mutex m_TimerMutex;  // serialises restarts; never taken with m_Mutex held
    std::jthread m_Timer;
};

}  // namespace emulator
