// Settings files through the real file dialog, typed on the keyboard, and a settings log copy that cannot be written.
#include "tests/x11/XProgramTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <initializer_list>
#include <utility>

namespace
{

class XSettingsFileTest : public XProgramTest
{
protected:
    // Settings files that set only the brightness, by name relative to the folder.
    static void WriteBrightnessFiles(const QTemporaryDir& files,
                                     std::initializer_list<std::pair<const char*, const char*>> brightnessByName)
    {
        for (const auto& [name, brightness] : brightnessByName)
        {
            QFile file(files.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral(R"({"Brightness": "%1"})").arg(QString::fromLatin1(brightness)).toUtf8());
        }
    }
};

// The real file dialog, driven from the keyboard: the file chosen without an extension is imported although one
// with the dialog's extension lies beside it; a pipe chosen next is refused at once in a message that names it.
TEST_F(XSettingsFileTest, ImportSettingsTakesTheFileChosenInTheRealDialog)
{
    QTemporaryDir files;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString chosen = write(QStringLiteral("backup"), R"({"Brightness": "33"})");
    write(QStringLiteral("backup.pelvoro"), R"({"Brightness": "66"})");
    const QString pipe = files.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    const long pid = program.Process().processId();
    auto brightness = [&] { return program.Command(QStringLiteral("setting Brightness")).value(0); };
    const QString before = brightness();

    ASSERT_NO_FATAL_FAILURE(ChooseInImportDialog(window, pid, chosen));
    Eventually([&] { return brightness() == QStringLiteral("setting\t33"); });
    EXPECT_EQ(brightness(), QStringLiteral("setting\t33")) << "was " << before.toStdString();

    ASSERT_NO_FATAL_FAILURE(ChooseInImportDialog(window, pid, pipe));
    const std::optional<XWindow> error = m_Server.WaitForWindow(QStringLiteral("Import Settings"), pid, WindowTimeout);
    ASSERT_TRUE(error) << "no message for the pipe";
    SettledImage(*error);
    SaveScreenshot(QStringLiteral("x11-import-pipe-refused"));
    m_Server.Focus(*error);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    EXPECT_EQ(brightness(), QStringLiteral("setting\t33"));
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A name typed without its extension where only the file with it exists imports that file, typed as a name in the
// dialog's folder and as a whole path. The real dialog checks the extended name, not the name as typed.
TEST_F(XSettingsFileTest, ANameTypedWithoutItsExtensionImportsTheFileWithIt)
{
    QTemporaryDir files;
    ASSERT_NO_FATAL_FAILURE(WriteBrightnessFiles(files, {{"only.pelvoro", "44"}, {"whole.pelvoro", "77"}}));
    const struct
    {
        QString Typed;
        QString Brightness;
    } cases[] = {
        {QStringLiteral("only"), QStringLiteral("44")},  // the dialog opens in the program's folder
        {files.filePath(QStringLiteral("whole")), QStringLiteral("77")},
    };

    EmulatedProgram program(m_Folders);
    program.Process().setWorkingDirectory(files.path());
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    auto brightness = [&] { return program.Command(QStringLiteral("setting Brightness")).value(0).section(u'\t', 1); };
    ASSERT_NE(brightness(), cases[0].Brightness);

    for (const auto& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE(ChooseInImportDialog(window, program.Process().processId(), c.Typed))
            << c.Typed.toStdString();
        Eventually([&] { return brightness() == c.Brightness; });
        EXPECT_EQ(brightness(), c.Brightness) << c.Typed.toStdString();
    }
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A folder typed with Return is entered with the name box emptied, so the file name typed next imports the file in
// it: a folder in the dialog's folder, a symbolic link to one as a whole path, and a folder that the name takes only
// with the extension. None is ever taken as the file.
TEST_F(XSettingsFileTest, AFileTypedAfterAFolderIsImportedFromThatFolder)
{
    QTemporaryDir files;
    QDir folder(files.path());
    for (const char* name : {"sub", "other", "fold.pelvoro"})
        ASSERT_TRUE(folder.mkpath(QString::fromLatin1(name)));
    ASSERT_TRUE(QFile::link(files.filePath(QStringLiteral("other")), files.filePath(QStringLiteral("link"))));
    ASSERT_NO_FATAL_FAILURE(WriteBrightnessFiles(
        files, {{"sub/inner.pelvoro", "41"}, {"other/inner.pelvoro", "42"}, {"fold.pelvoro/inner.pelvoro", "43"}}));
    const struct
    {
        QString Folder;
        QString Brightness;
    } cases[] = {
        {QStringLiteral("sub"), QStringLiteral("41")},  // the dialog opens in the program's folder
        {files.filePath(QStringLiteral("link")), QStringLiteral("42")},
        {files.filePath(QStringLiteral("fold")), QStringLiteral("43")},
    };

    EmulatedProgram program(m_Folders);
    program.Process().setWorkingDirectory(files.path());
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    const long pid = program.Process().processId();
    auto brightness = [&] { return program.Command(QStringLiteral("setting Brightness")).value(0).section(u'\t', 1); };
    ASSERT_NE(brightness(), cases[0].Brightness);

    for (const auto& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE(
            ChooseInFolderInFileDialog(window, pid, QStringLiteral("alt+i"), c.Folder, QStringLiteral("inner.pelvoro"),
                                       &c == cases ? QStringLiteral("x11-import-folder-entered") : QString()))
            << c.Folder.toStdString();
        Eventually([&] { return brightness() == c.Brightness; });
        EXPECT_EQ(brightness(), c.Brightness) << c.Folder.toStdString();
    }
    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

// A settings log copy that cannot be written, as the program shows it when the device has been read.
TEST_F(XSettingsFileTest, ALogCopyThatCannotBeWrittenIsExplainedInTheRealWindow)
{
    QTemporaryDir folders;
    for (const char* application : {"ostrelan", "ostrelan-emulated"})
    {
        QDir(folders.path()).mkpath(QStringLiteral("config/Halvorix"));
        QFile profile(
            folders.filePath(QStringLiteral("config/Halvorix/%1.conf").arg(QString::fromLatin1(application))));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Settings]\nLogSettings=1\n");
    }
    QFile blocker(folders.filePath(QStringLiteral("state")));  // a file where the copies' folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EmulatedProgram program(m_Folders);
    QProcessEnvironment environment = ProgramEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), blocker.fileName());
    program.Process().setProcessEnvironment(environment);
    ASSERT_TRUE(program.Start({"--device", "pv3"}));
    const std::optional<XWindow> message = m_Server.WaitForWindow(QStringLiteral("Apply Settings To Device"),
                                                                  program.Process().processId(), WindowTimeout);
    ASSERT_TRUE(message) << "no message about the log copy";
    SettledImage(*message);
    SaveScreenshot(QStringLiteral("x11-log-copy-refused"));
    m_Server.Focus(*message);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("Return")));
    program.Command(QStringLiteral("quit"));
}

// A settings file imported through the file dialog, one other field changed and applied, all with the keyboard: every
// time reaches the device as the file gave it, not a millisecond less.
TEST_F(XSettingsFileTest, TimesImportedAndAppliedWithAnotherEditReachTheDeviceUnchanged)
{
    const QString file = m_Folders.Runtime() + QStringLiteral("/Times.pelvoro");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"Version": "1",
 "Stick": {"GestureHoldTime": "1005", "RecenterTime": "1005", "EdgeActivationTime": "4007"},
 "SipAndPuff": {"IncompleteTime": "1005", "ResetTime": "1005", "ScrollHoldTime": "4007", "HelpGestureTime": "4007"}})");
    }
    const std::pair<const char*, int> times[] = {
        {"IncompleteTime", 1005}, {"ResetTime", 1005},          {"GestureHoldTime", 1005}, {"RecenterTime", 1005},
        {"ScrollHoldTime", 4007}, {"EdgeActivationTime", 4007}, {"HelpGestureTime", 4007},
    };

    EmulatedProgram program(m_Folders);
    const XWindow window = StartEmulated(program, {"--device", "pv3"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(DeviceRead(program.WaitForState(DeviceRead)));
    auto setting = [&](const char* field) {
        const QStringList lines = program.Command(QStringLiteral("setting %1").arg(QString::fromLatin1(field)));
        return lines.isEmpty() ? QString() : lines.back().section(u'\t', 1);
    };

    ASSERT_NO_FATAL_FAILURE(ChooseInImportDialog(window, program.Process().processId(), file));
    Eventually([&] { return setting("GestureHoldTime") == QStringLiteral("1005"); });
    ASSERT_EQ(setting("GestureHoldTime"), QStringLiteral("1005")) << "the import did not reach the device";

    // One other field: the brightness, then Apply.
    const QString brightness =
        setting("Brightness") == QStringLiteral("55") ? QStringLiteral("56") : QStringLiteral("55");
    m_Server.Focus(window);
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+b")));
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(m_Server.TypeText(brightness));
    ASSERT_TRUE(m_Server.PressKeys(QStringLiteral("alt+a")));
    Eventually([&] { return setting("Brightness") == brightness; });
    ASSERT_EQ(setting("Brightness"), brightness) << "Apply did not reach the device";

    for (const auto& [field, milliseconds] : times)
        EXPECT_EQ(setting(field), QString::number(milliseconds)) << field;

    program.Command(QStringLiteral("quit"));
    EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
