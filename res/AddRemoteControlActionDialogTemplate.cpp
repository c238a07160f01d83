/*
 * Lays out the dialog for adding a remote control action as a constant template. It has a name, a
 * paired-signals check box, two signal edits each with an import button, a repeat interval with
 * spin buttons, a no-repeat check box, then OK and Cancel.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// The second signal's button, label and edit repeat the first set about 60 lower. The two button
// texts differ only in their mnemonic (&File, Fil&e), so each keeps its own key. The UpDown must
// stay right after the interval edit: UDS_AUTOBUDDY pairs it with the control before it, and
// UDS_ALIGNRIGHT places it on that edit's right edge. This is why its X of 119 lies inside the
// edit's span of 89 to 124.
const DialogItem AddRemoteActionItems[] = {
    {.Id = IDC_STATIC, .Kind = ControlKind::Static, .Text = "&Action name:", .X = 7, .Y = 10, .Cx = 43, .Cy = 8},
    {.Id = IDC_REMOTE_NAME, .Kind = ControlKind::Edit, .X = 55, .Y = 7, .Cx = 172, .Cy = 14,
     .Style = ES_AUTOHSCROLL | WS_TABSTOP},
    {.Id = IDC_REMOTE_PAIRED, .Kind = ControlKind::AutoCheckBox, .Text = "Uses &paired signals", .X = 7, .Y = 29,
     .Cx = 77, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_REMOTE_IMPORT, .Kind = ControlKind::PushButton, .Text = "Import Signal From &File...", .X = 128,
     .Y = 45, .Cx = 99, .Cy = 14, .Style = WS_TABSTOP},
    {.Id = IDC_REMOTE_SIGNAL_LABEL, .Kind = ControlKind::Static, .Text = "&Increase signal:", .X = 7, .Y = 49,
     .Cx = 61, .Cy = 8},
    {.Id = IDC_REMOTE_SIGNAL, .Kind = ControlKind::Edit, .X = 7, .Y = 61, .Cx = 220, .Cy = 33,
     .Style = ES_AUTOHSCROLL | WS_TABSTOP},
    {.Id = IDC_REMOTE_IMPORT_SECOND, .Kind = ControlKind::PushButton, .Text = "Import Signal From Fil&e...", .X = 128,
     .Y = 105, .Cx = 99, .Cy = 14, .Style = WS_TABSTOP},
    {.Id = IDC_REMOTE_SECOND_SIGNAL_LABEL, .Kind = ControlKind::Static, .Text = "&Decrease signal:", .X = 7,
     .Y = 110, .Cx = 61, .Cy = 8},
    {.Id = IDC_REMOTE_SECOND_SIGNAL, .Kind = ControlKind::Edit, .X = 7, .Y = 121, .Cx = 220, .Cy = 33,
     .Style = ES_AUTOHSCROLL | WS_TABSTOP},
    {.Id = IDC_STATIC, .Kind = ControlKind::Static, .Text = "Nominal &repeat interval:", .X = 7, .Y = 167, .Cx = 78,
     .Cy = 8},
    {.Id = IDC_REMOTE_INTERVAL, .Kind = ControlKind::Edit, .X = 89, .Y = 165, .Cx = 35, .Cy = 12,
     .Style = ES_AUTOHSCROLL | WS_TABSTOP},
    {.Id = IDC_REMOTE_INTERVAL_SPIN, .Kind = ControlKind::UpDown, .X = 119, .Y = 164, .Cx = 11, .Cy = 12,
     .Style = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
    {.Id = IDC_REMOTE_NO_REPEAT, .Kind = ControlKind::AutoCheckBox, .Text = "Does &not repeat", .X = 144, .Y = 167,
     .Cx = 74, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "OK", .X = 123, .Y = 188, .Cx = 50, .Cy = 14,
     .Style = WS_TABSTOP},
    {.Id = IDCANCEL, .Kind = ControlKind::PushButton, .Text = "Cancel", .X = 177, .Y = 188, .Cx = 50, .Cy = 14,
     .Style = WS_TABSTOP},
};
}  // namespace

// The 235 by 209 frame leaves 8 to the right of the edits (7 + 220 = 227) and 7 below the buttons
// (188 + 14 = 202).
const DialogTemplate g_AddRemoteActionDialogTemplate = {
    .Id = IDD_ADD_REMOTE_ACTION,
    .Caption = "Add Remote Control Action",
    .Cx = 235,
    .Cy = 209,
    .Items = AddRemoteActionItems,
};
