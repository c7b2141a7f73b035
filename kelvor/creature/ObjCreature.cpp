// The creature. Least bodies: construction sets what the rules and the
// selection group read (kind, facing, the empty pending destination); the
// virtual operations do what their base slot does, or nothing, so that the
// family links and tests can build creatures. Reading the creature file,
// drawing, the AI and the effect passes are still to be written.
#include "creature/ObjCreature.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"
#include "app/KvUtil.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "app/CKelvorDravek.h"

#include "util/ByteOrder.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include <algorithm>
#include <cstring>

// ---- Least bodies of the virtual operations, in slot order ----

// ---- Operations the selection group and the items use ----

// ---- Least bodies the messages call; the real work comes with the
// creature's equipment, movement and sound code ----

// ---- Least bodies the party services call ----

// ---- Least bodies the creature messages call -----------------------------------------------------

// ---- Least bodies the status triggers read ------------------------------------------------

int16_t CGameSprite::GetBaseHitPoints()
{
    return platform::ReadLE16s(m_baseStats + (OFS_HIT_POINTS - BASE_STATS_OFFSET));
}

uint16_t CGameSprite::GetBaseReputation()
{
    return platform::ReadLE16(m_baseStats + (OFS_REPUTATION - BASE_STATS_OFFSET));
}

uint8_t CGameSprite::GetBaseMorale()
{
    return m_baseStats[OFS_MORALE - BASE_STATS_OFFSET];
}

uint32_t CGameSprite::GetGold()
{
    return platform::ReadLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET));
}

void CGameSprite::SetGold(uint32_t nGold)
{
    platform::WriteLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET), nGold);
    m_derivedStats.m_gold = nGold;
}

