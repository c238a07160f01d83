/*
 * Keeps only the private key's DER bytes. Each operation imports them into a short-lived EccKey,
 * which frees the LibTomCrypt key when it leaves scope, and then exports the public half or signs
 * a digest. A fresh pair is generated and exported once as private DER.
 */
#include "tools/firmware-image/FirmwareSigningKey.h"

#include "tools/firmware-image/ToolCrypto.h"

#include <tomcrypt.h>

#include <stdexcept>

namespace
{

// SECP160R1, the curve of 20-byte keys in LibTomCrypt's table.
constexpr int kKeySize = 20;

class EccKey
{
public:
    EccKey() = default;
    // m_Loaded is set only after key making or import returns, so a key that was never filled is
    // not passed to ecc_free.
    ~EccKey()
    {
        if (m_Loaded)
            ecc_free(&m_Key);
    }
    EccKey(const EccKey&) = delete;
    EccKey& operator=(const EccKey&) = delete;

    void Generate()
    {
        CheckToolCrypt(ecc_make_key(nullptr, ToolPrng(), kKeySize, &m_Key), "ecc_make_key");
        m_Loaded = true;
    }

    void Import(std::span<const uint8_t> der)
    {
        if (der.empty())
            throw std::runtime_error("empty key");
        CheckToolCrypt(ecc_import(der.data(), static_cast<unsigned long>(der.size()), &m_Key), "ecc_import");
        m_Loaded = true;
    }

    std::vector<uint8_t> Export(int type)
    {
        // 256 bytes is the room offered; ecc_export writes the length it used into size, and the
        // vector is cut to that length.
        std::vector<uint8_t> der(256);
        unsigned long size = der.size();
        CheckToolCrypt(ecc_export(der.data(), &size, type, &m_Key), "ecc_export");
        der.resize(size);
        return der;
    }

    ecc_key* Get() { return &m_Key; }

private:
    ecc_key m_Key;
    bool m_Loaded = false;
};

}  // namespace

FirmwareSigningKey FirmwareSigningKey::Generate()
{
    PrepareToolCrypto();
    EccKey key;
    key.Generate();
    return FirmwareSigningKey(key.Export(PK_PRIVATE));
}

FirmwareSigningKey FirmwareSigningKey::FromPrivateKey(std::span<const uint8_t> privateKey)
{
    PrepareToolCrypto();
    EccKey key;
    key.Import(privateKey);
    // These checks reject a public key or a key of another size, yet the caller's own bytes are
    // stored as given rather than re-exported.
    if (key.Get()->type != PK_PRIVATE)
        throw std::runtime_error("not a private key");
    if (ecc_get_size(key.Get()) != kKeySize)
        throw std::runtime_error("not a SECP160R1 key");
    return FirmwareSigningKey(std::vector<uint8_t>(privateKey.begin(), privateKey.end()));
}

std::vector<uint8_t> FirmwareSigningKey::PublicKey() const
{
    PrepareToolCrypto();
    EccKey key;
    key.Import(m_PrivateKey);
    return key.Export(PK_PUBLIC);
}

std::vector<uint8_t> FirmwareSigningKey::Sign(std::span<const uint8_t> digest) const
{
    PrepareToolCrypto();
    EccKey key;
    key.Import(m_PrivateKey);
    // The same size in/out pattern as Export, with 128 bytes of room for the DER signature.
    std::vector<uint8_t> signature(128);
    unsigned long size = signature.size();
    CheckToolCrypt(ecc_sign_hash(digest.data(), static_cast<unsigned long>(digest.size()), signature.data(), &size,
                                 nullptr, ToolPrng(), key.Get()),
                   "ecc_sign_hash");
    signature.resize(size);
    return signature;
}
