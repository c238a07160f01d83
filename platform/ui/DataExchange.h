// Data exchange between a dialog's members and its controls, and the checks of the values, with the framework's
// number rules and messages. A failed check shows its message, puts the focus on the control and stops the exchange.
//
// A number edit whose text is still the text the exchange put there gives the value it showed, exactly and without
// its check: a value the program loaded (one the device holds, perhaps outside what the dialog lets the user type)
// stays until the user changes the text, and is then checked on what was typed.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>

#include <exception>

class CWnd;
class CDialog;

namespace ui
{
// Thrown by CDataExchange::Fail; UpdateData catches it.
class UserException : public std::exception
{
public:
    const char* what() const noexcept override { return "data exchange failed"; }
};

// The framework's messages.
inline const QString ParseIntMessage = QStringLiteral("Please enter an integer.");
inline const QString ParseRealMessage = QStringLiteral("Please enter a number.");
inline const QString IntRangeMessage = QStringLiteral("Please enter an integer between %1 and %2.");
inline const QString RealRangeMessage = QStringLiteral("Please enter a number between %1 and %2.");

// The framework's number rules: blanks around the number are allowed, nothing else.
bool ParseInt(const QString& text, int& value);
bool ParseReal(const QString& text, double& value);
// A real number as the framework shows it: at most 15 significant digits.
QString FormatReal(double value);
}  // namespace ui

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    // The control with the id, remembered as the one a failure focuses. Null when the dialog has no such control.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Whether the last exchanged number edit still shows the text the exchange put there (saving only).
    bool LastControlUnchanged() const { return m_bLastControlUnchanged; }
    void SetLastControlUnchanged() { m_bLastControlUnchanged = true; }
    // Focuses the last prepared control (selecting an edit's text) and stops the exchange.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

private:
    bool m_bLastControlUnchanged = false;
};

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, QString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Loading selects the first item that begins with the text, without regard to case (nothing changes when none
// does); saving reads the selected item's text.
void DDX_CBString(CDataExchange* dx, int id, QString& value);
// Binds the object to the control (once per window); its PreSubclassWindow runs.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Checked when saving only, and not for an edit the user has not changed.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum);
