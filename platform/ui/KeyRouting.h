// Key presses on their way to the focused control pass the program's windows first: each window from the focused
// control up to its top window is offered the key in PreTranslateMessage, and one that returns TRUE consumes it.
// A character typed with Alt that no mnemonic took ends there: no control types it.
// A right-click or the context-menu key becomes WM_CONTEXTMENU for the window under it that handles it.
#pragma once

namespace ui
{
// Installs the routing once; the layer calls it whenever it makes a window.
void EnsureKeyRouting();
}  // namespace ui
