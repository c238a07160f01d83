// What a person does on a page of the running sheet, for the page tests: typing into an edit, clicking a button or a
// check box, choosing from a drop-down list, and what they see of Apply.
#pragma once

#include "app/AppPropertySheet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>

namespace pagetest
{

inline bool ApplyEnabled(CAppPropertySheet& sheet)
{
    CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
    return apply && apply->IsWindowEnabled();
}

// Replaces the edit's text as typing does (the edit tells its page).
inline void Type(CWnd& page, int id, const QString& text)
{
    CWnd* edit = page.GetDlgItem(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->SetWindowText(text);
}

inline void Click(CWnd& window, int id)
{
    auto* button = dynamic_cast<CButton*>(window.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->Click();
}

// Sets the check box to the state with a click when it is not there yet.
inline void SetChecked(CWnd& page, int id, bool checked)
{
    if ((page.IsDlgButtonChecked(id) == BST_CHECKED) != checked)
        Click(page, id);
}

// Picks the item of the drop-down list as the user does.
inline void Choose(CWnd& page, int id, int index)
{
    CWnd* control = page.GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    auto* combo = qobject_cast<QComboBox*>(control->GetWidget());
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline int Selection(CWnd& page, int id)
{
    auto* combo = dynamic_cast<CComboBox*>(page.GetDlgItem(id));
    return combo ? combo->GetCurSel() : -2;
}

// Presses Apply; false when it was not enabled.
inline bool PressApply(CAppPropertySheet& sheet)
{
    if (!ApplyEnabled(sheet))
        return false;
    Click(sheet, ID_APPLY_NOW);
    return true;
}

}  // namespace pagetest
