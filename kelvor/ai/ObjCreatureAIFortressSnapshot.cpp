// The fortress snapshot: on the way out of the fortress port the party splits
// up. Every member's charged story item is spent; every companion is counted
// into the fortress variables, hands the story items to the party's first
// character, is written as a creature file into the override folder under a
// fresh snapshot number recorded in the layout file, and leaves the party.
// Runs on the game tick inside the travel action.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "win32/Files.h"
#include "win32/Profile.h"

#include <cstring>

namespace fortresssnapshot {

constexpr uint32_t kStoredStateDead = 0x800;
constexpr int32_t kItemSlotCount = 47;
constexpr int32_t kKeptSlot = 10;

// A fortress variable of the global table; one missing from the table is
// neither read nor written.
struct Counter {
    CGameVariable* pVariable = nullptr;

    Counter(CGameSprite& self, const CString& sName) : pVariable(self.GetScriptVariable("GLOBAL", sName)) {}
    void Add(int32_t n)
    {
        if (pVariable != nullptr)
            pVariable->m_intValue += n;
    }
    void Set(int32_t value)
    {
        if (pVariable != nullptr)
            pVariable->m_intValue = value;
    }
};

BOOL IsStoryItem(const CItem* pItem)
{
    if (pItem == nullptr)
        return FALSE;
    const CString sName(pItem->m_resRef.GetString());
    for (const char* szStoryItem : story::kFortressStoryItems)
        if (sName.CompareNoCase(szStoryItem) == 0)
            return TRUE;
    return FALSE;
}

// Every member's charged item becomes the spent one, in the same slot.
void SpendChargedItems(CVtxGame& game)
{
    const CResourceName charged(story::kFortressChargedItem);
    for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pMember = static_cast<CGameSprite*>(pObject);
            CItem** items = pMember->m_equipment.m_items;
            for (int32_t nSlot = pMember->FindItemSlot(charged, 0); nSlot != -1;
                 nSlot = pMember->FindItemSlot(charged, 0)) {
                pMember->UnequipSlot(nSlot);
                game.AddDisposableItem(items[nSlot]);
                items[nSlot] = new CItem(CResourceName(story::kFortressSpentItem), 0, 0, 0, 0, 0);
                pMember->EquipSlot(nSlot);
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}

// A number whose section the layout file does not hold yet.
int32_t DrawSnapshotNumber()
{
    for (;;) {
        const uint32_t a = static_cast<uint32_t>(GetRandomInRange(0x7FFF, 0));
        const uint32_t b = static_cast<uint32_t>(GetRandomInRange(0x7FFF, 0));
        const int32_t n = static_cast<int32_t>((a & 0xFFFF) | (b & 0xFFFF) << 16);
        CString sSection;
        sSection.Format("%d", n);
        if (static_cast<int32_t>(GetPrivateProfileIntA(sSection, story::kFortressSectionKey, -1,
                                                       story::kFortressLayoutFile)) == -1)
            return n;
    }
}

// The companion's creature file name, after raising its variable and (for
// five of the seven) the roof count; empty for anyone else.
CString CountCompanion(CGameSprite& member, Counter& roof)
{
    const int32_t nIndex = GetCompanionIndex(CString(member.GetScriptName()));
    if (nIndex < 1 || nIndex > story::kFortressCompanionCount)
        return CString();
    const char* szName = story::kFortressCompanions[nIndex - 1];
    if (story::kFortressRoofCompanions[nIndex - 1])
        roof.Add(1);
    Counter(member, CString(story::kFortressCompanionVariablePrefix) + szName).Set(1);
    return CString(szName) + story::kFortressCreatureExtension;
}

// The story items go to the party's first character (by message, at the
// start of the next tick); slot 10 keeps its item.
void HandOverStoryItems(CVtxGame& game, CGameSprite& member, int32_t nFirstId)
{
    CItem** items = member.m_equipment.m_items;
    for (int32_t nSlot = 0; nSlot < kItemSlotCount; ++nSlot) {
        if (nSlot == kKeptSlot || !IsStoryItem(items[nSlot]))
            continue;
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageGiveItem(*items[nSlot], member.GetId(), nFirstId),
                                                    FALSE);
        game.AddDisposableItem(items[nSlot]);
        member.UnequipSlot(nSlot);
        items[nSlot] = nullptr;
    }
}

// The creature file in the override folder, which is made when missing. A
// file that cannot be created is skipped.
void WriteCreatureFile(const CString& sFileName, const BYTE* pData, uint32_t nSize)
{
    CString sFolder(story::kFortressCreatureFolder);
    if (GetFileAttributesA(sFolder) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryA(sFolder, nullptr);
    CFile file;
    if (!file.Open(sFolder + sFileName, CFile::modeCreate | CFile::modeWrite))
        return;
    try {
        file.Write(pData, nSize);
    } catch (CFileException* pError) {
        pError->Delete();
    }
    file.Abort();
}

// A companion is counted, stripped of its story items, written out under
// the snapshot number and sent out of the party.
void SnapshotCompanion(CVtxGame& game, CGameSprite& member, const CString& sSection, Counter (&counters)[4])
{
    Counter& alive = counters[0];
    Counter& roof = counters[1];
    Counter& deaths = counters[2];
    Counter& party = counters[3];
    const uint32_t nStoredState =
        platform::ReadLE32(member.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    if ((nStoredState & kStoredStateDead) == 0) {
        alive.Add(1);
        deaths.Add(1);
    }
    party.Add(1);
    const CString sFileName = CountCompanion(member, roof);
    HandOverStoryItems(game, member, game.m_partyIds[0]);
    // The creature file's flags word and the word after it.
    std::memset(member.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET), 0, 8);

    BYTE* pData = nullptr;
    uint32_t nSize = 0;
    int16_t nFacing = 0;
    // The companion's file keeps no running effect (nor its override
    // weapon).
    member.WriteCreatureResource(&pData, &nSize, &nFacing, FALSE);
    const CString sValue = sSection + sFileName;
    WritePrivateProfileStringA(sSection, sFileName, sValue, story::kFortressLayoutFile);
    if (pData != nullptr)
        WriteCreatureFile(sValue, pData, nSize);
    delete[] pData;

    member.ClearQueuedActions();
    member.m_orderGiven = 1;
    member.LeaveParty();
}

} // namespace fortresssnapshot

void CGameSprite::SnapshotFortressParty()
{
    using fortresssnapshot::Counter;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    Counter counters[4] = {{*this, story::kFortressPartyAlive},
                           {*this, story::kFortressPartyRoof},
                           {*this, story::kFortressDeathCounter},
                           {*this, story::kFortressParty}};
    fortresssnapshot::SpendChargedItems(*pGame);

    SetFileAttributesA(story::kFortressLayoutFile, FILE_ATTRIBUTE_NORMAL);
    const int32_t n = fortresssnapshot::DrawSnapshotNumber();
    Counter(*this, story::kFortDescriptor).Set(n);
    CString sSection;
    sSection.Format("%d", n);
    WritePrivateProfileStringA(sSection, story::kFortressSectionKey, story::kFortressSectionMark,
                               story::kFortressLayoutFile);

    for (int i = CVtxGame::kCharacterSlotCount - 1; i >= 0; --i) {
        const int32_t nId = pGame->m_partyIds[i];
        if (nId == -1)
            continue;
        if (i == 0) {
            for (Counter& counter : counters)
                counter.Add(1);
            continue;
        }
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            fortresssnapshot::SnapshotCompanion(*pGame, *static_cast<CGameSprite*>(pObject), sSection, counters);
        g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
}
