// The creature file: reading a "CRE V1.2" file into the creature, with
// every table checked against the data first, writing the creature back,
// and the holder of a creature resource.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "app/KvUtil.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace {

// Footer fields, by file offset.
enum : uint32_t {
    kCreFooterTeam = 0x312,
    kCreFooterFaction = 0x313,
    kCreFooterAllegiance = 0x314,
    kCreFooterGeneral = 0x315,
    kCreFooterRace = 0x316,
    kCreFooterClass = 0x317,
    kCreFooterSpecific = 0x318,
    kCreFooterGender = 0x319,
    kCreFooterSpecial = 0x31A,
    kCreFooterAlignment = 0x31F,
    kCreFooterObjectId = 0x320,
    kCreFooterScriptName = 0x324,
    kCreFooterKnownOffset = 0x344,
    kCreFooterKnownCount = 0x348,
    kCreFooterMemorizationOffset = 0x34C,
    kCreFooterMemorizationCount = 0x350,
    kCreFooterMemorizedOffset = 0x354,
    kCreFooterMemorizedCount = 0x358,
    kCreFooterSlotTableOffset = 0x35C,
    kCreFooterItemOffset = 0x360,
    kCreFooterItemCount = 0x364,
    kCreFooterEffectOffset = 0x368,
    kCreFooterEffectCount = 0x36C,
    kCreFooterDialog = 0x370,
};

// The signature and the base block together, which the remaining size loses
// first.
constexpr int64_t kCreSignatureAndBase = 784;
constexpr uint8_t kCreGeneralDead = 3;
constexpr uint32_t kCreAnimationFlagHigh = 0x2;
constexpr uint32_t kCreAnimationFlagDeathExempt = 0x200;
constexpr uint16_t kCreAnimationHighBit = 0x800;
constexpr uint8_t kCreScriptNameSize = 32;

// True when count records of entrySize bytes from offset lie inside the data.
// 64-bit, so that neither a huge count nor an offset near 4 GB wraps.
bool CreTableFits(uint32_t nOffset, uint32_t nCount, uint32_t nEntrySize, uint32_t nDataSize)
{
    if (nCount == 0)
        return true;
    return static_cast<uint64_t>(nOffset) + static_cast<uint64_t>(nCount) * nEntrySize <= nDataSize;
}

// The number of elements of a list (the stored count, or the elements
// walked when the count is implausible).
template <class List>
uint32_t CreListCount(List& list)
{
    const int nCount = list.GetCount();
    if (nCount >= 0 && nCount <= 1000)
        return static_cast<uint32_t>(nCount);
    uint32_t nWalked = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; list.GetNext(pos))
        ++nWalked;
    return nWalked;
}

// The memorisation tables in the order the file keeps them: priest levels,
// mage levels, the innate abilities.
struct CreMemorizationLevel {
    CMemorizationInfo* pInfo;
    CTypedPtrList<CPtrList, CMemorizedSpell*>* pList;
};

int CreMemorizationLevels(CGameSprite& creature, CreMemorizationLevel* pOut)
{
    int n = 0;
    for (int i = 0; i < CGameSprite::NUM_PRIEST_LEVELS; ++i)
        pOut[n++] = {creature.m_memorizationPriest[i], &creature.m_memorizedPriest[i]};
    for (int i = 0; i < CGameSprite::NUM_MAGE_LEVELS; ++i)
        pOut[n++] = {creature.m_memorizationMage[i], &creature.m_memorizedMage[i]};
    pOut[n++] = {creature.m_memorizationInnate, &creature.m_memorizedInnate};
    return n;
}

constexpr int kCreMemorizationLevelCount = CGameSprite::NUM_PRIEST_LEVELS + CGameSprite::NUM_MAGE_LEVELS + 1;

} // namespace

// ---- Reading ----

BOOL CGameSprite::ReadCreatureResource(const BYTE* pData, uint32_t nSize, uint16_t nFacing)
{
    if (pData == nullptr || nSize < 1 || !KvHasFileSignature(pData, nSize, kvfile::Cre))
        return FALSE;
    ClearCreatureData(TRUE);
    // Every table subtracts its bytes; what is left must come out at exactly
    // 0, so the tables account for the whole file.
    int64_t nRemaining = nSize;

    nRemaining -= kCreSignatureAndBase;
    if (nRemaining <= 0)
        return FALSE;
    std::memcpy(m_baseStats, pData + BASE_STATS_OFFSET, BASE_STATS_SIZE);
    const uint32_t nAnimationFlags = platform::ReadLE32(m_baseStats + (OFS_ANIMATION_FLAGS - BASE_STATS_OFFSET));
    if ((nAnimationFlags & kCreAnimationFlagDeathExempt) != 0)
        m_deathExempt = TRUE;

    BuildAnimation(nFacing);
    if (m_animation.GetAnimationType() == nullptr)
        return FALSE;
    m_portraitBitmap.SetResRef(CResourceName::FromField(m_baseStats + (OFS_SMALL_PORTRAIT - BASE_STATS_OFFSET)));

    nRemaining -= FILE_FOOTER_SIZE;
    if (nRemaining <= 0)
        return FALSE;
    ReadFileSelectors(pData);

    if (!ReadKnownSpells(pData, nSize, nRemaining) || !ReadMemorization(pData, nSize, nRemaining))
        return FALSE;
    m_derivedStats.Reload(m_baseStats, m_memorizationMage, m_memorizationPriest);

    // Effects.
    const uint32_t nEffectOffset = platform::ReadLE32(pData + kCreFooterEffectOffset);
    const uint32_t nEffectCount = platform::ReadLE32(pData + kCreFooterEffectCount);
    if (!CreTableFits(nEffectOffset, nEffectCount, EFFECT_ENTRY_SIZE, nSize))
        return FALSE;
    nRemaining -= static_cast<int64_t>(nEffectCount) * EFFECT_ENTRY_SIZE;
    if (nRemaining <= 0)
        return FALSE;
    if (nEffectCount != 0)
        m_effects.Unmarshal(pData + nEffectOffset, nEffectCount * EFFECT_ENTRY_SIZE);

    if (!ReadItems(pData, nSize, nRemaining) || !ReadQuickWeapons())
        return FALSE;

    m_dialog.SetFromField(pData + kCreFooterDialog);

    // The attached visual effects, at the offset and size the base block
    // gives.
    const uint32_t nVisualOffset = platform::ReadLE32(m_baseStats + (OFS_ATTACHED_EFFECTS_OFFSET - BASE_STATS_OFFSET));
    const uint32_t nVisualSize = platform::ReadLE32(m_baseStats + (OFS_ATTACHED_EFFECTS_SIZE - BASE_STATS_OFFSET));
    if (!CreTableFits(nVisualOffset, nVisualSize, 1, nSize))
        return FALSE;
    nRemaining -= nVisualSize;
    if (nRemaining != 0)
        return FALSE;
    if (nVisualSize != 0)
        UnmarshalAttachedVisualEffects(pData + nVisualOffset, nVisualSize);

    // The previous statistics start equal to the active ones.
    m_derivedStats.Reload(m_baseStats, m_memorizationMage, m_memorizationPriest);
    m_previousStats = m_derivedStats;
    m_bonusStats.Clear();
    m_bonusStats.m_perClassProgress = m_derivedStats.m_perClassProgress;
    return TRUE;
}

// The footer's selector goes to all three selectors, with the creature's own
// id (the stored one is not read back). A dead creature counts as general
// kind 3 while the kept selector keeps the stored kind.
void CGameSprite::ReadFileSelectors(const BYTE* pData)
{
    char szName[kCreScriptNameSize + 1] = {};
    std::memcpy(szName, pData + kCreFooterScriptName, kCreScriptNameSize);
    const CAIObjectType selector(pData[kCreFooterAllegiance], pData[kCreFooterGeneral], pData[kCreFooterRace],
                                 pData[kCreFooterClass], pData[kCreFooterSpecific], pData[kCreFooterGender],
                                 pData[kCreFooterAlignment], m_id, pData + kCreFooterSpecial, CString(szName),
                                 pData[kCreFooterFaction], pData[kCreFooterTeam]);
    SetSelectors(selector, TRUE, TRUE);
    if ((platform::ReadLE32(m_baseStats + (OFS_STATE_FLAGS - BASE_STATS_OFFSET)) & CComputedStats::STATE_DEAD) != 0) {
        m_typeAI.m_general = kCreGeneralDead;
        m_startTypeAI.m_general = kCreGeneralDead;
    }
    std::memcpy(m_scriptName, pData + kCreFooterScriptName, kCreScriptNameSize);
}

// Known spells go to the list of their type and level; a level that does
// not fit its type, or an unknown type, refuses the file.
BOOL CGameSprite::ReadKnownSpells(const BYTE* pData, uint32_t nSize, int64_t& nRemaining)
{
    const uint32_t nOffset = platform::ReadLE32(pData + kCreFooterKnownOffset);
    const uint32_t nCount = platform::ReadLE32(pData + kCreFooterKnownCount);
    if (!CreTableFits(nOffset, nCount, KNOWN_SPELL_ENTRY_SIZE, nSize))
        return FALSE;
    for (uint32_t i = 0; i < nCount; ++i) {
        const BYTE* pEntry = pData + nOffset + i * KNOWN_SPELL_ENTRY_SIZE;
        const uint16_t nLevel = platform::ReadLE16(pEntry + 8);
        const uint16_t nType = platform::ReadLE16(pEntry + 10);
        int nList = -1;
        if (nType == 0 && nLevel < NUM_PRIEST_LEVELS)
            nList = nLevel;
        else if (nType == 1 && nLevel < NUM_MAGE_LEVELS)
            nList = KNOWN_LIST_FIRST_MAGE + nLevel;
        else if (nType == 2 && nLevel == 0)
            nList = KNOWN_LIST_INNATE;
        if (nList < 0)
            return FALSE;
        CKnownSpell* pSpell = new CKnownSpell;
        pSpell->m_resRef.SetFromField(pEntry);
        pSpell->m_level = nLevel;
        pSpell->m_type = nType;
        m_knownSpells[nList].AddTail(pSpell);
        nRemaining -= KNOWN_SPELL_ENTRY_SIZE;
        if (nRemaining <= 0)
            return FALSE;
    }
    return TRUE;
}

// Memorisation entries and their memorised copies. Every entry's copies are
// checked against the data before any is read. An entry whose level does not
// fit its type is dropped with its copies; a second entry of the same type
// and level takes the place of the first, which is freed.
BOOL CGameSprite::ReadMemorization(const BYTE* pData, uint32_t nSize, int64_t& nRemaining)
{
    const uint32_t nOffset = platform::ReadLE32(pData + kCreFooterMemorizationOffset);
    const uint32_t nCount = platform::ReadLE32(pData + kCreFooterMemorizationCount);
    const uint32_t nSpellOffset = platform::ReadLE32(pData + kCreFooterMemorizedOffset);
    if (!CreTableFits(nOffset, nCount, MEMORIZATION_ENTRY_SIZE, nSize))
        return FALSE;
    for (uint32_t i = 0; i < nCount; ++i) {
        const BYTE* pEntry = pData + nOffset + i * MEMORIZATION_ENTRY_SIZE;
        const uint16_t nLevel = platform::ReadLE16(pEntry);
        const uint16_t nType = platform::ReadLE16(pEntry + 6);
        const uint32_t nFirst = platform::ReadLE32(pEntry + 8);
        const uint32_t nSpells = platform::ReadLE32(pEntry + 12);
        if (nType > 2)
            return FALSE;
        nRemaining -= MEMORIZATION_ENTRY_SIZE;
        if (nRemaining < 0)
            return FALSE;
        if (static_cast<uint64_t>(nFirst) + nSpells > 0xFFFFFFFFull ||
            !CreTableFits(nSpellOffset, nFirst + nSpells, MEMORIZED_SPELL_ENTRY_SIZE, nSize))
            return FALSE;

        CMemorizationInfo** ppSlot = nullptr;
        CTypedPtrList<CPtrList, CMemorizedSpell*>* pList = nullptr;
        if (nType == 0 && nLevel < NUM_PRIEST_LEVELS) {
            ppSlot = &m_memorizationPriest[nLevel];
            pList = &m_memorizedPriest[nLevel];
        } else if (nType == 1 && nLevel < NUM_MAGE_LEVELS) {
            ppSlot = &m_memorizationMage[nLevel];
            pList = &m_memorizedMage[nLevel];
        } else if (nType == 2 && nLevel == 0) {
            ppSlot = &m_memorizationInnate;
            pList = &m_memorizedInnate;
        }
        if (ppSlot != nullptr) {
            CMemorizationInfo* pInfo = new CMemorizationInfo;
            pInfo->m_level = nLevel;
            pInfo->m_memorizable = platform::ReadLE16(pEntry + 2);
            pInfo->m_memorizableAfterEffects = platform::ReadLE16(pEntry + 4);
            pInfo->m_type = nType;
            pInfo->m_firstMemorized = nFirst;
            pInfo->m_memorizedCount = nSpells;
            delete *ppSlot;
            *ppSlot = pInfo;
        }
        for (uint32_t n = 0; n < nSpells; ++n) {
            if (pList != nullptr) {
                const size_t nIndex = static_cast<size_t>(nFirst) + n;
                const BYTE* pSpell = pData + nSpellOffset + nIndex * MEMORIZED_SPELL_ENTRY_SIZE;
                CMemorizedSpell* pCopy = new CMemorizedSpell;
                pCopy->m_resRef.SetFromField(pSpell);
                pCopy->m_flags = platform::ReadLE32(pSpell + 8);
                pList->AddTail(pCopy);
            }
            nRemaining -= MEMORIZED_SPELL_ENTRY_SIZE;
            if (nRemaining <= 0)
                return FALSE;
        }
    }
    return TRUE;
}

// The item-slot table (always present) and the item table go to the
// equipment, which equips the worn items and makes the default weapon.
BOOL CGameSprite::ReadItems(const BYTE* pData, uint32_t nSize, int64_t& nRemaining)
{
    const uint32_t nSlotOffset = platform::ReadLE32(pData + kCreFooterSlotTableOffset);
    const uint32_t nItemOffset = platform::ReadLE32(pData + kCreFooterItemOffset);
    const uint32_t nItemCount = platform::ReadLE32(pData + kCreFooterItemCount);
    if (!CreTableFits(nSlotOffset, 1, CGameSpriteEquipment::SLOT_TABLE_SIZE, nSize) ||
        !CreTableFits(nItemOffset, nItemCount, CGameSpriteEquipment::ITEM_ENTRY_SIZE, nSize))
        return FALSE;
    nRemaining -= static_cast<int64_t>(nItemCount) * CGameSpriteEquipment::ITEM_ENTRY_SIZE +
                  CGameSpriteEquipment::SLOT_TABLE_SIZE;
    if (nRemaining < 0)
        return FALSE;
    uint16_t slotTable[CGameSpriteEquipment::SLOT_TABLE_ENTRIES];
    for (uint32_t i = 0; i < CGameSpriteEquipment::SLOT_TABLE_ENTRIES; ++i)
        slotTable[i] = platform::ReadLE16(pData + nSlotOffset + 2 * i);
    m_equipment.ReadItemTables(slotTable, nItemCount != 0 ? pData + nItemOffset : nullptr, nItemCount, this);
    return TRUE;
}

// Each quick weapon button takes the first weapon button of its slot, with
// the selected ability for the selected slot.
BOOL CGameSprite::ReadQuickWeapons()
{
    const int32_t nSlots = GetQuickWeaponSlotCount();
    for (int32_t k = 0; k < nSlots; ++k) {
        if (k >= NUM_QUICK_WEAPONS)
            return FALSE;
        const int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON + k;
        const int32_t nAbility = m_equipment.m_selectedWeapon == nSlot ? m_equipment.m_selectedAbility : 0;
        CAbilityButtonList* pList = BuildItemAbilityButtonList(nSlot, 1, nAbility);
        if (pList == nullptr)
            continue;
        if (!pList->IsEmpty())
            m_quickWeapons[k] = *pList->GetHead();
        while (!pList->IsEmpty())
            delete pList->RemoveHead();
        delete pList;
    }
    return TRUE;
}

// The animation type from the base block: the id (its high bit from the
// flag word), the colour bytes, the colour set-up, the size byte.
void CGameSprite::BuildAnimation(uint16_t nFacing)
{
    uint16_t nId = platform::ReadLE16(m_baseStats + (OFS_ANIMATION_ID - BASE_STATS_OFFSET));
    if ((platform::ReadLE32(m_baseStats + (OFS_ANIMATION_FLAGS - BASE_STATS_OFFSET)) & kCreAnimationFlagHigh) != 0)
        nId |= kCreAnimationHighBit;
    CColorSetup setup;
    GetColorSetup(setup);
    delete m_animation.m_animationType;
    m_animation.m_animationType =
        CGameAnimationType::Create(nId, m_baseStats + (OFS_COLORS - BASE_STATS_OFFSET), nFacing, &setup);
    if (m_animation.m_animationType == nullptr)
        return;
    m_animation.SetSize(m_baseStats[OFS_ANIMATION_SIZE - BASE_STATS_OFFSET], nullptr);
    ApplyDirectionKind(nFacing);
}

// An animation drawn in four directions only faces the nearest of 0, 4, 8
// and 12.
void CGameSprite::ApplyDirectionKind(uint16_t nFacing)
{
    if (m_animation.GetDirectionKind() != CGameAnimationType::DIRECTION_KIND_FOUR)
        return;
    m_direction = static_cast<int16_t>((nFacing + 2) / 4 * 4 % 16);
    m_desiredDirection = m_direction;
}

// ---- Writing ----

void CGameSprite::WriteCreatureResource(BYTE** ppData, uint32_t* pSize, int16_t* pFacing, BOOL bWithEffects)
{
    DK_ASSERT(ppData != nullptr && pSize != nullptr && pFacing != nullptr);
    // The file keeps the maximum hit points without the constitution bonus.
    BYTE* pMaxHitPoints = m_baseStats + (OFS_MAX_HIT_POINTS - BASE_STATS_OFFSET);
    platform::WriteLE16(pMaxHitPoints, static_cast<uint16_t>(platform::ReadLE16(pMaxHitPoints) - m_conHitPointBonus));
    m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(m_derivedStats.m_maxHitPoints - m_conHitPointBonus);
    *pFacing = m_direction;

    uint32_t nKnown = 0;
    for (auto& list : m_knownSpells)
        nKnown += CreListCount(list);

    CreMemorizationLevel levels[kCreMemorizationLevelCount];
    CreMemorizationLevels(*this, levels);
    uint32_t nEntries = 0;
    uint32_t nMemorized = 0;
    for (CreMemorizationLevel& level : levels) {
        if (level.pInfo == nullptr)
            continue;
        ++nEntries;
        level.pInfo->m_firstMemorized = nMemorized;
        level.pInfo->m_memorizedCount = CreListCount(*level.pList);
        nMemorized += level.pInfo->m_memorizedCount;
    }

    BYTE* pEffects = nullptr;
    uint32_t nEffectBytes = 0;
    if (bWithEffects) {
        nEffectBytes = m_effects.Marshal(&pEffects);
    } else {
        // The override weapon does not travel without its effects.
        CItem* pOverride = m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON];
        if (pOverride != nullptr) {
            UnequipSlot(CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON);
            m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON] = nullptr;
            CVtxGame* pGame = Game();
            if (pGame != nullptr)
                pGame->AddDisposableItem(pOverride);
            else
                delete pOverride;
        }
    }
    const uint32_t nEffects = nEffectBytes / EFFECT_ENTRY_SIZE;

    uint16_t slotTable[CGameSpriteEquipment::SLOT_TABLE_ENTRIES];
    BYTE* pItems = nullptr;
    uint32_t nItems = 0;
    m_equipment.WriteItemTables(slotTable, &pItems, &nItems);

    BYTE* pVisuals = nullptr;
    const uint32_t nVisualBytes = MarshalAttachedVisualEffects(&pVisuals);

    const uint32_t nTotal = FILE_HEADER_SIZE + KNOWN_SPELL_ENTRY_SIZE * nKnown + MEMORIZATION_ENTRY_SIZE * nEntries +
                            MEMORIZED_SPELL_ENTRY_SIZE * nMemorized + CGameSpriteEquipment::SLOT_TABLE_SIZE +
                            CGameSpriteEquipment::ITEM_ENTRY_SIZE * nItems + EFFECT_ENTRY_SIZE * nEffects +
                            nVisualBytes;
    BYTE* pOut = new BYTE[nTotal]();
    DK_ASSERT(pOut != nullptr);
    std::memcpy(pOut, kvfile::Cre.signature, 4);
    std::memcpy(pOut + 4, kvfile::Cre.version, 4);
    WriteFileFooter(pOut);

    uint32_t nAt = FILE_HEADER_SIZE;
    // Known spells.
    if (nKnown != 0) {
        platform::WriteLE32(pOut + kCreFooterKnownOffset, nAt);
        platform::WriteLE32(pOut + kCreFooterKnownCount, nKnown);
        uint32_t nCopied = 0;
        for (auto& list : m_knownSpells)
            for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
                const CKnownSpell* pSpell = list.GetNext(pos);
                pSpell->m_resRef.CopyTo(pOut + nAt);
                platform::WriteLE16(pOut + nAt + 8, pSpell->m_level);
                platform::WriteLE16(pOut + nAt + 10, pSpell->m_type);
                nAt += KNOWN_SPELL_ENTRY_SIZE;
                ++nCopied;
            }
        DK_ASSERT(nCopied == nKnown);
    }
    // Memorisation entries, then their copies in the same order. With no
    // copy at all the memorised-spell table is empty: offset and count 0.
    if (nEntries != 0) {
        platform::WriteLE32(pOut + kCreFooterMemorizationOffset, nAt);
        platform::WriteLE32(pOut + kCreFooterMemorizationCount, nEntries);
        for (const CreMemorizationLevel& level : levels) {
            if (level.pInfo == nullptr)
                continue;
            platform::WriteLE16(pOut + nAt, level.pInfo->m_level);
            platform::WriteLE16(pOut + nAt + 2, level.pInfo->m_memorizable);
            platform::WriteLE16(pOut + nAt + 4, level.pInfo->m_memorizableAfterEffects);
            platform::WriteLE16(pOut + nAt + 6, level.pInfo->m_type);
            platform::WriteLE32(pOut + nAt + 8, level.pInfo->m_firstMemorized);
            platform::WriteLE32(pOut + nAt + 12, level.pInfo->m_memorizedCount);
            nAt += MEMORIZATION_ENTRY_SIZE;
        }
        if (nMemorized != 0) {
            platform::WriteLE32(pOut + kCreFooterMemorizedOffset, nAt);
            platform::WriteLE32(pOut + kCreFooterMemorizedCount, nMemorized);
        }
        uint32_t nCopied = 0;
        for (const CreMemorizationLevel& level : levels) {
            if (level.pInfo == nullptr)
                continue;
            for (POSITION pos = level.pList->GetHeadPosition(); pos != nullptr;) {
                const CMemorizedSpell* pSpell = level.pList->GetNext(pos);
                pSpell->m_resRef.CopyTo(pOut + nAt);
                platform::WriteLE32(pOut + nAt + 8, pSpell->m_flags);
                nAt += MEMORIZED_SPELL_ENTRY_SIZE;
                ++nCopied;
            }
        }
        DK_ASSERT(nCopied == nMemorized);
    }
    // The item-slot table, always; the items.
    platform::WriteLE32(pOut + kCreFooterSlotTableOffset, nAt);
    for (uint16_t nEntry : slotTable) {
        platform::WriteLE16(pOut + nAt, nEntry);
        nAt += 2;
    }
    if (nItems != 0) {
        platform::WriteLE32(pOut + kCreFooterItemOffset, nAt);
        platform::WriteLE32(pOut + kCreFooterItemCount, nItems);
        std::memcpy(pOut + nAt, pItems, static_cast<size_t>(nItems) * CGameSpriteEquipment::ITEM_ENTRY_SIZE);
        nAt += nItems * CGameSpriteEquipment::ITEM_ENTRY_SIZE;
    }
    if (nEffects != 0) {
        platform::WriteLE32(pOut + kCreFooterEffectOffset, nAt);
        platform::WriteLE32(pOut + kCreFooterEffectCount, nEffects);
        std::memcpy(pOut + nAt, pEffects, static_cast<size_t>(nEffects) * EFFECT_ENTRY_SIZE);
        nAt += nEffects * EFFECT_ENTRY_SIZE;
    }

    // The creature's own values in the base block, then the block itself.
    platform::WriteLE32(m_baseStats + (OFS_INSIDE_TRIGGER - BASE_STATS_OFFSET), static_cast<uint32_t>(m_insideTrigger));
    BYTE* pWards = m_baseStats + (OFS_WARD_GROUPS - BASE_STATS_OFFSET);
    platform::WriteLE16(pWards, m_wardGroup0);
    pWards[2] = m_wardGroup1;
    pWards[3] = m_wardGroup2;
    pWards[4] = m_wardGroup3;
    pWards[5] = m_wardGroup4;
    platform::WriteLE16(pWards + 6, m_wardGroup7);
    if (nVisualBytes != 0) {
        platform::WriteLE32(m_baseStats + (OFS_ATTACHED_EFFECTS_OFFSET - BASE_STATS_OFFSET), nAt);
        platform::WriteLE32(m_baseStats + (OFS_ATTACHED_EFFECTS_SIZE - BASE_STATS_OFFSET), nVisualBytes);
        std::memcpy(pOut + nAt, pVisuals, nVisualBytes);
        nAt += nVisualBytes;
    } else {
        platform::WriteLE32(m_baseStats + (OFS_ATTACHED_EFFECTS_SIZE - BASE_STATS_OFFSET), 0);
    }
    std::memcpy(pOut + BASE_STATS_OFFSET, m_baseStats, BASE_STATS_SIZE);
    DK_ASSERT(nAt == nTotal);

    delete[] pEffects;
    delete[] pItems;
    delete[] pVisuals;
    *ppData = pOut;
    *pSize = nTotal;

    platform::WriteLE16(pMaxHitPoints, static_cast<uint16_t>(platform::ReadLE16(pMaxHitPoints) + m_conHitPointBonus));
    m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(m_derivedStats.m_maxHitPoints + m_conHitPointBonus);
}

// The footer's identity: the stored selector, with the general kind the
// creature keeps (a dead creature reads as kind 3 but is written as it was).
void CGameSprite::WriteFileFooter(BYTE* pOut)
{
    pOut[kCreFooterTeam] = m_startTypeAI.m_team;
    pOut[kCreFooterFaction] = m_startTypeAI.m_faction;
    pOut[kCreFooterAllegiance] = m_startTypeAI.m_allegiance;
    pOut[kCreFooterGeneral] = m_baseTypeAI.m_general;
    pOut[kCreFooterRace] = m_startTypeAI.m_race;
    pOut[kCreFooterClass] = m_startTypeAI.GetClass();
    pOut[kCreFooterSpecific] = m_startTypeAI.m_specific;
    pOut[kCreFooterGender] = m_startTypeAI.m_gender;
    for (int i = 0; i < CAIObjectType::SPECIAL_CASE_COUNT; ++i)
        pOut[kCreFooterSpecial + i] = m_startTypeAI.GetSpecialCase(i);
    pOut[kCreFooterAlignment] = m_startTypeAI.m_alignment;
    platform::WriteLE32(pOut + kCreFooterObjectId, static_cast<uint32_t>(m_startTypeAI.m_instanceId));
    std::memcpy(pOut + kCreFooterScriptName, m_scriptName, kCreScriptNameSize);
    m_dialog.CopyTo(pOut + kCreFooterDialog);
}

// ---- The creature resource holder ----

CCreatureResourceHolder::CCreatureResourceHolder(const CResourceName& name) : m_name(name)
{
    if (g_pDravek == nullptr || m_name.IsEmpty())
        return;
    m_pResource = static_cast<CCreResource*>(g_pDravek->m_dimm.GetResourceObject(m_name, 1009));
    if (m_pResource != nullptr) {
        m_pResource->Request();
        m_requested = TRUE;
    }
}

CCreatureResourceHolder::~CCreatureResourceHolder()
{
    if (m_name.IsEmpty() || m_pResource == nullptr)
        return;
    if (m_requested)
        m_pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
    m_pResource = nullptr;
}

// The typed demand checks the signature; a failed demand is still balanced
// by the creator's Release.
BYTE* CCreatureResourceHolder::Demand()
{
    return m_pResource != nullptr ? static_cast<BYTE*>(m_pResource->Demand()) : nullptr;
}

uint32_t CCreatureResourceHolder::GetDataSize()
{
    if (m_pResource == nullptr)
        return 0;
    const uint32_t nSize = m_pResource->Demand() != nullptr ? m_pResource->GetSize() : 0;
    m_pResource->Release();
    return nSize;
}

void CCreatureResourceHolder::Release()
{
    if (m_pResource != nullptr)
        m_pResource->Release();
}
