// The program's dialog templates, one source file each.
#pragma once

#include "platform/ui/DialogTemplate.h"

extern const DialogTemplate g_AboutDialogTemplate;
