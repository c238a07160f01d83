/*
 * Builds a container byte by byte: the magic, then records that each open with a one-byte type,
 * with ids and counts as little-endian 32-bit values. Each section's id and payload are also
 * gathered into a second buffer. AddSignature signs that buffer's SHA-1, so only sections added
 * before the signature are covered by it.
 */
#include "tools/firmware-image/FirmwareContainerWriter.h"

#include "tools/firmware-image/ToolCrypto.h"

#include <stdexcept>

namespace
{

void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

FirmwareContainerWriter::FirmwareContainerWriter(std::string_view magic) : m_Bytes(magic.begin(), magic.end())
{
}

FirmwareContainerWriter& FirmwareContainerWriter::AddSection(uint32_t id, std::span<const uint8_t> data)
{
    m_Bytes.push_back(kSectionRecord);
    AppendUint32(id);
    AppendUint32(static_cast<uint32_t>(data.size()));
    m_Bytes.insert(m_Bytes.end(), data.begin(), data.end());
    // The signed bytes take the id and payload but not the record type or length. Trailer,
    // signature and raw bytes never enter them.
    AppendLittleEndian32(m_SignedBytes, id);
    m_SignedBytes.insert(m_SignedBytes.end(), data.begin(), data.end());
    return *this;
}

FirmwareContainerWriter& FirmwareContainerWriter::AddTrailer(std::span<const uint8_t> trailer)
{
    if (trailer.size() != kTrailerSize)
        throw std::invalid_argument("a container trailer is 20 bytes");
    m_Bytes.push_back(kTrailerRecord);
    m_Bytes.insert(m_Bytes.end(), trailer.begin(), trailer.end());
    return *this;
}

FirmwareContainerWriter& FirmwareContainerWriter::AddSignature(const FirmwareSigningKey& key)
{
    const auto digest = SignedDigest();
    return AddSignatureRecord(key.Sign(digest));
}

FirmwareContainerWriter& FirmwareContainerWriter::AddSignatureRecord(std::span<const uint8_t> signature)
{
    m_Bytes.push_back(kSignatureRecord);
    AppendUint32(static_cast<uint32_t>(signature.size()));
    m_Bytes.insert(m_Bytes.end(), signature.begin(), signature.end());
    return *this;
}

FirmwareContainerWriter& FirmwareContainerWriter::AddBytes(std::span<const uint8_t> bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::array<uint8_t, 20> FirmwareContainerWriter::SignedDigest() const
{
    return Sha1Of(m_SignedBytes);
}

void FirmwareContainerWriter::AppendUint32(uint32_t value)
{
    AppendLittleEndian32(m_Bytes, value);
}
