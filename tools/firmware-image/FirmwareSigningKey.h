// An ECC key pair on SECP160R1 that signs firmware containers, kept in LibTomCrypt's DER forms.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class FirmwareSigningKey
{
public:
    // A fresh key pair from the system's random source.
    static FirmwareSigningKey Generate();
    // A key pair from its private key as LibTomCrypt exports it; throws std::runtime_error.
    static FirmwareSigningKey FromPrivateKey(std::span<const uint8_t> privateKey);

    const std::vector<uint8_t>& PrivateKey() const { return m_PrivateKey; }
    // The public half in the form ecc_import reads (what the program's firmware key holds).
    std::vector<uint8_t> PublicKey() const;
    // An ECDSA signature of digest: DER SEQUENCE { INTEGER r, INTEGER s }.
    std::vector<uint8_t> Sign(std::span<const uint8_t> digest) const;

private:
    explicit FirmwareSigningKey(std::vector<uint8_t> privateKey) : m_PrivateKey(std::move(privateKey)) {}

    std::vector<uint8_t> m_PrivateKey;
};
