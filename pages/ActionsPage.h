// The Actions page: binds action text to gestures. It lists the gestures that exist under the current settings,
// shows the selected gesture's action text and writes every change of it straight into g_Settings; tokens are
// inserted from the catalogue's combo boxes and from the Add Remote Control Action dialog. The gestures-per-mode
// count and the independent-gestures switch decide which gestures exist.
#pragma once

#include "app/DevicePropertyPage.h"
#include "platform/ui/Controls.h"

#include <QString>

#include <cstdint>

struct ActionInfo;

class CActionsPage : public CDevicePropertyPage
{
public:
    CActionsPage();

    void SettingsToPage(const DeviceSettings& settings) override;
    void PageToSettings(DeviceSettings& settings) const override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    // Fills the gesture list from the gesture table by the filter, the gestures-per-mode count, the independent
    // gestures switch and the Sip & Puff page's help gesture; redrawn once at the end.
    void RefillGestureList();
    // Adds the table's rows (up to the row with usage 0) that suit the platform mask to the combo box.
    void FillActionCombo(CComboBox& combo, const ActionInfo* table, uint32_t platforms);
    // Replaces the action edit's selection (or inserts at its caret) with "[" + text + "]".
    void InsertActionToken(const QString& text);
    // The ActionPlatform bits of the platform combo's choice; every bit for "All" or no choice.
    uint32_t GetPlatformMask() const;

    void OnGestureFilterChanged();
    void OnGestureItemChanged(NMHDR* notification, LRESULT* result);
    void OnActionsChanged();
    void OnCatalogueDropDown(CComboBox& combo, const ActionInfo* table);
    void OnCatalogueCloseUp(CComboBox& combo);
    void OnAddRemoteAction();
    void OnPlatformCloseUp();
    void OnGesturesPerModeChanged();
    void OnIndependentGesturesClicked();

    int m_SettingsChangeCount = -1;
    int m_HelpGestureShown = -1;
    CComboBox m_GestureFilter;
    CListCtrl m_GestureList;
    CEdit m_ActionsEdit;
    CComboBox m_PlatformCombo;
    CComboBox m_ModeCombo;
    CComboBox m_TargetCombo;
    CComboBox m_MouseCombo;
    CComboBox m_KeyboardCombo;
    CComboBox m_JoystickCombo;
    CComboBox m_ControlCombo;
    CComboBox m_ExternalCombo;
    CStatic m_ActionsLabel;
    QString m_GesturesPerMode;
    BOOL m_IndependentGesturesEnabled = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;

private:
    // The "Independent" filter item exists exactly while independent gestures are on.
    void ApplyIndependentRule();
    // Selects the row, which loads the label and the action edit.
    void SelectGestureRow(int row);
    // Whether the Sip & Puff page has its help gesture on.
    static int IsHelpGestureEnabled();

    // Set while the page itself puts a gesture's text into the action edit: that is no edit of the action.
    bool m_ShowingActions = false;
};
