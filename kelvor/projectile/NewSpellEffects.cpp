/*
 * Keeps a spell visual on the creature it belongs to and lets callers query or end any spell
 * visual through its base pointer. Ending is only a flag here: the clock or a finish request sets
 * finished, and nothing in this code deletes the visual.
 */
#include "projectile/NewSpellEffects.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"

// Wall occlusion is fixed at 1 and the blit flags at 0; the caller chooses the other base values.
CSpellVisualCellOffset::CSpellVisualCellOffset(const CResourceName& cell, uint32_t drawFlags, int32_t blendValue,
                                               int32_t nPlayMode, uint8_t nKind, int32_t nTwoLayers)
    : CSpellVisualCell(cell, 1, static_cast<int32_t>(drawFlags), 0, blendValue, nPlayMode), kind(nKind),
      twoLayers(nTwoLayers)
{
}


void CSpellVisualCellOffset::UpdateAttached(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    m_pos = pCreature->m_pos;
    m_height = pCreature->m_height;
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    // An end time of 0 means no limit. The bound is inclusive: with endTime 500, the update at
    // game time 500 sets finished. Without a game there is no clock to compare, so the visual
    // stays.
    if (endTime != 0 && pGame != nullptr && pGame->m_clock.m_gameTime >= endTime)
        finished = 1;
}

void CSpellVisualCellOffset::RenderAttached(CGameArea* /*pArea*/, CDisplayMode* /*pMode*/, int32_t /*nSurface*/,
                                            const POINT& /*ptAt*/, int32_t /*nHeight*/, BOOL /*bBehind*/)
{
}

uint8_t GetVisualGroup(CSpellVisualCell* pVisual)
{
    // The cast yields null for a null pointer as well as for another visual type, so both report
    // NO_KIND.
    auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual);
    return pOffset != nullptr ? pOffset->kind : CSpellVisualCellOffset::NO_KIND;
}

void RequestVisualFinish(CSpellVisualCell* pVisual)
{
    // A nonzero fade step takes precedence for every visual type, and finished is left untouched.
    // pVisual must not be null.
    if (pVisual->fadeStep != 0) {
        pVisual->fading = 1;
        return;
    }
    // Only the offset type has a finished flag, so any other visual is hidden instead.
    if (auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual))
        pOffset->finished = 1;
    else
        pVisual->SetVisible(0);
}
