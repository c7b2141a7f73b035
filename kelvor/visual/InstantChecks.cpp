// The checking instant projectiles: each tests its target when fired,
// delivers its effects at once or shows the fizzle instead, and is gone
// before Fire returns (Fire answers false on every path). Game tick only.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CWeightedStringList.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkTlkTbl.h"
#include "visual/SequenceData.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace instantchecks {

constexpr int8_t kOwnAttackValue = -127;
constexpr int32_t kHitRollBonus = 1;
constexpr int32_t kGeneral4RollBonus = 0;
constexpr uint8_t kGeneralType4 = 4;
constexpr uint8_t kTauntedCry = 10;
constexpr int32_t kTauntRange = 6000;
constexpr DWORD kMillisecondsPerTalkTick = 66;
constexpr int32_t kMostTalkTicks = 300;
constexpr int16_t kFirstTauntSequence = 20;
constexpr int32_t kTauntSequences = 3;       // 20..22

bool IsDead(CGameSprite& creature)
{
    return (creature.GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

// The projectile takes its source, target, area and the fired point.
void Aim(CProjectile& projectile, CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y)
{
    projectile.m_targetId = targetId;
    projectile.m_sourceId = sourceId;
    projectile.m_area = area;
    projectile.m_pos = POINT{x, y};
}

// The shared roll of the two hit-roll types, aimed and notifying no one:
// the effects on a hit, the fizzle at the fired point on a miss.
void RollAndDeliver(CProjectile& projectile, CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x,
                    int32_t y, int32_t bonus)
{
    Aim(projectile, area, sourceId, targetId, x, y);
    projectile.m_parentId = -1;
    int32_t critical = 0;
    if (CProjectile::RollToHitById(projectile.m_sourceId, projectile.m_targetId, &critical, bonus,
                                   kOwnAttackValue) != 0)
        projectile.DeliverEffects();
    else
        sequenceskeleton::Fizzle(area, POINT{x, y}, 0);
}

// A taunt line of the caster's list, read from the talk table; an empty
// list (or no list) gives an entry with no text and no sound.
void FetchTauntLine(int32_t sourceId, CTalkEntry& line)
{
    CResourceName listName;
    {
        sequencesupport::Held source(sourceId);
        if (source.Creature() == nullptr)
            return;
        listName = sequencedata::TauntListName(source.Creature()->GetScriptName());
    }
    CWeightedStringList list;
    list.Load(listName);
    const int32_t strRef = list.PickRandom();
    list.Clear();
    if (strRef >= 0 && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(strRef), line);
}

} // namespace instantchecks

// The caster shouts its line; the target must be a live creature that is
// neither of general type 4, nor exempt by its animation or from death, nor
// of the party. It is told who provoked it before and after the effects.
bool CProjectileTaunt::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace instantchecks;
    CTalkEntry line;
    FetchTauntLine(sourceId, line);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;

    {
        sequencesupport::Held source(sourceId);
        if (CGameObject* pSource = source.Get()) {
            CGameSprite* pCaster = source.Creature();
            if (pCaster != nullptr && !pCaster->CanSpeak(FALSE)) {
                const POINT at = pSource->m_pos;
                const int32_t height = pSource->m_height;
                sequenceskeleton::Fizzle(area, at, height);
                delete this;
                return false;
            }
            m_pos = pSource->m_pos;
            m_height = pSource->m_height;
            if (pCaster != nullptr) {
                if (g_pSpellVisualMode != nullptr)
                    g_pSpellVisualMode->PlaySoundAt(line.m_sound.GetResRef(), area, m_pos.x, m_pos.y, m_height, 0,
                                                    pCaster->GetSoundChannel(), kTauntRange);
                pCaster->m_talkTicks =
                    static_cast<int32_t>(std::min<DWORD>(line.m_sound.GetPlayTime() / kMillisecondsPerTalkTick,
                                                         kMostTalkTicks));
                pCaster->SetSequence(static_cast<int16_t>(kFirstTauntSequence + crt::rand() % kTauntSequences));
            }
        }
    }

    sequencesupport::Held target(targetId);
    if (CGameObject* pTarget = target.Get()) {
        CGameSprite* pVictim = target.Creature();
        const bool bTaunted = pVictim != nullptr && !IsDead(*pVictim) &&
                              pVictim->GetAIType().m_general != kGeneralType4 &&
                              pVictim->m_animation.GetEffectFlag() == 0 && !pVictim->IsDeathExempt() &&
                              !sequencesupport::IsPartyMember(targetId);
        if (bTaunted) {
            pVictim->PlaySoundSetEntry(kTauntedCry, 0, FALSE, FALSE, -1);
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->SendSourceTriggers(sourceId, targetId, 0);
            DeliverEffects();
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->SendSourceTriggers(sourceId, targetId, 0);
        } else {
            sequenceskeleton::Fizzle(area, pTarget->m_pos, pTarget->m_height);
        }
    }
    delete this;
    return false;
}

bool CProjectileHitRollGeneral4::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                      int32_t /*height*/, int16_t /*extra*/)
{
    using namespace instantchecks;
    SetExcludeSelector(CAIObjectType(0, kGeneralType4));
    RollAndDeliver(*this, area, sourceId, targetId, x, y, kGeneral4RollBonus);
    delete this;
    return false;
}

bool CProjectileHitRoll::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t /*height*/, int16_t /*extra*/)
{
    using namespace instantchecks;
    RollAndDeliver(*this, area, sourceId, targetId, x, y, kHitRollBonus);
    delete this;
    return false;
}

// Only a live creature with the animation-kind mark, or of general type 4.
bool CProjectileMarkedTarget::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                   int32_t /*height*/, int16_t /*extra*/)
{
    using namespace instantchecks;
    Aim(*this, area, sourceId, targetId, x, y);
    {
        sequencesupport::Held target(targetId);
        if (CGameObject* pTarget = target.Get()) {
            CGameSprite* pCreature = target.Creature();
            if (pCreature != nullptr && !IsDead(*pCreature) &&
                (pCreature->m_animationRunning != FALSE || pCreature->GetAIType().m_general == kGeneralType4))
                DeliverEffects();
            else
                sequenceskeleton::Fizzle(area, pTarget->m_pos, pTarget->m_height);
        }
    }
    delete this;
    return false;
}
