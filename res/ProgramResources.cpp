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
    static const DialogTemplate dialogs[] = {
        g_AboutDialogTemplate,
    };
    static const ResourceTable table{dialogs, Icons, {}, Version};
    return table;
}
