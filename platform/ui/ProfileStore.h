// The user's profile of the program (what the registry holds on the original platform): one settings file per
// user, <XDG config folder>/<company>/<application>.conf in INI form, with the same sections and values. The file
// may hold a secret (an API key), so it and its folder are kept readable by the user alone, and nothing here ever
// logs or shows a value.
#pragma once

#include <cstdint>
#include <string>

class ProfileStore
{
public:
    // The file of the company and application under the user's XDG config folder.
    ProfileStore(const std::string& company, const std::string& application);
    // The same for this program, named after its executable's base name as the framework names it.
    explicit ProfileStore(const char* company);
    // A file of the caller's choice (tests).
    explicit ProfileStore(std::string filePath);

    // A number stored in the section (as the registry's DWORD); the default when it is missing or not a number.
    unsigned int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = std::string()) const;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);

    const std::string& GetFilePath() const { return m_FilePath; }

private:
    // Makes the folder (when asked) and keeps it and the file to the user alone.
    void RestrictAccess(bool create) const;

    std::string m_FilePath;
};
