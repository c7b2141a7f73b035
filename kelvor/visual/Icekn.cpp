// The thrown ice knife: flight with its glittering trail, the hit with its
// cold burst, and the missed knife that falls, lies as a trap and melts.
// Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace iceknife {

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int16_t kSpeed = 30;
constexpr int32_t kLaunchHeight = 45;
// Floor for the caster level, also used when the source is not a creature.
constexpr int16_t kLeastLevel = 3;
constexpr int32_t kMostExtraThrows = 4;
// Game ticks a missed knife lies, per caster level, before it melts.
constexpr uint32_t kMeltTicksPerLevel = 45;
// Steps of its last velocity a missed knife flies on past its target.
constexpr int32_t kMissSteps = 24;
constexpr int32_t kFallStep = 8;
constexpr uint8_t kLyingUpdateMask = 15;
constexpr uint32_t kTrailTicks = 7;
// Used for a knife that hits; a lying knife uses the size of its own picture instead.
constexpr int16_t kColdBurstRadius = 60;
constexpr int32_t kColdVisualDrop = 40;
constexpr uint8_t kPickTargetCursor = 20;
constexpr uint16_t kDispellable = 0x100;

using sequencesupport::DeliverCastEffect;
using sequencesupport::IsLivingCreature;
using sequencesupport::StampCastEffect;

// The last ability of the spell whose minimum level is at most the level;
// -1 when none is.
int32_t AbilityForLevel(CSpell& spell, int32_t nLevel)
{
    // The scan does not stop at the first match, so the last fitting ability wins. With minimum
    // levels 1, 3 and 5, level 4 gives index 1 and level 0 gives -1.
    int32_t nChosen = -1;
    const uint16_t nCount = spell.GetAbilityCount();
    for (int32_t i = 0; i < nCount; ++i) {
        const BYTE* pAbility = spell.GetAbility(i);
        if (pAbility == nullptr)
            break;
        if (platform::ReadLE16(pAbility + CSpell::AbilityMinLevelOffset) <= nLevel)
            nChosen = i;
    }
    return nChosen;
}

} // namespace iceknife

CSpellVisualIcekn::CSpellVisualIcekn(int32_t nLaunchAtOnce, const CResourceName& cell)
    : CSpellVisualCell(cell, 1, 0x40, 0, 0x80, 2)
{
    using namespace iceknife;
    m_litByArea = 0;
    m_heightMapOffset = 1;
    m_groundGlow = 0;
    m_secondCellFlag = 0;
    m_fireSound = CResourceName("ICEKN04");
    m_arrivalSound = CResourceName("ICEKN05");
    m_parentId = -1;
    m_directionCount = 16;
    m_mirrorFlag = 1;
    m_launchFromHeightFlag = 1;
    followTarget = 0;
    m_speed = kSpeed;
    m_updateMask = 0;
    m_sparkleTrailFlag = 1;
    m_sparkleColour = 2;
    // Nonzero means the knife flies as soon as it is fired; zero means it waits, hidden, until the
    // caster releases it.
    launchAtOnce = nLaunchAtOnce;
    // Kept for the lying knife: the larger side becomes the radius of its trap.
    m_pMainCell->GetFrameSize(frameSize, FALSE);
}

// A knife launched at once gets its effects before the launch. A waiting one is placed hidden with
// speed 0, and Update loads its effects at the throw.
bool CSpellVisualIcekn::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace iceknife;
    if (!sequencesupport::ReadSourceKind(sourceId, sourceIsCreature, sourceIsPartyMember)) {
        // A source that cannot be read ends the knife before it reaches the area; the object is
        // gone when false is returned.
        delete this;
        return false;
    }

    if (launchAtOnce != 0) {
        LoadKnifeEffects(sourceId, targetId, x, y);
    } else {
        SetVisible(0);
        m_speed = 0;
    }
    // On failure nothing of this object is touched any more.
    if (!CSpellVisualCell::Fire(area, sourceId, targetId, x, y, kLaunchHeight, 0))
        return false;
    // Done after the launch, so it replaces whatever drift the launch may have set.
    SetDrift(POINT{0, 0}, 0);
    offsetHeight = 0;
    return true;
}

// Replaces the knife's effects with those of the spell ability that fits the caster's level, and
// sets casterLevel, which OnArrival later needs for the melting time. Every exit after Demand has
// to release the spell.
void CSpellVisualIcekn::LoadKnifeEffects(int32_t sourceId, int32_t targetId, int32_t x, int32_t y)
{
    using namespace iceknife;
    CSpell spell(CResourceName("SPWI207"));
    spell.Demand();
    const uint16_t nSpellType = spell.GetSpellType();
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        spell.Release();
        return;
    }
    CGameSprite* pCreature =
        pSource->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pSource) : nullptr;
    if (pCreature != nullptr) {
        casterLevel = static_cast<int16_t>(std::max<int32_t>(kLeastLevel, pCreature->GetCasterLevel(&spell)));
        // Adds the further throws, and only for the knife launched at once, so later knives do not
        // add to the count again. Level 3 adds 0, level 7 adds 2, and level 10 or more adds 4.
        if (launchAtOnce != 0 && casterLevel >= 2)
            pCreature->m_castCounter += std::min<int32_t>((casterLevel >> 1) - 1, kMostExtraThrows);
    } else {
        casterLevel = kLeastLevel;
    }

    const int32_t nAbility = AbilityForLevel(spell, casterLevel);
    ClearEffects();
    // With no fitting ability the effect count is 0, so the loop below never uses the index -1.
    const BYTE* pAbility = nAbility >= 0 ? spell.GetAbility(nAbility) : nullptr;
    const uint16_t nEffects = pAbility != nullptr ? platform::ReadLE16(pAbility + CSpell::AbilityEffectCountOffset) : 0;
    for (int32_t j = 0; j < nEffects; ++j) {
        CGameEffect* pEffect = spell.GetAbilityEffect(nAbility, j);
        if (pEffect == nullptr)
            break;
        StampCastEffect(*pEffect, pSource->m_pos, sourceId, targetId, POINT{x, y}, spell.m_name);
        // True when timing is 0, with or without the dispellable bit; effects with other timings
        // keep their values.
        if (pCreature != nullptr && (pEffect->timing & ~kDispellable) == 0) {
            const CComputedStats& stats = pCreature->GetDerivedStats();
            if (nSpellType == 1)
                pEffect->param1 = static_cast<int32_t>(int64_t{pEffect->param1} * stats.m_spellDurationModMage / 100);
            else if (nSpellType == 2)
                pEffect->param1 =
                    static_cast<int32_t>(int64_t{pEffect->param1} * stats.m_spellDurationModPriest / 100);
        }
        DeliverCastEffect(*this, pEffect, pCreature, POINT{x, y});
    }
    // The share is held until here because the loop reads the source's position and statistics.
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    spell.Release();
}

// The state is read from the members: hidden is waiting for the throw, a target id is in flight,
// -1 with a height is falling after a miss, and -1 at height 0 is lying as a trap.
void CSpellVisualIcekn::Update()
{
    using namespace iceknife;
    if (m_visible == 0 && launchAtOnce == 0) {
        // Waiting for the throw: the caster keeps facing its living target.
        if (sourceIsCreature != 0)
            sequencesupport::KeepCasterFacingTarget(*this);
        // Nothing else happens until the caster lets go.
        if (IsSourceReleased() == 0)
            return;
        // Loaded at the throw rather than at the firing, so level and statistics are those the
        // caster has now. The flight itself begins on the next update.
        LoadKnifeEffects(m_sourceId, m_targetId, m_destination.x, m_destination.y);
        SetVisible(1);
        m_speed = kSpeed;
        return;
    }

    if (m_targetId != -1) {
        auto* pTrail = new CSpellVisualCell(CResourceName("S025PTRZ"), 0, 2, 1, 128, 2);
        // Each flight update leaves one piece of trail that lasts 7 ticks, so the pieces overlap
        // into a tail.
        pTrail->endTime = GameTime() + kTrailTicks;
        pTrail->SetDirectionCount(16);
        pTrail->SetMirrorFarDirections(1);
        pTrail->SetFacing(m_facing);
        // Placed, it belongs to its area; otherwise it has deleted itself.
        pTrail->PlaceInArea(m_area, m_pos, m_height, m_listType, CResourceName(), kSoundChannel, 0, 1);
        // This may lead to OnArrival, which can delete the knife, so the branch returns without
        // touching a member again.
        CProjectileCell::Update();
        return;
    }

    if (m_height != 0) {
        // Missed and falling, trembling as it drops.
        m_fixedPosition.y += (crt::rand() % 21 - 10) * (1 << FIXED_SHIFT);
        m_fixedPosition.x += (crt::rand() % 21 - 10) * (1 << FIXED_SHIFT);
        // With no target its arrival only ends the animation's repeats.
        CProjectileCell::Update();
        // Moves the height towards 0 by 8 per update from either side. From 45 it goes 37, 29, 21,
        // 13, 5, and 5 is close enough to be set to 0 in that same update.
        if (m_height > 0)
            m_height = std::max(0, m_height - kFallStep);
        else
            m_height = std::min(0, m_height + kFallStep);
        if (m_height > -kFallStep && m_height < kFallStep) {
            // Exactly 0 is what moves Update on to the lying branch, so the remainder must be
            // cleared.
            m_height = 0;
            m_updateMask = kLyingUpdateMask;
            useGlobalTint = 1;
        }
        return;
    }

    // Lying as a trap.
    if (GameTime() >= endTime) {
        PlaySound(CResourceName("ICEKN06"), 0, 0, kSoundChannel, 1, kSoundRange);
        auto* pMelt = new CSpellVisualCell(CResourceName("S025MELT"), 1, 0x40, 1, 0, 1);
        pMelt->useGlobalTint = 1;
        // Direction count, facing and mirroring are copied so that the melting picture lies the
        // same way as the knife it replaces.
        pMelt->SetDirectionCount(m_directionCount);
        pMelt->SetFacing(m_facing);
        pMelt->SetMirrorFarDirections(m_mirrorFlag);
        pMelt->SetExtraFlag(m_extraFlag);
        pMelt->PlaceInArea(m_area, m_pos, m_height, m_listType, CResourceName(), kSoundChannel, 0, 1);
        RemoveAndDelete();
        return;
    }
    // The trap is tried on every update that gets here; once it finds something, the knife sounds
    // its arrival and is used up.
    if (ColdBurst(static_cast<int16_t>(std::max(frameSize.cx, frameSize.cy)))) {
        PlaySound(m_arrivalSound, m_arrivalSoundLooping, 0, kSoundChannel, 1, kSoundRange);
        RemoveAndDelete();
    }
}

// Settles a flight that reached its target: the to-hit roll decides between delivering the effects
// and turning the knife into a trap. If source or target is gone, or the target is not a living
// creature, the knife is simply removed.
void CSpellVisualIcekn::OnArrival()
{
    using namespace iceknife;
    // A missed knife can arrive again at its new end point; it must not roll twice.
    if (m_targetId == -1) {
        playMode = 1;
        return;
    }
    // Local copies, because a miss sets m_targetId to -1 and a hit deletes the knife, while the
    // shares must be released under the original ids.
    const int32_t nSourceId = m_sourceId;
    const int32_t nTargetId = m_targetId;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(nSourceId, &pSource) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(nTargetId, &pTarget) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(nSourceId);
        RemoveAndDelete();
        return;
    }
    if (!IsLivingCreature(pTarget)) {
        g_pObjectRegistry->ReleaseShareFast(nTargetId);
        g_pObjectRegistry->ReleaseShareFast(nSourceId);
        RemoveAndDelete();
        return;
    }

    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(nSourceId, nTargetId, 0);
    int32_t nCritical = 0;
    const bool bHit = RollToHit(pSource, static_cast<CGameSprite*>(pTarget), &nCritical, 0, -127) != 0;
    if (bHit) {
        PlaySound(m_arrivalSound, m_arrivalSoundLooping, 0, kSoundChannel, 1, kSoundRange);
        DeliverEffects();
        // Must run before the removal, since the burst searches from the knife's place in the area
        // list.
        ColdBurst(kColdBurstRadius);
    } else {
        // Flies on past the target, falls and lies there as a trap.
        m_destination.x += (m_step.x >> FIXED_SHIFT) * kMissSteps;
        m_destination.y += (m_step.y >> FIXED_SHIFT) * kMissSteps;
        m_heightMapOffset = 0;
        m_launchFromHeightFlag = 0;
        // From the next update on, this marks the knife as missed.
        m_targetId = -1;
        // Level 3 gives 135 ticks and level 10 gives 450.
        endTime = GameTime() + static_cast<uint32_t>(casterLevel) * kMeltTicksPerLevel;
    }

    CVtxGame* pGame = Game();
    // Asked for on a hit and on a miss alike, as long as a party member's creature still has
    // throws left.
    if (sourceIsPartyMember != 0 && pGame != nullptr && pSource->GetObjectType() == CGameObject::TYPE_CREATURE &&
        static_cast<CGameSprite*>(pSource)->m_castCounter != 0) {
        // The player picks the next throw's target.
        pGame->SetInteractionMode(2);
        pGame->targetKind = kPickTargetCursor;
        pGame->m_inputResource = CResourceName();
    }
    g_pObjectRegistry->ReleaseShareFast(nTargetId);
    g_pObjectRegistry->ReleaseShareFast(nSourceId);
    // Comes last because the object is gone afterwards; a missed knife stays in the area.
    if (bHit)
        RemoveAndDelete();
}

// Fires an instant child at each living creature in range, carrying the knife's effects, cold
// damage and a to-hit loss. It needs the knife to be in an area list and answers false otherwise.
bool CSpellVisualIcekn::ColdBurst(int16_t radius)
{
    using namespace iceknife;
    POSITION node = GetListPosition();
    if (node == nullptr || m_area == nullptr)
        return false;
    CPtrList ids;
    m_area->GetAllInRangeFromNode(node, m_pos, m_includeSelector, radius, m_terrainTable, ids, TRUE, FALSE);
    // Taken from the list before the checks below, so it tells whether the search matched
    // something, not whether a child was fired.
    const bool bFound = !ids.IsEmpty();
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (!IsLivingCreature(pObject)) {
            g_pObjectRegistry->ReleaseShareFast(nObjectId);
            continue;
        }
        // Position and height are copied because the share is released before the child is fired.
        const POINT at = pObject->m_pos;
        const int32_t nHeight = pObject->m_height;
        CProjectile* pChild = CProjectile::CreateProjectile(1, pObject, 1, nullptr);
        if (pChild == nullptr) {
            g_pObjectRegistry->ReleaseShareFast(nObjectId);
            continue;
        }
        pChild->AddEffects(m_effectList);
        pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;

        // Two cells make up one picture, sequence 0 in the front list and sequence 1 in the back
        // list, so the creature stands between them.
        for (uint16_t nSequence = 0; nSequence < 2; ++nSequence) {
            auto* pCold = new CSpellVisualCell(CResourceName("S025COLD"), 1, 0x40, 0, 0, 1);
            pCold->m_pMainCell->SetSequence(nSequence);
            pCold->PlaceInArea(m_area, at, nHeight - kColdVisualDrop, nSequence == 0 ? LIST_FRONT : LIST_BACK,
                               CResourceName(), kSoundChannel, 0, 1);
        }

        auto* pDamage = new CGameEffectDamage(0, CGameEffectDamage::KIND_MAGIC_COLD, 257, 0, m_pos, m_sourceId, 2, 100,
                                              2, CResourceName(), 1, 4, 1, 0, 0);
        // Done before the child takes the effect over.
        pDamage->BoostFromSourceSpell();
        pChild->AddEffect(pDamage);

        // The to-hit loss lasts until the knife's melting time; a knife that
        // hit has none (its end time is still 0) and the difference wraps.
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_THAC0);
        record.target = 2;
        record.param1 = -2;
        record.param2 = 0;
        record.timing = kDispellable;
        // A trap with 90 ticks left gives 6, and fewer than 15 give 0. Update melts the knife once
        // the time is up, so on the trap path at least one tick remains.
        record.duration = static_cast<int32_t>((endTime - GameTime()) / 15);
        record.saveType = 1;
        if (CGameEffect* pLoss = CGameEffect::CreateEffect(record, m_pos, m_sourceId, at))
            pChild->AddEffect(pLoss);

        // pObject must not be used past this point.
        g_pObjectRegistry->ReleaseShareFast(nObjectId);
        // The instant child arrives and is gone inside its launch.
        pChild->Fire(m_area, m_sourceId, nObjectId, at.x, at.y, nHeight, 0);
    }
    return bFound;
}
