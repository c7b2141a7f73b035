// The force missile: the spell it carries, chosen by its caster's level, the
// wait for the casting animation, and the burst and further shots at its
// arrival. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cstdint>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace forcemissile {

constexpr uint16_t kProjectileIndex = 226;
// The level a source that is no creature casts at; shots are granted only
// above it.
constexpr int16_t kPlainSourceLevel = 7;
constexpr int32_t kMostShots = 6;
constexpr int16_t kBurstRadius = 72;
constexpr uint8_t kPickTargetCursor = 20;
constexpr uint16_t kDispellable = 0x100;


using sequencesupport::DeliverCastEffect;
using sequencesupport::IsLivingCreature;
using sequencesupport::StampCastEffect;

// The ability before the first one that needs more than the level; -1 when
// the first already does.
int32_t AbilityForLevel(CSpell& spell, int32_t nLevel)
{
    // Relies on the minimum levels being in rising order. With minimums 1, 5 and 9, level 7 stops
    // at index 2 and returns 1. If every ability qualifies the last one is returned, and a spell
    // without abilities gives -1.
    const uint16_t nCount = spell.GetAbilityCount();
    int32_t i = 0;
    for (; i < nCount; ++i) {
        const BYTE* pAbility = spell.GetAbility(i);
        if (pAbility == nullptr || platform::ReadLE16(pAbility + CSpell::AbilityMinLevelOffset) > nLevel)
            break;
    }
    return i - 1;
}

} // namespace forcemissile

CSpellVisualForce::CSpellVisualForce(int32_t nApplyAtFire, const CResourceName& cell, int16_t nDirectionCount,
                                     int32_t nMirror)
    : CSpellVisualMmiss(cell, DRAW_LUMINANCE)
{
    using namespace forcemissile;
    // The missile's own draws (speed, pattern, phase) came first; these
    // follow in the order speed, pattern, phase, phase step.
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    m_litByArea = 0;
    m_heightMapOffset = 1;
    m_groundGlow = 1;
    m_glowHalfWidth = 32;
    m_glowHalfHeight = 24;
    m_glowLevel = 255;
    m_secondCellFlag = 0;
    SetDirectionCount(nDirectionCount);
    m_launchFromHeightFlag = 1;
    m_mirrorFlag = nMirror;
    m_projectileIndex = kProjectileIndex;
    // Gives 40..60 for a missile launched at once. One that waits has this replaced by 0 in Fire
    // and by 30..50 in Update.
    m_speed = static_cast<int16_t>(40 + crt::rand() % 21);
    applyAtFire = nApplyAtFire;
    m_updateMask = 0;
    m_fireSound = CResourceName("FORCE03");
    m_arrivalSound = CResourceName("FORCE05");
    m_sparkleTrailFlag = 0;
    sparkleTrail = 0;
    // The draws give pattern 8 or 9, a phase of 0..359 and a step of -30..30.
    wobblePattern = 8 + crt::rand() % 2;
    wobbleAngle = crt::rand() % 360;
    wobbleStep = crt::rand() % 61 - 30;
    limitAmplitudeToDistance = 0;
    wobbleShiftX = 0;
    wobbleShiftY = 0;
}

bool CSpellVisualForce::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace forcemissile;
    // On failure the missile deletes itself, so a caller that gets false here must not touch it
    // again.
    if (!sequencesupport::ReadSourceKind(sourceId, sourceIsCreature, sourceIsPartyMember)) {
        delete this;
        return false;
    }

    // With applyAtFire set, the spell is applied before the launch below. Otherwise the missile is
    // launched hidden and at rest, and Update applies the spell once the caster releases it.
    if (applyAtFire != 0) {
        ApplySpell(sourceId, targetId, x, y);
    } else {
        SetVisible(0);
        m_speed = 0;
    }
    if (!CSpellVisualMmiss::Fire(area, sourceId, targetId, x, y, 0, 0))
        return false;
    // Its own arrival reaches OnChildArrived through the parent's call.
    m_parentId = m_id;
    wobbleAmplitude = 25 + crt::rand() % 26;
    // The value before the shift is 1..wobbleAmplitude, so amplitudes of 25..50 give a decay of
    // 0..3. An amplitude of 40 and a draw of 33 give 34 >> 4 = 2.
    amplitudeDecay = (crt::rand() % wobbleAmplitude + 1) >> 4;
    return true;
}

// Finds the caster's level, picks the spell's ability for it and delivers that ability's effects.
// The level stays in the object, where OnChildArrived needs it for the burst. The source's share
// and the demanded spell are held to the end, so a return added in between would have to release
// both.
void CSpellVisualForce::ApplySpell(int32_t sourceId, int32_t targetId, int32_t x, int32_t y)
{
    using namespace forcemissile;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    CSpell spell(CResourceName(m_mirrorFlag != 0 ? "SPWI405" : "SPWI410"));
    spell.Demand();

    CGameSprite* pCreature = sourceIsCreature != 0 && pSource->GetObjectType() == CGameObject::TYPE_CREATURE
                                 ? static_cast<CGameSprite*>(pSource)
                                 : nullptr;
    if (pCreature != nullptr) {
        level = static_cast<int16_t>(pCreature->GetCasterLevel(&spell));
        if (applyAtFire != 0) {
            // Below the plain level the grant would be negative: nothing is
            // taken away.
            const int32_t nShots = std::min<int32_t>((level - kPlainSourceLevel) >> 1, kMostShots);
            if (nShots > 0)
                pCreature->m_castCounter += nShots;
        }
    } else {
        level = kPlainSourceLevel;
    }

    const int32_t nAbility = AbilityForLevel(spell, level);
    // Existing effects are cleared only when an ability qualifies; at a level below the first
    // ability the missile keeps what it has.
    if (nAbility >= 0) {
        ClearEffects();
        const uint16_t nSpellType = spell.GetSpellType();
        const BYTE* pAbility = spell.GetAbility(nAbility);
        const uint16_t nEffects = pAbility != nullptr ? platform::ReadLE16(pAbility + CSpell::AbilityEffectCountOffset) : 0;
        for (int32_t j = 0; j < nEffects; ++j) {
            CGameEffect* pEffect = spell.GetAbilityEffect(nAbility, j);
            if (pEffect == nullptr)
                break;
            StampCastEffect(*pEffect, pSource->m_pos, sourceId, targetId, POINT{x, y}, spell.m_name);
            // Masking out kDispellable lets timings 0 and 0x100 through alike. The modifiers are
            // percentages, multiplied in before the division so that the fraction is not lost
            // early: 60 at 150 becomes 90. Spell types other than 1 and 2 keep their duration.
            if (pCreature != nullptr && (pEffect->timing & ~kDispellable) == 0) {
                const CComputedStats& stats = pCreature->GetDerivedStats();
                if (nSpellType == 1)
                    pEffect->duration = pEffect->duration * stats.m_spellDurationModMage / 100u;
                else if (nSpellType == 2)
                    pEffect->duration = pEffect->duration * stats.m_spellDurationModPriest / 100u;
            }
            DeliverCastEffect(*this, pEffect, pCreature, POINT{x, y});
        }
    }
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    spell.Release();
}

void CSpellVisualForce::Update()
{
    using namespace forcemissile;
    // Visibility is the state: a visible missile is in flight and a hidden one is still waiting
    // for its caster.
    if (m_visible != 0) {
        CProjectileCell::Update();
        return;
    }
    if (applyAtFire != 0)
        return;
    // Waiting for the cast: the caster keeps facing its living target.
    if (sourceIsCreature != 0)
        sequencesupport::KeepCasterFacingTarget(*this);
    if (IsSourceReleased() == 0)
        return;
    // Applied only now, so the level and the duration modifiers are those the caster has at
    // release, not at Fire.
    ApplySpell(m_sourceId, m_targetId, m_destination.x, m_destination.y);
    SetVisible(1);
    m_speed = static_cast<int16_t>(30 + crt::rand() % 21);
}

// Does two separate things: it damages living creatures around the arrival point, then lets a
// party member with shots left choose another target. A missing list position or area skips only
// the first.
void CSpellVisualForce::OnChildArrived()
{
    using namespace forcemissile;
    POSITION node = GetListPosition();
    if (node != nullptr && m_area != nullptr) {
        CPtrList ids;
        m_area->GetAllInRangeFromNode(node, m_pos, m_includeSelector, kBurstRadius, m_terrainTable, ids, TRUE,
                                      FALSE);
        for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
            const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
                continue;
            // The share taken above is released whether or not the object passes this test; the
            // effect is added while it is still held.
            if (IsLivingCreature(pObject)) {
                CGameEffectRecord record;
                InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
                record.target = 2;
                record.power = 4;
                record.timing = 0x101;
                record.saveType = 1;
                // This is the level ApplySpell stored, so the burst grows with the caster.
                record.param1 = level;
                record.param2 = 0x400000;
                CResourceName("NEG").CopyTo(record.resource);
                if (g_pSpellVisualMode != nullptr)
                    g_pSpellVisualMode->SendSourceTriggers(m_sourceId, nObjectId, 0);
                if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                    static_cast<CGameSprite*>(pObject)->AddEffect(pEffect, 1, 0);
            }
            g_pObjectRegistry->ReleaseShareFast(nObjectId);
        }
    }

    if (sourceIsPartyMember == 0)
        return;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    CVtxGame* pGame = Game();
    // The counter is compared as unsigned, so any nonzero value passes, a negative one included.
    // It is only read here, not counted down.
    if (pGame != nullptr && pSource->GetObjectType() == CGameObject::TYPE_CREATURE &&
        static_cast<uint32_t>(static_cast<CGameSprite*>(pSource)->m_castCounter) > 0) {
        // The player picks the next shot's target.
        pGame->SetInteractionMode(2);
        pGame->targetKind = kPickTargetCursor;
        pGame->m_inputResource = CResourceName();
    }
    g_pObjectRegistry->ReleaseShareFast(m_sourceId);
}
