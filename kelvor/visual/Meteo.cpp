// The meteor and its rocks: what is built with the meteor (its rocks, its
// selector, the display corrections to give back) and how it is launched.
// Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace meteorocks {

constexpr int16_t kMinSpeed = 30;
constexpr int32_t kSpeedSpread = 61;         // 30..90 pixels an update
constexpr uint8_t kListSorted = 0;
constexpr uint8_t kAnythingEa = 128;
constexpr uint8_t kAnythingClass = 255;

using sequencesupport::DisplayMode;

} // namespace meteorocks

CAIObjectType sequencetargets::FromCaster(const CAIObjectType& caster)
{
    using namespace meteorocks;
    if (caster.m_allegiance == kAnythingEa && caster.m_class == kAnythingClass)
        return CProjectile::allZeroSelector;
    return caster.GetEnemySelector();
}

CSpellVisualMeteoRock::CSpellVisualMeteoRock(CSpellVisualMeteo* owner, const CResourceName& cell)
    : CSpellVisualLargeCellGroup(cell, CSpellVisualLargeCell::DRAW_LUMINANCE, 0), meteo(owner)
{
    using namespace meteorocks;
    displayMode = DisplayMode();
    m_fireSound = CResourceName();
    m_arrivalSound = CResourceName();
    m_speed = static_cast<int16_t>(kMinSpeed + crt::rand() % kSpeedSpread);
    // A cell that cannot be had has no sequence to choose from: the draw
    // is still made, and the rock shows sequence 0.
    const int nSequences = m_pMainCell->GetSequenceCount();
    const int nDraw = crt::rand();
    m_pMainCell->SetSequence(static_cast<uint16_t>(nSequences > 0 ? nDraw % nSequences : 0));
}

CSpellVisualMeteo::CSpellVisualMeteo(const CAIObjectType& caster)
{
    using namespace meteorocks;
    rockCount = static_cast<uint8_t>(crt::rand() % ROCK_SPREAD + MIN_ROCKS);
    if (const CDisplayMode* pMode = DisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
    for (uint8_t i = 0; i < rockCount; ++i)
        rocks.AddTail(new CSpellVisualMeteoRock(this, CResourceName("S061ROCK")));
    m_includeSelector = sequencetargets::FromCaster(caster);
}

CSpellVisualMeteo::~CSpellVisualMeteo()
{
    // A rock that was never fired is still unregistered and in no area: it
    // is the meteor's alone. Fired rocks are their area's.
    for (POSITION pos = rocks.GetHeadPosition(); pos != nullptr;) {
        auto* pRock = static_cast<CSpellVisualMeteoRock*>(rocks.GetNext(pos));
        if (pRock != nullptr && pRock->GetId() == -1 && pRock->GetArea() == nullptr)
            delete pRock;
    }
    rocks.RemoveAll();
}

bool CSpellVisualMeteo::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace meteorocks;
    if (g_pObjectRegistry == nullptr || area == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    viewport = &area->viewport;
    AddToArea(area, POINT{x, y}, 0, kListSorted);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_destination = {x - VIEW_CENTRE_X, y - VIEW_CENTRE_Y};
    m_area = area;
    return true;
}
