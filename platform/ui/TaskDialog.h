// CTaskDialog: an error or information dialog with a content text, the OK button and a footer that may hold links.
// The content is shown as plain text whatever it holds; only the footer's <a href="...">...</a> markup is live.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QString>

class CWnd;

constexpr int TDCBF_OK_BUTTON = 0x0001;
constexpr int TDF_ENABLE_HYPERLINKS = 0x0001;
constexpr int TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
constexpr int TDF_EXPAND_FOOTER_AREA = 0x0040;
constexpr int TDF_EXPANDED_BY_DEFAULT = 0x0080;
constexpr int TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;

enum TaskDialogIcon
{
    TD_NO_ICON = 0,
    TD_ERROR_ICON = 1,
    TD_WARNING_ICON = 2,
    TD_INFORMATION_ICON = 3,
};

class CTaskDialog
{
public:
    CTaskDialog(const QString& content, const QString& mainInstruction, const QString& title, int commonButtons,
                int options, const QString& footer);
    virtual ~CTaskDialog() = default;

    void SetMainIcon(TaskDialogIcon icon) { m_MainIcon = icon; }
    void SetFooterIcon(TaskDialogIcon icon) { m_FooterIcon = icon; }
    // Modal, owned by the window (or the active window); returns IDOK or IDCANCEL.
    INT_PTR DoModal(CWnd* owner = nullptr);
    // A footer link was clicked; the dialog stays open. Returns 0 (success).
    virtual long OnHyperlinkClick(const QString& href);

    // Whether the desktop offers task dialogs; this layer always does.
    static bool IsSupported() { return true; }

    const QString& GetContent() const { return m_Content; }
    const QString& GetFooter() const { return m_Footer; }
    int GetOptions() const { return m_Options; }

private:
    QString m_Content;
    QString m_MainInstruction;
    QString m_Title;
    int m_CommonButtons;
    int m_Options;
    QString m_Footer;
    TaskDialogIcon m_MainIcon = TD_NO_ICON;
    TaskDialogIcon m_FooterIcon = TD_NO_ICON;
};
