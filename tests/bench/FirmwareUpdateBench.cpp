// The application's own cost of sending firmware, against the emulator with zero latency, per firmware byte and
// beside the time the same transfers need on the USB link (about 1 ms per transfer): the sections of a verified hub
// container, the Bluetooth module image, and the Pelvoro 4 image with its SHA-256. The container's whole update
// (signature verification included) is measured as well. Every transfer that crosses the link counts: each request
// and each acknowledgement read, as the emulator logs them in one untimed run of the same work.
#include "device/firmware/Crypto.h"
#include "device/DeviceHandle.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/firmware/FirmwareUpdateContainer.h"
#include "device/firmware/FirmwareUpdateTransfer.h"
#include "emulator/EmulatedFirmware.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/HidBackend.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"
#include "tools/firmware-image/FirmwareSigningKey.h"
#include "tools/firmware-image/McubootImageWriter.h"
#include "tools/firmware-image/PlaceholderImages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

namespace
{

constexpr double LinkSecondsPerTransfer = 0.001;
constexpr const char* CountingLabel = "transfers = requests + acknowledgements read, from the device's log; 1 ms each";

// One joystick with a hub behind it, installed as the system's only device, and a key the program trusts.
class FirmwareBench
{
public:
    explicit FirmwareBench(emulator::DeviceModel model) : m_Key(FirmwareSigningKey::Generate())
    {
        InitCryptography();
        m_PublicKey = m_Key.PublicKey();
        m_SavedKey = g_FirmwarePublicKey;
        g_FirmwarePublicKey = m_PublicKey;
        platform::SetHidBackend(&m_Backend);

        emulator::Identity identity = emulator::Identity::For(model);
        identity.Info[10] = 2;  // a Zentrovac behind the joystick
        m_Device = m_Backend.AddDevice(identity, emulator::Form::Application);
        m_Device->Log().SetRecording(false);
    }

    ~FirmwareBench()
    {
        platform::SetHidBackend(nullptr);
        g_FirmwarePublicKey = m_SavedKey;
    }

    // Sized like the maker's hub container.
    std::vector<uint8_t> HubContainer() const
    {
        FirmwareContainerWriter writer("ZTFW");
        writer.AddSection(1, PlaceholderBytes(20480, 1));
        writer.AddSection(2, PlaceholderBytes(2048, 2));
        writer.AddSection(3, PlaceholderBytes(512, 3));
        writer.AddTrailer(writer.SignedDigest());
        writer.AddSignature(m_Key);
        return writer.Bytes();
    }

    emulator::EmulatedDevice& Device() { return *m_Device; }

private:
    FirmwareSigningKey m_Key;
    std::vector<uint8_t> m_PublicKey;
    std::span<const uint8_t> m_SavedKey;
    emulator::EmulatedHidBackend m_Backend;
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

// The transfers one run of work puts on the link, counted on the device's log; the log is off again afterwards, so
// that the timed runs do not pay for it.
template <typename Work>
std::size_t CountTransfers(emulator::EmulatedDevice& device, Work&& work)
{
    device.Log().Clear();
    device.Log().SetRecording(true);
    work();
    device.Log().SetRecording(false);
    const std::size_t transfers = device.Log().Entries().size();
    device.Log().Clear();
    return transfers;
}

// Times the part of one iteration that the counters judge.
class Stopwatch
{
public:
    template <typename Work>
    void Time(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        m_Total += std::chrono::steady_clock::now() - start;
    }
    double Seconds() const { return std::chrono::duration<double>(m_Total).count(); }

private:
    std::chrono::steady_clock::duration m_Total{};
};

void ReportAgainstLink(benchmark::State& state, const Stopwatch& watch, std::size_t bytes, std::size_t transfers)
{
    const double iterations = static_cast<double>(state.iterations());
    const double seconds = watch.Seconds() / iterations;
    const double linkSeconds = static_cast<double>(transfers) * LinkSecondsPerTransfer;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.SetLabel(CountingLabel);
    state.counters["transfers"] = static_cast<double>(transfers);
    state.counters["app_ns_per_byte"] = seconds * 1e9 / static_cast<double>(bytes);
    state.counters["link_ns_per_byte"] = linkSeconds * 1e9 / static_cast<double>(bytes);
    // The share of the link's time that the program adds.
    state.counters["app_pct_of_link"] = seconds / linkSeconds * 100.0;
}

void BM_ContainerSections(benchmark::State& state)
{
    FirmwareBench bench(emulator::DeviceModel::PV3);
    const std::vector<uint8_t> container = bench.HubContainer();
    std::istringstream stream(std::string(container.begin(), container.end()));
    std::vector<uint8_t> trailer;
    const std::vector<FirmwareSection> sections = ReadFirmwareContainer(stream, "ZTFW", trailer);
    std::size_t bytes = 0;
    for (const FirmwareSection& section : sections)
        bytes += section.Data.size();

    DeviceHandle handle;
    handle.OpenApplication(true);
    auto send = [&] {
        SendFirmwareSections(handle, sections, CmdHubImageStart);
        handle.WriteReport(MakeDeviceReport(CmdImageEnd, 0, trailer), true);
    };
    const std::size_t transfers = CountTransfers(bench.Device(), send);
    Stopwatch watch;
    for (auto _ : state)
        watch.Time(send);
    ReportAgainstLink(state, watch, bytes, transfers);
}
BENCHMARK(BM_ContainerSections)->Unit(benchmark::kMillisecond);

void BM_HubUpdateWithVerification(benchmark::State& state)
{
    FirmwareBench bench(emulator::DeviceModel::PV3);
    const std::vector<uint8_t> container = bench.HubContainer();
    FirmwareUpdateContext context;
    context.Kind = UpdateKind::Hub;
    context.Type = DeviceType::PV3;
    context.Info.HubType = 2;
    auto update = [&] {
        std::istringstream stream(std::string(container.begin(), container.end()));
        UpdateFromContainer(stream, context);
    };
    const std::size_t transfers = CountTransfers(bench.Device(), update);
    Stopwatch watch;
    for (auto _ : state)
    {
        std::istringstream stream(std::string(container.begin(), container.end()));
        watch.Time([&] { UpdateFromContainer(stream, context); });
    }
    ReportAgainstLink(state, watch, container.size(), transfers);
}
BENCHMARK(BM_HubUpdateWithVerification)->Unit(benchmark::kMillisecond);

void BM_BluetoothModuleStream(benchmark::State& state)
{
    FirmwareBench bench(emulator::DeviceModel::PV3);
    const std::vector<uint8_t> image = PlaceholderBytes(kBluetoothModuleImageSize, 143);
    std::istringstream stream(std::string(image.begin(), image.end()));
    DeviceHandle handle;
    auto send = [&] { SendFirmwareStream(handle, CmdBluetoothImageStart, stream, false); };
    const std::size_t transfers = CountTransfers(bench.Device(), send);
    Stopwatch watch;
    for (auto _ : state)
        watch.Time(send);
    ReportAgainstLink(state, watch, image.size(), transfers);
}
BENCHMARK(BM_BluetoothModuleStream)->Unit(benchmark::kMillisecond);

void BM_Pelvoro4ImageStreamWithDigest(benchmark::State& state)
{
    FirmwareBench bench(emulator::DeviceModel::PV4);
    const std::vector<uint8_t> image = BuildMcubootImage(PlaceholderBytes(430080, 102), McubootVersion{0, 6, 1, 0});
    std::istringstream stream(std::string(image.begin(), image.end()));
    DeviceHandle handle;
    // The device takes the stream only after an accepted offer, of an image it does not hold yet.
    uint32_t offers = 0;
    auto offer = [&] {
        std::array<uint8_t, 32> hash{};
        ++offers;
        std::memcpy(hash.data(), &offers, sizeof offers);
        handle.Open(true);
        handle.WriteReport(MakeDeviceReport(CmdOfferImage, 0, hash), true);
    };
    auto send = [&] { SendFirmwareStream(handle, CmdImageStart, stream, true); };
    offer();
    const std::size_t transfers = CountTransfers(bench.Device(), send);
    Stopwatch watch;
    for (auto _ : state)
    {
        offer();
        watch.Time(send);
    }
    ReportAgainstLink(state, watch, image.size(), transfers);
}
BENCHMARK(BM_Pelvoro4ImageStreamWithDigest)->Unit(benchmark::kMillisecond);

}  // namespace
