// The creature: the base statistics the status triggers and the rules read.
// The rest of the class lives beside this file by topic (ObjCreature*.cpp:
// construction, the creature file, movement, drawing, sound set, statistics;
// the AI in ai/ObjCreatureAI*.cpp, the effect passes in effect/).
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

// ---- The base statistics the status triggers read ----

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

