// Property sheets and their pages. A page is an object that lives as long as its owner; its window is made from
// its template the first time the page is shown and goes when the page is removed or the sheet closes. Leaving a
// page runs its OnKillActive, which refuses when its data fail their checks. Apply is enabled while any page is
// modified; Apply and OK apply every page that has a window.
#pragma once

#include "platform/ui/Dialog.h"

#include <QString>

#include <set>
#include <vector>

class CPropertySheet;
class QStackedWidget;
class QTabBar;

class CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(int templateId);
    // A page that goes while it is still in a sheet leaves the sheet first: a sheet's pages are often members of
    // the sheet's own class and so are destroyed before the sheet's base.
    ~CPropertyPage() override;

    // Each time the page is shown. Default: the data exchange to the controls, except the first time (OnInitDialog
    // has just done it). Returns TRUE.
    virtual BOOL OnSetActive();
    // Before the page is left. Default: the data exchange from the controls; FALSE keeps the page.
    virtual BOOL OnKillActive();
    // Apply or OK. Default: OnOK, then TRUE. FALSE keeps the sheet as it is.
    virtual BOOL OnApply();
    // Before Cancel. Default: TRUE. FALSE keeps the sheet open.
    virtual BOOL OnQueryCancel();
    void OnOK() override {}
    void OnCancel() override {}

    // Marks the page modified (or not), which enables (or, when no page is modified, disables) Apply. Nothing for a
    // page without a window.
    void SetModified(BOOL changed = TRUE);

    // The tab's title: the template's caption unless set here.
    void SetTitle(const QString& title);
    QString GetTitle() const;

    CPropertySheet* GetParentSheet() const { return m_Sheet; }

private:
    friend class CPropertySheet;

    // Builds the page's window in the sheet's page area and initialises it.
    bool CreatePageWindow(QWidget* container);

    CPropertySheet* m_Sheet = nullptr;
    bool m_FirstSetActive = true;
    bool m_HasTitle = false;
    QString m_Title;
};

class CPropertySheet : public CWnd
{
public:
    explicit CPropertySheet(const QString& caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    void RemovePage(CPropertyPage* page);
    int GetPageCount() const { return int(m_Pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    // Whether any page is marked modified (which is what enables Apply).
    bool IsAnyPageModified() const { return !m_Modified.empty(); }
    int GetActiveIndex() const { return m_ActiveIndex; }
    // Leaves the active page (which may refuse) and shows the page.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    // Runs the sheet through the modal seam; IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    // Called once the window exists; the base shows the first page. Returns TRUE.
    virtual BOOL OnInitDialog();
    // Called after the window is gone.
    virtual void PostNcDestroy() {}
    void EndDialog(int result);
    // Whether the running sheet has been told to end (its window is going).
    bool HasEnded() const { return m_Ended; }

    // The sheet's buttons: OK, Cancel and Apply (ID_APPLY_NOW); F1 sends ID_HELP. Unless the message map takes
    // them, OK, Cancel and Apply do what the framework does.
    BOOL OnCmdMsg(UINT code, int id) override;
    // Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the previous, wrapping.
    BOOL PreTranslateMessage(MSG* message) override;

private:
    friend class CPropertyPage;

    void CreateSheetWindow();
    void DestroySheetWindow();
    void AddTab(CPropertyPage* page);
    void OnTabChanged(int index);
    void Activate(int index);
    void PlaceInTabOrder(QWidget* pageWidget);
    bool KillActive();
    void OnPageModified(CPropertyPage* page, bool modified);
    void UpdateApplyButton();
    bool ApplyPages();
    void DoOK();
    void DoApply();
    void DoCancel();

    QString m_Caption;
    CWnd* m_pParentWnd;
    UINT m_StartPage;
    std::vector<CPropertyPage*> m_Pages;
    std::set<const CPropertyPage*> m_Modified;
    int m_ActiveIndex = -1;
    QTabBar* m_Tabs = nullptr;
    QStackedWidget* m_Stack = nullptr;
    bool m_Switching = false;
    bool m_Ended = false;
    INT_PTR m_Result = IDCANCEL;
    class QDialog* m_Running = nullptr;
};
