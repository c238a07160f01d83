/*
 * Builds the Qt widget for each framework control kind and implements the control wrappers'
 * methods on those widgets. CreateControlWidget makes and configures a widget from the kind and
 * style bits, tags it with its id and kind, and stores the style; MakeControlWrapper later reads
 * that kind back to pick the wrapper class. Every wrapper method reaches its widget through As and
 * returns the framework's error value, or a neutral one, when the widget is not of the expected
 * type. Changes the program makes to combo boxes, list boxes, list views and sliders run with
 * signals blocked or inside Quietly, so only the notifications the widgets allow reach the parent.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/ControlWidgets.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QTextCursor>

#include <climits>

namespace
{

// The order in which a list that sorts itself places its items: the framework's, without regard to case.
bool SortsBefore(const QString& a, const QString& b)
{
    // A negative compare result means a sorts first; equal texts ("abc" against "ABC") are not
    // "before", so a sorted insert puts the new item after its equals.
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Searches all count items once, starting after startAfter and wrapping to the start. It returns
// the first index whose text matches without regard to case: the whole text when exact, its start
// otherwise. It returns CB_ERR for an empty list or no match.
int FindByPrefix(int count, int startAfter, const QString& text, bool exact,
                 const std::function<QString(int)>& itemText)
{
    if (count == 0)
        return CB_ERR;
    // An out-of-range startAfter, -1 included, searches from item 0. Example: count 5, startAfter
    // 3 gives start 4, so items are tried in the order 4, 0, 1, 2, 3.
    int start = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int n = 0; n < count; ++n)
    {
        int index = (start + n) % count;
        QString item = itemText(index);
        bool match = exact ? QString::compare(item, text, Qt::CaseInsensitive) == 0
                           : item.startsWith(text, Qt::CaseInsensitive);
        if (match)
            return index;
    }
    return CB_ERR;
}

// With UDS_ALIGNRIGHT the up-down takes the buddy's height and its right edge, and the buddy gives up that width.
void PlaceBesideBuddy(ui::UpDownWidget* upDown, QWidget* buddy)
{
    // The buddy is recorded even when it is null or the style has no UDS_ALIGNRIGHT; only the
    // placement below depends on them.
    upDown->SetBuddy(buddy);
    if (!buddy || !(ui::GetWidgetStyle(upDown) & UDS_ALIGNRIGHT))
        return;
    // Example: buddy at x 10, width 80, up-down width 16: area.right() is 89, the up-down goes to
    // x 74, and the buddy shrinks to 64. std::max keeps the width from going negative when the
    // up-down is the wider one.
    QRect area = buddy->geometry();
    int width = upDown->width();
    upDown->setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    buddy->resize(std::max(0, area.width() - width), area.height());
}

// Returns the last program window among the parent's direct children that comes before widget, or
// nullptr if there is none. If widget is not among them, the last program window of all is
// returned.
QWidget* PreviousProgramSibling(QWidget* parent, QWidget* widget)
{
    QWidget* previous = nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (child == widget)
            break;
        if (ui::IsProgramWindow(child))
            previous = child;
    }
    return previous;
}

}  // namespace

namespace ui
{

// Makes the widget for kind under parent, applies the style bits that map onto Qt settings, and
// tags the widget with id and kind so MakeControlWrapper can find its wrapper later. The framework
// text is set last, after alignment, through TextWidget where the widget has it.
QWidget* CreateControlWidget(ControlKind kind, QWidget* parent, int id, DWORD style, const QString& text)
{
    QWidget* widget = nullptr;
    switch (kind)
    {
    case ControlKind::Static:
    case ControlKind::Icon:
    {
        // Static and Icon controls share one widget class; their text and alignment are set after
        // the switch.
        auto* label = new StaticWidget(parent);
        widget = label;
        break;
    }
    case ControlKind::GroupBox:
    {
        auto* box = new GroupBoxWidget(parent);
        box->setTitle(text);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    {
        auto* button = new PushButtonWidget(parent);
        button->setText(text);
        button->setDefault(kind == ControlKind::DefPushButton);
        widget = button;
        break;
    }
    case ControlKind::AutoCheckBox:
    {
        auto* check = new CheckBoxWidget(parent);
        check->setText(text);
        widget = check;
        break;
    }
    case ControlKind::Edit:
        // ES_MULTILINE selects a QPlainTextEdit-based edit; without it the edit is a QLineEdit.
        if (style & ES_MULTILINE)
        {
            auto* edit = new TextEditWidget(parent);
            edit->setReadOnly(style & ES_READONLY);
            if (!(style & WS_BORDER))
                edit->setFrameShape(QFrame::NoFrame);
            // The vertical scroll bar appears only with WS_VSCROLL and the horizontal one never
            // does. ES_AUTOHSCROLL turns wrapping off, so long lines run past the edge instead of
            // breaking at the widget's width.
            edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            widget = edit;
        }
        else
        {
            auto* edit = new LineEditWidget(parent);
            edit->setReadOnly(style & ES_READONLY);
            // ES_NUMBER admits only the digits 0 to 9, in any count; the edit is the validator's
            // parent and owns it.
            if (style & ES_NUMBER)
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            widget = edit;
        }
        break;
    case ControlKind::ComboBox:
        widget = new ComboBoxWidget(parent);
        break;
    case ControlKind::ListBox:
        widget = new ListBoxWidget(parent);
        break;
    case ControlKind::ListView:
        widget = new ListViewWidget(parent);
        break;
    case ControlKind::UpDown:
        widget = new UpDownWidget(parent);
        break;
    case ControlKind::Slider:
    {
        auto* slider = new SliderWidget(parent);
        // The slider starts at 0 to 100. With TBS_AUTOTICKS it draws a tick at every unit of that
        // range.
        slider->setRange(0, 100);
        if (style & TBS_AUTOTICKS)
        {
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(1);
        }
        widget = slider;
        break;
    }
    case ControlKind::SysLink:
        widget = new LinkWidget(parent);
        break;
    }
    MarkWindowWidget(widget, id, int(kind));
    // WS_VISIBLE and WS_DISABLED are left out of the stored style because they live in Qt's own
    // visible and enabled state. Visibility is then set by the caller, as CreateBound does.
    SetWidgetStyle(widget, style & ~(WS_VISIBLE | WS_DISABLED));
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (auto* label = dynamic_cast<StaticWidget*>(widget))
    {
        Qt::Alignment horizontal = Qt::AlignLeft;
        // The static type is a value inside SS_TYPEMASK, not a single bit, so the masked style is
        // compared whole; any other type keeps the left alignment.
        if ((style & SS_TYPEMASK) == SS_RIGHT)
            horizontal = Qt::AlignRight;
        else if ((style & SS_TYPEMASK) == SS_CENTER)
            horizontal = Qt::AlignHCenter;
        label->setAlignment(horizontal | Qt::AlignTop);
        label->SetFrameworkText(text);
    }
    else if (auto* textWidget = dynamic_cast<TextWidget*>(widget))
    {
        textWidget->SetFrameworkText(text);
    }
    return widget;
}

std::unique_ptr<CWnd> MakeControlWrapper(QWidget* widget)
{
    // Widgets the program did not create, or that carry no kind, get the plain CWnd wrapper.
    if (!IsProgramWindow(widget) || GetWindowKind(widget) < 0)
        return std::make_unique<CWnd>();
    switch (ControlKind(GetWindowKind(widget)))
    {
    case ControlKind::Static:
    case ControlKind::Icon:
        return std::make_unique<CStatic>();
    case ControlKind::GroupBox:
    // Group boxes, push buttons and check boxes all get CButton; its check methods only act on a
    // QCheckBox.
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::AutoCheckBox:
        return std::make_unique<CButton>();
    case ControlKind::Edit:
        return std::make_unique<CEdit>();
    case ControlKind::ComboBox:
        return std::make_unique<CComboBox>();
    case ControlKind::ListBox:
        return std::make_unique<CListBox>();
    case ControlKind::ListView:
        return std::make_unique<CListCtrl>();
    case ControlKind::UpDown:
        return std::make_unique<CSpinButtonCtrl>();
    case ControlKind::Slider:
        return std::make_unique<CSliderCtrl>();
    case ControlKind::SysLink:
        return std::make_unique<CLinkCtrl>();
    }
    // Reached only for a stored kind value that none of the cases above names.
    return std::make_unique<CWnd>();
}

void AttachUpDownBuddy(QWidget* upDown, QWidget* buddy)
{
    // A widget that is not an up-down is ignored.
    if (auto* control = dynamic_cast<UpDownWidget*>(upDown))
        PlaceBesideBuddy(control, buddy);
}

}  // namespace ui

namespace
{

template <class Widget>
Widget* As(const CWnd* window)
{
    // dynamic_cast yields nullptr when the bound widget is not of type Widget, and every caller
    // below checks for that.
    return dynamic_cast<Widget*>(window->GetWidget());
}

// Creates a control of the kind for a wrapper, at rect in the parent, and binds the wrapper to it.
QWidget* CreateBound(ControlKind kind, const QString& text, DWORD style, const RECT& rect,
                     CWnd* parent, UINT id)
{
    // Without a parent widget nothing is made and the wrapper's Create returns FALSE.
    if (!parent || !parent->GetWidget())
        return nullptr;
    QWidget* widget = ui::CreateControlWidget(kind, parent->GetWidget(), int(id), style, text);
    // RECT right and bottom lie just outside the control: left 10 and right 60 give a width of 50.
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // CreateControlWidget strips WS_VISIBLE from the stored style, so visibility is applied here.
    widget->setVisible(style & WS_VISIBLE);
    return widget;
}

}  // namespace

BOOL CStatic::Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    QWidget* widget = CreateBound(ControlKind::Static, text, style, rect, parent, id);
    if (!widget)
        return FALSE;
    AttachWidget(widget, false, true);
    return FinishCreate();
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT)
{
}

int CButton::GetCheck() const
{
    // Only a check box reports a state; push buttons and group boxes always read as BST_UNCHECKED.
    auto* check = As<QCheckBox>(this);
    if (!check)
        return BST_UNCHECKED;
    switch (check->checkState())
    {
    case Qt::Checked:
        return BST_CHECKED;
    case Qt::PartiallyChecked:
        return BST_INDETERMINATE;
    default:
        return BST_UNCHECKED;
    }
}

void CButton::SetCheck(int state)
{
    if (auto* check = As<QCheckBox>(this))
    {
        // The third state stays on only while the state is indeterminate; setting checked or
        // unchecked turns it off, so the user's clicks then switch between two states. Any other
        // value counts as unchecked.
        check->setTristate(state == BST_INDETERMINATE);
        check->setCheckState(state == BST_CHECKED         ? Qt::Checked
                             : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    }
}

void CButton::Click()
{
    // click() runs as a user click: a check box toggles and the button's clicked signal fires.
    if (auto* button = As<QAbstractButton>(this))
        button->click();
}

void CWnd::CheckDlgButton(int id, int state)
{
    // Does nothing when the id names no control or a control whose wrapper is not a CButton.
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        button->SetCheck(state);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    // A missing or non-button control reads as 0, unchecked.
    return button ? UINT(button->GetCheck()) : 0;
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    QWidget* widget = CreateBound(ControlKind::Edit, QString(), style, rect, parent, id);
    if (!widget)
        return FALSE;
    AttachWidget(widget, false, true);
    return FinishCreate();
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    if (auto* line = As<QLineEdit>(this))
    {
        int length = int(line->text().size());
        // A negative start removes the selection and returns without scrolling.
        if (start < 0)
        {
            line->deselect();
            return;
        }
        // An end below 0 or past the text means the end of the text, and start is held to the
        // length. Example: text "hello", SetSel(2, -1) selects from 2 for 3 characters.
        int last = (end < 0 || end > length) ? length : end;
        int first = std::min(start, length);
        line->setSelection(first, last - first);
        if (!noScroll)
            ScrollCaret();
    }
    else if (auto* text = As<QPlainTextEdit>(this))
    {
        QTextCursor cursor = text->textCursor();
        int length = int(text->toPlainText().size());
        if (start < 0)
        {
            // Clearing keeps the caret where it was; only the anchor is dropped.
            cursor.clearSelection();
        }
        else
        {
            cursor.setPosition(std::min(start, length));
            cursor.setPosition((end < 0 || end > length) ? length : end, QTextCursor::KeepAnchor);
        }
        text->setTextCursor(cursor);
        if (!noScroll)
            ScrollCaret();
    }
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (auto* line = As<QLineEdit>(this))
    {
        // Without a selection, start and end both equal the caret position.
        start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
    }
    else if (auto* text = As<QPlainTextEdit>(this))
    {
        start = text->textCursor().selectionStart();
        end = text->textCursor().selectionEnd();
    }
}

void CEdit::ReplaceSel(const QString& text, BOOL)
{
    if (auto* line = As<QLineEdit>(this))
        line->insert(text);
    else if (auto* edit = As<QPlainTextEdit>(this))
    {
        // The caret ends after the new text.
        QTextCursor cursor = edit->textCursor();
        // The widget holds line breaks as "\n" (FrameworkText gives "\r\n"), so "a\r\nb" is
        // inserted as "a\nb". The text replaces any selection, and the undo flag is not used.
        cursor.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit->setTextCursor(cursor);
    }
}

void CEdit::ScrollCaret()
{
    if (auto* text = As<QPlainTextEdit>(this))
        text->ensureCursorVisible();
    // A single-line edit keeps its caret in view by itself.
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* line = As<QLineEdit>(this))
        line->setReadOnly(readOnly);
    else if (auto* text = As<QPlainTextEdit>(this))
        text->setReadOnly(readOnly);
}

void CEdit::SetLimitText(UINT maximum)
{
    // A multi-line edit has no limit here.
    if (auto* line = As<QLineEdit>(this))
        line->setMaxLength(maximum == 0 || maximum > UINT(INT_MAX) ? INT_MAX : int(maximum));
}

UINT CEdit::GetLimitText() const
{
    if (auto* line = As<QLineEdit>(this))
        return UINT(line->maxLength());
    // A multi-line edit, or a control that is no edit, reports INT_MAX.
    return UINT(INT_MAX);
}

namespace
{

// Qt selects the first item put into an empty list; the framework's list stays without a choice until one is made.
void InsertKeepingSelection(QComboBox* combo, int index, const QString& text)
{
    // The blocker keeps the insertion, and the index reset that follows, from sending any
    // notification.
    QSignalBlocker quiet(combo);
    bool unselected = combo->currentIndex() < 0;
    combo->insertItem(index, text);
    // Example: in an empty list, inserting "A" makes Qt choose index 0; it is set back to -1, so
    // nothing is chosen.
    if (unselected)
        combo->setCurrentIndex(-1);
}

}  // namespace

int CComboBox::AddString(const QString& text)
{
    auto* combo = As<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    int index = combo->count();
    // CBS_SORT places the text before the first item it sorts before. Example: items "apple" and
    // "Cherry", adding "banana" gives index 1. Without it the item is appended.
    if (GetStyle() & CBS_SORT)
    {
        index = 0;
        while (index < combo->count() && !SortsBefore(text, combo->itemText(index)))
            ++index;
    }
    InsertKeepingSelection(combo, index, text);
    return index;
}

int CComboBox::InsertString(int index, const QString& text)
{
    auto* combo = As<QComboBox>(this);
    // An index past the end fails. Any negative index appends, and CBS_SORT is not applied here.
    if (!combo || index > combo->count())
        return CB_ERR;
    int at = index < 0 ? combo->count() : index;
    InsertKeepingSelection(combo, at, text);
    return at;
}

int CComboBox::DeleteString(int index)
{
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    QSignalBlocker quiet(combo);
    // Deleting the chosen item leaves no choice; Qt would choose a neighbour.
    bool wasSelected = combo->currentIndex() == index;
    combo->removeItem(index);
    if (wasSelected)
        combo->setCurrentIndex(-1);
    // Returns how many items are left.
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (auto* combo = As<QComboBox>(this))
    {
        QSignalBlocker quiet(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const
{
    auto* combo = As<QComboBox>(this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    auto* combo = As<QComboBox>(this);
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    auto* combo = As<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    QSignalBlocker quiet(combo);
    // Any index outside the list, -1 included, leaves nothing chosen and returns CB_ERR. The
    // blocker means the program's choice never sends CBN_SELCHANGE.
    if (index < 0 || index >= combo->count())
    {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

void CComboBox::GetLBText(int index, QString& text) const
{
    text = GetLBText(index);
}

QString CComboBox::GetLBText(int index) const
{
    auto* combo = As<QComboBox>(this);
    return combo && index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
}

int CComboBox::GetLBTextLen(int index) const
{
    auto* combo = As<QComboBox>(this);
    return combo && index >= 0 && index < combo->count() ? int(combo->itemText(index).size()) : CB_ERR;
}

int CComboBox::FindString(int startAfter, const QString& text) const
{
    // Prefix match without regard to case, searching after startAfter and wrapping.
    return FindByPrefix(GetCount(), startAfter, text, false, [this](int i) { return GetLBText(i); });
}

int CComboBox::FindStringExact(int startAfter, const QString& text) const
{
    return FindByPrefix(GetCount(), startAfter, text, true, [this](int i) { return GetLBText(i); });
}

int CComboBox::SelectString(int startAfter, const QString& text)
{
    // Uses the prefix search, and SetCurSel's quiet selection, so no selection notification is
    // sent.
    int index = FindString(startAfter, text);
    if (index != CB_ERR)
        SetCurSel(index);
    return index;
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    auto* combo = As<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    // Stored as qulonglong in the item's data under Qt::UserRole, which GetItemData reads back.
    combo->setItemData(index, QVariant::fromValue(qulonglong(data)));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    auto* combo = As<QComboBox>(this);
    return combo && index >= 0 && index < combo->count() ? DWORD_PTR(combo->itemData(index).toULongLong()) : 0;
}

void CComboBox::ShowDropDown(BOOL show)
{
    if (auto* combo = As<QComboBox>(this))
    {
        // Goes through ComboBoxWidget's showPopup and hidePopup overrides, so the program's calls
        // reach the same code as the user's.
        if (show)
            combo->showPopup();
        else
            combo->hidePopup();
    }
}

int CListBox::AddString(const QString& text)
{
    auto* list = As<ui::ListBoxWidget>(this);
    if (!list)
        return LB_ERR;
    int index = list->count();
    // Same sorted placement as the combo box: after every item the text does not sort before.
    if (GetStyle() & LBS_SORT)
    {
        index = 0;
        while (index < list->count() && !SortsBefore(text, list->item(index)->text()))
            ++index;
    }
    // Quietly keeps the insertion from sending LBN_SELCHANGE.
    list->Quietly([&] { list->insertItem(index, text); });
    return index;
}

int CListBox::InsertString(int index, const QString& text)
{
    auto* list = As<ui::ListBoxWidget>(this);
    if (!list || index > list->count())
        return LB_ERR;
    int at = index < 0 ? list->count() : index;
    list->Quietly([&] { list->insertItem(at, text); });
    return at;
}

int CListBox::DeleteString(int index)
{
    auto* list = As<ui::ListBoxWidget>(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    // takeItem detaches the item and delete frees it; the remaining count is returned.
    list->Quietly([&] { delete list->takeItem(index); });
    return list->count();
}

void CListBox::ResetContent()
{
    if (auto* list = As<ui::ListBoxWidget>(this))
        list->Quietly([&] { list->clear(); });
}

int CListBox::GetCount() const
{
    auto* list = As<QListWidget>(this);
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const
{
    auto* list = As<QListWidget>(this);
    if (!list)
        return LB_ERR;
    const auto selected = list->selectedItems();
    // With no selected item this returns LB_ERR; otherwise the row of the first item in the
    // selected list.
    return selected.isEmpty() ? LB_ERR : list->row(selected.front());
}

int CListBox::SetCurSel(int index)
{
    auto* list = As<ui::ListBoxWidget>(this);
    if (!list)
        return LB_ERR;
    bool valid = index >= 0 && index < list->count();
    list->Quietly([&] {
        // The old selection is cleared first, so an invalid index, -1 included, leaves none and
        // returns LB_ERR.
        list->clearSelection();
        if (valid)
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    });
    return valid ? index : LB_ERR;
}

void CListBox::GetText(int index, QString& text) const
{
    text = GetText(index);
}

QString CListBox::GetText(int index) const
{
    auto* list = As<QListWidget>(this);
    return list && index >= 0 && index < list->count() ? list->item(index)->text() : QString();
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    auto* list = As<QListWidget>(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue(qulonglong(data)));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    auto* list = As<QListWidget>(this);
    return list && index >= 0 && index < list->count()
               ? DWORD_PTR(list->item(index)->data(Qt::UserRole).toULongLong())
               : 0;
}

int CHeaderCtrl::GetItemCount() const
{
    // The header reports the column count of the list it belongs to.
    return m_List.GetColumnCount();
}

int CListCtrl::InsertColumn(int column, const QString& heading, int, int width)
{
    auto* list = As<QTableWidget>(this);
    if (!list)
        return -1;
    // Clamped into the columns that exist: with 2 columns, 5 appends at 2 and -1 inserts at 0. A
    // negative width keeps the default width, and the format argument is not used.
    int at = std::clamp(column, 0, list->columnCount());
    list->insertColumn(at);
    list->setHorizontalHeaderItem(at, new QTableWidgetItem(heading));
    if (width >= 0)
        list->setColumnWidth(at, width);
    return at;
}

int CListCtrl::GetColumnCount() const
{
    auto* list = As<QTableWidget>(this);
    return list ? list->columnCount() : 0;
}

BOOL CListCtrl::DeleteAllItems()
{
    auto* list = As<ui::ListViewWidget>(this);
    if (!list)
        return FALSE;
    // Removing every row drops the selection; Quietly keeps that from sending LVN_ITEMCHANGED.
    list->Quietly([&] { list->setRowCount(0); });
    return TRUE;
}

void CListCtrl::SetItemCount(int)
{
}

int CListCtrl::GetItemCount() const
{
    auto* list = As<QTableWidget>(this);
    return list ? list->rowCount() : 0;
}

namespace
{

// The item of a cell, made on first use: a row starts with its first cell only. A list without columns yet gets its
// first, which the table needs before it keeps an item.
QTableWidgetItem* Cell(QTableWidget* list, int row, int column)
{
    if (list->columnCount() == 0)
        list->setColumnCount(1);
    // An existing cell is reused, so its text and data survive; only a missing cell gets a new
    // item.
    QTableWidgetItem* cell = list->item(row, column);
    if (!cell)
    {
        cell = new QTableWidgetItem();
        list->setItem(row, column, cell);
    }
    return cell;
}

}  // namespace

int CListCtrl::InsertItem(int index, const QString& text)
{
    auto* list = As<QTableWidget>(this);
    if (!list)
        return -1;
    // Clamped, so -1 inserts at the top rather than appending; with 3 rows, 7 becomes 3.
    int at = std::clamp(index, 0, list->rowCount());
    list->insertRow(at);
    Cell(list, at, 0)->setText(text);
    return at;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    auto* list = As<QTableWidget>(this);
    // The column bound is at least 1, so subitem 0 is accepted while there are no columns yet;
    // Cell then adds the first column.
    if (!list || item < 0 || item >= list->rowCount() || subItem < 0 || subItem >= std::max(1, list->columnCount()))
        return FALSE;
    Cell(list, item, subItem)->setText(text);
    return TRUE;
}

QString CListCtrl::GetItemText(int item, int subItem) const
{
    auto* list = As<QTableWidget>(this);
    // item() yields nullptr for a cell that was never made or lies out of range, which reads as
    // empty text.
    QTableWidgetItem* cell = list ? list->item(item, subItem) : nullptr;
    return cell ? cell->text() : QString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    auto* list = As<QTableWidget>(this);
    if (!list || item < 0 || item >= list->rowCount())
        return FALSE;
    // Item data lives on the row's first cell, made now if it is missing.
    Cell(list, item, 0)->setData(Qt::UserRole, QVariant::fromValue(qulonglong(data)));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    auto* list = As<QTableWidget>(this);
    QTableWidgetItem* cell = list ? list->item(item, 0) : nullptr;
    return cell ? DWORD_PTR(cell->data(Qt::UserRole).toULongLong()) : 0;
}

int CListCtrl::GetSelectedItem() const
{
    auto* list = As<QTableWidget>(this);
    if (!list)
        return -1;
    // selectedRows lists only rows whose every column is selected; the first listed row is
    // returned, or -1.
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    auto* list = As<QTableWidget>(this);
    if (!list || item < 0 || item >= list->rowCount())
        return FALSE;
    QModelIndex index = list->model()->index(item, 0);
    // Focus moves the current index without touching the selection.
    if (mask & LVIS_FOCUSED)
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (mask & LVIS_SELECTED)
        list->selectionModel()->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::ClearAndSelect
                                                                        : QItemSelectionModel::Deselect) |
                                                  QItemSelectionModel::Rows);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    auto* list = As<QTableWidget>(this);
    if (!list || item < 0 || item >= list->rowCount())
        return 0;
    UINT state = 0;
    if (list->selectionModel()->isRowSelected(item, QModelIndex()))
        state |= LVIS_SELECTED;
    if (list->currentIndex().isValid() && list->currentIndex().row() == item)
        state |= LVIS_FOCUSED;
    // Only the asked-for bits are returned, so LVIS_SELECTED alone hides the focus bit.
    return state & mask;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    auto* list = As<QTableWidget>(this);
    if (!list || item < 0 || item >= list->rowCount())
        return FALSE;
    // Scrolls until the row's first cell is in view; the second argument is not used.
    list->scrollTo(list->model()->index(item, 0));
    return TRUE;
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL)
{
    if (auto* slider = As<ui::SliderWidget>(this))
        slider->Quietly([&] { slider->setRange(minimum, maximum); });
}

int CSliderCtrl::GetRangeMin() const
{
    auto* slider = As<QSlider>(this);
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    auto* slider = As<QSlider>(this);
    return slider ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int position)
{
    if (auto* slider = As<ui::SliderWidget>(this))
        slider->Quietly([&] { slider->setValue(position); });
}

int CSliderCtrl::GetPos() const
{
    auto* slider = As<QSlider>(this);
    return slider ? slider->value() : 0;
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    QWidget* widget = CreateBound(ControlKind::UpDown, QString(), style, rect, parent, id);
    if (!widget)
        return FALSE;
    // UDS_AUTOBUDDY takes as buddy the program window created just before this one under the same
    // parent; with UDS_ALIGNRIGHT, PlaceBesideBuddy also moves it beside that buddy.
    if (style & UDS_AUTOBUDDY)
        ui::AttachUpDownBuddy(widget, PreviousProgramSibling(parent->GetWidget(), widget));
    AttachWidget(widget, false, true);
    return FinishCreate();
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    auto* upDown = As<ui::UpDownWidget>(this);
    return upDown ? CWnd::FromHandle(upDown->Buddy()) : nullptr;
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (auto* upDown = As<ui::UpDownWidget>(this))
        upDown->SetRange(lower, upper);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    // Both stay 0 when the control is not an up-down.
    lower = upper = 0;
    if (auto* upDown = As<ui::UpDownWidget>(this))
    {
        lower = upDown->Lower();
        upper = upDown->Upper();
    }
}

int CSpinButtonCtrl::SetPos(int position)
{
    // Only the low 16 bits are kept, read as signed: 0x1FFFF becomes -1 and 70000 becomes 4464.
    // The previous position is returned.
    return SetPos32(short(position & 0xFFFF));
}

int CSpinButtonCtrl::GetPos() const
{
    return GetPos32();
}

int CSpinButtonCtrl::SetPos32(int position)
{
    auto* upDown = As<ui::UpDownWidget>(this);
    if (!upDown)
        return 0;
    // The previous position is read before the change, through Position, which may take it from
    // the buddy's text.
    int previous = upDown->Position();
    upDown->SetPosition(position);
    return previous;
}

int CSpinButtonCtrl::GetPos32() const
{
    auto* upDown = As<ui::UpDownWidget>(this);
    return upDown ? upDown->Position() : 0;
}
