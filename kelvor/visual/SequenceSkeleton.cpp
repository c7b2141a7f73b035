// The shared steps of the spell visual sequences.
#include "visual/SequenceSkeleton.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "visual/SequenceSupport.h"

namespace sequenceskeleton {

constexpr uint16_t kInstantType = 1;
constexpr int32_t kPlayOnceAndRemove = 1;
constexpr uint8_t kFrontList = 2;
constexpr int32_t kChannel = 3;
constexpr const char* kFizzleCell = "SE10FIZZ";
constexpr const char* kFizzleSound = "MAGIC01";

CSpellVisualCell* Fizzle(CGameArea* area, const POINT& point, int32_t height)
{
    auto* pFizzle = new CSpellVisualCell(CResourceName(kFizzleCell), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0,
                                         kPlayOnceAndRemove);
    // A cell that could not be placed has already deleted itself, so there is no delete here; the
    // pointer must simply be dropped.
    if (!pFizzle->PlaceInArea(area, point, height, kFrontList, CResourceName(kFizzleSound), kChannel, 0, 1))
        return nullptr;
    return pFizzle;
}

CSpellVisualCell* Fizzle(CGameArea* area, int32_t casterId)
{
    POINT at = {0, 0};
    int32_t height = 0;
    {
        // The position and height are copied out inside this block so that the share on the caster
        // is given back before the fizzle is built and placed.
        sequencesupport::Held caster(casterId);
        if (caster.Get() == nullptr)
            return nullptr;
        at = caster.Get()->m_pos;
        height = caster.Get()->m_height;
    }
    return Fizzle(area, at, height);
}

bool DeliverDamage(CProjectile& sequence, CGameArea* area, int32_t creatureId, int32_t x, int32_t y, bool skipDead)
{
    {
        // The hold serves only to test the target and ends with the block, before the delivery is
        // created. The point comes from the caller's x and y, not from the target.
        sequencesupport::Held target(creatureId);
        if (target.Get() == nullptr)
            return false;
        // Creature() is null for an object of another type, so such a target passes the dead test
        // and is still delivered to.
        if (skipDead && target.Creature() != nullptr &&
            (target.Creature()->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0)
            return false;
    }
    CProjectile* pDelivery = CProjectile::CreateProjectile(kInstantType, &sequence, 1, nullptr);
    if (pDelivery == nullptr)
        return false;
    // Everything the delivery is to carry must be set before Fire, and pDelivery must not be used
    // after it.
    pDelivery->AddEffects(sequence.m_effectList);
    pDelivery->m_sendHitTriggersFlag = sequence.m_sendHitTriggersFlag;
    // An instant delivery arrives and is gone within its Fire.
    pDelivery->Fire(area, sequence.m_sourceId, creatureId, x, y, 0, 0);
    return true;
}

void BorrowView(const POINT& point, const POINT& offset, int32_t speed)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    pWorld->SuspendViewFollow(0);
    // ScrollViewTo takes the view's top-left corner, so the offset is where the point will lie
    // within the view. A point of (1000, 800) with an offset of (320, 200) scrolls to (680, 600).
    pWorld->ScrollViewTo(point.x - offset.x, point.y - offset.y, speed);
}

void ReturnView()
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SuspendViewFollow(1);
}

} // namespace sequenceskeleton

namespace sequenceskeleton {

void HideInterface(CGameArea* area)
{
    if (area != nullptr)
        area->sequenceFlag = 1;
    // The pointer is switched off even when the area is null; the two halves do not depend on each
    // other.
    if (CVtxCursor* pCursor = Cursor())
        pCursor->m_bLoaded = FALSE;
}

void ShowInterface(CGameArea* area)
{
    if (area != nullptr)
        area->sequenceFlag = 0;
    if (CVtxCursor* pCursor = Cursor())
        pCursor->m_bLoaded = TRUE;
}

bool PointerShown()
{
    const CVtxCursor* pCursor = Cursor();
    // Without a cursor the answer is true, the same as for one that shows.
    return pCursor == nullptr || pCursor->m_bLoaded != FALSE;
}

void GiveBackViewAndInterface(CGameArea* area, int32_t& viewTaken, int32_t& interfaceHidden)
{
    // The marks are the caller's own variables. Clearing them makes a second call do nothing, so
    // an abort path and the normal end may both come through here without showing an interface
    // that someone else has hidden since.
    if (viewTaken != 0)
        ReturnView();
    viewTaken = 0;
    if (interfaceHidden != 0)
        ShowInterface(area);
    interfaceHidden = 0;
}

void SaveCorrections(uint8_t& savedGamma, uint8_t& savedBrightness)
{
    // Without a display mode the two bytes keep whatever they held, so the caller should give them
    // a value beforehand.
    if (const CDisplayMode* pMode = CurrentDisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
}

void RestoreCorrections(uint8_t savedGamma, uint8_t savedBrightness)
{
    if (CDisplayMode* pMode = CurrentDisplayMode()) {
        pMode->m_gammaCorrection = savedGamma;
        pMode->m_brightnessCorrection = savedBrightness;
    }
}

bool CorrectionsRestored(uint8_t savedGamma, uint8_t savedBrightness)
{
    const CDisplayMode* pMode = CurrentDisplayMode();
    // No display mode counts as restored, so a caller that waits for this answer is not held up
    // for want of a display.
    return pMode == nullptr ||
           (pMode->m_gammaCorrection == savedGamma && pMode->m_brightnessCorrection == savedBrightness);
}

CSpellVisualCell* PlaceChild(const CResourceName& cell, int32_t endMode, CGameArea* area, const POINT& point)
{
    auto* pChild = new CSpellVisualCell(cell, 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, endMode);
    // As with the fizzle, a cell that fails to be placed is gone by now and only null may be
    // passed on.
    if (!pChild->PlaceInArea(area, point, 0, kFrontList, CResourceName(), kChannel, 0, 1))
        return nullptr;
    return pChild;
}

bool TintWait()
{
    // No state is kept between calls: while the tint stays active, each call reverses it again and
    // answers true. The caller goes on at the first call that finds no active tint or a running
    // cut scene.
    if (sequencesupport::ActiveTint() == nullptr || sequencesupport::CutSceneRuns())
        return false;
    sequencesupport::ReverseActiveTint();
    return true;
}

void HideCreature(CGameSprite& creature, int32_t id)
{
    // Only party members are stopped and moved to the back list; any other creature just loses its
    // render flag and keeps its path.
    if (sequencesupport::IsPartyMember(id)) {
        creature.ClearPath();
        creature.CancelPathSearch();
        creature.MoveToBackList();
    }
    creature.m_renderActive = FALSE;
}

void ShowCreature(CGameSprite& creature, int32_t id)
{
    // The list move is undone but the path is not: a party member that was walking when hidden
    // stays without the path it had.
    if (sequencesupport::IsPartyMember(id))
        creature.MoveToFrontList();
    creature.m_renderActive = TRUE;
}

void HideCreaturesAround(CGameArea& area, const POINT& point, int16_t range, const uint8_t* terrainTable,
                         int32_t exceptId, std::vector<int32_t>& hidden)
{
    CPtrList ids;
    // The ids are gathered first and each is then looked up again under its own hold, so an id
    // that can no longer be shared is passed over.
    area.GetAllInRange(point, CProjectile::allZeroSelector, range, terrainTable, ids, FALSE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = sequencesupport::IdOf(ids.GetNext(pos));
        if (nId == exceptId)
            continue;
        sequencesupport::Held held(nId);
        CGameSprite* pCreature = held.Creature();
        // A creature that is already not drawn is left out of the notes, otherwise ShowHidden
        // would bring back one that something else had hidden. It also means that a second sweep
        // before ShowHidden does not note the same creature twice.
        if (pCreature == nullptr || !pCreature->m_renderActive || !pCreature->m_scheduleActive)
            continue;
        HideCreature(*pCreature, nId);
        hidden.push_back(nId);
    }
}

void ShowHidden(std::vector<int32_t>& hidden)
{
    for (const int32_t nId : hidden) {
        // The notes hold ids, not pointers, because a creature may be gone by the time the scene
        // ends; its id then yields null and is skipped.
        sequencesupport::Held held(nId);
        if (CGameSprite* pCreature = held.Creature())
            ShowCreature(*pCreature, nId);
    }
    hidden.clear();
}

void SetSightRange(CVisibility& sight, int16_t range)
{
    sight.sightRange = range;
    // The multiplication comes first, so the division drops only the final fraction: 14 gives 42 /
    // 4 = 10, where dividing first would give 9. Both ranges must be set before the tables are
    // rebuilt from them.
    sight.sightRangeVertical = static_cast<int16_t>(range * 3 / 4);
    sight.BuildRangeTables();
}

} // namespace sequenceskeleton
