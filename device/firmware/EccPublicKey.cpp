#include "device/firmware/EccPublicKey.h"

#include <tomcrypt.h>

#include <algorithm>
#include <array>
#include <string>

namespace
{

// SECP160R1: the curve of 20-byte keys in LibTomCrypt's table.
constexpr int kKeySize = 20;

// Why an imported key is not the one key der should be; "" when it is.
std::string RefusalOf(ecc_key& key, std::span<const uint8_t> der)
{
    if (key.type != PK_PUBLIC)
        return "it is a private key; the public key belongs here";
    if (ecc_get_size(&key) != kKeySize)
        return "it is a key on another curve than SECP160R1";
    // The key's own export is its one DER form; whatever the import skipped or tolerated shows against it.
    std::array<uint8_t, 256> exported;
    unsigned long size = exported.size();
    if (ecc_export(exported.data(), &size, PK_PUBLIC, &key) != CRYPT_OK)
        size = 0;
    const std::span<const uint8_t> canonical(exported.data(), size);
    if (std::ranges::equal(der, canonical))
        return "";
    if (size != 0 && der.size() > size && std::ranges::equal(der.first(size), canonical))
    {
        const std::size_t extra = der.size() - size;
        return std::to_string(extra) + (extra == 1 ? " byte follows" : " bytes follow") + " the key";
    }
    return "it is not the exact DER form of its key";
}

}  // namespace

struct EccPublicKey::Imported
{
    ecc_key Key;
};

EccPublicKey::EccPublicKey(std::span<const uint8_t> der) : m_Key(std::make_unique<Imported>())
{
    // The library reads its input before it looks at the length.
    if (der.empty())
        throw FirmwareKeyError("it holds no key");
    if (ecc_import(der.data(), static_cast<unsigned long>(der.size()), &m_Key->Key) != CRYPT_OK)
        throw FirmwareKeyError("it is no ECC public key in LibTomCrypt's DER form");
    const std::string refusal = RefusalOf(m_Key->Key, der);
    if (!refusal.empty())
    {
        ecc_free(&m_Key->Key);
        throw FirmwareKeyError(refusal);
    }
}

EccPublicKey::~EccPublicKey()
{
    ecc_free(&m_Key->Key);
}

bool EccPublicKey::Verifies(std::span<const uint8_t> signature, std::span<const uint8_t> digest) const
{
    // An empty signature cannot decode; the library would abort on its null pointer.
    if (signature.empty())
        return false;
    int valid = 0;
    const int result = ecc_verify_hash(signature.data(), static_cast<unsigned long>(signature.size()), digest.data(),
                                       static_cast<unsigned long>(digest.size()), &valid, &m_Key->Key);
    return result == CRYPT_OK && valid == 1;
}
