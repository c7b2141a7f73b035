// The pop-ups of the class change: the class change itself (6), the new
// class (7), the mage school (13), the proficiencies (14), the first mage
// spells (9) and the thief skills (8).
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <cstdio>
#include <cstring>

namespace classchangepopups {

// The four skill bytes lie side by side in the stored header, in the order open locks, stealth,
// find traps, pick pockets. SkillOffset among the screen's controls counts through the same order
// starting from lore, so the two have to change together.
constexpr uint32_t kOfsOpenLocks = 0x067;
constexpr uint32_t kOfsStealth = 0x068;
constexpr uint32_t kOfsFindTraps = 0x069;
constexpr uint32_t kOfsPickPockets = 0x06A;
constexpr uint32_t kOfsKit = 0x246;

// Pop-up 6.
constexpr uint32_t kClassChangeDone = 1;
// Control ids count per pop-up, so one number can mean different controls: 6 is the text area here
// and the Done button of pop-up 7.
constexpr uint32_t kToNewClass = 2;
constexpr uint32_t kToProficiencies = 3;
constexpr uint32_t kClassChangeText = 6;
constexpr uint32_t kNameCaption = 0x10000007;
constexpr uint32_t kClassCaption = 0x10000008;
// Pop-up 7.
constexpr uint32_t kLastClassControl = 4;
// Id 4 also ends the range that RefreshNewClassPopup walks. The lookup there asks for a class
// toggle, so a button of another type at 4 is passed over and gets its own Enable call.
constexpr uint32_t kToMageSchool = 4;
constexpr uint32_t kNewClassDone = 6;
// Pop-up 13.
constexpr uint32_t kSchoolCount = 8;
constexpr uint32_t kSchoolDone = 10;
// Pop-up 14. Its rows r = 0..2 hold the lower button 5 + 2r and the raise
// button 6 + 2r of proficiency slot r.
constexpr uint32_t kProficiencyDone = 0;
constexpr uint32_t kFirstProficiencyButton = 5;
constexpr uint32_t kLastProficiencyButton = 10;
// Pop-up 8.
constexpr uint32_t kStealthCaption = 0x1000000F;
constexpr uint32_t kFindTrapsCaption = 0x10000010;
constexpr uint32_t kPickPocketsCaption = 0x10000011;
constexpr uint32_t kOpenLocksCaption = 0x10000012;
constexpr uint32_t kSkillPointsCaption = 0x10000013;
constexpr uint32_t kThiefSkillsDone = 15;
constexpr int32_t kThiefSkillPoints = 30;
// Pop-up 9.
constexpr uint32_t kSpellToggles = 24;
constexpr uint32_t kSpellsCaption = 0x1000001B;
constexpr uint32_t kSpellChoiceDone = 27;

// All six slots are cleared when the pop-up opens, though its buttons reach only slots 0 to 2.
constexpr int32_t kProficiencySlots = 6;
// Stands for "no string": a stored name with this value makes the refresh fall back to GetName,
// and the message pop-ups are opened with it as their text.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kTextChangeClass = 19347;
constexpr DWORD kTextCancel = 4196;

// These codes are compared with the creature's class and with what the class toggles report, so
// they have to agree with the constants of the same names used by the controls.
constexpr BYTE kMage = 1;
constexpr BYTE kFighter = 2;
constexpr BYTE kCleric = 3;
constexpr BYTE kThief = 4;
constexpr BYTE kDruid = 11;
constexpr BYTE kRanger = 12;

// A field of the stored header by creature-file offset.
inline uint8_t* Field(CGameSprite& creature, uint32_t nFileOffset)
{
    return &characterdata::RecordByte(creature, nFileOffset);
}

// A missing panel, a null lookup and a control of another type all give null, so a caller needs
// just one test for the three cases.
template <class T = CUIControl>
T* Control(CUILayoutPanel* pPanel, uint32_t nId)
{
    return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nId)) : nullptr;
}

// Where execution goes on after the assertion, a missing button is passed over and the rest of the
// refresh still runs.
void Enable(CUILayoutPanel* pPanel, uint32_t nId, BOOL bEnabled)
{
    auto* pButton = Control<CUIControlPushButton>(pPanel, nId);
    DK_ASSERT(pButton != nullptr);
    if (pButton != nullptr)
        pButton->SetEnabled(bEnabled);
}

// Both kNoSchool and 0 mean that no school is picked; with any other value the new mage counts as
// a specialist, which gives a third spell pick in pop-up 9.
bool IsSchoolChosen(uint16_t nSchool)
{
    return nSchool != CVtxScreenCharacter::kNoSchool && nSchool != 0;
}

// The classes a single class may take up.
bool MayTakeUp(BYTE nCurrent, BYTE nNew)
{
    // The pairs hold in both directions: a fighter (2) may take up druid (11) and a druid may take
    // up fighter. No class lists itself. Keeping this so means editing two cases for each new
    // pair.
    switch (nCurrent) {
    case kMage: return nNew == kFighter || nNew == kCleric || nNew == kThief;
    case kFighter: return nNew == kMage || nNew == kCleric || nNew == kThief || nNew == kDruid;
    case kCleric: return nNew == kMage || nNew == kFighter || nNew == kThief || nNew == kRanger;
    case kThief: return nNew == kMage || nNew == kFighter || nNew == kCleric;
    case kDruid: return nNew == kFighter;
    case kRanger: return nNew == kCleric;
    // A class outside the six above, such as one that is already a combination, may take up
    // nothing, which leaves the class toggles of pop-up 7 disabled.
    default: return false;
    }
}

// The Done of a pop-up follows the screen's test only while that pop-up is
// on top; a refresh of a covered pop-up leaves it off.
BOOL DoneEnabled(CVtxScreenCharacter& screen, uint32_t nPanelId, CGameSprite* pCreature)
{
    CUILayoutPanel* pTop = screen.GetTopPopup();
    // The && binds tighter than the ?:, so the screen's test is asked only when the named panel is
    // on top; without a pop-up the answer is FALSE.
    return pTop != nullptr && pTop->m_nID == nPanelId ? screen.IsPopupDoneEnabled(pCreature) : FALSE;
}

CString ScriptName(CGameSprite& creature)
{
    // The name may fill its whole field without a terminating zero, so the length is bounded by
    // the field's size instead of being searched for beyond it.
    const char* szScript = creature.GetScriptName();
    return CString(szScript, static_cast<int>(strnlen(szScript, sizeof creature.m_scriptName)));
}

} // namespace classchangepopups

// ---- pop-up 6: the class change ----

void CVtxScreenCharacter::InitClassChangePopup(CGameSprite* /*pCreature*/)
{
    // Step 0 is the state in which the refresh enables the new-class button and keeps the
    // proficiency button off.
    m_classChangeStep = 0;
}

void CVtxScreenCharacter::RefreshClassChangePopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelClassChange);
    DK_ASSERT(pPanel != nullptr && pCreature != nullptr);
    if (pPanel == nullptr || pCreature == nullptr)
        return;
    const DWORD nName = platform::ReadLE32(Field(*pCreature, CGameSprite::OFS_NAME));
    // The stored name is a string reference; only the "no string" value makes the creature's own
    // name the source.
    const CString sName = nName != kNoText ? FetchString(nName) : pCreature->GetName();
    // The name is passed as an argument of "%s" and not as the format itself, so a percent sign in
    // it is shown as it stands.
    SetLabelText(pPanel, kNameCaption, "%s", static_cast<LPCSTR>(sName));
    CString sClass;
    RequiredGame().m_ruleTables.GetClassText(pCreature->GetAIType().m_class,
                                             platform::ReadLE16(Field(*pCreature, kOfsKit)), sClass);
    SetLabelText(pPanel, kClassCaption, "%s", static_cast<LPCSTR>(sClass));

    // The step decides which way is open: at 0 the new class, at 1 the proficiencies, at any other
    // value neither. This keeps the player from spending points before a class is chosen.
    Enable(pPanel, kToNewClass, m_classChangeStep == 0);
    Enable(pPanel, kToProficiencies, m_classChangeStep == 1);
    // The text area may be absent; the Done button and the redraw below do not depend on it.
    if (auto* pText = Control<CUIControlTextArea>(pPanel, kClassChangeText)) {
        pText->RemoveAll();
        DisplayText(pText, "%s", "");
    }
    Enable(pPanel, kClassChangeDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}

void CVtxScreenCharacter::OnClassChangeDone(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    const BYTE nOld = pCreature->GetAIType().m_class;
    // Starts at 0 so that the equipment test gets a defined value even if the lookup writes no
    // combination.
    uint8_t nCombination = 0;
    RequiredGame().m_ruleTables.GetMultiClass(nOld, m_newClass, nCombination);
    switch (GetClassChangeEquipmentStatus(nCombination, m_newClass, nOld, FALSE)) {
    case 0:
        // Both calls take the class chosen in pop-up 7, and the preparation has to run before the
        // change. The pop-up closes last, once the creature has its new class.
        PrepareClassChange(pCreature, m_newClass);
        ApplyClassChange(pCreature, m_newClass);
        ClosePopup(pCreature);
        break;
    case 1:
        // The player confirms first that items will be moved out.
        m_messageKind = MessageMoveItems;
        m_messageText = kNoText;
        // The question has two answers, button 0 to go on and button 1 to back out. The creature
        // is still unchanged when the question opens.
        SetMessageButtonText(0, kTextChangeClass);
        SetMessageButtonText(1, kTextCancel);
        OpenPopup(PanelQuestion, pCreature);
        break;
    default:
        // Any status other than 0 and 1 ends here. The class is not changed, and the message
        // offers only a cancel button.
        m_messageKind = MessageCannotRemove;
        m_messageText = kNoText;
        SetMessageButtonText(0, kTextCancel);
        OpenPopup(PanelMessage, pCreature);
        break;
    }
}

// ---- pop-up 7: the new class ----

void CVtxScreenCharacter::InitNewClassPopup(CGameSprite* /*pCreature*/)
{
    // An earlier choice would otherwise still be shown as selected and tested by the refresh. 0 is
    // none of the class codes.
    m_newClass = 0;
    m_mageSchool = kNoSchool;
}

void CVtxScreenCharacter::RefreshNewClassPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelNewClass);
    DK_ASSERT(pPanel != nullptr && pCreature != nullptr);
    if (pPanel == nullptr || pCreature == nullptr)
        return;
    CRuleTables& rules = RequiredGame().m_ruleTables;
    const CAIObjectType& classSelector = pCreature->m_baseTypeAI;
    for (uint32_t nId = 0; nId <= kLastClassControl; ++nId) {
        auto* pButton = Control<CUIControlButtonCharacterNewClass>(pPanel, nId);
        if (pButton == nullptr)
            continue;
        const BYTE nClass = pButton->GetClass();
        // A specialist is stored as mage plus a school, so the mage toggle lights up only for a
        // mage without one; a school picked in pop-up 13 leaves it dark.
        pButton->SetSelected(nClass == m_newClass && (nClass != kMage || !IsSchoolChosen(m_mageSchool)));
        // Three tests must all pass: the pair of classes, the alignment allowed for the new class
        // and the ability minimums, the last with the school now picked.
        const bool bEnabled = MayTakeUp(classSelector.m_class, nClass) &&
                              rules.IsAlignmentAllowed(nClass, classSelector.m_alignment) != 0 &&
                              MeetsClassChangeMinimums(*pCreature, true, nClass, m_mageSchool);
        pButton->SetEnabled(bEnabled);
    }
    const BYTE nCurrent = classSelector.m_class;
    // Fighter, cleric and thief are just the classes that MayTakeUp lets become a mage. Only the
    // race is tested on top of that; the tests for a given school wait until pop-up 13.
    Enable(pPanel, kToMageSchool,
           (nCurrent == kFighter || nCurrent == kCleric || nCurrent == kThief) &&
               rules.IsMageSchoolAllowed(0, classSelector.m_race));
    Enable(pPanel, kNewClassDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}

// ---- pop-up 13: the mage school ----

void CVtxScreenCharacter::InitMageSchoolPopup(CGameSprite* /*pCreature*/) {}

void CVtxScreenCharacter::RefreshMageSchoolPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMageSchool);
    DK_ASSERT(pPanel != nullptr && pCreature != nullptr);
    if (pPanel == nullptr || pCreature == nullptr)
        return;
    CRuleTables& rules = RequiredGame().m_ruleTables;
    for (uint32_t nId = 0; nId < kSchoolCount; ++nId) {
        auto* pButton = Control<CUIControlButtonCharacterSchool>(pPanel, nId);
        DK_ASSERT(pButton != nullptr);
        if (pButton == nullptr)
            continue;
        const uint16_t nBit = pButton->GetSchoolBit();
        pButton->SetSelected(nBit == m_mageSchool);
        // The minimums are tested with this button's own school and not with m_mageSchool, so each
        // toggle shows whether its school is open whatever is picked at the moment.
        pButton->SetEnabled(rules.IsMageSchoolAllowed(nBit, pCreature->m_baseTypeAI.m_race) &&
                            MeetsClassChangeMinimums(*pCreature, true, kMage, nBit));
    }
    Enable(pPanel, kSchoolDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}

// ---- pop-up 14: the proficiencies ----

void CVtxScreenCharacter::InitProficiencyPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    // Pending levels must start at 0, since a lower gives back a point for each level above 0;
    // left-over levels would turn into extra points.
    for (int32_t nSlot = 0; nSlot < kProficiencySlots; ++nSlot)
        pCreature->SetSavedProficiency(nSlot, 0);
    CRuleTables& rules = RequiredGame().m_ruleTables;
    m_proficiencyPointsToAssign = rules.GetProficiencySlotsForLevels(m_newClass, 0, 1);
    const CString sCell = rules.ProfsMax.GetAtByName("FIRST_LEVEL", rules.GetClassKey(m_newClass, kNoSchool));
    m_highestProficiencyLevel = 0;
    // A cell that holds no number gives a highest level of 0. No raise can then pass, because a
    // pending level is never below 0 there.
    if (std::sscanf(static_cast<LPCSTR>(sCell), "%d", &m_highestProficiencyLevel) != 1)
        m_highestProficiencyLevel = 0;
    CString sPoints;
    sPoints.Format("%d", m_proficiencyPointsToAssign);
    // Puts the number of points, as text, under the token "number" for strings that use it.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("number", sPoints);
    // The pop-up's refresh is not dispatched: its Done follows the points
    // from here and from the buttons.
    RefreshProficiencyPopup(pCreature);
}

void CVtxScreenCharacter::RefreshProficiencyPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelProficiency);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    Enable(pPanel, kProficiencyDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}

void CVtxScreenCharacter::OnProficiencyDone(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    // The new class decides what follows: a mage goes on to the spells, a thief to the skills, and
    // neither advances the step here. The other four classes have nothing more to choose.
    switch (m_newClass) {
    case kMage:
        ClosePopup(pCreature);
        OpenPopup(PanelSpellChoice, pCreature);
        break;
    case kThief:
        ClosePopup(pCreature);
        OpenPopup(PanelThiefSkills, pCreature);
        break;
    case kFighter:
    case kCleric:
    case kDruid:
    case kRanger:
        // The step advances before the pop-up closes, so whatever the close runs already sees the
        // new step.
        NextClassChangeStep();
        ClosePopup(pCreature);
        break;
    default:
        DK_ASSERT(!"no proficiencies for this class");
        break;
    }
}

// Controls 5 to 10 pair up by rows: 5 lowers and 6 raises slot 0, 7 and 8
// slot 1, 9 and 10 slot 2. A point goes into the slot's pending level; the
// fill leaves every pending level at 0, the level a lower stops at.
void CVtxScreenCharacter::AdjustPendingProficiency(uint32_t nControlId, CGameSprite* pCreature)
{
    using namespace classchangepopups;
    DK_ASSERT(nControlId >= kFirstProficiencyButton && nControlId <= kLastProficiencyButton);
    DK_ASSERT(pCreature != nullptr);
    if (nControlId < kFirstProficiencyButton || nControlId > kLastProficiencyButton || pCreature == nullptr)
        return;
    // Control 8 gives 8 - 5 = 3: 3 / 2 is slot 1 and the remainder 1 means raise. Control 9 gives
    // 4: slot 2, remainder 0, a lower.
    const int32_t nSlot = static_cast<int32_t>(nControlId - kFirstProficiencyButton) / 2;
    const bool bRaise = (nControlId - kFirstProficiencyButton) % 2 == 1;
    const int32_t nPending = pCreature->GetSavedProficiency(nSlot);
    if (bRaise) {
        // A raise needs a point left, a level below the class's limit and a weapon kind this
        // creature may use. Points and pending levels move against each other, so their sum stays
        // what the fill granted.
        if (m_proficiencyPointsToAssign > 0 && nPending < m_highestProficiencyLevel &&
            RequiredGame().m_ruleTables.GetWeaponKindAllowed(ScriptName(*pCreature), nSlot) != 0) {
            pCreature->SetSavedProficiency(nSlot, nPending + 1);
            --m_proficiencyPointsToAssign;
        }
    } else if (nPending > 0) {
        pCreature->SetSavedProficiency(nSlot, nPending - 1);
        ++m_proficiencyPointsToAssign;
    }
    // Refreshed even when nothing moved; Done is worked out anew from the remaining points.
    RefreshProficiencyPopup(pCreature);
}

// ---- pop-up 8: the thief skills ----

void CVtxScreenCharacter::InitThiefSkillsPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();
    int8_t nPickPockets = 0, nOpenLocks = 0, nFindTraps = 0, nStealth = 0;
    // The four bytes are overwritten and not added to, so skill values the creature had before do
    // not carry over into the new class.
    RequiredGame().m_ruleTables.GetKitSkillModifiers(0, 0, nPickPockets, nOpenLocks, nFindTraps, nStealth);
    *Field(*pCreature, kOfsPickPockets) = static_cast<uint8_t>(nPickPockets);
    *Field(*pCreature, kOfsOpenLocks) = static_cast<uint8_t>(nOpenLocks);
    *Field(*pCreature, kOfsFindTraps) = static_cast<uint8_t>(nFindTraps);
    *Field(*pCreature, kOfsStealth) = static_cast<uint8_t>(nStealth);
    m_thiefSkillPoints = kThiefSkillPoints;
    // The starting values are kept in the order pick pockets, open locks, find traps, stealth,
    // which differs from the order of the bytes in the header. They are copied after the overwrite
    // above.
    m_thiefSkillStart[0] = *Field(*pCreature, kOfsPickPockets);
    m_thiefSkillStart[1] = *Field(*pCreature, kOfsOpenLocks);
    m_thiefSkillStart[2] = *Field(*pCreature, kOfsFindTraps);
    m_thiefSkillStart[3] = *Field(*pCreature, kOfsStealth);
}

void CVtxScreenCharacter::RefreshThiefSkillsPopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelThiefSkills);
    DK_ASSERT(pPanel != nullptr && pCreature != nullptr);
    if (pPanel == nullptr || pCreature == nullptr)
        return;
    // The state pass runs first because the skill modifiers below are worked out from the derived
    // stats.
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();
    SetLabelText(pPanel, kSkillPointsCaption, "%d", m_thiefSkillPoints);
    int32_t nPickPockets = 0, nOpenLocks = 0, nFindTraps = 0, nStealth = 0;
    RequiredGame().m_ruleTables.GetThiefSkillModifiers(pCreature->m_baseTypeAI, pCreature->m_derivedStats,
                                                       nPickPockets, nOpenLocks, nFindTraps, nStealth);
    // Shows the stored value and the modifier together: 20 stored with a modifier of 5 reads
    // "25%". The modifier is only displayed and never written back.
    SetLabelText(pPanel, kStealthCaption, "%d%%", *Field(*pCreature, kOfsStealth) + nStealth);
    SetLabelText(pPanel, kFindTrapsCaption, "%d%%", *Field(*pCreature, kOfsFindTraps) + nFindTraps);
    SetLabelText(pPanel, kPickPocketsCaption, "%d%%", *Field(*pCreature, kOfsPickPockets) + nPickPockets);
    SetLabelText(pPanel, kOpenLocksCaption, "%d%%", *Field(*pCreature, kOfsOpenLocks) + nOpenLocks);
    Enable(pPanel, kThiefSkillsDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}

// ---- pop-up 9: the first mage spells ----

void CVtxScreenCharacter::InitSpellChoicePopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    DK_ASSERT(pCreature != nullptr);
    // A specialist picks three spells and any other mage two. Each chosen toggle takes one off
    // this count and gives it back when it is released.
    m_spellsToChoose = IsSchoolChosen(m_mageSchool) ? 3 : 2;
    if (pCreature != nullptr)
        pCreature->ForgetAllMageSpells();
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelSpellChoice);
    DK_ASSERT(pPanel != nullptr);
    // The toggles must start unselected because the known spells were just forgotten; a lit toggle
    // would give back a pick that was never taken.
    for (uint32_t nId = 0; nId < kSpellToggles; ++nId)
        if (auto* pToggle = Control<CUIControlButtonCharacterSpell>(pPanel, nId))
            pToggle->SetSelected(FALSE);
}

void CVtxScreenCharacter::RefreshSpellChoicePopup(CGameSprite* pCreature)
{
    using namespace classchangepopups;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelSpellChoice);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    CRuleTables& rules = RequiredGame().m_ruleTables;
    const int32_t nCount = rules.GetMageSpellCount(1);
    SetLabelText(pPanel, kSpellsCaption, "%d", m_spellsToChoose);
    // Runs on across the toggles, so each search resumes behind the spell that the toggle before
    // it received.
    int32_t i = 0;
    for (uint32_t nId = 0; nId < kSpellToggles; ++nId) {
        auto* pToggle = Control<CUIControlButtonCharacterSpell>(pPanel, nId);
        DK_ASSERT(pToggle != nullptr);
        CResourceName cFound;
        uint32_t nUsability = 0;
        for (; i < nCount; ++i) {
            const CResourceName cName = rules.GetMageSpellResRef(1, i);
            CSpell spell;
            spell.SetResRef(cName, TRUE);
            // A spell that cannot be loaded is skipped and needs no Release. A loaded one is
            // released only after its level and flags have been copied.
            if (!spell.Demand())
                continue;
            const bool bLevelOne = spell.GetLevel() == 1;
            nUsability = spell.GetUsabilityFlags();
            spell.Release();
            if (bLevelOne) {
                cFound = cName;
                // The break skips the loop's own increment; without this step the next toggle
                // would find the same spell again.
                ++i;
                break;
            }
        }
        // Tested only after the search, so a missing toggle still uses up its spell and the later
        // ones keep theirs.
        if (pToggle == nullptr)
            continue;
        if (!cFound.IsEmpty()) {
            pToggle->SetSpell(cFound);
            // A spell whose usability flags contain the chosen school's bit is closed to that
            // specialist. It stays visible but disabled.
            pToggle->SetEnabled((nUsability & m_mageSchool) == 0);
        } else {
            // Once the list runs out, the remaining toggles are emptied and disabled.
            pToggle->SetSpell(CResourceName());
            pToggle->SetEnabled(FALSE);
        }
    }
    Enable(pPanel, kSpellChoiceDone, DoneEnabled(*this, pPanel->m_nID, pCreature));
    pPanel->InvalidateRect(nullptr);
}
