/*
 * Find searches this map's entries in order, then each base map's. It returns the first entry with
 * the kind and code, also matching the id except for Message and NotifyReflect entries.
 */
#include "platform/ui/MessageMap.h"

MessageMap::MessageMap(const MessageMap* base, std::initializer_list<MessageEntry> entries)
    : m_Base(base), m_Entries(entries)
{
}

const MessageEntry* MessageMap::Find(MessageEntry::Kind kind, UINT code, int id) const
{
    for (const MessageMap* map = this; map; map = map->m_Base)
    {
        for (const MessageEntry& entry : map->m_Entries)
        {
            if (entry.EntryKind != kind || entry.Code != code)
                continue;
            if (kind == MessageEntry::Kind::Message || kind == MessageEntry::Kind::NotifyReflect || entry.Id == id)
                return &entry;
        }
    }
    return nullptr;
}
