#include "res/ProgramResources.h"

#include "res/DialogTemplates.h"
#include "res/Resource.h"
#include "res/Version.h"

namespace
{

#include "res/AppIcon.xpm"

const IconResource Icons[] = {
    {IDR_MAINFRAME, AppIconXpm},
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

        // Actions page

        // Add Remote Control Action dialog

        // Maintenance page

        // Import Settings dialog
        g_LoadSettingsDialogTemplate,
    };
    static const ResourceTable table{dialogs, Icons, {}, Version};
    return table;
}
