/*
 * Lays out the Import Settings dialog: a prompt, six check boxes for the groups of settings to
 * replace, Select All and Select None buttons beside them, and Import and Cancel along the bottom.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// Check boxes sit 15 units apart, from 29 to 104. Import carries IDOK as the default push button,
// so Enter triggers it, and Cancel carries IDCANCEL. In "Sip && &Puff", the doubled ampersand
// shows one literal ampersand and P is the mnemonic.
const DialogItem LoadSettingsItems[] = {
    {.Id = IDC_SETTINGS_PROMPT, .Kind = ControlKind::Static,
     .Text = "Select the settings to replace with imported settings.", .X = 7, .Y = 7, .Cx = 175, .Cy = 14},
    {.Id = IDC_SETTINGS_GENERAL, .Kind = ControlKind::AutoCheckBox, .Text = "&General settings", .X = 17, .Y = 29,
     .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SETTINGS_STICK, .Kind = ControlKind::AutoCheckBox, .Text = "&Stick settings", .X = 17, .Y = 44,
     .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SETTINGS_SIPANDPUFF, .Kind = ControlKind::AutoCheckBox, .Text = "Sip && &Puff settings", .X = 17,
     .Y = 59, .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SETTINGS_MOUSE1, .Kind = ControlKind::AutoCheckBox, .Text = "Mouse &1 settings", .X = 17, .Y = 74,
     .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SETTINGS_MOUSE2, .Kind = ControlKind::AutoCheckBox, .Text = "Mouse &2 settings", .X = 17, .Y = 89,
     .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SETTINGS_ACTIONS, .Kind = ControlKind::AutoCheckBox, .Text = "A&ction settings", .X = 17, .Y = 104,
     .Cx = 82, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_SELECT_ALL, .Kind = ControlKind::PushButton, .Text = "Select &All", .X = 119, .Y = 29, .Cx = 50,
     .Cy = 14, .Style = WS_TABSTOP},
    {.Id = IDC_SELECT_NONE, .Kind = ControlKind::PushButton, .Text = "Select &None", .X = 119, .Y = 46, .Cx = 50,
     .Cy = 14, .Style = WS_TABSTOP},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "&Import", .X = 78, .Y = 126, .Cx = 50, .Cy = 14,
     .Style = WS_TABSTOP},
    {.Id = IDCANCEL, .Kind = ControlKind::PushButton, .Text = "Cancel", .X = 132, .Y = 126, .Cx = 50, .Cy = 14,
     .Style = WS_TABSTOP},
};
}  // namespace

// Cx 189 leaves 7 units to the right of Cancel (132 + 50 = 182), and Cy 147 leaves 7 units below
// the buttons (126 + 14 = 140).
const DialogTemplate g_LoadSettingsDialogTemplate = {
    .Id = IDD_LOAD_SETTINGS,
    .Caption = "Import Settings",
    .Cx = 189,
    .Cy = 147,
    .Items = LoadSettingsItems,
};
