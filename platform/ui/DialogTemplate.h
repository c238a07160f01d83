// Dialog templates as data: the controls of a dialog in tab order, with their ids, texts and places in dialog units.
// The layer lays them out with the real font (DialogBuilder). Texts are UTF-8 and keep the framework's mnemonic
// markup: "&x" underlines x, "&&" shows one ampersand.
#pragma once

#include "platform/ui/UiTypes.h"

#include <cstdint>
#include <span>

enum class ControlKind : std::uint8_t
{
    Static,
    Icon,           // Text unused; IconId names the icon resource
    GroupBox,
    PushButton,
    DefPushButton,  // the dialog's default button (Enter)
    AutoCheckBox,
    Edit,
    ComboBox,       // a drop-down list
    ListBox,
    ListView,
    UpDown,
    Slider,
    SysLink,        // text with <a>...</a> links
};

struct DialogItem
{
    int Id = IDC_STATIC;
    ControlKind Kind = ControlKind::Static;
    const char* Text = "";
    short X = 0;
    short Y = 0;
    short Cx = 0;
    short Cy = 0;
    DWORD Style = 0;      // the control's own styles (ES_, SS_, UDS_, ...) and WS_DISABLED, WS_VSCROLL, WS_BORDER
    bool Hidden = false;  // created invisible
    int IconId = 0;
    const char* const* Items = nullptr;  // combo box items from the template, null-terminated list, or null
};

struct DialogTemplate
{
    int Id = 0;
    const char* Caption = "";
    short Cx = 0;
    short Cy = 0;
    const char* FontName = "MS Shell Dlg";
    short FontSize = 8;
    std::span<const DialogItem> Items;
};
