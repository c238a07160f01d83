// Writes firmware containers: the magic, then section, trailer and signature records as the
// program reads them. Raw bytes can be added too, so tests can write malformed containers.
#pragma once

#include "tools/firmware-image/FirmwareSigningKey.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class FirmwareContainerWriter
{
public:
    static constexpr uint8_t kSectionRecord = 1;
    static constexpr uint8_t kTrailerRecord = 2;
    static constexpr uint8_t kSignatureRecord = 3;
    static constexpr std::size_t kTrailerSize = 20;

    // The magic is written as given ("PVFW" or "ZTFW" for a real container).
    explicit FirmwareContainerWriter(std::string_view magic);

    FirmwareContainerWriter& AddSection(uint32_t id, std::span<const uint8_t> data);
    // Throws std::invalid_argument unless the trailer is 20 bytes.
    FirmwareContainerWriter& AddTrailer(std::span<const uint8_t> trailer);
    // A signature record over the sections added so far.
    FirmwareContainerWriter& AddSignature(const FirmwareSigningKey& key);
    // A signature record holding exactly these bytes.
    FirmwareContainerWriter& AddSignatureRecord(std::span<const uint8_t> signature);
    FirmwareContainerWriter& AddBytes(std::span<const uint8_t> bytes);

    // SHA-1 over each section's four Id bytes and payload, in order: what the signature covers.
    std::array<uint8_t, 20> SignedDigest() const;
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    void AppendUint32(uint32_t value);

    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t> m_SignedBytes;
};
