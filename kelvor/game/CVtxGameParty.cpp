// The game state's party: who belongs to it, the character slots it fills,
// the creatures it commands outside the party, and the arrangement a network
// game applies on every machine.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <utility>

using vtxgame::DenyCreature;
using vtxgame::ReleaseDeny;

namespace {

// These numbers go into the shared settings and the scripts, so they must agree with what reads
// them there.
constexpr uint8_t kStatusJoined = 11;       // character status signals of the settings
constexpr uint8_t kStatusLeft = 12;
constexpr int16_t kTriggerJoined = 4;       // script triggers raised for a join and a leave
constexpr int16_t kTriggerLeft = 5;
constexpr uint8_t kLeaderSoundEntry = 7;

BOOL IsSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL IsSessionHost()
{
    return IsSessionOpen() && g_pDravek->m_network.IsHost();
}

// Takes over the message: it goes to the queue, or is deleted here when there is no application
// object. Callers must not touch it afterwards.
void PostMessage(CMessage* pMessage)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, 0);
    else
        delete pMessage;
}

// The world screen's portrait panel is drawn again as a whole.
void InvalidatePortraitPanel()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    if (CUILayoutPanel* pPanel = pWorld->m_manager.GetPanel(1))
        pPanel->InvalidateRect(nullptr);
}

// The settings' character bookkeeping of one slot on the host.
void SignalSlot(int16_t nSlot, int32_t nPlayer, uint8_t nSignal, BOOL bReady)
{
    // Callers use this for a run of slots and then call SendSettingsToEveryone once, after the
    // last change.
    if (Game() == nullptr)
        return;
    CMultiplayerSettings& cSettings = Game()->m_multiplayerSettings;
    cSettings.SetCharacterControlledByPlayer(nSlot, nPlayer, FALSE, FALSE);
    cSettings.SignalCharacterStatus(nSlot, nSignal, TRUE, FALSE);
    cSettings.SetCharacterReady(nSlot, bReady, FALSE);
}

void SendSettingsToEveryone()
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString(""));
}

// A dead creature that leaves drops what it carries and, when it expires
// with its death, expires now: its next update takes it out of its area.
void ExpireIfDead(CGameSprite* pCreature, uint32_t nNow)
{
    // A living creature leaves with its inventory and expiry untouched.
    if ((pCreature->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0)
        return;
    pCreature->DropInventory(0);
    if ((pCreature->m_spawnedFlag & 0x2) != 0)
        pCreature->m_expiryTime = nNow;
}

// The index of the id in the familiar list, -1 when it is not there.
INT_PTR FindFamiliar(const CDWordArray& cFamiliars, int32_t nId)
{
    // The list stores ids as unsigned DWORDs, so each is cast back before it is compared with the
    // signed id.
    for (INT_PTR i = 0; i < cFamiliars.GetSize(); ++i)
        if (static_cast<int32_t>(cFamiliars[i]) == nId)
            return i;
    return -1;
}

} // namespace

// Makes a creature a member and gives it a party position, its place in m_partyIds, and a
// character slot, its place in m_fixedCharacterSlots. The two are separate orders and need not
// match. Returns FALSE for a creature that is already a member and for a full party.
BOOL CVtxGame::AddCharacterToParty(int32_t nObjectId, int16_t nPosition)
{
    if (GetCharacterIndex(nObjectId) != -1 || m_partyCount >= kCharacterSlotCount)
        return FALSE;
    // A member is not also a commanded creature outside the party; AddControlledCreature guards
    // the same rule from its side.
    RemoveControlledCreature(nObjectId);
    if (POSITION pos = m_formerPartyMembers.Find(nObjectId))
        m_formerPartyMembers.RemoveAt(pos);
    CGameSprite* pCreature = DenyCreature(nObjectId);
    if (pCreature == nullptr)
        return FALSE;
    // A position out of range, like the -1 that ApplyPartyArrangement passes, means the end of the
    // party. A position in range is used as given and nobody is moved aside.
    if (nPosition < 0 || nPosition >= kCharacterSlotCount)
        nPosition = m_partyCount;
    m_partyIds[nPosition] = nObjectId;
    // A creature that holds a character slot already keeps that one (a
    // received character record fills its slot before the member joins);
    // a creature never sits in two slots.
    if (GetCharacterSlotOfId(nObjectId) == -1)
        for (int32_t& nSlotId : m_fixedCharacterSlots)
            if (nSlotId == -1) {
                nSlotId = nObjectId;
                break;
            }
    SetPortraitTooltip(nPosition, static_cast<DWORD>(pCreature->GetNameStrref()));
    pCreature->m_partyDialog = m_ruleTables.INTERDIA.GetAtByName("FILE", pCreature->GetScriptName());
    ReleaseDeny(nObjectId);
    EnablePortraitButton(static_cast<BYTE>(nPosition), TRUE);
    ++m_partyCount;
    pCreature->m_keptByGame = 1;
    pCreature->m_aiNotify = 1;
    InvalidatePortraitPanel();
    return TRUE;
}

// Takes out a party member, or else a creature on the waiting list, and bWasFamiliar tells the
// caller which of the two it was. The creature stays in its area; ClearCharacterSlot and
// ApplyPartyArrangement do the area's bookkeeping themselves.
BOOL CVtxGame::RemoveCharacterFromParty(int32_t nObjectId, BOOL& bWasFamiliar)
{
    bWasFamiliar = FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr && pWorld->m_followId == nObjectId)
        pWorld->m_followId = m_fixedCharacterSlots[0];

    const int16_t nIndex = GetCharacterIndex(nObjectId);
    // An id without a party position can still be on the waiting list, so the result comes from
    // there.
    if (nIndex == -1)
        return RemoveFamiliar(nObjectId, bWasFamiliar);

    for (int32_t& nSlotId : m_fixedCharacterSlots)
        if (nSlotId == nObjectId)
            nSlotId = -1;
    // A hold that succeeds has to be matched by one ReleaseDeny for the same id on each path out;
    // a null result holds nothing and needs none.
    CGameSprite* pCreature = DenyCreature(nObjectId);
    if (pCreature == nullptr)
        return FALSE;
    pCreature->Unselect();
    // Noted while the creature still has its area, since ClearCharacterSlot takes it out of the
    // area after this call.
    if (pCreature->m_pArea != nullptr)
        pCreature->m_savedAreaName = pCreature->m_pArea->resourceName;
    pCreature->m_stats.StopPartyTime();
    ReleaseDeny(nObjectId);

    // Closes the gap so that positions 0..m_partyCount-1 stay filled. With members A B C D,
    // removing B moves C to 1 and D to 2. A moved member that cannot be held still moves; only its
    // tooltip is left as it was.
    for (int16_t i = nIndex; i + 1 < m_partyCount; ++i) {
        m_partyIds[i] = m_partyIds[i + 1];
        if (CGameSprite* pMoved = DenyCreature(m_partyIds[i])) {
            SetPortraitTooltip(i, static_cast<DWORD>(pMoved->GetNameStrref()));
            ReleaseDeny(m_partyIds[i]);
        }
    }
    m_formerPartyMembers.AddHead(nObjectId);
    // Lowered first, so the count is now the index of the freed last position: from four members
    // to three, position 3 is emptied and its portrait button switched off.
    --m_partyCount;
    m_partyIds[m_partyCount] = -1;
    EnablePortraitButton(static_cast<BYTE>(m_partyCount), FALSE);
    InvalidatePortraitPanel();
    return TRUE;
}

// A creature that only waits to be chosen into the party leaves the
// familiar list.
BOOL CVtxGame::RemoveFamiliar(int32_t nObjectId, BOOL& bWasFamiliar)
{
    const INT_PTR nFound = FindFamiliar(waitingList, nObjectId);
    // The list is tested first, so the hold is attempted only for a listed creature and the early
    // return leaves nothing to release.
    if (nFound == -1 || DenyCreature(nObjectId) == nullptr)
        return FALSE;
    bWasFamiliar = TRUE;
    waitingList.RemoveAt(nFound);
    ReleaseDeny(nObjectId);
    return TRUE;
}

// Adds without looking for duplicates; ApplyPartyArrangement checks the list before it calls this.
BOOL CVtxGame::AddFamiliar(int32_t nObjectId)
{
    waitingList.Add(static_cast<DWORD>(nObjectId));
    return TRUE;
}

// Empties a slot completely: the creature leaves the party, the former members and its area, but
// the object itself remains. FALSE means the slot was already empty or the creature could not be
// held.
BOOL CVtxGame::ClearCharacterSlot(int16_t nSlot)
{
    DK_ASSERT(nSlot >= 0 && nSlot < kCharacterSlotCount);
    const int32_t nObjectId = m_fixedCharacterSlots[nSlot];
    if (nObjectId == -1)
        return FALSE;
    m_fixedCharacterSlots[nSlot] = -1;
    BOOL bWasFamiliar = FALSE;
    // The result is not needed, because a creature can fill a slot without having joined the
    // party.
    RemoveCharacterFromParty(nObjectId, bWasFamiliar);
    // The removal just above puts a member on the former list; a cleared creature must not be
    // remembered there.
    if (POSITION pos = m_formerPartyMembers.Find(nObjectId))
        m_formerPartyMembers.RemoveAt(pos);

    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDeny(nObjectId, CGameObjectRegistry::kGameThread, &pObject, 0) !=
        CGameObjectRegistry::kDone)
        return FALSE;
    if (CGameArea* pArea = pObject->m_pArea) {
        // The viewer is withdrawn at the creature's current position, so this comes before the
        // removal from the area.
        pArea->visibility.RemoveViewer(pObject->m_pos, nObjectId);
        pArea->DecrementPartyCount();
        // The object base's removal: the creature's own would unregister and
        // delete a creature that is no longer in the party, and it stays.
        pObject->CGameObject::RemoveFromArea();
    }
    ReleaseDeny(nObjectId);
    return TRUE;
}

// Rebuilds the party from the slots and closes the gaps between them, so that slot and party
// position agree afterwards. Slots X, empty, Y become X, Y, empty.
void CVtxGame::BuildPartyFromCharacterSlots()
{
    const BOOL bSession = IsSessionOpen();
    const BOOL bHost = IsSessionHost();
    m_partyCount = 0;
    for (int16_t i = 0; i < kCharacterSlotCount; ++i) {
        const int32_t nObjectId = m_fixedCharacterSlots[i];
        if (nObjectId == -1)
            continue;
        const uint8_t nStatus = m_multiplayerSettings.GetCharacterStatus(i);
        // In a session a filled slot counts only with status 1; in single play every filled slot
        // that can be held joins.
        if (bSession && nStatus != 1)
            continue;
        CGameSprite* pCreature = DenyCreature(nObjectId);
        if (pCreature == nullptr)
            break;
        const int16_t nCount = m_partyCount;
        // Packing in place works because nCount never passes i: a write lands on the slot being
        // read or on one already read.
        m_fixedCharacterSlots[nCount] = nObjectId;
        m_partyIds[nCount] = nObjectId;
        if (bHost) {
            // The controlling player moves along with the creature from slot i to its packed slot.
            m_multiplayerSettings.SetCharacterControlledByPlayer(
                nCount, m_multiplayerSettings.GetCharacterControlledByPlayer(i), FALSE, FALSE);
            m_multiplayerSettings.SignalCharacterStatus(nCount, nStatus == 1 ? kStatusJoined : kStatusLeft, TRUE,
                                                        FALSE);
            m_multiplayerSettings.SetCharacterReady(nCount, TRUE, FALSE);
        }
        pCreature->m_stats.StartPartyTime();
        EnablePortraitButton(static_cast<BYTE>(nCount), TRUE);
        SetPortraitTooltip(nCount, static_cast<DWORD>(pCreature->GetNameStrref()));
        ReleaseDeny(nObjectId);
        ++m_partyCount;
    }
    // Slots from the new count up still hold ids that were moved down or not taken, and would
    // otherwise name a creature twice.
    for (int16_t i = m_partyCount; i < kCharacterSlotCount; ++i) {
        m_fixedCharacterSlots[i] = -1;
        m_partyIds[i] = -1;
        if (bHost)
            SignalSlot(i, 0, kStatusLeft, FALSE);
    }
    // Sent once after the last slot, so the other machines get the finished settings.
    if (bHost)
        SendSettingsToEveryone();
}

// Exchanges two party positions and leaves the character slots alone. It returns the registry's
// result, and the exchange stands even when a creature cannot be held afterwards.
BYTE CVtxGame::SwapPartyPositions(int16_t nPositionA, int16_t nPositionB)
{
    DK_ASSERT(nPositionA >= 0 && nPositionA < m_partyCount && nPositionB >= 0 && nPositionB < m_partyCount);
    std::swap(m_partyIds[nPositionA], m_partyIds[nPositionB]);
    // The ids are already exchanged, so each position now shows the name of its new holder.
    for (int16_t nPosition : {nPositionB, nPositionA}) {
        const int32_t nObjectId = m_partyIds[nPosition];
        CGameObject* pObject = nullptr;
        const BYTE nResult =
            g_pObjectRegistry->GetDenyWait(nObjectId, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
        if (nResult != CGameObjectRegistry::kDone)
            return nResult;
        CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
        pCreature->PreloadSoundSetEntries();
        SetPortraitTooltip(nPosition, static_cast<DWORD>(pCreature->GetNameStrref()));
        ReleaseDeny(nObjectId);
    }
    // Position 0 is the leader's. Swapping 0 and 2 in A B C gives C B A, and C, the new leader,
    // plays the sound; a swap further down stays silent.
    if (nPositionA == 0 || nPositionB == 0)
        PostMessage(new CMessagePlaySoundSetEntry(kLeaderSoundEntry, 1, 0, -1, m_partyIds[0], m_partyIds[0]));
    return CGameObjectRegistry::kDone;
}

// Every party member of the moment gets the trigger with the creature as
// its object.
void CVtxGame::RaisePartyTrigger(int16_t nTrigger, CGameSprite* pCreature)
{
    // Callers raise this after changing the party, so a creature that has left does not get its
    // own leave trigger, while a new member does get its join trigger.
    const CScriptTrigger cTrigger(nTrigger, pCreature->m_typeAI, 0);
    for (int16_t i = 0; i < m_partyCount; ++i)
        PostMessage(new CMessageAddTrigger(cTrigger, m_partyIds[i], m_partyIds[i]));
}

// Brings the waiting list and the slots to the given arrangement by applying the differences:
// waiting creatures that left, then new ones, then slot by slot. Creatures that stay where they
// are get no triggers. A FALSE return stops at once and keeps the steps already done.
BOOL CVtxGame::ApplyPartyArrangement(const int32_t* pSlotIds, int16_t nFamiliarCount, const int32_t* pFamiliarIds,
                                     BOOL bFromOtherMachine)
{
    // A peer's arrangement that does not fit stops here like a refused
    // hold; the game's own must always fit.
    auto fits = [&](BOOL bDone, int32_t nHeldId) {
        if (!bFromOtherMachine)
            DK_ASSERT(bDone);
        // Releases the caller's hold on failure, so the call sites can return directly.
        if (!bDone)
            ReleaseDeny(nHeldId);
        return bDone;
    };
    const BOOL bHost = IsSessionHost();
    const uint32_t nNow = m_clock.m_gameTime;
    auto isReceivedFamiliar = [&](int32_t nId) {
        for (int16_t k = 0; k < nFamiliarCount; ++k)
            if (pFamiliarIds[k] == nId)
                return TRUE;
        return FALSE;
    };
    // Familiars that left.
    for (INT_PTR i = waitingList.GetSize() - 1; i >= 0; --i) {
        // The list is walked from its end, because a removal shifts the entries behind it.
        const int32_t nId = static_cast<int32_t>(waitingList[i]);
        if (isReceivedFamiliar(nId))
            continue;
        CGameSprite* pCreature = DenyCreature(nId);
        if (pCreature == nullptr)
            return FALSE;
        BOOL bWasFamiliar = FALSE;
        // The id has no party position, so the call falls through to RemoveFamiliar. It takes a
        // hold of its own inside the one held here, and each is released separately.
        if (!fits(RemoveCharacterFromParty(nId, bWasFamiliar), nId))
            return FALSE;
        RaisePartyTrigger(kTriggerLeft, pCreature);
        ExpireIfDead(pCreature, nNow);
        ReleaseDeny(nId);
    }
    // New familiars.
    for (int16_t k = 0; k < nFamiliarCount; ++k) {
        const int32_t nId = pFamiliarIds[k];
        if (FindFamiliar(waitingList, nId) != -1)
            continue;
        CGameSprite* pCreature = DenyCreature(nId);
        if (pCreature == nullptr)
            return FALSE;
        if (!fits(AddFamiliar(nId), nId))
            return FALSE;
        pCreature->m_dialog = CResourceName();
        RaisePartyTrigger(kTriggerJoined, pCreature);
        ReleaseDeny(nId);
    }
    // Character slots.
    for (int16_t i = 0; i < kCharacterSlotCount; ++i) {
        const int32_t nOldId = m_fixedCharacterSlots[i];
        const int32_t nNewId = pSlotIds[i];
        if (nOldId == nNewId)
            continue;
        // The old creature goes before the new one comes, since AddCharacterToParty refuses when
        // the party is full.
        if (nOldId != -1) {
            CGameSprite* pCreature = DenyCreature(nOldId);
            if (pCreature == nullptr)
                return FALSE;
            BOOL bWasFamiliar = FALSE;
            if (!fits(RemoveCharacterFromParty(nOldId, bWasFamiliar), nOldId))
                return FALSE;
            // Only real members were made viewers and counted in their area when they joined, so
            // only for them is that undone.
            if (!bWasFamiliar) {
                PostMessage(new CMessageSetViewer(0, nOldId, nOldId));
                if (pCreature->m_pArea != nullptr)
                    pCreature->m_pArea->DecrementPartyCount();
            }
            RaisePartyTrigger(kTriggerLeft, pCreature);
            ExpireIfDead(pCreature, nNow);
            if (bHost)
                SignalSlot(i, 0, kStatusLeft, FALSE);
            ReleaseDeny(nOldId);
        }
        if (nNewId != -1) {
            CGameSprite* pCreature = DenyCreature(nNewId);
            if (pCreature == nullptr)
                return FALSE;
            // The new member goes to the end of the party order, whatever slot the arrangement
            // names for it.
            if (!fits(AddCharacterToParty(nNewId, -1), nNewId))
                return FALSE;
            // Joining takes the first empty character slot; the arrangement
            // names the slot, so that other one stays empty.
            for (int16_t j = 0; j < kCharacterSlotCount; ++j)
                if (j != i && m_fixedCharacterSlots[j] == nNewId)
                    m_fixedCharacterSlots[j] = -1;
            // The counterpart of the leave branch: viewer on and one more party member in the
            // area. Both must stay paired or the area's count drifts.
            PostMessage(new CMessageSetViewer(1, nNewId, nNewId));
            if (pCreature->m_pArea != nullptr)
                pCreature->m_pArea->IncrementPartyCount();
            pCreature->m_dialog = CResourceName();
            RaisePartyTrigger(kTriggerJoined, pCreature);
            if (bHost)
                SignalSlot(i, 0, kStatusJoined, TRUE);
            ReleaseDeny(nNewId);
            SelectCharacter(nNewId, FALSE);
        }
        // Settles the slot for both cases. If B is meant for slot 2 while slot 1 is free, joining
        // puts B in 1, the loop above clears 1 and this line writes 2.
        m_fixedCharacterSlots[i] = nNewId;
    }
    // Only the host passes the result on, so a machine that received an arrangement does not echo
    // it. It is sent after the last slot is written.
    if (bHost) {
        g_pKelvorDravek->GetMessageLayer()->BroadcastPartyArrangement();
        SendSettingsToEveryone();
    }
    return TRUE;
}

// Refuses party members and ids already listed, so a creature appears at most once and
// RemoveControlledCreature needs to remove just one entry.
BOOL CVtxGame::AddControlledCreature(int32_t nObjectId)
{
    if (GetCharacterIndex(nObjectId) != -1 || m_controlledCreatures.Find(nObjectId) != nullptr)
        return FALSE;
    m_controlledCreatures.AddTail(nObjectId);
    return TRUE;
}

// FALSE only means the id was not listed; AddCharacterToParty relies on that and calls it for any
// newcomer.
BOOL CVtxGame::RemoveControlledCreature(int32_t nObjectId)
{
    POSITION pos = m_controlledCreatures.Find(nObjectId);
    if (pos == nullptr)
        return FALSE;
    m_controlledCreatures.RemoveAt(pos);
    if (m_controlledCreatures.IsEmpty())
        m_controlledCreatures.RemoveAll();   // frees the list's blocks
    return TRUE;
}
