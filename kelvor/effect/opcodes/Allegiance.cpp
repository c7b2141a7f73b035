// Opcodes 55, 56, 57, 72, 82 and 110: what side a creature is on, what it is
// and what it does about the effect's source. A creature carries three
// selectors: its own (what scripts see), m_baseTypeAI and m_startTypeAI,
// from which the evaluation restores the other two before the effects run
// again. A temporary change is therefore written anew at every evaluation;
// only what reaches m_startTypeAI outlives its effect. Game tick only.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "ai/ObjCreatureAI.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CAIObjectType.h"
#include "script/CScriptAction.h"

#include <cstring>

namespace allegianceopcodes {

// Actions the bodies hand out.
using creatureai::kActionBecomeHostile;
using creatureai::kActionRandomWalk;
constexpr int16_t kActionRunAwayFrom = creatureai::kActionRunAwayFrom184;
using creatureai::kActionRandomWalkRun;
using creatureai::kActionAttackRun;

// A random walk that does not end by itself.
constexpr int32_t kEndlessWalk = 0x7FFFFFFF;
// The running away outlasts the effect by two seconds.
constexpr int32_t kRunAwayExtraTicks = 30;

// The hunted source as the step names it: a creature of that id.
constexpr uint8_t kGeneralCreature = 4;
constexpr uint8_t kGenderMale = 1;

// The alignment line floats over the creature.
constexpr COLORREF kFloatColour = 0xFFFFFF;
constexpr int32_t kFloatFlags = 7;
constexpr int32_t kFloatTicks = 52;

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

// Selector byte by its number: 0 allegiance, 1 general, 2 race, 3 class,
// 4 specific, 5 gender, 6 alignment; null for any other number.
uint8_t* SelectorByte(CAIObjectType& selector, int32_t index)
{
    switch (index) {
    case 0: return &selector.m_allegiance;
    case 1: return &selector.m_general;
    case 2: return &selector.m_race;
    case 3: return &selector.m_class;
    case 4: return &selector.m_specific;
    case 5: return &selector.m_gender;
    case 6: return &selector.m_alignment;
    default: return nullptr;
    }
}

// The three copies a selector body works on: the own selector, and
// m_baseTypeAI twice (the second becomes m_startTypeAI when written).
struct SelectorCopies {
    explicit SelectorCopies(CGameSprite* target)
        : own(target->GetAIType()), current(target->m_baseTypeAI), kept(target->m_baseTypeAI)
    {
    }

    void Write(CGameSprite* target, bool bWriteKept) const
    {
        target->SetSelectors(own, FALSE, FALSE);
        target->m_baseTypeAI = current;
        if (bWriteKept)
            target->m_startTypeAI = kept;
    }

    CAIObjectType own;
    CAIObjectType current;
    CAIObjectType kept;
};

// The creature's own line about its change of heart, floating over it even
// when it has none (a creature that is no companion), with its sound.
void ShowAlignmentLine(CGameSprite* target)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const char* pName = target->GetScriptName();
    const CString name(pName, static_cast<int>(strnlen(pName, 32)));
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(pGame->GetStrrefByName(name, 0), entry);

    if (CGameArea* pArea = pGame->GetVisibleArea()) {
        auto* pText = new CFloatMessage(entry.m_text, -1, -1, target->GetId(), kFloatColour, 0, 0);
        pText->SetFontName(CFloatMessage::DEFAULT_FONT);
        pText->SetFlags(kFloatFlags);
        pText->SetDuration(kFloatTicks);
        pArea->AddFloatingText(pText, FALSE);
    }
    if (entry.m_sound.GetResRef().IsValid()) {
        entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.SetChannel(target->GetSoundChannel() & 0xFF, target->m_pArea);
        entry.m_sound.Play(FALSE);
    }
}

// The class SLAY compares: a creature that has left its old class behind
// and does not yet count as it again is taken by its new one.
uint8_t ClassToCompare(const CAIObjectType& own)
{
    uint8_t first = 0;
    uint8_t second = 0;
    own.GetClassPair(first, second);
    if (first != second && !own.IsOfClass(second, TRUE))
        return first;
    return own.m_class;
}

// The selector byte SLAY's param2 names, or -1 for a param2 it does not know.
int32_t SlayByte(const CAIObjectType& own, int32_t kind)
{
    switch (kind) {
    case 2: return own.m_allegiance;
    case 3: return own.m_general;
    case 4: return own.m_race;
    case 5: return ClassToCompare(own);
    case 6: return own.m_specific;
    case 7: return own.m_gender;
    case 8: return own.m_alignment;
    default: return -1;
    }
}

} // namespace allegianceopcodes

// ---- Opcode 55: slay ---------------------------------------------------------------

CGameEffect* CGameEffectSlay::Copy()
{
    return CopyAs<CGameEffectSlay>();
}

int32_t CGameEffectSlay::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    const int32_t nByte = SlayByte(target->GetAIType(), param2);
    if (nByte != -1 && (param1 == 0 || nByte == param1)) {
        CGameEffectDeath* pDeath = CGameEffectDeath::Make(0);
        pDeath->param2 = 4;
        pDeath->source = source;
        pDeath->sourceId = sourceId;
        target->AddEffect(pDeath, 1, 1);
    }
    done = 1;
    return 1;
}

// ---- Opcode 56: alignment reversal ---------------------------------------------------

uint8_t CGameEffectAlignmentReversal::ReverseAlignment(uint8_t alignment)
{
    const int nHigh = alignment >> 4;
    const int nLow = alignment & 0x0F;
    if (nHigh < 1 || nHigh > 3 || nLow < 1 || nLow > 3)
        return 0;
    return static_cast<uint8_t>(((4 - nHigh) << 4) | (4 - nLow));
}

CGameEffect* CGameEffectAlignmentReversal::Copy()
{
    return CopyAs<CGameEffectAlignmentReversal>();
}

int32_t CGameEffectAlignmentReversal::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    const bool bPermanent = IsPermanent(*this);
    SelectorCopies copies(target);
    copies.own.m_alignment = ReverseAlignment(copies.own.m_alignment);
    copies.current.m_alignment = ReverseAlignment(copies.current.m_alignment);
    if (bPermanent)
        copies.kept.m_alignment = ReverseAlignment(copies.kept.m_alignment);
    copies.Write(target, bPermanent);
    done = bPermanent ? 1 : 0;
    return 1;
}

// ---- Opcode 57: alignment change -----------------------------------------------------

CGameEffect* CGameEffectAlignmentChange::Copy()
{
    return CopyAs<CGameEffectAlignmentChange>();
}

int32_t CGameEffectAlignmentChange::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    const bool bPermanent = IsPermanent(*this);
    const auto nAlignment = static_cast<uint8_t>(param2 & 0xFF);
    SelectorCopies copies(target);
    copies.own.m_alignment = nAlignment;
    copies.current.m_alignment = nAlignment;
    if (bPermanent) {
        copies.kept.m_alignment = nAlignment;
        ShowAlignmentLine(target);
    }
    copies.Write(target, bPermanent);
    done = bPermanent ? 1 : 0;
    return 1;
}

// ---- Opcode 72: one selector byte ----------------------------------------------------

CGameEffect* CGameEffectAIChange::Copy()
{
    return CopyAs<CGameEffectAIChange>();
}

// m_startTypeAI is always written: a temporary change leaves there the
// selector the creature had in this evaluation before the change.
int32_t CGameEffectAIChange::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    const bool bPermanent = IsPermanent(*this);
    done = bPermanent ? 1 : 0;
    SelectorCopies copies(target);
    uint8_t* pOwn = SelectorByte(copies.own, param2);
    if (pOwn == nullptr)
        return 1;   // a byte the selector does not have: bad data, nothing changes
    const auto nValue = static_cast<uint8_t>(param1 & 0xFF);
    *pOwn = nValue;
    *SelectorByte(copies.current, param2) = nValue;
    if (bPermanent)
        *SelectorByte(copies.kept, param2) = nValue;
    copies.Write(target, true);
    return 1;
}

// ---- Opcode 82: turn on the source ---------------------------------------------------

CGameEffect* CGameEffectSetAIScript::Copy()
{
    return CopyAs<CGameEffectSetAIScript>();
}

int32_t CGameEffectSetAIScript::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    if (firstApply != 0) {
        auto* pStep = new CEffectStepTurnOnSource;
        pStep->remaining = CEffectStepCounter::TicksUntil(duration);
        pStep->sourceId = sourceId;
        target->SelectBestMeleeWeapon();
        target->SetCurrentAction(CScriptAction(kActionBecomeHostile, POINT{-1, -1}, 0, -1));
        target->m_effectTimers.AddTail(pStep);
        firstApply = 0;
    }
    done = 1;
    return 1;
}

int32_t CEffectStepTurnOnSource::Step(CGameSprite* target, int32_t elapsedTicks)
{
    using namespace allegianceopcodes;
    // A source that cannot be read counts as alive.
    bool bSourceDead = false;
    CGameObject* pSource = nullptr;
    if (sourceId != -1 && g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) == CGameObjectRegistry::kDone) {
        if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
            bSourceDead = (static_cast<CGameSprite*>(pSource)->GetDerivedStats().m_stateFlags &
                           CComputedStats::STATE_DEAD) != 0;
        g_pObjectRegistry->ReleaseShareFast(sourceId);
    }

    remaining -= elapsedTicks;
    if (remaining <= 0 || bSourceDead) {
        target->ClearQueuedActions();
        target->SetCurrentAction(CScriptAction());
        target->ClearPath();
        target->CancelPathSearch();
        done = 1;
        return 1;
    }

    const CAIObjectType hunted(0, kGeneralCreature, 0, 0, 0, kGenderMale, 0, sourceId);
    target->InsertAction(CScriptAction(kActionAttackRun, hunted, 0, 0, 0));
    return 1;
}

// ---- Opcode 110: retreat from the source ---------------------------------------------

CGameEffect* CGameEffectRetreatFrom::Copy()
{
    return CopyAs<CGameEffectRetreatFrom>();
}

int32_t CGameEffectRetreatFrom::ApplyEffect(CGameSprite* target)
{
    using namespace allegianceopcodes;
    done = 1;
    // Creatures of the kind param1/param2 names are left alone; param2 7
    // and 8 name no kind, so only a creature of the all-255 selector is.
    CAIObjectType spared(CAIObjectType::NOTHING);
    if (uint8_t* pByte = SelectorByte(spared, param2))
        *pByte = static_cast<uint8_t>(param1 & 0xFF);
    if (target->GetAIType().MatchSelector(spared, FALSE, TRUE))
        return 1;

    CGameObject* pSource = nullptr;
    if (sourceId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return 1;
    CScriptAction action;
    if (param2 == 7) {
        action = CScriptAction(kActionRandomWalkRun, POINT{-1, -1}, 0, -1);
    } else if (param2 == 8) {
        action = CScriptAction(kActionRandomWalk, kEndlessWalk);
    } else {
        const int32_t nTicks =
            static_cast<int32_t>(duration + static_cast<uint32_t>(kRunAwayExtraTicks) - GameTime());
        action = CScriptAction(kActionRunAwayFrom, pSource->GetAIType(), nTicks, 0, 0);
    }
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageInsertAction(action, sourceId, target->GetId()), 0);
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return 1;
}
