// The signed firmware container of the Pelvoro 3 ("PVFW") and the Zentrovac and Yovenda 4 ("ZTFW").
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

enum class FirmwareRecordType : uint8_t
{
    Section = 1,    // uint32 Id, uint32 Length, Length bytes of enciphered payload
    Trailer = 2,    // 20 bytes for the device's final report; not signed
    Signature = 3,  // uint32 Length (at most 64), DER SEQUENCE { INTEGER r, INTEGER s }
};

struct FirmwareSection
{
    uint32_t Id;                // forwarded to the device with the section's first chunk
    std::vector<uint8_t> Data;  // the payload as stored
};

// The public key that firmware containers must be signed for: LibTomCrypt's DER form of an ECC
// public key on SECP160R1. Its value is a build setting (OSTRELAN_FIRMWARE_PUBLIC_KEY); tests
// point it at keys of their own.
extern std::span<const uint8_t> g_FirmwarePublicKey;

// The shared "The firmware file is invalid." error.
const std::runtime_error& FirmwareFileInvalidError();

// Parses and verifies a container; returns its sections in file order only when its signature
// verifies. trailer receives the last trailer record, and only then; it is left as passed
// otherwise. A container that ends early is invalid like any other: it fails with
// FirmwareFileInvalidError(). Needs InitCryptography.
std::vector<FirmwareSection> ReadFirmwareContainer(std::istream& stream, const std::string& expectedMagic,
                                                   std::vector<uint8_t>& trailer);
