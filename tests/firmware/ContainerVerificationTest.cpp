/*
 * Builds signed firmware containers, writes them into a temporary folder made for each test, and
 * runs VerifyContainerFile on each one. It then checks that the error text names the file and,
 * where the message is fixed, the reason as well. The suite generates two keys once: the signing
 * key, and a second key whose containers must be refused. After every test, TearDown checks that
 * verification left the global g_FirmwarePublicKey viewing the same buffer it found, then restores
 * it.
 */
#include "device/firmware/FirmwareContainer.h"
#include "tests/support/TestSupport.h"
#include "tools/firmware-image/ContainerVerification.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"
#include "tools/firmware-image/FirmwareSigningKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The check the build runs on every supplied container: the program's own reader with the configured key.
class ContainerVerificationTest : public ::testing::Test
{
protected:
    // Both keys are shared by every test. The optionals stay empty until this runs, so nothing may
    // dereference s_Key or s_Other before the suite is set up.
    static void SetUpTestSuite()
    {
        s_Key.emplace(FirmwareSigningKey::Generate());
        s_Other.emplace(FirmwareSigningKey::Generate());
    }

    void SetUp() override
    {
        // A random suffix keeps repeated or parallel runs out of each other's folders.
        // create_directories throws if the folder cannot be made.
        m_Folder = fs::temp_directory_path() / ("ostrelan-containers-" + std::to_string(std::random_device()()));
        fs::create_directories(m_Folder);
        m_SavedKey = g_FirmwarePublicKey;
    }

    void TearDown() override
    {
        fs::remove_all(m_Folder);
        // Comparing data pointers catches a reassignment of the span, not a change in the bytes it
        // views. Restoring the span afterwards keeps one failing test from leaking the wrong key
        // into the next.
        EXPECT_EQ(g_FirmwarePublicKey.data(), m_SavedKey.data()) << "the program's key was left changed";
        g_FirmwarePublicKey = m_SavedKey;
    }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = m_Folder / name;
        // The temporary ofstream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> Container(const std::string& magic, const FirmwareSigningKey& key)
    {
        // Makes one section of 300 bytes of 0x5A, a trailer holding the writer's signed digest,
        // and a signature made with key. The magic decides which container format is written.
        FirmwareContainerWriter writer(magic);
        const std::vector<uint8_t> data(300, 0x5A);
        writer.AddSection(1, data).AddTrailer(writer.SignedDigest()).AddSignature(key);
        return writer.Bytes();
    }

    // The text the check fails with; "" when it passes.
    static std::string Failure(const fs::path& file, const std::vector<uint8_t>& key)
    {
        // Any std::exception becomes its what() text, so tests compare messages rather than
        // exception types.
        try
        {
            VerifyContainerFile(file, key);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "";
    }

    static inline std::optional<FirmwareSigningKey> s_Key;
    static inline std::optional<FirmwareSigningKey> s_Other;
    fs::path m_Folder;
    std::span<const uint8_t> m_SavedKey;
};

TEST_F(ContainerVerificationTest, ContainersSignedWithTheKeyPass)
{
    EXPECT_EQ(Failure(Write("pelvoro3-core.pvfw", Container("PVFW", *s_Key)), s_Key->PublicKey()), "");
    EXPECT_EQ(Failure(Write("zentrovac-core.ztfw", Container("ZTFW", *s_Key)), s_Key->PublicKey()), "");
}

// The key a container verifies with is exactly one key: one that only starts the bytes verifies nothing.
TEST_F(ContainerVerificationTest, AKeyFollowedByAByteVerifiesNothing)
{
    // Appending one zero byte gives a buffer that begins with the real key. The expected message
    // shows the reader rejects the whole buffer instead of using its key-sized prefix.
    std::vector<uint8_t> key = s_Key->PublicKey();
    key.push_back(0x00);
    const fs::path file = Write("pelvoro3-core.pvfw", Container("PVFW", *s_Key));
    EXPECT_EQ(Failure(file, key),
              file.string() + " does not verify with the configured firmware public key: An internal error occurred.");
}

TEST_F(ContainerVerificationTest, EveryOtherContainerFailsNamingTheFileAndTheReason)
{
    struct Case
    {
        const char* Name;
        fs::path File;
        std::string Reason;
    };
    std::vector<uint8_t> cut = Container("PVFW", *s_Key);
    // Dropping the last ten bytes damages only the signature; the section data before it is
    // untouched.
    cut.resize(cut.size() - 10);  // inside the signature
    const std::string notVerified = " does not verify with the configured firmware public key: ";
    // Cases with an empty Reason only need some failure naming the file, because their exact
    // message is not fixed here.
    const Case cases[] = {
        {"signed with another key", Write("a.pvfw", Container("PVFW", *s_Other)),
         notVerified + "The firmware file is invalid."},
        {"a hub container under the joystick's name", Write("b.pvfw", Container("ZTFW", *s_Key)),
         notVerified + "The firmware file is invalid."},
        {"cut short", Write("c.pvfw", cut), notVerified + "The firmware file is invalid."},
        {"missing", m_Folder / "d.pvfw", ""},
        {"not named as a container", Write("e.bin", Container("PVFW", *s_Key)), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string failure = Failure(c.File, s_Key->PublicKey());
        // Every failure, including a missing or misnamed file, must mention the full path.
        EXPECT_NE(failure.find(c.File.string()), std::string::npos) << failure;
        if (!c.Reason.empty())
        {
            EXPECT_EQ(failure, c.File.string() + c.Reason);
        }
        else
        {
            EXPECT_FALSE(failure.empty());
        }
    }
}

}  // namespace
