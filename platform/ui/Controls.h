// The standard controls as the program's code uses them: thin wrappers over the control widgets of a dialog, with
// the framework's calls. Bind one to a dialog's control with DDX_Control or SubclassDlgItem, or create it with Create.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

class CStatic : public CWnd
{
public:
    // A static control at rect (pixels) in the parent window; PreSubclassWindow runs as for a bound control.
    BOOL Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = UINT(IDC_STATIC));
    // Draws an owner-drawn static (SS_OWNERDRAW) when the system asks for it.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
};

class CButton : public CWnd
{
public:
    int GetCheck() const;
    // Sets the state without a click notification.
    void SetCheck(int state);
    // A click as the user makes it: the button's BN_CLICKED goes to the parent (check boxes toggle first).
    void Click();
};

class CEdit : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Selects characters start up to end (-1: to the end) and, unless noScroll, scrolls the caret into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    // Replaces the selection (or inserts at the caret).
    void ReplaceSel(const QString& text, BOOL canUndo = FALSE);
    void ScrollCaret();
    void SetReadOnly(BOOL readOnly = TRUE);
    // The most characters the edit holds; 0: as many as it can. Unlike the framework's limit, which binds only
    // the user's typing, it also cuts texts the program sets, so raise it before setting a long text.
    void SetLimitText(UINT maximum);
    UINT GetLimitText() const;
};

class CLinkCtrl : public CWnd
{
};

class CComboBox : public CWnd
{
public:
    // Adds at the end, or in sorted place with CBS_SORT (without regard to case); returns the index.
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    // Returns the number of items left, or CB_ERR.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection. No notification. CB_ERR for an index that does not exist (the selection is cleared).
    int SetCurSel(int index);
    void GetLBText(int index, QString& text) const;
    QString GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    // The first item after startAfter (-1: from the top) that begins with text, without regard to case; CB_ERR.
    int FindString(int startAfter, const QString& text) const;
    int FindStringExact(int startAfter, const QString& text) const;
    // As FindString, and selects the item found; CB_ERR leaves the selection.
    int SelectString(int startAfter, const QString& text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Opens or closes the drop-down list.
    void ShowDropDown(BOOL show = TRUE);
};

class CListBox : public CWnd
{
public:
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetText(int index, QString& text) const;
    QString GetText(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CHeaderCtrl
{
public:
    explicit CHeaderCtrl(const class CListCtrl& list) : m_List(list) {}
    int GetItemCount() const;

private:
    const CListCtrl& m_List;
};

class CListCtrl : public CWnd
{
public:
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    CHeaderCtrl GetHeaderCtrl() const { return CHeaderCtrl(*this); }
    int GetColumnCount() const;
    BOOL DeleteAllItems();
    // Prepares for count items; nothing else to do here.
    void SetItemCount(int count);
    int GetItemCount() const;
    int InsertItem(int index, const QString& text);
    BOOL SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    // The selected item or -1.
    int GetSelectedItem() const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL EnsureVisible(int item, BOOL partialOk = FALSE);
};

class CSliderCtrl : public CWnd
{
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    // Without a notification; a position outside the range is shown at its nearest end.
    void SetPos(int position);
    int GetPos() const;
};

class CSpinButtonCtrl : public CWnd
{
public:
    // With UDS_AUTOBUDDY the buddy is the control made just before this one.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CWnd* GetBuddy() const;
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    // Keeps the low 16 bits, as the control's 16-bit position message does.
    int SetPos(int position);
    int GetPos() const;
    int SetPos32(int position);
    int GetPos32() const;
};

namespace ui
{
// Creates the widget of one control of the kind in the parent widget, with the framework's styles and text;
// the layer's dialog builder and the controls' Create use it.
QWidget* CreateControlWidget(ControlKind kind, QWidget* parent, int id, DWORD style, const QString& text);
// Makes the widget the up-down's buddy (null: none) and, with UDS_ALIGNRIGHT, places the up-down at its right edge.
void AttachUpDownBuddy(QWidget* upDown, QWidget* buddy);
}  // namespace ui
