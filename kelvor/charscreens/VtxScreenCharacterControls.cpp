/*
 * Holds the controls of the character record screen and its pop-ups, and the factory method that
 * builds them from layout labels. The controls keep little state of their own: a click or hover
 * finds the screen through Screen(), reaches the selected member if needed, changes the screen's
 * counters or the creature and asks for a refresh of the pop-up, which then redraws the controls
 * from that state. Plain reads go through WithMemberRead, while changes to the creature run inside
 * the screen's WithMemberHold or WithMemberAccess. Ids within a panel select skill, slot, class or
 * school, so the layout's numbering is part of the logic.
 */
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CIcon.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/DkUIControls.h"
#include "video/DkVidBitmap.h"

#include <cstring>
#include <functional>

// The first flag makes a release over the button a click; the panel does
// not redraw its background under it.
CUIControlHoverButton::CUIControlHoverButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    // The panel hands mouse moves only to the controls that ask for them,
    // and only when it knows it holds one.
    m_bWantsMouseMove = 1;
    // The panel's flag is only ever set here and not cleared, since other controls on the same
    // panel may need the moves as well.
    if (pPanel != nullptr)
        pPanel->m_bHasMouseMove = 1;
}

CUIControlHoverButton::~CUIControlHoverButton() = default;

void CUIControlHoverButton::OnMouseMove(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

// Pressing has the same effect as moving over the control. The push button's own handler is not
// called, so this class starts no press; a derived class that wants one has to forward the event
// itself.
void CUIControlHoverButton::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

// Swallows the release, to match the press that was never passed on.
void CUIControlHoverButton::OnLButtonUp(int32_t /*x*/, int32_t /*y*/) {}

// The description may have covered part of the panel: all of it is drawn
// again.
void CUIControlHoverButton::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

// Draws nothing, which leaves the panel's own picture visible beneath the hover area. Derived
// controls with an image of their own call the push button's Render instead.
void CUIControlHoverButton::Render(BOOL /*bForce*/) {}

// The hook for derived classes: moves and presses both end here.
void CUIControlHoverButton::OnHover() {}

// ---- the record screen's controls ----

namespace charactercontrols {

constexpr DWORD kNoText = 0xFFFFFFFF;

// Null when the application object or its screen is missing, so each caller tests the result
// before using it.
CVtxScreenCharacter* Screen()
{
    DK_ASSERT(g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenCharacter != nullptr);
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenCharacter : nullptr;
}

// The fixed texts of the buttons.
constexpr DWORD kChangeClassText = 19347;
constexpr DWORD kDetailsText = 4245;
constexpr DWORD kPartySelectText = 4244;
constexpr DWORD kLevelUpText = 4246;
constexpr DWORD kCustomizeText = 19348;
constexpr DWORD kLevelUpDoneText = 4192;
constexpr DWORD kDoneText = 28641;
constexpr DWORD kBiographyText = 4247;
constexpr DWORD kCancelText = 4196;
constexpr DWORD kNewClassStepText = 19354;
constexpr DWORD kProficiencyStepText = 19355;
constexpr DWORD kMageSchoolText = 19807;
// The two tooltip references are signed because they go into m_nTooltipRef; the button texts above
// are fetched as strings.
constexpr int32_t kStatButtonTooltip = 4248;
constexpr int32_t kClassBackTooltip = 4193;

// The descriptions of panel 3's labels.
constexpr DWORD kArmourClassDescription = 18492;
constexpr DWORD kAlignmentDescription = 20105;
constexpr DWORD kFactionDescription = 20106;
constexpr DWORD kFurtherDescription37 = 18493;
constexpr DWORD kFurtherDescription38 = 18494;
constexpr uint32_t kStatButton = 3;
constexpr uint32_t kAlignmentLabel = 5;
constexpr uint32_t kFactionLabel = 6;
// Ids 31 to 36 are looked up per ability through the creature. The two ids after them, 37 and 38,
// have fixed texts and are written as the last ability plus 1 and plus 2.
constexpr uint32_t kFirstAbilityLabel = 31;
constexpr uint32_t kLastAbilityLabel = 36;

// The text areas the pop-ups' controls clear.
constexpr uint32_t kNewClassArea = 7;
// These ids count within their own pop-up and are passed on together with its panel id. 27, for
// one, is the text area of the proficiencies but the Done button of the spell choice.
constexpr uint32_t kSchoolArea = 8;
constexpr uint32_t kThiefSkillsArea = 12;
constexpr uint32_t kSpellArea = 24;
constexpr uint32_t kProficiencyArea = 27;

// The class-change step buttons and the classes of the new-class toggles.
constexpr uint32_t kNewClassStep = 2;
constexpr uint32_t kProficiencyStep = 3;
// The codes written to the screen's m_newClass; the class-change pop-ups compare them with their
// own constants of the same names.
constexpr BYTE kMage = 1;
constexpr BYTE kFighter = 2;
constexpr BYTE kThief = 4;

// School button n stands for this bit shifted left by n, so eight buttons cover 64 to 8192.
constexpr uint16_t kFirstSchoolBit = 64;
constexpr uint32_t kSchoolCount = 8;

// The selected spell toggle shows the frame this far past its normal one.
constexpr uint16_t kSpellSelectedFrameStep = 24;
// Replaces a picture that cannot be used, whereas kNoPicture is a request to draw none at all.
constexpr const char kMissingPicture[] = "noportlg";
constexpr const char kNoPicture[] = "NONE";

// The thief skills in the order the skill buttons pair them.
enum Skill : int { Stealth = 0, FindTraps = 1, PickPockets = 2, OpenLocks = 3, SkillCount = 4 };
// A skill can be raised to this much, and with its modifier stays below
// the ceiling during a level-up.
constexpr int32_t kSkillLimit = 100;
// Compared with value plus modifier before a step is taken, so a sum of 124 still passes and can
// become 125.
constexpr int32_t kSkillCeiling = 125;

// The header byte of a skill (base-block index): lore comes first, then
// open locks, stealth, find traps and pick pockets.
uint32_t SkillOffset(Skill skill)
{
    // Turns the file offset of lore into an index of m_baseStats; the four skills follow lore as
    // the next bytes.
    constexpr uint32_t kLore = CGameSprite::OFS_LORE - CGameSprite::BASE_STATS_OFFSET;
    switch (skill) {
    case Stealth:
        return kLore + 2;
    case FindTraps:
        return kLore + 3;
    case PickPockets:
        return kLore + 4;
    case OpenLocks:
    default:
        return kLore + 1;
    }
}

// What a step has to respect: the value a skill may not fall below, and the modifier that counts
// only under the level-up's cap.
struct SkillLimits {
    int32_t start = 0;
    int32_t modifier = 0;
};

SkillLimits GetSkillLimits(CVtxScreenCharacter* pScreen, CGameSprite* pCreature, Skill skill)
{
    // The arrays are indexed by Skill while the calls fill them in the order pick pockets, open
    // locks, find traps, stealth. Naming each element in the call keeps the two orders from being
    // mixed up.
    int32_t start[SkillCount] = {0, 0, 0, 0};
    pScreen->GetThiefSkillStartValues(&start[PickPockets], &start[OpenLocks], &start[FindTraps], &start[Stealth]);
    int32_t modifier[SkillCount] = {0, 0, 0, 0};
    RequiredGame().m_ruleTables.GetThiefSkillModifiers(pCreature->m_baseTypeAI, pCreature->m_derivedStats,
                                                       modifier[PickPockets], modifier[OpenLocks], modifier[FindTraps],
                                                       modifier[Stealth]);
    return SkillLimits{start[skill], modifier[skill]};
}

// One step of a skill with the screen's points; bCapped adds the level-up's
// limit on skill and modifier together. Whether the skill moved.
bool StepSkill(CVtxScreenCharacter* pScreen, CGameSprite* pCreature, Skill skill, bool bRaise, bool bCapped)
{
    const SkillLimits limits = GetSkillLimits(pScreen, pCreature, skill);
    // A reference into the creature's base stats: the step changes the stored byte at once,
    // without a separate commit.
    uint8_t& value = pCreature->m_baseStats[SkillOffset(skill)];
    const int32_t nValue = value;
    if (bRaise) {
        // With one point left, 99 becomes 100 and the points drop to 0; a further raise is then
        // refused on both grounds.
        if (pScreen->m_thiefSkillPoints <= 0 || nValue >= kSkillLimit)
            return false;
        // At a modifier of 45, a value of 79 gives 124 and may still rise, while 80 gives 125 and
        // may not.
        if (bCapped && nValue + limits.modifier >= kSkillCeiling)
            return false;
        value = static_cast<uint8_t>(nValue + 1);
        --pScreen->m_thiefSkillPoints;
        return true;
    }
    // Only points spent since the start values were taken can be given back; the modifier plays no
    // part in lowering.
    if (nValue <= limits.start)
        return false;
    value = static_cast<uint8_t>(nValue - 1);
    ++pScreen->m_thiefSkillPoints;
    return true;
}

// Runs fn on the selected member through the registry's lock-free read;
// false (fn not run) when the read fails or the slot holds no creature.
bool WithMemberRead(CVtxScreenCharacter* pScreen, const std::function<void(CGameSprite*)>& fn)
{
    CVtxGame& game = RequiredGame();
    if (pScreen == nullptr)
        return false;
    const int32_t nId = pScreen->GetSelectedMemberId();
    CGameObject* pObject = nullptr;
    // Anything but kDone means that no share was taken, so there is nothing to release on this
    // path.
    if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return false;
    // The type is checked before the cast, because the id may belong to an object that is not a
    // creature.
    const bool bCreature = pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
    if (bCreature)
        fn(static_cast<CGameSprite*>(pObject));
    // Runs for a slot without a creature too, since the share was taken all the same. The pointer
    // given to fn must not be kept beyond this call.
    game.m_objectRegistry.ReleaseShareFast(nId);
    return bCreature;
}

uint32_t PanelOf(const CUIControl& control)
{
    // A control without a panel reports panel 0 instead of failing.
    return control.m_pPanel != nullptr ? control.m_pPanel->m_nID : 0;
}

// Asks the screen to clear one of the pop-up's text areas.
void ClearPopupText(const CUIControl& control, uint32_t nArea)
{
    // Passing kNoText for both strings is how an area is emptied; the two numbers are then of no
    // use and stay 0.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->ShowDescription(PanelOf(control), nArea, kNoText, kNoText, 0, 0);
}

// What a label of panel 3 describes, in place of the information text.
void DescribeOnMainPanel(uint32_t nControlId)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // An id that matches none of the branches keeps these values, so the screen is asked to show
    // no text for it.
    DWORD nText = kNoText;
    DWORD nSecond = kNoText;
    int32_t nFirstNumber = 0;
    int32_t nSecondNumber = 0;
    if (nControlId == kStatButton) {
        nText = kArmourClassDescription;
    } else if (nControlId == kAlignmentLabel) {
        nText = kAlignmentDescription;
    } else if (nControlId == kFactionLabel) {
        nText = kFactionDescription;
        // The second text is kept by the screen because it depends on the faction currently shown,
        // while the first is the same for all.
        nSecond = pScreen->m_factionDescription;
    } else if (nControlId >= kFirstAbilityLabel && nControlId <= kLastAbilityLabel) {
        // The lambda runs before WithMemberRead returns, so it may fill these locals by reference.
        const bool bRead = WithMemberRead(pScreen, [&](CGameSprite* pCreature) {
            CVtxScreenCreateChar::GetAbilityInfo(nControlId, nullptr, pCreature, nullptr, nullptr, &nText, &nSecond,
                                                 &nFirstNumber, &nSecondNumber, TRUE);
        });
        // Without a readable member the text shown before is left alone, and the screen is not
        // told that a hover text is up.
        if (!bRead)
            return;
    } else if (nControlId == kLastAbilityLabel + 1) {
        nText = kFurtherDescription37;
    } else if (nControlId == kLastAbilityLabel + 2) {
        nText = kFurtherDescription38;
    }
    pScreen->ShowDescription(CVtxScreenCharacter::PanelRecord, 0, nText, nSecond, nFirstNumber, nSecondNumber);
    // Set after the text has been replaced, so the screen knows that the area no longer shows its
    // usual information.
    pScreen->SetHoverTextShown();
}

void SetFixedText(CUIControlPushButton& button, DWORD nText)
{
    // The string is fetched once, when the control is built, and not again at each draw.
    button.SetText(CGameScreen::FetchString(nText));
}

} // namespace charactercontrols

using charactercontrols::Screen;

// ---- panel 3 ----

CUIControlButtonCharacterPortrait::CUIControlButtonCharacterPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, TRUE)
{
}

CUIControlButtonCharacterPortrait::~CUIControlButtonCharacterPortrait() = default;

void CUIControlButtonCharacterPortrait::SetPortrait(const CResourceName& cName)
{
    // An unchanged name needs neither a new resource nor a redraw, so a refresh can call this
    // freely.
    if (m_portrait == cName)
        return;
    m_portrait = cName;
    // The button's own cell image follows the name (none for an empty one);
    // the previous resource goes back.
    m_cellImage.SetResource(cName);
    Invalidate();
}

void CUIControlButtonCharacterPortrait::Render(BOOL bForce)
{
    // Nothing may be drawn unless BeginRender agrees; an empty name then leaves just what it has
    // drawn.
    if (!BeginRender(bForce))
        return;
    if (m_portrait.IsEmpty())
        return;
    const RECT rScreen = GetScreenRect();
    // The bitmap is opened for this one draw and goes out of scope with it; only the name is kept
    // between draws.
    CBitmapImage cBitmap(m_portrait);
    cBitmap.RenderToSurface(0, rScreen.left, rScreen.top, rScreen, 0, FALSE);
}

CUIControlButtonCharacterStatButton::CUIControlButtonCharacterStatButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
    m_nTooltipRef = charactercontrols::kStatButtonTooltip;
}

CUIControlButtonCharacterStatButton::~CUIControlButtonCharacterStatButton() = default;

void CUIControlButtonCharacterStatButton::OnMouseMove(int32_t /*x*/, int32_t /*y*/) { OnHover(); }

void CUIControlButtonCharacterStatButton::OnLButtonDown(int32_t x, int32_t y)
{
    // Goes past the hover button, whose handler would only describe, to the push button, so this
    // control does show itself pressed.
    CUIControlPushButton::OnLButtonDown(x, y);
}

void CUIControlButtonCharacterStatButton::OnLButtonUp(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonUp(x, y);
}

// Undoes the hover button's empty Render, as this control has an image to show.
void CUIControlButtonCharacterStatButton::Render(BOOL bForce) { CUIControlPushButton::Render(bForce); }

// A click does nothing; the description comes from the mouse move alone.
void CUIControlButtonCharacterStatButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}

void CUIControlButtonCharacterStatButton::OnHover() { charactercontrols::DescribeOnMainPanel(m_nID); }

CUIControlButtonCharacterChangeClass::CUIControlButtonCharacterChangeClass(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kChangeClassText);
}

CUIControlButtonCharacterChangeClass::~CUIControlButtonCharacterChangeClass() = default;

void CUIControlButtonCharacterChangeClass::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The button makes no decision of its own. Finding the member and opening the pop-up are left
    // to the screen, as with the other buttons of this panel.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OpenClassChangePopup();
}

CUIControlButtonCharacterAlignment::CUIControlButtonCharacterAlignment(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterAlignment::~CUIControlButtonCharacterAlignment() = default;

// Drawn like a push button although it only reacts as a hover area.
void CUIControlButtonCharacterAlignment::Render(BOOL bForce) { CUIControlPushButton::Render(bForce); }

void CUIControlButtonCharacterAlignment::OnHover() { charactercontrols::DescribeOnMainPanel(m_nID); }

CUIControlButtonCharacterFaction::CUIControlButtonCharacterFaction(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
    // A release over the control would be a click; the panel does not
    // redraw its background under it.
    m_nMouseButtons = MouseLeft;
    m_bBackgroundRedraw = 0;
}

CUIControlButtonCharacterFaction::~CUIControlButtonCharacterFaction() = default;

void CUIControlButtonCharacterFaction::SetFactionFrame(uint16_t nFrame)
{
    // Kept besides the cell image's own frame so that Render can set it again.
    m_nFactionFrame = nFrame;
    m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
}

// Only the protagonist with more than one faction has pages to cycle
// (m_bPressable); the description follows the press in every case.
void CUIControlButtonCharacterFaction::OnLButtonDown(int32_t x, int32_t y)
{
    if (m_bPressable) {
        m_bPressed = 1;
        CUIControlPushButton::OnLButtonDown(x, y);
        CVtxScreenCharacter* pScreen = Screen();
        // A null screen makes WithMemberRead return before the lambda runs, which is why the
        // lambda uses pScreen without a test.
        charactercontrols::WithMemberRead(pScreen, [&](CGameSprite* pCreature) {
            // Only the member whose script name gives companion index 0 turns the page; for a
            // companion the press ends here without a change.
            if (GetCompanionIndex(CString(pCreature->GetScriptName())) != 0)
                return;
            // The next page is always the current index plus 1; no wrap is done at this place. The
            // display is updated after the index, as it shows the page the index names.
            pScreen->SetFactionIndex(pScreen->GetFactionIndex() + 1);
            pScreen->UpdateFactionDisplay(pCreature);
        });
    }
    // Comes last so that the description already belongs to the faction just switched to.
    OnHover();
}

void CUIControlButtonCharacterFaction::Render(BOOL bForce)
{
    // Sets the stored frame again just before drawing, so that a frame set in the meantime by
    // other code does not show.
    m_cellImage.SetFrame(static_cast<int16_t>(m_nFactionFrame));
    CUIControlPushButton::Render(bForce);
}

void CUIControlButtonCharacterFaction::OnHover() { charactercontrols::DescribeOnMainPanel(m_nID); }

CUIControlButtonCharacterDetails::CUIControlButtonCharacterDetails(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kDetailsText);
}

CUIControlButtonCharacterDetails::~CUIControlButtonCharacterDetails() = default;

void CUIControlButtonCharacterDetails::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OpenDetailsPopup();
}

CUIControlButtonCharacterPartySelect::CUIControlButtonCharacterPartySelect(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kPartySelectText);
}

CUIControlButtonCharacterPartySelect::~CUIControlButtonCharacterPartySelect() = default;

void CUIControlButtonCharacterPartySelect::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnPartySelectButton();
}

CUIControlButtonCharacterLevelUp::CUIControlButtonCharacterLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kLevelUpText);
}

CUIControlButtonCharacterLevelUp::~CUIControlButtonCharacterLevelUp() = default;

void CUIControlButtonCharacterLevelUp::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->StartLevelUp();
}

CUIControlButtonCharacterCustomize::CUIControlButtonCharacterCustomize(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kCustomizeText);
}

CUIControlButtonCharacterCustomize::~CUIControlButtonCharacterCustomize() = default;

void CUIControlButtonCharacterCustomize::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OpenCustomizePopup();
}

CUIControlButtonCharacterStatHover::CUIControlButtonCharacterStatHover(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterStatHover::~CUIControlButtonCharacterStatHover() = default;

// Has no Render of its own, so unlike the alignment and faction controls it stays invisible and
// only describes what lies beneath it.
void CUIControlButtonCharacterStatHover::OnHover() { charactercontrols::DescribeOnMainPanel(m_nID); }

// ---- pop-up 4: level-up ----

CUIControlButtonCharacterLevelUpDone::CUIControlButtonCharacterLevelUpDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kLevelUpDoneText);
}

CUIControlButtonCharacterLevelUpDone::~CUIControlButtonCharacterLevelUpDone() = default;

void CUIControlButtonCharacterLevelUpDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The three Done buttons of this screen all make the same call without an id, so the screen
    // itself has to know which pop-up is meant.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnPopupDone();
}

CUIControlButtonCharacterLevelUpSkill::CUIControlButtonCharacterLevelUpSkill(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterLevelUpSkill::~CUIControlButtonCharacterLevelUpSkill() = default;

// Pairs (lower, raise): 16/17 stealth, 18/19 find traps, 20/21 pick
// pockets, 22/23 open locks.
void CUIControlButtonCharacterLevelUpSkill::OnHeld()
{
    using namespace charactercontrols;
    // Below or above this range the skill computed from the id would fall outside the four of the
    // enum and so outside the arrays indexed by it.
    constexpr uint32_t kFirst = 16;
    constexpr uint32_t kLast = 23;
    DK_ASSERT(m_nID >= kFirst && m_nID <= kLast);
    if (m_nID < kFirst || m_nID > kLast)
        return;
    // Id 21 gives 21 - 16 = 5: 5 / 2 = 2 is pick pockets and the odd remainder means raise. Id 16
    // gives 0: stealth, lowered.
    const Skill skill = static_cast<Skill>((m_nID - kFirst) / 2);
    const bool bRaise = ((m_nID - kFirst) & 1) != 0;
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    pScreen->WithMemberHold([&](CGameSprite* pCreature) {
        // The pop-up is refreshed only if the skill moved. The last argument turns on the cap for
        // value and modifier together, which the class change does not use.
        if (StepSkill(pScreen, pCreature, skill, bRaise, true))
            pScreen->RefreshPopup(CVtxScreenCharacter::PanelLevelUp, pCreature);
    });
}

// ---- pop-ups 5 and 12: details and biography; the shared Done and Cancel ----

CUIControlButtonCharacterDetailsDone::CUIControlButtonCharacterDetailsDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kDoneText);
}

CUIControlButtonCharacterDetailsDone::~CUIControlButtonCharacterDetailsDone() = default;

void CUIControlButtonCharacterDetailsDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnPopupDone();
}

CUIControlButtonCharacterBiography::CUIControlButtonCharacterBiography(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kBiographyText);
}

CUIControlButtonCharacterBiography::~CUIControlButtonCharacterBiography() = default;

void CUIControlButtonCharacterBiography::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OpenBiographyPopup();
}

CUIControlButtonCharacterCancel::CUIControlButtonCharacterCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kCancelText);
}

CUIControlButtonCharacterCancel::~CUIControlButtonCharacterCancel() = default;

void CUIControlButtonCharacterCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Like Done, it passes no id, so one button class serves each pop-up that can be cancelled.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnPopupCancel();
}

CUIControlButtonCharacterDone::CUIControlButtonCharacterDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kDoneText);
}

CUIControlButtonCharacterDone::~CUIControlButtonCharacterDone() = default;

void CUIControlButtonCharacterDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnPopupDone();
}

// ---- pop-up 6: class change ----

CUIControlButtonCharacterClassStep::CUIControlButtonCharacterClassStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    using namespace charactercontrols;
    // The id was read from the layout record by the base class and can be used here already. The
    // same two ids decide in OnLButtonClick which pop-up opens, so text and action have to be
    // changed together.
    if (m_nID == kNewClassStep)
        SetFixedText(*this, kNewClassStepText);
    else if (m_nID == kProficiencyStep)
        SetFixedText(*this, kProficiencyStepText);
}

CUIControlButtonCharacterClassStep::~CUIControlButtonCharacterClassStep() = default;

void CUIControlButtonCharacterClassStep::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    using namespace charactercontrols;
    uint32_t nPopup = 0;
    if (m_nID == kNewClassStep)
        nPopup = CVtxScreenCharacter::PanelNewClass;
    else if (m_nID == kProficiencyStep)
        nPopup = CVtxScreenCharacter::PanelProficiency;
    // An id that is neither step leads nowhere: the assertion reports it and the test below
    // returns before panel 0 could be opened.
    DK_ASSERT(nPopup != 0);
    CVtxScreenCharacter* pScreen = Screen();
    if (nPopup == 0 || pScreen == nullptr)
        return;
    // Opening needs the member because filling a pop-up can change it; the proficiency pop-up, for
    // example, clears the pending levels.
    pScreen->WithMemberAccess([&](CGameSprite* pCreature) { pScreen->OpenPopup(nPopup, pCreature); });
}

CUIControlButtonCharacterClassBack::CUIControlButtonCharacterClassBack(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_nTooltipRef = charactercontrols::kClassBackTooltip;
}

CUIControlButtonCharacterClassBack::~CUIControlButtonCharacterClassBack() = default;

void CUIControlButtonCharacterClassBack::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    pScreen->WithMemberHold([&](CGameSprite* pCreature) {
        // At step 0 there is nothing to go back to. The test stands inside the hold, right before
        // the change, so the step cannot become negative here.
        if (pScreen->m_classChangeStep <= 0)
            return;
        pScreen->PreviousClassChangeStep();
        // The refresh comes after the step has changed, since the two step buttons are enabled
        // according to it.
        pScreen->RefreshPopup(CVtxScreenCharacter::PanelClassChange, pCreature);
    });
}

CUIControlButtonCharacterClassPicture::CUIControlButtonCharacterClassPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

CUIControlButtonCharacterClassPicture::~CUIControlButtonCharacterClassPicture() = default;

void CUIControlButtonCharacterClassPicture::SetPicture(const CResourceName& cName)
{
    // The same picture again causes no redraw; the bitmap itself is opened only in Render.
    if (m_picture == cName)
        return;
    m_picture = cName;
    Invalidate();
}

void CUIControlButtonCharacterClassPicture::Render(BOOL bForce)
{
    using namespace charactercontrols;
    if (!BeginRender(bForce))
        return;
    // Two ways to say "no picture": an empty name and the literal name NONE. For both the control
    // stays as BeginRender left it.
    if (m_picture.IsEmpty() || m_picture == kNoPicture)
        return;
    // Without a display there is nowhere to draw (as for every button).
    if (GetScreenMode() == nullptr)
        return;
    CBitmapImage cBitmap(m_picture);
    // A bitmap without a resource counts as -1 bits and so fails the same test as one with an
    // unsuitable depth.
    const int nBits = cBitmap.GetResource() != nullptr ? cBitmap.GetBitCount(FALSE) : -1;
    if (nBits != 24 && nBits != 8)
        cBitmap.SetResRef(CResourceName(kMissingPicture));
    const RECT rScreen = GetScreenRect();
    const BOOL bDrawn = cBitmap.RenderToSurface(0, rScreen.left, rScreen.top, rScreen, 0, FALSE);
    DK_ASSERT(bDrawn);
}

// ---- pop-up 7: new class ----

CUIControlButtonCharacterNewClass::CUIControlButtonCharacterNewClass(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CUIControlButtonCharacterNewClass::~CUIControlButtonCharacterNewClass() = default;

BYTE CUIControlButtonCharacterNewClass::GetClass()
{
    using namespace charactercontrols;
    switch (m_nID) {
    case 0:
        return kFighter;
    case 2:
        return kMage;
    case 3:
        return kThief;
    default:
        DK_ASSERT(false);
        return 0;
    }
}

void CUIControlButtonCharacterNewClass::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // Taken before the member is reached, so the refresh addresses the pop-up this button belongs
    // to.
    const uint32_t nPanel = charactercontrols::PanelOf(*this);
    pScreen->WithMemberAccess([&](CGameSprite* pCreature) {
        // The toggle does not switch itself. It only records the class, and the refresh then
        // selects the toggle that matches, so the previous one goes dark by itself.
        pScreen->m_newClass = GetClass();
        // Picking a class here drops a school chosen earlier in pop-up 13; otherwise a plain mage
        // would still be treated as a specialist.
        pScreen->m_mageSchool = CVtxScreenCharacter::kNoSchool;
        charactercontrols::ClearPopupText(*this, charactercontrols::kNewClassArea);
        pScreen->RefreshPopup(nPanel, pCreature);
    });
}

CUIControlButtonCharacterMageSchool::CUIControlButtonCharacterMageSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    charactercontrols::SetFixedText(*this, charactercontrols::kMageSchoolText);
}

CUIControlButtonCharacterMageSchool::~CUIControlButtonCharacterMageSchool() = default;

// Opening the school pop-up only reads the member.
void CUIControlButtonCharacterMageSchool::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // Holds the manager's lock until the method returns. It is taken before the registry's share
    // and given back after it, and this order should be kept.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    charactercontrols::WithMemberRead(pScreen, [&](CGameSprite* pCreature) {
        // A plain read is enough because the school pop-up has no fill step that writes to the
        // creature.
        pScreen->OpenPopup(CVtxScreenCharacter::PanelMageSchool, pCreature);
    });
}

// ---- pop-up 8: thief skills of a class change ----

CUIControlButtonCharacterSkillHover::CUIControlButtonCharacterSkillHover(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterSkillHover::~CUIControlButtonCharacterSkillHover() = default;

void CUIControlButtonCharacterSkillHover::OnHover()
{
    // The four areas have the ids 0 to 3. Which one is under the mouse makes no difference, since
    // each of them just empties the text area.
    DK_ASSERT(m_nID <= 3);
    charactercontrols::ClearPopupText(*this, charactercontrols::kThiefSkillsArea);
}

CUIControlButtonCharacterSkillPoint::CUIControlButtonCharacterSkillPoint(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterSkillPoint::~CUIControlButtonCharacterSkillPoint() = default;

void CUIControlButtonCharacterSkillPoint::OnLButtonDown(int32_t x, int32_t y)
{
    DK_ASSERT(m_nID >= 4 && m_nID <= 11);
    // Clears the old text first and then lets the repeat button begin the press that leads to
    // OnHeld.
    charactercontrols::ClearPopupText(*this, charactercontrols::kThiefSkillsArea);
    CUIControlRepeatButton::OnLButtonDown(x, y);
}

// Lower 4 to 7 and raise 8 to 11, each row stealth, find traps, pick
// pockets, open locks; no limit on the skill with its modifier here.
void CUIControlButtonCharacterSkillPoint::OnHeld()
{
    using namespace charactercontrols;
    constexpr uint32_t kFirstLower = 4;
    constexpr uint32_t kFirstRaise = 8;
    constexpr uint32_t kLast = 11;
    DK_ASSERT(m_nID >= kFirstLower && m_nID <= kLast);
    if (m_nID < kFirstLower || m_nID > kLast)
        return;
    const bool bRaise = m_nID >= kFirstRaise;
    // Id 6 is a lower: 6 - 4 = 2, pick pockets. Id 9 is a raise: 9 - 8 = 1, find traps. Unlike the
    // level-up buttons, lowers and raises form two blocks here instead of alternating.
    const Skill skill = static_cast<Skill>(m_nID - (bRaise ? kFirstRaise : kFirstLower));
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    const uint32_t nPanel = PanelOf(*this);
    pScreen->WithMemberHold([&](CGameSprite* pCreature) {
        // A step that was refused changes no number, so the text area is cleared and the refresh
        // is saved.
        if (StepSkill(pScreen, pCreature, skill, bRaise, false))
            pScreen->RefreshPopup(nPanel, pCreature);
        else
            ClearPopupText(*this, kThiefSkillsArea);
    });
}

// ---- pop-up 9: spell choice ----

CUIControlButtonCharacterSpell::CUIControlButtonCharacterSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // The sum is computed as an int and has to be narrowed back to the 16 bits of a frame number.
    m_nSelectedFrame = static_cast<uint16_t>(m_nNormalFrame + charactercontrols::kSpellSelectedFrameStep);
}

CUIControlButtonCharacterSpell::~CUIControlButtonCharacterSpell() = default;

void CUIControlButtonCharacterSpell::SetSpell(const CResourceName& cSpell)
{
    // The refresh hands each toggle its spell again after every click; leaving early here avoids
    // loading the same spell each time.
    if (m_spell == cSpell)
        return;
    m_spell = cSpell;
    // Cleared before the lookup, so a spell that cannot be loaded is left without an icon instead
    // of showing the previous one.
    m_icon = CResourceName();
    if (!cSpell.IsEmpty()) {
        CSpell cLookup;
        cLookup.SetResRef(cSpell, FALSE);
        if (cLookup.Demand()) {
            CResourceName cIcon;
            cLookup.GetIcon(cIcon);
            // The spell's small icon differs from its own in the last letter.
            char szIcon[12] = {};
            cIcon.CopyTerminated(szIcon);
            // An empty icon name has no last letter to replace, and the length test keeps the
            // write inside the buffer. A name ABCC would become ABCB.
            const size_t nLength = std::strlen(szIcon);
            if (nLength > 0)
                szIcon[nLength - 1] = 'B';
            m_icon = CResourceName(szIcon);
            // The tooltip shows the spell's name. It is read while the spell is loaded, before the
            // Release.
            m_nTooltipRef = static_cast<int32_t>(cLookup.GetName());
            cLookup.Release();
        }
    }
    Invalidate();
}

void CUIControlButtonCharacterSpell::Render(BOOL bForce)
{
    // Whether the toggle draws this time (its drawing uses up the due frame).
    const BOOL bDue = m_bVisible && (m_bActive || m_bInactiveRender) && (bForce || m_nRedrawCountdown.load() > 0);
    // The frame comes first and the icon is laid over it. Without the value saved above, the icon
    // would be missing, as the countdown may have run out by now.
    CUIControlToggleButton::Render(bForce);
    if (!bDue || m_spell.IsEmpty() || m_icon.IsEmpty())
        return;
    RECT rIcon = GetScreenRect();
    // Moves the icon by the same offset as a button's text, so frame and icon sink together when
    // pressed.
    if (m_bPressed)
        OffsetRect(&rIcon, m_nPressedTextOffsetX, m_nPressedTextOffsetY);
    // A spell that cannot be clicked is drawn with flag 1, the only difference between a disabled
    // toggle's icon and an enabled one's.
    const uint32_t nFlags = (!m_bActive || !m_bEnabled) ? 1u : 0u;
    CIcon::RenderIcon(rIcon, m_icon, nFlags, 0, 0, 0);
}

// Chooses the spell (a pick, learnt as a first-level mage spell) or gives
// it back; a spell the chosen school excludes cannot be chosen.
void CUIControlButtonCharacterSpell::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    const uint32_t nPanel = charactercontrols::PanelOf(*this);
    pScreen->WithMemberHold([&](CGameSprite* pCreature) {
        CSpell cSpell;
        cSpell.SetResRef(m_spell, TRUE);
        // Remembered because the loaded spell is needed for its flags and must be released exactly
        // when this call succeeded.
        const bool bPresent = cSpell.Demand();
        // The base class's click is not called, so selection, remaining picks and known spells are
        // changed here together. They have to stay in step: each selected toggle stands for one
        // pick taken and one spell known.
        if (m_bSelected) {
            SetSelected(FALSE);
            ++pScreen->m_spellsToChoose;
            pCreature->RemoveKnownMageSpell(m_spell, 0);
        } else if (pScreen->m_spellsToChoose > 0 && bPresent) {
            // The same test disables the toggle in the refresh; repeated here, it keeps an
            // excluded spell from using up a pick.
            if ((pScreen->m_mageSchool & cSpell.GetUsabilityFlags()) == 0) {
                SetSelected(TRUE);
                --pScreen->m_spellsToChoose;
                // The level passed here counts from 0, so 0 is the first spell level, whereas the
                // list in the rule tables is asked for level 1.
                pCreature->AddKnownMageSpell(m_spell, 0);
            }
        }
        // The description appears whether or not the spell was chosen, so a player without picks
        // left can still read about it.
        pScreen->ShowDescription(nPanel, charactercontrols::kSpellArea, cSpell.GetDescription(),
                                 charactercontrols::kNoText, 0, 0);
        // Runs after each click, because the number of remaining picks and the Done button depend
        // on it.
        pScreen->RefreshPopup(nPanel, pCreature);
        if (bPresent)
            cSpell.Release();
    });
}

// ---- pop-ups 10 and 11: messages ----

CUIControlButtonCharacterMessage::CUIControlButtonCharacterMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CUIControlButtonCharacterMessage::~CUIControlButtonCharacterMessage() = default;

void CUIControlButtonCharacterMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Passes its own id on: 0 is the first button and 1 the second, the same numbers under which
    // the pop-up's button texts were set.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->OnMessageButton(static_cast<int32_t>(m_nID));
}

// ---- pop-up 13: mage school ----

CUIControlButtonCharacterSchool::CUIControlButtonCharacterSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, TRUE)
{
    m_nSelectedFrame = 0;
}

CUIControlButtonCharacterSchool::~CUIControlButtonCharacterSchool() = default;

uint16_t CUIControlButtonCharacterSchool::GetSchoolBit()
{
    DK_ASSERT(m_nID < charactercontrols::kSchoolCount);
    // 0 is treated elsewhere as "no school", so an id out of range cannot pass for a specialist.
    if (m_nID >= charactercontrols::kSchoolCount)
        return 0;
    // Button 0 gives 64, button 3 gives 512 and button 7 gives 8192, which still fits into 16
    // bits.
    return static_cast<uint16_t>(charactercontrols::kFirstSchoolBit << m_nID);
}

void CUIControlButtonCharacterSchool::OnLButtonClick(int32_t x, int32_t y)
{
    // The base class switches this toggle first; the refresh at the end then sets all eight again
    // from m_mageSchool, so only the chosen school stays selected.
    CUIControlToggleButton::OnLButtonClick(x, y);
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    const uint32_t nPanel = charactercontrols::PanelOf(*this);
    pScreen->WithMemberAccess([&](CGameSprite* pCreature) {
        // A school implies the class, so both are set together. Anything that reads the school
        // later can rely on the new class being mage.
        pScreen->m_newClass = charactercontrols::kMage;
        pScreen->m_mageSchool = GetSchoolBit();
        charactercontrols::ClearPopupText(*this, charactercontrols::kSchoolArea);
        pScreen->RefreshPopup(nPanel, pCreature);
    });
}

// ---- pop-up 14: proficiencies ----

CUIControlButtonCharacterProficiencyHover::CUIControlButtonCharacterProficiencyHover(CUILayoutPanel* pPanel,
                                                                                     const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterProficiencyHover::~CUIControlButtonCharacterProficiencyHover() = default;

void CUIControlButtonCharacterProficiencyHover::OnHover()
{
    // Ids 2 to 4 are the hover areas of the three rows; the lower and raise buttons follow from 5.
    DK_ASSERT(m_nID >= 2 && m_nID <= 4);
    charactercontrols::ClearPopupText(*this, charactercontrols::kProficiencyArea);
}

CUIControlButtonCharacterProficiency::CUIControlButtonCharacterProficiency(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

CUIControlButtonCharacterProficiency::~CUIControlButtonCharacterProficiency() = default;

void CUIControlButtonCharacterProficiency::OnLButtonDown(int32_t x, int32_t y)
{
    DK_ASSERT(m_nID >= 5 && m_nID <= 10);
    // The text is cleared once per press, here, and not in OnHeld.
    charactercontrols::ClearPopupText(*this, charactercontrols::kProficiencyArea);
    CUIControlRepeatButton::OnLButtonDown(x, y);
}

// The screen moves one point for the button's slot and direction.
void CUIControlButtonCharacterProficiency::OnHeld()
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // The id is passed on unchanged, as the screen works out slot and direction from it and does
    // the refresh itself.
    pScreen->WithMemberHold([&](CGameSprite* pCreature) { pScreen->AdjustPendingProficiency(m_nID, pCreature); });
}

CUIControlButtonCharacterProficiencyMark::CUIControlButtonCharacterProficiencyMark(CUILayoutPanel* pPanel,
                                                                                   const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
}

CUIControlButtonCharacterProficiencyMark::~CUIControlButtonCharacterProficiencyMark() = default;

// Draws nothing, although the control exists and takes the left button.
void CUIControlButtonCharacterProficiencyMark::Render(BOOL /*bForce*/) {}

// ---- pop-ups 15 to 17: customisation ----

CUIControlButtonCharacterCustomizeChoice::CUIControlButtonCharacterCustomizeChoice(CUILayoutPanel* pPanel,
                                                                                   const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CUIControlButtonCharacterCustomizeChoice::~CUIControlButtonCharacterCustomizeChoice() = default;

void CUIControlButtonCharacterCustomizeChoice::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // Button 0 leads to the sound sets and button 1 to the scripts; another id does nothing.
    if (m_nID == 0)
        pScreen->OpenSoundSetPopup();
    else if (m_nID == 1)
        pScreen->OpenScriptPopup();
}

CUIControlButtonCharacterPlaySample::CUIControlButtonCharacterPlaySample(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CUIControlButtonCharacterPlaySample::~CUIControlButtonCharacterPlaySample() = default;

void CUIControlButtonCharacterPlaySample::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->PlaySoundSample();
}

CUIControlTextCharacterSoundSetList::CUIControlTextCharacterSoundSetList(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
    EnableMouseTracking();
}

CUIControlTextCharacterSoundSetList::~CUIControlTextCharacterSoundSetList() = default;

void CUIControlTextCharacterSoundSetList::OnStringClicked(int32_t nData)
{
    // Only the clicked entry's number is passed on. Unlike the script list, this one neither
    // reaches for the member nor asks for a refresh.
    if (CVtxScreenCharacter* pScreen = Screen())
        pScreen->SelectSoundSet(nData);
}

CUIControlTextCharacterScriptList::CUIControlTextCharacterScriptList(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
    EnableMouseTracking();
}

CUIControlTextCharacterScriptList::~CUIControlTextCharacterScriptList() = default;

void CUIControlTextCharacterScriptList::OnStringClicked(int32_t nData)
{
    CVtxScreenCharacter* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    const uint32_t nPanel = charactercontrols::PanelOf(*this);
    // The script is selected before the refresh and both run within one access to the member, so
    // the pop-up is redrawn with the new choice.
    pScreen->WithMemberAccess([&](CGameSprite* pCreature) {
        pScreen->SelectScript(nData);
        pScreen->RefreshPopup(nPanel, pCreature);
    });
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenCharacter::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The labels are a contract with whoever asks for a control: a changed number would build
    // another class from the same record. A new control therefore needs a number of its own. Each
    // case hands on nAvailable together with the record.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonCharacterPortrait>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonCharacterStatButton>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonCharacterChangeClass>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonCharacterAlignment>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonCharacterFaction>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonCharacterDetails>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlButtonCharacterPartySelect>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlButtonCharacterLevelUp>(nAvailable, pPanel, pRecord);
    case 9:
        return MakeSized<CUIControlButtonCharacterCustomize>(nAvailable, pPanel, pRecord);
    case 10:
        return MakeSized<CUIControlButtonCharacterStatHover>(nAvailable, pPanel, pRecord);
    case 11:
        // From here on the labels belong to the pop-ups, beginning with the level-up; 1 to 10 are
        // the controls of panel 3.
        return MakeSized<CUIControlButtonCharacterLevelUpDone>(nAvailable, pPanel, pRecord);
    case 12:
        return MakeSized<CUIControlButtonCharacterLevelUpSkill>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlButtonCharacterDetailsDone>(nAvailable, pPanel, pRecord);
    case 14:
        return MakeSized<CUIControlButtonCharacterBiography>(nAvailable, pPanel, pRecord);
    case 15:
        return MakeSized<CUIControlButtonCharacterCancel>(nAvailable, pPanel, pRecord);
    case 16:
        // One label serves the Done button of several pop-ups, since its click does not depend on
        // the panel.
        return MakeSized<CUIControlButtonCharacterDone>(nAvailable, pPanel, pRecord);
    case 17:
        return MakeSized<CUIControlButtonCharacterClassStep>(nAvailable, pPanel, pRecord);
    case 18:
        return MakeSized<CUIControlButtonCharacterClassBack>(nAvailable, pPanel, pRecord);
    case 19:
        return MakeSized<CUIControlButtonCharacterClassPicture>(nAvailable, pPanel, pRecord);
    case 20:
        return MakeSized<CUIControlButtonCharacterNewClass>(nAvailable, pPanel, pRecord);
    case 21:
        return MakeSized<CUIControlButtonCharacterMageSchool>(nAvailable, pPanel, pRecord);
    case 22:
        // Hover area and point button of the thief skills are separate classes, as only the second
        // one changes a skill. The proficiencies are split the same way, with 27 and 28.
        return MakeSized<CUIControlButtonCharacterSkillHover>(nAvailable, pPanel, pRecord);
    case 23:
        return MakeSized<CUIControlButtonCharacterSkillPoint>(nAvailable, pPanel, pRecord);
    case 24:
        return MakeSized<CUIControlButtonCharacterSpell>(nAvailable, pPanel, pRecord);
    case 25:
        return MakeSized<CUIControlButtonCharacterMessage>(nAvailable, pPanel, pRecord);
    case 26:
        return MakeSized<CUIControlButtonCharacterSchool>(nAvailable, pPanel, pRecord);
    case 27:
        return MakeSized<CUIControlButtonCharacterProficiencyHover>(nAvailable, pPanel, pRecord);
    case 28:
        return MakeSized<CUIControlButtonCharacterProficiency>(nAvailable, pPanel, pRecord);
    case 29:
        return MakeSized<CUIControlButtonCharacterProficiencyMark>(nAvailable, pPanel, pRecord);
    case 30:
        return MakeSized<CUIControlButtonCharacterCustomizeChoice>(nAvailable, pPanel, pRecord);
    case 31:
        return MakeSized<CUIControlButtonCharacterPlaySample>(nAvailable, pPanel, pRecord);
    case 32:
        return MakeSized<CUIControlTextCharacterSoundSetList>(nAvailable, pPanel, pRecord);
    case 33:
        return MakeSized<CUIControlTextCharacterScriptList>(nAvailable, pPanel, pRecord);
    default:
        // An unknown label yields null and builds nothing, so the caller has to be ready for that.
        return nullptr;
    }
}
