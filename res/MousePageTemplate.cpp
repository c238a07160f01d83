/*
 * Lays out the Mouse Profile page: speed and acceleration sliders with labels at both ends,
 * absolute threshold and deadband fields that each pair a digit-only edit with an integer up-down,
 * and a blank IDC_VELOCITY_CURVE static covering the page below them.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
constexpr DWORD NumberEdit = ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control listed just before the up-down as its buddy. UDS_SETBUDDYINT
// writes the up-down's integer position into that edit, and UDS_ALIGNRIGHT snaps the up-down to
// the edit's right edge.
constexpr DWORD IntegerUpDown = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// Each up-down follows its edit so that UDS_AUTOBUDDY finds it, and each mnemonic label comes
// before the control it focuses. SS_RIGHT aligns the two field labels against the edits at 385.
// The curve static spans 7 to 434 across and 41 to 252 down, inside the 442 by 260 page.
const DialogItem MouseItems[] = {
    {.Kind = ControlKind::Static, .Text = "Pointer &speed:", .X = 7, .Y = 6, .Cx = 48, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Slow", .X = 9, .Y = 21, .Cx = 16, .Cy = 8},
    {.Id = IDC_POINTER_SPEED, .Kind = ControlKind::Slider, .X = 24, .Y = 18, .Cx = 82, .Cy = 15,
     .Style = TBS_AUTOTICKS | WS_TABSTOP},
    {.Kind = ControlKind::Static, .Text = "Fast", .X = 110, .Y = 21, .Cx = 15, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Pointer a&cceleration:", .X = 154, .Y = 6, .Cx = 67, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Soft", .X = 156, .Y = 21, .Cx = 14, .Cy = 8},
    {.Id = IDC_POINTER_ACCELERATION, .Kind = ControlKind::Slider, .X = 171, .Y = 18, .Cx = 82, .Cy = 15,
     .Style = TBS_AUTOTICKS | WS_TABSTOP},
    {.Kind = ControlKind::Static, .Text = "Sharp", .X = 257, .Y = 21, .Cx = 20, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Absolute movement &threshold:", .X = 279, .Y = 7, .Cx = 99, .Cy = 8,
     .Style = SS_RIGHT},
    {.Id = IDC_ABSOLUTE_THRESHOLD, .Kind = ControlKind::Edit, .X = 385, .Y = 6, .Cx = 35, .Cy = 12,
     .Style = NumberEdit},
    {.Id = IDC_ABSOLUTE_THRESHOLD_SPIN, .Kind = ControlKind::UpDown, .X = 405, .Y = 6, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Kind = ControlKind::Static, .Text = "%", .X = 424, .Y = 8, .Cx = 12, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "&Deadband:", .X = 342, .Y = 22, .Cx = 36, .Cy = 8, .Style = SS_RIGHT},
    {.Id = IDC_POINTER_DEADBAND, .Kind = ControlKind::Edit, .X = 385, .Y = 21, .Cx = 35, .Cy = 12,
     .Style = NumberEdit},
    {.Id = IDC_POINTER_DEADBAND_SPIN, .Kind = ControlKind::UpDown, .X = 406, .Y = 21, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Id = IDC_VELOCITY_CURVE, .Kind = ControlKind::Static, .X = 7, .Y = 41, .Cx = 427, .Cy = 211},
};
}  // namespace

const DialogTemplate g_MousePageTemplate = {
    .Id = IDD_MOUSE,
    .Caption = "Mouse Profile 1",
    .Cx = 442,
    .Cy = 260,
    .Items = MouseItems,
};
