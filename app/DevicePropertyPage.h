// The base of every configuration page of the main sheet: enabling controls by check boxes, choosing the live-data
// stream on activation, the shared change handlers that mark a page modified, Ctrl+A in edit boxes, the titles of a
// command's boxes, the display of a caught exception, and the import and reset of settings.
//
// A command handler of a page that lets a std::exception escape has it shown in the error dialog under the command
// title of the control that sent the command (or "Ostrelan" for other messages); nothing reaches Qt's event loop.
#pragma once

#include "platform/ui/PropertySheet.h"

#include <QString>

#include <exception>

struct DeviceSettings;

class CDevicePropertyPage : public CPropertyPage
{
public:
    explicit CDevicePropertyPage(int templateId);

    // Enables or disables the controls that depend on check boxes. Default: nothing.
    virtual void UpdateControlStates() {}
    // Selects the live-data stream the page needs, whenever it becomes active. Default: StopLiveData.
    virtual void SelectLiveData();

    // The sheet's exchange with g_Settings, one page at a time (CAppPropertySheet::SettingsToPages and
    // PagesToSettings call them for every page, whether or not its window exists). Each page maps its own members.
    // Default: nothing.
    virtual void SettingsToPage(const DeviceSettings& settings);
    virtual void PageToSettings(DeviceSettings& settings) const;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL PreTranslateMessage(MSG* message) override;

    // The text of the page's control with the id, less every "&" and then every "...". The template's text when
    // the page has no window.
    QString GetCommandTitle(int id) const;
    // Enables the controls [first, end) when the check box is checked, disables them otherwise.
    void EnableControlsByCheck(int checkId, const int* first, const int* end);

    // Replaces the chosen settings groups from the settings file at path (an empty path: resets them to their
    // defaults) and writes the settings to the device. With askGroups the Import Settings dialog chooses the groups
    // (Cancel changes nothing). Throws the file's or the device's failure; after the device's, the pages show the
    // new settings and are marked modified (while a device is identified), so that Apply writes them, and the
    // message says whether the device may hold part of them or is unchanged, and then to click Apply when the
    // window offers it, or to connect the device and repeat the command when the device has gone.
    void LoadSettings(const QString& path, bool askGroups);
    // Asks for a settings file and loads it; a failure is shown under the title "Import Settings".
    void ImportSettings(bool askGroups);

    // The data exchange to the controls, as the program makes it: the change notifications it raises do not mark
    // the page modified (only the user's edits do).
    void LoadControls();
    // While one lives, change notifications mark no page modified.
    class ControlsLoad
    {
    public:
        ControlsLoad() { ++s_Loading; }
        ~ControlsLoad() { --s_Loading; }
        ControlsLoad(const ControlsLoad&) = delete;
        ControlsLoad& operator=(const ControlsLoad&) = delete;
    };

    // The modified rule: marks the page modified only while a device is identified.
    void MarkModified();

    // The change handlers that the pages' message maps name.
    void OnSettingChanged();
    void OnCheckClicked();
    void OnSelectionChanged();

    BOOL OnCmdMsg(UINT code, int id) override;
    BOOL OnNotify(NMHDR* notification, LRESULT* result) override;

protected:
    const MessageMap* GetMessageMap() const override;

private:
    static inline int s_Loading = 0;
};

// Added to the message of an import or reset whose device write failed after reports had gone to the device: the
// window shows the new settings, the device may hold only some of them.
inline constexpr const char* UnwrittenSettingsNote = "\n\nThe device may now hold only part of the new settings.";
// Follows UnwrittenSettingsNote when Apply is there to write the new settings that the window shows.
inline constexpr const char* ApplyAllSettingsNote = " Click Apply to write all of them to the device.";
// Added instead when the write sent nothing (the device had gone, or could not be opened).
inline constexpr const char* NothingWrittenNote = "\n\nThe new settings were not written; the device is unchanged.";
// Follows NothingWrittenNote when Apply is there to write the new settings that the window shows.
inline constexpr const char* ApplyNewSettingsNote = " Click Apply to write them to the device.";
// Follow either note, for an import or a reset, when the device has gone: it is read when it comes back, so Apply
// cannot write the new settings then, and only the command can.
inline constexpr const char* ConnectThenImportNote = " Connect the device, then import the settings again.";
inline constexpr const char* ConnectThenResetNote = " Connect the device, then reset the settings again.";

// Shows the exception's text in the main sheet's error dialog under the title.
void ShowException(const QString& title, const std::exception& e);
