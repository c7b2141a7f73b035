// The periodic work of the creature's modal state (the party aura, the
// search for traps, hiding, turning) and the party members' passive search
// for secret doors. It all happens on the creature's 51-tick phase, on the
// game tick; other objects are changed through messages, except the
// highlight timers and the detected marks, which are only shown state.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "screen/CGameScreen.h"

#include <cstdint>
#include <vector>

// File-local helpers, named apart from the neighbours compiled in the same
// batch.
namespace modalstates {
namespace {

constexpr uint32_t kModalPeriod = 51;
// Hiding is tested on every sixth phase.
constexpr int32_t kHideRoundsPerCheck = 6;

constexpr uint8_t kModalAura = 1;
constexpr uint8_t kModalSearch = 2;
constexpr uint8_t kModalHide = 3;
constexpr uint8_t kModalTurn = 4;

constexpr uint16_t kHighlightTicks = 204;
// A trap this hard is never found by searching.
constexpr uint16_t kUnfindableTrap = 100;
constexpr uint32_t kDoorTrapDetectable = 0x8;
constexpr int16_t kTriggerTrapFound = 84;

constexpr int32_t kDarknessHideBonus = 20;
constexpr int16_t kFeedbackHideFailed = 13;
constexpr int16_t kFeedbackHidden = 17;
constexpr int32_t kHideRetryTicks = 90;
constexpr uint32_t kHiddenTicks = 306;
constexpr uint16_t kOpcodeInvisible = CGameEffect::OPCODE_INVISIBLE;

constexpr uint8_t kGeneralUndead = 4;
constexpr int32_t kTurnDestroyMargin = 5;
constexpr int32_t kTurnRandomRange = 4;
constexpr int16_t kTriggerTurned = 8;
constexpr int16_t kActionRunAway = 184;
constexpr uint16_t kOpcodeTurned = CGameEffect::OPCODE_VISUALSPELLHIT;
constexpr uint16_t kOpcodeDestroy = CGameEffect::OPCODE_DEATH;
constexpr uint16_t kOpcodeTurnedCharm = CGameEffect::OPCODE_CHARM;

// The ids of a pointer list of object ids.
std::vector<int32_t> IdsOf(CPtrList& list)
{
    std::vector<int32_t> ids;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos))));
    return ids;
}

// Holds one object shared for the game tick while in scope.
class CSharedObject {
public:
    explicit CSharedObject(int32_t id) : m_id(id)
    {
        if (g_pObjectRegistry->GetShare(id, CGameObjectRegistry::kGameThread, &m_pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            m_pObject = nullptr;
    }
    ~CSharedObject()
    {
        if (m_pObject != nullptr)
            g_pObjectRegistry->ReleaseShare(m_id, CGameObjectRegistry::kGameThread, INFINITE);
    }
    CSharedObject(const CSharedObject&) = delete;
    CSharedObject& operator=(const CSharedObject&) = delete;
    CGameObject* Get() const { return m_pObject; }

private:
    int32_t m_id;
    CGameObject* m_pObject = nullptr;
};

// An effect of the opcode's own class from the creature, built by the
// factory so that its body is the opcode's.
CGameEffect* CreatureEffect(CGameSprite& self, uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                            uint32_t duration)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, param1, param2, timing, static_cast<int32_t>(duration));
    return CGameEffect::CreateEffect(record, self.m_pos, self.GetId(), POINT{-1, -1});
}

// An effect that lasts until an absolute game time, from the creature.
CGameEffect* TimedEffect(CGameSprite& self, uint16_t opcode, int32_t param1, int32_t param2, uint32_t endTime)
{
    return CreatureEffect(self, opcode, param1, param2, CGameEffect::TIMING_RUNNING, endTime);
}

// A trap of a door, region or container as the search sees it.
struct TrapView {
    bool armed = false;           // an active trap (a region's not disarmed)
    bool detectable = false;      // doors and regions need their flag 0x8
    uint16_t difficulty = 0;
    uint16_t detected = 0;
};

bool ViewTrap(CGameObject* pObject, TrapView& view)
{
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_DOOR: {
        auto* pDoor = static_cast<CGameDoor*>(pObject);
        view = {pDoor->m_trapped != 0, (pDoor->m_flags & kDoorTrapDetectable) != 0,
                pDoor->m_trapDetectionDifficulty, pDoor->m_trapDetected};
        return true;
    }
    case CGameObject::TYPE_TRIGGER_REGION: {
        auto* pRegion = static_cast<CGameTrigger*>(pObject);
        view = {pRegion->m_trapped != 0 && (pRegion->m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED) == 0,
                (pRegion->m_triggerFlags & CGameTrigger::FLAG_NOTICE_TRIGGER) != 0,
                pRegion->m_trapDetectionDifficulty, pRegion->m_trapDetected};
        return true;
    }
    case CGameObject::TYPE_CONTAINER: {
        auto* pContainer = static_cast<CGameContainer*>(pObject);
        view = {pContainer->m_trapped != 0, true, pContainer->m_trapDetectionDifficulty,
                pContainer->m_trapDetected};
        return true;
    }
    default:
        return false;
    }
}

// Marks the trap found, tells the object (trigger 84) and the other
// machines.
void MarkTrapFound(CGameSprite& self, CGameObject* pObject)
{
    const int32_t nId = pObject->GetId();
    PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapFound, self.m_typeAI, 0), self.GetId(), nId));
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_DOOR: {
        auto* pDoor = static_cast<CGameDoor*>(pObject);
        pDoor->m_trapDetected = 1;
        PostGameMessage(new CMessageDoorStatus(pDoor, self.GetId(), nId));
        break;
    }
    case CGameObject::TYPE_TRIGGER_REGION: {
        auto* pRegion = static_cast<CGameTrigger*>(pObject);
        pRegion->m_trapDetected = 1;
        PostGameMessage(new CMessageSetTrapState(pRegion->m_triggerFlags, pRegion->m_trapDetected,
                                                 pRegion->m_trapped, self.GetId(), nId));
        break;
    }
    case CGameObject::TYPE_CONTAINER: {
        auto* pContainer = static_cast<CGameContainer*>(pObject);
        pContainer->SetTrapDetected(1);
        PostGameMessage(new CMessageContainerStatus(pContainer->m_flags, pContainer->m_trapDetected,
                                                    pContainer->m_trapped, self.GetId(), nId));
        break;
    }
    default:
        break;
    }
}

void HighlightObject(CGameObject* pObject)
{
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_DOOR:
        static_cast<CGameDoor*>(pObject)->SetHighlightTimer(kHighlightTicks);
        break;
    case CGameObject::TYPE_TRIGGER_REGION:
        static_cast<CGameTrigger*>(pObject)->SetHighlightTimer(kHighlightTicks);
        break;
    case CGameObject::TYPE_CONTAINER:
        static_cast<CGameContainer*>(pObject)->SetHighlightTimer(kHighlightTicks);
        break;
    default:
        break;
    }
}

// A chance roll of 0..99 in which the creature's luck counts in its favour.
int32_t LuckyRoll(CGameSprite& self)
{
    return GetRandomInRange(100, -self.m_derivedStats.m_luck);
}

// Area objects keep the identity of a new game object, which the empty
// selector matches only with the area's match option set.
constexpr BOOL kMatchNewObjects = TRUE;

// A party member notices a secret door in half its sight range with its
// search chance; a door found before is shown again.
void SearchForSecretDoors(CGameSprite& self, CVtxGame& game)
{
    if (game.GetCharacterIndex(self.GetId()) == -1 || self.m_pArea == nullptr)
        return;
    const int32_t nChance = self.GetSearchChance();
    const int32_t nRoll = LuckyRoll(self);
    CPtrList list;
    self.m_pArea->GetAllInRange(self.m_pos, CAIObjectType::EMPTY, static_cast<int16_t>(self.GetSightRange() / 2),
                                self.m_sightTerrainTable, list, FALSE, kMatchNewObjects);
    for (int32_t nId : IdsOf(list)) {
        CSharedObject object(nId);
        if (object.Get() == nullptr || object.Get()->GetObjectType() != CGameObject::TYPE_DOOR)
            continue;
        auto* pDoor = static_cast<CGameDoor*>(object.Get());
        if ((pDoor->m_flags & CGameDoor::FLAG_SECRET) == 0)
            continue;
        if ((pDoor->m_flags & CGameDoor::FLAG_SECRET_FOUND) != 0) {
            pDoor->SetHighlightTimer(kHighlightTicks);
        } else if (nRoll < nChance) {
            self.PlaySoundResource(CResourceName("ACT_09"));
            pDoor->SetHighlightTimer(kHighlightTicks);
            pDoor->m_flags |= CGameDoor::FLAG_SECRET_FOUND;
            PostGameMessage(new CMessageDoorStatus(pDoor, self.GetId(), nId));
        }
    }
}

// Modal state 1: every party member gets the aura's four effects for one
// period.
void SpreadAura(CGameSprite& self, CVtxGame& game)
{
    const uint32_t nEnd = game.m_clock.m_gameTime + kModalPeriod;
    CGameEffect* effects[] = {
        TimedEffect(self, 142, 0, 40, nEnd),
        TimedEffect(self, 23, 10, 0, nEnd),
        TimedEffect(self, 161, 1, 0, nEnd),
        TimedEffect(self, 101, 1, 24, nEnd),
    };
    for (int16_t nIndex = 0; nIndex < game.m_partyCount; ++nIndex) {
        const int32_t nMember = game.GetCharacterId(nIndex);
        for (CGameEffect* pEffect : effects)
            PostGameMessage(new CMessageAddEffect(pEffect->Copy(), self.GetId(), nMember));
    }
    for (CGameEffect* pEffect : effects)
        delete pEffect;
}

// Modal state 2: traps in half the sight range and in view that the
// creature's skill reaches are found; every found trap there is shown.
void SearchForTraps(CGameSprite& self)
{
    if (self.m_pArea == nullptr)
        return;
    const int16_t nRange = static_cast<int16_t>(self.GetSightRange() / 2);
    CPtrList list;
    self.m_pArea->GetAllInRange(self.m_pos, CAIObjectType::EMPTY, nRange, self.m_sightTerrainTable, list, TRUE,
                                kMatchNewObjects);
    self.m_pArea->GetAllInRangeBackList(self.m_pos, CAIObjectType::EMPTY, nRange, self.m_sightTerrainTable, list,
                                        TRUE, FALSE, kMatchNewObjects);
    const int32_t nSkill = self.m_derivedStats.m_findTraps;
    for (int32_t nId : IdsOf(list)) {
        CSharedObject object(nId);
        TrapView trap;
        if (object.Get() == nullptr || !ViewTrap(object.Get(), trap) || !trap.armed)
            continue;
        if (trap.detected == 0 && trap.detectable && trap.difficulty <= nSkill && trap.difficulty != kUnfindableTrap) {
            MarkTrapFound(self, object.Get());
            trap.detected = 1;
        }
        if (trap.detected != 0)
            HighlightObject(object.Get());
    }
}

// The creature is the party member selected on the current game screen.
bool IsSelectedOnScreen(CGameSprite& self, CVtxGame& game)
{
    CGameScreen* pScreen = g_pKelvorDravek != nullptr
                               ? dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen())
                               : nullptr;
    const int16_t nIndex = game.GetCharacterIndex(self.GetId());
    return pScreen != nullptr && nIndex != -1 && pScreen->GetSelectedMember() == nIndex;
}

bool KeepsModeAfterHiding(int32_t nMode)
{
    return nMode == 101 || nMode == 102 || nMode == 104 || nMode == 3 || nMode == 4 || nMode == 5;
}

void FailToHide(CGameSprite& self, CVtxGame& game)
{
    self.m_hiddenFlag = 0;
    self.ShowEventFeedback(kFeedbackHideFailed, 0, 0, 0, 0xFFFFFFFF);
    self.SetModalState(0);
    self.m_hideRetryTicks = kHideRetryTicks;
    game.m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
    if (IsSelectedOnScreen(self, game) && !KeepsModeAfterHiding(game.m_actionButtons.m_mode))
        game.m_actionButtons.RestorePreviousMode();
}

void StayHidden(CGameSprite& self, CVtxGame& game)
{
    if (self.m_hiddenFlag == 0)
        self.PlaySoundResource(CResourceName("ACT_07"));
    self.ShowEventFeedback(kFeedbackHidden, 0, 0, 0, 0xFFFFFFFF);
    CGameEffect* pEffect = TimedEffect(self, kOpcodeInvisible, 1, 0, game.m_clock.m_gameTime + kHiddenTicks);
    PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), self.GetId()));
    self.m_hiddenFlag = 1;
}

// Modal state 3, every sixth phase: the stealth check, easier in the dark.
// An enemy in sight stops a creature that is not yet hidden, never one that
// is.
void CheckHiding(CGameSprite& self, CVtxGame& game)
{
    if (self.m_hideRounds % kHideRoundsPerCheck != 0)
        return;
    int32_t nRoll = LuckyRoll(self);
    if (self.IsInDarkness())
        nRoll -= kDarknessHideBonus;
    int32_t nEnemy = -1;
    if (self.m_pArea != nullptr)
        nEnemy = self.m_pArea->GetNearestObject(self.GetId(), self.m_typeAI.GetEnemySelector(), self.GetSightRange(),
                                                self.m_sightTerrainTable, TRUE, FALSE, FALSE);
    const bool bFails = self.m_derivedStats.m_disabledButtons[0] != 0 || self.m_derivedStats.m_stealth < nRoll ||
                        (nEnemy != -1 && self.m_hiddenFlag == 0);
    if (bFails)
        FailToHide(self, game);
    else
        StayHidden(self, game);
}

// Turning one creature of level L with the creature's turning level T and a
// roll r of 0..3: from L + r + 5 on it is destroyed (charmed, for the three
// evil alignments), from L + r on it flees; true when it was affected.
bool TurnCreature(CGameSprite& self, CGameSprite& target)
{
    const int32_t nRoll = GetRandomInRange(kTurnRandomRange, 0);
    const int32_t nLevel = target.m_derivedStats.m_level1;
    const int32_t nTurning = self.m_derivedStats.m_turnUndeadLevel;
    const int32_t nTargetId = target.GetId();
    if (nTurning >= nLevel + nRoll + kTurnDestroyMargin) {
        const uint8_t nAlignment = target.m_typeAI.m_alignment;
        CGameEffect* pEffect;
        if (nAlignment == 0x13 || nAlignment == 0x23 || nAlignment == 0x33)
            pEffect = CreatureEffect(self, kOpcodeTurnedCharm, 0, 3, CGameEffect::TIMING_DURATION, 60);
        else
            pEffect = CreatureEffect(self, kOpcodeDestroy, 0, 8, CGameEffect::TIMING_DURATION, 0);
        PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), nTargetId));
        return true;
    }
    if (nTurning >= nLevel + nRoll) {
        PostGameMessage(new CMessageAddEffect(
            CreatureEffect(self, kOpcodeTurned, 0, 0, CGameEffect::TIMING_DURATION, 0), self.GetId(), nTargetId));
        PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerTurned, self.m_typeAI, 0), self.GetId(),
                                               nTargetId));
        CScriptAction flee;
        flee.m_id = kActionRunAway;
        flee.m_selector2 = self.m_typeAI;
        flee.m_int1 = nTurning * static_cast<int32_t>(kModalPeriod);
        PostGameMessage(new CMessageInsertAction(flee, self.GetId(), nTargetId));
        return true;
    }
    return false;
}

// Modal state 4: every undead creature in half the sight range is tested.
void TurnUndead(CGameSprite& self)
{
    if (self.m_pArea == nullptr)
        return;
    CAIObjectType undead;
    undead.m_general = kGeneralUndead;
    CPtrList list;
    self.m_pArea->GetAllInRange(self.m_pos, undead, static_cast<int16_t>(self.GetSightRange() / 2),
                                self.m_sightTerrainTable, list, FALSE, FALSE);
    bool bAffected = false;
    for (int32_t nId : IdsOf(list)) {
        CSharedObject object(nId);
        if (object.Get() == nullptr || object.Get()->GetObjectType() != CGameObject::TYPE_CREATURE)
            continue;
        if (TurnCreature(self, *static_cast<CGameSprite*>(object.Get())))
            bAffected = true;
    }
    if (bAffected)
        self.PlaySoundResource(CResourceName("ACT_06"));
}

} // namespace
} // namespace modalstates

void CGameSprite::UpdateModalState()
{
    using namespace modalstates;
    if (m_aiUpdateCounter % kModalPeriod != static_cast<uint32_t>(m_id) % kModalPeriod)
        return;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    ++m_hideRounds;
    SearchForSecretDoors(*this, *pGame);
    switch (m_modalState) {
    case kModalAura:
        SpreadAura(*this, *pGame);
        break;
    case kModalSearch:
        SearchForTraps(*this);
        break;
    case kModalHide:
        CheckHiding(*this, *pGame);
        break;
    case kModalTurn:
        TurnUndead(*this);
        break;
    default:
        break;
    }
}
