/*
 * Implements the framework's number rules and the dialog data exchange that uses them. Each DDX
 * routine gets its control through PrepareCtrl or PrepareEditCtrl, which records it as the last
 * control so that a later Fail can focus it. On load, a number edit keeps the text and the value
 * it was given as properties of its widget. On save, when the text still matches, that value is
 * returned unchanged and the exchange is flagged, so the DDV check that follows is skipped. A DDV
 * call must therefore come right after the DDX call for its control.
 */
#include "platform/ui/DataExchange.h"

#include "platform/ui/CLocale.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include <climits>

namespace ui
{

bool ParseInt(const QString& text, int& value)
{
    // Only blanks or tabs, an optional sign and digits are accepted: " -12 " gives -12, while
    // "1e3" and "12a" are rejected.
    static const QRegularExpression number(QStringLiteral("^[ \\t]*([+-]?[0-9]+)[ \\t]*$"));
    auto match = number.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // The text is parsed as long long so that an out-of-range int is caught: "2147483648" exceeds
    // INT_MAX and is rejected, and value is left unchanged.
    long long parsed = match.captured(1).toLongLong(&ok);
    if (!ok || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

bool ParseReal(const QString& text, double& value)
{
    // Accepts "5", "5.", ".5" and "1.5e-3", but not "." or "e5" on their own.
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?)[ \\t]*$"));
    auto match = number.match(text);
    if (!match.hasMatch())
        return false;
    double parsed = StrToDoubleC(match.captured(1));
    // A result that is not finite is rejected, and value keeps its old contents.
    if (!std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

QString FormatReal(double value)
{
    // 0.1 is shown as "0.1", and 1e20 as "1e+20".
    return FormatC("%.15g", value);
}

}  // namespace ui

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

CWnd* CDataExchange::PrepareCtrl(int id)
{
    // The flags are reset for every control, so an unchanged mark from the previous control cannot
    // make the next DDV skip its check.
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    m_bLastControlUnchanged = false;
    return m_pDlgWnd->GetDlgItem(id);
}

CWnd* CDataExchange::PrepareEditCtrl(int id)
{
    CWnd* control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // When loading, or before any control was prepared, a failure only throws.
    if (m_bSaveAndValidate && m_idLastControl != 0)
    {
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl))
        {
            control->SetFocus();
            if (m_bEditLastControl)
            {
                if (auto* edit = dynamic_cast<CEdit*>(control))
                    edit->SetSel(0, -1);
            }
        }
    }
    // UpdateData catches this and returns FALSE.
    throw ui::UserException();
}

namespace
{

CWnd* ControlOrThrow(CDataExchange* dx, int id, bool edit)
{
    CWnd* control = edit ? dx->PrepareEditCtrl(id) : dx->PrepareCtrl(id);
    if (!control)
        throw std::logic_error("the dialog has no control " + std::to_string(id));
    return control;
}

// The text a number edit was last given by the exchange and the value it showed, kept with the control so that they
// go with its window.
constexpr const char* ExchangedTextProperty = "ostrelan.exchangedText";
constexpr const char* ExchangedValueProperty = "ostrelan.exchangedValue";

template <typename Number>
void ShowNumber(CWnd* control, const QString& text, Number value)
{
    control->SetWindowText(text);
    // The text is read back rather than stored as given, so the later comparison is made against
    // what the control actually holds, even if it cut the text.
    control->GetWidget()->setProperty(ExchangedTextProperty, control->GetWindowText());
    control->GetWidget()->setProperty(ExchangedValueProperty, QVariant::fromValue(value));
}

// True when the edit still shows what the exchange put there: the value is then the one it showed, and the check that
// follows is skipped.
template <typename Number>
bool KeepsExchangedNumber(CDataExchange* dx, CWnd* control, Number& value)
{
    const QWidget* widget = control->GetWidget();
    const QVariant shown = widget->property(ExchangedTextProperty);
    const QVariant shownValue = widget->property(ExchangedValueProperty);
    // Any mismatch, or a missing or unconvertible property, falls back to parsing the typed text.
    if (!shown.isValid() || !shownValue.canConvert<Number>() || shown.toString() != control->GetWindowText())
        return false;
    value = shownValue.value<Number>();
    dx->SetLastControlUnchanged();
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    CWnd* control = ControlOrThrow(dx, id, true);
    if (!dx->m_bSaveAndValidate)
    {
        ShowNumber(control, ui::FormatC("%d", value), value);
        return;
    }
    // For example, 5000 loaded from the device under a 0..1000 check comes back as 5000 while the
    // text still reads "5000".
    if (KeepsExchangedNumber(dx, control, value))
        return;
    // On a parse failure value is unchanged, and Fail throws before the caller can use it.
    if (!ui::ParseInt(control->GetWindowText(), value))
    {
        AfxMessageBox(ui::ParseIntMessage, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    CWnd* control = ControlOrThrow(dx, id, true);
    if (!dx->m_bSaveAndValidate)
    {
        // Keeping the exact value matters here: 0.30000000000000004 is shown as "0.3", yet saving
        // gives back 0.30000000000000004 rather than 0.3.
        ShowNumber(control, ui::FormatReal(value), value);
        return;
    }
    if (KeepsExchangedNumber(dx, control, value))
        return;
    if (!ui::ParseReal(control->GetWindowText(), value))
    {
        AfxMessageBox(ui::ParseRealMessage, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    CWnd* control = ControlOrThrow(dx, id, true);
    if (dx->m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    // A missing control or a control of the wrong kind is a programming error, thrown as
    // logic_error, which UpdateData does not catch.
    auto* button = dynamic_cast<CButton*>(ControlOrThrow(dx, id, false));
    if (!button)
        throw std::logic_error("control " + std::to_string(id) + " is not a button");
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    auto* combo = dynamic_cast<CComboBox*>(ControlOrThrow(dx, id, false));
    if (!combo)
        throw std::logic_error("control " + std::to_string(id) + " is not a combo box");
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, QString& value)
{
    auto* combo = dynamic_cast<CComboBox*>(ControlOrThrow(dx, id, false));
    if (!combo)
        throw std::logic_error("control " + std::to_string(id) + " is not a combo box");
    if (dx->m_bSaveAndValidate)
        value = combo->GetWindowText();
    else
        combo->SelectString(-1, value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    CWnd* existing = ControlOrThrow(dx, id, false);
    // DDX_Control runs on every UpdateData, so an object already bound to this control is left as
    // it is.
    if (existing == &control)
        return;
    if (!control.SubclassDlgItem(id, dx->m_pDlgWnd))
        throw std::logic_error("cannot bind control " + std::to_string(id));
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    // Skipped when loading, for an edit the user left unchanged, and for values inside the
    // inclusive range.
    if (!dx->m_bSaveAndValidate || dx->LastControlUnchanged() || (value >= minimum && value <= maximum))
        return;
    AfxMessageBox(ui::IntRangeMessage.arg(ui::FormatC("%d", minimum), ui::FormatC("%d", maximum)),
                  MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum)
{
    if (!dx->m_bSaveAndValidate || dx->LastControlUnchanged() || (value >= minimum && value <= maximum))
        return;
    AfxMessageBox(ui::RealRangeMessage.arg(ui::FormatReal(minimum), ui::FormatReal(maximum)),
                  MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}
