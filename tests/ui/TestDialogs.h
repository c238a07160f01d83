// Dialog templates and small dialog classes the window tests run, and the resource table that holds them.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"

#include <utility>
#include <vector>

namespace uitest
{

constexpr int IDD_CONTROLS = 9001;
constexpr int IDD_PAGE_A = 9002;
constexpr int IDD_PAGE_B = 9003;
constexpr int IDR_TEST_MENU = 9004;

// Controls of IDD_CONTROLS, in template order.
constexpr int IDC_NAME = 2001;       // single-line edit, after the static "&Name:"
constexpr int IDC_REAL = 2002;       // single-line edit
constexpr int IDC_NOTES = 2003;      // multi-line edit
constexpr int IDC_CHECK = 2004;      // check box "&Check"
constexpr int IDC_COMBO = 2005;      // drop-down list: Alpha, Beta, Gamma
constexpr int IDC_LIST = 2006;       // list box, notifying
constexpr int IDC_SLIDER = 2007;
constexpr int IDC_REPORT = 2008;     // list view
constexpr int IDC_COUNT = 2010;      // edit with the up-down 2009 as its buddy
constexpr int IDC_COUNT_SPIN = 2009;
constexpr int IDC_LINK = 2011;       // "Read <a>this</a> or <a>that</a> <b>"
constexpr int IDC_PUSH = 2012;       // "&Push"
constexpr int IDC_SORTED = 2013;     // sorted drop-down list
constexpr int ID_TEST_COMMAND = 32001;

// Installs the test resource table for the life of the object.
class TestResources
{
public:
    TestResources();
    ~TestResources();

private:
    const ResourceTable* m_Previous;
};

// A dialog on IDD_CONTROLS that records every notification its message map receives, in order.
class CRecordingDialog : public CDialog
{
public:
    CRecordingDialog() : CDialog(IDD_CONTROLS) {}

    std::vector<std::pair<UINT, int>> m_Notifications;  // (code, control id); WM_HSCROLL as (WM_HSCROLL, 0)
    std::vector<NMLISTVIEW> m_ListChanges;
    std::vector<NMUPDOWN> m_UpDowns;
    std::vector<int> m_Links;
    LRESULT m_RefuseUpDown = 0;

protected:
    const MessageMap* GetMessageMap() const override;

private:
    void OnNameChange() { m_Notifications.emplace_back(EN_CHANGE, IDC_NAME); }
    void OnNotesChange() { m_Notifications.emplace_back(EN_CHANGE, IDC_NOTES); }
    void OnCountChange() { m_Notifications.emplace_back(EN_CHANGE, IDC_COUNT); }
    void OnCheckClicked() { m_Notifications.emplace_back(BN_CLICKED, IDC_CHECK); }
    void OnComboSelChange() { m_Notifications.emplace_back(CBN_SELCHANGE, IDC_COMBO); }
    void OnListSelChange() { m_Notifications.emplace_back(LBN_SELCHANGE, IDC_LIST); }
    void OnPushClicked() { m_Notifications.emplace_back(BN_CLICKED, IDC_PUSH); }
    void OnTestCommand() { m_Notifications.emplace_back(BN_CLICKED, ID_TEST_COMMAND); }
    void OnHScroll(UINT, UINT, CWnd*) { m_Notifications.emplace_back(WM_HSCROLL, 0); }
    void OnReportChanged(NMHDR* header, LRESULT*);
    void OnCountDelta(NMHDR* header, LRESULT* result);
    void OnLinkClick(NMHDR* header, LRESULT*);
};

// A dialog on IDD_CONTROLS that exchanges an integer (IDC_NAME, 0..100) and a real number (IDC_REAL, 0.1..60).
class CNumbersDialog : public CDialog
{
public:
    CNumbersDialog() : CDialog(IDD_CONTROLS) {}

    int m_Count = 0;
    double m_Seconds = 0.5;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

// A page whose data exchange checks an integer (IDC_NAME, 0..100) and which counts what the sheet asks of it.
class CCountingPage : public CPropertyPage
{
public:
    explicit CCountingPage(int templateId) : CPropertyPage(templateId) {}

    int m_Value = 0;
    int m_InitCount = 0;
    int m_SetActiveCount = 0;
    int m_ApplyCount = 0;
    BOOL m_ApplyResult = TRUE;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

}  // namespace uitest
