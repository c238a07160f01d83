// The Import Settings dialog: which settings groups to replace, from a settings file or (reset mode) with their
// defaults.
#pragma once

#include "platform/ui/Dialog.h"

class CLoadSettingsDlg : public CDialog
{
public:
    explicit CLoadSettingsDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The SettingsGroup bits of the checked boxes; OK adds them to what the caller set.
    int m_Groups = 0;
    // Reset mode: the groups are reset to their defaults rather than imported.
    bool m_Reset = false;

protected:
    const MessageMap* GetMessageMap() const override;

    void OnSelectAll();
    void OnSelectNone();

private:
    void CheckAll(int state);
};
