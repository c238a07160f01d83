#include "device/firmware/FirmwareUpdateTransfer.h"

#include "device/firmware/Crypto.h"
#include "device/DeviceErrors.h"
#include "device/DeviceState.h"

#include <tomcrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <stdexcept>

namespace
{

constexpr std::size_t SectionIdSize = 4;
constexpr std::size_t FirstChunkDataSize = DeviceReport::MaxPayload - SectionIdSize;  // 248
constexpr std::size_t Sha256Size = 32;

void SendAcknowledged(DeviceHandle& handle, uint8_t command, uint8_t index, std::span<const uint8_t> payload)
{
    handle.WriteReport(MakeDeviceReport(static_cast<DeviceCommand>(command), index, payload), true);
}

std::array<uint8_t, Sha256Size> Sha256OfStream(std::istream& stream, std::streamoff size)
{
    if (g_Sha256Descriptor == nullptr || g_Sha256Descriptor->hashsize != Sha256Size)
        throw g_InternalError;

    // The whole image is held once, after the transfer, and released when the digest is done.
    std::vector<uint8_t> image(static_cast<std::size_t>(size));
    stream.clear();
    stream.seekg(0, std::ios::beg);
    stream.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (stream.gcount() != static_cast<std::streamsize>(image.size()))
        throw FirmwareFileInvalidError();

    std::array<uint8_t, Sha256Size> digest{};
    hash_state state;
    if (g_Sha256Descriptor->init(&state) != CRYPT_OK ||
        g_Sha256Descriptor->process(&state, image.data(), static_cast<unsigned long>(image.size())) != CRYPT_OK ||
        g_Sha256Descriptor->done(&state, digest.data()) != CRYPT_OK)
        throw g_InternalError;
    return digest;
}

}  // namespace

void SendFirmwareSections(DeviceHandle& handle, const std::vector<FirmwareSection>& sections, uint8_t firstCommand,
                          std::stop_token stop)
{
    uint64_t total = 0;
    for (const FirmwareSection& section : sections)
        total += section.Data.size();

    uint64_t sent = 0;
    uint8_t counter = 0;  // counts every report of the transfer and wraps at 256
    // The first report carries the first command, whichever section it comes from: an empty section sends nothing,
    // and a device whose transfer starts with anything else refuses the update.
    bool firstReport = true;
    std::array<uint8_t, DeviceReport::MaxPayload> payload;
    for (const FirmwareSection& section : sections)
    {
        const std::vector<uint8_t>& data = section.Data;
        for (std::size_t offset = 0; offset < data.size();)
        {
            ThrowIfStopped(stop);
            uint8_t command = CmdImageData;
            std::size_t header = 0;
            std::size_t room = DeviceReport::MaxPayload;
            if (offset == 0)
            {
                command = firstReport ? firstCommand : static_cast<uint8_t>(CmdSectionStart);
                firstReport = false;
                for (std::size_t i = 0; i < SectionIdSize; ++i)
                    payload[i] = static_cast<uint8_t>(section.Id >> (8 * i));
                header = SectionIdSize;
                room = FirstChunkDataSize;
            }
            const std::size_t count = std::min(room, data.size() - offset);
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, payload.begin() + header);

            SendAcknowledged(handle, command, counter++, std::span(payload.data(), header + count));
            offset += count;
            sent += count;
            g_UpdateProgress = static_cast<int>(sent * 100 / total);
        }
    }
}

std::streamoff FirmwareStreamSize(std::istream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.fail() ? -1 : static_cast<std::streamoff>(stream.tellg());
    stream.clear();
    stream.seekg(0, std::ios::beg);
    // An empty image would divide the progress by zero; an unreadable one would go out as nothing at all.
    if (size <= 0 || stream.fail())
        throw FirmwareFileInvalidError();
    return size;
}

void SendFirmwareStream(DeviceHandle& handle, uint8_t firstCommand, std::istream& stream, bool sendHash,
                        std::stop_token stop)
{
    // Every attempt sends the whole image from its start.
    const std::streamoff size = FirmwareStreamSize(stream);

    // A stopped update opens the device no more.
    ThrowIfStopped(stop);
    if (handle.Open(true) != ConnectionState::Application)
        throw std::runtime_error(DeviceUpdateErrorText);

    std::array<uint8_t, DeviceReport::MaxPayload> chunk;
    std::streamoff position = 0;
    do
    {
        ThrowIfStopped(stop);
        g_UpdateProgress = static_cast<int>(position * 100 / size);
        const uint8_t command = position == 0 ? firstCommand : static_cast<uint8_t>(CmdImageData);
        stream.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        if (stream.bad())
            throw FirmwareFileInvalidError();
        const auto count = static_cast<std::size_t>(stream.gcount());
        // The read that meets the end of a stream whose size is a multiple of 252 sends an empty chunk.
        SendAcknowledged(handle, command, 0, std::span(chunk.data(), count));
        position += static_cast<std::streamoff>(count);
    } while (!stream.eof());

    ThrowIfStopped(stop);
    DeviceReport end = MakeDeviceReport(sendHash ? CmdImageEnd : CmdBluetoothImageEnd);
    if (sendHash)
    {
        // The device takes the digest from the payload although Length stays 0.
        const std::array<uint8_t, Sha256Size> digest = Sha256OfStream(stream, size);
        std::memcpy(end.Payload, digest.data(), digest.size());
    }
    handle.WriteReport(end, true);
}
