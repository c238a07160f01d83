/*
 * Emulates a device's firmware-update protocol by installing command handlers on an EmulatedDevice
 * and keeping the state of one transfer at a time in m_Incoming. Container transfers arrive as a
 * start report, then section and data reports with a rising counter, then an end report whose
 * optional trailer is checked against a SHA-1 over the sections. Stream transfers simply append
 * bytes at counter 0. The image slots move through offer, stream, end with a SHA-256 check,
 * activate, install and confirm, each step testing flags the previous one set. Finished transfers
 * change the device's identity bytes, may schedule a restart, and are appended to m_Completed for
 * inspection; every handler takes m_Mutex.
 */
#include "emulator/EmulatedFirmware.h"

#include "emulator/EmulatedDevice.h"

#include <tomcrypt.h>

#include <algorithm>
#include <utility>

namespace emulator
{

namespace
{

// A section's Id occupies the first 4 bytes of its first chunk, little-endian.
constexpr std::size_t SectionIdSize = 4;
// The trailer is a 20-byte SHA-1 digest.
constexpr std::size_t TrailerSize = 20;
// Bluetooth loaders from this version up take a module image without a helper first.
constexpr std::uint16_t FirstLoaderWithoutHelper = 2;

// Offsets in the identity block.
constexpr std::size_t FirmwareVersionAt = 0;
// Bluetooth version is two bytes at 8 and 9, hub type byte 10 (0 is treated as no hub), hub state
// byte 11, and hub version six bytes from 12.
constexpr std::size_t BluetoothVersionAt = 8;
constexpr std::size_t HubTypeAt = 10;
constexpr std::size_t HubStateAt = 11;
constexpr std::size_t HubVersionAt = 12;

// The version in an MCUboot header: major and minor bytes, then the 16-bit revision.
constexpr std::size_t McubootVersionAt = 20;

// Little-endian: bytes {0x34, 0x12} at `at` give 0x1234; the caller must leave two readable bytes
// from `at`.
std::uint16_t LoadUint16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Two little-endian halves: bytes 01 00 00 00 give Id 1, and 00 00 01 00 give 0x10000.
std::uint32_t LoadUint32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(LoadUint16(bytes, at)) | static_cast<std::uint32_t>(LoadUint16(bytes, at + 2)) << 16;
}

void StoreUint16(std::array<std::uint8_t, 36>& info, std::size_t at, std::uint16_t value)
{
    info[at] = static_cast<std::uint8_t>(value);
    info[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes three little-endian 16-bit fields over six bytes; {1, 6, 6} at 0 becomes 01 00 06 00 06
// 00.
void StoreVersion(std::array<std::uint8_t, 36>& info, std::size_t at, EmulatedVersion version)
{
    StoreUint16(info, at, version.Major);
    StoreUint16(info, at + 2, version.Minor);
    StoreUint16(info, at + 4, version.Patch);
}

// Reads back the six bytes StoreVersion writes at the same offset.
EmulatedVersion VersionIn(const std::array<std::uint8_t, 36>& info, std::size_t at)
{
    return {LoadUint16(info, at), LoadUint16(info, at + 2), LoadUint16(info, at + 4)};
}

// What the device checks the trailer against: the SHA-1 of every section's Id and data, in order.
std::array<std::uint8_t, TrailerSize> SectionsDigest(const std::vector<ReceivedSection>& sections)
{
    hash_state state;
    sha1_init(&state);
    for (const ReceivedSection& section : sections)
    {
        // The Id is fed back in the same little-endian order LoadUint32 read it, so the digest
        // covers each section's first chunk exactly as it arrived.
        std::uint8_t id[SectionIdSize];
        for (std::size_t i = 0; i < SectionIdSize; ++i)
            id[i] = static_cast<std::uint8_t>(section.Id >> (8 * i));
        sha1_process(&state, id, sizeof id);
        sha1_process(&state, section.Data.data(), static_cast<unsigned long>(section.Data.size()));
    }
    std::array<std::uint8_t, TrailerSize> digest{};
    sha1_done(&state, digest.data());
    return digest;
}

Sha256 Sha256Of(const std::vector<std::uint8_t>& bytes)
{
    hash_state state;
    sha256_init(&state);
    sha256_process(&state, bytes.data(), static_cast<unsigned long>(bytes.size()));
    Sha256 digest{};
    sha256_done(&state, digest.data());
    return digest;
}

// Takes the first 32 bytes of the payload regardless of Length, so the payload buffer must hold at
// least that many.
Sha256 HashIn(std::span<const std::uint8_t> payload)
{
    Sha256 hash{};
    std::copy_n(payload.begin(), hash.size(), hash.begin());
    return hash;
}

std::span<const std::uint8_t> PayloadOf(Exchange& exchange)
{
    // Only the first Length bytes count as data; the rest of the report buffer is ignored here.
    return exchange.Payload().first(exchange.Length());
}

}  // namespace

EmulatedFirmware::EmulatedFirmware(EmulatedDevice& device)
{
    // The core version after an update defaults to the firmware field of the model's standard
    // identity block.
    const Identity expected = Identity::For(device.GetIdentity().Model);
    m_CoreVersionAfterUpdate = VersionIn(expected.Info, FirmwareVersionAt);
    m_HubVersionAfterUpdate = {1, 6, 6};
    InstallHandlers(device);
}

void EmulatedFirmware::InstallHandlers(EmulatedDevice& device)
{
    const auto output = Transfer::SetOutputReport;
    const auto feature = Transfer::SetFeature;
    // Registers one handler per form, transfer kind and command code; the same code can mean
    // different things in the loader and in the application.
    auto on = [&device](Form form, Transfer transfer, std::uint8_t code, CommandHandler handler) {
        device.SetCommandHandler(form, transfer, code, std::move(handler));
    };

    // The core firmware arrives in the loader as a container.
    on(Form::Loader, output, command::ImageStart, [this](Exchange& e) { StartContainer(e, FirmwareTarget::Core); });
    on(Form::Loader, output, command::SectionStart, [this](Exchange& e) { ContinueContainer(e, true); });
    // In the loader every ImageData and ImageEnd belongs to a container, so they go straight to
    // the container steps, which refuse them when no container is open.
    on(Form::Loader, output, command::ImageData, [this](Exchange& e) { ContinueContainer(e, false); });
    on(Form::Loader, output, command::ImageEnd, [this](Exchange& e) { EndContainer(e); });

    // The application forwards the hub's container, and takes the Pelvoro 4 image and the module's images.
    on(Form::Application, output, command::HubImageStart, [this](Exchange& e) { StartContainer(e, FirmwareTarget::Hub); });
    on(Form::Application, output, command::SectionStart, [this](Exchange& e) { ContinueContainer(e, true); });
    on(Form::Application, output, command::ImageStart,
       [this](Exchange& e) { StartStream(e, FirmwareTarget::Pelvoro4Image); });
    on(Form::Application, output, command::BluetoothHelperStart,
       [this](Exchange& e) { StartStream(e, FirmwareTarget::BluetoothHelper); });
    on(Form::Application, output, command::BluetoothImageStart,
       [this](Exchange& e) { StartStream(e, FirmwareTarget::BluetoothModule); });
    // In the application ImageData and ImageEnd are shared by containers and streams, so they
    // dispatch on the kind of transfer in progress.
    on(Form::Application, output, command::ImageData, [this](Exchange& e) { ImageData(e); });
    on(Form::Application, output, command::ImageEnd, [this](Exchange& e) { ImageEnd(e); });
    on(Form::Application, output, command::BluetoothImageEnd, [this](Exchange& e) { EndBluetooth(e); });
    on(Form::Application, feature, command::QueryBluetoothLoader, [this](Exchange& e) { QueryBluetoothLoader(e); });
    on(Form::Application, output, command::OfferImage, [this](Exchange& e) { OfferImage(e); });
    on(Form::Application, output, command::ActivateImage, [this](Exchange& e) { ActivateImage(e); });
    // InstallImage sends no acknowledgement on either path; success shows only as the changed
    // identity and the scheduled restart.
    on(Form::Application, feature, command::InstallImage, [this](Exchange& e) { InstallImage(e); });
    on(Form::Application, output, command::ConfirmImage, [this](Exchange& e) { ConfirmImage(e); });
}

// ---------------------------------------------------------------------------------------------------------------------
// Settings and inspection

void EmulatedFirmware::SetCoreVersionAfterUpdate(EmulatedVersion version)
{
    // Handlers read these settings under the same lock, so a change takes effect from the next
    // request.
    std::lock_guard lock(m_Mutex);
    m_CoreVersionAfterUpdate = version;
}

void EmulatedFirmware::SetHubVersionAfterUpdate(EmulatedVersion version)
{
    std::lock_guard lock(m_Mutex);
    m_HubVersionAfterUpdate = version;
}

void EmulatedFirmware::SetBluetoothVersionAfterUpdate(std::uint16_t version)
{
    std::lock_guard lock(m_Mutex);
    m_BluetoothVersionAfterUpdate = version;
}

void EmulatedFirmware::SetBluetoothLoaderVersion(std::uint16_t version)
{
    std::lock_guard lock(m_Mutex);
    m_BluetoothLoaderVersion = version;
}

void EmulatedFirmware::SetRestartDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_Mutex);
    m_RestartDelay = delay;
}

void EmulatedFirmware::SetRunningImage(const Sha256& hash)
{
    std::lock_guard lock(m_Mutex);
    m_Running = hash;
}

// Replacing the stored image drops any earlier activation, so ActivateImage must come again before
// InstallImage acts.
void EmulatedFirmware::SetStoredImage(const Sha256& hash, std::vector<std::uint8_t> image)
{
    std::lock_guard lock(m_Mutex);
    m_StoredHash = hash;
    m_StoredImage = std::move(image);
    m_StoredActivated = false;
}

std::optional<Sha256> EmulatedFirmware::RunningImage() const
{
    std::lock_guard lock(m_Mutex);
    return m_Running;
}

std::optional<Sha256> EmulatedFirmware::PendingConfirmation() const
{
    std::lock_guard lock(m_Mutex);
    return m_PendingConfirmation;
}

std::vector<CompletedFirmware> EmulatedFirmware::Completed() const
{
    std::lock_guard lock(m_Mutex);
    // Returns a copy, so the caller can inspect it while transfers continue.
    return m_Completed;
}

void EmulatedFirmware::Refuse(Exchange& exchange, std::uint8_t status)
{
    // Any failure discards the whole transfer in progress, so the host must begin again with a
    // start report; the caller already holds m_Mutex.
    m_Incoming = {};
    exchange.Ack(status);
}

void EmulatedFirmware::Complete(CompletedFirmware completed)
{
    m_Completed.push_back(std::move(completed));
    // Callers move the incoming data into `completed` before this reset.
    m_Incoming = {};
}

// ---------------------------------------------------------------------------------------------------------------------
// Containers: the first report starts with Index 0, every report carries the running counter, a section's first
// chunk begins with its Id.

void EmulatedFirmware::StartContainer(Exchange& exchange, FirmwareTarget target)
{
    std::lock_guard lock(m_Mutex);
    // A container must open at counter 0 and carry at least the 4-byte Id of its first section; a
    // refusal here also discards any transfer that was in progress.
    if (exchange.Index() != 0 || exchange.Length() < SectionIdSize)
        return Refuse(exchange, firmware_status::OutOfSequence);
    if (target == FirmwareTarget::Hub && exchange.Device().Info()[HubTypeAt] == 0)
        return Refuse(exchange, firmware_status::NoHub);

    std::span<const std::uint8_t> payload = PayloadOf(exchange);
    // Starting anew drops any unfinished transfer, container or stream.
    m_Incoming = {};
    m_Incoming.What = Receiving::Container;
    m_Incoming.Target = target;
    // The start report used counter 0, so the next must carry 1; start, SectionStart, ImageData,
    // ImageData carry 0, 1, 2, 3.
    m_Incoming.NextIndex = 1;
    m_Incoming.Sections.push_back(
        {LoadUint32(payload, 0),
         std::vector<std::uint8_t>(payload.begin() + SectionIdSize, payload.end())});
    exchange.Ack();
}

void EmulatedFirmware::ContinueContainer(Exchange& exchange, bool newSection)
{
    std::lock_guard lock(m_Mutex);
    // SectionStart and ImageData must carry exactly the expected counter; a repeated or skipped
    // report fails the whole transfer.
    if (m_Incoming.What != Receiving::Container || exchange.Index() != m_Incoming.NextIndex ||
        (newSection && exchange.Length() < SectionIdSize))
        return Refuse(exchange, firmware_status::OutOfSequence);

    std::span<const std::uint8_t> payload = PayloadOf(exchange);
    // A new section opens with its own 4-byte Id; plain data is appended to the last section,
    // which exists because StartContainer always creates one.
    if (newSection)
        m_Incoming.Sections.push_back(
            {LoadUint32(payload, 0),
             std::vector<std::uint8_t>(payload.begin() + SectionIdSize, payload.end())});
    else
        m_Incoming.Sections.back().Data.insert(m_Incoming.Sections.back().Data.end(), payload.begin(), payload.end());
    ++m_Incoming.NextIndex;
    exchange.Ack();
}

void EmulatedFirmware::EndContainer(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // The end report breaks the count: it carries counter 0, and either a 20-byte trailer or
    // nothing at all.
    if (m_Incoming.What != Receiving::Container || exchange.Index() != 0 ||
        (exchange.Length() != TrailerSize && exchange.Length() != 0))
        return Refuse(exchange, firmware_status::OutOfSequence);

    std::span<const std::uint8_t> trailer = PayloadOf(exchange);
    // An empty trailer skips the check, and the completed record then keeps an empty Trailer.
    if (!trailer.empty())
    {
        const auto digest = SectionsDigest(m_Incoming.Sections);
        if (!std::equal(trailer.begin(), trailer.end(), digest.begin()))
            return Refuse(exchange, firmware_status::BadTrailer);
    }

    const FirmwareTarget target = m_Incoming.Target;
    EmulatedDevice& device = exchange.Device();
    if (target == FirmwareTarget::Core)
    {
        const EmulatedVersion version = m_CoreVersionAfterUpdate;
        device.ChangeInfo([&](std::array<std::uint8_t, 36>& info) { StoreVersion(info, FirmwareVersionAt, version); });
        // New core firmware comes back as the application once the host closes its connections and
        // m_RestartDelay has passed.
        device.RestartWhenClosed(Form::Application, m_RestartDelay);
    }
    else
    {
        const EmulatedVersion version = m_HubVersionAfterUpdate;
        device.ChangeInfo([&](std::array<std::uint8_t, 36>& info) {
            StoreVersion(info, HubVersionAt, version);
            info[HubStateAt] = 0;
        });
    }
    // Sections are moved out before Complete clears m_Incoming; the trailer is copied from the
    // exchange as received.
    Complete({target, std::move(m_Incoming.Sections), std::vector<std::uint8_t>(trailer.begin(), trailer.end()), {}});
    exchange.Ack();
}

// ---------------------------------------------------------------------------------------------------------------------
// Streams: Index 0 throughout; the Pelvoro 4 image only after an accepted offer.

void EmulatedFirmware::StartStream(Exchange& exchange, FirmwareTarget target)
{
    std::lock_guard lock(m_Mutex);
    // Every stream report carries counter 0; the offered image stream is accepted only after
    // OfferImage named a hash that is neither running nor stored.
    if (exchange.Index() != 0 || (target == FirmwareTarget::Pelvoro4Image && !m_Offered))
        return Refuse(exchange, firmware_status::OutOfSequence);
    std::span<const std::uint8_t> payload = PayloadOf(exchange);
    m_Incoming = {};
    m_Incoming.What = Receiving::Stream;
    m_Incoming.Target = target;
    // The start report's payload is already image data.
    m_Incoming.Image.assign(payload.begin(), payload.end());
    exchange.Ack();
}

// Called only from ImageData, which holds m_Mutex, so it does not lock.
void EmulatedFirmware::ContinueStream(Exchange& exchange)
{
    if (exchange.Index() != 0)
        return Refuse(exchange, firmware_status::OutOfSequence);
    std::span<const std::uint8_t> payload = PayloadOf(exchange);
    m_Incoming.Image.insert(m_Incoming.Image.end(), payload.begin(), payload.end());
    exchange.Ack();
}

void EmulatedFirmware::ImageData(Exchange& exchange)
{
    // The container case calls ContinueContainer only after the lock is released, because that
    // method takes m_Mutex itself and a std::mutex cannot be locked twice by one thread.
    bool container = false;
    {
        std::lock_guard lock(m_Mutex);
        switch (m_Incoming.What)
        {
        case Receiving::Nothing:
            return Refuse(exchange, firmware_status::OutOfSequence);
        case Receiving::Stream:
            return ContinueStream(exchange);
        case Receiving::Container:
            container = true;
            break;
        }
    }
    if (container)
        ContinueContainer(exchange, false);
}

void EmulatedFirmware::ImageEnd(Exchange& exchange)
{
    Receiving what;
    {
        std::lock_guard lock(m_Mutex);
        what = m_Incoming.What;
        // Bluetooth streams end with their own command, so only the offered image stream or a
        // container may end here.
        if (what == Receiving::Nothing ||
            (what == Receiving::Stream && m_Incoming.Target != FirmwareTarget::Pelvoro4Image))
            return Refuse(exchange, firmware_status::OutOfSequence);
    }
    // As in ImageData, the end steps lock for themselves, so they run after this lock is released.
    if (what == Receiving::Container)
        EndContainer(exchange);
    else
        EndPelvoro4Image(exchange);
}

void EmulatedFirmware::EndPelvoro4Image(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // The digest travels in the payload although Length is 0.
    if (exchange.Index() != 0 || HashIn(exchange.Payload()) != Sha256Of(m_Incoming.Image))
        return Refuse(exchange, firmware_status::BadDigest);

    // The stored slot is named by the offered hash, so a later offer of that hash is answered
    // ImageStored.
    m_StoredHash = m_Offered;
    m_StoredImage = m_Incoming.Image;
    m_StoredActivated = true;  // a fresh image installs without activation
    // Clearing the offer means another image stream needs another offer.
    m_Offered.reset();
    Complete({FirmwareTarget::Pelvoro4Image, {}, {}, std::move(m_Incoming.Image)});
    exchange.Ack();
}

void EmulatedFirmware::EndBluetooth(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // Only helper and module streams may end with this command; a container or the offered image
    // stream is refused.
    const bool helper = m_Incoming.Target == FirmwareTarget::BluetoothHelper;
    if (m_Incoming.What != Receiving::Stream || exchange.Index() != 0 ||
        (!helper && m_Incoming.Target != FirmwareTarget::BluetoothModule))
        return Refuse(exchange, firmware_status::OutOfSequence);

    if (helper)
    {
        // Loading the helper alone changes no identity bytes.
        m_HelperLoaded = true;
    }
    else
    {
        // With loader version 1, a module image sent without a helper first is refused NeedsHelper
        // and the transfer is lost.
        if (m_BluetoothLoaderVersion < FirstLoaderWithoutHelper && !m_HelperLoaded)
            return Refuse(exchange, firmware_status::NeedsHelper);
        // Each helper serves one module image; the next module image on an old loader needs the
        // helper again.
        m_HelperLoaded = false;
        const std::uint16_t version = m_BluetoothVersionAfterUpdate;
        exchange.Device().ChangeInfo(
            [&](std::array<std::uint8_t, 36>& info) { StoreUint16(info, BluetoothVersionAt, version); });
    }
    Complete({m_Incoming.Target, {}, {}, std::move(m_Incoming.Image)});
    exchange.Ack();
}

void EmulatedFirmware::QueryBluetoothLoader(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // Two bytes, low first: loader version 2 replies 02 00.
    const std::uint8_t version[] = {static_cast<std::uint8_t>(m_BluetoothLoaderVersion),
                                    static_cast<std::uint8_t>(m_BluetoothLoaderVersion >> 8)};
    exchange.Reply(command::BluetoothLoaderInfo, sizeof version, version);
}

// ---------------------------------------------------------------------------------------------------------------------
// The Pelvoro 4's image slots.

void EmulatedFirmware::OfferImage(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // An offer must carry exactly one SHA-256; a refusal also cancels any transfer in progress.
    if (exchange.Length() != std::tuple_size_v<Sha256>)
        return Refuse(exchange, firmware_status::OutOfSequence);
    const Sha256 hash = HashIn(exchange.Payload());
    // Every offer, even one answered with a status, cancels the transfer in progress and the
    // previous offer.
    m_Incoming = {};
    m_Offered.reset();
    // A running image is checked before a stored one; neither case sets m_Offered, so no image
    // stream may follow.
    if (m_Running == hash)
        return exchange.Ack(firmware_status::ImageRunning);
    if (m_StoredHash == hash)
    {
        // Offering the stored image again withdraws its activation, so the host must activate it
        // before installing.
        m_StoredActivated = false;
        return exchange.Ack(firmware_status::ImageStored);
    }
    m_Offered = hash;
    exchange.Ack();
}

void EmulatedFirmware::ActivateImage(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // Activation needs a stored image and is acknowledged whatever its hash.
    if (!m_StoredHash)
        return Refuse(exchange, firmware_status::OutOfSequence);
    m_StoredActivated = true;
    exchange.Ack();
}

void EmulatedFirmware::InstallImage(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // Without an activated stored image the request changes nothing.
    if (!m_StoredHash || !m_StoredActivated)
        return;

    // Version bytes are read only when the image holds them: bytes 20 and 21 as major and minor,
    // 22 and 23 as a little-endian revision; a shorter image installs with the reported version
    // unchanged.
    if (m_StoredImage.size() >= McubootVersionAt + 4)
    {
        const EmulatedVersion version{m_StoredImage[McubootVersionAt], m_StoredImage[McubootVersionAt + 1],
                                      LoadUint16(m_StoredImage, McubootVersionAt + 2)};
        exchange.Device().ChangeInfo(
            [&](std::array<std::uint8_t, 36>& info) { StoreVersion(info, FirmwareVersionAt, version); });
    }
    // The new image runs on trial until the host confirms it.
    m_Running = m_StoredHash;
    m_PendingConfirmation = m_StoredHash;
    // The stored slot is emptied, so installing again needs another image.
    m_StoredHash.reset();
    m_StoredImage.clear();
    m_StoredActivated = false;
    exchange.Device().RestartWhenClosed(Form::Application, m_RestartDelay);
}

void EmulatedFirmware::ConfirmImage(Exchange& exchange)
{
    std::lock_guard lock(m_Mutex);
    // A wrong length is answered BadRequest; unlike Refuse, this leaves any transfer in progress
    // alone.
    if (exchange.Length() != std::tuple_size_v<Sha256>)
        return exchange.Ack(status::BadRequest);
    // Confirming the image that already runs for good changes nothing; another image than the one on trial is wrong.
    if (m_PendingConfirmation && *m_PendingConfirmation != HashIn(exchange.Payload()))
        return exchange.Ack(firmware_status::NotPending);
    // After this PendingConfirmation() reports nothing while m_Running keeps the hash.
    m_PendingConfirmation.reset();
    exchange.Ack();
}

}  // namespace emulator
