// The user's profile as the online services read and write it: Update/LastCheckTime and Production/ApiKey. The
// shell installs one backed by its profile store at start-up (OnlineProfileOver<ProfileStore>); tests install their
// own. The update check's worker keeps its own reference, so the profile outlives it.
#pragma once

#include <memory>
#include <string>
#include <utility>

class OnlineProfile
{
public:
    virtual ~OnlineProfile() = default;

    // As the profile store does: a number, the default when it is missing or not a number. Safe from any thread.
    virtual unsigned int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry, int value) = 0;
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue) = 0;
};

// Any store with the three profile functions, kept by value (a profile store is only the path of its file).
template <class Store>
class OnlineProfileOver : public OnlineProfile
{
public:
    explicit OnlineProfileOver(Store store) : m_Store(std::move(store)) {}

    unsigned int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override
    {
        return m_Store.GetProfileInt(section, entry, defaultValue);
    }
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override
    {
        return m_Store.WriteProfileInt(section, entry, value);
    }
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override
    {
        return m_Store.GetProfileString(section, entry, defaultValue);
    }

private:
    Store m_Store;
};

// The profile in use; null until one is installed, which reads as an empty profile that keeps nothing.
std::shared_ptr<OnlineProfile> GetOnlineProfile();
void SetOnlineProfile(std::shared_ptr<OnlineProfile> profile);
