// The firmware side of an emulated device: the container transfer of its core firmware (in its loader) and of the
// firmware of the hub behind a joystick (forwarded by the joystick's application), the Pelvoro 4's MCUboot image
// (offer, transfer, activation, installation, confirmation), and the Bluetooth module (loader query, helper, image).
// A completed update changes what the device reports about itself; new core firmware restarts the device in its
// application once the host has closed its connections. Requests that break a transfer's rules are acknowledged
// with an error status, as the device would.
#pragma once

#include "emulator/Protocol.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace emulator
{

class EmulatedDevice;
class Exchange;

namespace command
{
constexpr std::uint8_t ImageStart = 8;
constexpr std::uint8_t SectionStart = 9;
constexpr std::uint8_t ImageData = 10;
constexpr std::uint8_t ImageEnd = 11;
constexpr std::uint8_t BluetoothImageStart = 30;
constexpr std::uint8_t BluetoothImageEnd = 31;
constexpr std::uint8_t HubImageStart = 32;
constexpr std::uint8_t QueryBluetoothLoader = 33;
constexpr std::uint8_t BluetoothLoaderInfo = 34;
constexpr std::uint8_t BluetoothHelperStart = 35;
constexpr std::uint8_t InstallImage = 39;
constexpr std::uint8_t OfferImage = 44;
constexpr std::uint8_t ActivateImage = 46;
}  // namespace command

// Acknowledgement statuses of the firmware requests.
namespace firmware_status
{
constexpr std::uint8_t ImageRunning = 18;  // offer: the image is programmed and running
constexpr std::uint8_t ImageStored = 19;   // offer: the image is stored but not running
constexpr std::uint8_t OutOfSequence = 1;  // a request that no transfer in progress expects, or a wrong counter
constexpr std::uint8_t BadTrailer = 2;     // the container's trailer does not match the sections received
constexpr std::uint8_t BadDigest = 3;      // the image's SHA-256 does not match the bytes received
constexpr std::uint8_t NoHub = 4;          // a hub transfer while no hub is attached
constexpr std::uint8_t NeedsHelper = 5;    // a module image before the helper, on a loader below version 2
constexpr std::uint8_t NotPending = 6;     // a confirmation of another image than the one waiting for it
}  // namespace firmware_status

using Sha256 = std::array<std::uint8_t, 32>;

struct ReceivedSection
{
    std::uint32_t Id = 0;
    std::vector<std::uint8_t> Data;

    bool operator==(const ReceivedSection&) const = default;
};

enum class FirmwareTarget : std::uint8_t
{
    Core,             // a container through the loader
    Hub,              // a container for the hub behind a joystick
    Pelvoro4Image,    // an MCUboot image, stored
    BluetoothHelper,
    BluetoothModule,
};

// One transfer that the device took as complete.
struct CompletedFirmware
{
    FirmwareTarget Target = FirmwareTarget::Core;
    std::vector<ReceivedSection> Sections;  // containers
    std::vector<std::uint8_t> Trailer;      // containers: as received (empty when none came)
    std::vector<std::uint8_t> Image;        // streams
};

struct EmulatedVersion
{
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Patch = 0;
};

class EmulatedFirmware
{
public:
    // Installs the firmware requests' handlers on the device, which owns this object.
    explicit EmulatedFirmware(EmulatedDevice& device);

    // --- What an update brings (defaults: the versions this application expects, a module of version 21)
    void SetCoreVersionAfterUpdate(EmulatedVersion version);
    void SetHubVersionAfterUpdate(EmulatedVersion version);
    void SetBluetoothVersionAfterUpdate(std::uint16_t version);
    // The version the module's loader reports (default 2: no helper needed).
    void SetBluetoothLoaderVersion(std::uint16_t version);
    // How long a restarting device stays away before it arrives again.
    void SetRestartDelay(std::chrono::milliseconds delay);

    // --- The Pelvoro 4's image slots, by the SHA-256 that offers name them
    void SetRunningImage(const Sha256& hash);
    void SetStoredImage(const Sha256& hash, std::vector<std::uint8_t> image);
    std::optional<Sha256> RunningImage() const;
    // The image installed and waiting for the host's confirmation.
    std::optional<Sha256> PendingConfirmation() const;

    // --- Inspection
    std::vector<CompletedFirmware> Completed() const;

private:
    enum class Receiving : std::uint8_t
    {
        Nothing,
        Container,
        Stream,
    };

    struct Incoming
    {
        Receiving What = Receiving::Nothing;
        FirmwareTarget Target = FirmwareTarget::Core;
        std::uint8_t NextIndex = 0;  // containers: the running counter expected next
        std::vector<ReceivedSection> Sections;
        std::vector<std::uint8_t> Image;
    };

    void InstallHandlers(EmulatedDevice& device);

    // The handlers, called with the device's lock held.
    void StartContainer(Exchange& exchange, FirmwareTarget target);
    void ContinueContainer(Exchange& exchange, bool newSection);
    void StartStream(Exchange& exchange, FirmwareTarget target);
    void ContinueStream(Exchange& exchange);
    void ImageData(Exchange& exchange);
    void ImageEnd(Exchange& exchange);
    void EndContainer(Exchange& exchange);
    void EndPelvoro4Image(Exchange& exchange);
    void EndBluetooth(Exchange& exchange);
    void QueryBluetoothLoader(Exchange& exchange);
    void OfferImage(Exchange& exchange);
    void ActivateImage(Exchange& exchange);
    void InstallImage(Exchange& exchange);
    void ConfirmImage(Exchange& exchange);

    // With m_Mutex held: the transfer fails and the device forgets it.
    void Refuse(Exchange& exchange, std::uint8_t status);
    void Complete(CompletedFirmware completed);

    mutable std::mutex m_Mutex;
    EmulatedVersion m_CoreVersionAfterUpdate;
    EmulatedVersion m_HubVersionAfterUpdate;
    std::uint16_t m_BluetoothVersionAfterUpdate = 21;
    std::uint16_t m_BluetoothLoaderVersion = 2;
    std::chrono::milliseconds m_RestartDelay{0};

    Incoming m_Incoming;  // the transfer in progress
    bool m_HelperLoaded = false;
    std::optional<Sha256> m_Offered;
    std::optional<Sha256> m_Running;
    std::optional<Sha256> m_StoredHash;
    std::vector<std::uint8_t> m_StoredImage;
    bool m_StoredActivated = false;
    std::optional<Sha256> m_PendingConfirmation;
    std::vector<CompletedFirmware> m_Completed;
};

}  // namespace emulator
