// The creature's party record: the 360 bytes that carry a party member
// through a saved game and the message layer's character transfer, beside
// the creature file.
//
// Flags (bit 0 selected, bit 15 in no area or written for transfer), party
// index, the creature image's size, direction, area name, position and the
// area view, then what the creature file does not keep: modal state, mood,
// local values, quick buttons, the name text of a creature without a name
// reference, talk count, statistics and voice set.
//
// The writer does not require the creature to be a party member: the saved
// game writes its global creatures (former members) through it as well.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kRecordSelected = 0x0001;
constexpr uint16_t kRecordNoArea = 0x8000;
constexpr char kNoAreaName[] = "NO_AREA";

// Offsets of the record's fields behind the area view.
constexpr uint32_t kRecordModal = 0x028;
constexpr uint32_t kRecordMood = 0x02A;
constexpr uint32_t kRecordLocals = 0x02C;
constexpr uint32_t kRecordWeaponSlots = 0x08C;
constexpr uint32_t kRecordWeaponAbilities = 0x094;
constexpr uint32_t kRecordSpells = 0x09C;
constexpr uint32_t kRecordItemSlots = 0x0B4;
constexpr uint32_t kRecordItemAbilities = 0x0BE;
constexpr uint32_t kRecordName = 0x0C8;
constexpr uint32_t kRecordNameLength = 32;
constexpr uint32_t kRecordTalkCount = 0x0E8;
constexpr uint32_t kRecordStats = 0x0EC;
constexpr uint32_t kRecordVoiceSet = 0x160;
constexpr DWORD kNoNameRef = 0xFFFFFFFF;
// A progress total an area load would have added.
constexpr int32_t kAreaLoadWork = 25000000;

// Quick weapon and item buttons: the ability key's slot and ability.
void WriteQuickSlots(BYTE* pRecord, uint32_t nSlots, uint32_t nAbilities, const CActionButtonRecord* pButtons, int n)
{
    for (int i = 0; i < n; ++i) {
        platform::WriteLE16(pRecord + nSlots + 2 * i, static_cast<uint16_t>(pButtons[i].m_key.m_slot));
        platform::WriteLE16(pRecord + nAbilities + 2 * i, static_cast<uint16_t>(pButtons[i].m_key.m_ability));
    }
}

// The name reference of the creature file (not the party's stand-in
// references that the name queries answer).
BOOL HasNoNameRef(const BYTE* pBaseStats)
{
    return platform::ReadLE32(pBaseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET)) == kNoNameRef;
}

} // namespace

void CGameSprite::WritePartyRecord(BYTE* pRecord, BOOL bTransfer, BYTE** ppCreatureData)
{
    DK_ASSERT(pRecord != nullptr && ppCreatureData != nullptr);
    std::memset(pRecord, 0, PARTY_RECORD_SIZE);
    CVtxGame* pGame = Game();
    uint16_t nFlags = m_selected ? kRecordSelected : 0;
    if (bTransfer)
        nFlags |= kRecordNoArea;
    const int16_t nIndex = pGame != nullptr ? pGame->GetCharacterIndex(m_id) : -1;
    platform::WriteLE16(pRecord + 0x002, static_cast<uint16_t>(nIndex));

    uint32_t nSize = 0;
    int16_t nFacing = 0;
    WriteCreatureResource(ppCreatureData, &nSize, &nFacing, TRUE);
    platform::WriteLE32(pRecord + 0x008, nSize);
    platform::WriteLE32(pRecord + 0x014, static_cast<uint16_t>(nFacing));

    const BOOL bInSlot = pGame != nullptr && pGame->GetCharacterSlotOfId(m_id) != -1;
    if (m_pArea == nullptr && bInSlot) {
        CResourceName(kNoAreaName).CopyTo(pRecord + 0x018);
        nFlags |= kRecordNoArea;
    } else if (m_pArea != nullptr) {
        m_pArea->resourceName.CopyTo(pRecord + 0x018);
        platform::WriteLE16(pRecord + 0x024, static_cast<uint16_t>(m_pArea->viewport.viewX));
        platform::WriteLE16(pRecord + 0x026, static_cast<uint16_t>(m_pArea->viewport.viewY));
    } else {
        m_savedAreaName.CopyTo(pRecord + 0x018);
    }
    platform::WriteLE16(pRecord + 0x020, static_cast<uint16_t>(m_pos.x));
    platform::WriteLE16(pRecord + 0x022, static_cast<uint16_t>(m_pos.y));
    platform::WriteLE16(pRecord + kRecordModal, m_modalState);
    platform::WriteLE16(pRecord + kRecordMood, static_cast<uint16_t>(m_mood));
    for (int i = 0; i < NUM_LOCAL_VALUES; ++i)
        platform::WriteLE32(pRecord + kRecordLocals + 4 * i, static_cast<uint32_t>(m_localValues[i]));
    WriteQuickSlots(pRecord, kRecordWeaponSlots, kRecordWeaponAbilities, m_quickWeapons, NUM_QUICK_WEAPONS);
    for (int i = 0; i < NUM_QUICK_SPELLS; ++i)
        m_quickSpells[i].m_key.m_resRef.CopyTo(pRecord + kRecordSpells + 8 * i);
    WriteQuickSlots(pRecord, kRecordItemSlots, kRecordItemAbilities, m_quickItems, NUM_QUICK_ITEMS);
    if (HasNoNameRef(m_baseStats))
        std::memcpy(pRecord + kRecordName, static_cast<LPCSTR>(m_name),
                    std::min<size_t>(kRecordNameLength, static_cast<size_t>(m_name.GetLength())));
    platform::WriteLE32(pRecord + kRecordTalkCount, static_cast<uint32_t>(m_talkCount));
    m_stats.Marshal(pRecord + kRecordStats);
    m_voiceSet.CopyTo(pRecord + kRecordVoiceSet);
    platform::WriteLE16(pRecord + 0x000, nFlags);
}

// The name text of a creature without a name reference (32 bytes, not
// necessarily ended).
void CGameSprite::ReadRecordName(const BYTE* pRecord)
{
    if (!HasNoNameRef(m_baseStats))
        return;
    const char* pText = reinterpret_cast<const char*>(pRecord + kRecordName);
    m_name = CString(pText, static_cast<int>(strnlen(pText, kRecordNameLength)));
}

void CGameSprite::ReadPartyRecord(BYTE* pRecord, BOOL bPlace, BOOL bProgress)
{
    m_inParty = 1;
    m_savedAreaName.SetFromField(pRecord + 0x018);
    SetDirection(static_cast<int16_t>(platform::ReadLE32(pRecord + 0x014) & 0xF));
    m_modalState = pRecord[kRecordModal];
    // The buttons are rebuilt from empty records: the button fillers write
    // only what they find, and a button whose item or spell is gone stays
    // empty instead of keeping what the creature file gave it.
    for (int i = 0; i < NUM_QUICK_WEAPONS; ++i) {
        m_quickWeapons[i] = CActionButtonRecord();
        GetQuickItemButton(platform::ReadLE16s(pRecord + kRecordWeaponSlots + 2 * i),
                           platform::ReadLE16s(pRecord + kRecordWeaponAbilities + 2 * i), m_quickWeapons[i]);
    }
    for (int i = 0; i < NUM_QUICK_SPELLS; ++i) {
        m_quickSpells[i] = CActionButtonRecord();
        GetQuickSpellButton(CResourceName::FromField(pRecord + kRecordSpells + 8 * i), m_quickSpells[i]);
    }
    for (int i = 0; i < NUM_QUICK_ITEMS; ++i) {
        m_quickItems[i] = CActionButtonRecord();
        GetQuickItemButton(platform::ReadLE16s(pRecord + kRecordItemSlots + 2 * i),
                           platform::ReadLE16s(pRecord + kRecordItemAbilities + 2 * i), m_quickItems[i]);
    }
    m_talkCount = static_cast<int32_t>(platform::ReadLE32(pRecord + kRecordTalkCount));
    m_mood = platform::ReadLE16s(pRecord + kRecordMood);
    for (int i = 0; i < NUM_LOCAL_VALUES; ++i)
        m_localValues[i] = static_cast<int32_t>(platform::ReadLE32(pRecord + kRecordLocals + 4 * i));
    // A best kill stored as 0 is none, in the caller's record too.
    if (platform::ReadLE32(pRecord + kRecordStats) == 0)
        platform::WriteLE32(pRecord + kRecordStats, kNoNameRef);
    m_stats.Unmarshal(pRecord + kRecordStats, CGameStatsSprite::SAVED_SIZE);
    m_voiceSet.SetFromField(pRecord + kRecordVoiceSet);
    const uint16_t nFlags = platform::ReadLE16(pRecord + 0x000);
    const uint16_t nX = platform::ReadLE16(pRecord + 0x020);
    const uint16_t nY = platform::ReadLE16(pRecord + 0x022);
    if (!bPlace) {
        m_pos = {nX, nY};
        ReadRecordName(pRecord);
        return;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CGameArea* pArea = nullptr;
    if ((nFlags & kRecordNoArea) == 0) {
        pArea = pGame->LoadArea(m_savedAreaName.GetString(), 255, 0, static_cast<BYTE>(bProgress));
        if (pArea == nullptr)
            return;
        pArea->viewport.SetViewPosition(platform::ReadLE16(pRecord + 0x024), platform::ReadLE16(pRecord + 0x026),
                                        TRUE);
    } else if (bProgress && g_pDravek != nullptr) {
        g_pDravek->m_progressStatus.AddToTotal(static_cast<DWORD>(-kAreaLoadWork));
    }
    if (pGame->m_buildingFlag)
        pGame->AddCharacterToParty(m_id, static_cast<int16_t>(platform::ReadLE16s(pRecord + 0x002)));
    m_pos = {nX == 0xFFFF ? -1 : nX, nY == 0xFFFF ? -1 : nY};
    if (pArea != nullptr) {
        AddToArea(pArea, m_pos, 0, GetPlacementList());
        if ((nFlags & kRecordSelected) != 0)
            pGame->SelectCharacter(m_id, 0);
    }
    ReadRecordName(pRecord);
}
