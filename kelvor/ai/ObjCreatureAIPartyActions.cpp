// The actions that change which side a creature is on: joining and leaving
// the party (with the waiting characters that take a freed place), turning
// hostile, calling every object around and panicking. A creature is in at
// most one of the party, the waiting list and the controlled creatures.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "effect/CGameEffect.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <list>

// File-local helpers, named apart from the neighbours compiled in the same
// batch.
namespace partyactions {
namespace {

constexpr uint8_t kPartySideParty = 2;
constexpr uint8_t kPartySideNeutral = 128;
constexpr uint8_t kPartySideHostile = 255;
// The effect that keeps a creature on another side (a charm).
constexpr uint16_t kPartyCharmOpcode = 5;

constexpr int16_t kPartyTriggerHeard = 3;
constexpr int16_t kPartyTriggerJoined = 4;
constexpr int16_t kPartyTriggerLeft = 5;

// Character-status signals of the multiplayer settings.
constexpr uint8_t kPartyStatusJoined = 11;
constexpr uint8_t kPartyStatusLeft = 12;

constexpr int16_t kPartySequenceReady = 8;
constexpr int16_t kPartySequenceDie = 10;

// What joining writes into the base record: the 16-bit value at creature
// file offset 0x44 and the fatigue byte.
constexpr uint16_t kPartyJoinedRecordValue = 100;

// Unconscious but not dead: laid beside the protagonist when leaving.
constexpr int16_t kPartyDeadHitPoints = -10;
constexpr uint32_t kPartyStateHeld = creatureai::kStateHeldStill | creatureai::kStateFrozenStill;

// Bit 1 of the creature file's flag word: the time a dead leaver was left
// behind is kept.
constexpr uint32_t kPartyFlagKeepLeftBehindTime = 0x2;

// The script levels a leaver loses; levels 0, 3 and 7 stay.
constexpr int16_t kPartyClearedScriptLevels[] = {1, 2, 4, 5, 6};

constexpr int32_t kPartyCharacterSlots = 6;

bool PartyIsNetworkGame()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

bool PartyIsHost()
{
    return PartyIsNetworkGame() && g_pKelvorDravek->m_network.IsHost();
}

uint32_t PartyGameTime(CVtxGame& game)
{
    return game.m_clock.m_gameTime;
}

void PartySetSide(CGameSprite& self, uint8_t nSide)
{
    self.m_typeAI.m_allegiance = nSide;
    self.m_baseTypeAI.m_allegiance = nSide;
    self.m_startTypeAI.m_allegiance = nSide;
}

// Trigger n naming the creature goes to each party member.
void PartyTellMembers(CGameSprite& self, CVtxGame& game, int16_t nTrigger)
{
    const CScriptTrigger trigger(nTrigger, self.m_typeAI, 0);
    for (int16_t nIndex = 0; nIndex < game.m_partyCount; ++nIndex)
        PostGameMessage(new CMessageAddTrigger(trigger, self.GetId(), game.GetCharacterId(nIndex)));
}

void PartySendToOthers()
{
    if (PartyIsNetworkGame())
        g_pKelvorDravek->GetMessageLayer()->SendPartyArrangement();
}

// The character slot 0..5 that holds the id (the last match), -1 none.
int16_t PartyCharacterSlotOf(CVtxGame& game, int32_t nId)
{
    int16_t nFound = -1;
    for (int16_t nSlot = 0; nSlot < kPartyCharacterSlots; ++nSlot)
        if (game.GetCharacterSlot(nSlot) == nId)
            nFound = nSlot;
    return nFound;
}

// On the host, the settings' bookkeeping of the creature's character slot.
void PartySignalCharacterSlot(int16_t nSlot, uint8_t nStatus, BOOL bReady, BOOL bBroadcastReady)
{
    if (nSlot < 0)
        return;
    CMultiplayerSettings& settings = Game()->m_multiplayerSettings;
    settings.SetCharacterControlledByPlayer(nSlot, 0, FALSE, FALSE);
    settings.SignalCharacterStatus(nSlot, nStatus, TRUE, FALSE);
    settings.SetCharacterReady(nSlot, bReady, bBroadcastReady);
}

void PartyStampJoinTime(CGameSprite& self, CVtxGame& game)
{
    if (self.m_joinTimer.m_time == 0)
        self.m_joinTimer.m_time = PartyGameTime(game);
}

// What joining stamps on the creature whether or not the party has room:
// its queue and path go, the rest time restarts and the fatigue byte is 0.
void PartyResetForJoining(CGameSprite& self, CVtxGame& game)
{
    self.ClearQueuedActions();
    self.ClearPath();
    self.m_restTime = PartyGameTime(game);
    self.m_baseStats[CGameSprite::OFS_FATIGUE - CGameSprite::BASE_STATS_OFFSET] = 0;
}

void PartyMarkVisited(CGameSprite& self)
{
    if (self.m_pArea == nullptr || self.m_pArea->markerObject == nullptr)
        return;
    std::list<int32_t>& ids = self.m_pArea->markerObject->m_ids;
    if (std::find(ids.begin(), ids.end(), self.GetId()) == ids.end())
        ids.push_back(self.GetId());
}

// A creature that leaves the party unconscious (not dead, not held) is laid
// beside the protagonist, facing it, after dropping what it may drop. The
// protagonist is held shared for the move; without it nothing happens.
void PartyLayBesideProtagonist(CGameSprite& self, CVtxGame& game)
{
    const int16_t nHitPoints = self.GetBaseHitPoints();
    if (nHitPoints >= 1 || nHitPoints <= kPartyDeadHitPoints ||
        (self.m_derivedStats.m_stateFlags & kPartyStateHeld) != 0)
        return;
    const int32_t nProtagonist = game.GetCharacterSlot(0);
    CGameSprite* pProtagonist = vtxgame::ShareCreature(nProtagonist);
    if (pProtagonist == nullptr)
        return;
    CGameArea* pArea = pProtagonist->m_pArea;
    if (pArea != nullptr) {
        const POINT at = pProtagonist->m_pos;
        const POINT cell = pArea->searchMap.GetNearestOpenSquare(
            at.x / CSelectionGroup::CellWidth, at.y / CSelectionGroup::CellHeight, self.m_terrainTable,
            self.m_animation.GetPersonalSpace(), -1);
        self.DropInventory(0);
        const POINT centre = {cell.x * CSelectionGroup::CellWidth + CSelectionGroup::CellWidth / 2,
                              cell.y * CSelectionGroup::CellHeight + CSelectionGroup::CellHeight / 2};
        const uint8_t nList =
            self.m_animation.CanMoveToBackList() ? CGameObject::LIST_BACK : CGameObject::LIST_SORTED;
        self.AddToArea(pArea, centre, 0, nList);
        self.SetSequence(kPartySequenceDie);
        self.SetDirection(self.GetDirectionTo(at));
    }
    vtxgame::ReleaseShare(nProtagonist);
}

// Waiting characters take the freed places, first come first; one the
// party refuses goes back to the end of the list and the filling stops.
void PartyFillFromWaitingList(CVtxGame& game)
{
    while (game.waitingList.GetSize() > 0) {
        const int32_t nId = static_cast<int32_t>(game.waitingList[0]);
        game.waitingList.RemoveAt(0);
        if (nId == -1)
            continue;
        if (!game.AddCharacterToParty(nId, -1)) {
            game.waitingList.Add(static_cast<DWORD>(nId));
            return;
        }
        if (CGameSprite* pJoined = vtxgame::DenyCreature(nId)) {
            pJoined->CompleteJoinParty();
            vtxgame::ReleaseDeny(nId);
        }
    }
}

// The scripts a creature runs only as a party member go.
void PartyClearMemberScripts(CGameSprite& self)
{
    for (int16_t nLevel : kPartyClearedScriptLevels)
        self.SetScript(nLevel, new CCompiledScript(CResourceName("")));
}

uint32_t PartyCreatureFlags(CGameSprite& self)
{
    return platform::ReadLE32(self.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

} // namespace
} // namespace partyactions

// Action 19. With room in the party the creature joins it: it hands its
// gold to the party, becomes a viewer of its area, is selected and told to
// the party. Without room it waits in the waiting list, on the party's side
// already, and keeps its gold. A member gets -2.
int16_t CGameSprite::JoinParty()
{
    using namespace partyactions;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_ERROR;
    CVtxGame& game = *pGame;
    if (game.GetCharacterIndex(m_id) != -1)
        return ACTION_ERROR;

    if (!game.AddCharacterToParty(m_id, -1)) {
        game.AddFamiliar(m_id);
        PartyResetForJoining(*this, game);
        PartySetSide(*this, kPartySideParty);
        m_fadeInDone = 1;
        if (PartyIsNetworkGame())
            PostGameMessage(new CMessageSetDialogResource(m_dialog, m_id, m_id));
        PartyTellMembers(*this, game, kPartyTriggerJoined);
        PartySendToOthers();
        return ACTION_DONE;
    }

    PartyResetForJoining(*this, game);
    platform::WriteLE16(m_baseStats + (OFS_REPUTATION - BASE_STATS_OFFSET), kPartyJoinedRecordValue);
    PostGameMessage(new CMessagePartyGold(static_cast<int32_t>(GetGold()), 1, m_id, m_id));
    SetGold(0);
    if (m_joinTimer.m_value == 0)
        m_joinTimer.m_value = -1;
    PartyStampJoinTime(*this, game);
    PostGameMessage(new CMessageSetViewer(1, m_id, m_id));
    if (m_pArea != nullptr)
        m_pArea->IncrementPartyCount();
    PartySetSide(*this, kPartySideParty);
    m_fadeInDone = 1;
    PartyTellMembers(*this, game, kPartyTriggerJoined);
    if (PartyIsNetworkGame()) {
        PartySendToOthers();
        if (PartyIsHost())
            PartySignalCharacterSlot(PartyCharacterSlotOf(game, m_id), kPartyStatusJoined, TRUE, FALSE);
    }
    if (m_curAction.m_int1 != 0)
        game.selectionGroup.AddMember(this);
    game.SelectCharacter(m_id, 0);
    PartyMarkVisited(*this);
    return ACTION_DONE;
}

// The rest of joining for a waiting character that has just been taken
// into the party (its join-timer value is left as it was).
void CGameSprite::CompleteJoinParty()
{
    using namespace partyactions;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    PostGameMessage(new CMessageSetViewer(1, m_id, m_id));
    if (m_pArea != nullptr)
        m_pArea->IncrementPartyCount();
    PartySendToOthers();
    PartyStampJoinTime(*this, *pGame);
    if (PartyIsHost())
        PartySignalCharacterSlot(PartyCharacterSlotOf(*pGame, m_id), kPartyStatusJoined, TRUE, FALSE);
}

// Action 21: leaves the party or the waiting list, turning neutral and
// losing the party-only scripts; a party member's place goes to the waiting
// characters. A creature in neither list only leaves the player's control.
int16_t CGameSprite::LeaveParty()
{
    using namespace partyactions;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_DONE;
    CVtxGame& game = *pGame;
    const int16_t nSlot = PartyIsHost() ? PartyCharacterSlotOf(game, m_id) : -1;
    // Taken before the creature leaves: a screen that shows this member
    // turns to the protagonist afterwards.
    const int16_t nPartyIndex = game.GetCharacterIndex(m_id);

    PartyLayBesideProtagonist(*this, game);

    BOOL bWasWaiting = FALSE;
    if (game.RemoveCharacterFromParty(m_id, bWasWaiting)) {
        if (!bWasWaiting && m_pArea != nullptr) {
            PostGameMessage(new CMessageSetViewer(0, m_id, m_id));
            m_pArea->DecrementPartyCount();
        }
        PartySetSide(*this, kPartySideNeutral);
        PartyClearMemberScripts(*this);
        PartyTellMembers(*this, game, kPartyTriggerLeft);
        if (!IsAlive() && (PartyCreatureFlags(*this) & kPartyFlagKeepLeftBehindTime) != 0)
            m_leftBehindTime = PartyGameTime(game);
        if (PartyIsNetworkGame()) {
            PartySendToOthers();
            if (PartyIsHost())
                PartySignalCharacterSlot(nSlot, kPartyStatusLeft, FALSE, TRUE);
        }
        PartyFillFromWaitingList(game);
    } else if (game.RemoveControlledCreature(m_id)) {
        PartySetSide(*this, kPartySideNeutral);
    }

    if (m_pArea != nullptr && m_pArea->partyCount == 0) {
        game.SelectCharacter(game.GetCharacterSlot(0), 0);
        game.UpdateActionBarForSelection();
    }
    if (g_pKelvorDravek != nullptr && nPartyIndex != -1) {
        CGameScreen* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen());
        if (pScreen != nullptr && pScreen != WorldScreen() &&
            pScreen->GetSelectedMember() == nPartyIndex)
            pScreen->SelectPartyMember(game.GetCharacterIndex(game.GetCharacterSlot(0)));
    }
    m_fadeInDone = 1;
    m_renderActive = TRUE;
    return ACTION_DONE;
}

// Action 10: the creature turns hostile in its own selector and both kept
// copies, tells the other machines, loses its charms and leaves the
// player's control.
int16_t CGameSprite::BecomeHostile()
{
    using namespace partyactions;
    PartySetSide(*this, kPartySideHostile);
    PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
    m_effects.RemoveAllOfOpcode(kPartyCharmOpcode, nullptr, -1);
    m_equippedEffects.RemoveAllOfOpcode(kPartyCharmOpcode, nullptr, -1);
    if (CVtxGame* pGame = Game())
        pGame->RemoveControlledCreature(m_id);
    return ACTION_DONE;
}

// Action 17: trigger 3 naming the creature reaches every object in its
// hearing range, the creature itself, doors and containers included (the
// empty selector with the match option set takes objects that still carry
// the start identity); no line of sight is needed.
int16_t CGameSprite::ShoutToNearby()
{
    using namespace partyactions;
    if (m_pArea == nullptr)
        return ACTION_DONE;
    CPtrList ids;
    m_pArea->GetAllInRange(m_pos, CAIObjectType::EMPTY, GetCallRange(), m_terrainTable, ids, FALSE, TRUE);
    const CScriptTrigger trigger(kPartyTriggerHeard, m_typeAI, 0);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        PostGameMessage(new CMessageAddTrigger(trigger, m_id, nId));
    }
    return ACTION_DONE;
}

// Action 24: the creature stops and stands ready on the first tick, then
// runs away (action 184 at the head of the queue).
int16_t CGameSprite::Panic()
{
    using namespace partyactions;
    if (m_actionTicks == 0) {
        PostGameMessage(new CMessageClearPath(m_id, m_id));
        PostGameMessage(new CMessageSetSequence(kPartySequenceReady, m_id, m_id));
    }
    InsertAction(CScriptAction(creatureai::kActionRunAwayFrom184, POINT{-1, -1}, 0, -1));
    return ACTION_DONE;
}
