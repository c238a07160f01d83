// CDialog: a dialog built from its template. DoModal runs it modally (through the modal seam); Create makes it a
// window of its own without a modal loop. Enter clicks the default button, Esc and the close box cancel; IDOK and
// IDCANCEL run OnOK and OnCancel unless the message map handles them.
#pragma once

#include "platform/ui/Wnd.h"

class CDataExchange;
class QDialog;

class CDialog : public CWnd
{
public:
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Creates the dialog's window (shown) without a modal loop; FALSE when its template is missing.
    BOOL Create(CWnd* parent = nullptr);

    // Default: the data exchange to the controls. TRUE: the layer puts the focus on the first control.
    virtual BOOL OnInitDialog();
    // Default: the data exchange from the controls; when it succeeds, EndDialog(IDOK).
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();
    void EndDialog(int result);

    // Runs DoDataExchange; FALSE when a value failed its check (the framework's message has been shown), or,
    // without a message, when the dialog has no window.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    int GetTemplateId() const { return m_TemplateId; }
    void GotoDlgCtrl(CWnd* control);

    BOOL OnCmdMsg(UINT code, int id) override;

protected:
    // Builds the window and its controls from the template inside parentWidget (a page), or as a dialog window of
    // its own (topLevel); the window belongs to this object. False when the template is missing.
    bool CreateFromTemplate(QWidget* parentWidget, bool topLevel);
    // Runs OnInitDialog at the boundary to Qt and gives the focus as its result asks.
    void InitDialog();
    // The window's static controls get their colours from the WM_CTLCOLORSTATIC handler, if the map has one.
    void ApplyStaticColors();

    CWnd* m_pParentWnd;

private:
    int m_TemplateId;
    INT_PTR m_ModalResult = -1;
    bool m_Ended = false;
    QDialog* m_RunningDialog = nullptr;
};
