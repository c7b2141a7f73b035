#include "projectile/NewSpellEffects.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"

namespace screeneffects {

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

uint32_t GameTime()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

// Registers the object and puts it into the area's list; false (the object
// still the caller's) when either fails.
BOOL Place(CGameObject* pObject, CGameArea* pArea, const POINT& point, int32_t height, uint8_t listType)
{
    if (pArea == nullptr || g_pObjectRegistry == nullptr)
        return FALSE;
    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    pObject->m_id = nId;
    pObject->AddToArea(pArea, point, height, listType);
    return TRUE;
}

// The end of a placed object: out of its area and the registry, then gone.
void Remove(CGameObject* pObject)
{
    pObject->RemoveFromArea();
    CGameObject* pRemoved = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Delete(pObject->m_id, CGameObjectRegistry::kGameThread, &pRemoved, INFINITE) !=
            CGameObjectRegistry::kDone)
        return;
    delete pObject;
}

} // namespace screeneffects

CGameScreenTint::CGameScreenTint(CGameArea* area, int32_t kind, int32_t mode, COLORREF current, COLORREF darker,
                                 COLORREF lighter, int32_t redStep, int32_t greenStep, int32_t blueStep,
                                 const CResourceName& sound, int32_t value1, int32_t value2, uint32_t endTime,
                                 int32_t sourceId, int32_t targetId, uint8_t targetByte, int32_t value3)
    : m_tintArea(area), m_kind(kind), m_mode(mode), m_current(current), m_darker(darker), m_lighter(lighter),
      m_steps{redStep, greenStep, blueStep}, m_sound(sound), m_values{value1, value2, value3}, m_endTime(endTime),
      m_sourceId(sourceId), m_targetId(targetId), m_targetByte(targetByte)
{
}

CGameScreenTint::~CGameScreenTint()
{
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint == this)
        g_pSpellVisualMode->activeTint = nullptr;
}

BOOL CGameScreenTint::PlaceInArea()
{
    if (!screeneffects::Place(this, m_tintArea, POINT{0, 0}, 0, LIST_FRONT))
        return FALSE;
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint == nullptr)
        g_pSpellVisualMode->activeTint = this;
    return TRUE;
}

// Least body: holds until reversed or until its end time.
void CGameScreenTint::Update()
{
    if (m_reversed == 0 && (m_endTime == 0 || screeneffects::GameTime() < m_endTime))
        return;
    screeneffects::Remove(this);
}

void CGameScreenTint::Reverse()
{
    m_reversed = 1;
}

CGameScreenShake::CGameScreenShake(CGameArea* area, int32_t value0, int32_t magnitude, int32_t x, int32_t y,
                                   int32_t height, const CResourceName& sound, int32_t value1, int32_t value2,
                                   uint32_t endTime)
    : m_shakeArea(area), m_endTime(endTime), m_magnitude(magnitude), m_point{x, y}, m_sound(sound),
      m_values{value0, value1, value2}
{
    m_height = height;
}

BOOL CGameScreenShake::PlaceInArea()
{
    return screeneffects::Place(this, m_shakeArea, m_point, m_height, LIST_FRONT);
}

// Least body: counts the magnitude down, or waits for the end time.
void CGameScreenShake::Update()
{
    if (m_endTime != 0) {
        if (screeneffects::GameTime() < m_endTime)
            return;
    } else if (--m_magnitude > 0) {
        return;
    }
    screeneffects::Remove(this);
}

CGameScreenFlash::CGameScreenFlash(int32_t red, int32_t green, int32_t blue, uint8_t listType,
                                   const CResourceName& sound, int32_t value1, int32_t value2)
    : m_red(static_cast<uint8_t>(red)), m_green(static_cast<uint8_t>(green)), m_blue(static_cast<uint8_t>(blue)),
      m_listType(listType), m_sound(sound), m_values{value1, value2}
{
}

BOOL CGameScreenFlash::PlaceInArea()
{
    CVtxGame* pGame = screeneffects::Game();
    return screeneffects::Place(this, pGame != nullptr ? pGame->GetVisibleArea() : nullptr, POINT{0, 0}, 0,
                                m_listType);
}

// Least body: the flash is over at its first update.
void CGameScreenFlash::Update()
{
    screeneffects::Remove(this);
}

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
    if (endTime != 0 && pGame != nullptr && pGame->m_clock.m_gameTime >= endTime)
        finished = 1;
}

void CSpellVisualCellOffset::RenderAttached(CGameArea* /*pArea*/, CDisplayMode* /*pMode*/, int32_t /*nSurface*/,
                                            const POINT& /*ptAt*/, int32_t /*nHeight*/, BOOL /*bBehind*/)
{
}

uint8_t GetVisualGroup(CSpellVisualCell* pVisual)
{
    auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual);
    return pOffset != nullptr ? pOffset->kind : CSpellVisualCellOffset::NO_KIND;
}

void RequestVisualFinish(CSpellVisualCell* pVisual)
{
    if (pVisual->fadeStep != 0) {
        pVisual->fading = 1;
        return;
    }
    if (auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual))
        pOffset->finished = 1;
    else
        pVisual->SetVisible(0);
}
