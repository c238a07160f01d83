/*
 * Lays out the Stick page in three parts. On the left, Cursor and Gestures groups hold rows of a
 * label or check box, an edit, its up-down and a unit. On the right, an Inactivity group holds two
 * drop-down lists, a timed check box and a Sleep mode check box, and a blank IDC_STICK_POSITION
 * static fills the lower right. Whole-number settings pair digit-only edits with up-downs that
 * write the edit's number; seconds pair free-text edits with up-downs that leave the text alone.
 * Left-column positions come from the shared constants below.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// ES_NUMBER accepts digits only, so percentages and minutes can't be typed with a sign or a
// decimal point.
constexpr DWORD NumberEdit = ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
// Without ES_NUMBER the seconds fields accept a decimal point, as in 1.5.
constexpr DWORD RealEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control listed just before the up-down as its buddy. UDS_SETBUDDYINT
// writes the position into that control as an integer, and UDS_ALIGNRIGHT puts the up-down on the
// buddy's right edge.
constexpr DWORD IntegerUpDown = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// The real-number up-downs write their buddy's text themselves.
constexpr DWORD RealUpDown = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// CBS_DROPDOWNLIST allows only choices from the list, with no typed text. WS_VSCROLL gives the
// open list a scroll bar when its entries overflow.
constexpr DWORD DropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Left column: a label or check box, the edit with its up-down, the unit. Rows 16 units apart.
constexpr short LabelX = 14;
// LabelX + LabelCx = 106, two units short of EditX.
constexpr short LabelCx = 92;
constexpr short EditX = 108;
// EditX + EditCx = 148 and UpDownX + 11 = 148, so each up-down lies on the last 11 units of its
// edit. UnitX leaves a 4-unit gap after the edit.
constexpr short EditCx = 40;
constexpr short UpDownX = 137;
constexpr short UnitX = 152;
// Right column (Inactivity).
constexpr short RightLabelX = 221;
// RightLabelX + RightLabelCx = 298, two units short of RightFieldX, as in the left column.
constexpr short RightLabelCx = 77;
constexpr short RightFieldX = 300;

// Fixed entries of the Default mode combo, in list order, with nullptr after the last one.
const char* const DefaultModeItems[] = {"(None)", "Mouse 1", nullptr};

// Template order is tab and z order. Each label precedes its field so that its mnemonic moves
// focus there, and each up-down follows its edit for UDS_AUTOBUDDY. The Reset to defaults row
// copies the left-column geometry: 300 + 29 = 329 puts its up-down on the last 11 units of the
// 40-wide edit, and 300 + 44 = 344 places the unit. A combo's Cy (100 or 60) is its height with
// the list dropped.
const DialogItem StickItems[] = {
    {.Kind = ControlKind::GroupBox, .Text = "Cursor", .X = 7, .Y = 7, .Cx = 200, .Cy = 101},
    {.Kind = ControlKind::Static, .Text = "Reset &zone:", .X = LabelX, .Y = 23, .Cx = LabelCx, .Cy = 8},
    {.Id = IDC_RESET_ZONE, .Kind = ControlKind::Edit, .X = EditX, .Y = 21, .Cx = EditCx, .Cy = 12, .Style = NumberEdit},
    {.Id = IDC_RESET_ZONE_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 21, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Kind = ControlKind::Static, .Text = "%", .X = UnitX, .Y = 23, .Cx = 20, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "&Full range of motion:", .X = LabelX, .Y = 39, .Cx = LabelCx, .Cy = 8},
    {.Id = IDC_FULL_RANGE, .Kind = ControlKind::Edit, .X = EditX, .Y = 37, .Cx = EditCx, .Cy = 12, .Style = NumberEdit},
    {.Id = IDC_FULL_RANGE_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 37, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Kind = ControlKind::Static, .Text = "%", .X = UnitX, .Y = 39, .Cx = 20, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "&Click deadband:", .X = LabelX, .Y = 55, .Cx = LabelCx, .Cy = 8},
    {.Id = IDC_CLICK_DEADBAND, .Kind = ControlKind::Edit, .X = EditX, .Y = 53, .Cx = EditCx, .Cy = 12,
     .Style = NumberEdit},
    {.Id = IDC_CLICK_DEADBAND_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 53, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Kind = ControlKind::Static, .Text = "%", .X = UnitX, .Y = 55, .Cx = 20, .Cy = 8},
    {.Id = IDC_RECENTER, .Kind = ControlKind::AutoCheckBox, .Text = "&Recenter:", .X = LabelX, .Y = 70, .Cx = LabelCx,
     .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_RECENTER_TIME, .Kind = ControlKind::Edit, .X = EditX, .Y = 69, .Cx = EditCx, .Cy = 12, .Style = RealEdit},
    {.Id = IDC_RECENTER_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 69, .Cx = 11, .Cy = 12,
     .Style = RealUpDown},
    {.Id = IDC_RECENTER_UNIT, .Kind = ControlKind::Static, .Text = "s", .X = UnitX, .Y = 71, .Cx = 20, .Cy = 8},
    {.Id = IDC_INNER_BAND_REPEAT, .Kind = ControlKind::AutoCheckBox, .Text = "Inner &band repeat:", .X = LabelX,
     .Y = 86, .Cx = LabelCx, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_INNER_BAND_REPEAT_TIME, .Kind = ControlKind::Edit, .X = EditX, .Y = 85, .Cx = EditCx, .Cy = 12,
     .Style = RealEdit},
    {.Id = IDC_INNER_BAND_REPEAT_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 85, .Cx = 11, .Cy = 12,
     .Style = RealUpDown},
    {.Id = IDC_INNER_BAND_REPEAT_UNIT, .Kind = ControlKind::Static, .Text = "s", .X = UnitX, .Y = 87, .Cx = 20,
     .Cy = 8},

    {.Kind = ControlKind::GroupBox, .Text = "Gestures", .X = 7, .Y = 114, .Cx = 200, .Cy = 66},
    {.Kind = ControlKind::Static, .Text = "&Gesture hold time:", .X = LabelX, .Y = 130, .Cx = LabelCx, .Cy = 8},
    {.Id = IDC_GESTURE_HOLD_TIME, .Kind = ControlKind::Edit, .X = EditX, .Y = 128, .Cx = EditCx, .Cy = 12,
     .Style = RealEdit},
    {.Id = IDC_GESTURE_HOLD_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 128, .Cx = 11, .Cy = 12,
     .Style = RealUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = UnitX, .Y = 130, .Cx = 20, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "E&dge activation time:", .X = LabelX, .Y = 146, .Cx = LabelCx, .Cy = 8},
    {.Id = IDC_EDGE_ACTIVATION_TIME, .Kind = ControlKind::Edit, .X = EditX, .Y = 144, .Cx = EditCx, .Cy = 12,
     .Style = RealEdit},
    {.Id = IDC_EDGE_ACTIVATION_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 144, .Cx = 11, .Cy = 12,
     .Style = RealUpDown},
    {.Kind = ControlKind::Static, .Text = "s", .X = UnitX, .Y = 146, .Cx = 20, .Cy = 8},
    {.Kind = ControlKind::Static, .Text = "Ed&ge activation distance:", .X = LabelX, .Y = 162, .Cx = LabelCx,
     .Cy = 8},
    {.Id = IDC_EDGE_ACTIVATION_DISTANCE, .Kind = ControlKind::Edit, .X = EditX, .Y = 160, .Cx = EditCx, .Cy = 12,
     .Style = NumberEdit},
    {.Id = IDC_EDGE_DISTANCE_SPIN, .Kind = ControlKind::UpDown, .X = UpDownX, .Y = 160, .Cx = 11, .Cy = 12,
     .Style = IntegerUpDown},
    {.Kind = ControlKind::Static, .Text = "%", .X = UnitX, .Y = 162, .Cx = 20, .Cy = 8},

    {.Kind = ControlKind::GroupBox, .Text = "Inactivity", .X = 214, .Y = 7, .Cx = 221, .Cy = 80},
    {.Id = IDC_DEFAULT_TARGET_LABEL, .Kind = ControlKind::Static, .Text = "D&efault target:", .X = RightLabelX,
     .Y = 23, .Cx = RightLabelCx, .Cy = 8},
    {.Id = IDC_DEFAULT_TARGET, .Kind = ControlKind::ComboBox, .X = RightFieldX, .Y = 21, .Cx = 128, .Cy = 100,
     .Style = DropDownList},
    {.Id = IDC_DEFAULT_MODE_LABEL, .Kind = ControlKind::Static, .Text = "Default &mode:", .X = RightLabelX, .Y = 39,
     .Cx = RightLabelCx, .Cy = 8},
    {.Id = IDC_DEFAULT_MODE, .Kind = ControlKind::ComboBox, .X = RightFieldX, .Y = 37, .Cx = 128, .Cy = 60,
     .Style = DropDownList, .Items = DefaultModeItems},
    {.Id = IDC_RESET_TO_DEFAULTS, .Kind = ControlKind::AutoCheckBox, .Text = "Reset &to defaults:", .X = RightLabelX,
     .Y = 54, .Cx = RightLabelCx, .Cy = 10, .Style = WS_TABSTOP},
    {.Id = IDC_RESET_TO_DEFAULTS_TIME, .Kind = ControlKind::Edit, .X = RightFieldX, .Y = 53, .Cx = EditCx, .Cy = 12,
     .Style = NumberEdit},
    {.Id = IDC_RESET_TO_DEFAULTS_SPIN, .Kind = ControlKind::UpDown, .X = RightFieldX + 29, .Y = 53, .Cx = 11,
     .Cy = 12, .Style = IntegerUpDown},
    {.Id = IDC_RESET_TO_DEFAULTS_UNIT, .Kind = ControlKind::Static, .Text = "min", .X = RightFieldX + 44, .Y = 55,
     .Cx = 20, .Cy = 8},
    {.Id = IDC_SLEEP_MODE, .Kind = ControlKind::AutoCheckBox, .Text = "S&leep mode", .X = RightLabelX, .Y = 70,
     .Cx = RightLabelCx, .Cy = 10, .Style = WS_TABSTOP},

    {.Id = IDC_STICK_POSITION, .Kind = ControlKind::Static, .X = 214, .Y = 94, .Cx = 221, .Cy = 159},
};
}  // namespace

// Shares the 442 by 260 size with the Mouse and Sip & Puff pages. The position static ends at 214
// + 221 = 435 across and 94 + 159 = 253 down, inside the page.
const DialogTemplate g_StickPageTemplate = {
    .Id = IDD_STICK,
    .Caption = "Stick",
    .Cx = 442,
    .Cy = 260,
    .Items = StickItems,
};
