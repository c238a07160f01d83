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

QString Key(const std::string& section, const std::string& entry)
{
    return QString::fromStdString(section) + u'/' + QString::fromStdString(entry);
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
    if (!value.isValid())
        return unsigned(defaultValue);
    bool ok = false;
    qlonglong number = value.toString().trimmed().toLongLong(&ok);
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
    QVariant value = settings.value(Key(section, entry));
    return value.isValid() ? value.toString().toStdString() : defaultValue;
}

bool ProfileStore::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    RestrictAccess(true);
    {
        QSettings settings(QString::fromStdString(m_FilePath), QSettings::IniFormat);
        settings.setValue(Key(section, entry), QString::fromStdString(value));
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    RestrictAccess(true);
    return true;
}
