// The program's dialog templates, one source file each; one section per window.
#pragma once

#include "platform/ui/DialogTemplate.h"

// About dialog
extern const DialogTemplate g_AboutDialogTemplate;

// General page
extern const DialogTemplate g_GeneralPageTemplate;

// Mouse Profile page
extern const DialogTemplate g_MousePageTemplate;

// Stick page
extern const DialogTemplate g_StickPageTemplate;

// Sip & Puff page

// Actions page

// Add Remote Control Action dialog

// Maintenance page

// Import Settings dialog
extern const DialogTemplate g_LoadSettingsDialogTemplate;
