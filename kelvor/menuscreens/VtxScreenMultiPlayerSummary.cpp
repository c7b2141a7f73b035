// The character summary of the multiplayer session screen (panel 8): a
// read-only text view of the character in one character slot, written once
// when the panel opens. Text area 2 holds the identity, the classes and the
// abilities; text area 3 the thief skills, the gold, the carried items and
// the known spells.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CMultiplayerSettings.h"
#include "resource/DkTlkTbl.h"
#include "script/CAIObjectType.h"
#include "util/ByteOrder.h"

namespace mpsummary {

// Turns one stored character into lines of text. RefreshSummaryPanel empties both areas, resolves
// m_summarySlot to a creature id, holds a share on that creature while it writes, and gives the
// share back at the end. Values come partly from the raw record bytes, read by creature-file
// offset, and partly from the rule tables and derived stats. Class ids choose which thief skills
// and spell lists appear. For the class part it hands over to DisplayClassLines, which splits the
// class into components and has DisplayClassLevelLine write one line for each.
constexpr DWORD kNoText = 0xFFFFFFFF;
// The thief-skill bytes of the record, in record order: lock picking,
// stealth, find traps, pick pockets.
constexpr uint32_t kThiefSkills = CGameSprite::OFS_LORE + 1;
constexpr int32_t kThiefSkillCount = 4;
// Indexed by record position, not by display order: a shown value of 1 picks label 4212 and also
// the skill byte at position 1.
constexpr int32_t kSkillLabels[kThiefSkillCount] = {4211, 4212, 4213, 4214};
// The summary lists the ability bytes after strength and its extra
// strength in this order (dexterity, constitution, intelligence, wisdom,
// charisma).
constexpr uint32_t kAbilityOrder[] = {4, 5, 2, 3, 6};
// Levels count from zero, so the spell loop runs from 0 to 8.
constexpr int32_t kSpellLevels = 9;

// A field of the creature's record by its creature-file offset.
uint32_t Record32(const CGameSprite& creature, uint32_t nFileOffset)
{
    // m_baseStats begins at BASE_STATS_OFFSET of the creature file, hence the subtraction. It is
    // unsigned and unchecked: an offset below BASE_STATS_OFFSET would wrap and read far outside
    // the record.
    return platform::ReadLE32(creature.m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET));
}
uint8_t Record8(const CGameSprite& creature, uint32_t nFileOffset)
{
    return creature.m_baseStats[nFileOffset - CGameSprite::BASE_STATS_OFFSET];
}

// Gate for the class tables below; callers test it first because those tables also give an answer
// for ids outside 1 to 18.
BOOL IsClassId(uint8_t nClass)
{
    return nClass >= 1 && nClass <= 18;
}

BOOL HasMageSpells(uint8_t nClass)
{
    switch (nClass) {
    case 1: case 5: case 7: case 10: case 13: case 14: case 17:
        return TRUE;
    default:
        return FALSE;
    }
}

// Lists the classes without priest spells, the reverse of HasMageSpells. An id outside the valid
// range, such as 0, therefore falls to the default and yields TRUE, so IsClassId has to be checked
// beforehand.
BOOL HasPriestSpells(uint8_t nClass)
{
    switch (nClass) {
    case 1: case 2: case 4: case 5: case 7: case 9: case 10: case 13:
        return FALSE;
    default:
        return TRUE;
    }
}

// Which thief-skill bytes (record order) a class shows, in the order shown;
// none for a class without thief skills.
int32_t ThiefSkillsShown(uint8_t nClass, int32_t (&skills)[kThiefSkillCount])
{
    // Only as many entries as the returned count are written; the caller must not read past it.
    // Class 4 gives positions 1, 2, 3, 0, so the first record byte is shown last, while class 5
    // gives position 3 alone.
    switch (nClass) {
    case 4: case 9: case 10: case 13: case 15:
        skills[0] = 1;
        skills[1] = 2;
        skills[2] = 3;
        skills[3] = 0;
        return 4;
    case 5:
        skills[0] = 3;
        return 1;
    case 12: case 18:
        skills[0] = 1;
        return 1;
    default:
        return 0;
    }
}

using KnownSpellOf = CKnownSpell* (CGameSprite::*)(int32_t, int32_t);

} // namespace mpsummary

void CVtxScreenMultiPlayer::RefreshSummaryPanel(CUILayoutPanel* pPanel)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && pPanel != nullptr);
    if (pGame == nullptr || pPanel == nullptr)
        return;
    // The cast gives null for a missing control as well as for one of another type, so the single
    // test below covers both cases.
    auto* pIdentity = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(SummaryArea1));
    auto* pDetails = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(SummaryArea2));
    DK_ASSERT(pIdentity != nullptr && pDetails != nullptr);
    if (pIdentity == nullptr || pDetails == nullptr)
        return;
    // Cleared ahead of the checks that follow, so that each early return leaves empty areas and
    // not the text of the character shown before.
    pIdentity->RemoveAll();
    pDetails->RemoveAll();

    CMultiplayerSettings& settings = *pGame->GetMultiplayerSettings();
    if (settings.joinedFlag != 0)
        return;
    // The range test comes first because the slot number is then used to look up the status; it
    // also makes the narrowing to int16_t below harmless.
    if (m_summarySlot < 0 || m_summarySlot >= kSlotCount || settings.GetCharacterStatus(m_summarySlot) != 1)
        return;
    const int32_t nId = pGame->GetCharacterSlot(static_cast<int16_t>(m_summarySlot));
    if (nId == -1)
        return;
    // From here to ReleaseShare at the end there is no return. One added in between would have to
    // release the share itself.
    CGameSprite* pCreature = vtxgame::ShareCreature(nId);
    if (pCreature == nullptr)
        return;
    CGameSprite& creature = *pCreature;
    CRuleTables& rules = pGame->m_ruleTables;
    const CAIObjectType& selector = creature.m_baseTypeAI;
    const CString sLabel = FetchString(mpsummary::kNoText);
    // Points into sLabel's buffer, so sLabel must stay alive and unchanged while the lines are
    // written.
    const char* szLabel = sLabel;
    CString sValue;

    // Identity, classes and abilities.
    const DWORD nName = mpsummary::Record32(creature, CGameSprite::OFS_NAME);
    // A name reference of 0xFFFFFFFF means the record has no text number, and the name comes from
    // the creature itself.
    sValue = nName == mpsummary::kNoText ? creature.GetName() : FetchString(nName);
    DisplayText(pIdentity, "%s: %s", szLabel, static_cast<LPCSTR>(sValue));
    rules.GetGenderText(selector.m_gender, sValue);
    DisplayText(pIdentity, "%s: %s", szLabel, static_cast<LPCSTR>(sValue));
    rules.GetRaceText(selector.m_race, sValue);
    DisplayText(pIdentity, "%s: %s", szLabel, static_cast<LPCSTR>(sValue));
    rules.GetAlignmentText(selector.m_alignment, sValue);
    DisplayText(pIdentity, "%s: %s", szLabel, static_cast<LPCSTR>(sValue));
    DisplayText(pIdentity, "%s", "");
    DisplayClassLines(pIdentity, pCreature);
    DisplayText(pIdentity, "%s", "");
    const uint8_t nStrength = mpsummary::Record8(creature, CGameSprite::OFS_STRENGTH);
    const uint8_t nExtra = mpsummary::Record8(creature, CGameSprite::OFS_STRENGTH_EXTRA);
    // The extra value counts only at strength 18 and is printed as two digits: 5 gives 18/05, and
    // 100 gives 18/00 through the remainder. Strength 18 with no extra prints plain 18.
    if (nStrength == 18 && nExtra != 0)
        DisplayText(pIdentity, "%s: %d/%02d", szLabel, 18, nExtra % 100);
    else
        DisplayText(pIdentity, "%s: %d", szLabel, nStrength);
    for (uint32_t nPosition : mpsummary::kAbilityOrder)
        DisplayText(pIdentity, "%s: %d", szLabel,
                    mpsummary::Record8(creature, CGameSprite::OFS_STRENGTH + nPosition));

    // Thief skills, with the racial and dexterity modifiers.
    const uint8_t nClass = selector.m_class;
    DK_ASSERT(mpsummary::IsClassId(nClass));
    if (mpsummary::IsClassId(nClass)) {
        // The modifiers are applied to this local copy, which leaves the creature's record with
        // its unmodified values.
        int8_t skills[mpsummary::kThiefSkillCount];
        for (int32_t i = 0; i < mpsummary::kThiefSkillCount; ++i)
            skills[i] = static_cast<int8_t>(mpsummary::Record8(creature, mpsummary::kThiefSkills + i));
        // The arguments are not in record order: positions 3, 0, 2, 1 are passed. All four have
        // the same type, so the compiler would not notice a swap.
        rules.ApplyThiefSkillModifiers(selector, creature.GetDerivedStats(), skills[3], skills[0], skills[2],
                                       skills[1]);
        int32_t shown[mpsummary::kThiefSkillCount] = {};
        const int32_t nShown = mpsummary::ThiefSkillsShown(nClass, shown);
        if (nShown > 0)
            DisplayText(pDetails, "%s", static_cast<LPCSTR>(FetchString(kThiefHeading)));
        for (int32_t i = 0; i < nShown; ++i)
            DisplayText(pDetails, "%s: %d%%", static_cast<LPCSTR>(FetchString(mpsummary::kSkillLabels[shown[i]])),
                        skills[shown[i]]);
    }

    // The gold the character carries.
    DisplayText(pDetails, "%s", "");
    DisplayText(pDetails, "%s", static_cast<LPCSTR>(FetchString(kValueHeading)));
    DisplayText(pDetails, "%s", "");
    DisplayText(pDetails, "%s", szLabel);
    DisplayText(pDetails, "%s: %d", szLabel,
                static_cast<int32_t>(mpsummary::Record32(creature, CGameSprite::OFS_GOLD)));

    // Items; the default weapon's slot is not the character's own.
    for (int32_t nSlot = 0; nSlot < CGameSpriteEquipment::NUM_SLOTS; ++nSlot) {
        if (nSlot == CGameSpriteEquipment::SLOT_DEFAULT_WEAPON)
            continue;
        if (CItem* pItem = creature.m_equipment.m_items[nSlot])
            DisplayText(pDetails, "%s", static_cast<LPCSTR>(FetchString(pItem->GetName())));
    }

    // Known spells: a heading when the first entry of level 0 is there, then
    // one line per entry whose spell resource exists.
    auto showSpells = [&](mpsummary::KnownSpellOf pfnKnown) {
        // The accessor is passed as a member pointer, so mage and priest spells share this one
        // routine.
        if ((creature.*pfnKnown)(0, 0) != nullptr) {
            DisplayText(pDetails, "%s", "");
            DisplayText(pDetails, "%s", szLabel);
        }
        for (int32_t nLevel = 0; nLevel < mpsummary::kSpellLevels; ++nLevel)
            for (int32_t n = 0;; ++n) {
                // No count is kept: the index rises until the accessor returns null, which ends
                // this level only, and the next level starts again at entry 0.
                CKnownSpell* pKnown = (creature.*pfnKnown)(nLevel, n);
                if (pKnown == nullptr)
                    break;
                CSpell spell(pKnown->m_resRef);
                // Skips just this entry. Release is owed only after a successful Demand, and the
                // name is read between the two.
                if (spell.m_pResource == nullptr || !spell.Demand())
                    continue;
                DisplayText(pDetails, "%s", static_cast<LPCSTR>(FetchString(spell.GetName())));
                spell.Release();
            }
    };
    // The two tests are independent: classes 14 and 17 pass both and list mage spells before
    // priest spells, while 2, 4 and 9 pass neither.
    if (mpsummary::IsClassId(nClass) && mpsummary::HasMageSpells(nClass))
        showSpells(&CGameSprite::GetKnownMageSpell);
    if (mpsummary::IsClassId(nClass) && mpsummary::HasPriestSpells(nClass))
        showSpells(&CGameSprite::GetKnownPriestSpell);

    // Done after the last line is added, so both areas open at their beginning however long the
    // text is.
    pIdentity->SetTopLine(pIdentity->GetLinePosition(0));
    pDetails->SetTopLine(pDetails->GetLinePosition(0));
    vtxgame::ReleaseShare(nId);
}

void CVtxScreenMultiPlayer::DisplayClassLines(CUIControlTextArea* pArea, CGameSprite* pCreature)
{
    DK_ASSERT(pArea != nullptr && pCreature != nullptr);
    if (pArea == nullptr || pCreature == nullptr)
        return;
    // Class lines use m_typeAI, whereas the caller takes gender, race, alignment and the
    // thief-skill class from m_baseTypeAI.
    CAIObjectType& selector = pCreature->m_typeAI;
    CComputedStats& stats = pCreature->GetDerivedStats();
    // The record's flag word, which also serves as the kit value of the
    // class text.
    const uint32_t nFlags = mpsummary::Record32(*pCreature, CGameSprite::OFS_FLAGS);
    const uint8_t nClass = selector.GetClass();
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    selector.GetClassPair(nFirst, nSecond);
    // Two different classes in the pair get a line each, in pair order, and the component table is
    // not consulted. Equal values fall through to the table.
    if (nFirst != nSecond) {
        DisplayClassLevelLine(pArea, selector, nFlags, stats, nFirst, nSecond, nFirst, nFlags);
        DisplayClassLevelLine(pArea, selector, nFlags, stats, nFirst, nSecond, nSecond, nFlags);
        return;
    }
    DK_ASSERT(mpsummary::IsClassId(nClass));
    if (!mpsummary::IsClassId(nClass))
        return;
    // The component list ends with a zero byte, so a class with several components yields one line
    // for each.
    for (const uint8_t* pPart = GetClassComponents(nClass); *pPart != 0; ++pPart)
        DisplayClassLevelLine(pArea, selector, nFlags, stats, nFirst, nSecond, *pPart, nFlags);
}

void CVtxScreenMultiPlayer::DisplayClassLevelLine(CUIControlTextArea* pArea, CAIObjectType& cSelector,
                                                  uint32_t /*nFlags*/, CComputedStats& cStats, uint8_t /*nFirst*/,
                                                  uint8_t /*nSecond*/, uint8_t nClass, uint32_t nKitValue)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pArea != nullptr && pGame != nullptr);
    if (pArea == nullptr || pGame == nullptr)
        return;
    // Needs both the creature's whole class and the component asked about, since the level wanted
    // is that of the single component.
    const int32_t nLevel = cStats.GetClassLevel(cSelector.GetClass(), nClass);
    CString sClass;
    // Only the low 16 bits of the flag word are passed on: 0x00024000 would arrive as 0x4000.
    pGame->m_ruleTables.GetClassText(nClass, static_cast<uint16_t>(nKitValue), sClass);
    CString sLevel;
    sLevel.Format("%d", nLevel);
    CTalkTable& talk = g_pKelvorDravek->m_cTlkTable;
    // The tokens live in the shared talk table and are not passed to FetchString, so both must be
    // set before the text is fetched. Each call overwrites the values of the line before.
    talk.m_tokens.SetAt("CLASS", sClass);
    talk.m_tokens.SetAt("LEVEL", sLevel);
    DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(mpsummary::kNoText)));
}
