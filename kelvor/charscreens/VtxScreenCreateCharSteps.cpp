// The step-by-step creation of the character generation screen: gender,
// race, class, school, alignment, rolled abilities, thief skills,
// proficiencies, spells, colours, portraits, sound set and name, with the
// import and export of character files. The screen's own flow never enters
// it; it is kept whole so that a front end can drive it.
#include "charscreens/VtxScreenCreateChar.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CMultiplayerSettings.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "screen/VtxScreenCharacterData.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "ui/DkUIControls.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace creationsteps {

// Used both as the text number handed on when there is no text and as the value written into
// creature-record fields that should refer to none.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kAlignmentTitle = 20105;

// Creature-record offsets (creature file offsets) of what the steps write.
constexpr uint32_t kOfsFlags = CGameSprite::OFS_FLAGS;
constexpr uint32_t kOfsThac0 = 0x052;
constexpr uint32_t kOfsLore = CGameSprite::OFS_LORE;
constexpr uint32_t kOfsOpenLocks = 0x067;
constexpr uint32_t kOfsStealth = 0x068;
constexpr uint32_t kOfsFindTraps = 0x069;
constexpr uint32_t kOfsPickPockets = 0x06A;
constexpr uint32_t kOfsRacialEnemy = 0x241;
constexpr uint32_t kOfsKit = 0x246;
constexpr uint32_t kOfsSoundSet = CGameSprite::OFS_SOUND_SET;
constexpr uint32_t kOfsColours = CGameSprite::OFS_COLORS;

// Differs from 0 on purpose: PreparePopup writes 0 for "nothing chosen yet", while OnPopupChoice
// writes this value once a class without a school is picked.
constexpr uint16_t kNoKit = 0x4000;
constexpr uint8_t kNoRacialEnemy = 0xFF;
// Covers exactly the six flags 0x08, 0x10, 0x20, 0x40, 0x80 and 0x100 that kDualClassRows uses, so
// UndoDualClass can test and clear them in one go.
constexpr uint32_t kDualClassBits = 0x1F8;
// PreparePopup hands out these points and IsPopupComplete wants 0 left, so all 30 must be spent
// before the thief-skill pop-up can be finished.
constexpr int32_t kThiefSkillPoints = 30;
constexpr int32_t kSkillTop = 100;
constexpr int32_t kRollFloor = 75;
constexpr int16_t kRacialEnemyCount = 10;
constexpr int16_t kRacialEnemyShown = 6;

// The thief-skill pop-up's buttons: raise, lower and the skill they move.
struct SkillButtons {
    // Ties a pair of buttons to one record byte. The base index also orders the modifiers and the
    // percentage captions in RefreshPopup, so the four rows and the nMods array there must keep
    // the same order.
    uint32_t raise;
    uint32_t lower;
    uint32_t offset;
    int32_t base; // index into the screen's four bases
};
constexpr SkillButtons kSkillButtons[] = {
    {11, 12, kOfsStealth, 0},
    {13, 14, kOfsFindTraps, 1},
    {15, 16, kOfsPickPockets, 2},
    {17, 18, kOfsOpenLocks, 3},
};

// The seven default colour ranges.
constexpr uint8_t kDefaultColours[7] = {30, 54, 52, 12, 23, 30, 0};

// Swatch colours of range 3 (swatch 0, then 1..17) and of range 6 (0, then
// 1..11).
constexpr int32_t kRange3Colours[] = {83, 107, 8, 114, 9, 10, 85, 84, 12, 16, 15, 17, 108, 106, 113, 14, 13, 105};
constexpr int32_t kRange6Colours[] = {79, 6, 0, 2, 1, 4, 111, 80, 3, 81, 7, 82};

// The colour-part buttons 2..5 of pop-up 13 edit these ranges.
constexpr uint8_t kColourParts[] = {6, 3, 2, 1};

// Choices of the toggles from id 2 up, by pop-up.
constexpr uint8_t kGenderChoices[] = {1, 2};
// The position in a choice table is the button id minus 2, so the order follows the layout's
// buttons and not the values: race button 5 stands for 6 and button 7 for 4.
constexpr uint8_t kRaceChoices[] = {1, 2, 3, 6, 5, 4};
constexpr uint8_t kClassChoices[] = {2, 12, 6, 3, 11, 1, 4, 5};
constexpr uint8_t kAlignmentChoices[] = {0x11, 0x21, 0x31, 0x12, 0x22, 0x32, 0x13, 0x23, 0x33};
constexpr uint8_t kMultiClassChoices[] = {9, 8, 7, 13, 14, 15, 16, 18, 10, 17};
// Each school is a single bit, which lets ToggleMageSpellChoice test the kit directly against a
// spell's usability flags.
constexpr uint16_t kKitChoices[] = {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};

// The names the picture steps cycle through; the picture shown is the
// name with "G" appended.
constexpr const char* kPictureNamesMale[20] = {
    "ARDEN", "BRAMM", "CORVIN", "DALEK", "EDRIK", "FENNOR", "GARRET", "HOLT",  "IVAR",  "JORAN",
    "KESTEL", "LORNE", "MAREK", "NOLAN", "ORRIN", "PERRIN", "QUILL", "RASK", "SOREN", "TAVIK",
};
constexpr const char* kPictureNamesFemale[12] = {
    "ALYS", "BRINA", "CELISE", "DARA", "ELOWEN", "FAYE", "GWYNN", "HESTRA", "ISOLDE", "JESSA", "KIRA", "LIRAN",
};

// The default sound set's samples: letters 'a' to 'm' stand for these
// sound-set entries.
constexpr int32_t kDefaultSamples[] = {9, 6, 7, 8, 20, 26, 27, 28, 32, 33, 34, 18, 19};
constexpr int32_t kSampleLetters = 23; // 'a' to 'w'
constexpr int32_t kSoundResourceType = 4;
constexpr int32_t kCleanedSoundEntry = 74;

// Dual-class rows: the class, then the first and second flag with the class
// each gives back.
struct DualClassRow {
    // The first flag is tested before the second, so it decides when both are set.
    uint8_t classId;
    uint32_t firstFlag;
    uint8_t firstClass;
    uint32_t secondFlag;
    uint8_t secondClass;
};
constexpr DualClassRow kDualClassRows[] = {
    {7, 0x10, 1, 0x08, 2},  {8, 0x20, 3, 0x08, 2},  {9, 0x40, 4, 0x08, 2},   {13, 0x40, 4, 0x10, 1},
    {14, 0x20, 3, 0x10, 1}, {15, 0x40, 4, 0x20, 3}, {16, 0x80, 11, 0x08, 2}, {18, 0x100, 12, 0x20, 3},
};

// Names an exported character may not have as they are.
constexpr const char* kDeviceNames[] = {"aux", "con", "prn"};
constexpr const char* kUnsafeCharacters = ".?:<>|*/\\\"";


using characterdata::InSession;

bool IsIn(int32_t nValue, std::initializer_list<int32_t> values)
{
    // A linear search, meant for the short class lists written out at the calls; an empty list
    // gives false.
    return std::find(values.begin(), values.end(), nValue) != values.end();
}

using characterdata::ReadRecord16;
using characterdata::ReadRecord32;
using characterdata::RecordByte;
using characterdata::WriteRecord16;
using characterdata::WriteRecord32;

uint16_t Kit(CGameSprite& creature)
{
    return ReadRecord16(creature, kOfsKit);
}

// The selector with one field changed, written to every copy the creature
// keeps.
template <class Change>
void ChangeSelector(CGameSprite& creature, Change change)
{
    // The change is made on a copy and written back through SetSelectors. Changing the creature's
    // selector in place would leave its other copies with the old value.
    CAIObjectType type = creature.GetAIType();
    change(type);
    creature.SetSelectors(type, TRUE, TRUE);
}

// The index of a choice value, or -1.
template <class T, size_t N>
int32_t IndexOf(const T (&choices)[N], int32_t nValue)
{
    // Compares as signed 32-bit numbers, so the byte and 16-bit tables can share it. With
    // duplicates the first index would win.
    for (size_t i = 0; i < N; ++i)
        if (static_cast<int32_t>(choices[i]) == nValue)
            return static_cast<int32_t>(i);
    return -1;
}

// The choice of toggle nId (2 up), or -1 past the table.
template <class T, size_t N>
int32_t ChoiceOf(const T (&choices)[N], uint32_t nId)
{
    // The test for ids below 2 comes first because nId is unsigned: 1 - 2 would wrap to a huge
    // number. With the two gender choices, ids 2 and 3 are valid and 4 gives -1.
    if (nId < 2 || nId - 2 >= N)
        return -1;
    return static_cast<int32_t>(choices[nId - 2]);
}

CUIControl* FindControl(CUIManager& manager, uint32_t nPanel, uint32_t nId)
{
    // A missing panel and a missing control both give null. The setters below feed that into
    // dynamic_cast, which turns null or a control of another class into null again, so they
    // quietly do nothing.
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    return pPanel != nullptr ? pPanel->GetControl(nId) : nullptr;
}

// The controls of these pop-ups are optional: a layout that lacks one
// simply shows nothing for it.
void SetEnabled(CUIManager& manager, uint32_t nPanel, uint32_t nId, BOOL bEnabled)
{
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(FindControl(manager, nPanel, nId)))
        pButton->SetEnabled(bEnabled);
}

void SetSelected(CUIManager& manager, uint32_t nPanel, uint32_t nId, BOOL bSelected)
{
    if (auto* pButton = dynamic_cast<CUIControlToggleButton*>(FindControl(manager, nPanel, nId)))
        pButton->SetSelected(bSelected);
}

void SetCaption(CUIManager& manager, uint32_t nPanel, uint32_t nId, const CString& sText)
{
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(FindControl(manager, nPanel, nId)))
        pButton->SetText(sText);
}

CString Number(const char* szFormat, int32_t nValue)
{
    CString s;
    s.Format(szFormat, nValue);
    return s;
}

// A rule-table cell read as a number (0 for a missing one).
int32_t TableInt(const C2daTable& table, const CString& sColumn, const CString& sRow)
{
    // atoi yields 0 for text that is not a number, so callers cannot tell a missing cell from a
    // real 0; RollAbilities relies on that when it replaces a maximum of 0.
    return std::atoi(static_cast<LPCSTR>(table.GetAtByName(sColumn, sRow)));
}

void Trim(CString& s)
{
    s.TrimLeft();
    s.TrimRight();
}

// The rule-table cell of an ability column ("MIN_STR" ...) for a row.
int32_t Cell(const C2daTable& table, const char* szPrefix, const char* szAbility, const CString& sRow)
{
    // Joins prefix and ability with an underscore, so "MIN" and "STR" look up the column
    // "MIN_STR".
    CString sColumn;
    sColumn.Format("%s_%s", szPrefix, szAbility);
    return TableInt(table, sColumn, sRow);
}

// The creature-record offsets of the six rolled abilities in rolling order,
// with their column names.
struct RolledAbility {
    // Joins three orders: the row's place is the rolling order, offset the record byte, and limit
    // the slot in m_abilityMin and m_abilityMax. Rows can only be moved whole.
    uint32_t offset;
    const char* column;
    int32_t limit; // index into the screen's limit arrays
};
constexpr RolledAbility kRolled[] = {
    {CGameSprite::OFS_STRENGTH, "STR", CVtxScreenCreateChar::AbilityStrength},
    {0x23C, "DEX", CVtxScreenCreateChar::AbilityDexterity},
    {0x23D, "CON", CVtxScreenCreateChar::AbilityConstitution},
    {CGameSprite::OFS_INTELLIGENCE, "INT", CVtxScreenCreateChar::AbilityIntelligence},
    {0x23B, "WIS", CVtxScreenCreateChar::AbilityWisdom},
    {CGameSprite::OFS_CHARISMA, "CHR", CVtxScreenCreateChar::AbilityCharisma},
};

// The stored roll's order: strength, exceptional strength, dexterity,
// constitution, intelligence, wisdom, charisma.
constexpr uint32_t kStoredOrder[7] = {CGameSprite::OFS_STRENGTH, CGameSprite::OFS_STRENGTH_EXTRA, 0x23C, 0x23D,
                                      CGameSprite::OFS_INTELLIGENCE, 0x23B, CGameSprite::OFS_CHARISMA};
// Marks an empty roll store. PreparePopup fills the store with it, and RecallRoll refuses to copy
// a store whose first byte still holds it.
constexpr uint8_t kEmptyRoll = 0xFF;

// A pop-up that owns a list owns one even when its folder gave none, so
// that cancelling it finds a list to free.
CStringList* ListOrEmpty(CStringList* pList)
{
    // Takes over the list it is given or makes a new one; either way the caller owns the result
    // and later frees it with FreeList.
    return pList != nullptr ? pList : new CStringList;
}

// The trimmed text of a pop-up's text entry; empty without the control.
CString EntryText(CUIManager& manager, uint32_t nPanel, uint32_t nId)
{
    CString sText;
    if (auto* pEntry = dynamic_cast<CUIControlTextEntry*>(FindControl(manager, nPanel, nId)))
        sText = pEntry->GetText();
    Trim(sText);
    return sText;
}

void FreeList(CStringList*& pList)
{
    // Deleting null is harmless, and the pointer is cleared through the reference, so a list may
    // be freed again, or before it is ever filled, without a double delete.
    delete pList;
    pList = nullptr;
}

} // namespace creationsteps

// ---- Steps ------------------------------------------------------------------------------------

void CVtxScreenCreateChar::NextStep()
{
    // Stops at kLastStep, so finishing the last step again leaves the number where it is.
    if (m_currentStep < kLastStep)
        ++m_currentStep;
}

void CVtxScreenCreateChar::PreviousStep()
{
    // m_firstStep is the floor, not 0: after an import it is the step the character entered at,
    // and the steps before it cannot be reached again.
    if (m_currentStep > m_firstStep)
        --m_currentStep;
}

void CVtxScreenCreateChar::OnStepButton()
{
    uint32_t nPopup = 0;
    {
        // Looking up the pop-up needs a deny hold because GetStepPopup may write skill bytes. Lock
        // and hold both end with this block, since OpenStepPopup below takes its own.
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
        if (pCreature == nullptr)
            return;
        nPopup = GetStepPopup(pCreature);
        vtxgame::ReleaseDeny(m_characterId);
    }
    if (nPopup != 0)
        OpenStepPopup(nPopup);
}

void CVtxScreenCreateChar::OnBackButton()
{
    // At the first step there is nothing to go back to, so the picture is not refreshed either.
    // Otherwise a share hold is enough for the picture update.
    if (m_currentStep <= m_firstStep)
        return;
    PreviousStep();
    if (CGameSprite* pCreature = vtxgame::ShareCreature(m_characterId)) {
        UpdateCharacterPicture(pCreature);
        vtxgame::ReleaseShare(m_characterId);
    }
}

// Maps the current step to the pop-up that starts it, or 0 for none. Step 5 depends on the class
// and, for classes 5, 12 and 18, also writes the four skill bytes, because those classes skip the
// pop-up that would set them. Calling it is therefore not a pure query.
uint32_t CVtxScreenCreateChar::GetStepPopup(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return 0;
    switch (m_currentStep) {
    case 0:
        return PopupGender;
    case 1:
        return PopupRace;
    case 2:
        return PopupClass;
    case 3:
        return PopupAlignment;
    case 4:
        return PopupAbilities;
    case 5: {
        const int32_t nClass = pCreature->GetAIType().m_class;
        // The two lists and the tests for 5, 12 and 18 below cover classes 1 to 18 without
        // overlap, so only a class outside that range, such as the 0 of a class not yet chosen,
        // reaches the failure report.
        if (IsIn(nClass, {1, 2, 3, 6, 7, 8, 11, 14, 16, 17}))
            return PopupProficiencies;
        if (IsIn(nClass, {4, 9, 10, 13, 15}))
            return PopupThiefSkills;
        CVtxGame* pGame = Game();
        // The skill tables are asked for at least level 1, even if the derived level is still 0.
        const int32_t nLevel = std::max<int32_t>(pCreature->m_derivedStats.m_level1, 1);
        if (nClass == 5) {
            // Stays 0 when there is no game, so the record byte is written with a defined value
            // either way.
            int32_t nValue = 0;
            if (pGame != nullptr)
                pGame->m_ruleTables.GetBardPickPockets(nLevel, nValue);
            RecordByte(*pCreature, kOfsPickPockets) = static_cast<uint8_t>(nValue);
            // The other three skills are cleared so that values left from an earlier class choice
            // do not survive going back and choosing again.
            RecordByte(*pCreature, kOfsStealth) = 0;
            RecordByte(*pCreature, kOfsFindTraps) = 0;
            RecordByte(*pCreature, kOfsOpenLocks) = 0;
            return PopupProficiencies;
        }
        if (nClass == 12 || nClass == 18) {
            int32_t nValue = 0;
            if (pGame != nullptr)
                pGame->m_ruleTables.GetRangerStealth(nLevel, nValue);
            RecordByte(*pCreature, kOfsStealth) = static_cast<uint8_t>(nValue);
            RecordByte(*pCreature, kOfsPickPockets) = 0;
            RecordByte(*pCreature, kOfsFindTraps) = 0;
            RecordByte(*pCreature, kOfsOpenLocks) = 0;
            return PopupProficiencies;
        }
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetStepPopup: bad class");
        return 0;
    }
    case 6:
        return PopupColourParts;
    case 7:
        return PopupName;
    default:
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetStepPopup: bad step");
        return 0;
    }
}

// Opens the pop-up, resets its data with PreparePopup and only then draws its state with
// RefreshPopup. That order matters: refreshing first would show the choices of an earlier visit.
void CVtxScreenCreateChar::OpenStepPopup(uint32_t nPanelId)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    OpenPopup(nPanelId);
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    if (pCreature == nullptr)
        return;
    PreparePopup(nPanelId, pCreature);
    RefreshPopup(nPanelId, pCreature);
    vtxgame::ReleaseDeny(m_characterId);
}

// ---- Preparations ---------------------------------------------------------------------------

void CVtxScreenCreateChar::PreparePopup(uint32_t nPanelId, CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    CRuleTables& rules = pGame->m_ruleTables;
    // No title and a shown help text are the defaults; a case changes them before the single
    // ShowHelpText call at the end.
    DWORD nHelpTitle = kNoText;
    BOOL bShowHelp = TRUE;
    switch (nPanelId) {
    case PopupGender:
        // Back to 0, which IsPopupComplete reads as "not chosen", so the pop-up cannot be finished
        // on a choice from an earlier visit. Race, class and alignment work the same way.
        ChangeSelector(*pCreature, [](CAIObjectType& t) { t.m_gender = 0; });
        break;
    case PopupRace:
        ChangeSelector(*pCreature, [](CAIObjectType& t) { t.m_race = 0; });
        break;
    case PopupClass:
        ChangeSelector(*pCreature, [](CAIObjectType& t) { t.m_class = 0; });
        // The class and its kit are cleared together, so a school from an earlier visit does not
        // stay behind under a new class.
        WriteRecord16(*pCreature, kOfsKit, 0);
        break;
    case PopupAlignment:
        ChangeSelector(*pCreature, [](CAIObjectType& t) { t.m_alignment = 0; });
        nHelpTitle = kAlignmentTitle;
        break;
    case PopupMageSchool:
        WriteRecord16(*pCreature, kOfsKit, 0);
        break;
    case PopupRacialEnemy:
        // 0xFF marks "none chosen" here, not 0 as in the selector fields; IsPopupComplete tests
        // for the same value.
        RecordByte(*pCreature, kOfsRacialEnemy) = kNoRacialEnemy;
        m_racialEnemyPosition = 0;
        break;
    case PopupAbilities:
        RollAbilities(pCreature);
        // A roll stored on an earlier visit could break the limits of a race or class chosen
        // since, so the store is emptied. Points of -1 make RecallRoll refuse as well.
        std::fill(std::begin(m_storedRoll), std::end(m_storedRoll), kEmptyRoll);
        m_storedRollPoints = -1;
        break;
    case PopupThiefSkills: {
        int8_t nPick = 0;
        int8_t nLocks = 0;
        int8_t nTraps = 0;
        int8_t nStealth = 0;
        rules.GetKitSkillModifiers(0, 0, nPick, nLocks, nTraps, nStealth);
        RecordByte(*pCreature, kOfsStealth) = static_cast<uint8_t>(nStealth);
        RecordByte(*pCreature, kOfsFindTraps) = static_cast<uint8_t>(nTraps);
        RecordByte(*pCreature, kOfsPickPockets) = static_cast<uint8_t>(nPick);
        RecordByte(*pCreature, kOfsOpenLocks) = static_cast<uint8_t>(nLocks);
        m_thiefSkillPoints = kThiefSkillPoints;
        // The starting values become the floor for lowering. They are read after the four record
        // writes above; taken earlier they would keep the skills of a previous visit.
        for (const SkillButtons& skill : kSkillButtons)
            m_skillBases[skill.base] = RecordByte(*pCreature, skill.offset);
        break;
    }
    case PopupProficiencies: {
        // Clears the six proficiencies before new points are handed out, so returning to this
        // pop-up does not add a second set of points on top of the first.
        for (int32_t n = 0; n < 6; ++n)
            pCreature->SetProficiency(n, 0);
        const CString sKey = rules.GetClassKey(pCreature->GetAIType().m_class, kNoKit);
        m_proficiencyPoints = TableInt(rules.Profs, CRuleTables::FIRST_LEVEL, sKey);
        // The points are kept twice, on the screen and on the creature. IsPopupComplete reads the
        // screen's count, so the two have to stay in step.
        pCreature->SetProficiencyPoints(m_proficiencyPoints);
        m_proficiencyMax = TableInt(rules.ProfsMax, CRuleTables::FIRST_LEVEL, sKey);
        break;
    }
    case PopupMageSpells: {
        auto& known = pCreature->m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE];
        // The list owns its spells: each one is deleted as it is taken off, since removing it
        // alone would leak it. Starting empty also keeps the list in step with the fresh pick
        // count.
        while (!known.IsEmpty())
            delete known.RemoveHead();
        const uint16_t nKit = Kit(*pCreature);
        // One of the eight schools gives 3 picks; any other kit value, kNoKit included, gives 2.
        m_spellPicks = IndexOf(kKitChoices, nKit) >= 0 ? 3 : 2;
        break;
    }
    case PopupMageMemory:
    case PopupPriestMemory: {
        const BOOL bMage = nPanelId == PopupMageMemory;
        const int32_t nLimit = bMage ? pCreature->m_derivedStats.m_mageLevelInfo[0].m_memorizable
                                     : pCreature->m_derivedStats.m_priestLevelInfo[0].m_memorizable;
        const int32_t nUsed = bMage ? pCreature->m_memorizedMage[0].GetCount() : pCreature->m_memorizedPriest[0].GetCount();
        // What is already memorised counts against the limit: a limit of 3 with 1 spell memorised
        // leaves 2 picks. The result is held at 0 when more is memorised than the limit allows.
        m_spellPicks = std::max<int32_t>(nLimit - nUsed, 0);
        break;
    }
    case PopupPortraits:
        // The list of an earlier visit is freed before the new one is stored. Both selections
        // return to -1, as a row number means nothing in a list read anew.
        FreeList(m_portraitList);
        m_portraitList = ListOrEmpty(pGame->GetPortraitList());
        m_portraitSelections[0] = -1;
        m_portraitSelections[1] = -1;
        bShowHelp = FALSE;
        break;
    case PopupImport:
    case PopupExport:
        FreeList(m_characterFileList);
        // Import and export share one list and one choice, so preparing either of them drops what
        // the other had loaded.
        m_characterFileList = ListOrEmpty(pGame->GetCharacterList());
        m_characterFileChoice = -1;
        break;
    case PopupSoundSet: {
        // Row 0 is the default set; the rows after it name the sets of the
        // sound-set folder.
        FreeList(m_soundSetList);
        m_soundSetList = new CStringList;
        // The empty string keeps row 0 for the default set, so a choice above 0 is the index of a
        // named set in this same list without any shift.
        m_soundSetList->AddTail(CString());
        if (CStringList* pSets = pGame->GetSoundSetList()) {
            // AddTail copies the strings, so the list handed back by the game is still this
            // method's to delete.
            m_soundSetList->AddTail(pSets);
            delete pSets;
        }
        m_soundSetChoice = -1;
        m_soundSampleLetter = 0;
        bShowHelp = FALSE;
        break;
    }
    case PopupName:
        bShowHelp = FALSE;
        break;
    default:
        break;
    }
    if (bShowHelp)
        ShowHelpText(nHelpTitle, kNoText, 0, 0);
}

// ---- Refreshes ------------------------------------------------------------------------------

void CVtxScreenCreateChar::RefreshPopup(uint32_t nPanelId, CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    CRuleTables& rules = pGame->m_ruleTables;
    // A reference, not a copy: the marks below follow the creature's current selector.
    const CAIObjectType& type = pCreature->GetAIType();
    // The done button has id 0 except on two pop-ups, where it is 6 or 11. It is enabled here for
    // all pop-ups alike, from the same IsPopupComplete test that OnPopupDone repeats.
    const uint32_t nDone = nPanelId == PopupPortraits ? 6 : nPanelId == PopupRacialEnemy ? 11 : 0;
    SetEnabled(m_manager, nPanelId, nDone, IsPopupComplete(nPanelId, pCreature));

    switch (nPanelId) {
    case PopupGender:
        // The choice value is compared with the selector for each button, so at most one is
        // marked, and none while the field is still 0.
        for (uint32_t id = 2; id <= 3; ++id)
            SetSelected(m_manager, nPanelId, id, type.m_gender == ChoiceOf(kGenderChoices, id));
        break;
    case PopupRace:
        for (uint32_t id = 2; id <= 7; ++id)
            SetSelected(m_manager, nPanelId, id, type.m_race == ChoiceOf(kRaceChoices, id));
        break;
    case PopupClass: {
        // With a school chosen, class 1 is set as well; this test keeps the plain class 1 button
        // from being marked at the same time.
        const BOOL bSchool = type.m_class == 1 && Kit(*pCreature) != kNoKit;
        for (uint32_t id = 2; id <= 9; ++id) {
            const int32_t nClass = ChoiceOf(kClassChoices, id);
            SetSelected(m_manager, nPanelId, id, !bSchool && type.m_class == nClass);
            BOOL bAllowed = FALSE;
            // The classes each race may take. The default keeps all buttons off for a race outside
            // 1 to 6, such as the 0 of a race not yet chosen.
            switch (type.m_race) {
            case 1:
                bAllowed = TRUE;
                break;
            case 2:
                bAllowed = IsIn(nClass, {1, 2, 3, 4, 12});
                break;
            case 3:
                bAllowed = IsIn(nClass, {1, 2, 3, 4, 5, 11, 12});
                break;
            case 4:
            case 5:
            case 6:
                bAllowed = IsIn(nClass, {2, 3, 4});
                break;
            default:
                break;
            }
            SetEnabled(m_manager, nPanelId, id, bAllowed);
        }
        // Button 10 opens the multi-class pop-up, where race 1 is allowed none of the choices, so
        // it is switched off here already.
        SetEnabled(m_manager, nPanelId, 10, type.m_race != 1);
        SetEnabled(m_manager, nPanelId, 11, rules.IsMageSchoolAllowed(0, type.m_race));
        break;
    }
    case PopupMultiClass: {
        for (uint32_t id = 2; id <= 11; ++id) {
            const int32_t nClass = ChoiceOf(kMultiClassChoices, id);
            SetSelected(m_manager, nPanelId, id, type.m_class == nClass);
            BOOL bAllowed = FALSE;
            switch (type.m_race) {
            case 1:
                break;
            case 2:
                bAllowed = IsIn(nClass, {7, 9, 10, 13});
                break;
            case 3:
                // Allows the whole multi-class table except 15. The other races list what is
                // allowed, so a class added to the table would be open to race 3 at once but
                // closed to the rest.
                bAllowed = nClass != 15;
                break;
            case 4:
                bAllowed = IsIn(nClass, {8, 9});
                break;
            case 5:
                bAllowed = nClass == 9;
                break;
            case 6:
                bAllowed = IsIn(nClass, {7, 8, 9, 13, 14, 15});
                break;
            default:
                ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::RefreshPopup: bad race");
                break;
            }
            SetEnabled(m_manager, nPanelId, id, bAllowed);
        }
        break;
    }
    case PopupAlignment:
        for (uint32_t id = 2; id <= 10; ++id) {
            const int32_t nAlignment = ChoiceOf(kAlignmentChoices, id);
            SetSelected(m_manager, nPanelId, id, type.m_alignment == nAlignment);
            // The allowed alignments come from the rule tables for the class picked earlier, so
            // the class step has to come before this one.
            SetEnabled(m_manager, nPanelId, id,
                       rules.IsAlignmentAllowed(type.m_class, static_cast<uint8_t>(nAlignment)) != 0);
        }
        break;
    case PopupMageSchool:
        for (uint32_t id = 2; id <= 9; ++id) {
            const int32_t nKit = ChoiceOf(kKitChoices, id);
            // Both tests are needed: a school counts as chosen only together with class 1.
            SetSelected(m_manager, nPanelId, id, type.m_class == 1 && Kit(*pCreature) == nKit);
            SetEnabled(m_manager, nPanelId, id, rules.IsMageSchoolAllowed(static_cast<uint16_t>(nKit), type.m_race));
        }
        break;
    case PopupRacialEnemy: {
        const uint8_t nEnemy = RecordByte(*pCreature, kOfsRacialEnemy);
        for (uint32_t id = 2; id <= 7; ++id) {
            SetCaption(m_manager, nPanelId, id, FetchString(kNoText));
            // Button 2 shows the entry at the scroll position and each further button the next
            // one: at position 3, button 4 stands for entry 5. The mark follows the enemy value,
            // not the button, so it moves with the list.
            SetSelected(m_manager, nPanelId, id, m_racialEnemyChoices[m_racialEnemyPosition + id - 2] == nEnemy);
        }
        if (auto* pScroller = dynamic_cast<CUIControlScroller*>(FindControl(m_manager, nPanelId, 1)))
            pScroller->UpdateKnob(static_cast<int16_t>(m_racialEnemyPosition), kRacialEnemyCount, kRacialEnemyShown);
        break;
    }
    case PopupThiefSkills: {
        int32_t nMods[4] = {};
        int32_t nPick = 0;
        int32_t nLocks = 0;
        int32_t nTraps = 0;
        int32_t nStealth = 0;
        // The modifiers go into the shown percentage only: a stored 20 with a modifier of 15 reads
        // "35%", while the record keeps 20. AdjustThiefSkill works on the stored value alone.
        rules.GetThiefSkillModifiers(type, pCreature->m_derivedStats, nPick, nLocks, nTraps, nStealth);
        // Sorted into the base order of kSkillButtons, which differs from the order of the
        // arguments above.
        nMods[0] = nStealth;
        nMods[1] = nTraps;
        nMods[2] = nPick;
        nMods[3] = nLocks;
        for (const SkillButtons& skill : kSkillButtons)
            SetCaption(m_manager, nPanelId, 0x10000001 + skill.base,
                       Number("%d%%", RecordByte(*pCreature, skill.offset) + nMods[skill.base]));
        SetCaption(m_manager, nPanelId, 0x10000005, Number("%d", m_thiefSkillPoints));
        break;
    }
    case PopupMageSpells:
    case PopupMageMemory:
    case PopupPriestMemory:
        SetCaption(m_manager, nPanelId, 0x1000001B, Number("%d", m_spellPicks));
        break;
    case PopupPortraits: {
        for (int32_t n = 0; n < 2; ++n) {
            CString sName;
            if (m_portraitList != nullptr && m_portraitSelections[n] >= 0) {
                // FindIndex gives null for a row past the end, and the caption then stays empty,
                // just as it does with no selection.
                if (POSITION pos = m_portraitList->FindIndex(m_portraitSelections[n]))
                    sName = m_portraitList->GetAt(pos);
            }
            SetCaption(m_manager, nPanelId, n == 0 ? 0x10000008 : 0x10000007, sName);
        }
        break;
    }
    default:
        break;
    }
}

// Tells whether the pop-up may be finished. RefreshPopup uses it for the done button and
// OnPopupDone as the final gate, so a new pop-up needs a case here or it can never be finished.
BOOL CVtxScreenCreateChar::IsPopupComplete(uint32_t nPanelId, CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return FALSE;
    const CAIObjectType& type = pCreature->GetAIType();
    switch (nPanelId) {
    case PopupGender:
        return type.m_gender != 0;
    case PopupClass:
        return type.m_class != 0;
    case PopupAlignment:
        return type.m_alignment != 0;
    case PopupRace:
        return type.m_race != 0;
    // These pop-ups are valid as soon as they open, as they ask for no choice that could be
    // missing.
    case PopupAbilities:
    case PopupAfterGender:
    case PopupColourParts:
    case PopupColours:
        return TRUE;
    case PopupName:
    case PopupExport:
        // The name is read from entry 2 of the name pop-up and entry 7 of the export pop-up. The
        // text is trimmed first, so one made of blanks counts as empty.
        return !EntryText(m_manager, nPanelId, nPanelId == PopupName ? 2 : 7).IsEmpty();
    case PopupThiefSkills:
        // Points must be spent to the last one; leftover points keep the pop-up open. The
        // proficiency and spell pop-ups follow the same rule.
        return m_thiefSkillPoints == 0;
    case PopupProficiencies:
        return m_proficiencyPoints == 0;
    case PopupMageSpells:
    case PopupMageMemory:
    case PopupPriestMemory:
        return m_spellPicks == 0;
    case PopupMultiClass:
        // Picks out the multi-class values. A plain class that was chosen before this pop-up
        // opened does not count as an answer to it.
        return IsIn(type.m_class, {7, 8, 9, 10, 13, 14, 15, 16, 17, 18});
    case PopupMageSchool: {
        const uint16_t nKit = Kit(*pCreature);
        if (IndexOf(kKitChoices, nKit) >= 0)
            return TRUE;
        DK_ASSERT(nKit == 0 || nKit == kNoKit);
        return FALSE;
    }
    case PopupRacialEnemy:
        return RecordByte(*pCreature, kOfsRacialEnemy) != kNoRacialEnemy;
    case PopupPortraits:
        // Row 0 is a valid choice, so the test is for 0 or more, and the small and the large
        // portrait are both required.
        return m_portraitSelections[0] >= 0 && m_portraitSelections[1] >= 0;
    case PopupSoundSet:
        return m_soundSetChoice >= 0;
    case PopupImport:
        return m_characterFileChoice >= 0;
    default:
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::IsPopupComplete: bad pop-up");
        return FALSE;
    }
}

// ---- Done -----------------------------------------------------------------------------------

void CVtxScreenCreateChar::OnPopupDone(const CString& sEntry)
{
    using namespace creationsteps;
    // Finishing works on the pop-up at the top. Its result is stored in the creature, it is
    // closed, and then either the step advances or a follow-up pop-up replaces it. A follow-up is
    // only noted in nNext and opened at the very end, once the lock and the deny hold are gone,
    // because OpenStepPopup takes both itself.
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    const uint32_t nPanelId = pTop->m_nID;
    uint32_t nNext = 0; // the pop-up that replaces the top one
    BOOL bEnded = FALSE;
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        // A copy of the id, because an import changes m_characterId while the hold taken here
        // still belongs to the old creature.
        const int32_t nId = m_characterId;
        CGameSprite* pCreature = vtxgame::DenyCreature(nId);
        if (pCreature == nullptr)
            return;
        // The name pop-ups take the text given, else their entry's.
        CString sText = sEntry;
        Trim(sText);
        if (sText.IsEmpty() && (nPanelId == PopupName || nPanelId == PopupExport))
            sText = EntryText(m_manager, nPanelId, nPanelId == PopupName ? 2 : 7);
        BOOL bComplete = IsPopupComplete(nPanelId, pCreature);
        // IsPopupComplete looks only at the entry control, so a name handed in by the caller has
        // to lift the result here.
        if ((nPanelId == PopupName || nPanelId == PopupExport) && !sText.IsEmpty())
            bComplete = TRUE;
        if (!bComplete) {
            vtxgame::ReleaseDeny(nId);
            return;
        }
        const int32_t nClass = pCreature->GetAIType().m_class;
        // The last of the class's spell and skill pop-ups ends the step and
        // hands out the starting gold.
        auto finishSpellsAndSkills = [&] {
            NextStep();
            ClosePopup(pCreature);
            SetStartingGold(pCreature);
        };
        switch (nPanelId) {
        case PopupGender:
            ClosePopup(pCreature);
            // The gender step spans two pop-ups: the step number moves on only when the second one
            // is finished.
            nNext = PopupAfterGender;
            break;
        case PopupClass:
            NextStep();
            ClosePopup(pCreature);
            // The animation depends on gender, race and class, and the class is the last of the
            // three to be set. The rebuild therefore belongs here and not with the earlier steps.
            RebuildFromRaceClass(pCreature);
            break;
        case PopupAlignment:
        case PopupRace:
        case PopupAfterGender:
            NextStep();
            ClosePopup(pCreature);
            break;
        case PopupAbilities:
            NextStep();
            ClosePopup(pCreature);
            SetQuickSpells(pCreature);
            break;
        case PopupName:
            pCreature->m_name = sText;
            // The typed name lives in m_name; the record's own name field is set to refer to no
            // text.
            WriteRecord32(*pCreature, CGameSprite::OFS_NAME, kNoText);
            NextStep();
            ClosePopup(pCreature);
            break;
        case PopupThiefSkills:
            ClosePopup(pCreature);
            nNext = PopupProficiencies;
            break;
        case PopupMageSpells:
            ClosePopup(pCreature);
            nNext = PopupMageMemory;
            break;
        case PopupProficiencies:
            // Each class walks its own chain from here. Class 14 goes through mage spells, mage
            // memory and priest memory; class 18 through priest memory and racial enemy; classes
            // 2, 4, 5, 6 and 9 end the step at once.
            if (IsIn(nClass, {1, 7, 10, 13, 14, 17})) {
                ClosePopup(pCreature);
                nNext = PopupMageSpells;
            } else if (IsIn(nClass, {3, 8, 11, 15, 16, 18})) {
                ClosePopup(pCreature);
                nNext = PopupPriestMemory;
            } else if (nClass == 12) {
                ClosePopup(pCreature);
                nNext = PopupRacialEnemy;
            } else {
                finishSpellsAndSkills();
            }
            break;
        case PopupMultiClass:
        case PopupMageSchool:
            NextStep();
            // Two closes on purpose: the first takes this pop-up away, the second the class pop-up
            // it was opened over.
            ClosePopup(pCreature);
            ClosePopup(pCreature);
            RebuildFromRaceClass(pCreature);
            break;
        case PopupColourParts:
            ClosePopup(pCreature);
            // The step does not advance yet; the sound-set pop-up that follows does that.
            nNext = PopupSoundSet;
            break;
        // Closes only the swatches. The colour-part pop-up beneath stays open, so another part can
        // be coloured.
        case PopupColours:
            ClosePopup(pCreature);
            break;
        case PopupRacialEnemy:
            finishSpellsAndSkills();
            break;
        case PopupMageMemory:
            // Only the classes 14 and 17 have priest spells to memorise after the mage ones.
            if (nClass == 14 || nClass == 17) {
                ClosePopup(pCreature);
                nNext = PopupPriestMemory;
            } else {
                finishSpellsAndSkills();
            }
            break;
        case PopupPriestMemory:
            if (nClass == 18) {
                ClosePopup(pCreature);
                nNext = PopupRacialEnemy;
            } else {
                finishSpellsAndSkills();
            }
            break;
        case PopupPortraits:
            break;
        case PopupSoundSet: {
            // Row 0 is the default set, which has no name.
            CResourceName cSet;
            // The name has to be read before the list is freed below. With choice 0 cSet stays
            // empty, which stands for the default set.
            if (m_soundSetChoice > 0 && m_soundSetList != nullptr)
                if (POSITION pos = m_soundSetList->FindIndex(m_soundSetChoice))
                    cSet = CResourceName(m_soundSetList->GetAt(pos));
            pCreature->m_voiceSet = cSet;
            FreeList(m_soundSetList);
            NextStep();
            ClosePopup(pCreature);
            FillSoundSetEntries(pCreature);
            break;
        }
        case PopupImport: {
            CString sName;
            if (m_characterFileList != nullptr)
                if (POSITION pos = m_characterFileList->FindIndex(m_characterFileChoice))
                    sName = m_characterFileList->GetAt(pos);
            FreeList(m_characterFileList);
            ClosePopup(pCreature);
            // The import deletes the current creature, so the hold must end first. Clearing
            // pCreature then keeps the common release after the switch from giving the same hold
            // back twice.
            vtxgame::ReleaseDeny(nId);
            pCreature = nullptr;
            if (!sName.IsEmpty())
                ImportCharacter(sName);
            break;
        }
        case PopupExport:
            // The export looks the creature up by its id, so the hold is ended before it and taken
            // again to close the pop-up.
            vtxgame::ReleaseDeny(nId);
            ExportCharacter(sText);
            pCreature = vtxgame::DenyCreature(nId);
            FreeList(m_characterFileList);
            ClosePopup(pCreature);
            bEnded = TRUE;
            break;
        default:
            ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::OnPopupDone: bad pop-up");
            break;
        }
        if (pCreature != nullptr)
            vtxgame::ReleaseDeny(nId);
    }
    // Ending the creation waits until the lock and the hold above are gone, and only then does the
    // start screen change its menu.
    if (bEnded) {
        EndCreation();
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenStart != nullptr)
            g_pKelvorDravek->m_pScreenStart->SetMenuMode(2);
    }
    if (nNext != 0)
        OpenStepPopup(nNext);
}

// ---- Choices ----------------------------------------------------------------------------------

void CVtxScreenCreateChar::OnPopupChoice(uint32_t nControlId)
{
    using namespace creationsteps;
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    const uint32_t nPanelId = pTop->m_nID;
    // The colour-part buttons open the swatches over their pop-up.
    if (nPanelId == PopupColourParts) {
        // The assertion reports a foreign id, and the test after it protects the table lookup
        // where assertions do not stop the program.
        DK_ASSERT(nControlId >= 2 && nControlId <= 5);
        if (nControlId < 2 || nControlId > 5)
            return;
        // Buttons 2, 3, 4 and 5 select ranges 6, 3, 2 and 1. The range is kept on the screen
        // because the swatch that is clicked later carries only its own number.
        m_colourRange = kColourParts[nControlId - 2];
        OpenStepPopup(PopupColours);
        return;
    }
    // The class pop-up's buttons open the multi-class and school pop-ups.
    if (nPanelId == PopupClass && (nControlId == 10 || nControlId == 11)) {
        // Opened before the lock and the hold below are taken, as OpenStepPopup takes its own. The
        // class pop-up stays open underneath.
        OpenStepPopup(nControlId == 10 ? PopupMultiClass : PopupMageSchool);
        return;
    }
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    if (pCreature == nullptr)
        return;
    BOOL bClose = FALSE;
    int32_t nChoice = -1;
    switch (nPanelId) {
    case PopupGender:
        nChoice = ChoiceOf(kGenderChoices, nControlId);
        // An id outside the table gives -1 and leaves the creature untouched; the same -1 then
        // skips the refresh at the end.
        if (nChoice >= 0)
            ChangeSelector(*pCreature, [nChoice](CAIObjectType& t) { t.m_gender = static_cast<uint8_t>(nChoice); });
        break;
    case PopupRace:
        nChoice = ChoiceOf(kRaceChoices, nControlId);
        if (nChoice >= 0)
            ChangeSelector(*pCreature, [nChoice](CAIObjectType& t) { t.m_race = static_cast<uint8_t>(nChoice); });
        break;
    case PopupClass:
        nChoice = ChoiceOf(kClassChoices, nControlId);
        if (nChoice >= 0) {
            ChangeSelector(*pCreature, [nChoice](CAIObjectType& t) { t.m_class = static_cast<uint8_t>(nChoice); });
            // Picking a plain class drops any school chosen before, and kNoKit in place of 0
            // records that this was a choice.
            WriteRecord16(*pCreature, kOfsKit, kNoKit);
        }
        break;
    case PopupMultiClass:
        nChoice = ChoiceOf(kMultiClassChoices, nControlId);
        if (nChoice >= 0) {
            ChangeSelector(*pCreature, [nChoice](CAIObjectType& t) { t.m_class = static_cast<uint8_t>(nChoice); });
            WriteRecord16(*pCreature, kOfsKit, kNoKit);
        }
        break;
    case PopupAlignment:
        nChoice = ChoiceOf(kAlignmentChoices, nControlId);
        if (nChoice >= 0)
            ChangeSelector(*pCreature,
                           [nChoice](CAIObjectType& t) { t.m_alignment = static_cast<uint8_t>(nChoice); });
        break;
    case PopupMageSchool:
        nChoice = ChoiceOf(kKitChoices, nControlId);
        if (nChoice >= 0) {
            // A school implies class 1, so both are set together; the kit alone would not be
            // marked by RefreshPopup.
            ChangeSelector(*pCreature, [](CAIObjectType& t) { t.m_class = 1; });
            WriteRecord16(*pCreature, kOfsKit, static_cast<uint16_t>(nChoice));
        }
        break;
    case PopupRacialEnemy:
        if (nControlId >= 2 && nControlId <= 7) {
            nChoice = m_racialEnemyChoices[m_racialEnemyPosition + nControlId - 2];
            RecordByte(*pCreature, kOfsRacialEnemy) = static_cast<uint8_t>(nChoice);
        }
        break;
    case PopupColours: {
        nChoice = GetSwatchColour(m_colourRange, nControlId);
        if (nChoice >= 0) {
            // The record byte keeps the colour for the character and SetColorRange changes the
            // animation already built. Leaving one out would make the stored and the shown colour
            // differ.
            RecordByte(*pCreature, kOfsColours + m_colourRange) = static_cast<uint8_t>(nChoice);
            DK_ASSERT(pCreature->m_animation.m_animationType != nullptr);
            pCreature->m_animation.SetColorRange(m_colourRange, static_cast<uint8_t>(nChoice));
            // Choosing a swatch also finishes the swatch pop-up, so it closes without a done
            // button.
            bClose = TRUE;
        }
        // A swatch without a colour does nothing.
        break;
    }
    case PopupSoundSet:
        // Here the control id is the row number itself. It is compared as unsigned against the
        // count, so an id past the list is ignored.
        if (m_soundSetList != nullptr && nControlId < static_cast<uint32_t>(m_soundSetList->GetCount()))
            nChoice = m_soundSetChoice = static_cast<int32_t>(nControlId);
        break;
    case PopupImport:
    case PopupExport:
        if (m_characterFileList != nullptr && nControlId < static_cast<uint32_t>(m_characterFileList->GetCount()))
            nChoice = m_characterFileChoice = static_cast<int32_t>(nControlId);
        break;
    case PopupPortraits:
        // Ids 0x100 up choose the small portrait, below it the large one.
        if (m_portraitList != nullptr) {
            const BOOL bSmall = nControlId >= 0x100;
            // The low byte is the row: id 0x102 is row 2 of the small portraits and id 2 the same
            // row of the large ones. This leaves room for 256 rows in each.
            const int32_t nRow = static_cast<int32_t>(nControlId & 0xFF);
            if (nRow < m_portraitList->GetCount())
                nChoice = m_portraitSelections[bSmall ? 0 : 1] = nRow;
        }
        break;
    default:
        break;
    }
    // A closed pop-up must not be refreshed, hence the else; a choice of -1 changed nothing and
    // needs no refresh.
    if (bClose)
        ClosePopup(pCreature);
    else if (nChoice >= 0)
        RefreshPopup(nPanelId, pCreature);
    vtxgame::ReleaseDeny(m_characterId);
}

// ---- Rolled abilities ---------------------------------------------------------------------------

int32_t CVtxScreenCreateChar::RollDice(int32_t nSides, int32_t nCount, BOOL bDropLowest)
{
    // Also keeps the remainder below from dividing by 0.
    if (nSides <= 0 || nCount <= 0)
        return 0;
    int32_t nTotal = 0;
    // Starts one above the highest face, so the first roll always replaces it.
    int32_t nLowest = nSides + 1;
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nRoll = std::rand() % nSides + 1;
        nTotal += nRoll;
        nLowest = std::min(nLowest, nRoll);
    }
    // For example the rolls 3, 5, 2 and 6 add up to 16 and give 14 without the lowest. With a
    // single die the result would be 0.
    if (bDropLowest)
        nTotal -= nLowest;
    return nTotal;
}

// Each ability is rolled until the roll lies within the race's limits and,
// with the race's adjustment, reaches the class's minimum; the whole set
// again while it sums to less than 75. Tables that allow no roll at all
// (a minimum above 18 or above the maximum) are met with the nearest value
// instead of an endless roll.
void CVtxScreenCreateChar::RollAbilities(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    CRuleTables& rules = pGame->m_ruleTables;
    const CAIObjectType& type = pCreature->GetAIType();
    const CString sRace = rules.GetRaceKey(type.m_race);
    const CString sClass = rules.GetClassKey(type.m_class, Kit(*pCreature));
    const int32_t nClass = type.m_class;
    DK_ASSERT(nClass >= 1 && nClass <= 18);

    m_abilityPoints = 0;
    struct Limits {
        int32_t raceMin, raceMax, adjust, classMin;
    } limits[AbilityCount];
    for (int a = 0; a < AbilityCount; ++a) {
        const RolledAbility& ability = kRolled[a];
        Limits& l = limits[a];
        l.raceMin = Cell(rules.AbRaceRq, "MIN", ability.column, sRace);
        l.raceMax = Cell(rules.AbRaceRq, "MAX", ability.column, sRace);
        l.adjust = Cell(rules.AbRaceAd, "MOD", ability.column, sRace);
        l.classMin = Cell(rules.AbClasRq, "MIN", ability.column, sClass);
        // A missing cell reads as 0 and would reject every roll, so 18, the highest sum of three
        // dice, stands in for it.
        if (l.raceMax <= 0)
            l.raceMax = 18;
    }

    // A set whose every ability sits at its highest valid roll must reach
    // 75, or no roll can: then the highest rolls are taken.
    int32_t nBest = 0;
    int32_t nBestRolls[AbilityCount] = {};
    bool bPossible = true;
    for (int a = 0; a < AbilityCount; ++a) {
        const Limits& l = limits[a];
        const int32_t nTop = std::min(l.raceMax, 18);
        // The lowest roll that passes all tests: 3 is the least three dice can give, and the class
        // minimum is taken back to the raw roll. A class minimum of 9 with an adjustment of -1
        // needs a roll of 10.
        const int32_t nLow = std::max({l.raceMin, 3, l.classMin - l.adjust});
        if (nLow > nTop)
            bPossible = false;
        nBestRolls[a] = std::max(nTop, 3);
        nBest += nBestRolls[a] + l.adjust;
    }
    // Compares the highest reachable sum, adjustments included, with the floor of 75. Without this
    // check the outer loop below could run for ever.
    if (nBest < kRollFloor)
        bPossible = false;

    int32_t nValues[AbilityCount] = {};
    int32_t nSum = 0;
    do {
        nSum = 0;
        for (int a = 0; a < AbilityCount; ++a) {
            const Limits& l = limits[a];
            // Used as it is when no valid set can be rolled; the outer loop then runs just once,
            // because its condition also asks for bPossible.
            int32_t nRoll = nBestRolls[a];
            if (bPossible) {
                do
                    nRoll = RollDice(6, 3, FALSE);
                while (nRoll < l.raceMin || nRoll > l.raceMax || nRoll + l.adjust < l.classMin);
            }
            nValues[a] = nRoll + l.adjust;
            nSum += nValues[a];
        }
    } while (bPossible && nSum < kRollFloor);

    for (int a = 0; a < AbilityCount; ++a) {
        const RolledAbility& ability = kRolled[a];
        const Limits& l = limits[a];
        // Held within 0 to 255 because the record keeps one byte per ability; a negative sum would
        // otherwise wrap to a large value.
        RecordByte(*pCreature, ability.offset) = static_cast<uint8_t>(std::clamp(nValues[a], 0, 255));
        // The top includes the race's adjustment: a maximum of 18 with +1 allows 19.
        m_abilityMax[ability.limit] = static_cast<uint8_t>(std::clamp(l.raceMax + l.adjust, 0, 255));
        m_abilityMin[ability.limit] =
            static_cast<uint8_t>(std::clamp(std::max(l.raceMin + l.adjust, l.classMin - l.adjust), 0, 255));
    }

    uint8_t nExtra = 0;
    // These classes get a roll from 1 to 100, whatever the strength came to, except for race 5.
    // All others keep 0. The second list exists only to tell a valid class without the roll from a
    // bad one.
    if (IsIn(nClass, {2, 6, 7, 8, 9, 10, 12, 16, 17, 18})) {
        if (type.m_race != 5)
            nExtra = static_cast<uint8_t>(RollDice(100, 1, FALSE));
    } else if (!IsIn(nClass, {1, 3, 4, 5, 11, 13, 14, 15})) {
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::RollAbilities: bad class");
    }
    RecordByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA) = nExtra;
    m_exStrengthMin = 0;
}

void CVtxScreenCreateChar::StoreRoll(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    // Copies in the order of kStoredOrder, which RecallRoll uses to write back, so the two must
    // keep sharing that table.
    for (int i = 0; i < 7; ++i)
        m_storedRoll[i] = RecordByte(*pCreature, kStoredOrder[i]);
    // The unspent points belong to the roll. Recalling the values without them would give back
    // spent points or lose free ones.
    m_storedRollPoints = m_abilityPoints;
}

void CVtxScreenCreateChar::RecallRoll(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    // Both marks of an empty store are tested, so recalling before anything was stored leaves the
    // current roll alone.
    if (pCreature == nullptr || m_storedRollPoints < 0 || m_storedRoll[0] == kEmptyRoll)
        return;
    for (int i = 0; i < 7; ++i)
        RecordByte(*pCreature, kStoredOrder[i]) = m_storedRoll[i];
    m_abilityPoints = m_storedRollPoints;
}

// ---- Thief skills -----------------------------------------------------------------------------

void CVtxScreenCreateChar::AdjustThiefSkill(uint32_t nControlId, CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    for (const SkillButtons& skill : kSkillButtons) {
        // A reference into the record: the ++ and -- below change the creature directly.
        uint8_t& value = RecordByte(*pCreature, skill.offset);
        if (nControlId == skill.raise) {
            // Each raise takes one point and each lower gives one back, so the points left plus
            // those put into skills stay at 30.
            if (m_thiefSkillPoints > 0 && value < kSkillTop) {
                ++value;
                --m_thiefSkillPoints;
                RefreshPopup(PopupThiefSkills, pCreature);
            }
            // Leaves even when nothing changed; a known button at its limit must not run on into
            // the failure report below.
            return;
        }
        if (nControlId == skill.lower) {
            // The floor is the value PreparePopup recorded, so the starting skills cannot be
            // turned into points.
            if (value > m_skillBases[skill.base]) {
                --value;
                ++m_thiefSkillPoints;
                RefreshPopup(PopupThiefSkills, pCreature);
            }
            return;
        }
    }
    ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::AdjustThiefSkill: bad control");
}

// ---- Racial enemy -------------------------------------------------------------------------------

void CVtxScreenCreateChar::SetRacialEnemyPosition(int32_t nPosition)
{
    DK_ASSERT(nPosition >= 0 && nPosition <= 10);
    if (nPosition < 0 || nPosition > 10)
        return;
    // Positions up to 10 are accepted but cut to the last one that still fills the shown rows.
    m_racialEnemyPosition = std::min(nPosition, kRacialEnemyLastPosition);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId)) {
        // The position may be set while another pop-up is on top or none is open; then only the
        // number changes and the next refresh uses it.
        if (GetTopPopup() != nullptr && GetTopPopup()->m_nID == PopupRacialEnemy)
            RefreshPopup(PopupRacialEnemy, pCreature);
        vtxgame::ReleaseDeny(m_characterId);
    }
}

void CVtxScreenCreateChar::ScrollRacialEnemies(int32_t nDelta)
{
    // Clamped before the call, so scrolling past either end stays at the end and does not trip the
    // range assertion.
    SetRacialEnemyPosition(std::clamp(m_racialEnemyPosition + nDelta, 0, kRacialEnemyLastPosition));
}

// The track length comes from the layout: a track without length has no
// knob position to read, so the drag moves nothing.
void CVtxScreenCreateChar::DragRacialEnemyKnob(int32_t nOffset, int32_t nTrackLength)
{
    if (nTrackLength <= 0)
        return;
    // Multiplied before dividing, in 64 bits, so that precision is kept and a large offset cannot
    // overflow. A knob halfway along the track gives half the last position, rounded down.
    const int64_t nPosition = static_cast<int64_t>(nOffset) * kRacialEnemyLastPosition / nTrackLength;
    SetRacialEnemyPosition(static_cast<int32_t>(std::clamp<int64_t>(nPosition, 0, kRacialEnemyLastPosition)));
}

// ---- Spells -------------------------------------------------------------------------------------

void CVtxScreenCreateChar::ToggleMageSpellChoice(int32_t nIndex, CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    // Bounded by 24 choices as well as by the number of first-level spells in the tables, since
    // the table may hold fewer.
    if (pCreature == nullptr || pGame == nullptr || nIndex < 0 || nIndex >= 24 ||
        nIndex >= pGame->m_ruleTables.GetMageSpellCount(1))
        return;
    const CResourceName spell = pGame->m_ruleTables.GetMageSpellResRef(1, nIndex);
    // A known spell is given back: it is removed and its pick returns. Otherwise it is learned,
    // provided a pick is left.
    if (pCreature->FindKnownMageSpell(spell, 0) >= 0) {
        pCreature->RemoveKnownMageSpell(spell, 0);
        ++m_spellPicks;
    } else if (m_spellPicks > 0) {
        CSpell cSpell(spell);
        const uint16_t nKit = creationsteps::Kit(*pCreature);
        if (cSpell.m_pResource != nullptr && cSpell.Demand()) {
            // A usability bit that matches the kit shuts the spell out. The test needs the spell's
            // data, so a spell that cannot be loaded skips it.
            const BOOL bExcluded = (cSpell.GetUsabilityFlags() & nKit) != 0;
            // Released before the early return, so the demand ends on both ways out.
            cSpell.Release();
            if (bExcluded)
                return;
        }
        // A pick is used up only when the spell was really added; a failed add costs nothing.
        if (pCreature->AddKnownMageSpell(spell, 0))
            --m_spellPicks;
    }
    RefreshPopup(PopupMageSpells, pCreature);
}

void CVtxScreenCreateChar::ToggleMemorisedSpell(BOOL bMage, int32_t nIndex, CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr || nIndex < 0 || nIndex >= 12)
        return;
    // The index counts within the known first-level list, so the pop-up can offer only spells the
    // creature knows.
    CKnownSpell* pKnown = bMage ? pCreature->GetKnownMageSpell(0, nIndex) : pCreature->GetKnownPriestSpell(0, nIndex);
    if (pKnown == nullptr)
        return;
    auto& memorized = bMage ? pCreature->m_memorizedMage[0] : pCreature->m_memorizedPriest[0];
    CMemorizationInfo* pInfo = bMage ? pCreature->m_memorizationMage[0] : pCreature->m_memorizationPriest[0];
    int32_t n = 0;
    // n runs alongside the list position because UnmemorizeFromList wants an index. The first
    // entry with the same name is taken out and the method ends, so one click removes one
    // memorised spell.
    for (POSITION pos = memorized.GetHeadPosition(); pos != nullptr; ++n) {
        CMemorizedSpell* pSpell = memorized.GetNext(pos);
        if (pSpell != nullptr && pSpell->m_resRef == pKnown->m_resRef) {
            if (pCreature->UnmemorizeFromList(memorized, pInfo, n))
                ++m_spellPicks;
            RefreshPopup(bMage ? PopupMageMemory : PopupPriestMemory, pCreature);
            return;
        }
    }
    // Reached only when the spell was not memorised yet, which keeps this pop-up to one copy of
    // each.
    if (m_spellPicks > 0) {
        int32_t nAt = 0;
        const BOOL bDone = bMage ? pCreature->MemorizeMageSpell(0, nIndex, nAt)
                                 : pCreature->MemorizePriestSpell(0, nIndex, nAt);
        if (bDone)
            --m_spellPicks;
    }
    RefreshPopup(bMage ? PopupMageMemory : PopupPriestMemory, pCreature);
}

// ---- Colours ------------------------------------------------------------------------------------

int32_t CVtxScreenCreateChar::GetSwatchColour(uint8_t nRange, uint32_t nSwatch)
{
    using namespace creationsteps;
    switch (nRange) {
    case 1:
    case 2:
        // Swatches 0 to 30 give colours 36 to 66, and 31 to 33 give 21 to 23. Higher numbers give
        // -1, which OnPopupChoice takes as no colour.
        if (nSwatch <= 30)
            return static_cast<int32_t>(nSwatch) + 36;
        if (nSwatch <= 33)
            return static_cast<int32_t>(nSwatch) - 10;
        return -1;
    case 3:
        // The swatch number is the index, so swatch 2 gives colour 8; past the table the answer is
        // -1.
        return nSwatch < std::size(kRange3Colours) ? kRange3Colours[nSwatch] : -1;
    case 6:
        return nSwatch < std::size(kRange6Colours) ? kRange6Colours[nSwatch] : -1;
    default:
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetSwatchColour: bad range");
        return -1;
    }
}

void CVtxScreenCreateChar::SetDefaultColours(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    for (uint8_t n = 0; n < 7; ++n) {
        RecordByte(*pCreature, kOfsColours + n) = kDefaultColours[n];
        // The record and the built animation are set together here as well, so this has to run
        // after the animation exists.
        pCreature->m_animation.SetColorRange(n, kDefaultColours[n]);
    }
}

// ---- Rebuild, quick spells, gold ----------------------------------------------------------------

uint16_t CVtxScreenCreateChar::GetCreationAnimationId(uint8_t nClass, uint8_t nRace, uint8_t nGender)
{
    using namespace creationsteps;
    // The id is a sum of parts: class 4, race 5 and gender 2 give 0x6000 + 0x300 + 3 + 0x10 =
    // 0x6313. A value outside its lists is reported and adds nothing.
    uint16_t nId = 0x6000;
    if (nClass == 1)
        nId += 0x200;
    else if (IsIn(nClass, {2, 6, 7, 8, 9, 10, 12, 16, 17, 18}))
        nId += 0x100;
    else if (IsIn(nClass, {4, 5, 13}))
        nId += 0x300;
    else if (!IsIn(nClass, {3, 11, 14, 15}))
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetCreationAnimationId: bad class");
    if (nRace == 2 || nRace == 3)
        nId += 1;
    else if (nRace == 4 || nRace == 6)
        nId += 2;
    else if (nRace == 5)
        nId += 3;
    else if (nRace != 1)
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetCreationAnimationId: bad race");
    if (nGender == 2)
        nId += 0x10;
    else if (nGender != 1)
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetCreationAnimationId: bad gender");
    return nId;
}

void CVtxScreenCreateChar::RebuildFromRaceClass(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    CRuleTables& rules = pGame->m_ruleTables;
    pCreature->m_effectsDirty = TRUE;
    // Brings the derived stats up to date first, because the levels and values written below go on
    // top of them.
    pCreature->ProcessStateChanges();
    const CAIObjectType& type = pCreature->GetAIType();
    CComputedStats& stats = pCreature->m_derivedStats;
    // The levels come before everything after them: THAC0, backstab, lay on hands and lore are all
    // computed from the stats these levels are stored in.
    rules.SetLevelsFromExperience(type, stats);
    RecordByte(*pCreature, CGameSprite::OFS_LEVEL1) = stats.m_level1;
    RecordByte(*pCreature, CGameSprite::OFS_LEVEL2) = stats.m_level2;
    RecordByte(*pCreature, CGameSprite::OFS_LEVEL3) = stats.m_level3;
    const int32_t nThac0 = rules.GetThac0(type, stats);
    // Written to the record and to the derived stats, so that both agree without waiting for
    // another recalculation. Lore is handled the same way.
    RecordByte(*pCreature, kOfsThac0) = static_cast<uint8_t>(nThac0);
    stats.m_thac0 = static_cast<int8_t>(nThac0);
    stats.m_backstabMultiplier = static_cast<int16_t>(rules.GetBackstabMultiplier(type, stats));
    stats.m_layOnHandsAmount = static_cast<int16_t>(rules.GetLayOnHandsAmount(type, stats));
    const int32_t nLore = rules.GetLore(type, stats);
    RecordByte(*pCreature, kOfsLore) = static_cast<uint8_t>(nLore);
    stats.m_lore = static_cast<int8_t>(nLore);

    const uint16_t nAnimation = GetCreationAnimationId(type.m_class, type.m_race, type.m_gender);
    WriteRecord16(*pCreature, CGameSprite::OFS_ANIMATION_ID, nAnimation);
    pCreature->BuildAnimation(static_cast<uint16_t>(pCreature->m_direction));
    // Last on purpose: the colours are applied to the animation that BuildAnimation has just made,
    // and an earlier call would colour the old one.
    SetDefaultColours(pCreature);
}

void CVtxScreenCreateChar::SetQuickSpells(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    CAbilityButtonList* pList = pCreature->BuildAbilityButtonList(2, FALSE);
    if (pList == nullptr)
        return;
    int32_t n = 0;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr && n < CGameSprite::NUM_QUICK_SPELLS; ++n) {
        CActionButtonRecord* pRecord = pList->GetNext(pos);
        // The records are copied into the slots, so the list can be deleted afterwards. An empty
        // record leaves its slot as it was but still uses up the number; slots beyond the list are
        // not cleared.
        if (pRecord != nullptr)
            pCreature->m_quickSpells[n] = *pRecord;
    }
    // The list and its records belong to this method, so each record is deleted before the list
    // itself.
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
    delete pList;
}

void CVtxScreenCreateChar::SetStartingGold(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    // Mode 5 keeps the gold the creature already has.
    if (pCreature == nullptr || pGame == nullptr || m_mode == 5)
        return;
    pCreature->SetGold(static_cast<uint32_t>(pGame->m_ruleTables.GetStartingGold(pCreature)));
    // The party's gold is replaced by the creature's, not added to.
    pGame->SetPartyGold(static_cast<int32_t>(pCreature->GetGold()));
}

// ---- Import and export --------------------------------------------------------------------------

void CVtxScreenCreateChar::UndoDualClass(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    const uint32_t nFlags = ReadRecord32(*pCreature, kOfsFlags);
    // Without any of the six flags the character is not dual-classed, and both the class and the
    // flags stay untouched.
    if ((nFlags & kDualClassBits) == 0)
        return;
    const uint8_t nClass = pCreature->GetAIType().m_class;
    for (const DualClassRow& row : kDualClassRows) {
        if (row.classId != nClass)
            continue;
        // A class whose flags name neither of its classes stays as it is.
        uint8_t nNew = nClass;
        if ((nFlags & row.firstFlag) != 0)
            nNew = row.firstClass;
        else if ((nFlags & row.secondFlag) != 0)
            nNew = row.secondClass;
        ChangeSelector(*pCreature, [nNew](CAIObjectType& t) { t.m_class = nNew; });
        break;
    }
    // Cleared even for a class without a row, so no dual-class mark survives.
    WriteRecord32(*pCreature, kOfsFlags, nFlags & ~kDualClassBits);
}

void CVtxScreenCreateChar::ImportCharacter(const CString& sName)
{
    using namespace creationsteps;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    // The old creature goes first, since m_characterId is overwritten on the next line and would
    // no longer lead to it.
    DeleteCharacter();
    m_characterId = pGame->ImportCharacter(sName);
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    if (pCreature == nullptr)
        return;
    // Outside a session all three bits are set, so the character keeps its gold and continues at
    // step 6.
    ApplyImportPermissions(pCreature, InSession() ? pGame->GetMultiplayerSettings()->importCharacters : 7);
    vtxgame::ReleaseDeny(m_characterId);
}

void CVtxScreenCreateChar::ApplyImportPermissions(CGameSprite* pCreature, uint8_t nBits)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    if ((nBits & 1) == 0) {
        m_currentStep = 6;
    } else if ((nBits & 2) != 0) {
        // The gold is handed out anew only when the third bit is missing; with it the imported
        // gold stays.
        if ((nBits & 4) == 0)
            SetStartingGold(pCreature);
        m_currentStep = 6;
    } else {
        // The order matters: the class must be single again before the rebuild derives levels and
        // animation from it, and the quick spells are filled last from the result.
        UndoDualClass(pCreature);
        InitNewCharacter(pCreature);
        RebuildFromRaceClass(pCreature);
        SetQuickSpells(pCreature);
        m_currentStep = 5;
    }
    // Makes the entry step the floor for PreviousStep, so the back button cannot reach the steps
    // the import skipped.
    m_firstStep = m_currentStep;
}

CString CVtxScreenCreateChar::MakeExportName(const CString& sEntry)
{
    using namespace creationsteps;
    CString sName = sEntry;
    Trim(sName);
    CString sClean;
    for (int i = 0; i < sName.GetLength(); ++i) {
        const char c = sName.GetAt(i);
        // Drops the character and puts nothing in its place, so "a/b" becomes "ab".
        if (std::strchr(kUnsafeCharacters, c) == nullptr)
            sClean += c;
    }
    for (const char* szDevice : kDeviceNames) {
        // Compared after the cleaning, because that can produce such a name: "c:on" turns into
        // "con" and then into "con_". Only a full match counts, in any case, so "console" stays as
        // it is.
        if (sClean.CompareNoCase(szDevice) == 0) {
            sClean += "_";
            break;
        }
    }
    return sClean;
}

void CVtxScreenCreateChar::ExportCharacter(const CString& sEntry)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    // Only a creature being made can be exported.
    const int32_t nId = GetCreatureId();
    DK_ASSERT(nId != -1);
    if (pGame == nullptr || nId == -1)
        return;
    pGame->ExportCharacter(nId, MakeExportName(sEntry));
}

// ---- Picture names ------------------------------------------------------------------------------

int32_t CVtxScreenCreateChar::GetPictureNameCount(uint8_t nGender)
{
    using namespace creationsteps;
    if (nGender == 1)
        return static_cast<int32_t>(std::size(kPictureNamesMale));
    if (nGender == 2)
        return static_cast<int32_t>(std::size(kPictureNamesFemale));
    ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::GetPictureNameCount: bad gender");
    return 0;
}

void CVtxScreenCreateChar::StepPictureName(int32_t nDelta, uint8_t nGender)
{
    const int32_t nCount = GetPictureNameCount(nGender);
    if (nCount <= 0)
        return;
    // The inner sum lifts a negative remainder back into range: from index 0 one step back in the
    // list of 12 gives (-1 + 12) % 12 = 11.
    m_pictureNameIndex = ((m_pictureNameIndex + nDelta) % nCount + nCount) % nCount;
}

CString CVtxScreenCreateChar::GetPictureNameEntry(uint8_t nGender, int32_t nIndex)
{
    using namespace creationsteps;
    const int32_t nCount = GetPictureNameCount(nGender);
    if (nCount <= 0)
        return CString();
    // Wrapped again because the index may come from the other gender's longer list: 15 among the
    // 20 names falls on 3 among the 12.
    const int32_t n = ((nIndex % nCount) + nCount) % nCount;
    return nGender == 1 ? kPictureNamesMale[n] : kPictureNamesFemale[n];
}

CString CVtxScreenCreateChar::GetPictureName(uint8_t nGender)
{
    CString sName = GetPictureNameEntry(nGender, m_pictureNameIndex);
    // An empty entry stays empty; a lone "G" would look like a picture name.
    if (!sName.IsEmpty())
        sName += "G";
    return sName;
}

// ---- Sound sets ---------------------------------------------------------------------------------

void CVtxScreenCreateChar::PlayNextSample(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    // Covers both -1, nothing chosen yet, and 0, the default set; both play the default samples.
    if (m_soundSetChoice <= 0) {
        const int32_t nDefault = static_cast<int32_t>(std::size(kDefaultSamples));
        // The inner remainder brings a letter left over from a named set, which may go up to 22,
        // back into the 13 samples: 20 gives 7, then 8, and so entry 32. The letter advances
        // before it is played.
        m_soundSampleLetter = (m_soundSampleLetter % nDefault + 1) % nDefault;
        const int32_t nEntry = kDefaultSamples[m_soundSampleLetter];
        // The default samples are found through the talk table, by the creature's gender, and not
        // through file names as the named sets below are.
        const DWORD nRef = pGame->m_ruleTables.GetCharacterSoundNumber(0, nEntry, pCreature->GetAIType().m_gender);
        CTalkEntry entry;
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_cTlkTable.Fetch(nRef, entry)) {
            entry.m_sound.SetChannel(0, nullptr);
            entry.m_sound.SetFireAndForget(TRUE);
            entry.m_sound.Play(FALSE);
        }
        return;
    }
    CString sSet;
    if (m_soundSetList != nullptr)
        if (POSITION pos = m_soundSetList->FindIndex(m_soundSetChoice))
            sSet = m_soundSetList->GetAt(pos);
    if (sSet.IsEmpty() || g_pDravek == nullptr)
        return;
    // The next letter for which the set has a sound, once round at most.
    const int32_t nStart = m_soundSampleLetter;
    // Tests the letter after moving on, so the starting one comes last. A set with a single sound
    // repeats it, and a set with none ends after 23 tries in silence.
    do {
        m_soundSampleLetter = (m_soundSampleLetter + 1) % kSampleLetters;
        CString sName;
        sName.Format("%s%c", static_cast<LPCSTR>(sSet), 'a' + m_soundSampleLetter);
        const CResourceName name(sName);
        if (g_pDravek->m_dimm.GetResourceObject(name, kSoundResourceType) != nullptr) {
            CSoundObject sound(name, 1, 0, FALSE, 0);
            sound.SetFireAndForget(TRUE);
            sound.Play(FALSE);
            return;
        }
    } while (m_soundSampleLetter != nStart);
}

void CVtxScreenCreateChar::FillSoundSetEntries(CGameSprite* pCreature)
{
    using namespace creationsteps;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame* pGame = Game();
    if (pCreature == nullptr || pGame == nullptr)
        return;
    const uint8_t nGender = pCreature->GetAIType().m_gender;
    // Fills the record's entries from sound set 0 for the gender, four bytes each, whatever set
    // was chosen; the chosen set's name is kept in m_voiceSet.
    for (int32_t n = 0; n < CGameSprite::SOUND_SET_SIZE; ++n)
        WriteRecord32(*pCreature, kOfsSoundSet + 4 * n, pGame->m_ruleTables.GetCharacterSoundNumber(0, n, nGender));
    // Has to follow the loop, which could otherwise write a sound back into this entry.
    WriteRecord32(*pCreature, kOfsSoundSet + 4 * kCleanedSoundEntry, kNoText);
}

// ---- Unused writers -----------------------------------------------------------------------------

void CVtxScreenCreateChar::WriteProficiencyLine(CUIControlTextArea* pArea, DWORD nText, int32_t nCount)
{
    // Counts outside 1 to 19 write no line at all.
    if (pArea == nullptr || nCount < 1 || nCount > 19)
        return;
    const CString sText = FetchString(nText);
    // One plus sign per point, so a count of 3 shows the text followed by "+++".
    const CString sPlus(std::string(static_cast<size_t>(nCount), '+').c_str());
    DisplayText(pArea, "%s %s", static_cast<LPCSTR>(sText), static_cast<LPCSTR>(sPlus));
}

void CVtxScreenCreateChar::StripCharacter(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    pCreature->SetGold(0);
    // Comes before the deletions, so that the items still exist while they are taken off.
    pCreature->UnequipAll(FALSE);
    for (int32_t n = 0; n < CGameSpriteEquipment::NUM_SLOTS; ++n) {
        // The default weapon's slot is left as it is; the others are deleted and set to null, so
        // no pointer to a deleted item remains.
        if (n == CGameSpriteEquipment::SLOT_DEFAULT_WEAPON)
            continue;
        delete pCreature->m_equipment.m_items[n];
        pCreature->m_equipment.m_items[n] = nullptr;
    }
}
