/*
 * Keeps one emulated device's form, interfaces, open connections, command-handler table and queued
 * feature replies behind one recursive mutex. A host request takes its faults, applies call
 * failures and delays before locking, then refuses the request or runs the matching handler on an
 * Exchange. Faults then rewrite the collected replies, which go to every connection, and the
 * Exchange's deferred actions run after the lock is released. Plug, Unplug and Reenumerate change
 * the form and send the system's arrival and removal notifications outside the lock. A delayed
 * arrival runs on the m_Timer thread, which StopTimer cancels.
 */
#include "emulator/EmulatedDevice.h"

#include "emulator/EmulatedConnection.h"
#include "platform/DeviceNotifications.h"
#include "platform/DeviceVendorId.h"
#include "platform/HidInterfaceNames.h"
#include "platform/TickClock.h"

#include <algorithm>
#include <cstring>
#include <stop_token>
#include <utility>

namespace emulator
{

namespace
{

std::size_t InputSizeOf(Form form)
{
    // The loader's input reports have their own size, so replies are sized by the form the request
    // arrived in.
    return form == Form::Loader ? wire::LoaderInputSize : wire::ApplicationInputSize;
}

void PutVersion(std::array<std::uint8_t, 36>& info, std::uint16_t major, std::uint16_t minor, std::uint16_t patch)
{
    // Each version part is stored low byte first: 1.9.10 gives the bytes 01 00 09 00 0A 00 at the
    // start of the block.
    const std::uint16_t version[] = {major, minor, patch};
    for (int i = 0; i < 3; ++i)
    {
        info[2 * i] = static_cast<std::uint8_t>(version[i]);
        info[2 * i + 1] = static_cast<std::uint8_t>(version[i] >> 8);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Exchange

void Exchange::Ack(std::uint8_t status)
{
    // The status is the single payload byte, with length 1.
    Reply(command::Ack, 1, std::span(&status, 1));
}

void Exchange::Reply(std::uint8_t command, std::uint8_t length, std::span<const std::uint8_t> payload, std::uint8_t index)
{
    m_Replies.push_back(MakeInputReport(command, index, length, payload, InputSizeOf(m_Form)));
}

void Exchange::ReplyFeature(const Report& report)
{
    m_FeatureReplies.push_back(report);
}

// ---------------------------------------------------------------------------------------------------------------------
// Identity

Identity Identity::For(DeviceModel model)
{
    Identity identity;
    identity.Model = model;
    identity.VendorId = DeviceVendorId;
    identity.UsbSerial = "EMU" + std::to_string(static_cast<int>(model)) + "0001";
    switch (model)
    {
    case DeviceModel::PV3:
        PutVersion(identity.Info, 1, 9, 10);
        break;
    case DeviceModel::PV4:
        PutVersion(identity.Info, 0, 6, 1);
        break;
    case DeviceModel::ZTC:
    case DeviceModel::YV4:
        PutVersion(identity.Info, 1, 6, 6);
        break;
    }
    return identity;
}

// ---------------------------------------------------------------------------------------------------------------------
// EmulatedDevice

EmulatedDevice::EmulatedDevice(Identity identity, Form form, std::string instance)
    : m_Identity(std::move(identity)), m_Instance(std::move(instance)), m_Info(m_Identity.Info), m_Form(form)
{
    // Handlers are installed before the firmware is created, so the firmware's handlers replace
    // any standard one with the same form, transfer and command.
    InstallStandardHandlers();
    m_Firmware = std::make_unique<EmulatedFirmware>(*this);
}

EmulatedDevice::~EmulatedDevice()
{
    // Stops a pending delayed arrival, so the timer thread never calls Plug on a device being
    // destroyed.
    StopTimer();
    // Connections keep the device alive, so none is left here.
}

void EmulatedDevice::InstallStandardHandlers()
{
    // The live mode: 0 stops the device's live reports, anything else starts them. No reply.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::LiveMode, [](Exchange& exchange) {
        exchange.Device().m_LiveMode = exchange.Payload()[0];
    });

    // The device restarts in its loader.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::EnterLoader, [](Exchange& exchange) {
        EmulatedDevice& device = exchange.Device();
        // The delay is read while the request is handled. The restart runs through Then, after the
        // lock is released and the replies are out; with no delay, Reenumerate only unplugs.
        std::optional<std::chrono::milliseconds> delay = device.m_EnterLoaderDelay;
        exchange.Then([&device, delay] { device.Reenumerate(Form::Loader, delay); });
    });

    // The loader answers the info request with the first 8 bytes of the identity block.
    SetCommandHandler(Form::Loader, Transfer::SetOutputReport, command::ReadInfo, [](Exchange& exchange) {
        const auto& info = exchange.Device().m_Info;
        exchange.Reply(command::Info, 8, std::span(info.data(), 8));
    });

    // Bare maintenance commands: some are acknowledged, the others carried out silently.
    for (std::uint8_t acknowledged : {command::CalibrateRange, command::TestCan})
        SetCommandHandler(Form::Application, Transfer::SetFeature, acknowledged, [](Exchange& exchange) { exchange.Ack(); });
    for (std::uint8_t silent : {command::ResetBluetooth, command::LedTestStart, command::LedTestPrevious,
                                command::LedTestNext, command::LedTestStop, command::EnableBluetoothProgramming})
        SetCommandHandler(Form::Application, Transfer::SetFeature, silent, [](Exchange&) {});

    InstallSettingsHandlers();
    InstallRequestHandlers();
}

std::vector<platform::HidInterfaceInfo> EmulatedDevice::Interfaces() const
{
    std::lock_guard lock(m_Mutex);
    return InterfacesLocked();
}

std::vector<platform::HidInterfaceInfo> EmulatedDevice::InterfacesLocked() const
{
    // The product id is the model's enum value.
    const auto productId = static_cast<std::uint16_t>(m_Identity.Model);
    switch (m_Form)
    {
    case Form::Absent:
        return {};
    case Form::Loader:
    case Form::Joystick:
        // The loader and the joystick each list a single collection.
        return platform::MakeHidInterfaces(m_Identity.VendorId, productId, m_Identity.Revision, 1, m_Instance);
    case Form::Application:
        break;
    }
    std::vector<platform::HidInterfaceInfo> natural =
        platform::MakeHidInterfaces(m_Identity.VendorId, productId, m_Identity.Revision, m_CollectionCount, m_Instance);
    // Numbers outside 1..count are skipped and repeated numbers list a collection twice: with 3
    // collections, the order {3, 1} lists collection 3, then 1, and leaves out 2.
    if (m_CollectionOrder.empty())
        return natural;
    std::vector<platform::HidInterfaceInfo> ordered;
    for (int collection : m_CollectionOrder)
        if (collection >= 1 && collection <= static_cast<int>(natural.size()))
            ordered.push_back(natural[collection - 1]);
    return ordered;
}

std::unique_ptr<platform::HidConnection> EmulatedDevice::Connect(std::string_view interfacePath)
{
    std::lock_guard lock(m_Mutex);
    std::vector<platform::HidInterfaceInfo> present = InterfacesLocked();
    // Only the names of the present form are accepted, so a name from before a re-enumeration
    // can't be opened.
    bool known = std::any_of(present.begin(), present.end(),
                             [&](const platform::HidInterfaceInfo& info) { return info.InterfacePath == interfacePath; });
    if (!known)
        return nullptr;
    // The connection holds the device through shared_from_this, so the device must be owned by a
    // shared_ptr. Connection ids start at 1 and are never reused.
    auto connection = std::make_unique<EmulatedConnection>(shared_from_this(), m_NextConnectionId++);
    m_Connections.push_back(connection.get());
    return connection;
}

void EmulatedDevice::Detach(EmulatedConnection& connection)
{
    std::optional<std::pair<Form, std::chrono::milliseconds>> restart;
    {
        std::lock_guard lock(m_Mutex);
        std::erase(m_Connections, &connection);
        if (m_Connections.empty())
            restart = std::exchange(m_RestartWhenClosed, std::nullopt);
    }
    // The restart runs after the lock is released because it sends system notifications.
    if (!restart)
        return;
    // A positive delay goes through the timer thread. Zero or less unplugs and plugs right here in
    // the closing thread.
    if (restart->second > std::chrono::milliseconds::zero())
        return Reenumerate(restart->first, restart->second);
    // At once, so that the host's next open finds the device in its new form.
    Unplug();
    Plug(restart->first);
}

void EmulatedDevice::RestartWhenClosed(Form form, std::chrono::milliseconds arrivalDelay)
{
    std::lock_guard lock(m_Mutex);
    // A later call replaces a pending restart.
    m_RestartWhenClosed.emplace(form, arrivalDelay);
}

std::array<std::uint8_t, 36> EmulatedDevice::Info() const
{
    std::lock_guard lock(m_Mutex);
    return m_Info;
}

void EmulatedDevice::ChangeInfo(const std::function<void(std::array<std::uint8_t, 36>&)>& change)
{
    std::lock_guard lock(m_Mutex);
    change(m_Info);
}

std::size_t EmulatedDevice::OpenConnections() const
{
    std::lock_guard lock(m_Mutex);
    return m_Connections.size();
}

Form EmulatedDevice::GetForm() const
{
    std::lock_guard lock(m_Mutex);
    return m_Form;
}

void EmulatedDevice::SetCollectionCount(int count)
{
    std::lock_guard lock(m_Mutex);
    // Values below 2 are raised to 2, so 0 or 1 gives 2 collections.
    m_CollectionCount = std::max(count, 2);
}

void EmulatedDevice::SetCollectionOrder(std::vector<int> order)
{
    std::lock_guard lock(m_Mutex);
    m_CollectionOrder = std::move(order);
}

void EmulatedDevice::SetEnterLoaderDelay(std::optional<std::chrono::milliseconds> delay)
{
    std::lock_guard lock(m_Mutex);
    m_EnterLoaderDelay = delay;
}

void EmulatedDevice::SetCommandHandler(Form form, Transfer transfer, std::uint8_t command, CommandHandler handler)
{
    std::lock_guard lock(m_Mutex);
    // Assigning replaces any handler already set for the same form, transfer and command.
    m_Handlers[{form, transfer, command}] = std::move(handler);
}

std::uint8_t EmulatedDevice::LiveMode() const
{
    std::lock_guard lock(m_Mutex);
    return m_LiveMode;
}

std::vector<std::string> EmulatedDevice::TakeDownLocked()
{
    std::vector<std::string> names;
    // The names are collected before the form becomes Absent, because InterfacesLocked returns
    // none once the device is absent.
    for (const platform::HidInterfaceInfo& info : InterfacesLocked())
        names.push_back(info.InterfacePath);
    m_Form = Form::Absent;
    // Removal also resets the live mode, drops queued feature replies and cancels a restart set
    // with RestartWhenClosed.
    m_LiveMode = 0;
    m_FeatureReplies.clear();
    m_RestartWhenClosed.reset();
    for (EmulatedConnection* connection : m_Connections)
        connection->MarkDisconnected();
    // Wakes WaitForForm callers, which check the form again.
    m_FormChanged.notify_all();
    return names;
}

// Called after the lock is released, so listeners that call back into the device are not notified
// while it is locked.
void EmulatedDevice::NotifyAll(std::uintptr_t event, const std::vector<std::string>& interfaceNames)
{
    for (const std::string& name : interfaceNames)
        platform::GetDeviceNotifications().Notify(event, name);
}

void EmulatedDevice::Plug(Form form)
{
    std::vector<std::string> names;
    {
        std::lock_guard lock(m_Mutex);
        // Plugging a device that is already present does nothing and sends no notification.
        if (m_Form != Form::Absent)
            return;
        m_Form = form;
        for (const platform::HidInterfaceInfo& info : InterfacesLocked())
            names.push_back(info.InterfacePath);
        m_FormChanged.notify_all();
    }
    NotifyAll(DBT_DEVICEARRIVAL, names);
}

void EmulatedDevice::Unplug()
{
    // Cancels a pending delayed arrival first, so it can't plug the device after this removal.
    StopTimer();
    std::vector<std::string> names;
    {
        std::lock_guard lock(m_Mutex);
        names = TakeDownLocked();
    }
    NotifyAll(DBT_DEVICEREMOVECOMPLETE, names);
}

void EmulatedDevice::Reenumerate(Form form, std::optional<std::chrono::milliseconds> arrivalDelay)
{
    Unplug();
    // Without a delay the device stays absent.
    if (!arrivalDelay)
        return;
    std::lock_guard timerLock(m_TimerMutex);
    // Unplug has already emptied m_Timer. Move-assigning a jthread would otherwise stop and join
    // the old thread first.
    m_Timer = std::jthread([this, form, delay = *arrivalDelay](std::stop_token stop) {
        std::mutex sleepMutex;
        std::condition_variable_any sleeper;
        std::unique_lock sleepLock(sleepMutex);
        // The predicate is always false, so the wait ends only when the delay passes or a stop is
        // requested.
        sleeper.wait_for(sleepLock, stop, delay, [] { return false; });
        // A cancelled restart must not plug the device.
        if (!stop.stop_requested())
            Plug(form);
    });
}

void EmulatedDevice::StopTimer()
{
    std::jthread timer;
    {
        std::lock_guard timerLock(m_TimerMutex);
        // The thread is taken out under the timer lock and joined after the lock is released.
        timer = std::move(m_Timer);
    }
    // A thread cannot join itself. Joining from the timer's own thread would throw, so that case
    // detaches instead.
    if (timer.joinable() && timer.get_id() != std::this_thread::get_id())
    {
        timer.request_stop();
        timer.join();
    }
    else if (timer.joinable())
    {
        timer.detach();  // called from the restart's own thread (by a notification listener): it ends right after
    }
}

bool EmulatedDevice::WaitForForm(Form form, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    // Returns false if the form was not shown within the timeout.
    return m_FormChanged.wait_for(lock, timeout, [&] { return m_Form == form; });
}

void EmulatedDevice::DeliverLocked(const std::vector<std::uint8_t>& report)
{
    // The caller holds the lock. Each connection gets its own copy of the report.
    for (EmulatedConnection* connection : m_Connections)
        connection->Deliver(report);
}

bool EmulatedDevice::EmitLive(const LiveFields& fields, std::uint8_t length)
{
    std::lock_guard lock(m_Mutex);
    if (m_Form != Form::Application || m_LiveMode == 0)
        return false;
    DeliverLocked(MakeLiveReport(fields, length));
    return true;
}

bool EmulatedDevice::EmitPairedHost(std::uint8_t slot, std::string_view name)
{
    std::lock_guard lock(m_Mutex);
    if (m_Form != Form::Application)
        return false;
    DeliverLocked(MakePairedHostRecord(slot, name));
    return true;
}

bool EmulatedDevice::EmitInputReport(std::vector<std::uint8_t> report)
{
    std::lock_guard lock(m_Mutex);
    if (m_Form == Form::Absent)
        return false;
    DeliverLocked(report);
    return true;
}

void EmulatedDevice::Log(EmulatedConnection& connection, Transfer transfer, std::span<const std::uint8_t> bytes,
                         platform::HidStatus status)
{
    // Each entry records the transfer, the connection's id, a copy of the bytes, the status and a
    // tick count.
    m_Log.Add({transfer, connection.Id(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), status, GetTickCount()});
}

platform::HidResult EmulatedDevice::Request(EmulatedConnection& connection, Transfer transfer, const Report& request)
{
    // Byte 0 is the report id and byte 1 the command code, which selects both the faults and the
    // handler.
    const std::uint8_t code = request[1];
    std::vector<Fault> faults = m_Faults.Take(transfer, code);
    // The first FailCall fault fails the call before the device sees it: nothing is handled, no
    // reply is sent and no delay is slept.
    for (const Fault& fault : faults)
        if (fault.What == Fault::Kind::FailCall)
        {
            Log(connection, transfer, request, fault.Status);
            return {fault.Status, 0};
        }
    // A slow device holds the host's call, not the device: other threads go on talking to it meanwhile.
    for (const Fault& fault : faults)
        if (fault.What == Fault::Kind::Delay)
            std::this_thread::sleep_for(fault.Duration);

    std::vector<std::function<void()>> then;
    bool disconnect = false;
    {
        std::lock_guard lock(m_Mutex);
        platform::HidStatus refusal = platform::HidStatus::Ok;
        // A Loader refuses SetFeature with Failed but handles output reports. Absent and Joystick
        // refuse every transfer.
        if (m_Form == Form::Absent)
            refusal = platform::HidStatus::NotConnected;
        else if (m_Form == Form::Joystick)
            refusal = platform::HidStatus::InvalidFunction;
        else if (m_Form == Form::Loader && transfer == Transfer::SetFeature)
            refusal = platform::HidStatus::Failed;  // the loader takes output reports only
        if (refusal != platform::HidStatus::Ok)
        {
            Log(connection, transfer, request, refusal);
            return {refusal, 0};
        }

        Exchange exchange(*this, m_Form, request);
        // Without a handler the request is still accepted and logged as Ok, and it gets no reply.
        auto handler = m_Handlers.find({m_Form, transfer, code});
        if (handler != m_Handlers.end())
            handler->second(exchange);
        // A refusal discards the replies, feature replies and deferred actions the handler
        // collected.
        if (exchange.m_Refused)
        {
            Log(connection, transfer, request, *exchange.m_Refused);
            return {*exchange.m_Refused, 0};
        }

        std::vector<std::vector<std::uint8_t>>& replies = exchange.m_Replies;
        // Faults apply in the order FaultList returns them: a ReportBefore followed by a NoReply
        // leaves no reply at all, while the opposite order leaves only the inserted report.
        for (const Fault& fault : faults)
        {
            switch (fault.What)
            {
            case Fault::Kind::AckStatus:
                for (auto& reply : replies)
                    if (reply[1] == command::Ack && reply.size() > wire::PayloadAt)
                        reply[wire::PayloadAt] = fault.Value;
                break;
            case Fault::Kind::NoReply:
                replies.clear();
                exchange.m_FeatureReplies.clear();
                break;
            case Fault::Kind::ReplyLength:
                for (auto& reply : replies)
                    reply[3] = fault.Value;
                break;
            case Fault::Kind::ReplySize:
                for (auto& reply : replies)
                    reply.resize(fault.Size, 0);
                break;
            case Fault::Kind::ReportBefore:
                replies.insert(replies.begin(), fault.Report);
                break;
            case Fault::Kind::Disconnect:
                disconnect = true;
                break;
            case Fault::Kind::FailCall:
            case Fault::Kind::Delay:
                break;
            }
        }

        Log(connection, transfer, request, platform::HidStatus::Ok);
        // A disconnect drops the replies and feature replies, so nothing reaches the connections
        // before the removal.
        if (!disconnect)
        {
            for (const auto& reply : replies)
                DeliverLocked(reply);
            m_FeatureReplies.insert(m_FeatureReplies.end(), exchange.m_FeatureReplies.begin(),
                                    exchange.m_FeatureReplies.end());
        }
        then = std::move(exchange.m_Then);
    }

    // The removal happens after the lock is released. The host's call still reports Ok, and the
    // deferred actions are skipped.
    if (disconnect)
    {
        Unplug();
        return {platform::HidStatus::Ok, 0};
    }
    // Deferred actions such as EnterLoader's restart run without the device's lock.
    for (auto& action : then)
        action();
    return {platform::HidStatus::Ok, 0};
}

platform::HidResult EmulatedDevice::ReadFeature(EmulatedConnection& connection,
                                                std::span<std::uint8_t, wire::ReportSize> buffer)
{
    std::lock_guard lock(m_Mutex);
    // With no queued reply, the read returns zeros after the report id.
    Report reply{};
    reply[0] = wire::ReportId;
    if (!m_FeatureReplies.empty())
        reply = m_FeatureReplies.front();

    platform::HidStatus status = platform::HidStatus::Ok;
    if (m_Form == Form::Absent)
        status = platform::HidStatus::NotConnected;
    else if (m_Form == Form::Joystick)
        status = platform::HidStatus::InvalidFunction;
    else if (m_Form == Form::Loader)
        status = platform::HidStatus::Failed;
    // Faults are chosen by the command byte of the reply about to be returned, which is 0 when
    // nothing is queued.
    for (const Fault& fault : m_Faults.Take(Transfer::GetFeature, reply[1]))
    {
        if (fault.What == Fault::Kind::FailCall)
            status = fault.Status;
        else if (fault.What == Fault::Kind::ReplyLength)
            reply[3] = fault.Value;
    }
    if (status != platform::HidStatus::Ok)
    {
        Log(connection, Transfer::GetFeature, {}, status);
        return {status, 0};
    }

    // The queued reply is removed only on success, so a failed read leaves it for the next one.
    if (!m_FeatureReplies.empty())
        m_FeatureReplies.pop_front();
    std::copy(reply.begin(), reply.end(), buffer.begin());
    Log(connection, Transfer::GetFeature, reply, status);
    return {status, wire::ReportSize};
}

std::optional<platform::HidStatus> EmulatedDevice::TakeReadFault()
{
    // Read faults match no command code, because a read has no request.
    for (const Fault& fault : m_Faults.Take(Transfer::Read, std::nullopt))
        if (fault.What == Fault::Kind::FailCall)
            return fault.Status;
    return std::nullopt;
}

void EmulatedDevice::LogRead(EmulatedConnection& connection, platform::HidResult result,
                             std::span<const std::uint8_t> report)
{
    Log(connection, Transfer::Read, report, result.Status);
}

}  // namespace emulator
