// Remote-control signal files: bounded in size, never waiting on what is no regular file, and taken byte for byte
// up to the first zero byte.
#include "model/SignalFile.h"
#include "tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// FolderTest supplies m_Folder and Write, which puts a file with the given content in that folder
// and returns its path.
class SignalFileTest : public FolderTest
{
};

struct BytesCase
{
    // Used as the instance name, so it must follow gtest's rules for parameter names: letters,
    // digits and underscores only.
    const char* Name;
    std::string Bytes;
    std::string Text;
};

class SignalTextTest : public ::testing::TestWithParam<BytesCase>
{
};

TEST_P(SignalTextTest, KeepsEveryCharacterUpToTheFirstZeroByte)
{
    EXPECT_EQ(SignalTextFromBytes(GetParam().Bytes), GetParam().Text);
}

// The zero-byte cases build strings with an explicit length, since a literal would stop at its \0.
// For example, "0001\0 0002" is 10 bytes and only "0001" survives. In the malformed case, the
// cut-off \xC3 before '(' and the lone \xFF each become the three bytes of U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    SignalFile, SignalTextTest,
    ::testing::Values(BytesCase{"Words", "0000 006D 0022", "0000 006D 0022"},
                      BytesCase{"LineBreaksStay", "0000 006D\r\n0022\n", "0000 006D\r\n0022\n"},
                      BytesCase{"EndsAtZeroByte", std::string("0001\0 0002", 10), "0001"},
                      BytesCase{"LeadingZeroByte", std::string("\0 0001", 6), ""},
                      BytesCase{"MalformedUtf8Replaced", "00\xC3(01\xFF", "00\xEF\xBF\xBD(01\xEF\xBF\xBD"},
                      BytesCase{"ControlCharactersStay", "\x01\x1B\x7F", "\x01\x1B\x7F"},
                      BytesCase{"Utf8Stays", "Lautst\xC3\xA4rke", "Lautst\xC3\xA4rke"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SignalFileTest, ReadsTheWholeFile)
{
    const SignalFile file = ReadSignalFileText(Write("tv.txt", "0000 006D 0022 0002\r\n0155 00AA\r\n"));
    EXPECT_EQ(file.Status, SignalFileStatus::Read);
    EXPECT_EQ(file.Text, "0000 006D 0022 0002\r\n0155 00AA\r\n");
}

TEST_F(SignalFileTest, AnEmptyFileReadsAsEmptyText)
{
    const SignalFile file = ReadSignalFileText(Write("empty.txt", ""));
    EXPECT_EQ(file.Status, SignalFileStatus::Read);
    EXPECT_EQ(file.Text, "");
}

TEST_F(SignalFileTest, OneMebibyteIsReadAndOneByteMoreIsTooLarge)
{
    // The bound is inclusive: exactly g_MaxSignalFileSize bytes is read in full, and one byte more
    // gives TooLarge with no text at all.
    const std::string largest(g_MaxSignalFileSize, 'A');
    const SignalFile read = ReadSignalFileText(Write("largest.txt", largest));
    EXPECT_EQ(read.Status, SignalFileStatus::Read);
    EXPECT_EQ(read.Text.size(), g_MaxSignalFileSize);

    const SignalFile refused = ReadSignalFileText(Write("larger.txt", largest + "A"));
    EXPECT_EQ(refused.Status, SignalFileStatus::TooLarge);
    EXPECT_TRUE(refused.Text.empty());
}

TEST_F(SignalFileTest, WhatCannotBeReadGivesNoText)
{
    EXPECT_EQ(ReadSignalFileText(m_Folder / "missing.txt").Status, SignalFileStatus::CannotRead);
    // The folder itself is a directory, not a regular file, and the empty path names nothing, so
    // both give CannotRead.
    EXPECT_EQ(ReadSignalFileText(m_Folder).Status, SignalFileStatus::CannotRead);
    EXPECT_EQ(ReadSignalFileText("").Status, SignalFileStatus::CannotRead);
    // A device that never ends is no signal file.
    const SignalFile zeros = ReadSignalFileText("/dev/zero");
    // /dev/zero is no regular file, so it is refused outright rather than read up to the size
    // bound.
    EXPECT_EQ(zeros.Status, SignalFileStatus::CannotRead);
    EXPECT_TRUE(zeros.Text.empty());
}

TEST_F(SignalFileTest, APipeWithoutWriterIsRefusedWithoutWaiting)
{
    const fs::path pipe = m_Folder / "pipe.txt";
    // POSIX opening of a FIFO for reading with no writer blocks until a writer appears, so this
    // passes only if the read refuses such paths before opening them in blocking mode.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Blocking here would hang the test.
    EXPECT_EQ(ReadSignalFileText(pipe).Status, SignalFileStatus::CannotRead);
}

TEST_F(SignalFileTest, AFileTheUserMayNotReadGivesNoText)
{
    // Root bypasses permission bits, so the refusal can only be seen by another user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const fs::path path = Write("secret.txt", "0001");
    // Clearing every permission bit makes opening for reading fail for the owner.
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(ReadSignalFileText(path).Status, SignalFileStatus::CannotRead);
}

TEST_F(SignalFileTest, ASymbolicLinkToAFileIsFollowed)
{
    const fs::path target = Write("target.txt", "0001 0002");
    const fs::path link = m_Folder / "link.txt";
    // The link points at the regular file, and the read goes through it to the target's content.
    fs::create_symlink(target, link);
    EXPECT_EQ(ReadSignalFileText(link).Text, "0001 0002");
}

}  // namespace
