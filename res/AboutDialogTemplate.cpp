#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// SS_NOPREFIX shows an ampersand in the version text as itself instead of as a mnemonic marker.
const DialogItem AboutItems[] = {
    {.Id = IDC_STATIC, .Kind = ControlKind::Icon, .X = 14, .Y = 14, .Cx = 20, .Cy = 20, .IconId = IDR_MAINFRAME},
    {.Id = IDC_VERSION, .Kind = ControlKind::Static, .Text = "", .X = 42, .Y = 14, .Cx = 114, .Cy = 8,
     .Style = SS_NOPREFIX},
    {.Id = IDC_STATIC, .Kind = ControlKind::Static, .Text = "Copyright (C) 2024 Halvorix", .X = 42, .Y = 26,
     .Cx = 133, .Cy = 8},
    {.Id = IDOK, .Kind = ControlKind::DefPushButton, .Text = "OK", .X = 136, .Y = 55, .Cx = 50, .Cy = 14,
     .Style = WS_GROUP},
    {.Id = IDC_LICENSE, .Kind = ControlKind::SysLink, .Text = "<a>License</a>", .X = 42, .Y = 40, .Cx = 60, .Cy = 11,
     .Style = WS_TABSTOP},
};
}  // namespace

const DialogTemplate g_AboutDialogTemplate = {
    .Id = IDD_ABOUTBOX,
    .Caption = "About Ostrelan",
    .Cx = 193,
    .Cy = 76,
    .Items = AboutItems,
};
