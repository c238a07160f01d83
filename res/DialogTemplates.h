// The program's dialog templates, one source file each; one section per window.
#pragma once

#include "platform/ui/DialogTemplate.h"

struct MenuResource;

// About dialog
extern const DialogTemplate g_AboutDialogTemplate;

// General page
extern const DialogTemplate g_GeneralPageTemplate;
extern const MenuResource g_FirmwareMenu;

// Mouse Profile page
extern const DialogTemplate g_MousePageTemplate;

// Stick page
extern const DialogTemplate g_StickPageTemplate;

// Sip & Puff page
extern const DialogTemplate g_SipAndPuffPageTemplate;

// Actions page
extern const DialogTemplate g_ActionsPageTemplate;

// Add Remote Control Action dialog
extern const DialogTemplate g_AddRemoteActionDialogTemplate;

// Maintenance page
extern const DialogTemplate g_MaintenancePageTemplate;

// Import Settings dialog
extern const DialogTemplate g_LoadSettingsDialogTemplate;
