/*
 * Parses a firmware container from a seekable stream: a four-byte magic, then records each tagged
 * by a one-byte type. Section records, trailer records and one signature record are recognised.
 * The id and data of each section feed a single running SHA-1. The signature record ends the
 * parse, and the digest must verify against the program's ECC public key before any section is
 * returned. Malformed or truncated input throws the invalid-file error, and failures of the
 * library throw g_InternalError.
 */
#include "device/firmware/FirmwareContainer.h"

#include "device/firmware/Crypto.h"
#include "device/firmware/EccPublicKey.h"

#include <tomcrypt.h>

#include <array>

namespace
{

constexpr std::size_t kTrailerSize = 20;
constexpr uint32_t kMaxSignatureLength = 64;
constexpr unsigned long kSha1DigestSize = 20;

[[noreturn]] void ThrowInvalid()
{
    throw FirmwareFileInvalidError();
}

void CheckCrypt(int result)
{
    if (result != CRYPT_OK)
        throw g_InternalError;
}

// A container that ends early is as invalid as one that is wrong, so these never return partial data.
void ReadBytes(std::istream& stream, uint8_t* out, std::size_t size)
{
    // A zero-length request returns before touching the stream, so empty sections and empty
    // signatures make no read call.
    if (size == 0)
        return;
    stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    // gcount exposes a short read at the end of the stream: asking for 4 bytes with 3 left gives 3
    // and throws.
    if (stream.gcount() != static_cast<std::streamsize>(size))
        ThrowInvalid();
}

uint8_t ReadUint8(std::istream& stream)
{
    uint8_t value;
    ReadBytes(stream, &value, 1);
    return value;
}

uint32_t ReadUint32(std::istream& stream)
{
    uint8_t bytes[4];
    ReadBytes(stream, bytes, sizeof bytes);
    // Little-endian: the bytes 10 27 00 00 give 10000.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

class Sha1Digest
{
public:
    Sha1Digest()
    {
        // Requires that InitCryptography has run and that the registered hash produces exactly the
        // 20 bytes that Finish writes.
        if (g_Sha1Descriptor == nullptr || g_Sha1Descriptor->hashsize != kSha1DigestSize)
            throw g_InternalError;
        CheckCrypt(g_Sha1Descriptor->init(&m_State));
    }

    void Add(const uint8_t* data, std::size_t size)
    {
        // The library rejects a null pointer even for no bytes.
        if (size != 0)
            CheckCrypt(g_Sha1Descriptor->process(&m_State, data, static_cast<unsigned long>(size)));
    }

    std::array<uint8_t, kSha1DigestSize> Finish()
    {
        std::array<uint8_t, kSha1DigestSize> digest;
        // done ends the hash state, so Finish is called once, when the signature record arrives.
        CheckCrypt(g_Sha1Descriptor->done(&m_State, digest.data()));
        return digest;
    }

private:
    hash_state m_State;
};

// The program's key fails only through a faulty build setting or a test's key: an internal error either way.
EccPublicKey ProgramKey()
{
    try
    {
        return EccPublicKey(g_FirmwarePublicKey);
    }
    catch (const FirmwareKeyError&)
    {
        throw g_InternalError;
    }
}

}  // namespace

const std::runtime_error& FirmwareFileInvalidError()
{
    // A single shared object; ThrowInvalid throws copies of it.
    static const std::runtime_error error("The firmware file is invalid.");
    return error;
}

std::vector<FirmwareSection> ReadFirmwareContainer(std::istream& stream, const std::string& expectedMagic,
                                                   std::vector<uint8_t>& trailer)
{
    // A retry after a failed attempt starts again from a clean stream.
    stream.clear();
    // Seeking to the end measures the size that later caps section lengths. A stream that cannot
    // seek or tell is refused as invalid.
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.fail() ? -1 : static_cast<std::streamoff>(stream.tellg());
    stream.seekg(0, std::ios::beg);
    if (end < 0 || stream.fail())
        ThrowInvalid();
    const auto totalSize = static_cast<uint64_t>(end);

    uint8_t magic[4];
    ReadBytes(stream, magic, sizeof magic);
    // The comparison covers exactly four bytes, so an expectedMagic of any other length never
    // matches.
    if (expectedMagic != std::string_view(reinterpret_cast<const char*>(magic), sizeof magic))
        ThrowInvalid();

    Sha1Digest digest;
    std::vector<FirmwareSection> sections;
    std::vector<uint8_t> lastTrailer;
    bool hasTrailer = false;
    for (;;)
    {
        // An unknown type byte, or a stream that ends where a type byte should be, throws invalid.
        switch (static_cast<FirmwareRecordType>(ReadUint8(stream)))
        {
        case FirmwareRecordType::Section:
        {
            FirmwareSection section;
            uint8_t id[4];
            ReadBytes(stream, id, sizeof id);
            section.Id = static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 |
                         static_cast<uint32_t>(id[2]) << 16 | static_cast<uint32_t>(id[3]) << 24;
            const uint32_t length = ReadUint32(stream);
            // Checked before allocating: no section can be longer than the file holding it.
            if (length > totalSize)
                ThrowInvalid();
            section.Data.resize(length);
            ReadBytes(stream, section.Data.data(), length);
            // The digest covers the four id bytes and the data of each section, in file order. It
            // does not cover the magic, the length fields or any trailer.
            digest.Add(id, sizeof id);
            digest.Add(section.Data.data(), section.Data.size());
            sections.push_back(std::move(section));
            break;
        }
        case FirmwareRecordType::Trailer:
            // A later trailer record replaces an earlier one, so only the last trailer is kept.
            lastTrailer.resize(kTrailerSize);
            ReadBytes(stream, lastTrailer.data(), kTrailerSize);
            hasTrailer = true;
            break;
        case FirmwareRecordType::Signature:
        {
            const uint32_t length = ReadUint32(stream);
            // A signature longer than 64 bytes is refused before anything is allocated.
            if (length > kMaxSignatureLength)
                ThrowInvalid();
            std::vector<uint8_t> signature(length);
            ReadBytes(stream, signature.data(), length);
            // Only the sections before the signature are covered; bytes after the signature record
            // are never read.
            const auto sha1 = digest.Finish();
            if (!ProgramKey().Verifies(signature, sha1))
                ThrowInvalid();
            if (hasTrailer)
                trailer = std::move(lastTrailer);
            return sections;
        }
        default:
            ThrowInvalid();
        }
    }
}
