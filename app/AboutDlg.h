// The About box: the application's icon, name and version, the maker's notice and a link to the licence document
// that lies beside the executable.
#pragma once

#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();

    BOOL OnInitDialog() override;

    QString m_VersionText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;

    void OnClickLicense(NMHDR* notification, LRESULT* result);
};
