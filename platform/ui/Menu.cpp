/*
 * CMenu loads a menu resource by id and wraps each of its pop-ups in a child CMenu that only
 * points at that pop-up's resource. Only those children can be tracked. TrackPopupMenu copies the
 * items into a Prompt and passes it to RunPrompt along with a QMenu runner. It then returns the
 * chosen id or sends it to the owner as a BN_CLICKED command.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/ModalSeam.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

BOOL CMenu::LoadMenu(int id)
{
    // Reloading clears the old sub-menus first, so any pointer GetSubMenu returned earlier no
    // longer points at a live menu.
    DestroyMenu();
    m_Menu = ui::FindMenuResource(id);
    if (!m_Menu)
        return FALSE;
    for (const PopupMenuResource& popup : m_Menu->Popups)
    {
        auto sub = std::make_unique<CMenu>();
        sub->m_Popup = &popup;
        m_SubMenus.push_back(std::move(sub));
    }
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int position)
{
    return position >= 0 && position < int(m_SubMenus.size()) ? m_SubMenus[std::size_t(position)].get() : nullptr;
}

UINT CMenu::GetMenuItemCount() const
{
    // A pop-up counts its items; a loaded top-level menu counts its pop-ups.
    if (m_Popup)
        return UINT(m_Popup->Items.size());
    return UINT(m_SubMenus.size());
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner)
{
    if (!m_Popup)
        return FALSE;
    ui::Prompt prompt;
    prompt.Kind = ui::PromptKind::PopupMenu;
    prompt.Window = owner;
    prompt.Point = QPoint(x, y);
    for (const MenuItemResource& item : m_Popup->Items)
        prompt.MenuItems.emplace_back(item.CommandId, QString::fromUtf8(item.Text));
    QWidget* ownerWidget = owner && owner->GetWidget() ? owner->GetWidget() : QApplication::activeWindow();
    auto command = UINT(ui::RunPrompt(prompt, [&](ui::Prompt& p) -> INT_PTR {
        QMenu menu(ownerWidget);
        for (const auto& [id, text] : p.MenuItems)
            menu.addAction(text)->setData(id);
        QAction* chosen = menu.exec(p.Point);
        // Each action carries its command id as data; a dismissed menu yields 0.
        return chosen ? INT_PTR(chosen->data().toUInt()) : 0;
    }));
    // With TPM_RETURNCMD even 0 is returned, and the owner is not told.
    if (flags & TPM_RETURNCMD)
        return BOOL(command);
    if (command != 0 && owner)
        ui::RunHandler([&] { owner->OnCmdMsg(BN_CLICKED, int(command)); });
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    bool loaded = m_Menu != nullptr;
    m_SubMenus.clear();
    m_Menu = nullptr;
    return loaded;
}
