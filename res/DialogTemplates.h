// The program's dialog templates, one source file each; one section per window.
#pragma once

#include "platform/ui/DialogTemplate.h"

// About dialog
extern const DialogTemplate g_AboutDialogTemplate;

// General page
extern const DialogTemplate g_GeneralPageTemplate;

// Mouse Profile page

// Stick page

// Sip & Puff page
extern const DialogTemplate g_SipAndPuffPageTemplate;

// Actions page
extern const DialogTemplate g_ActionsPageTemplate;

// Add Remote Control Action dialog
extern const DialogTemplate g_AddRemoteActionDialogTemplate;

// Maintenance page

// Import Settings dialog
extern const DialogTemplate g_LoadSettingsDialogTemplate;
