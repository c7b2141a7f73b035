// Small accessors the record, generation and inventory screens share with
// the store, spell and area map screens: the session state
// and the fields of a creature's stored header block.
#pragma once

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/PushButtons.h"
#include "util/ByteOrder.h"

#include <cstdint>

namespace characterdata {

// Whether a network session is running.
inline BOOL InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// A push button of a panel, or null when the panel or the button is missing.
inline CUIControlPushButton* FindButton(CUIManager& manager, uint32_t nPanel, uint32_t nId)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    return pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId)) : nullptr;
}

// Fields of the stored header block, by their offset within it
// (m_baseStats[0] is creature-file offset BASE_STATS_OFFSET). All fields are
// little-endian.
inline uint8_t& HeaderByte(CGameSprite& creature, uint32_t nOffset)
{
    return creature.m_baseStats[nOffset];
}

inline uint8_t HeaderByte(const CGameSprite& creature, uint32_t nOffset)
{
    return creature.m_baseStats[nOffset];
}

inline int8_t HeaderSignedByte(const CGameSprite& creature, uint32_t nOffset)
{
    return static_cast<int8_t>(creature.m_baseStats[nOffset]);
}

inline uint16_t Header16(const CGameSprite& creature, uint32_t nOffset)
{
    return platform::ReadLE16(creature.m_baseStats + nOffset);
}

inline int16_t HeaderSigned16(const CGameSprite& creature, uint32_t nOffset)
{
    return platform::ReadLE16s(creature.m_baseStats + nOffset);
}

inline void SetHeader16(CGameSprite& creature, uint32_t nOffset, uint16_t nValue)
{
    platform::WriteLE16(creature.m_baseStats + nOffset, nValue);
}

inline uint32_t Header32(const CGameSprite& creature, uint32_t nOffset)
{
    return platform::ReadLE32(creature.m_baseStats + nOffset);
}

inline void SetHeader32(CGameSprite& creature, uint32_t nOffset, uint32_t nValue)
{
    platform::WriteLE32(creature.m_baseStats + nOffset, nValue);
}

// The same fields by creature-file offset (CGameSprite::OFS_*).
constexpr uint32_t HeaderOffset(uint32_t nFileOffset)
{
    return nFileOffset - CGameSprite::BASE_STATS_OFFSET;
}

inline uint8_t& RecordByte(CGameSprite& creature, uint32_t nFileOffset)
{
    return HeaderByte(creature, HeaderOffset(nFileOffset));
}

inline uint16_t ReadRecord16(const CGameSprite& creature, uint32_t nFileOffset)
{
    return Header16(creature, HeaderOffset(nFileOffset));
}

inline int16_t ReadRecord16s(const CGameSprite& creature, uint32_t nFileOffset)
{
    return HeaderSigned16(creature, HeaderOffset(nFileOffset));
}

inline void WriteRecord16(CGameSprite& creature, uint32_t nFileOffset, uint16_t nValue)
{
    SetHeader16(creature, HeaderOffset(nFileOffset), nValue);
}

inline uint32_t ReadRecord32(const CGameSprite& creature, uint32_t nFileOffset)
{
    return Header32(creature, HeaderOffset(nFileOffset));
}

inline void WriteRecord32(CGameSprite& creature, uint32_t nFileOffset, uint32_t nValue)
{
    SetHeader32(creature, HeaderOffset(nFileOffset), nValue);
}

} // namespace characterdata
