/*
 * Builds the placeholder firmware images once per suite with a generated key, stores them by
 * resource id, and checks them. Each known image must carry the placeholder marker. The two signed
 * containers must read back under the matching public key. The MCUboot image must hash the way
 * ReadImageHash computes it. Injection must make every image findable. The file also checks the
 * development key pair under OSTRELAN_DEV_KEY_DIR. Tests that assign g_FirmwarePublicKey rely on
 * TearDown restoring the saved span and removing injected images before GlobalStateTest's own
 * teardown.
 */
#include "device/firmware/Crypto.h"
#include "device/DeviceState.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/firmware/ImageHash.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/support/TestSupport.h"
#include "tools/firmware-image/FirmwareSigningKey.h"
#include "tools/firmware-image/PlaceholderImages.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace
{

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is recorded as a test failure, and the empty stream then yields
    // an empty vector.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<uint8_t>& bytes, std::string_view text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class PlaceholderImagesTest : public GlobalStateTest
{
protected:
    static void SetUpTestSuite()
    {
        // Cryptography is initialised before the first key is generated. Images go into a map
        // keyed by resource id, so two images with one id would collapse and fail the size check
        // in the first test.
        InitCryptography();
        s_Key.emplace(FirmwareSigningKey::Generate());
        s_PublicKey = s_Key->PublicKey();
        for (PlaceholderImage& image : BuildPlaceholderImages(*s_Key))
            s_Images[image.ResourceId] = std::move(image.Bytes);
    }

    void SetUp() override
    {
        GlobalStateTest::SetUp();
        m_SavedKey = g_FirmwarePublicKey;
    }

    void TearDown() override
    {
        g_FirmwarePublicKey = m_SavedKey;
        RemoveInjectedFirmwareImages();
        GlobalStateTest::TearDown();
    }

    static std::vector<FirmwareSection> ReadContainer(const std::vector<uint8_t>& bytes, const std::string& magic,
                                                      std::vector<uint8_t>& trailer)
    {
        // Copies the bytes into a stream for ReadFirmwareContainer. As the tests below show,
        // whether it accepts a container depends on the key currently in g_FirmwarePublicKey.
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        return ReadFirmwareContainer(stream, magic, trailer);
    }

    static inline std::optional<FirmwareSigningKey> s_Key;
    static inline std::vector<uint8_t> s_PublicKey;
    static inline std::map<int, std::vector<uint8_t>> s_Images;

private:
    std::span<const uint8_t> m_SavedKey;
};

TEST_F(PlaceholderImagesTest, EveryKnownImageHasAMarkedPlaceholder)
{
    ASSERT_EQ(s_Images.size(), kKnownFirmwareImages.size());
    for (const KnownFirmwareImage& known : kKnownFirmwareImages)
    {
        ASSERT_TRUE(s_Images.count(known.ResourceId)) << known.Name;
        // The marker is what keeps a placeholder out of a build's embedded images.
        EXPECT_TRUE(Contains(s_Images[known.ResourceId], kPlaceholderFirmwareMarker)) << known.Name;
    }
    EXPECT_EQ(s_Images[143].size(), 126976u);
    EXPECT_EQ(s_Images[144].size(), 12288u);
}

TEST_F(PlaceholderImagesTest, ContainersVerifyWithTheKeyTheyWereSignedWith)
{
    // With the signer's public key configured, each container yields three sections and a 20-byte
    // trailer. Reading it under the other family's magic throws.
    g_FirmwarePublicKey = s_PublicKey;
    for (const auto& [id, magic] : {std::pair{138, "PVFW"}, std::pair{139, "ZTFW"}})
    {
        std::vector<uint8_t> trailer;
        std::vector<FirmwareSection> sections;
        ASSERT_NO_THROW(sections = ReadContainer(s_Images[id], magic, trailer)) << magic;
        EXPECT_EQ(sections.size(), 3u) << magic;
        EXPECT_EQ(trailer.size(), 20u) << magic;
        EXPECT_THROW(ReadContainer(s_Images[id], id == 138 ? "ZTFW" : "PVFW", trailer), std::runtime_error);
    }

    // A freshly generated key is not the signer's, so the same container that read cleanly above
    // is now refused.
    const std::vector<uint8_t> otherKey = FirmwareSigningKey::Generate().PublicKey();
    g_FirmwarePublicKey = otherKey;
    std::vector<uint8_t> trailer;
    EXPECT_THROW(ReadContainer(s_Images[138], "PVFW", trailer), std::runtime_error);
}

TEST_F(PlaceholderImagesTest, TheMcubootImageCarriesItsOwnSha256)
{
    const std::vector<uint8_t>& image = s_Images[102];
    ASSERT_GT(image.size(), 512u);
    uint32_t payloadSize;
    // The payload size sits at bytes 12 to 15 and is copied in host byte order. Bytes 8 and 9 give
    // the header size as 512, least significant byte first.
    std::memcpy(&payloadSize, image.data() + 12, sizeof payloadSize);
    EXPECT_EQ(image[8] | image[9] << 8, 512);
    EXPECT_EQ((std::vector<uint8_t>(image.begin() + 20, image.begin() + 24)), (std::vector<uint8_t>{0, 6, 1, 0}));

    std::istringstream stream(std::string(image.begin(), image.end()));
    ReadImageHash(stream);
    // ReadImageHash stores its result in g_ImageHash. The result must equal the SHA-256 of the
    // header plus payload, that is, the first 512 + payloadSize bytes of the image.
    const auto expected = Sha256Of(std::span(image).first(512 + payloadSize));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), g_ImageHash));
}

TEST_F(PlaceholderImagesTest, InjectingMakesEveryPlaceholderAvailable)
{
    InjectPlaceholderImages(*s_Key);
    for (const KnownFirmwareImage& known : kKnownFirmwareImages)
    {
        const auto bytes = FindFirmwareImage(known.Name);
        ASSERT_TRUE(bytes) << known.Name;
        // Containers carry a fresh signature each time; their sections must match all the same.
        if (known.ResourceId == 102 || known.ResourceId == 143 || known.ResourceId == 144)
            EXPECT_EQ(*bytes, s_Images[known.ResourceId]) << known.Name;
        else
            EXPECT_TRUE(Contains(*bytes, kPlaceholderFirmwareMarker)) << known.Name;
    }
}

TEST_F(PlaceholderImagesTest, TheDevelopmentKeyPairInTheRepositoryMatches)
{
    const std::vector<uint8_t> privateKey = ReadFile(OSTRELAN_DEV_KEY_DIR "/development-only-firmware-private.der");
    const std::vector<uint8_t> publicKey = ReadFile(OSTRELAN_DEV_KEY_DIR "/development-only-firmware-public.der");
    const FirmwareSigningKey key = FirmwareSigningKey::FromPrivateKey(privateKey);
    EXPECT_EQ(key.PublicKey(), publicKey);
    EXPECT_EQ(publicKey.size(), 53u);

    // The pair itself is checked above in any build. The container check also needs the build's
    // verification key to be the development key, and is skipped otherwise.
    if (!std::equal(publicKey.begin(), publicKey.end(), g_FirmwarePublicKey.begin(), g_FirmwarePublicKey.end()))
        GTEST_SKIP() << "this build verifies firmware with another key (OSTRELAN_FIRMWARE_PUBLIC_KEY)";
    // With the default setting, what the development key signs verifies against the built-in key.
    std::vector<uint8_t> trailer;
    const auto images = BuildPlaceholderImages(key);
    const auto container = std::find_if(images.begin(), images.end(), [](auto& i) { return i.ResourceId == 139; });
    ASSERT_NE(container, images.end());
    EXPECT_EQ(ReadContainer(container->Bytes, "ZTFW", trailer).size(), 3u);
}

TEST_F(PlaceholderImagesTest, OnlyPrivateSecp160r1KeysAreAccepted)
{
    // Three inputs must be refused: a public key, a minimal DER sequence holding a single zero
    // integer, and empty input. A round trip through PrivateKey must reproduce the same public
    // key.
    EXPECT_THROW(FirmwareSigningKey::FromPrivateKey(s_PublicKey), std::runtime_error);
    EXPECT_THROW(FirmwareSigningKey::FromPrivateKey(std::vector<uint8_t>{0x30, 0x03, 0x02, 0x01, 0x00}),
                 std::runtime_error);
    EXPECT_THROW(FirmwareSigningKey::FromPrivateKey({}), std::runtime_error);
    EXPECT_EQ(FirmwareSigningKey::FromPrivateKey(s_Key->PrivateKey()).PublicKey(), s_PublicKey);
}

}  // namespace
