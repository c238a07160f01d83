// CMenu: a menu resource and its pop-ups, tracked as a pop-up menu at a screen point. The chosen command goes to
// the owner window's message map as a command, or is returned with TPM_RETURNCMD.
#pragma once

#include "platform/ui/Resources.h"

#include <memory>
#include <vector>

class CWnd;

class CMenu
{
public:
    CMenu() = default;
    BOOL LoadMenu(int id);
    // The pop-up at the position of a loaded menu; null when there is none. Valid while this menu is.
    CMenu* GetSubMenu(int position);
    UINT GetMenuItemCount() const;
    // Shows the pop-up at the screen point; with TPM_RETURNCMD returns the command chosen (0: none), otherwise
    // sends it to the owner and returns TRUE.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);
    BOOL DestroyMenu();

private:
    const MenuResource* m_Menu = nullptr;
    const PopupMenuResource* m_Popup = nullptr;
    std::vector<std::unique_ptr<CMenu>> m_SubMenus;
};
