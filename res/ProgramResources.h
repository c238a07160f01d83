// The program's resources in one table, for the UI layer to find (ui::SetResourceTable).
#pragma once

#include "platform/ui/Resources.h"

const ResourceTable& GetProgramResources();
