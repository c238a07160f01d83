// The firmware public key as LibTomCrypt uses it: imported only from bytes that are exactly one public key on
// SECP160R1, since the library's own import reads a key from the front of its input and ignores what follows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

// Why bytes were refused as a firmware public key, as a sentence a build setting's message can carry.
class FirmwareKeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EccPublicKey
{
public:
    // Throws FirmwareKeyError unless der is exactly the DER form that LibTomCrypt exports for a public key on
    // SECP160R1: no byte before or after it, no private key, no other curve. Needs InitCryptography.
    explicit EccPublicKey(std::span<const uint8_t> der);
    ~EccPublicKey();
    EccPublicKey(const EccPublicKey&) = delete;
    EccPublicKey& operator=(const EccPublicKey&) = delete;

    // Whether signature (DER SEQUENCE { INTEGER r, INTEGER s }) signs digest with this key.
    bool Verifies(std::span<const uint8_t> signature, std::span<const uint8_t> digest) const;

private:
    struct Imported;
    std::unique_ptr<Imported> m_Key;
};
