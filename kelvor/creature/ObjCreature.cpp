// The creature. Least bodies: construction sets what the rules and the
// selection group read (kind, facing, the empty pending destination); the
// virtual operations do what their base slot does, or nothing, so that the
// family links and tests can build creatures. Reading the creature file,
// drawing, the AI and the effect passes are still to be written.
#include "creature/ObjCreature.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"
#include "app/KvUtil.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "app/CKelvorDravek.h"

#include "util/ByteOrder.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include <algorithm>
#include <cstring>

// ---- Least bodies of the virtual operations, in slot order ----

int32_t CGameSprite::GetTargetId()
{
    return m_orderTargetId;
}

BOOL CGameSprite::CanSaveGame(DWORD& strRef)
{
    return CGameAIBase::CanSaveGame(strRef);
}

void CGameSprite::DebugDump(const CString& /*text*/, BOOL /*onScreen*/) {}

BOOL CGameSprite::IsOver(const POINT& /*point*/)
{
    return FALSE;
}

// The rectangle's right and bottom edges count as inside; the animation's
// selection rectangle stands at the creature's position.
BOOL CGameSprite::IsInRect(const RECT& rect)
{
    const RECT* pSelect = m_animation.GetEllipseRect();
    const RECT grown = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    const RECT placed = {pSelect->left + m_pos.x, pSelect->top + m_pos.y, pSelect->right + m_pos.x,
                         pSelect->bottom + m_pos.y};
    RECT both;
    return IntersectRect(&both, &grown, &placed) ? TRUE : FALSE;
}

BOOL CGameSprite::IsPlaced()
{
    return CGameAIBase::IsPlaced();
}

void CGameSprite::OnClicked(const POINT& /*point*/) {}

void CGameSprite::OnClickedThrough(const POINT& /*point*/) {}

void CGameSprite::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) {}

void CGameSprite::SetCursor(int32_t /*restTicks*/) {}

int32_t CGameSprite::EvaluateStatusTrigger(const CScriptTrigger& trigger)
{
    return CGameAIBase::EvaluateStatusTrigger(trigger);
}

void CGameSprite::ClearQueuedActions()
{
    CGameAIBase::ClearQueuedActions();
}

int16_t CGameSprite::ShowFloatingText()
{
    return 0;
}

void CGameSprite::SetTarget(CGameObject* /*object*/) {}

// Least body: keeps the effect in the list its kind names (2 while equipped,
// else the timed list); the immunity test and timing come with the effects.
void CGameSprite::AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t /*noSave*/)
{
    if (effect == nullptr)
        return;
    if (listKind == 2)
        m_equippedEffects.AddTail(effect);
    else
        m_effects.AddTail(effect);
    m_effectsDirty = TRUE;
}

void CGameSprite::ClearActions(BOOL flag)
{
    CGameAIBase::ClearActions(flag);
}

// Least body: the creature's own action cases come with its executor; until
// then every id goes to the scriptable base's dispatch.
int16_t CGameSprite::ExecuteAction()
{
    return CGameAIBase::ExecuteAction();
}

// Least body of the per-tick AI pass: the slow rules of morale and fatigue;
// the scripts and actions come with the creature AI.
void CGameSprite::AIUpdate()
{
    UpdateMorale();
    UpdateFatigue();
}

// The selected-weapon button shows the weapon in use from the start of an
// action on, except for action 92.
void CGameSprite::SetCurrentAction(const CScriptAction& action)
{
    CGameAIBase::SetCurrentAction(action);
    if (action.m_id == 92)
        return;
    m_shownWeaponSlot = m_equipment.m_selectedWeapon;
    m_shownWeaponAbility = static_cast<uint8_t>(m_equipment.m_selectedAbility);
}

const uint8_t* CGameSprite::GetTerrainTable()
{
    return CGameAIBase::GetTerrainTable();
}

const uint8_t* CGameSprite::GetVisibleTerrainTable()
{
    return CGameAIBase::GetVisibleTerrainTable();
}

void CGameSprite::ProcessPendingTriggers() {}

void CGameSprite::OnAutoPauseEvent(uint32_t /*eventBit*/) {}

// ---- Operations the selection group and the items use ----

// The records are copied paths (arrays of cell keys); the parallel list
// holds their lengths.
void CGameSprite::ClearWaypoints()
{
    while (!m_waypointRecords.IsEmpty())
        delete[] static_cast<int32_t*>(m_waypointRecords.RemoveHead());
    m_waypointList.RemoveAll();
}

// Least body of the immediate re-evaluation: the effect passes come with
// the effects; the request is taken as served.
int32_t CGameSprite::ApplyEffects()
{
    m_effectsDirty = FALSE;
    return 1;
}

// ---- Least bodies the messages call; the real work comes with the
// creature's equipment, movement and sound code ----

// Least bodies until the creature's status is built: every creature counts
// as controllable and shows no overhead text.
BOOL CGameSprite::IsControllable(int32_t /*unused*/)
{
    return TRUE;
}

void CGameSprite::ShowOverheadText(int32_t /*nUnused*/) {}

// Least body: the casting aura and its sound come with the creature's
// casting code.
void CGameSprite::StartCastingGlow(CSpell* /*spell*/, const BYTE* /*ability*/, const POINT& /*point*/,
                                   CGameObject* /*target*/)
{
}

// Least body: the talk-table name comes with the creature's own work.
const CString& CGameSprite::GetName()
{
    return m_name;
}

// Walking (action 23) with the area travel (action 93) queued next.
BOOL CGameSprite::IsTravelPending()
{
    return m_curAction.m_id == 23 && !m_actionQueue.IsEmpty() && m_actionQueue.GetHead()->m_id == 93;
}

// Least body: records the entry; the sound set's lines and their texts
// come with the creature's sound code.
void CGameSprite::PlaySoundSetEntry(uint8_t nKind, int32_t /*nExtra*/, BOOL /*bSetTalkTicks*/, BOOL /*bForce*/,
                                    int32_t /*nIndex*/)
{
    m_lastSoundSetEntry = nKind;
}

// Least body: records the event; its feedback text comes with the
// creature's feedback code.
void CGameSprite::ShowEventFeedback(int16_t code, int16_t /*value*/, int16_t /*flag*/, int16_t /*value2*/,
                                    DWORD /*strRef*/)
{
    m_lastEventFeedback = code;
}

// The creature's side of the selection group: it joins or leaves the game's
// group. Least bodies: the portrait and marker updates come with the
// creature's selection code.
void CGameSprite::Select()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    m_selected = TRUE;
    if (pGame != nullptr)
        pGame->GetSelectionGroup()->AddMember(this);
}

void CGameSprite::Unselect()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    m_selected = FALSE;
    if (pGame != nullptr)
        pGame->GetSelectionGroup()->RemoveMember(this);
}

// ---- Least bodies the party services call ----

// Least body until the creature's names are built: the long-name reference
// of the creature file (its first field after the signature).
int32_t CGameSprite::GetNameStrref()
{
    return static_cast<int32_t>(platform::ReadLE32(m_baseStats));
}


// Least body: the items stay where they are until the creature's inventory
// code is built; nothing was dropped.
int16_t CGameSprite::DropInventory(uint8_t /*onlyKept*/)
{
    return 0;
}

// Least body until the portraits' drawing is built: nothing is drawn over
// the portrait button.
void CGameSprite::RenderPortraitFrame(const POINT& /*point*/, BOOL /*bPressed*/, BOOL /*bHighlighted*/,
                                      BOOL /*bDialogue*/)
{
}

// ---- The party record ----
// Flags (bit 0 selected, bit 15 in no area or written for transfer), party
// index, the creature image's size, direction, area name, position and the
// area view, then what the creature file does not keep: modal state, mood,
// local values, quick buttons, the name text of a creature without a name
// reference, talk count, statistics and voice set.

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

// Quick weapon and item buttons: the ability key's slot and ability.
void WriteQuickSlots(BYTE* pRecord, uint32_t nSlots, uint32_t nAbilities, const CActionButtonRecord* pButtons, int n)
{
    for (int i = 0; i < n; ++i) {
        platform::WriteLE16(pRecord + nSlots + 2 * i, static_cast<uint16_t>(pButtons[i].m_key.m_slot));
        platform::WriteLE16(pRecord + nAbilities + 2 * i, static_cast<uint16_t>(pButtons[i].m_key.m_ability));
    }
}

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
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
    platform::WriteLE32(pRecord + 0x014, static_cast<uint16_t>(m_direction));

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
    if (static_cast<DWORD>(GetNameStrref()) == kNoNameRef)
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
    if (static_cast<DWORD>(GetNameStrref()) != kNoNameRef)
        return;
    const char* pText = reinterpret_cast<const char*>(pRecord + kRecordName);
    m_name = CString(pText, static_cast<int>(strnlen(pText, kRecordNameLength)));
}

void CGameSprite::ReadPartyRecord(BYTE* pRecord, BOOL bPlace, BOOL bProgress)
{
    m_inParty = 1;
    m_savedAreaName.SetFromField(pRecord + 0x018);
    m_direction = static_cast<int16_t>(platform::ReadLE32(pRecord + 0x014) & 0xF);
    m_desiredDirection = m_direction;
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
        g_pDravek->m_progressStatus.AddToTotal(static_cast<DWORD>(-25000000));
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

// ---- Least bodies the creature messages call -----------------------------------------------------

// A bound weapon (item flag 0x10) refuses to be put away when asked to;
// otherwise the weapon in use and its launcher come off, and the new one
// goes on after its launcher. Least body: the ammunition a launcher shoots
// is chosen with the creature AI.
void CGameSprite::SelectWeaponAbility(uint8_t slot, uint8_t ability, uint8_t refuseWhenBound, uint8_t /*revert*/)
{
    if (slot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    CItem* pCurrent = SelectedWeapon();
    if (refuseWhenBound != 0 && pCurrent != nullptr && (pCurrent->GetItemFlags() & 0x10) != 0) {
        ShowEventFeedback(12, 0, 0, 0, 0xFFFFFFFF);
        return;
    }
    if (pCurrent != nullptr) {
        CItem* pLauncher = GetSelectedLauncher();
        pCurrent->Unequip(this, TRUE, FALSE);
        if (pLauncher != nullptr)
            pLauncher->Unequip(this, TRUE, FALSE);
    }
    m_equipment.m_selectedWeapon = slot;
    m_equipment.m_selectedAbility = ability;
    m_shownWeaponSlot = slot;
    m_shownWeaponAbility = ability;
    if (CItem* pWeapon = m_equipment.m_items[slot]) {
        if (CItem* pLauncher = GetSelectedLauncher())
            pLauncher->Equip(this, FALSE);
        pWeapon->Equip(this, FALSE);
    }
}

// Least body: the creature may always speak until its states are read.
// Least body: alive while the dead state bit is clear.
BOOL CGameSprite::IsAlive()
{
    return (GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

BOOL CGameSprite::CanSpeak(BOOL /*bDeathCry*/)
{
    return TRUE;
}

// Least body: records the entry as PlaySoundSetEntry does.
void CGameSprite::SpeakSoundSetIndex(int32_t nIndex)
{
    m_lastSoundSetEntry = nIndex;
}

// Least body: the footstep sounds come with the creature's sound code.
void CGameSprite::SetWalkingSound() {}

// ---- Least bodies the status triggers read ------------------------------------------------

int16_t CGameSprite::GetCounter(int32_t index)
{
    return index >= 0 && index < NUM_COUNTERS ? m_counters[index] : 0;
}

void CGameSprite::SetCounter(int32_t index, int32_t value)
{
    if (index >= 0 && index < NUM_COUNTERS)
        m_counters[index] = static_cast<int16_t>(value);
}

int16_t CGameSprite::GetBaseHitPoints()
{
    return platform::ReadLE16s(m_baseStats + (OFS_HIT_POINTS - BASE_STATS_OFFSET));
}

uint16_t CGameSprite::GetBaseReputation()
{
    return platform::ReadLE16(m_baseStats + (OFS_REPUTATION - BASE_STATS_OFFSET));
}

uint8_t CGameSprite::GetBaseMorale()
{
    return m_baseStats[OFS_MORALE - BASE_STATS_OFFSET];
}

uint32_t CGameSprite::GetGold()
{
    return platform::ReadLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET));
}

void CGameSprite::SetGold(uint32_t nGold)
{
    platform::WriteLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET), nGold);
    m_derivedStats.m_gold = nGold;
}

// Proficiency slots 0..5 follow one another in the base record; the low 3
// bits of a slot's byte are its level. Scripts name the slot, so a slot
// outside 0..5 reads 0 rather than some other field of the record.
int32_t CGameSprite::GetProficiency(int32_t slot)
{
    if (slot < 0 || slot > 5)
        return 0;
    return m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot] & 0x7;
}

int32_t CGameSprite::GetProficiencyPoints()
{
    return m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET];
}

void CGameSprite::SetProficiencyPoints(int32_t value)
{
    m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET] = static_cast<uint8_t>(value);
}

// The upper five bits of the slot's byte belong to something else and stay.
void CGameSprite::SetProficiency(int32_t slot, int32_t level)
{
    if (slot < 0 || slot > 5)
        return;
    uint8_t& nByte = m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot];
    nByte = static_cast<uint8_t>((nByte & ~0x7) | (level & 0x7));
}
