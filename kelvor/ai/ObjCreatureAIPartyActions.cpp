// The actions that change which side a creature is on.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "effect/CGameEffect.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

// File-local helpers, named apart from the neighbours compiled in the same
// batch.
namespace partyactions {
namespace {

constexpr uint8_t kHostileSide = 255;
// The effect that keeps a creature on another side (a charm).
constexpr uint16_t kCharmOpcode = 5;

} // namespace
} // namespace partyactions

// The creature turns hostile in its own selector and both kept copies, tells
// the other machines, loses its charms and leaves the player's control.
int16_t CGameSprite::BecomeHostile()
{
    using namespace partyactions;
    m_typeAI.m_allegiance = kHostileSide;
    m_baseTypeAI.m_allegiance = kHostileSide;
    m_startTypeAI.m_allegiance = kHostileSide;
    PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
    m_effects.RemoveAllOfOpcode(kCharmOpcode, nullptr, -1);
    m_equippedEffects.RemoveAllOfOpcode(kCharmOpcode, nullptr, -1);
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame != nullptr)
        pGame->RemoveControlledCreature(m_id);
    return ACTION_DONE;
}
