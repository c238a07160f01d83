/*
 * Looks up resources by id in the one installed table by linear search. The first entry with the
 * id wins, and the result is null when no table is installed or no entry matches.
 */
#include "platform/ui/Resources.h"

#include <QIcon>
#include <QPixmap>

#include <utility>

namespace ui
{

namespace
{
// A function-local static, so the pointer is set to null before any lookup, whatever the order of
// static initialisation.
const ResourceTable*& Table()
{
    static const ResourceTable* table = nullptr;
    return table;
}
}  // namespace

const ResourceTable* SetResourceTable(const ResourceTable* table)
{
    // Swaps in the new table and returns the old, so a test can put it back.
    return std::exchange(Table(), table);
}

const DialogTemplate* FindDialogTemplate(int id)
{
    if (!Table())
        return nullptr;
    for (const DialogTemplate& dialog : Table()->Dialogs)
    {
        if (dialog.Id == id)
            return &dialog;
    }
    return nullptr;
}

const MenuResource* FindMenuResource(int id)
{
    if (!Table())
        return nullptr;
    for (const MenuResource& menu : Table()->Menus)
    {
        if (menu.Id == id)
            return &menu;
    }
    return nullptr;
}

const ResourceTable* GetResourceTable()
{
    return Table();
}

}  // namespace ui

HICON LoadIcon(int id)
{
    const ResourceTable* table = ui::GetResourceTable();
    if (!table)
        return nullptr;
    for (const IconResource& icon : table->Icons)
    {
        // The handle points into the table and stays valid as long as the installed table does.
        if (icon.Id == id)
            return &icon;
    }
    return nullptr;
}

namespace ui
{

QIcon IconImages(HICON icon)
{
    QIcon images;
    if (!icon)
        return images;
    // Each XPM image adds one pixmap at its own size.
    for (const char* const* xpm : icon->Images)
        images.addPixmap(QPixmap(xpm));
    return images;
}

}  // namespace ui
