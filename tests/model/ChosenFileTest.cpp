// The one reader of files the user chose: a regular file read whole up to its limit; anything else refused at once
// with the file's name and the system's reason.
#include "model/ChosenFile.h"
#include "tests/support/FolderTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

class ChosenFileTest : public FolderTest
{
protected:
    // The message of the refusal, or "read" when the file was read.
    static std::string Refusal(const fs::path& path, std::size_t limit)
    {
        try
        {
            ReadChosenFile(path, limit);
            return "read";
        }
        catch (const FileError& error)
        {
            EXPECT_EQ(error.Path(), path);
            return error.what();
        }
    }
};

TEST_F(ChosenFileTest, ReadsARegularFileUpToItsLimitByteForByte)
{
    std::string bytes(1000, 'x');
    // The first five bytes hold a NUL, a carriage return and a line feed, so an equal result shows
    // nothing was translated or cut off at the NUL.
    bytes.replace(0, 5, std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadChosenFile(Write("exact", bytes), bytes.size()), bytes);
    EXPECT_EQ(ReadChosenFile(Write("empty", ""), 10), "");

    try
    {
        // A file one byte over the limit is refused with FileTooLargeError, whose message states
        // the limit in bytes.
        ReadChosenFile(Write("larger", bytes + 'y'), bytes.size());
        ADD_FAILURE() << "read a file over its limit";
    }
    catch (const FileTooLargeError& error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "The file \"" + (m_Folder / "larger").string() + "\" could not be read: File too large (more than "
                  "1000 bytes).");
    }
}

TEST_F(ChosenFileTest, RefusesWhatIsNoRegularFileAtOnceNamingItAndTheReason)
{
    const fs::path pipe = m_Folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path sparse = Write("sparse", "");
    // This file must be refused on its recorded size alone; reading it would break the one-second
    // bound checked below.
    fs::resize_file(sparse, (std::size_t(3) << 30) + 1);  // three gigabytes and a byte, no disk used
    const std::pair<fs::path, std::string> cases[] = {
        {m_Folder / "missing", "No such file or directory"},
        {m_Folder, "Is a directory"},
        {pipe, "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {sparse, "File too large (more than 4 MiB)"},
    };
    for (const auto& [path, cause] : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Refusal(path, std::size_t(4) << 20),
                  "The file \"" + path.string() + "\" could not be read: " + cause + ".");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
    }
}

TEST_F(ChosenFileTest, AFileTheUserMayNotReadSaysPermissionDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, who may read every file: no file can be unreadable here";
    const fs::path path = Write("secret", "x");
    // With every permission removed, opening fails for any user but root, which is why root skips
    // this test.
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(Refusal(path, 10), "The file \"" + path.string() + "\" could not be read: Permission denied.");
}

}  // namespace
