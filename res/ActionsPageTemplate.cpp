/*
 * Lays out the actions page as a constant template. The gesture filter and gesture list sit on the
 * left. On the right, the assigned-actions edit sits above a group of combos that offer actions by
 * platform, target, mode and input kind. Only the platform combo has its entries fixed here; every
 * other combo starts with none in the template.
 */
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
// These are pick-only combos: CBS_DROPDOWNLIST accepts no typed text, and WS_VSCROLL lets the
// opened list scroll when it holds more entries than fit.
constexpr DWORD DropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The nullptr ends the list, so a new platform goes before it.
const char* const PlatformItems[] = {"All", "Android", "Linux", "Mac", "Windows", nullptr};

// Each mnemonic label (&S, &f, &T, &o and so on) comes directly before the control it names, which
// is the order the framework follows to move focus from a label to its control. In "Sip && Puff",
// && shows one literal ampersand. A combo's Cy, such as 30 or 54, also covers its opened list.
// CBS_SORT on the Control and External combos means an entry's index does not follow the order it
// was added in. ES_NOHIDESEL keeps the edit's selection visible while focus is on the combos.
const DialogItem ActionsItems[] = {
    {.Kind = ControlKind::Static, .Text = "&Show gestures:", .X = 7, .Y = 9, .Cx = 51, .Cy = 8},
    {.Id = IDC_GESTURE_FILTER, .Kind = ControlKind::ComboBox, .X = 61, .Y = 7, .Cx = 86, .Cy = 30,
     .Style = DropDownList},
    {.Id = IDC_GESTURE_LIST, .Kind = ControlKind::ListView, .X = 7, .Y = 23, .Cx = 230, .Cy = 208,
     .Style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP},
    {.Id = IDC_ACTIONS_HINT, .Kind = ControlKind::Static,
     .Text = "To assign actions to a gesture, choose from the available actions or type directly into the assigned "
             "actions box.",
     .X = 251, .Y = 236, .Cx = 183, .Cy = 18},
    {.Id = IDC_ACTIONS_LABEL, .Kind = ControlKind::Static, .X = 251, .Y = 11, .Cx = 183, .Cy = 8},
    {.Id = IDC_ACTIONS_EDIT, .Kind = ControlKind::Edit, .X = 251, .Y = 23, .Cx = 183, .Cy = 36,
     .Style = ES_MULTILINE | WS_VSCROLL | ES_NOHIDESEL | WS_TABSTOP},
    {.Kind = ControlKind::GroupBox, .Text = "Available actions", .X = 251, .Y = 70, .Cx = 183, .Cy = 161},
    {.Kind = ControlKind::Static, .Text = "Show actions &for:", .X = 260, .Y = 83, .Cx = 57, .Cy = 8},
    {.Id = IDC_ACTION_PLATFORM, .Kind = ControlKind::ComboBox, .X = 330, .Y = 81, .Cx = 63, .Cy = 54,
     .Style = DropDownList, .Items = PlatformItems},
    {.Kind = ControlKind::Static, .Text = "&Target:", .X = 260, .Y = 100, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_TARGETS, .Kind = ControlKind::ComboBox, .X = 299, .Y = 98, .Cx = 127, .Cy = 30,
     .Style = DropDownList},
    {.Kind = ControlKind::Static, .Text = "&Mode:", .X = 260, .Y = 116, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_MODES, .Kind = ControlKind::ComboBox, .X = 299, .Y = 114, .Cx = 127, .Cy = 30,
     .Style = DropDownList},
    {.Kind = ControlKind::Static, .Text = "M&ouse:", .X = 260, .Y = 132, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_MOUSE, .Kind = ControlKind::ComboBox, .X = 299, .Y = 130, .Cx = 127, .Cy = 30,
     .Style = DropDownList},
    {.Kind = ControlKind::Static, .Text = "&Keyboard:", .X = 260, .Y = 148, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_KEYBOARD, .Kind = ControlKind::ComboBox, .X = 299, .Y = 146, .Cx = 127, .Cy = 30,
     .Style = DropDownList},
    {.Kind = ControlKind::Static, .Text = "&Joystick:", .X = 260, .Y = 164, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_JOYSTICK, .Kind = ControlKind::ComboBox, .X = 299, .Y = 162, .Cx = 127, .Cy = 30,
     .Style = DropDownList},
    {.Kind = ControlKind::Static, .Text = "&Control:", .X = 260, .Y = 180, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_CONTROL, .Kind = ControlKind::ComboBox, .X = 299, .Y = 178, .Cx = 127, .Cy = 30,
     .Style = DropDownList | CBS_SORT},
    {.Kind = ControlKind::Static, .Text = "&External:", .X = 260, .Y = 196, .Cx = 35, .Cy = 8},
    {.Id = IDC_ACTION_EXTERNAL, .Kind = ControlKind::ComboBox, .X = 299, .Y = 194, .Cx = 127, .Cy = 30,
     .Style = DropDownList | CBS_SORT},
    {.Id = IDC_REMOTE_ACTION_LABEL, .Kind = ControlKind::Static, .Text = "Remote:", .X = 260, .Y = 213, .Cx = 35,
     .Cy = 8},
    {.Id = IDC_ADD_REMOTE_ACTION, .Kind = ControlKind::PushButton, .Text = "Add &Remote Control Action...", .X = 299,
     .Y = 210, .Cx = 127, .Cy = 14, .Style = WS_TABSTOP},
    {.Kind = ControlKind::Static, .Text = "Sip && Puff &gestures:", .X = 7, .Y = 243, .Cx = 68, .Cy = 8},
    {.Id = IDC_GESTURES_PER_MODE, .Kind = ControlKind::ComboBox, .X = 77, .Y = 241, .Cx = 29, .Cy = 30,
     .Style = DropDownList},
    {.Id = IDC_INDEPENDENT_GESTURES, .Kind = ControlKind::AutoCheckBox, .Text = "&Independent gestures", .X = 127,
     .Y = 243, .Cx = 87, .Cy = 10, .Style = WS_TABSTOP},
};
}  // namespace

// The 442 by 260 frame holds the right column, which ends at X 251 + 183 = 434, leaving 8. It also
// holds the lowest item, the hint, which ends at Y 236 + 18 = 254.
const DialogTemplate g_ActionsPageTemplate = {
    .Id = IDD_ACTIONS,
    .Caption = "Actions",
    .Cx = 442,
    .Cy = 260,
    .Items = ActionsItems,
};
