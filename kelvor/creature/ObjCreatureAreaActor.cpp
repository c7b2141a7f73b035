// The creature's side of an area file's actor entry: the creature built
// with the entry's placement values, the entry's dialogue and script names
// applied, the entry and creature file written for a saved area, and the
// reset of everything a creature holds from its creature file.
#include "creature/ObjCreature.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "frame/DkAssert.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kName = 0x00;
constexpr uint32_t kNameLength = 32;
constexpr uint32_t kPosition = 0x20;
constexpr uint32_t kHome = 0x24;
constexpr uint32_t kSpawnedFlag = 0x2C;
constexpr uint32_t kFacing = 0x34;
constexpr uint32_t kExpiry = 0x38;
constexpr uint32_t kWanderRange = 0x3C;
constexpr uint32_t kHomeRange = 0x3E;
constexpr uint32_t kSchedule = 0x40;
constexpr uint32_t kTalkCount = 0x44;
constexpr uint32_t kDialog = 0x48;
constexpr uint32_t kScripts = 0x50;             // levels 0, 6, 4, 5, 7, 2
constexpr uint32_t kLevelTwoScript = 0x78;
constexpr uint32_t kFileSize = 0x8C;
constexpr uint32_t kNoExpiry = 0xFFFFFFFF;
constexpr uint32_t kTicksPerSecond = 15;
constexpr int32_t kMargin = 100;
// The script slot of level 2 (the slots hold levels 0, 1, 2, 4, 5, 6, 7).
constexpr int kLevelTwoSlot = 2;

// Where the creature file keeps the names of the entry's six scripts
// (levels 0, 6, 4, 5, 7 and 2); 0 for level 2, whose name the creature
// keeps in m_specificScript instead.
constexpr uint32_t kScriptFileOffsets[6] = {CGameSprite::OFS_SCRIPT_LEVEL0, CGameSprite::OFS_SCRIPT_LEVEL6,
                                            CGameSprite::OFS_SCRIPT_LEVEL4, CGameSprite::OFS_SCRIPT_LEVEL5,
                                            CGameSprite::OFS_SCRIPT_LEVEL7, 0};
constexpr int16_t kScriptLevels[6] = {0, 6, 4, 5, 7, 2};

// Deletes one spell level's known spells, memorisation entry and memorised
// copies, leaving the lists empty and the entry null.
void ClearSpellLevel(CTypedPtrList<CPtrList, CKnownSpell*>& known, CMemorizationInfo*& pInfo,
                     CTypedPtrList<CPtrList, CMemorizedSpell*>& memorized)
{
    while (!known.IsEmpty())
        delete known.RemoveHead();
    delete pInfo;
    pInfo = nullptr;
    while (!memorized.IsEmpty())
        delete memorized.RemoveHead();
}

} // namespace

// The entry's home point is read signed: the writer stores "no home point"
// (-1, -1) as 0xFFFF, which must come back as -1, not 65535.
CGameSprite* CGameSprite::CreateForAreaActor(const BYTE* pData, uint32_t nSize, const BYTE* pEntry)
{
    DK_ASSERT(pEntry != nullptr);
    const uint32_t stored = ReadLE32(pEntry + kExpiry);
    const uint32_t expiry = stored == kNoExpiry ? kNoExpiry : stored * kTicksPerSecond;
    return Create(pData, nSize, ReadLE16(pEntry + kSpawnedFlag), expiry, ReadLE16(pEntry + kWanderRange),
                  ReadLE16(pEntry + kHomeRange), ReadLE32(pEntry + kSchedule), ReadLE16s(pEntry + kHome),
                  ReadLE16s(pEntry + kHome + 2), ReadLE16(pEntry + kFacing));
}

// The talk count, and the dialogue and the scripts the entry names, which
// replace the creature's own, each script compiled from its resource; the
// names go where the creature keeps them, so that the next saved creature
// file and entry carry them.
void CGameSprite::ApplyAreaActorEntry(const BYTE* pEntry)
{
    DK_ASSERT(pEntry != nullptr);
    m_talkCount = static_cast<int32_t>(ReadLE32(pEntry + kTalkCount));
    if (pEntry[kDialog] != 0)
        m_dialog.SetFromField(pEntry + kDialog);
    for (int n = 0; n < 6; ++n) {
        const CResourceName name = CResourceName::FromField(pEntry + kScripts + 8 * n);
        if (name.IsEmpty())
            continue;
        if (kScriptFileOffsets[n] != 0)
            name.CopyTo(m_baseStats + (kScriptFileOffsets[n] - BASE_STATS_OFFSET));
        else
            m_specificScript = name;
        SetScript(kScriptLevels[n], new CCompiledScript(name));
    }
}

// The creature is first brought back within 100 pixels of its area, which
// also ends a scripted straight or orbit move; the entry then takes the
// clamped position. A creature in no area has no size to keep to and stays
// where it is. The entry's 32-bit buffer field stays 0: the creature
// file goes back through ppCreatureData and the area writer keeps it beside
// the entry.
void CGameSprite::WriteAreaActor(BYTE** ppEntry, BYTE** ppCreatureData)
{
    DK_ASSERT(ppEntry != nullptr && ppCreatureData != nullptr);
    BYTE* pFlags = m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET);
    WriteLE32(pFlags, ReadLE32(pFlags) & ~0x80000000u);
    BYTE* pEntry = new BYTE[AREA_ACTOR_SIZE]();

    if (m_pArea != nullptr) {
        const POINT clamped{std::clamp<int32_t>(m_pos.x, -kMargin, m_pArea->viewport.worldWidth + kMargin),
                            std::clamp<int32_t>(m_pos.y, -kMargin, m_pArea->viewport.worldHeight + kMargin)};
        if (clamped.x != m_pos.x || clamped.y != m_pos.y) {
            m_pos = clamped;
            m_orbitStepCount = 0.0;
            m_orbitStepsDone = 1.0;
        }
    }

    WriteLE16(pEntry + kPosition, static_cast<uint16_t>(m_pos.x));
    WriteLE16(pEntry + kPosition + 2, static_cast<uint16_t>(m_pos.y));
    WriteLE16(pEntry + kHome, static_cast<uint16_t>(m_homePoint.x));
    WriteLE16(pEntry + kHome + 2, static_cast<uint16_t>(m_homePoint.y));
    WriteLE16(pEntry + kSpawnedFlag, m_spawnedFlag);
    WriteLE32(pEntry + kExpiry, m_expiryTime == kNoExpiry ? kNoExpiry : m_expiryTime / kTicksPerSecond);
    WriteLE16(pEntry + kWanderRange, m_wanderRange);
    WriteLE16(pEntry + kHomeRange, m_homeRange);
    WriteLE32(pEntry + kSchedule, m_scheduleHours);

    uint32_t nSize = 0;
    int16_t nFacing = 0;
    WriteCreatureResource(ppCreatureData, &nSize, &nFacing, TRUE);
    WriteLE16(pEntry + kFacing, static_cast<uint16_t>(nFacing));
    WriteLE32(pEntry + kFileSize, nSize);
    if (m_scripts[kLevelTwoSlot] != nullptr)
        m_specificScript.CopyTo(pEntry + kLevelTwoScript);
    WriteLE32(pEntry + kTalkCount, static_cast<uint32_t>(m_talkCount));
    const CString& sName = m_typeAI.m_name;
    std::memcpy(pEntry + kName, static_cast<LPCSTR>(sName), std::min<uint32_t>(sName.GetLength(), kNameLength));
    *ppEntry = pEntry;
}

// The attached visuals are only forgotten here: the destructor deletes them
// before it calls this, and the reader finds none to keep.
void CGameSprite::ClearCreatureData(BOOL bUnequip)
{
    for (int n = 0; n < NUM_PRIEST_LEVELS; ++n)
        ClearSpellLevel(m_knownSpells[n], m_memorizationPriest[n], m_memorizedPriest[n]);
    for (int n = 0; n < NUM_MAGE_LEVELS; ++n)
        ClearSpellLevel(m_knownSpells[KNOWN_LIST_FIRST_MAGE + n], m_memorizationMage[n], m_memorizedMage[n]);
    ClearSpellLevel(m_knownSpells[KNOWN_LIST_INNATE], m_memorizationInnate, m_memorizedInnate);

    m_equipment.m_owner = this;
    m_equipment.Clear(bUnequip);

    std::memset(m_baseStats, 0, BASE_STATS_SIZE);
    WriteLE32(m_baseStats + (OFS_INSIDE_TRIGGER - BASE_STATS_OFFSET), 0xFFFFFFFF);

    m_effects.Clear();
    m_equippedEffects.Clear();

    std::fill(std::begin(m_attachedEffects), std::end(m_attachedEffects), nullptr);
    m_attachedEffectsMarked = 0;
    m_attachedEffectCount = 0;
}
