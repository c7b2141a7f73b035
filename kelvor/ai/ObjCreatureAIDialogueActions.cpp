// The creature's dialogue actions: starting a talk with the protagonist
// (walking up to it first), asking another creature for its dialogue or
// joining the running one, forcing a dialogue or the second dialogue at
// once, and changing the dialogue a creature offers.
//
// The handlers only decide who talks, when the two stand close enough and
// in sight, and what is recorded when a talk starts; the dialogue itself is
// the world screen's. Everything runs on the game tick; other objects change
// only through messages, except the trigger of a creature with nothing to
// say, which goes straight into its pending list.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameDialog.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace dialogueactions {

constexpr int16_t kWait = 0;
constexpr int16_t kRunning = 1;
constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;

// The state that keeps a creature from starting a talk and from counting
// talks (a charm-like state).
constexpr uint32_t kStateNoDialogue = 0x2000;
// States in which a creature will not be asked for its dialogue; the
// confused state only while the asker has an enemy in sight.
constexpr uint32_t kStatesNotListening = 0x4 | 0x8 | 0x100000 | 0x80000000;
constexpr uint32_t kStateConfused = creatureai::kStateConfused;

constexpr int16_t kTriggerDialogueStarted = 7;
constexpr int16_t kTriggerNothingToSay = 164;
// The effect that ends a creature's sanctuary when it starts talking.
constexpr uint16_t kOpcodeEndSanctuary = CGameEffect::OPCODE_REMOVE_SANCTUARY;

// An animation that is spoken to from farther away, and by how many cells.
constexpr uint16_t kWideTalkerAnimation = 0xE00E;
constexpr int32_t kWideTalkerExtraReach = 16;

// Party members' talk counts never rise.
constexpr uint8_t kPartySide = 2;

// The creature-file byte that widens the talk distance.
constexpr uint32_t kOfsTalkSize = 0x2DC;

// The message layer's answers to a dialogue request.
constexpr uint8_t kRequestRefused = 0;
constexpr uint8_t kRequestPending = 2;
constexpr uint8_t kRequestBusy = 3;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

bool IsTalkNetworkGame()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// A dialogue runs while it has participants, as the per-tick AI sees it.
bool IsDialogueRunning()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && !pWorld->m_dialog.m_participants.IsEmpty();
}

CGameSprite* TalkCreatureOf(CGameObject* object)
{
    if (object == nullptr || object->GetObjectType() != CGameObject::TYPE_CREATURE)
        return nullptr;
    return static_cast<CGameSprite*>(object);
}

uint32_t TalkState(CGameSprite& creature)
{
    return creature.GetDerivedStats().m_stateFlags;
}

uint16_t TalkAnimationId(CGameSprite& creature)
{
    CGameAnimationType* pType = creature.m_animation.GetAnimationType();
    return pType != nullptr ? pType->m_animationId : 0;
}

// The larger of the creature's personal space and its talk size.
int32_t TalkingSize(CGameSprite& creature)
{
    const uint8_t nTalkSize = creature.m_baseStats[kOfsTalkSize - CGameSprite::BASE_STATS_OFFSET];
    return std::max<int32_t>(creature.m_animation.GetPersonalSpace(), nTalkSize);
}

POINT TalkCellOf(const POINT& point)
{
    return {point.x / kCellWidth, point.y / kCellHeight};
}

// The other side of a talk: the target, or the running dialogue's speaker.
struct Partner {
    CGameObject* object = nullptr;
    CGameSprite* creature = nullptr;   // the object when it is a creature
    POINT point = {0, 0};
    int32_t size = 1;
    BOOL sightFlag = FALSE;
};

Partner PartnerOf(CGameObject* object)
{
    Partner partner;
    partner.object = object;
    partner.creature = TalkCreatureOf(object);
    partner.point = object->m_pos;
    if (partner.creature != nullptr) {
        partner.size = TalkingSize(*partner.creature);
        partner.sightFlag = partner.creature->IsControllable(0);
    }
    return partner;
}

// Whether the two stand within talking distance: the size term of both
// (never below 0) plus any extra cells, and two more.
bool IsWithinTalkReach(CGameSprite& self, const Partner& partner, int32_t nExtra)
{
    const int32_t d = GetChebyshevDistance(TalkCellOf(self.m_pos), TalkCellOf(partner.point));
    const int32_t nReach = creatureai::GetReachSizeTerm(TalkingSize(self), partner.size) + nExtra;
    return (nReach + 2) * (nReach + 2) >= d * d;
}

// The partner sees the creature across its area, by the creature's sight
// terrain.
bool IsInSight(CGameSprite& self, const Partner& partner)
{
    if (self.m_pArea == nullptr)
        return false;
    return self.m_pArea->CheckLOS(partner.point, self.m_pos, self.m_sightTerrainTable, partner.sightFlag) != 0;
}

// The world screen's start; refused (0) without a world screen.
int32_t StartWorldDialog(CGameSprite* pFirst, CGameSprite* pSecond, uint8_t bAsk, uint8_t bSecond)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr ? pWorld->StartDialog(pFirst, pSecond, bAsk, bSecond) : 0;
}

// Each of the two remembers the other as its last talker (a partner that
// is no creature keeps no such field).
void RememberTalkers(CGameSprite& self, const Partner& partner)
{
    self.m_lastTalker = partner.object->GetAIType();
    if (partner.creature != nullptr)
        partner.creature->m_lastTalker = self.m_typeAI;
}

// In a network game only one conversation runs at a time: kRunning when
// the host granted it, else the action's result (wait or fail).
int16_t AskForDialogueToken()
{
    if (!IsTalkNetworkGame())
        return kRunning;
    const uint8_t nAnswer = g_pKelvorDravek->GetMessageLayer()->RequestDialogue(0);
    if (nAnswer == kRequestPending)
        return kWait;
    if (nAnswer == kRequestRefused || nAnswer == kRequestBusy)
        return kFailed;
    return kRunning;
}

// What a started talk leaves behind, in this order: the partner drops its
// own talk action, the talk counters rise (never a party member's, and
// nobody's while the creature is in the no-dialogue state), the asker of
// a requested talk stops what it was doing, and both get trigger 7 naming
// the other.
int16_t RecordStart(CGameSprite& self, const Partner& partner, bool bRequested)
{
    const int32_t nPartnerId = partner.object->GetId();
    PostGameMessage(new CMessageAbortAction(nPartnerId, nPartnerId));
    if ((TalkState(self) & kStateNoDialogue) == 0) {
        if (self.m_typeAI.m_allegiance != kPartySide)
            PostGameMessage(new CMessageSetTalkCount(self.m_talkCount + 1, self.GetId(), self.GetId()));
        if (partner.creature != nullptr && partner.creature->m_typeAI.m_allegiance != kPartySide)
            PostGameMessage(new CMessageSetTalkCount(partner.creature->m_talkCount + 1, self.GetId(), nPartnerId));
    }
    if (bRequested) {
        self.ClearQueuedActions();
        self.SetCurrentAction(CScriptAction());
    }
    PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerDialogueStarted, partner.object->GetAIType(), 0),
                                           self.GetId(), self.GetId()));
    PostGameMessage(
        new CMessageAddTrigger(CScriptTrigger(kTriggerDialogueStarted, self.m_typeAI, 0), self.GetId(), nPartnerId));
    return kDone;
}

// The creature's own dialogue with the target (or its second dialogue).
int16_t StartOwnDialog(CGameSprite& self, const Partner& partner, uint8_t bSecond)
{
    if (StartWorldDialog(partner.creature, &self, 0, bSecond) == 0)
        return kFailed;
    return RecordStart(self, partner, false);
}

// A permanent effect of the opcode from the creature to itself.
void SendSelfEffect(CGameSprite& self, uint16_t nOpcode)
{
    CGameEffectRecord record;
    InitEffectRecord(record, nOpcode);
    record.timing = CGameEffect::TIMING_PERMANENT;
    const POINT none = {-1, -1};
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, self.m_pos, self.GetId(), none);
    if (pEffect != nullptr)
        PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), self.GetId()));
}

// The start of a requested talk. The asker shows itself and, when it
// stood close enough, ends its sanctuary; a partner with nothing to say
// only learns that it was asked.
int16_t StartRequestedDialog(CGameSprite& self, const Partner& partner, CGameSprite* pSecond, bool bClose)
{
    if ((TalkState(self) & creatureai::kStateInvisible) != 0)
        creatureai::ShowCasterVisible(self);
    if (bClose && self.GetDerivedStats().m_sanctuary != 0)
        SendSelfEffect(self, kOpcodeEndSanctuary);
    if (partner.creature != nullptr && partner.creature->m_dialog.IsEmpty()) {
        partner.creature->m_pendingTriggers.AddTail(new CScriptTrigger(kTriggerNothingToSay, self.m_typeAI, 0));
        return kDone;
    }
    RememberTalkers(self, partner);
    if (StartWorldDialog(&self, pSecond, 1, 0) == 0)
        return kFailed;
    return RecordStart(self, partner, true);
}

// Whether a target may be asked for its dialogue now.
bool WillListen(CGameSprite& self, CGameSprite& target)
{
    const int16_t nTargetAction = target.m_curAction.m_id;
    if (target.m_listenCancel == 1 || nTargetAction == creatureai::kActionWalkOutOfArea ||
        nTargetAction == creatureai::kActionWalkOutOfArea176 ||
        self.m_announcedActionId == creatureai::kActionWalkOutOfArea ||
        self.m_announcedActionId == creatureai::kActionWalkOutOfArea176)
        return false;
    if (!self.CanSpeak(0) || !target.CanSpeak(0))
        return false;
    const uint32_t nState = TalkState(target);
    if (target.m_outOfControl || (nState & kStatesNotListening) != 0 ||
        ((nState & kStateConfused) != 0 && self.m_enemyInSight != 0))
        return false;
    return true;
}

// The talk of a requested dialogue once the partner is known: at once
// when close and in sight, else a step closer.
int16_t ApproachAndRequest(CGameSprite& self, const Partner& partner, CGameSprite* pSecond)
{
    if (IsWithinTalkReach(self, partner, 0) && IsInSight(self, partner))
        return StartRequestedDialog(self, partner, pSecond, true);
    const int16_t r =
        partner.creature != nullptr ? self.MoveToObject(partner.creature) : self.WalkToPoint(partner.point);
    if (r == kDone)
        return kRunning;
    if (r == kFailed)
        return IsInSight(self, partner) ? StartRequestedDialog(self, partner, pSecond, false) : kFailed;
    return r;
}

} // namespace dialogueactions

int16_t CGameSprite::InitiateDialog(CGameObject* target)
{
    using namespace dialogueactions;
    CGameSprite* pTarget = TalkCreatureOf(target);
    if (pTarget == nullptr)
        return kFailed;
    if (!CanSpeak(0) || !pTarget->CanSpeak(0) || (TalkState(*this) & kStateNoDialogue) != 0)
        return kFailed;
    const Partner partner = PartnerOf(pTarget);
    const int32_t nExtra = TalkAnimationId(*pTarget) == kWideTalkerAnimation ? kWideTalkerExtraReach : 0;
    if (IsWithinTalkReach(*this, partner, nExtra) && IsInSight(*this, partner)) {
        RememberTalkers(*this, partner);
        return StartOwnDialog(*this, partner, 0);
    }
    const int16_t r = MoveToObject(target);
    // Arrived: the next tick tests the distance again.
    if (r == kDone)
        return kRunning;
    // The walk cannot get closer: a partner in sight is talked to from here.
    if (r == kFailed)
        return IsInSight(*this, partner) ? StartOwnDialog(*this, partner, 0) : kFailed;
    return r;
}

int16_t CGameSprite::RequestDialog(CGameObject* target)
{
    using namespace dialogueactions;
    if (!IsDialogueRunning()) {
        CGameSprite* pTarget = TalkCreatureOf(target);
        if (pTarget == nullptr || !WillListen(*this, *pTarget))
            return kFailed;
        return ApproachAndRequest(*this, PartnerOf(pTarget), pTarget);
    }
    // A dialogue runs: the creature joins it by talking to its current
    // speaker, held for this step.
    CGameObject* pSpeaker = nullptr;
    if (WorldScreen()->m_dialog.GetCurrentSpeaker(&pSpeaker) != CGameObjectRegistry::kDone || pSpeaker == nullptr)
        return kFailed;
    const int16_t nResult = ApproachAndRequest(*this, PartnerOf(pSpeaker), nullptr);
    if (g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShareFast(pSpeaker->GetId());
    return nResult;
}

int16_t CGameSprite::ForceDialog(CGameObject* target)
{
    using namespace dialogueactions;
    CGameSprite* pTarget = TalkCreatureOf(target);
    if (pTarget == nullptr)
        return kFailed;
    if (!CanSpeak(0) || !pTarget->CanSpeak(0) || (TalkState(*this) & kStateNoDialogue) != 0)
        return kFailed;
    const Partner partner = PartnerOf(pTarget);
    RememberTalkers(*this, partner);
    const int16_t nToken = AskForDialogueToken();
    if (nToken != kRunning)
        return nToken;
    return StartOwnDialog(*this, partner, 0);
}

// The second dialogue needs no voice and no free will: only the world
// screen may refuse it (it does while another dialogue runs).
int16_t CGameSprite::ForceAltDialog(CGameObject* target)
{
    using namespace dialogueactions;
    CGameSprite* pTarget = TalkCreatureOf(target);
    if (pTarget == nullptr)
        return kFailed;
    const Partner partner = PartnerOf(pTarget);
    m_altDialogPartner = pTarget->m_typeAI;
    RememberTalkers(*this, partner);
    const int16_t nToken = AskForDialogueToken();
    if (nToken != kRunning)
        return nToken;
    return StartOwnDialog(*this, partner, 1);
}

int16_t CGameSprite::SetDialogAction()
{
    using namespace dialogueactions;
    m_dialog = CResourceName(m_curAction.m_string1);
    if (IsTalkNetworkGame())
        PostGameMessage(new CMessageSetDialogResource(m_dialog, GetId(), GetId()));
    return kDone;
}

// ---- The executor's steps before the two walking dialogue actions ----

int16_t creatureai::RunInitiateDialogAction(CGameSprite& self)
{
    using namespace dialogueactions;
    CVtxGame* pGame = Game();
    if (CGameArea* pVisible = VisibleArea()) {
        if (pVisible->fadeOutActive == 1 || pVisible->fadedToBlack == 1 || pVisible->fadeInActive == 1)
            return kWait;
    }
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr && pWorld->m_dialog.IsParticipant(self.GetId()))
        return kDone;
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return kFailed;
    const int32_t nProtagonistId = pGame->GetCharacterId(0);
    CGameObject* pProtagonist = nullptr;
    if (nProtagonistId == -1 ||
        g_pObjectRegistry->GetShare(nProtagonistId, CGameObjectRegistry::kGameThread, &pProtagonist, INFINITE) !=
            CGameObjectRegistry::kDone)
        return kFailed;
    const int16_t nResult = self.InitiateDialog(pProtagonist);
    g_pObjectRegistry->ReleaseShare(nProtagonistId, CGameObjectRegistry::kGameThread, INFINITE);
    return nResult;
}

int16_t creatureai::RunRequestDialogAction(CGameSprite& self)
{
    using namespace dialogueactions;
    if (IsDialogueRunning())
        return self.RequestDialog(nullptr);
    CGameObject* pTarget = self.GetTargetObjectOfType(CGameObject::TYPE_CREATURE);
    const int16_t nResult = self.RequestDialog(pTarget);
    if (pTarget != nullptr && g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(pTarget->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
    return nResult;
}
