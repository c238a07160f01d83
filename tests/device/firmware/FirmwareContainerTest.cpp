/*
 * Tests of ReadFirmwareContainer, the reader that checks a firmware container's magic, sections,
 * trailer and signature. Each container is built with FirmwareContainerWriter and signed by a key
 * generated once for the suite. SetUp points g_FirmwarePublicKey at that key's public half, and
 * TearDown restores the previous value. Failures are compared by their exception text, so a file
 * that is merely broken ("invalid") is kept apart from a key that cannot be imported ("internal
 * error"). One case runs the reader in a forked child whose address space is capped with
 * RLIMIT_AS.
 */
#include "device/firmware/Crypto.h"
#include "device/firmware/EccPublicKey.h"
#include "device/firmware/FirmwareContainer.h"
#include "tests/support/TestSupport.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"
#include "tools/firmware-image/FirmwareSigningKey.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace
{

constexpr std::size_t kMagicSize = 4;
// Nine bytes: one type byte, a four-byte Id and a four-byte length, as the offsets below assume.
constexpr std::size_t kSectionHeaderSize = 9;  // type, Id, Length

// Distinct, non-constant bytes, so a swapped or shifted byte shows: Pattern(3, 1) is 1, 8, 15, and
// larger values wrap modulo 256.
std::vector<uint8_t> Pattern(std::size_t size, uint8_t start)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(start + i * 7);
    return bytes;
}

std::vector<uint8_t> LittleEndian32(uint32_t value)
{
    // Least significant byte first: 0x80000000 becomes 00 00 00 80.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

const std::vector<FirmwareSection> kSections{
    {0x11223344, Pattern(300, 1)},
    {0x00000002, Pattern(2, 50)},
    {0xA0B0C0D0, Pattern(60, 99)},
};
const std::vector<uint8_t> kTrailer = Pattern(20, 200);

// The bytes of this process's mappings, reserved ones included: what RLIMIT_AS counts.
std::optional<rlim_t> AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    if (!(statm >> pages))
        return std::nullopt;
    // The first field of statm is the total size in pages, so 1000 pages of 4096 bytes gives
    // 4,096,000.
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// What the other end writes into the pipe until it closes it, or until the deadline.
std::string ReadUntilClosed(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string text;
    for (;;)
    {
        // Rounded up, so 0.3 ms left becomes a 1 ms poll instead of a 0 ms poll that would return
        // at once and end the read early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return text;
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        // A signal woke poll before any data came; the deadline is checked again on the next turn.
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the deadline passed with nothing to read.
        if (ready <= 0)
            return text;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // Zero is end of file: every write end is closed, which happens when the child exits.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Offsets in the container that ThreeSections writes.
constexpr std::size_t kFirstIdAt = kMagicSize + 1;
// After the magic and the first header: 4 + 9 = 13.
constexpr std::size_t kFirstDataAt = kMagicSize + kSectionHeaderSize;
// 13 + 300 + 9 + 2 + 9 = 333: past the first section's data, the second section (header and 2
// bytes) and the third section's header.
constexpr std::size_t kThirdDataAt = kFirstDataAt + 300 + kSectionHeaderSize + 2 + kSectionHeaderSize;
// 333 + 60 + 1 = 394: after the third section's 60 bytes and the trailer record's single type
// byte.
constexpr std::size_t kTrailerAt = kThirdDataAt + 60 + 1;

// Verification runs against a key made for this suite, never the build's key.
class FirmwareContainerTest : public GlobalStateTest
{
protected:
    static void SetUpTestSuite()
    {
        InitCryptography();
        s_Key.emplace(FirmwareSigningKey::Generate());
        s_PublicKey = s_Key->PublicKey();
    }

    void SetUp() override
    {
        GlobalStateTest::SetUp();
        // m_SavedKey is a span, so s_PublicKey, which it comes to view, has to outlive every test;
        // it is a static member for that reason.
        m_SavedKey = g_FirmwarePublicKey;
        g_FirmwarePublicKey = s_PublicKey;
    }

    void TearDown() override
    {
        g_FirmwarePublicKey = m_SavedKey;
        GlobalStateTest::TearDown();
    }

    static FirmwareContainerWriter SectionsOnly(std::string_view magic = "PVFW")
    {
        FirmwareContainerWriter writer(magic);
        for (const FirmwareSection& section : kSections)
            writer.AddSection(section.Id, section.Data);
        return writer;
    }

    static std::vector<uint8_t> ThreeSections(std::string_view magic = "PVFW")
    {
        FirmwareContainerWriter writer = SectionsOnly(magic);
        // The trailer comes after the sections and before the signature.
        writer.AddTrailer(kTrailer).AddSignature(*s_Key);
        return writer.Bytes();
    }

    static std::vector<FirmwareSection> Read(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& trailer,
                                             const std::string& magic = "PVFW")
    {
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        return ReadFirmwareContainer(stream, magic, trailer);
    }

    static std::string InvalidMessage(const std::vector<uint8_t>& bytes, const std::string& magic = "PVFW")
    {
        std::vector<uint8_t> trailer;
        try
        {
            Read(bytes, trailer, magic);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        // A fixed word for success, so a test can expect either outcome as text.
        return "accepted";
    }

    // InvalidMessage from a child process whose address space may grow by only kChildHeadroom. The limit counts from
    // what the process already holds, which in a sanitized build is terabytes of reserved shadow memory, so it bites
    // the same in both builds: a larger allocation fails (the sanitizer ends the child instead of throwing).
    static std::string InvalidMessageWithLittleMemory(const std::vector<uint8_t>& bytes)
    {
        // 256 MiB above what the process already holds.
        constexpr rlim_t kChildHeadroom = 256u << 20;
        const std::optional<rlim_t> held = AddressSpaceInUse();
        if (!held)
            return "the address space in use is unknown";
        int ends[2];
        // O_CLOEXEC keeps both ends from leaking into programs that other threads might start.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return "no pipe";
        const pid_t child = fork();
        if (child == 0)
        {
            // The child only writes, so it closes its read end.
            close(ends[0]);
            std::string answer;
            const rlimit limit{*held + kChildHeadroom, RLIM_INFINITY};
            // Only the soft limit is lowered; the hard limit stays unlimited.
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                answer = "the limit could not be set";
            else if (void* room = mmap(nullptr, 2 * kChildHeadroom, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                     room != MAP_FAILED)
                answer = "the limit does not hold";
            else
                answer = InvalidMessage(bytes);
            // Even a failure to set or confirm the limit is sent as text, so the parent shows it
            // instead of a plain wrong answer.
            const ssize_t written = write(ends[1], answer.data(), answer.size());
            // _exit skips the atexit handlers and destructors of the copied test process; status 1
            // tells the parent the answer was cut.
            _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
        }
        // The parent must drop its write end, or ReadUntilClosed would never see end of file and
        // would always wait out the deadline.
        close(ends[1]);
        if (child < 0)
        {
            close(ends[0]);
            return "no child process";
        }
        // One ten-second deadline covers both the read and the wait for the child.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string answer = ReadUntilClosed(ends[0], deadline);
        close(ends[0]);
        int status = 0;
        // Poll with WNOHANG, so a child that has closed its pipe but has not yet exited cannot
        // hold the test past the deadline.
        while (waitpid(child, &status, WNOHANG) != child)
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                kill(child, SIGKILL);
                // The blocking wait after SIGKILL reaps the child so no zombie remains.
                waitpid(child, &status, 0);
                return "the child did not end within 10 s: " + answer;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (WIFSIGNALED(status))
            return "the child ended by signal " + std::to_string(WTERMSIG(status)) + ": " + answer;
        if (WEXITSTATUS(status) != 0)  // a sanitizer's report on standard error says why
            return "the child ended with status " + std::to_string(WEXITSTATUS(status)) + ": " + answer;
        return answer;
    }

    static inline std::optional<FirmwareSigningKey> s_Key;
    static inline std::vector<uint8_t> s_PublicKey;

private:
    std::span<const uint8_t> m_SavedKey;
};

TEST_F(FirmwareContainerTest, ReturnsTheSectionsInFileOrderWithTheTrailer)
{
    std::vector<uint8_t> trailer;
    const auto sections = Read(ThreeSections(), trailer);

    ASSERT_EQ(sections.size(), kSections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ(sections[i].Id, kSections[i].Id) << "section " << i;
        EXPECT_EQ(sections[i].Data, kSections[i].Data) << "section " << i;
    }
    EXPECT_EQ(trailer, kTrailer);
}

TEST_F(FirmwareContainerTest, AcceptsUnusualButSoundContainers)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<uint8_t>()> build;
        std::size_t sections;
        bool hasTrailer;
        std::string magic = "PVFW";
    };
    const Case cases[] = {
        {"ZTFW magic", [] { return ThreeSections("ZTFW"); }, 3, true, "ZTFW"},
        {"bytes after the signature",
         [] {
             auto bytes = ThreeSections();
             const std::vector<uint8_t> junk{7, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
             bytes.insert(bytes.end(), junk.begin(), junk.end());
             return bytes;
         },
         3, true},
        {"an empty section",
         [] {
             FirmwareContainerWriter writer("PVFW");
             writer.AddSection(5, {}).AddSection(6, Pattern(10, 3)).AddSignature(*s_Key);
             return writer.Bytes();
         },
         2, false},
        {"no sections at all", [] { return FirmwareContainerWriter("PVFW").AddSignature(*s_Key).Bytes(); }, 0,
         false},
        {"trailer before the sections",
         [] {
             FirmwareContainerWriter writer("PVFW");
             writer.AddTrailer(kTrailer).AddSection(9, Pattern(33, 1)).AddSignature(*s_Key);
             return writer.Bytes();
         },
         1, true},
        {"two trailers: the last one counts",
         [] {
             FirmwareContainerWriter writer("PVFW");
             writer.AddTrailer(Pattern(20, 7)).AddSection(9, Pattern(33, 1)).AddTrailer(kTrailer).AddSignature(*s_Key);
             return writer.Bytes();
         },
         1, true},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> untouched{0xEE};
        // A sentinel value: cases without a trailer must leave the argument exactly as it was.
        std::vector<uint8_t> trailer = untouched;
        std::vector<FirmwareSection> sections;
        // ASSERT stops at the first case that throws, since the checks after it would say nothing.
        ASSERT_NO_THROW(sections = Read(c.build(), trailer, c.magic)) << c.name;
        EXPECT_EQ(sections.size(), c.sections) << c.name;
        EXPECT_EQ(trailer, c.hasTrailer ? kTrailer : untouched) << c.name;
    }
}

TEST_F(FirmwareContainerTest, AChangedTrailerByteIsNotCoveredBySignature)
{
    auto bytes = ThreeSections();
    // Offset 397, the fourth trailer byte. The file is still accepted, because the trailer lies
    // outside the signed digest, and the flipped byte is what comes back.
    bytes[kTrailerAt + 3] ^= 0x40;
    std::vector<uint8_t> trailer;
    ASSERT_NO_THROW(Read(bytes, trailer));
    auto expected = kTrailer;
    expected[3] ^= 0x40;
    EXPECT_EQ(trailer, expected);
}

TEST_F(FirmwareContainerTest, RejectsInvalidContainers)
{
    const std::string invalid = "The firmware file is invalid.";
    // Flips the lowest bit of one byte in an otherwise sound container.
    const auto flipped = [](std::size_t at) {
        auto bytes = ThreeSections();
        bytes[at] ^= 0x01;
        return bytes;
    };
    // Writes the record exactly as given, without the writer signing anything.
    const auto withSignature = [](std::vector<uint8_t> signature) {
        FirmwareContainerWriter writer = SectionsOnly();
        writer.AddTrailer(kTrailer).AddSignatureRecord(signature);
        return writer.Bytes();
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expectedMagic = "PVFW";
    };
    const Case cases[] = {
        {"payload byte of the first section", flipped(kFirstDataAt + 150)},
        {"last payload byte of the third section", flipped(kThirdDataAt + 59)},
        {"Id byte of the first section", flipped(kFirstIdAt)},
        {"Id byte of the first section, high end", flipped(kFirstIdAt + 3)},
        {"magic of the other family", ThreeSections("ZTFW")},
        {"expected magic too short", ThreeSections(), "PVF"},
        {"expected magic too long", ThreeSections(), "PVFWX"},
        {"record type 4", [] {
             auto bytes = SectionsOnly().AddBytes(std::vector<uint8_t>{4}).AddSignature(*s_Key).Bytes();
             return bytes;
         }()},
        {"record type 0 right after the magic", FirmwareContainerWriter("PVFW").AddBytes(std::vector<uint8_t>{0}).Bytes()},
        {"signature of 65 bytes", withSignature(std::vector<uint8_t>(65, 0x30))},
        {"signature of 0 bytes", withSignature({})},
        {"signature that is not DER", withSignature(Pattern(46, 0x11))},
        {"signature by another key", withSignature(FirmwareSigningKey::Generate().Sign(SectionsOnly().SignedDigest()))},
        {"signature over other sections", withSignature(s_Key->Sign(FirmwareContainerWriter("PVFW").SignedDigest()))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvalidMessage(c.bytes, c.expectedMagic), invalid) << c.name;
}

// A section's length is checked before anything is allocated for it: 0xFFFFFFFF would otherwise take and zero 4 GiB
// before the read fails, or end in std::bad_alloc. The reader runs with little room to grow, so memory decides nothing.
TEST_F(FirmwareContainerTest, ASectionLongerThanTheFileIsInvalidBeforeItIsAllocated)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> before;  // the container up to the section's length
        uint32_t length;
    };
    // Nine bytes before the length; with the four length bytes appended below, the file is 13
    // bytes.
    const std::vector<uint8_t> magicAndHeader{'P', 'V', 'F', 'W', 1, 0, 0, 0, 7};
    std::vector<uint8_t> afterSections = SectionsOnly().Bytes();
    // The same five bytes after three real sections, so the length is read deep in the file.
    afterSections.insert(afterSections.end(), {1, 0, 0, 0, 7});
    const Case cases[] = {
        {"13 bytes, length 0xFFFFFFFF", magicAndHeader, 0xFFFFFFFFu},
        {"after three sections, length 0x80000000", afterSections, 0x80000000u},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.before;
        const auto lengthBytes = LittleEndian32(c.length);
        bytes.insert(bytes.end(), lengthBytes.begin(), lengthBytes.end());
        // Under the child's limit, allocating first would fail or end the child instead of
        // returning this message.
        EXPECT_EQ(InvalidMessageWithLittleMemory(bytes), "The firmware file is invalid.") << c.name;
    }
}

TEST_F(FirmwareContainerTest, AWrongMagicStopsBeforeAnySectionIsRead)
{
    const auto bytes = ThreeSections("ZTFW");
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> trailer;
    EXPECT_THROW(ReadFirmwareContainer(stream, "PVFW", trailer), std::runtime_error);
    // Position 4 shows the reader consumed only the magic before refusing.
    EXPECT_EQ(stream.tellg(), std::streampos(kMagicSize));
}

TEST_F(FirmwareContainerTest, EveryCutOffContainerIsInvalid)
{
    const auto bytes = ThreeSections();
    // Every prefix from 0 bytes up to one byte short, the empty file included.
    for (std::size_t size = 0; size < bytes.size(); ++size)
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(InvalidMessage(cut), "The firmware file is invalid.") << "cut at " << size;
    }
}

TEST_F(FirmwareContainerTest, TheTrailerArgumentChangesOnlyForAVerifiedContainer)
{
    const std::vector<uint8_t> untouched{1, 2, 3};

    auto bad = ThreeSections();
    // One payload byte damaged, so the signature check fails.
    bad[kFirstDataAt] ^= 0xFF;
    std::vector<uint8_t> trailer = untouched;
    EXPECT_THROW(Read(bad, trailer), std::runtime_error);
    EXPECT_EQ(trailer, untouched);

    auto cut = ThreeSections();
    // Only the last byte is missing, so the container is cut inside its signature.
    cut.pop_back();
    EXPECT_THROW(Read(cut, trailer), std::runtime_error);
    EXPECT_EQ(trailer, untouched);
}

TEST_F(FirmwareContainerTest, AStreamCanBeReadAgainAfterAFailedAttempt)
{
    const auto bytes = ThreeSections();
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // The failbit is set before the first call, and the same stream is read twice; both calls must
    // return three sections, so the reader depends on neither the stream's state nor its position.
    stream.setstate(std::ios::failbit);  // as an earlier attempt may leave it
    std::vector<uint8_t> trailer;
    EXPECT_EQ(ReadFirmwareContainer(stream, "PVFW", trailer).size(), 3u);
    EXPECT_EQ(ReadFirmwareContainer(stream, "PVFW", trailer).size(), 3u);
}

TEST_F(FirmwareContainerTest, AKeyThatCannotBeImportedIsAnInternalError)
{
    // The library alone would import the last three as the suite's key: they start with it.
    std::vector<uint8_t> keyAndZero = s_PublicKey;
    keyAndZero.push_back(0x00);
    std::vector<uint8_t> keyAndLineBreak = s_PublicKey;
    keyAndLineBreak.push_back('\n');
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Key;
    };
    const Case cases[] = {
        {"garbage", Pattern(53, 0x42)},
        {"no bytes", {}},
        {"the key and a zero byte", keyAndZero},
        {"the key and a line break", keyAndLineBreak},
        {"the private key", s_Key->PrivateKey()},
    };
    for (const Case& c : cases)
    {
        // TearDown restores the saved key, even though this span points into the local cases
        // array.
        g_FirmwarePublicKey = c.Key;
        // A key that fails to import is an internal error, not a fault of the file.
        EXPECT_EQ(InvalidMessage(ThreeSections()), "An internal error occurred.") << c.Name;
    }
}

// The library verifies a signature followed by stray bytes, so the record's length limit alone decides here.
TEST_F(FirmwareContainerTest, ASignatureRecordLongerThan64BytesIsInvalidEvenWhenItsSignatureVerifies)
{
    const FirmwareContainerWriter signedPart = SectionsOnly();
    const std::vector<uint8_t> signature = s_Key->Sign(signedPart.SignedDigest());
    // 64 is the largest record accepted; 65 is one byte over.
    for (const std::size_t recordSize : {64u, 65u})
    {
        std::vector<uint8_t> record = signature;
        // Pads the signature with 0x5A up to the record size.
        record.resize(recordSize, 0x5A);
        // Confirms that the library alone accepts the padded record, so the outcome below comes
        // from the length check alone.
        ASSERT_TRUE(EccPublicKey(s_PublicKey).Verifies(record, signedPart.SignedDigest())) << recordSize;

        FirmwareContainerWriter writer = SectionsOnly();
        writer.AddTrailer(kTrailer).AddSignatureRecord(record);
        EXPECT_EQ(InvalidMessage(writer.Bytes()), recordSize <= 64 ? "accepted" : "The firmware file is invalid.")
            << recordSize;
    }
}

}  // namespace
