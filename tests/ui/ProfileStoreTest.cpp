// The user's profile: one INI file under the XDG config folder, readable by the user alone.
#include "platform/ui/ProfileStore.h"
#include "platform/ui/Wnd.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <ostream>

#include <sys/stat.h>

namespace
{

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test and restores the saved value
// afterwards, so profiles are written only there.
class ProfileStoreTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_Folder.isValid());
        // Saved here so that TearDown can write it back.
        m_Saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Folder.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_Saved); }

    static mode_t ModeOf(const std::string& path)
    {
        struct stat info{};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        // Only the permission bits are kept, e.g. a regular file's 0100600 gives 0600. A failed
        // stat is reported with its path and leaves info zeroed, which gives 0.
        return info.st_mode & 0777;
    }

    QTemporaryDir m_Folder;
    QByteArray m_Saved;
};

TEST_F(ProfileStoreTest, KeepsSectionsAndValuesInTheCompanysFolder)
{
    ProfileStore profile("Halvorix", "ostrelan");
    // The file lies at <XDG_CONFIG_HOME>/<first argument>/<second argument>.conf.
    EXPECT_EQ(profile.GetFilePath(), (m_Folder.path() + "/Halvorix/ostrelan.conf").toStdString());
    // A key that is not there reads as the default passed in.
    EXPECT_EQ(profile.GetProfileInt("Layout", "AreAllFeaturesVisible", 0), 0u);

    ASSERT_TRUE(profile.WriteProfileInt("Layout", "AreAllFeaturesVisible", 2));
    ASSERT_TRUE(profile.WriteProfileString("Production", "ApiKey", "key;with=odd chars"));
    // A second store over the same file sees what the first one wrote.
    ProfileStore again("Halvorix", "ostrelan");
    EXPECT_EQ(again.GetProfileInt("Layout", "AreAllFeaturesVisible", 0), 2u);
    EXPECT_EQ(again.GetProfileString("Production", "ApiKey"), "key;with=odd chars");
    EXPECT_EQ(again.GetProfileString("Production", "Missing", "none"), "none");
    // With only one argument, the file is named after ui::GetAppName().
    EXPECT_EQ(ProfileStore("Halvorix").GetFilePath(),
              (m_Folder.path() + "/Halvorix/" + ui::GetAppName() + ".conf").toStdString());

    QFile file(QString::fromStdString(profile.GetFilePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Layout]"));
    EXPECT_TRUE(text.contains("AreAllFeaturesVisible=2"));
}

TEST_F(ProfileStoreTest, AValueThatIsNotANumberReadsAsTheDefault)
{
    ProfileStore profile("Halvorix", "ostrelan");
    // Words, an empty value and trailing junk give the default 5. Blanks around a number are
    // allowed. "-1" reads as 4294967295, the same as the largest unsigned value.
    const std::pair<const char*, unsigned> cases[] = {
        {"abc", 5u}, {"", 5u}, {"12x", 5u}, {" 7 ", 7u}, {"4294967295", 4294967295u}, {"-1", 4294967295u},
    };
    for (const auto& [text, expected] : cases)
    {
        profile.WriteProfileString("Settings", "LogSettings", text);
        EXPECT_EQ(profile.GetProfileInt("Settings", "LogSettings", 5), expected) << text;
    }
}

TEST_F(ProfileStoreTest, TheFileAndItsFolderAreTheUsersAlone)
{
    ProfileStore profile("Halvorix", "ostrelan");
    ASSERT_TRUE(profile.WriteProfileString("Production", "ApiKey", "secret"));
    // The file is 0600 and the folder 0700 after a single write.
    EXPECT_EQ(ModeOf(profile.GetFilePath()), 0600u);
    EXPECT_EQ(ModeOf((m_Folder.path() + "/Halvorix").toStdString()), 0700u);

    // A file made readable by others (by hand) is closed again when next read.
    ::chmod(profile.GetFilePath().c_str(), 0644);
    // The read itself puts the permissions back, as the next check shows.
    EXPECT_EQ(profile.GetProfileString("Production", "ApiKey"), "secret");
    EXPECT_EQ(ModeOf(profile.GetFilePath()), 0600u);
}

struct HandEditedCase
{
    const char* Name;
    const char* Line;   // as written in the file
    const char* Value;  // as read back
};

// gtest prints only the case's name when a parameterised test fails.
void PrintTo(const HandEditedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HandEditedProfileTest : public ProfileStoreTest, public ::testing::WithParamInterface<HandEditedCase>
{
};

TEST_P(HandEditedProfileTest, ReadsTheValueAsWritten)
{
    ProfileStore profile("Halvorix", "ostrelan");
    // The first write creates the folder and the file, so the file can then be opened and
    // overwritten by hand.
    ASSERT_TRUE(profile.WriteProfileString("Layout", "Other", "1"));  // makes the folder
    QFile file(QString::fromStdString(profile.GetFilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The tested line sits inside [Production] between other entries, so the checks below also
    // show that it does not disturb its neighbours.
    file.write(QByteArray("[Layout]\nAreAllFeaturesVisible=1\n\n[Production]\n") + GetParam().Line +
               "\nOther=x\n");
    file.close();
    EXPECT_EQ(profile.GetProfileString("Production", "ApiKey", "none"), GetParam().Value);
    EXPECT_EQ(profile.GetProfileString("Production", "Other"), "x");
    EXPECT_EQ(profile.GetProfileInt("Layout", "AreAllFeaturesVisible", 0), 1u);
}

// Unquoted commas are kept as text, blanks around "=" and at the end are trimmed, surrounding
// quotes are removed, and a missing key gives the default.
const HandEditedCase HandEditedCases[] = {
    {"Plain", "ApiKey=pat123.abc", "pat123.abc"},
    {"UnquotedComma", "ApiKey=pat1,x2", "pat1,x2"},
    {"UnquotedCommas", "ApiKey=a,b,,c", "a,b,,c"},
    {"UnquotedCommaAndBlanks", "ApiKey = a, b ,c ", "a, b ,c"},
    {"QuotedComma", "ApiKey=\"a,b\"", "a,b"},
    {"Empty", "ApiKey=", ""},
    {"Missing", "Unrelated=1,2", "none"},
};

INSTANTIATE_TEST_SUITE_P(HandEdited, HandEditedProfileTest, ::testing::ValuesIn(HandEditedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProfileStoreTest, ANumberWrittenWithACommaIsNoNumber)
{
    ProfileStore profile("Halvorix", "ostrelan");
    ASSERT_TRUE(profile.WriteProfileString("Layout", "Other", "1"));
    QFile file(QString::fromStdString(profile.GetFilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Update]\nLastCheckTime=1,5\n");
    file.close();
    // "1,5" is not read as a number, so the default 3 comes back.
    EXPECT_EQ(profile.GetProfileInt("Update", "LastCheckTime", 3), 3u);
}

}  // namespace
