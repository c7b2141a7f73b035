#include "object/CGameContainer.h"

#include "message/CMessageHighlight.h"

#include "game/CItem.h"

CGameContainer::~CGameContainer()
{
    for (int i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
}

CItem* CGameContainer::GetItem(int16_t slot) const
{
    if (slot < 0 || slot >= m_items.GetSize())
        return nullptr;
    return m_items[slot];
}

void CGameContainer::SetItem(int16_t slot, CItem* item)
{
    if (slot < 0)
        return;
    m_items.SetAtGrow(slot, item);
}

void CGameContainer::CompactItems()
{
    for (int i = m_items.GetSize() - 1; i >= 0; --i)
        if (m_items[i] == nullptr)
            m_items.RemoveAt(i);
}

void CGameContainer::SetHighlightTimer(uint16_t ticks)
{
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}
