// CWinApp: the application object's base. It keeps the program's arguments and, once the registry key is set, the
// user's profile (ProfileStore) under the company and the application's name.
#pragma once

#include "platform/ui/ProfileStore.h"
#include "platform/ui/UiTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Default: TRUE.
    virtual BOOL InitInstance();
    // Default: the exit code set with SetExitCode (0).
    virtual int ExitInstance();

    // The arguments after the program's name, as the program was started.
    void SetCommandLine(const QStringList& arguments) { m_Arguments = arguments; }
    const QStringList& GetArguments() const { return m_Arguments; }
    // True when the command line is exactly this one argument (compared case-sensitively, nothing before or after).
    bool CommandLineIs(const QString& argument) const;

    // The profile functions then read and write the company's file of this application.
    void SetRegistryKey(const char* company);
    // The default when no key is set, the value is missing or is not a number.
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    // Replaces the profile (tests); the caller's store is used from now on.
    void SetProfileStore(std::unique_ptr<ProfileStore> store) { m_Profile = std::move(store); }
    ProfileStore* GetProfileStore() const { return m_Profile.get(); }

    void SetExitCode(int code) { m_ExitCode = code; }

private:
    QStringList m_Arguments;
    std::unique_ptr<ProfileStore> m_Profile;
    int m_ExitCode = 0;
};
