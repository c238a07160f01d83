#include "platform/ui/Resources.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace
{
const MenuItemResource FirmwareItems[] = {
    {ID_RESTORE_FIRMWARE, "&Restore Firmware..."},
};
const PopupMenuResource FirmwarePopups[] = {
    {"Firmware", FirmwareItems},
};
}  // namespace

// The firmware text's context menu on the General page.
const MenuResource g_FirmwareMenu = {IDR_FIRMWARE_MENU, FirmwarePopups};
