// Opcode 12: the amount of a hit, the creature's protections, resistance and
// difficulty, the change of the hit points and the death a hit hands over.
// The reactions a hit shows are in DamageReactions.cpp.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdlib>

namespace damageopcode {

// The hit points, state word and third colour byte of the creature-file
// header the creature keeps.
int16_t ReadHitPoints(CGameSprite* target)
{
    return platform::ReadLE16s(target->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
}

// A result outside the 16-bit range saturates, so that a huge hit kills
// rather than wrapping to a high positive value.
void WriteHitPoints(CGameSprite* target, int32_t hitPoints)
{
    const int32_t nClamped = std::clamp<int32_t>(hitPoints, -32768, 32767);
    platform::WriteLE16(target->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                        static_cast<uint16_t>(static_cast<int16_t>(nClamped)));
}

uint32_t ReadStateFlags(CGameSprite* target)
{
    return platform::ReadLE32(target->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// A shared hold on an object of the registry for the length of a scope.
class SharedObject {
public:
    explicit SharedObject(int32_t nId) : m_id(nId)
    {
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetShareFast(nId, &m_pObject) != CGameObjectRegistry::kDone)
            m_pObject = nullptr;
    }
    ~SharedObject()
    {
        if (m_pObject != nullptr)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    CGameObject* Get() const { return m_pObject; }
    CGameSprite* Creature() const
    {
        return m_pObject != nullptr && m_pObject->GetObjectType() == CGameObject::TYPE_CREATURE
                   ? static_cast<CGameSprite*>(m_pObject)
                   : nullptr;
    }

private:
    int32_t m_id;
    CGameObject* m_pObject = nullptr;
};

// The object whose hit got past the wards is the one the death opcode names
// as the killer: a creature, or a trap's region, door or container. A hit
// from no object, or from one the registry no longer holds, leaves the last
// one.
void RememberHitter(CGameSprite* target, int32_t sourceId)
{
    if (sourceId == -1)
        return;
    SharedObject pSource(sourceId);
    if (CGameObject* pHitter = pSource.Get()) {
        target->m_lastHitter = pHitter->GetAIType();
        target->m_lastHitter.m_instanceId = sourceId;
    }
}

// The sequences a hit does not interrupt with the hit sequence.
bool KeepsSequenceOnHit(int16_t nSequence)
{
    switch (nSequence) {
    case 0: case 4: case 6: case 9: case 10: case 12: case 13: case 14: case 29: case 30: case 31: case 35:
        return true;
    default:
        return false;
    }
}

constexpr int32_t kReturnRange = 120;     // pixels around the creature that returned hits reach
constexpr int32_t kPoolWearLimit = 127;   // the most one hit wears off a pool
constexpr uint32_t kStatePetrified = 0x80;
constexpr uint32_t kStateBit40 = 0x40;
constexpr int32_t kDeathPetrified = 0x40;
constexpr int32_t kDeathStateBit40 = 0x80;
constexpr int32_t kDeathByDamage = 4;

} // namespace damageopcode

using damageopcode::ReadHitPoints;
using damageopcode::ReadStateFlags;
using damageopcode::SharedObject;
using damageopcode::WriteHitPoints;

// The shared copy keeps the source spell's name for this opcode.
CGameEffect* CGameEffectDamage::Copy()
{
    return CopyAs<CGameEffectDamage>();
}

void CGameEffectDamage::BoostFromSourceSpell()
{
    boostMaxRoll = 0;
    boostBonus = 0;
    boostDoubled = 0;
    SharedObject source(sourceId);
    CGameObject* pSource = source.Get();
    if (pSource == nullptr)
        return;
    const bool bSpwi803 = sourceResource == CResourceName("SPWI803");
    if (IsAreaGroupAr0900(pSource)) {
        boostDoubled = 1;
        if (sourceResource == CResourceName("SPWI101") || sourceResource == CResourceName("SPWI104") ||
            sourceResource == CResourceName("SPWI305"))
            boostMaxRoll = 1;
        else if (bSpwi803)
            boostBonus = 1;
    } else if (IsAreaGroupAr1000(pSource) && bSpwi803) {
        boostBonus = 6;
    } else if (IsAreaGroupAr1200(pSource) && bSpwi803) {
        boostBonus = 1;
    }
    // The combat form of opcode 208 on the one animation it applies to.
    CGameSprite* pCreature = source.Creature();
    if (pCreature == nullptr || pCreature->GetDerivedStats().m_animationFormBonus == 0)
        return;
    CGameAnimationType* pType = pCreature->GetAnimation().GetAnimationType();
    if (pType == nullptr || (pType->m_animationId & 0xFFF) != 0x32)
        return;
    boostBonus += 6;
    if (IsAreaGroupAr0900(pSource))
        boostMaxRoll = 1;
}

// Each die lowered by the target's luck; the count is kept in eight bits.
int32_t CGameEffectDamage::RollDice(CGameSprite* target)
{
    const int32_t nLuck = target->m_previousStats.m_luck;
    const uint8_t nDice = static_cast<uint8_t>(diceCount);
    int32_t nSum = 0;
    for (uint8_t i = 0; i < nDice; ++i)
        nSum += boostMaxRoll != 0 ? diceSides - nLuck : GetRandomInRange(diceSides, -nLuck) + 1;
    return nSum;
}

// Under the ward of group 4 the source saves vs spell at -4 with fresh
// rolls; 1 when it fails, and then the hit does no harm.
int32_t CGameEffectDamage::SourceFailsAttackerSave(CGameSprite* /*target*/)
{
    SharedObject source(sourceId);
    CGameSprite* pSource = source.Creature();
    if (pSource == nullptr)
        return 0;
    uint8_t rolls[6];
    for (int i = 0; i < 5; ++i)
        rolls[i] = static_cast<uint8_t>(rand() % 20 + 1);
    rolls[5] = static_cast<uint8_t>(rand() % 100 + 1);
    CGameEffect save(0, 0, 0, 0, 0, pSource->GetPos(), sourceId, 0, 100, 7, CResourceName(), 0, 0, 1, -4, 0);
    return save.CheckSave(pSource, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]);
}

// Each enemy near the creature gets the hit back as magic damage; a spent
// ward loses its glow.
int32_t CGameEffectDamage::ReturnHitToEnemies(CGameSprite* target, int16_t direction)
{
    CGameArea* pArea = target->GetArea();
    if (target->m_wardGroup3 == 0 || pArea == nullptr)
        return 0;
    CSpellVisualCell* pVisual = new CSpellVisualCell(CResourceName("S013SMSH"), 0, 0x40, 0, 0, 1);
    pVisual->SetDirectionCount(8);
    pVisual->SetMirrorFarDirections(1);
    pVisual->SetFacing(direction);
    pVisual->PlaceInArea(pArea, target->GetPos(), target->m_height, CGameObject::LIST_FRONT, CResourceName("PAINM05"),
                         3, 0, 1);

    CPtrList ids;
    pArea->GetAllInRange(target->GetPos(), target->GetAIType().GetEnemySelector(), damageopcode::kReturnRange,
                         target->GetVisibleTerrainTable(), ids, FALSE, FALSE);
    const int32_t nAmount = boostDoubled != 0 ? param1 * 2 : param1;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        auto* pReturned = new CGameEffectDamage(nAmount, KIND_MAGIC, TIMING_PERMANENT, 0, target->GetPos(),
                                                target->m_id, 2, 100, 0, CResourceName(), 0, 0, 0, 0, 0);
        pReturned->targetId = nId;
        PostGameMessage(new CMessageAddEffect(pReturned, target->m_id, nId));
    }
    if (--target->m_wardGroup3 == 0)
        target->m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_COLORGLOW_PULSE, nullptr, 0x30000C);
    return 1;
}

CGameEffect* CGameEffectDamage::MakeDeath(int32_t param2OfDeath) const
{
    return new CGameEffectDeath(CGameEffectDeath::OPCODE, 0, param2OfDeath, 0, 0, source, sourceId, 0, 100, 0,
                                CResourceName(), 0, 0, 0, 0, 0);
}

void CGameEffectDamage::HandOverDeath(CGameSprite* target, CGameEffect* death)
{
    target->AddEffect(death, 1, 1);
}

int32_t CGameEffectDamage::ApplyEffect(CGameSprite* target)
{
    target->m_colorEffectsChanged = TRUE;
    const int32_t nOldHitPoints = ReadHitPoints(target);

    CGameAnimationType* pType = target->GetAnimation().GetAnimationType();
    if ((pType != nullptr && pType->GetEffectFlag() != 0) || target->IsDeathExempt()) {
        done = 1;
        return 1;
    }

    // The direction toward the source point, or the source object.
    int16_t nDirection = 0;
    if (sourceId == -1) {
        nDirection = target->GetDirectionTo(source);
    } else {
        SharedObject pSource(sourceId);
        if (pSource.Get() != nullptr)
            nDirection = target->GetDirectionTo(pSource.Get()->GetPos());
    }
    target->m_lastHitDirection = nDirection;

    const uint32_t nState = ReadStateFlags(target);
    if ((nState & damageopcode::kStatePetrified) != 0 || (nState & damageopcode::kStateBit40) != 0) {
        HandOverDeath(target, MakeDeath((nState & damageopcode::kStatePetrified) != 0 ? damageopcode::kDeathPetrified
                                                                                : damageopcode::kDeathStateBit40));
        done = 1;
        return 1;
    }
    if (nOldHitPoints <= -10 || (nState & CComputedStats::STATE_DEAD) != 0) {
        done = 1;
        return 1;
    }

    BoostFromSourceSpell();
    param1 += RollDice(target) + boostBonus;
    if (this->target == TARGET_SAVED)
        param1 >>= 1;
    const int32_t nKind = param2 & static_cast<int32_t>(0xFFFF0000);
    const int32_t nMode = param2 & 0xFFFF;
    const int16_t nSequence = target->m_sequence;

    int32_t nBlocked = 0;
    if (target->m_wardGroup4 != 0 && (nKind & KIND_MAGIC_MASK) == 0)
        nBlocked = SourceFailsAttackerSave(target);

    // The pools: group 0 absorbs, group 7 is only worn down.
    const int16_t nPoolBefore = static_cast<int16_t>(target->m_wardGroup0);
    if (nBlocked == 0) {
        if (nPoolBefore > 0) {
            target->m_wardGroup0 = static_cast<uint16_t>(nPoolBefore - std::min(param1, damageopcode::kPoolWearLimit));
            param1 = std::max(param1 - nPoolBefore, 0);
        }
        const int16_t nPool2 = static_cast<int16_t>(target->m_wardGroup7);
        if (nPool2 > 0)
            target->m_wardGroup7 = static_cast<uint16_t>(nPool2 - std::min(param1, damageopcode::kPoolWearLimit));
    }
    if (nPoolBefore > 0 || target->m_wardGroup1 != 0 || target->m_wardGroup2 != 0 || target->m_wardGroup4 != 0)
        ShowShieldVisual(target, nDirection);

    const int32_t nReturned = ReturnHitToEnemies(target, nDirection);
    if (nReturned != 0 || boostMaxRoll != 0 || boostBonus > 0) {
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessagePlaySound(CResourceName("MAGIC02"), sourceId,
                                                                              targetId),
                                                        1);
    }
    if (nBlocked != 0) {
        done = 1;
        return 1;
    }

    damageopcode::RememberHitter(target, sourceId);

    CVtxGame* pGame = Game();
    const int16_t nPartyIndex = pGame != nullptr ? pGame->GetCharacterIndex(target->m_id) : -1;
    const int32_t nMaximum = target->m_previousStats.m_maxHitPoints;
    if (nMode == MODE_SUBTRACT) {
        param1 -= param1 * ResistanceOf(nKind, target) / 100;
        if (nPartyIndex != -1 && pGame != nullptr) {
            param1 += param1 * pGame->m_options.difficultyDamagePercent / 100;
            if (param1 > nMaximum && nMaximum < 14)
                param1 = nMaximum - 1;
        }
    }
    target->m_castInterrupted = 1;
    if (nKind != KIND_POISON)
        PlayPainCry(target);

    switch (nMode) {
    case MODE_SUBTRACT: WriteHitPoints(target, nOldHitPoints - param1); break;
    case MODE_SET: WriteHitPoints(target, std::min(param1, nMaximum)); break;
    case MODE_PERCENT_OF_CURRENT: WriteHitPoints(target, nOldHitPoints * param1 / 100); break;
    case MODE_PERCENT_OF_MAXIMUM: WriteHitPoints(target, nOldHitPoints - nMaximum * param1 / 100); break;
    default: break;
    }
    const int32_t nNewHitPoints = ReadHitPoints(target);
    if (nPartyIndex != -1)
        pGame->InvalidatePortrait(nPartyIndex, 1);
    target->m_sequenceRestart = 1;
    target->m_sequenceCounters[0] = 128;
    target->m_sequenceCounters[1] = 128;

    ShowHoverText(target);
    PlayHitSound(nKind, target);
    const int32_t nLost = nOldHitPoints - nNewHitPoints;
    ShowHitVisual(nKind, target, nDirection, nLost);
    if (nLost > 0) {
        ShowDamageNumber(target, nLost);
        if (!damageopcode::KeepsSequenceOnHit(nSequence))
            target->SetSequence(4);
    }
    if (nNewHitPoints <= 0)
        HandOverDeath(target, MakeDeath(damageopcode::kDeathByDamage));
    PlayLowHealthCries(target, nOldHitPoints, nNewHitPoints);
    done = 1;
    return 1;
}

int32_t CGameEffectDamage::ResistanceOf(int32_t kind, CGameSprite* target)
{
    const CComputedStats& stats = target->m_previousStats;
    switch (kind) {
    case KIND_CRUSHING: return stats.m_resistCrushing;
    case KIND_ACID: return stats.m_resistAcid;
    case KIND_COLD: return stats.m_resistCold;
    case KIND_ELECTRICITY: return stats.m_resistElectricity;
    case KIND_FIRE: return stats.m_resistFire;
    case KIND_PIERCING: return stats.m_resistPiercing;
    case KIND_POISON: return stats.m_resistDamageBit21;
    case KIND_MAGIC: return stats.m_resistMagicDamage;
    case KIND_MISSILE: return stats.m_resistMissile;
    case KIND_SLASHING: return stats.m_resistSlashing;
    case KIND_MAGIC_FIRE: return stats.m_resistMagicFire;
    case KIND_MAGIC_COLD: return stats.m_resistMagicCold;
    default: return 0;
    }
}

BOOL CGameEffectDamage::IsPhysicalKind(int32_t kind)
{
    return kind == KIND_CRUSHING || kind == KIND_PIERCING || kind == KIND_MISSILE || kind == KIND_SLASHING ||
           kind == KIND_UNNAMED;
}
