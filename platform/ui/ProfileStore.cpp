/*
 * Reads and writes INI-format settings files through QSettings, keyed "section/entry", so the
 * section becomes the INI group. The file path is either given or built as
 * company/application.conf under the user's generic config location. Every read and write first
 * restricts the folder and the file to their owner. Strings are read through ValueText, which
 * rereads the file by hand when QSettings has split an unquoted comma value into a list. Integers
 * are stored as decimal text and read back as unsigned.
 */
#include "platform/ui/ProfileStore.h"

#include "platform/ui/Wnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <limits>

namespace
{

// For example, section "Window" and entry "Left" give "Window/Left".
QString Key(const std::string& section, const std::string& entry)
{
    return QString::fromStdString(section) + u'/' + QString::fromStdString(entry);
}

// The value of the entry as the file has it, blanks around it removed; null when the file has no such entry.
QString RawValue(const QString& path, const std::string& section, const std::string& entry)
{
    // A file that cannot be opened gives a null string, which ValueText tells apart from a found
    // empty value.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString wantedSection = QString::fromStdString(section);
    const QString wantedEntry = QString::fromStdString(entry);
    bool inSection = false;
    while (!file.atEnd())
    {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A bracketed line switches sections; entries count only inside the wanted section, and
        // the first match wins.
        if (line.startsWith(u'[') && line.endsWith(u']'))
        {
            inSection = line.mid(1, line.size() - 2).trimmed() == wantedSection;
            continue;
        }
        // equals > 0 skips lines without '=' and lines that start with it.
        qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && line.left(equals).trimmed() == wantedEntry)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

// A value as a string. QSettings reads an unquoted value with commas (as a hand-edited file may hold) as a list of
// strings; such a value is read as written.
QString ValueText(const QSettings& settings, const QString& path, const std::string& section, const std::string& entry)
{
    QVariant value = settings.value(Key(section, entry));
    if (value.typeId() == QMetaType::QStringList)
    {
        QString raw = RawValue(path, section, entry);
        // If the scan finds nothing, the list is joined back with commas, e.g. {"a","b"} gives
        // "a,b".
        return raw.isNull() ? value.toStringList().join(u',') : raw;
    }
    return value.toString();
}

}  // namespace

ProfileStore::ProfileStore(const std::string& company, const std::string& application)
    : m_FilePath((QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
                  QString::fromStdString(company) + u'/' + QString::fromStdString(application) +
                  QStringLiteral(".conf"))
                     .toStdString())
{
}

ProfileStore::ProfileStore(const char* company) : ProfileStore(company, ui::GetAppName().toStdString())
{
}

ProfileStore::ProfileStore(std::string filePath) : m_FilePath(std::move(filePath))
{
}

void ProfileStore::RestrictAccess(bool create) const
{
    QString path = QString::fromStdString(m_FilePath);
    QDir folder = QFileInfo(path).absoluteDir();
    // Without create, a missing folder is left alone; with create it is made first. Failures of
    // the permission calls are not reported.
    if (!folder.exists() && (!create || !folder.mkpath(QStringLiteral("."))))
        return;
    QFile::setPermissions(folder.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

unsigned int ProfileStore::GetProfileInt(const std::string& section, const std::string& entry,
                                         int defaultValue) const
{
    RestrictAccess(false);
    QSettings settings(QString::fromStdString(m_FilePath), QSettings::IniFormat);
    QVariant value = settings.value(Key(section, entry));
    // An absent entry gives the default without touching the file by hand.
    if (!value.isValid())
        return unsigned(defaultValue);
    bool ok = false;
    qlonglong number =
        ValueText(settings, QString::fromStdString(m_FilePath), section, entry).trimmed().toLongLong(&ok);
    // Text from INT_MIN to UINT_MAX is accepted, and negative values wrap: "-1" returns
    // 4294967295. Values such as "abc" or "5000000000" return the default.
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<unsigned>::max())
        return unsigned(defaultValue);
    return unsigned(number);
}

bool ProfileStore::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return WriteProfileString(section, entry, std::to_string(value));
}

std::string ProfileStore::GetProfileString(const std::string& section, const std::string& entry,
                                           const std::string& defaultValue) const
{
    RestrictAccess(false);
    QSettings settings(QString::fromStdString(m_FilePath), QSettings::IniFormat);
    // An entry that is present but empty returns "", not the default.
    if (!settings.contains(Key(section, entry)))
        return defaultValue;
    return ValueText(settings, QString::fromStdString(m_FilePath), section, entry).toStdString();
}

bool ProfileStore::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    RestrictAccess(true);
    {
        // The settings object lives in its own scope, so it is destroyed before the second
        // RestrictAccess runs.
        QSettings settings(QString::fromStdString(m_FilePath), QSettings::IniFormat);
        settings.setValue(Key(section, entry), QString::fromStdString(value));
        // sync writes now so that status reports a failed write; on failure the second
        // RestrictAccess is skipped.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // The file may exist only after the sync, so its owner-only permissions can be set only now.
    RestrictAccess(true);
    return true;
}
