#include "device/firmware/Crypto.h"
#include "device/firmware/EccPublicKey.h"
#include "tools/firmware-image/FirmwareSigningKey.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

#include <tomcrypt.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The program's import of its firmware public key: the library's own import reads a key from the front of its input,
// so this one takes exactly one public key on SECP160R1 and says why it refuses anything else.
class EccPublicKeyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InitCryptography();
        s_Key.emplace(FirmwareSigningKey::Generate());
    }

    // The refusal's text; "" when the bytes are taken as a key.
    static std::string Refusal(const std::vector<uint8_t>& der)
    {
        try
        {
            EccPublicKey key(der);
        }
        catch (const FirmwareKeyError& error)
        {
            return error.what();
        }
        return "";
    }

    static std::vector<uint8_t> Followed(std::vector<uint8_t> bytes, const std::vector<uint8_t>& extra)
    {
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    }

    // A sound public key, but of 32 bytes: LibTomCrypt's P-256.
    static std::vector<uint8_t> KeyOnAnotherCurve()
    {
        PrepareToolCrypto();
        ecc_key key;
        CheckToolCrypt(ecc_make_key(nullptr, ToolPrng(), 32, &key), "ecc_make_key");
        std::vector<uint8_t> der(256);
        unsigned long size = der.size();
        const int result = ecc_export(der.data(), &size, PK_PUBLIC, &key);
        ecc_free(&key);
        CheckToolCrypt(result, "ecc_export");
        der.resize(size);
        return der;
    }

    static inline std::optional<FirmwareSigningKey> s_Key;
};

TEST_F(EccPublicKeyTest, TakesExactlyOnePublicKeyAndVerifiesWithIt)
{
    const std::array<uint8_t, 20> digest{1, 2, 3, 4, 5};
    const std::vector<uint8_t> key = s_Key->PublicKey();
    ASSERT_EQ(Refusal(key), "");
    EXPECT_TRUE(EccPublicKey(key).Verifies(s_Key->Sign(digest), digest));
    EXPECT_FALSE(EccPublicKey(key).Verifies(FirmwareSigningKey::Generate().Sign(digest), digest));
}

TEST_F(EccPublicKeyTest, RefusesAnythingElseSayingWhy)
{
    const std::vector<uint8_t> key = s_Key->PublicKey();
    // The same key with its outer length in the long form, which the library's import also reads.
    std::vector<uint8_t> longForm{0x30, 0x81};
    longForm.insert(longForm.end(), key.begin() + 1, key.end());
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Der;
        std::string Refusal;
    };
    const Case cases[] = {
        {"a zero byte after the key", Followed(key, {0x00}), "1 byte follows the key"},
        {"a line break after the key", Followed(key, {'\n'}), "1 byte follows the key"},
        {"two keys", Followed(key, key), std::to_string(key.size()) + " bytes follow the key"},
        {"the long form of its length", longForm, "it is not the exact DER form of its key"},
        {"the private key", s_Key->PrivateKey(), "it is a private key; the public key belongs here"},
        {"a key on another curve", KeyOnAnotherCurve(), "it is a key on another curve than SECP160R1"},
        {"the key cut short", std::vector<uint8_t>(key.begin(), key.end() - 1),
         "it is no ECC public key in LibTomCrypt's DER form"},
        {"no bytes", {}, "it holds no key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.Der), c.Refusal) << c.Name;
}

}  // namespace
