/*
 * Lays out the Sip & Puff page. On the left, a pressures group holds five whole-number fields,
 * with cross rate, timing and scroll fields beneath it; each row is an edit, its up-down and a
 * unit. A Help gesture check box heads its own editable time row. At the top right sit label and
 * value statics for target, mode, gesture and action; the values start empty and use SS_NOPREFIX,
 * so ampersands appear as typed. A blank IDC_PRESSURE_GRAPH frame lies under them, and four small
 * LED statics sit in the page corners.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// ES_NUMBER accepts digits only, which suits the pressures, deadband, cross rate and scroll rate
// fields.
constexpr DWORD IntEdit = ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
// Without ES_NUMBER the seconds fields accept a decimal point, as in 1.5.
constexpr DWORD TimeEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control listed just before the up-down as its buddy. UDS_SETBUDDYINT
// writes the integer position into that control, and UDS_ALIGNRIGHT puts the up-down on its right
// edge.
constexpr DWORD IntUpDown = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// The time edits' up-downs are CNumSpinCtrl: they write the buddy's number themselves.
constexpr DWORD TimeUpDown = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// Order matters here. Each label comes just before its edit so that its mnemonic moves focus
// there, and each up-down comes just after its edit so that UDS_AUTOBUDDY finds it. Rows step 16
// units: 36 to 100 inside the group box, which spans 7 to 134 across and 24 to 114 down, then 124
// to 188 below it. Every edit spans 85 to 125 and its up-down 114 to 125, so the two end together,
// with units at 129. The time up-downs leave out UDS_SETBUDDYINT because it would replace the
// edit's text with the integer position and drop any decimals.
const DialogItem SipAndPuffItems[] = {
    {.Kind = ControlKind::GroupBox, .Text = "Sip && Puff pressures:", .X = 7, .Y = 24, .Cx = 127, .Cy = 90},
    {.Id = IDC_PUFF_HIGH_LABEL, .Kind = ControlKind::Static, .Text = "&Puff high:", .X = 14, .Y = 38, .Cx = 66,
     .Cy = 8},
    {.Id = IDC_PUFF_HIGH_PRESSURE, .Kind = ControlKind::Edit, .X = 85, .Y = 36, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_PUFF_HIGH_PRESSURE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 36, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Id = IDC_PUFF_LOW_LABEL, .Kind = ControlKind::Static, .Text = "P&uff low:", .X = 14, .Y = 54, .Cx = 66, .Cy = 8},
    {.Id = IDC_PUFF_LOW_PRESSURE, .Kind = ControlKind::Edit, .X = 85, .Y = 52, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_PUFF_LOW_PRESSURE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 52, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Kind = ControlKind::Static, .Text = "&Deadband:", .X = 14, .Y = 70, .Cx = 66, .Cy = 8},
    {.Id = IDC_MODE_SELECT_DEADBAND, .Kind = ControlKind::Edit, .X = 85, .Y = 68, .Cx = 40, .Cy = 12,
     .Style = IntEdit},
    {.Id = IDC_MODE_SELECT_DEADBAND_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 68, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Id = IDC_SIP_LOW_LABEL, .Kind = ControlKind::Static, .Text = "&Sip low:", .X = 14, .Y = 86, .Cx = 66, .Cy = 8},
    {.Id = IDC_SIP_LOW_PRESSURE, .Kind = ControlKind::Edit, .X = 85, .Y = 84, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_SIP_LOW_PRESSURE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 84, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Id = IDC_SIP_HIGH_LABEL, .Kind = ControlKind::Static, .Text = "S&ip high:", .X = 14, .Y = 102, .Cx = 66,
     .Cy = 8},
    {.Id = IDC_SIP_HIGH_PRESSURE, .Kind = ControlKind::Edit, .X = 85, .Y = 100, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_SIP_HIGH_PRESSURE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 100, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},

    {.Kind = ControlKind::Static, .Text = "&Cross rate:", .X = 7, .Y = 124, .Cx = 74, .Cy = 8},
    {.Id = IDC_CROSS_RATE, .Kind = ControlKind::Edit, .X = 85, .Y = 122, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_CROSS_RATE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 122, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Kind = ControlKind::Static, .Text = "ms", .X = 129, .Y = 124, .Cx = 12, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "I&ncomplete time:", .X = 7, .Y = 140, .Cx = 74, .Cy = 8},
    {.Id = IDC_INCOMPLETE_TIME, .Kind = ControlKind::Edit, .X = 85, .Y = 138, .Cx = 40, .Cy = 12, .Style = TimeEdit},
    {.Id = IDC_INCOMPLETE_TIME_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 138, .Cx = 11, .Cy = 12,
     .Style = TimeUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = 129, .Y = 140, .Cx = 12, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Reset ti&me:", .X = 7, .Y = 156, .Cx = 74, .Cy = 8},
    {.Id = IDC_SIPANDPUFF_RESET_TIME, .Kind = ControlKind::Edit, .X = 85, .Y = 154, .Cx = 40, .Cy = 12,
     .Style = TimeEdit},
    {.Id = IDC_SIPANDPUFF_RESET_TIME_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 154, .Cx = 11, .Cy = 12,
     .Style = TimeUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = 129, .Y = 156, .Cx = 12, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Scr&oll hold time:", .X = 7, .Y = 172, .Cx = 74, .Cy = 8},
    {.Id = IDC_SCROLL_HOLD_TIME, .Kind = ControlKind::Edit, .X = 85, .Y = 170, .Cx = 40, .Cy = 12, .Style = TimeEdit},
    {.Id = IDC_SCROLL_HOLD_TIME_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 170, .Cx = 11, .Cy = 12,
     .Style = TimeUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = 129, .Y = 172, .Cx = 12, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Scro&ll rate:", .X = 7, .Y = 188, .Cx = 74, .Cy = 8},
    {.Id = IDC_SCROLL_RATE, .Kind = ControlKind::Edit, .X = 85, .Y = 186, .Cx = 40, .Cy = 12, .Style = IntEdit},
    {.Id = IDC_SCROLL_RATE_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 186, .Cx = 11, .Cy = 12,
     .Style = IntUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = 129, .Y = 188, .Cx = 12, .Cy = 8},
    {.Id = IDC_HELP_GESTURE, .Kind = ControlKind::AutoCheckBox, .Text = "&Help gesture time:", .X = 7, .Y = 203,
     .Cx = 74, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_HELP_GESTURE_TIME, .Kind = ControlKind::Edit, .X = 85, .Y = 202, .Cx = 40, .Cy = 12,
     .Style = TimeEdit},
    {.Id = IDC_HELP_GESTURE_TIME_SPIN, .Kind = ControlKind::UpDown, .X = 114, .Y = 202, .Cx = 11, .Cy = 12,
     .Style = TimeUpDown},
    {.Id = IDC_HELP_GESTURE_UNIT, .Kind = ControlKind::Static, .Text = "s", .X = 129, .Y = 204, .Cx = 12, .Cy = 8},

    {.Id = IDC_SIPANDPUFF_TARGET_LABEL, .Kind = ControlKind::Static, .Text = "Target:", .X = 157, .Y = 9, .Cx = 35,
     .Cy = 8},
    {.Id = IDC_SIPANDPUFF_TARGET, .Kind = ControlKind::Static, .X = 193, .Y = 9, .Cx = 219, .Cy = 8,
     .Style = SS_NOPREFIX},
    {.Id = IDC_SIPANDPUFF_MODE_LABEL, .Kind = ControlKind::Static, .Text = "Mode:", .X = 157, .Y = 19, .Cx = 35,
     .Cy = 8},
    {.Id = IDC_SIPANDPUFF_MODE, .Kind = ControlKind::Static, .X = 193, .Y = 19, .Cx = 219, .Cy = 8,
     .Style = SS_NOPREFIX},
    {.Id = IDC_SIPANDPUFF_GESTURE_LABEL, .Kind = ControlKind::Static, .Text = "Gesture:", .X = 157, .Y = 29, .Cx = 35,
     .Cy = 8},
    {.Id = IDC_SIPANDPUFF_GESTURE, .Kind = ControlKind::Static, .X = 193, .Y = 29, .Cx = 219, .Cy = 8,
     .Style = SS_NOPREFIX},
    {.Id = IDC_SIPANDPUFF_ACTION_LABEL, .Kind = ControlKind::Static, .Text = "Action:", .X = 157, .Y = 40, .Cx = 35,
     .Cy = 8},
    {.Id = IDC_SIPANDPUFF_ACTION, .Kind = ControlKind::Static, .X = 193, .Y = 40, .Cx = 219, .Cy = 8,
     .Style = SS_NOPREFIX},
    {.Id = IDC_PRESSURE_GRAPH, .Kind = ControlKind::Static, .X = 156, .Y = 52, .Cx = 259, .Cy = 201},

    {.Id = IDC_LED_TOP_LEFT, .Kind = ControlKind::Static, .X = 2, .Y = 2, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_TOP_RIGHT, .Kind = ControlKind::Static, .X = 417, .Y = 2, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_BOTTOM_LEFT, .Kind = ControlKind::Static, .X = 2, .Y = 238, .Cx = 22, .Cy = 20},
    {.Id = IDC_LED_BOTTOM_RIGHT, .Kind = ControlKind::Static, .X = 417, .Y = 238, .Cx = 22, .Cy = 20},
};
}  // namespace

// Uses the same 442 by 260 size as the Stick and Mouse pages. The right LEDs end at 417 + 22 = 439
// and the bottom ones at 238 + 20 = 258. The pressure graph ends at 156 + 259 = 415 across and 52
// + 201 = 253 down, so all of them fit inside the page.
const DialogTemplate g_SipAndPuffPageTemplate = {
    .Id = IDD_SIPANDPUFF,
    .Caption = "Sip && Puff",
    .Cx = 442,
    .Cy = 260,
    .Items = SipAndPuffItems,
};
