/*
 * Gives CWinApp its default start and exit, a test for a command line of exactly one argument, and
 * whole-number profile access that falls back to the caller's default (or FALSE on write) until
 * SetRegistryKey or SetProfileStore supplies a store.
 */
#include "platform/ui/WinApp.h"

CWinApp::CWinApp() = default;
CWinApp::~CWinApp() = default;

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_ExitCode;
}

bool CWinApp::CommandLineIs(const QString& argument) const
{
    return m_Arguments.size() == 1 && m_Arguments.front() == argument;
}

void CWinApp::SetRegistryKey(const char* company)
{
    m_Profile = std::make_unique<ProfileStore>(company);
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    if (!m_Profile)
        return UINT(defaultValue);
    return m_Profile->GetProfileInt(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    return m_Profile && m_Profile->WriteProfileInt(section, entry, value) ? TRUE : FALSE;
}
