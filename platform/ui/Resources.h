// The program's resources as the layer finds them: dialog templates, icons, pop-up menus and the version strings
// of the executable. The resource module (res/) provides one table; the program (or a test) installs it at start.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <span>

class QIcon;

struct IconResource
{
    int Id = 0;
    // The picture in XPM form, once for each size it is drawn in: a screen with more pixels takes a larger one
    // instead of blowing up a small one.
    std::span<const char* const* const> Images;
};

struct MenuItemResource
{
    UINT CommandId = 0;
    const char* Text = "";
};

// A menu resource: its pop-ups, each a title and its items.
struct PopupMenuResource
{
    const char* Title = "";
    std::span<const MenuItemResource> Items;
};

struct MenuResource
{
    int Id = 0;
    std::span<const PopupMenuResource> Popups;
};

// A string of the executable's version resource, e.g. {"FileDescription", "Ostrelan"}.
struct VersionString
{
    const char* Name = "";
    const char* Value = "";
};

struct ResourceTable
{
    std::span<const DialogTemplate> Dialogs;
    std::span<const IconResource> Icons;
    std::span<const MenuResource> Menus;
    std::span<const VersionString> Version;  // empty: the executable has no version resource
};

namespace ui
{
// Installs the table the lookups below read; the caller keeps it alive. Returns the previous one.
const ResourceTable* SetResourceTable(const ResourceTable* table);

const ResourceTable* GetResourceTable();
const DialogTemplate* FindDialogTemplate(int id);
const MenuResource* FindMenuResource(int id);
}  // namespace ui

// Null when there is no such icon.
HICON LoadIcon(int id);

namespace ui
{
// Every size of the icon in one QIcon, which picks the size a painter needs; null for no icon.
QIcon IconImages(HICON icon);
}  // namespace ui
