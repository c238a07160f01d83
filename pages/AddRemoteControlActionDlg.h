// The Add Remote Control Action dialog: composes an infrared remote-control action from a name, one signal or a
// pair of signals (increase and decrease) and a nominal repeat interval or none. Signals are typed, pasted or
// imported from signal files. On OK, m_Result holds the token body that the Actions page wraps in brackets.
#pragma once

#include "app/NumSpinCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QString>

class CAddRemoteActionDlg : public CDialog
{
public:
    explicit CAddRemoteActionDlg(CWnd* parent = nullptr);

    // OK is enabled exactly when the signal is given, and the second signal too while paired signals are used.
    void UpdateOkButton();
    // The file's text (up to its first zero byte); empty when it cannot be read, which a message box explains.
    QString ReadSignalFile(const QString& path);
    // The control's text without "|", "[" and "]", which would end a field of the token.
    QString GetTokenFieldText(const CWnd& control) const;

    // Read by the caller after the modal run ended with IDOK.
    QString m_Result;
    CButton m_PairedCheck;
    CStatic m_SignalLabel;
    CEdit m_SignalEdit;
    CStatic m_SecondSignalLabel;
    CButton m_SecondImportButton;
    CEdit m_SecondSignalEdit;
    double m_RepeatInterval = 0.1;
    CNumSpinCtrl m_IntervalSpin;
    CButton m_NoRepeatCheck;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    const MessageMap* GetMessageMap() const override;

    void OnPairedClicked();
    // Replaces the edit's text with the text of a signal file the user chooses.
    void ImportSignal(CEdit& edit);
    void OnNoRepeatClicked();
    void OnSignalChanged();
};
