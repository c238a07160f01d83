#include "res/ProgramResources.h"

#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "res/Version.h"

namespace
{

#include "res/AppIcon.xpm"
#include "res/AppIcon64.xpm"

const char* const* const AppIconImages[] = {AppIconXpm, AppIcon64Xpm};

const IconResource Icons[] = {
    {IDR_MAINFRAME, AppIconImages},
};

// The executable's version resource: its US English string table.
const VersionString Version[] = {
    {"FileDescription", "Ostrelan"},
    {"ProductVersion", OSTRELAN_PRODUCT_VERSION},
};

}  // namespace

const ResourceTable& GetProgramResources()
{
    // Built on first use, after every template of the other source files exists.
    // One section per window, as in DialogTemplates.h.
    static const DialogTemplate dialogs[] = {
        // About dialog
        g_AboutDialogTemplate,

        // General page
        g_GeneralPageTemplate,

        // Mouse Profile page
        g_MousePageTemplate,

        // Stick page
        g_StickPageTemplate,

        // Sip & Puff page
        g_SipAndPuffPageTemplate,

        // Actions page
        g_ActionsPageTemplate,

        // Add Remote Control Action dialog
        g_AddRemoteActionDialogTemplate,

        // Maintenance page
        g_MaintenancePageTemplate,

        // Import Settings dialog
        g_LoadSettingsDialogTemplate,
    };
    static const MenuResource menus[] = {
        // General page
        g_FirmwareMenu,
    };
    static const ResourceTable table{dialogs, Icons, menus, Version};
    return table;
}
