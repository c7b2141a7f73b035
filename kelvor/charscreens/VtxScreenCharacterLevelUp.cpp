/*
 * Runs the level-up pop-up of the character screen, from the gains of a new level to Done or
 * Cancel. InitLevelUp snapshots the creature, raises its levels from experience and writes the new
 * values onto it, while gains that a snapshot can't undo collect in m_levelUpGains.
 * RefreshLevelUpPopup then shows the state and switches the buttons. OnLevelUpDone passes the
 * collected gains to GiveLevelUpGains, and OnLevelUpCancel copies the snapshots back and drops the
 * gains. The namespace holds the header offsets, control ids and gain tables these methods share,
 * and the hit point rolls outlive both ways of closing.
 */
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CRuleTables.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "script/CAIObjectType.h"
#include "sound/SoundObject.h"
#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace levelup {

// Offsets within the creature's base block (creature-file offset - 8).
constexpr uint32_t kName = 0x00;
// Hit points and their maximum are 16-bit values, low byte first. The current value is read as
// signed, the maximum as unsigned.
constexpr uint32_t kHitPoints = 0x1C;
constexpr uint32_t kMaxHitPoints = 0x1E;
constexpr uint32_t kThac0 = 0x4A;
// Five consecutive bytes, addressed as kFirstSave + i. kSaveLabels and kSaveColumns follow the
// same order, so a change to one of the three must be made in all.
constexpr uint32_t kFirstSave = 0x4C; // death, wands, polymorph, breath, spell
constexpr uint32_t kLore = 0x5E;
constexpr uint32_t kOpenLocks = 0x5F;
constexpr uint32_t kStealth = 0x60;
constexpr uint32_t kFindTraps = 0x61;
constexpr uint32_t kPickPockets = 0x62;
// Three consecutive bytes, one for each of m_level1 to m_level3.
constexpr uint32_t kFirstLevel = 0x22C;
constexpr uint32_t kConstitution = 0x235;
constexpr uint32_t kForm = 0x237;
constexpr uint32_t kKit = 0x23E;

// The level-up pop-up's controls.
constexpr uint32_t kDoneButton = 0;
constexpr uint32_t kTextArea = 3;
// RefreshLevelUpPopup walks the ids from here to kLastSkillButton without a gap and expects a push
// button at each.
constexpr uint32_t kFirstSkillButton = 16;
constexpr uint32_t kLastSkillButton = 23;
constexpr uint32_t kNameLabel = 0x10000000;
constexpr uint32_t kClassLabel = 0x10000001;
constexpr uint32_t kSkillPointsLabel = 0x10000006;
constexpr uint32_t kStealthLabel = 0x10000008;
constexpr uint32_t kFindTrapsLabel = 0x1000000A;
constexpr uint32_t kPickPocketsLabel = 0x1000000C;
constexpr uint32_t kOpenLocksLabel = 0x1000000E;
constexpr uint32_t kSaveLabels[5] = {0x10000019, 0x1000001B, 0x1000001D, 0x1000001F, 0x10000021};
constexpr uint32_t kArmorLabel = 0x10000023;
constexpr uint32_t kHitPointsLabel = 0x10000025;
constexpr uint32_t kMaxHitPointsLabel = 0x10000027;

// Talk-table texts of the gains.
constexpr DWORD kHitPointsText = 38713;
constexpr DWORD kAbilityPointsText = 38714;
constexpr DWORD kProficiencyText = 38715;
constexpr DWORD kSkillPointsText = 38716;
constexpr DWORD kMageSpellsText = 38717;
constexpr DWORD kThac0Text = 38718;
constexpr DWORD kSavesText = 38719;
constexpr DWORD kPriestSpellsText = 38720;
constexpr DWORD kConstitutionText = 38727;
constexpr DWORD kWeaponText = 39437;
constexpr DWORD kExtraHitPointsText = 39438;
constexpr DWORD kLoreText = 39439;

// Column names for the saving throw lookup, in the order of the header bytes from kFirstSave.
constexpr const char* kSaveColumns[5] = {"DEATH", "WANDS", "POLY", "BREATH", "SPELL"};
// Top of the bare skill value in the header. Race and dexterity modifiers may lift the shown value
// above it, up to kSkillWithModifierTop.
constexpr int32_t kSkillTop = 100;
constexpr int32_t kSkillWithModifierTop = 125;
constexpr int32_t kSkillPointsPerLevel = 20;
constexpr int32_t kLoreTop = 100;
constexpr int32_t kProficiencySlots = 6;

// The companions' extra weapon skill: one more level in the slot for each
// threshold the first class level reaches.
struct CompanionGain {
    // Compared with the result of GetCompanionIndex for the creature's script name.
    int32_t companion;
    // Levels of m_level1 that each give one more proficiency level when they are crossed.
    int32_t thresholds[3];
    // Proficiency slot that is raised, below kProficiencySlots.
    int32_t slot;
    DWORD label;
};
// For companion 1, a rise from level 7 to 8 crosses one threshold and gives +1 in slot 0; a rise
// from 7 to 11 crosses 8 and 11 and gives +2.
constexpr CompanionGain kCompanionGains[] = {
    {1, {5, 8, 11}, 0, 64190},
    {6, {5, 8, 11}, 0, 64190},
    {7, {5, 8, 11}, 1, 64187},
    {4, {8, 11, 13}, 5, 64180},
    {5, {11, 14, 17}, 3, 63623},
};
constexpr int32_t kWeaponCompanion = 7;
constexpr int32_t kLoreCompanion = 3;

// The weapon that grows with its companion: an item "<form><stem><stage>",
// and the two sounds of its change.
struct CompanionWeapon {
    // Indexed by the form number from CheckCompanionWeaponUpgrade, so the order is S, L, M and not
    // by size.
    char formLetters[3];
    const char* stem;
    // Indexed by stage; the first stage has no suffix.
    const char* stageSuffixes[3];
    const char* sounds[2];
};
// Form 2 at stage 1 gives 'M', "GCLAW" and "2", which makes the item name "MGCLAW2".
constexpr CompanionWeapon kCompanionWeapon = {{'S', 'L', 'M'}, "GCLAW", {"", "2", "3"}, {"GCLAWUP1", "GCLAWUP2"}};

// The specialisations of the main character by class: the "Specialist"
// value of each stage and the effects (opcode, parameter, text) it gives.
struct SpecialistEffect {
    uint16_t opcode;
    int32_t param1;
    DWORD text;
};
struct SpecialistStage {
    // Written to the "Specialist" variable by Done. A later level-up compares it with
    // stageOne.value to tell whether this class took the first stage.
    int32_t value;
    SpecialistEffect effects[2];
    // Number of entries of effects in use; the rest are zero-filled and must not be applied.
    int32_t effectCount;
};
struct SpecialistClass {
    uint8_t classId;
    SpecialistStage stageOne;
    // Given at the second threshold when the story value still equals this class's stageOne.value.
    SpecialistStage stageTwo;
    // Given at the second threshold when the story value is anything else, for instance the first
    // stage of another class. It has fewer effects and skips the extra hit points or lore.
    SpecialistStage lateStageTwo;
};
// The values differ between all classes and stages, so one number names both. A fighter goes from
// 1 to 4, or straight to 7 if the variable doesn't hold 1 when level 12 is reached.
constexpr SpecialistClass kSpecialists[] = {
    {CComputedStats::CLASS_FIGHTER,
     {1, {{CGameEffect::OPCODE_STR, 1, 41274}}, 1},
     {4, {{CGameEffect::OPCODE_STR, 1, 41274}, {CGameEffect::OPCODE_CON, 1, 41273}}, 2},
     {7, {{CGameEffect::OPCODE_STR, 1, 41274}}, 1}},
    {CComputedStats::CLASS_MAGE,
     {3, {{CGameEffect::OPCODE_INT, 1, 39440}}, 1},
     {6, {{CGameEffect::OPCODE_INT, 2, 39440}, {CGameEffect::OPCODE_WIS, 1, 41271}}, 2},
     {9, {{CGameEffect::OPCODE_INT, 2, 39440}}, 1}},
    {CComputedStats::CLASS_THIEF,
     {2, {{CGameEffect::OPCODE_DEX, 1, 41276}}, 1},
     {5, {{CGameEffect::OPCODE_DEX, 2, 41276}, {CGameEffect::OPCODE_LUCK, 1, 41272}}, 2},
     {8, {{CGameEffect::OPCODE_DEX, 1, 41276}}, 1}},
};
constexpr int32_t kFighterExtraHitPoints = 3;
constexpr int32_t kMageExtraLore = 5;
constexpr uint8_t kAnyClass = CComputedStats::CLASS_FIGHTER_MAGE_THIEF;
// A stage is reached only by crossing its level in this level-up, and only while the other two
// classes are still below it.
constexpr uint8_t kStageOneLevel = 7;
constexpr uint8_t kStageTwoLevel = 12;

using characterdata::Header16;
using characterdata::Header32;
using characterdata::HeaderSigned16;
using characterdata::HeaderByte;
using characterdata::SetHeader16;

// The "Specialist" story value; a game without it counts 0 and gets none.
CGameVariable* FindSpecialist()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetVariables()->FindVariable("Specialist") : nullptr;
}

int32_t ReadCellInt(const C2daTable& table, const char* szColumn, const CString& sRow)
{
    const CString sCell = table.GetAtByName(CString(szColumn), sRow);
    int32_t nValue = 0;
    // A cell without a leading number counts as 0. For the proficiency limit this means no room in
    // any slot, and so no points to assign.
    if (std::sscanf(static_cast<LPCSTR>(sCell), "%d", &nValue) != 1)
        return 0;
    return nValue;
}

// Number of thresholds t with old < t <= new.
int32_t ThresholdsCrossed(const int32_t (&thresholds)[3], int32_t nOld, int32_t nNew)
{
    // The lower bound is exclusive, so a threshold already reached is not paid again. With {5, 8,
    // 11}, a rise from 4 to 8 counts 5 and 8 and gives 2, while a rise from 5 to 8 gives 1.
    int32_t n = 0;
    for (int32_t t : thresholds)
        if (nOld < t && t <= nNew)
            ++n;
    return n;
}

// Each skill with its race and dexterity modifier, at most 125.
void SkillsWithModifiers(CVtxGame& game, CGameSprite& creature, int32_t (&skills)[4], int32_t (&modifiers)[4])
{
    // The order pick pockets, open locks, find traps, stealth is shared with m_thiefSkillStart,
    // the modifiers and the label list in RefreshLevelUpPopup.
    skills[0] = HeaderByte(creature, kPickPockets);
    skills[1] = HeaderByte(creature, kOpenLocks);
    skills[2] = HeaderByte(creature, kFindTraps);
    skills[3] = HeaderByte(creature, kStealth);
    // The modifiers stay in their own array because the callers need both: the bare skill for the
    // limit of 100 and for the comparison with the start value, the sum for the display and the
    // limit of 125.
    game.m_ruleTables.GetThiefSkillModifiers(creature.m_baseTypeAI, creature.GetDerivedStats(), modifiers[0],
                                             modifiers[1], modifiers[2], modifiers[3]);
}

} // namespace levelup

// Every gain goes onto the member at once, so that the pop-up shows the
// result; the snapshots let Cancel take it back. The gains that outlive the
// snapshots (spell slots, effects, story value, ability points, the queued
// weapon) are only noted here and given by Done.
void CVtxScreenCharacter::InitLevelUp(CGameSprite* pCreature)
{
    using namespace levelup;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && pCreature != nullptr);
    if (pGame == nullptr || pCreature == nullptr)
        return;
    CRuleTables& rules = pGame->m_ruleTables;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelLevelUp);
    DK_ASSERT(pPanel != nullptr);
    CUIControlTextArea* pArea =
        pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kTextArea)) : nullptr;
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;

    pArea->RemoveAll();
    // Gains noted for an earlier opening must not be given by this one's Done.
    m_levelUpGains = LevelUpGains();
    // Brings the derived statistics up to date before they are copied, so that both the snapshot
    // and oldStats start from current values.
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();

    // An earlier level-up must have let go of its snapshots by now. Overwriting a pending one
    // would make Cancel restore a state that already holds its gains.
    DK_ASSERT(m_headerSnapshot == nullptr && m_statsSnapshot == nullptr);
    m_headerSnapshot = std::make_unique<uint8_t[]>(CGameSprite::BASE_STATS_SIZE);
    std::memcpy(m_headerSnapshot.get(), pCreature->m_baseStats, CGameSprite::BASE_STATS_SIZE);
    m_statsSnapshot = std::make_unique<CComputedStats>();
    *m_statsSnapshot = pCreature->GetDerivedStats();
    // The bonus is a field of the creature outside the base block and the derived statistics, so
    // it needs its own copy.
    m_conBonusSnapshot = pCreature->m_conHitPointBonus;

    // This copy has to be made before SetLevelsFromExperience. newStats is a reference to the
    // creature's live statistics, so the old levels exist only here and in the snapshot from then
    // on, and the gains below are the difference between the two.
    CComputedStats oldStats;
    oldStats = pCreature->GetDerivedStats();
    CComputedStats& newStats = pCreature->GetDerivedStats();
    const CAIObjectType& classSelector = pCreature->m_baseTypeAI;
    rules.SetLevelsFromExperience(classSelector, newStats);

    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    classSelector.GetClassPair(nFirst, nSecond);
    // Applies to a creature with two different classes in its pair, once the first class has
    // passed the level of the second. It runs before the proficiencies are read as start values
    // below.
    if (nFirst != nSecond &&
        newStats.GetClassLevel(classSelector.m_class, nFirst) > newStats.GetClassLevel(classSelector.m_class, nSecond))
        pCreature->CommitAllProficiencies();

    // Highest level a proficiency slot may reach, looked up by the row of the first class of the
    // pair.
    m_highestProficiencyLevel = ReadCellInt(rules.ProfsMax, "OTHER_LEVELS", rules.GetClassKey(nFirst, kNoSchool));

    const CString sScript(pCreature->GetScriptName());
    const int32_t nCompanion = GetCompanionIndex(sScript);
    const bool bFirstLevelRose = newStats.m_level1 > oldStats.m_level1;
    if (bFirstLevelRose) {
        for (const CompanionGain& entry : kCompanionGains) {
            if (entry.companion != nCompanion)
                continue;
            const int32_t nGain = ThresholdsCrossed(entry.thresholds, oldStats.m_level1, newStats.m_level1);
            if (nGain > 0) {
                // Raised before the start values are taken below, so the gain counts as already
                // held and reduces the room left in that slot.
                pCreature->SetProficiency(entry.slot, pCreature->GetProficiency(entry.slot) + nGain);
                DisplayText(pArea, "+%d %s\n", nGain, static_cast<LPCSTR>(FetchString(entry.label)));
            }
        }
    }

    // Room is the sum of the levels still missing in the slots this member may use. With a limit
    // of 2 and allowed slots at 1 and 2 the room is 1, so a gain of 2 points is cut to 1. Without
    // the cut, points would remain that fit nowhere.
    int32_t nRoom = 0;
    for (int32_t nSlot = 0; nSlot < kProficiencySlots; ++nSlot) {
        m_startProficiencies[nSlot] = static_cast<uint8_t>(pCreature->GetProficiency(nSlot));
        if (rules.GetWeaponKindAllowed(sScript, nSlot) != 0)
            nRoom += std::max(0, m_highestProficiencyLevel - m_startProficiencies[nSlot]);
    }
    const int32_t nPrevious = m_proficiencyPointsToAssign;
    const int32_t nPoints = rules.GetProficiencySlotGain(classSelector, oldStats, newStats);
    m_proficiencyPointsToAssign = std::min(nRoom, nPoints);
    const bool bMainCharacter = newStats.m_perClassProgress == 1;
    if (bMainCharacter && m_proficiencyPointsToAssign > nPrevious) {
        DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kProficiencyText)));
        // The main character's points go into the creature's own pool, and the count to assign
        // here drops to 0 so that they are not handed out twice.
        pCreature->SetProficiencyPoints(pCreature->GetProficiencyPoints() + m_proficiencyPointsToAssign);
        m_proficiencyPointsToAssign = 0;
    }

    // Runs before the hit point and lore steps because it writes to the same header. Its extra hit
    // points and lore are then carried along by the sums below instead of being overwritten.
    if (bMainCharacter)
        ApplySpecialistGains(pArea, pCreature, pCreature->m_baseStats, newStats, oldStats);

    const int32_t nBaseConstitution = HeaderByte(*pCreature, kConstitution);
    bool bSaveImproved = false;
    for (int32_t i = 0; i < 5; ++i) {
        uint8_t& nSave = HeaderByte(*pCreature, kFirstSave + i);
        const int32_t nNew = rules.GetSavingThrow(classSelector, newStats, nBaseConstitution, CString(kSaveColumns[i]));
        // A lower saving throw is better. The new value is stored in any case, but one line of
        // text covers all five, and it appears only if at least one went down.
        if (nNew < nSave)
            bSaveImproved = true;
        nSave = static_cast<uint8_t>(nNew);
    }
    if (bSaveImproved)
        DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kSavesText)));

    const uint8_t nNewLevels[3] = {newStats.m_level1, newStats.m_level2, newStats.m_level3};
    int32_t nGain = 0;
    LevelUpRoll* pRoll = FindLevelUpRoll(pCreature->GetId(), FALSE);
    // Reopening the pop-up at the same three levels takes the noted gain again, so Cancel can't be
    // used to ask for another number. If one level differs, a new gain is fetched and replaces the
    // old one in the same entry.
    if (pRoll != nullptr && std::equal(std::begin(nNewLevels), std::end(nNewLevels), std::begin(pRoll->levels))) {
        nGain = pRoll->gain;
    } else {
        nGain = rules.GetHitPointGain(classSelector, oldStats, newStats, nBaseConstitution);
        // With TRUE the result is never null, so the entry can be written without a check.
        pRoll = FindLevelUpRoll(pCreature->GetId(), TRUE);
        std::copy(std::begin(nNewLevels), std::end(nNewLevels), std::begin(pRoll->levels));
        pRoll->gain = nGain;
    }
    uint8_t nCurrent = 0;
    uint8_t nPrevClass = 0;
    pCreature->GetAIType().GetClassPair(nCurrent, nPrevClass);
    // When both classes of the pair are the same, a level-up gives at least 1 hit point. The noted
    // roll keeps its raw value, so the minimum is applied again each time it is reused.
    if (nCurrent == nPrevClass && nGain < 1)
        nGain = 1;
    DisplayText(pArea, "%d %s\n", nGain, static_cast<LPCSTR>(FetchString(kHitPointsText)));

    const int32_t nConBonus = rules.GetConHitPointBonus(classSelector, newStats, newStats.m_constitution);
    // This is only the message. The header sums below add nGain without the constitution share.
    if (nConBonus > pCreature->m_conHitPointBonus)
        DisplayText(pArea, "%d %s\n", nConBonus - pCreature->m_conHitPointBonus,
                    static_cast<LPCSTR>(FetchString(kConstitutionText)));

    SetHeader16(*pCreature, kMaxHitPoints, static_cast<uint16_t>(Header16(*pCreature, kMaxHitPoints) + nGain));
    // Read as signed so that a current value below zero is raised correctly: -2 with a gain of 5
    // becomes 3.
    SetHeader16(*pCreature, kHitPoints, static_cast<uint16_t>(HeaderSigned16(*pCreature, kHitPoints) + nGain));

    const int32_t nThac0 = rules.GetThac0(classSelector, newStats);
    // Lower is better, as with the saves. The comparison must come before the next line overwrites
    // the old value.
    const bool bThac0Improved = nThac0 < HeaderByte(*pCreature, kThac0);
    HeaderByte(*pCreature, kThac0) = static_cast<uint8_t>(nThac0);
    if (bThac0Improved)
        DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kThac0Text)));

    bool bShown = false;
    for (int32_t nLevel = 1; nLevel <= CComputedStats::PRIEST_LEVELS; ++nLevel) {
        int32_t nWisdom = 0;
        const int32_t nOld = rules.GetMaxPriestSpells(classSelector, oldStats, nLevel, nWisdom);
        const int32_t nNew = rules.GetMaxPriestSpells(classSelector, newStats, nLevel, nWisdom);
        // Noted for each spell level, changed or not, because Done sets the full count and not a
        // difference. Spell level 1 is stored at index 0.
        m_levelUpGains.priestSlots[nLevel - 1] = nNew;
        if (nOld < nNew && !bShown) {
            DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kPriestSpellsText)));
            bShown = true;
        }
    }
    // Members who fail this test keep the default entries in mageSlots; GiveLevelUpGains sets only
    // counts of 0 or more.
    if (newStats.m_perClassProgress == 0 ||
        (newStats.m_perClassProgress == 1 && classSelector.m_class == CComputedStats::CLASS_MAGE)) {
        const uint16_t nKit = static_cast<uint16_t>(Header16(*pCreature, kKit));
        bShown = false;
        for (int32_t nLevel = 1; nLevel <= CComputedStats::MAGE_LEVELS; ++nLevel) {
            const int32_t nOld = rules.GetMaxMageSpells(classSelector, oldStats, nKit, nLevel);
            const int32_t nNew = rules.GetMaxMageSpells(classSelector, newStats, nKit, nLevel);
            m_levelUpGains.mageSlots[nLevel - 1] = nNew;
            if (nOld < nNew && !bShown) {
                DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kMageSpellsText)));
                bShown = true;
            }
        }
    }

    // The weapon check also notes the replacement in m_levelUpGains, so it must be called only
    // once the level is known to have risen.
    if (nCompanion == kWeaponCompanion && bFirstLevelRose &&
        CheckCompanionWeaponUpgrade(pCreature, oldStats, newStats) == 1) {
        DisplayText(pArea, "%s\n", static_cast<LPCSTR>(FetchString(kWeaponText)));
    } else if (nCompanion == kLoreCompanion && HeaderByte(*pCreature, kLore) < kLoreTop) {
        const int32_t nBonus = (newStats.m_level1 - oldStats.m_level1) * 5;
        DisplayText(pArea, "+%d %s", nBonus, static_cast<LPCSTR>(FetchString(kLoreText)));
        // Five lore for each level, cut at 100: 96 with one level gained becomes 100 and not 101.
        // The text still names the full bonus.
        HeaderByte(*pCreature, kLore) = static_cast<uint8_t>(std::min(kLoreTop, HeaderByte(*pCreature, kLore) + nBonus));
    }

    newStats.m_backstabMultiplier = static_cast<int16_t>(rules.GetBackstabMultiplier(classSelector, newStats));
    newStats.m_layOnHandsAmount = static_cast<int16_t>(rules.GetLayOnHandsAmount(classSelector, newStats));

    // Replaces the share of the old levels with that of the new ones and keeps what lies above it.
    // A lore of 30 with an old share of 12 and a new one of 15 gives 18 + 15 = 33. The floor of 0
    // covers a header value below the old share, and the result stops at 100.
    int32_t nLore = std::max(0, HeaderByte(*pCreature, kLore) - rules.GetLore(classSelector, oldStats));
    nLore = std::min(kLoreTop, nLore + rules.GetLore(classSelector, newStats));
    HeaderByte(*pCreature, kLore) = static_cast<uint8_t>(nLore);

    int32_t nSkillPoints = 0;
    const uint8_t nClass = classSelector.m_class;
    switch (nClass) {
    case CComputedStats::CLASS_THIEF:
    case CComputedStats::CLASS_FIGHTER_THIEF:
    case CComputedStats::CLASS_FIGHTER_MAGE_THIEF:
    case CComputedStats::CLASS_MAGE_THIEF:
    case CComputedStats::CLASS_CLERIC_THIEF: {
        int32_t nLacking = 0;
        // Points are limited to what the four skills can still take. With skills at 90, 95, 100
        // and 100 only 15 are lacking, so one level gives 15 points instead of 20.
        for (uint32_t nOffset : {kPickPockets, kOpenLocks, kFindTraps, kStealth})
            nLacking += std::max(0, kSkillTop - HeaderByte(*pCreature, nOffset));
        const int32_t nLevels = newStats.GetClassLevel(nClass, CComputedStats::CLASS_THIEF) -
                                oldStats.GetClassLevel(nClass, CComputedStats::CLASS_THIEF);
        nSkillPoints = std::min(nLacking, nLevels * kSkillPointsPerLevel);
        break;
    }
    case CComputedStats::CLASS_BARD: {
        int32_t nValue = HeaderByte(*pCreature, kPickPockets);
        // Bards and rangers get no points to spread. Their one skill is worked out from the level
        // and written straight to the header.
        rules.GetBardPickPockets(newStats.m_level1, nValue);
        HeaderByte(*pCreature, kPickPockets) = static_cast<uint8_t>(nValue);
        break;
    }
    case CComputedStats::CLASS_RANGER:
    case CComputedStats::CLASS_CLERIC_RANGER: {
        int32_t nValue = HeaderByte(*pCreature, kStealth);
        rules.GetRangerStealth(newStats.GetClassLevel(nClass, CComputedStats::CLASS_RANGER), nValue);
        HeaderByte(*pCreature, kStealth) = static_cast<uint8_t>(nValue);
        break;
    }
    default:
        DK_ASSERT(nClass != CComputedStats::CLASS_NONE && nClass <= CComputedStats::CLASS_CLERIC_RANGER);
        break;
    }
    m_thiefSkillPoints = nSkillPoints;
    if (nSkillPoints > 0)
        DisplayText(pArea, "%d %s\n", nSkillPoints, static_cast<LPCSTR>(FetchString(kSkillPointsText)));

    // Taken after the bard and ranger values are in place, so those automatic rises don't count as
    // points spent by the player.
    m_thiefSkillStart[0] = HeaderByte(*pCreature, kPickPockets);
    m_thiefSkillStart[1] = HeaderByte(*pCreature, kOpenLocks);
    m_thiefSkillStart[2] = HeaderByte(*pCreature, kFindTraps);
    m_thiefSkillStart[3] = HeaderByte(*pCreature, kStealth);

    // The level bytes go in before the statistics pass that follows, together with the other
    // header changes, so that the pass works on the finished header.
    for (int32_t i = 0; i < 3; ++i)
        HeaderByte(*pCreature, kFirstLevel + static_cast<uint32_t>(i)) = nNewLevels[i];
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();
    pGame->UpdateActionBarForSelection();
}

void CVtxScreenCharacter::RefreshLevelUpPopup(CGameSprite* pCreature)
{
    using namespace levelup;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && pCreature != nullptr);
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelLevelUp);
    DK_ASSERT(pPanel != nullptr);
    if (pGame == nullptr || pCreature == nullptr || pPanel == nullptr)
        return;
    CComputedStats& stats = pCreature->GetDerivedStats();
    const CAIObjectType& record = pCreature->GetAIType();

    // The current hit points come from the header and the maximum from the derived statistics.
    SetLabelText(pPanel, kHitPointsLabel, "%d", HeaderSigned16(*pCreature, kHitPoints));
    SetLabelText(pPanel, kMaxHitPointsLabel, "%d", static_cast<int32_t>(stats.m_maxHitPoints));
    SetLabelText(pPanel, kArmorLabel, "%d", static_cast<int32_t>(stats.m_armorClass));
    CString sClass;
    pGame->m_ruleTables.GetClassText(record.m_class, static_cast<uint16_t>(Header16(*pCreature, kKit)), sClass);
    SetLabelText(pPanel, kClassLabel, "%s", static_cast<LPCSTR>(sClass));
    const DWORD nName = Header32(*pCreature, kName);
    // 0xFFFFFFFF marks a creature without a talk-table name; its own name string is used then.
    const CString sName = nName == 0xFFFFFFFF ? pCreature->GetName() : FetchString(nName);
    SetLabelText(pPanel, kNameLabel, "%s", static_cast<LPCSTR>(sName));

    const int32_t nSaves[5] = {stats.m_saveVsDeath, stats.m_saveVsWands, stats.m_saveVsPoly, stats.m_saveVsBreath,
                               stats.m_saveVsSpell};
    for (int32_t i = 0; i < 5; ++i)
        SetComparedLabel(pPanel, kSaveLabels[i], static_cast<int8_t>(HeaderByte(*pCreature, kFirstSave + i)), nSaves[i]);

    SetLabelText(pPanel, kSkillPointsLabel, "%d", m_thiefSkillPoints);

    // Pick pockets, open locks, find traps, stealth.
    int32_t nSkills[4] = {};
    int32_t nModifiers[4] = {};
    SkillsWithModifiers(*pGame, *pCreature, nSkills, nModifiers);
    // Skills the class doesn't use show 0%, whatever the header holds. A thief class shows all
    // four, a ranger only stealth, a bard only pick pockets.
    bool bShown[4] = {};
    if (record.IsOfClass(CComputedStats::CLASS_THIEF, TRUE))
        std::fill(std::begin(bShown), std::end(bShown), true);
    else if (record.m_class == CComputedStats::CLASS_RANGER)
        bShown[3] = true;
    else if (record.m_class == CComputedStats::CLASS_BARD)
        bShown[0] = true;
    const uint32_t nLabels[4] = {kPickPocketsLabel, kOpenLocksLabel, kFindTrapsLabel, kStealthLabel};
    for (int32_t i = 0; i < 4; ++i) {
        // A skill of 95 with a modifier of 40 shows 125%, not 135%.
        const int32_t nValue = bShown[i] ? std::min(kSkillWithModifierTop, nSkills[i] + nModifiers[i]) : 0;
        SetLabelText(pPanel, nLabels[i], "%d%%", nValue);
    }

    // The buttons stay enabled after the last point is spent as long as a skill differs from its
    // start value; otherwise the player could no longer take a point back.
    bool bChanged = m_thiefSkillPoints > 0;
    for (int32_t i = 0; i < 4; ++i)
        bChanged = bChanged || nSkills[i] != m_thiefSkillStart[i];
    for (uint32_t nId = kFirstSkillButton; nId <= kLastSkillButton; ++nId) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId));
        DK_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetEnabled(bChanged ? TRUE : FALSE);
    }
    auto* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kDoneButton));
    DK_ASSERT(pDone != nullptr);
    if (pDone != nullptr)
        pDone->SetEnabled(IsPopupDoneEnabled(pCreature));
}

// With points left, Done waits until no skill can take one more: each is at
// the top, or its modifier already carries it to the top with modifier.
BOOL CVtxScreenCharacter::IsLevelUpDoneEnabled(CGameSprite* pCreature)
{
    using namespace levelup;
    // Without points there is nothing to wait for, so the creature isn't looked at.
    if (m_thiefSkillPoints <= 0)
        return 1;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && pCreature != nullptr);
    if (pGame == nullptr || pCreature == nullptr)
        return 0;
    int32_t nSkills[4] = {};
    int32_t nModifiers[4] = {};
    SkillsWithModifiers(*pGame, *pCreature, nSkills, nModifiers);
    for (int32_t i = 0; i < 4; ++i)
        if (nSkills[i] < kSkillTop && nSkills[i] + nModifiers[i] < kSkillWithModifierTop)
            return 0;
    return 1;
}

void CVtxScreenCharacter::OnLevelUpDone(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    const CAIObjectType& record = pCreature->GetAIType();
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    record.GetClassPair(nFirst, nSecond);
    const int32_t nStatus =
        GetClassChangeEquipmentStatus(record.m_class, nFirst, nSecond, record.IsOfClass(nSecond, TRUE));
    // Any status outside 0 to 2 stops here, before gains are given or snapshots touched, so the
    // level-up is still pending and can be cancelled.
    if (nStatus < 0 || nStatus > 2)
        return;
    // The gains come first: the ability points they add are what the test of m_unallocatedPoints
    // below looks at.
    GiveLevelUpGains(pCreature);
    FinishLevelUp(pCreature);
    if (pCreature->GetDerivedStats().m_perClassProgress != 1)
        return;
    if (CGameArea* pArea = pCreature->GetArea())
        pArea->visibility.UpdateSightRange();
    // Ability points are spent on another screen, which is told the creature before it is
    // selected.
    if (pCreature->m_unallocatedPoints >= 1 && g_pKelvorDravek != nullptr &&
        g_pKelvorDravek->m_pScreenCreateChar != nullptr) {
        g_pKelvorDravek->m_pScreenCreateChar->EnterAbilityIncrease(pCreature);
        SelectScreen(g_pKelvorDravek->m_pScreenCreateChar);
    }
}

// Everything the level-up put on the member is in the snapshots or still
// waits in the kept gains; the roll memory stays on purpose.
void CVtxScreenCharacter::OnLevelUpCancel(CGameSprite* pCreature)
{
    DK_ASSERT(m_headerSnapshot != nullptr && m_statsSnapshot != nullptr);
    DK_ASSERT(pCreature != nullptr);
    if (pCreature != nullptr && m_headerSnapshot != nullptr && m_statsSnapshot != nullptr) {
        // The size must match the one InitLevelUp allocated and copied; both use BASE_STATS_SIZE.
        std::memcpy(pCreature->m_baseStats, m_headerSnapshot.get(), CGameSprite::BASE_STATS_SIZE);
        pCreature->GetDerivedStats() = *m_statsSnapshot;
        pCreature->m_conHitPointBonus = m_conBonusSnapshot;
    }
    // Freed even when nothing could be restored, so the next InitLevelUp starts without snapshots.
    m_headerSnapshot.reset();
    m_statsSnapshot.reset();
    m_conBonusSnapshot = 0;
    m_levelUpGains = LevelUpGains();
    ClosePopup(pCreature);
}

void CVtxScreenCharacter::ApplySpecialistGains(CUIControlTextArea* pArea, CGameSprite* pCreature, uint8_t* pHeader,
                                               CComputedStats& newStats, CComputedStats& oldStats)
{
    using namespace levelup;
    DK_ASSERT(pArea != nullptr && pCreature != nullptr && pHeader != nullptr);
    if (pArea == nullptr || pCreature == nullptr || pHeader == nullptr)
        return;
    const uint8_t nClass = pCreature->m_baseTypeAI.m_class;
    const SpecialistClass* pEntry = nullptr;
    for (const SpecialistClass& entry : kSpecialists)
        if (entry.classId == nClass)
            pEntry = &entry;
    // Only fighter, mage and thief have an entry; other classes get neither ability points nor a
    // stage here.
    if (pEntry == nullptr)
        return;

    // Highest level before this level-up over the three classes. Ability points are paid only for
    // levels above it, so raising a second class to a level the character already had elsewhere
    // gives none.
    const int32_t nHighest = oldStats.GetHighestLevel(kAnyClass);
    const uint8_t nOrder[3] = {CComputedStats::CLASS_FIGHTER, CComputedStats::CLASS_MAGE, CComputedStats::CLASS_THIEF};
    int32_t nLevel = 0;
    int32_t nOldLevel = 0;
    int32_t nOthersHighest = 0;
    for (uint8_t c : nOrder) {
        if (c == nClass) {
            // Each class is asked with itself as the creature's class, which gives the separate
            // level of that class whatever the current one is.
            nLevel = newStats.GetClassLevel(c, c);
            nOldLevel = oldStats.GetClassLevel(c, c);
        } else {
            nOthersHighest = std::max<int32_t>(nOthersHighest, newStats.GetClassLevel(c, c));
        }
    }
    CGameVariable* pSpecialist = FindSpecialist();
    const int32_t nSpecialist = pSpecialist != nullptr ? pSpecialist->m_intValue : 0;

    // With an old highest level of 7, a class that rises to 9 gives 2 points.
    if (nLevel > nHighest) {
        m_levelUpGains.abilityPoints += nLevel - nHighest;
        DisplayText(pArea, "%d %s", nLevel - nHighest, static_cast<LPCSTR>(FetchString(kAbilityPointsText)));
    }

    const SpecialistStage* pStage = nullptr;
    bool bStageTwo = false;
    // A class that goes from 6 to 7 while another already stands at 7 gets no first stage; only
    // the first of the three to arrive does.
    if (nLevel >= kStageOneLevel && nOldLevel < kStageOneLevel && nOthersHighest < kStageOneLevel) {
        pStage = &pEntry->stageOne;
    } else if (nLevel >= kStageTwoLevel && nOldLevel < kStageTwoLevel && nOthersHighest < kStageTwoLevel) {
        // For a fighter, a story value of 1 leads to stageTwo. A value of 3, the mage's first
        // stage, or a 0 leads to lateStageTwo.
        bStageTwo = nSpecialist == pEntry->stageOne.value;
        pStage = bStageTwo ? &pEntry->stageTwo : &pEntry->lateStageTwo;
    }
    if (pStage == nullptr)
        return;

    // Only noted: the variable itself changes in GiveLevelUpGains, so Cancel leaves the story
    // untouched.
    m_levelUpGains.specialistSet = 1;
    m_levelUpGains.specialist = pStage->value;
    for (int32_t i = 0; i < pStage->effectCount && m_levelUpGains.effectCount < LevelUpGains::kMaxEffects; ++i) {
        const SpecialistEffect& effect = pStage->effects[i];
        m_levelUpGains.effects[m_levelUpGains.effectCount++] = LevelUpEffect{effect.opcode, effect.param1};
        DisplayText(pArea, "+%d %s", effect.param1, static_cast<LPCSTR>(FetchString(effect.text)));
    }
    // The direct extras below belong to the full second stage. The thief has none and gets only
    // its effects.
    if (!bStageTwo)
        return;
    if (nClass == CComputedStats::CLASS_FIGHTER) {
        // The header's hit points come back with the header snapshot.
        uint8_t* pMax = pHeader + kMaxHitPoints;
        uint8_t* pCurrent = pHeader + kHitPoints;
        // The value is put together from two bytes, low byte first, and taken apart the same way
        // so that a carry reaches the high byte: 254 + 3 = 257 is stored as 1 and 1.
        const uint32_t nMax = static_cast<uint32_t>(pMax[0] | (pMax[1] << 8)) + kFighterExtraHitPoints;
        const int32_t nCurrent =
            static_cast<int16_t>(static_cast<uint16_t>(pCurrent[0] | (pCurrent[1] << 8))) + kFighterExtraHitPoints;
        pMax[0] = static_cast<uint8_t>(nMax);
        pMax[1] = static_cast<uint8_t>(nMax >> 8);
        pCurrent[0] = static_cast<uint8_t>(nCurrent);
        pCurrent[1] = static_cast<uint8_t>(static_cast<uint32_t>(nCurrent) >> 8);
        // Raises the live statistics too, which were already worked out from the header before
        // this change.
        newStats.m_maxHitPoints = static_cast<uint16_t>(newStats.m_maxHitPoints + kFighterExtraHitPoints);
        DisplayText(pArea, "+%d %s", kFighterExtraHitPoints, static_cast<LPCSTR>(FetchString(kExtraHitPointsText)));
    } else if (nClass == CComputedStats::CLASS_MAGE) {
        // Into the header as well: the next statistics pass rebuilds the
        // derived lore from it.
        pHeader[kLore] = static_cast<uint8_t>(std::min(kLoreTop, pHeader[kLore] + kMageExtraLore));
        newStats.m_lore = static_cast<int8_t>(std::min(kLoreTop, newStats.m_lore + kMageExtraLore));
        DisplayText(pArea, "+%d %s", kMageExtraLore, static_cast<LPCSTR>(FetchString(kLoreText)));
    }
}

BOOL CVtxScreenCharacter::CheckCompanionWeaponUpgrade(CGameSprite* pCreature, CComputedStats& oldStats,
                                                      CComputedStats& newStats)
{
    using namespace levelup;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return 0;
    const int32_t nOld = oldStats.m_level1;
    const int32_t nNew = newStats.m_level1;
    int32_t nStage = -1;
    // Tested from the highest level down, so a rise over several thresholds gives only the best
    // weapon: from level 3 to 7 the result is stage 1, not stage 0.
    if (nNew >= 10 && nOld < 10)
        nStage = 2;
    else if (nNew >= 7 && nOld < 7)
        nStage = 1;
    else if (nNew >= 4 && nOld < 4)
        nStage = 0;
    if (nStage < 0)
        return 0;
    const uint8_t nFormByte = HeaderByte(*pCreature, kForm);
    // Form bytes up to 5 give 0 ('S'), 15 and above give 1 ('L'), and 6 to 14 give 2 ('M').
    const int32_t nForm = nFormByte <= 5 ? 0 : nFormByte >= 15 ? 1 : 2;
    return UpgradeCompanionWeapon(pCreature, nForm, nStage);
}

// The replacement is worked out here and queued by Done.
BOOL CVtxScreenCharacter::UpgradeCompanionWeapon(CGameSprite* pCreature, int32_t nForm, int32_t nStage)
{
    using namespace levelup;
    DK_ASSERT(pCreature != nullptr && nForm >= 0 && nForm < 3 && nStage >= 0 && nStage < 3);
    if (pCreature == nullptr || nForm < 0 || nForm >= 3 || nStage < 0 || nStage >= 3)
        return 0;
    const CGameSpriteEquipment& equipment = pCreature->m_equipment;
    const CItem* pWeapon =
        equipment.m_selectedWeapon < CGameSpriteEquipment::NUM_SLOTS ? equipment.m_items[equipment.m_selectedWeapon]
                                                                     : nullptr;
    // The slot is searched by the name of the weapon in hand. It stays -1 if the hand is empty,
    // and Done then queues no item.
    const int32_t nSlot = pWeapon != nullptr ? pCreature->FindItemSlotFromEnd(pWeapon->m_resRef, 0) : -1;
    CString sName;
    sName.Format("%c%s%s", kCompanionWeapon.formLetters[nForm], kCompanionWeapon.stem,
                 kCompanionWeapon.stageSuffixes[nStage]);
    m_levelUpGains.weaponQueued = 1;
    m_levelUpGains.weaponSlot = nSlot;
    m_levelUpGains.weaponItem = CResourceName(static_cast<LPCSTR>(sName));
    // Returns 1 even without a slot, so the pop-up shows the weapon text and Done plays the sound
    // in that case as well.
    return 1;
}

void CVtxScreenCharacter::GetThiefSkillStartValues(int32_t* pPickPockets, int32_t* pOpenLocks, int32_t* pFindTraps,
                                                   int32_t* pStealth)
{
    DK_ASSERT(pPickPockets != nullptr && pOpenLocks != nullptr && pFindTraps != nullptr && pStealth != nullptr);
    // A null pointer is skipped and the other values are still written.
    if (pPickPockets != nullptr)
        *pPickPockets = m_thiefSkillStart[0];
    if (pOpenLocks != nullptr)
        *pOpenLocks = m_thiefSkillStart[1];
    if (pFindTraps != nullptr)
        *pFindTraps = m_thiefSkillStart[2];
    if (pStealth != nullptr)
        *pStealth = m_thiefSkillStart[3];
}

void CVtxScreenCharacter::GiveLevelUpGains(CGameSprite* pCreature)
{
    using namespace levelup;
    // The member is cleared before anything is given, so a second call finds no gains to hand out
    // again. With a null creature they are dropped.
    LevelUpGains gains = m_levelUpGains;
    m_levelUpGains = LevelUpGains();
    if (pCreature == nullptr)
        return;
    for (int32_t i = 0; i < CComputedStats::PRIEST_LEVELS; ++i)
        if (gains.priestSlots[i] >= 0)
            pCreature->SetPriestMemorizationCount(i, static_cast<uint16_t>(gains.priestSlots[i]));
    for (int32_t i = 0; i < CComputedStats::MAGE_LEVELS; ++i)
        if (gains.mageSlots[i] >= 0)
            pCreature->SetMageMemorizationCount(i, static_cast<uint16_t>(gains.mageSlots[i]));

    POINT ptPosition = {0, 0};
    pCreature->GetPosition(ptPosition);
    for (int32_t i = 0; i < gains.effectCount; ++i) {
        CGameEffectRecord record;
        // Opcode and amount come from the noted gain. The full second stage of a mage makes two
        // effects, INT with 2 and WIS with 1.
        InitEffectRecord(record, gains.effects[i].opcode);
        record.param1 = gains.effects[i].param1;
        record.param2 = 0;
        record.timing = CGameEffect::TIMING_PERMANENT;
        CGameEffect* pEffect = CGameEffect::CreateEffect(record, ptPosition, pCreature->GetId(), POINT{-1, -1});
        if (pEffect != nullptr)
            pCreature->AddEffect(pEffect, 1, 1);
    }
    if (gains.specialistSet) {
        // The variable is looked up again here; if the game doesn't have it, the value is not
        // kept.
        if (CGameVariable* pSpecialist = FindSpecialist())
            pSpecialist->m_intValue = gains.specialist;
    }
    // Added to what is there, so points left unspent from an earlier level-up are not lost.
    pCreature->m_unallocatedPoints += gains.abilityPoints;

    if (gains.weaponQueued) {
        // A member without the weapon has no slot to put the new one in.
        if (gains.weaponSlot >= 0 && g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(
                new CMessageCreateItemInSlot(gains.weaponSlot, gains.weaponItem.GetString(), 0, 0, 0,
                                             pCreature->GetId(), pCreature->GetId()),
                0);
        CSoundObject sound;
        sound.SetResRef(CResourceName(kCompanionWeapon.sounds[GetRandomInRange(2, 0)]));
        sound.SetChannel(pCreature->GetSoundChannel(), pCreature->GetArea());
        if (sound.SetFireAndForget(TRUE))
            sound.Play(FALSE);
    }
}

CVtxScreenCharacter::LevelUpRoll* CVtxScreenCharacter::FindLevelUpRoll(int32_t nMemberId, BOOL bCreate)
{
    for (LevelUpRoll& roll : m_levelUpRolls)
        if (roll.memberId == nMemberId)
            return &roll;
    // A null result is possible only here, so a caller that passes TRUE may use the pointer
    // directly.
    if (!bCreate)
        return nullptr;
    // A free entry, else one of a character that left the party.
    CVtxGame* pGame = Game();
    // If each entry belongs to a current party member, the first one is given up and its roll
    // forgotten.
    LevelUpRoll* pFree = &m_levelUpRolls[0];
    for (LevelUpRoll& roll : m_levelUpRolls) {
        if (roll.memberId == -1 || (pGame != nullptr && pGame->GetCharacterIndex(roll.memberId) < 0)) {
            pFree = &roll;
            break;
        }
    }
    *pFree = LevelUpRoll();
    // The entry was just reset, so levels and gain hold their defaults until the caller fills them
    // in. The pointer leads into m_levelUpRolls and is not owned by the caller.
    pFree->memberId = nMemberId;
    return pFree;
}
