#include "object/CGameDoor.h"

#include "message/CMessageHighlight.h"

void CGameDoor::SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected)
{
    m_flags = (flags & ~FLAG_OPEN) | (open != 0 ? FLAG_OPEN : 0);
    m_trapped = trapped;
    m_trapDetected = trapDetected;
}

void CGameDoor::ToggleOpen(const CAIObjectType& /*actor*/)
{
    m_flags ^= FLAG_OPEN;
}

void CGameDoor::SetHighlightTimer(uint16_t ticks)
{
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}
