/*
 * Builds the folder and file names for settings log copies, writes one from the global settings,
 * and words the message shown when that fails. WriteSettingsLogCopy joins SettingsLogFolder, which
 * picks the state folder and creates it on demand, with SettingsLogFileName, which filters the
 * serial number and stamps the local time to the millisecond. The failure text tells a FileError
 * apart from any other exception.
 */
#include "app/SettingsLog.h"

#include "app/TextConversion.h"
#include "device/DeviceState.h"
#include "model/ChosenFile.h"
#include "model/DeviceSettings.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{

bool IsSafeFileNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string SettingsLogFileName(std::string_view serialNumber, const QDateTime& localTime, char kind)
{
    std::string serial;
    for (char c : serialNumber)
    {
        // Other characters are dropped, not replaced, so a serial such as "A/../B" gives "AB",
        // with no separator or dot left.
        if (IsSafeFileNameCharacter(c))
            serial += c;
    }
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    char stamp[64];
    // For four-digit years the stamp is 34 characters (blank, date, blank, time with milliseconds,
    // blank, kind, extension), well within 64; snprintf cuts anything longer.
    std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d-%02d-%02d-%03d %c.pelvoro", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second(), time.msec(), kind);
    return serial + stamp;
}

std::filesystem::path SettingsLogFolder()
{
    std::filesystem::path state;
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME is used; an unset, empty or relative one falls back to
    // .local/state under the home folder.
    if (stateHome && stateHome[0] == '/')
        state = stateHome;
    else
        state = std::filesystem::path(QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
                                          .toStdString()) /
                ".local" / "state";
    std::filesystem::path folder = state / "Halvorix" / "ostrelan" / "settings-log";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
    {
        // Failures go into error and are not reported here; permissions are set only when the
        // folder was not already a directory.
        std::filesystem::create_directories(folder, error);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    return folder;
}

std::filesystem::path WriteSettingsLogCopy(char kind)
{
    std::filesystem::path path =
        SettingsLogFolder() / SettingsLogFileName(g_SerialNumber, QDateTime::currentDateTime(), kind);
    g_Settings.Save(path);
    return path;
}

QString SettingsLogFailureText(const std::exception& failure)
{
    // Shown before the settings go to the device: it must not read as though they had not.
    const QString unaffected = QStringLiteral("\n\nOnly the copy is missing; the settings themselves are not affected.");
    // A FileError carries a path and a cause, so both are named; any other exception shows only
    // its what() text.
    if (const auto* file = dynamic_cast<const FileError*>(&failure))
        return QStringLiteral("The settings log copy \"%1\" could not be written: %2.")
                   .arg(QFile::decodeName(file->Path().c_str()), FromAnsi(file->Cause())) +
               unaffected;
    return QStringLiteral("The settings log copy could not be written: %1").arg(FromAnsi(failure.what())) + unaffected;
}
