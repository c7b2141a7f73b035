/*
 * Builds the record screen's controls from layout records and holds the shared behaviour of those
 * that describe themselves under the pointer. The factory at the end turns a layout label into one
 * concrete class, whose constructor passes the panel and record on to one of four bases: push,
 * toggle or repeat button, or text area, with the hover button as a layer over the push button.
 * Hover controls also mark their panel as holding a control that wants mouse moves, and both a
 * move and a press then lead to one virtual hover operation. Most concrete classes add only their
 * choice of base here.
 */
#include "screen/VtxScreenCharacter.h"

#include "ui/DkUIControls.h"

// The first flag makes a release over the button a click; the panel does
// not redraw its background under it.
CUIControlHoverButton::CUIControlHoverButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    // The panel hands mouse moves only to the controls that ask for them,
    // and only when it knows it holds one.
    m_bWantsMouseMove = 1;
    // A control may be built without a panel; it then keeps its own flag, but no panel is told to
    // pass moves on.
    if (pPanel != nullptr)
        pPanel->m_bHasMouseMove = 1;
}

CUIControlHoverButton::~CUIControlHoverButton() = default;

// Runs the hover operation for each move delivered, not just the first one over the button, so an
// override of OnHover must cope with being called again and again.
void CUIControlHoverButton::OnMouseMove(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

// A press shows the description without waiting for a move. The push button's own press handling
// is not called, so nothing here starts a pressed state.
void CUIControlHoverButton::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    OnHover();
}

// Replaces the push button's release handling without calling it, so a derived control that should
// act on a release has to override this itself.
void CUIControlHoverButton::OnLButtonUp(int32_t /*x*/, int32_t /*y*/) {}

// The description may have covered part of the panel: all of it is drawn
// again.
void CUIControlHoverButton::HideTooltip()
{
    // The flag is cleared even when there is no panel; only the redraw request needs one.
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

// Even a forced redraw paints nothing, so a derived control with a picture of its own has to
// override this.
void CUIControlHoverButton::Render(BOOL /*bForce*/) {}

// The hook for derived controls: OnMouseMove and OnLButtonDown both reach the override through the
// virtual call, so a description needs writing only once.
void CUIControlHoverButton::OnHover() {}

// ---- the record screen's controls: least bodies until they are written ----
CUIControlButtonCharacterPortrait::CUIControlButtonCharacterPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterPortrait::~CUIControlButtonCharacterPortrait() = default;
// The name is neither stored nor drawn, so a call has no effect on the button.
void CUIControlButtonCharacterPortrait::SetPortrait(const CResourceName&) {}

// Sets no flags of its own: the hover base has already asked for mouse moves and marked the panel
// by the time this body runs.
CUIControlButtonCharacterStatButton::CUIControlButtonCharacterStatButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterStatButton::~CUIControlButtonCharacterStatButton() = default;

// Derives from the push button directly, not from the hover button, so it keeps the push button's
// own press, release and drawing, and its constructor does not ask for mouse moves.
CUIControlButtonCharacterChangeClass::CUIControlButtonCharacterChangeClass(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterChangeClass::~CUIControlButtonCharacterChangeClass() = default;

CUIControlButtonCharacterAlignment::CUIControlButtonCharacterAlignment(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterAlignment::~CUIControlButtonCharacterAlignment() = default;

// A hover button that also carries a frame number, which SetFactionFrame supplies after
// construction.
CUIControlButtonCharacterFaction::CUIControlButtonCharacterFaction(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterFaction::~CUIControlButtonCharacterFaction() = default;
// Only stores the number. No redraw is requested here, so a caller that needs the new frame on
// screen must invalidate the panel itself.
void CUIControlButtonCharacterFaction::SetFactionFrame(uint16_t nFrame) { m_nFactionFrame = nFrame; }

CUIControlButtonCharacterDetails::CUIControlButtonCharacterDetails(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterDetails::~CUIControlButtonCharacterDetails() = default;

CUIControlButtonCharacterPartySelect::CUIControlButtonCharacterPartySelect(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterPartySelect::~CUIControlButtonCharacterPartySelect() = default;

CUIControlButtonCharacterLevelUp::CUIControlButtonCharacterLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterLevelUp::~CUIControlButtonCharacterLevelUp() = default;

CUIControlButtonCharacterCustomize::CUIControlButtonCharacterCustomize(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterCustomize::~CUIControlButtonCharacterCustomize() = default;

CUIControlButtonCharacterStatHover::CUIControlButtonCharacterStatHover(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterStatHover::~CUIControlButtonCharacterStatHover() = default;

CUIControlButtonCharacterLevelUpDone::CUIControlButtonCharacterLevelUpDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterLevelUpDone::~CUIControlButtonCharacterLevelUpDone() = default;

// The repeat button's constructor takes just the panel and record, so unlike the push buttons no
// mouse flag or background choice is passed.
CUIControlButtonCharacterLevelUpSkill::CUIControlButtonCharacterLevelUpSkill(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterLevelUpSkill::~CUIControlButtonCharacterLevelUpSkill() = default;
// Overrides the repeat button's held operation with nothing, so holding this button down changes
// no skill.
void CUIControlButtonCharacterLevelUpSkill::OnHeld() {}

CUIControlButtonCharacterDetailsDone::CUIControlButtonCharacterDetailsDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterDetailsDone::~CUIControlButtonCharacterDetailsDone() = default;

CUIControlButtonCharacterBiography::CUIControlButtonCharacterBiography(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterBiography::~CUIControlButtonCharacterBiography() = default;

CUIControlButtonCharacterCancel::CUIControlButtonCharacterCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterCancel::~CUIControlButtonCharacterCancel() = default;

CUIControlButtonCharacterDone::CUIControlButtonCharacterDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterDone::~CUIControlButtonCharacterDone() = default;

CUIControlButtonCharacterClassStep::CUIControlButtonCharacterClassStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterClassStep::~CUIControlButtonCharacterClassStep() = default;

CUIControlButtonCharacterClassBack::CUIControlButtonCharacterClassBack(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterClassBack::~CUIControlButtonCharacterClassBack() = default;

CUIControlButtonCharacterClassPicture::CUIControlButtonCharacterClassPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterClassPicture::~CUIControlButtonCharacterClassPicture() = default;
// Ignores the name, so calling this leaves the button as its layout record made it.
void CUIControlButtonCharacterClassPicture::SetPicture(const CResourceName&) {}

// Built on the toggle button, which takes the same mouse flag and background choice as the push
// button.
CUIControlButtonCharacterNewClass::CUIControlButtonCharacterNewClass(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterNewClass::~CUIControlButtonCharacterNewClass() = default;
// Gives 0 for every button of this class, so the result cannot tell one class button from another.
BYTE CUIControlButtonCharacterNewClass::GetClass() { return 0; }

CUIControlButtonCharacterMageSchool::CUIControlButtonCharacterMageSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterMageSchool::~CUIControlButtonCharacterMageSchool() = default;

CUIControlButtonCharacterSkillHover::CUIControlButtonCharacterSkillHover(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterSkillHover::~CUIControlButtonCharacterSkillHover() = default;

// The same base as the level-up skill button, but a separate class with its own label, so the two
// can act differently when held.
CUIControlButtonCharacterSkillPoint::CUIControlButtonCharacterSkillPoint(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterSkillPoint::~CUIControlButtonCharacterSkillPoint() = default;
// Holding this button spends and returns no points.
void CUIControlButtonCharacterSkillPoint::OnHeld() {}

// A toggle button like the new-class and school buttons.
CUIControlButtonCharacterSpell::CUIControlButtonCharacterSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterSpell::~CUIControlButtonCharacterSpell() = default;
// The spell name is dropped, so the button cannot be asked later which spell it was given.
void CUIControlButtonCharacterSpell::SetSpell(const CResourceName&) {}

CUIControlButtonCharacterMessage::CUIControlButtonCharacterMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterMessage::~CUIControlButtonCharacterMessage() = default;

CUIControlButtonCharacterSchool::CUIControlButtonCharacterSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterSchool::~CUIControlButtonCharacterSchool() = default;
// Zero has no bit set: or-ing it into a mask leaves the mask as it was, and and-ing with it always
// gives zero.
uint16_t CUIControlButtonCharacterSchool::GetSchoolBit() { return 0; }

CUIControlButtonCharacterProficiencyHover::CUIControlButtonCharacterProficiencyHover(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterProficiencyHover::~CUIControlButtonCharacterProficiencyHover() = default;

CUIControlButtonCharacterProficiency::CUIControlButtonCharacterProficiency(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}
CUIControlButtonCharacterProficiency::~CUIControlButtonCharacterProficiency() = default;
// Does not call AdjustPendingProficiency, so holding the button leaves the pending proficiencies
// alone.
void CUIControlButtonCharacterProficiency::OnHeld() {}

CUIControlButtonCharacterProficiencyMark::CUIControlButtonCharacterProficiencyMark(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterProficiencyMark::~CUIControlButtonCharacterProficiencyMark() = default;

CUIControlButtonCharacterCustomizeChoice::CUIControlButtonCharacterCustomizeChoice(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterCustomizeChoice::~CUIControlButtonCharacterCustomizeChoice() = default;

CUIControlButtonCharacterPlaySample::CUIControlButtonCharacterPlaySample(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
CUIControlButtonCharacterPlaySample::~CUIControlButtonCharacterPlaySample() = default;

// The braces make the third argument exactly a BYTE, so no conversion from int takes part in
// choosing the text area's constructor.
CUIControlTextCharacterSoundSetList::CUIControlTextCharacterSoundSetList(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
}
CUIControlTextCharacterSoundSetList::~CUIControlTextCharacterSoundSetList() = default;

// Built exactly like the sound-set list; being its own class gives it its own label in the factory
// and room for its own behaviour.
CUIControlTextCharacterScriptList::CUIControlTextCharacterScriptList(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
}
CUIControlTextCharacterScriptList::~CUIControlTextCharacterScriptList() = default;

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenCharacter::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // Labels 1 to 33 each select one class. The numbers arrive from outside as nLabel, so
    // renumbering a case changes which control a given label builds. The function is static and
    // touches no screen state, so it can run without a screen object.
    switch (nLabel) {
    case 1:
        // MakeSized gets the available byte count ahead of the constructor arguments, so that a
        // record too short for the class gives null instead of a control. The same holds for each
        // label below.
        return MakeSized<CUIControlButtonCharacterPortrait>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonCharacterStatButton>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonCharacterChangeClass>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonCharacterAlignment>(nAvailable, pPanel, pRecord);
    case 5:
        // An example: label 5 with a valid panel and a long enough record builds the faction
        // button, and its hover base sets m_bHasMouseMove on that panel. Labels 2, 4, 10, 22 and
        // 27 do the same through their own classes.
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
        return MakeSized<CUIControlButtonCharacterLevelUpDone>(nAvailable, pPanel, pRecord);
    case 12:
        // Labels 12, 23 and 28 build the repeat buttons, whose action belongs in OnHeld.
        return MakeSized<CUIControlButtonCharacterLevelUpSkill>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlButtonCharacterDetailsDone>(nAvailable, pPanel, pRecord);
    case 14:
        return MakeSized<CUIControlButtonCharacterBiography>(nAvailable, pPanel, pRecord);
    case 15:
        return MakeSized<CUIControlButtonCharacterCancel>(nAvailable, pPanel, pRecord);
    case 16:
        return MakeSized<CUIControlButtonCharacterDone>(nAvailable, pPanel, pRecord);
    case 17:
        return MakeSized<CUIControlButtonCharacterClassStep>(nAvailable, pPanel, pRecord);
    case 18:
        return MakeSized<CUIControlButtonCharacterClassBack>(nAvailable, pPanel, pRecord);
    case 19:
        return MakeSized<CUIControlButtonCharacterClassPicture>(nAvailable, pPanel, pRecord);
    case 20:
        // Labels 20, 24 and 26 build the toggle buttons.
        return MakeSized<CUIControlButtonCharacterNewClass>(nAvailable, pPanel, pRecord);
    case 21:
        return MakeSized<CUIControlButtonCharacterMageSchool>(nAvailable, pPanel, pRecord);
    case 22:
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
        // Labels 32 and 33 are the only ones that build text areas. InitSoundSetPopup looks for
        // its list with a dynamic_cast to CUIControlTextArea, which a control with another base
        // would fail.
        return MakeSized<CUIControlTextCharacterSoundSetList>(nAvailable, pPanel, pRecord);
    case 33:
        return MakeSized<CUIControlTextCharacterScriptList>(nAvailable, pPanel, pRecord);
    default:
        // Label 0 or 34, for example, ends here, so the caller must be ready for null.
        return nullptr;
    }
}
