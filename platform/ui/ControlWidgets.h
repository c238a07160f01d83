// The Qt widgets behind the standard controls. Each keeps the framework's text and sends the framework's
// notifications with the framework's rules: which changes notify when the program makes them and which only when the
// user does. The program's code never sees these classes; it talks to the control wrappers (Controls.h).
#pragma once

#include "platform/ui/UiTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <exception>
#include <functional>
#include <vector>

namespace ui
{

// Sends a WM_COMMAND notification from the control to its parent window's message map.
void NotifyParentCommand(QWidget* control, UINT code);
// Sends a WM_NOTIFY notification: first reflected to the control's own object, then (unless that handled it fully)
// to the parent window.
void NotifyParent(QWidget* control, NMHDR& header, LRESULT& result);

// A widget whose framework text (GetWindowText/SetWindowText) differs from what Qt shows.
class TextWidget
{
public:
    virtual QString FrameworkText() const = 0;
    virtual void SetFrameworkText(const QString& text) = 0;

protected:
    ~TextWidget() = default;
};

// Removes the mnemonic markup: "&&" becomes "&", a single "&" goes.
QString StripMnemonics(const QString& text);
// Whether the text has a mnemonic: an "&" before a character other than "&".
bool HasMnemonic(const QString& text);

// The controls a label's mnemonic may focus, in tab order from the one after the label (wrapping around): the
// first that is shown and enabled when the key is pressed takes the focus, as on the original platform.
using MnemonicTargets = std::vector<QPointer<QWidget>>;

class StaticWidget : public QLabel, public TextWidget
{
public:
    explicit StaticWidget(QWidget* parent);
    QString FrameworkText() const override { return m_Text; }
    void SetFrameworkText(const QString& text) override;
    void SetMnemonicTargets(MnemonicTargets targets);
    // An icon static: the picture in all its sizes, shown in the size the screen needs.
    void SetIcon(const QIcon& icon);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowText();
    // Holds the icon's image for the screen's pixel ratio.
    void ShowIcon();
    // A failed owner drawing is reported once (until a drawing succeeds again), after the paint has ended.
    void ReportDrawFailure(std::exception_ptr error);

    QString m_Text;
    QIcon m_Icon;
    MnemonicTargets m_Targets;
    bool m_HasTarget = false;
    bool m_OwnerDrawn = false;
    bool m_DrawFailed = false;
};

// Group boxes have no focus of their own: their mnemonic focuses the next control of the dialog. The frame's top
// line runs through the middle of the caption, as the templates' coordinates assume: a control placed just under
// the caption sits inside the frame, not on its line.
class GroupBoxWidget : public QGroupBox, public TextWidget
{
public:
    explicit GroupBoxWidget(QWidget* parent) : QGroupBox(parent) {}
    QString FrameworkText() const override { return title(); }
    void SetFrameworkText(const QString& text) override;
    void SetMnemonicTargets(MnemonicTargets targets) { m_Targets = std::move(targets); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MnemonicTargets m_Targets;
};

// Rich text with links that the keyboard reaches as on the original platform: the label is one Tab stop, landing
// on its first link (Shift+Tab on its last), and Enter or Space there follows that link (linkActivated). Assistive
// technology sees a link whose action follows it.
class LinkLabel : public QLabel
{
public:
    explicit LinkLabel(QWidget* parent);
    // Follows the link the keyboard is on, else the first; false when the text has no link.
    bool FollowLink();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HasLink() const;
    // Follows the link the keyboard is on, as Enter does; false when it is on none.
    bool FollowFocusedLink();
};

// A link control: text with <a>...</a> parts; a click on a link sends NM_CLICK with the link's index.
class LinkWidget : public LinkLabel, public TextWidget
{
public:
    explicit LinkWidget(QWidget* parent);
    QString FrameworkText() const override { return m_Text; }
    void SetFrameworkText(const QString& text) override;
    // The text as the user reads it, without the link markup.
    QString ShownText() const;

private:
    QString m_Text;
};

// Enter on a focused push button presses that button, as on the original platform; elsewhere Enter is the
// dialog's default button.
class PushButtonWidget : public QPushButton
{
public:
    explicit PushButtonWidget(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CheckBoxWidget : public QCheckBox
{
public:
    explicit CheckBoxWidget(QWidget* parent);
};

// A single-line edit: every change of its text notifies, whether typed or set by the program.
class LineEditWidget : public QLineEdit, public TextWidget
{
public:
    explicit LineEditWidget(QWidget* parent);
    QString FrameworkText() const override { return text(); }
    void SetFrameworkText(const QString& text) override;
};

// A multi-line edit: typing notifies, text set by the program does not. Line ends are "\r\n" as the framework's.
// Without ES_WANTRETURN, Enter is the dialog's (its default button) and Ctrl+Enter types the line break.
class TextEditWidget : public QPlainTextEdit, public TextWidget
{
public:
    explicit TextEditWidget(QWidget* parent);
    QString FrameworkText() const override;
    void SetFrameworkText(const QString& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A drop-down list: the user's choice notifies (CBN_SELCHANGE), the program's selection does not; opening the list
// notifies before it opens (CBN_DROPDOWN), closing it after the choice has been made (CBN_CLOSEUP).
class ComboBoxWidget : public QComboBox, public TextWidget
{
public:
    explicit ComboBoxWidget(QWidget* parent);
    QString FrameworkText() const override { return currentIndex() < 0 ? QString() : currentText(); }
    void SetFrameworkText(const QString&) override {}
    void showPopup() override;
    void hidePopup() override;
};

// A list box: only the user's selection changes notify (LBN_SELCHANGE, with LBS_NOTIFY).
class ListBoxWidget : public QListWidget
{
public:
    explicit ListBoxWidget(QWidget* parent);
    // Runs a change of the program without notifying.
    void Quietly(const std::function<void()>& change);

private:
    bool m_Quiet = false;
};

// A report-view list: rows of cells under a header, one row chosen at a time; every change of an item's selection
// notifies (LVN_ITEMCHANGED), by the user or the program. A table, so a screen reader reads it as rows with named
// columns.
class ListViewWidget : public QTableWidget
{
public:
    explicit ListViewWidget(QWidget* parent);
    void Quietly(const std::function<void()>& change);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    bool m_Quiet = false;
};

// A slider: only the user's moves notify the parent (WM_HSCROLL).
class SliderWidget : public QSlider
{
public:
    explicit SliderWidget(QWidget* parent);
    void Quietly(const std::function<void()>& change);

private:
    bool m_Quiet = false;
};

// An up-down control: two arrow buttons and, with UDS_ARROWKEYS, the arrow keys of its buddy. Each step asks the
// owner first (UDN_DELTAPOS, which may refuse it), then moves the position within the range (wrapping with
// UDS_WRAP, else stopping at the ends) and, with UDS_SETBUDDYINT, writes the position into the buddy.
class UpDownWidget : public QWidget
{
public:
    explicit UpDownWidget(QWidget* parent);

    void SetBuddy(QWidget* buddy);
    QWidget* Buddy() const { return m_Buddy; }
    void SetRange(int lower, int upper);
    int Lower() const { return m_Lower; }
    int Upper() const { return m_Upper; }
    // With UDS_SETBUDDYINT the position is the buddy's number when it holds one.
    int Position() const;
    void SetPosition(int position);
    // One arrow click: +1 up, -1 down.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DWORD Style() const;

    QPointer<QWidget> m_Buddy;
    int m_Lower = 0;
    int m_Upper = 100;
    int m_Position = 0;
};

}  // namespace ui
