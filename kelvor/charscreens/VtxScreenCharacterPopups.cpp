/*
 * Runs the character screen's pop-ups: it opens them for the selected member, fills their text
 * areas and lists, and carries out their buttons. A message pop-up depends on shared members
 * (kind, text number, button texts) that are set before it opens; InitMessagePopup reads the texts
 * and OnMessageButton branches on the kind. The script and sound-set choices are indexes into
 * string lists whose order matches the rows on screen, with -1 for no choice, so list and rows
 * have to change together. The customise pop-up saves the member's voice set and script before it
 * opens, so that they can be put back later.
 */
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "app/TextFormat.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "resource/DkTlkTbl.h"
#include "script/CCompiledScript.h"
#include "sound/SoundObject.h"
#include "ui/DkUIControls.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <cstring>

namespace characterpopups {

// Talk-table texts of the record pop-ups.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kAlignmentDescription = 20105;
// ShowDescription appends the second text to this description unchanged; with other descriptions
// the second text goes through FormatTextWithNumbers.
constexpr DWORD kPlainSecondDescription = 20106;
constexpr DWORD kAlignmentHeading = 33033;
constexpr DWORD kRestQuestion = 4241;
constexpr DWORD kRestYes = 4242;
constexpr DWORD kCancelButton = 4196;
constexpr DWORD kOkButton = 28641;

// Rest as the rest question's Yes asks for it: no dream chosen (255), the
// usual amount, not in a store.
constexpr BYTE kRestDream = 255;
constexpr int32_t kRestAmount = 1;

// The header's flag that lets a member change its voice, and the state
// flag of a dead creature.
constexpr uint32_t kHeaderVoiceFlag = 0x800;

// The main panel's description area; the customise pop-up's.
constexpr uint32_t kDescriptionArea = 0;
constexpr uint32_t kCustomizeDescriptionArea = 2;
constexpr uint32_t kCustomizeSoundSetButton = 0;
// The script pop-up's list, its description area and its Done.
constexpr uint32_t kScriptListArea = 0;
constexpr uint32_t kScriptDescriptionArea = 2;
constexpr uint32_t kScriptDone = 4;
// The message pop-ups' text area (the buttons are controls 0 to 2).
constexpr uint32_t kMessageTextArea = 3;

// List colours (0x00BBGGRR): rows under the pointer, the chosen row.
constexpr COLORREF kListHoverColour = 0xB7FF;
// In 0x00BBGGRR order 0x66FF is red 255, green 102, blue 0, and the hover colour 0xB7FF is red
// 255, green 183, blue 0.
constexpr COLORREF kChosenRowColour = 0x66FF;
// Counted in strings, not scripts: a script takes a text string and a blank one, so 32766 strings
// hold 16383 scripts.
constexpr uint16_t kScriptListLimit = 32766;

// A script name that stands for no script.
constexpr const char* kNoScriptName = "none";
// Serves both as the text on screen and as the entry stored in m_scriptList. IsNoScript ignores
// case, so the stored "None" is still recognised when ScriptLine gets it back.
constexpr const char* kNoScriptLine = "None";
// Takes the place of an empty name in SaveScript, so RestoreScript always has a non-empty resource
// name to load.
constexpr const char* kNoScriptSaved = "NONE";

// The sound samples cycle through 'a' .. 'w'.
constexpr int32_t kFirstSampleLetter = 'a';
// Has to match the last letter: 'a' + 23 - 1 is 'w'. NextSoundSample wraps by this count.
constexpr int32_t kSampleLetterCount = 23;

// The creature's level-4 script sits in script slot 3 (level 3 has no slot).
constexpr int kLevelFourScriptSlot = 3;
constexpr int16_t kLevelFourScript = 4;

// The alignment texts by alignment byte.
struct AlignmentText {
    BYTE alignment;
    DWORD text;
};
constexpr AlignmentText kAlignmentTexts[] = {
    {0x11, 33657}, {0x12, 33929}, {0x13, 33950}, {0x21, 33927}, {0x22, 33948},
    {0x23, 33951}, {0x31, 33928}, {0x32, 33949}, {0x33, 33952},
};

// A linear search is enough for nine entries. For example 0x22 gives 33948, while 0x00 matches
// nothing and gives kNoText, which ShowDescription takes as "add no alignment line".
DWORD AlignmentTextOf(BYTE nAlignment)
{
    for (const AlignmentText& entry : kAlignmentTexts)
        if (entry.alignment == nAlignment)
            return entry.text;
    return kNoText;
}

// The sound-set line a "Default" sample letter plays; -1 for the letters
// that have none.
int32_t DefaultSampleSlot(int32_t nLetter)
{
    // Only 'a' to 'm' have a line here. 'n' to 'w' return -1, and PlaySoundSample steps over them.
    switch (nLetter) {
    case 'a': return 9;
    case 'b': return 6;
    case 'c': return 7;
    case 'd': return 8;
    case 'e': return 20;
    case 'f': return 26;
    case 'g': return 27;
    case 'h': return 28;
    case 'i': return 32;
    case 'j': return 33;
    case 'k': return 34;
    case 'l': return 18;
    case 'm': return 19;
    default: return -1;
    }
}

// The text and the sound of a talk-table reference.
void FetchEntry(DWORD nText, CTalkEntry& entry)
{
    // Without the application object the entry stays as the caller constructed it, so callers read
    // whatever a fresh CTalkEntry holds.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(nText, entry);
}

// An invalid resource name is the normal case of a text without a voice, so it returns quietly.
// Channel and fire-and-forget mode are set before Play because they apply to the playback it
// starts; the callers' sounds are local objects that go out of scope soon afterwards.
void PlayFireAndForget(CSoundObject& sound)
{
    if (!sound.GetResRef().IsValid())
        return;
    sound.SetChannel(0, nullptr);
    sound.SetFireAndForget(TRUE);
    sound.Play(FALSE);
}

// The panel has to exist and the control has to be a text area. dynamic_cast turns a control of
// another type into null, so the second assertion catches a wrong control number as well as a
// missing control.
CUIControlTextArea* TextArea(CUIManager& manager, uint32_t nPanelId, uint32_t nControlId)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanelId);
    DK_ASSERT(pPanel != nullptr);
    CUIControlTextArea* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControlId));
    DK_ASSERT(pArea != nullptr);
    return pArea;
}

void ScrollToTop(CUIControlTextArea* pArea)
{
    pArea->SetTopLine(pArea->GetLinePosition(0));
}

// The name of the creature's level-4 script, upper-cased, or empty.
CString LevelFourScriptName(CGameSprite* pCreature)
{
    CCompiledScript* pScript = pCreature->m_scripts[kLevelFourScriptSlot];
    if (pScript == nullptr)
        return CString();
    CString sName = pScript->m_resourceName.GetString();
    sName.MakeUpper();
    return sName;
}

bool IsNoScript(const CString& sName)
{
    return sName.CompareNoCase(kNoScriptName) == 0;
}

// "title description" of a listed script, "None" for the no-script entry.
CString ScriptLine(const CString& sName)
{
    // The no-script entry is answered before the rule tables are asked, so it needs no description
    // there.
    if (IsNoScript(sName))
        return CString(kNoScriptLine);
    CString sTitle, sDescription;
    RequiredGame().m_ruleTables.GetScriptDescription(sName, sTitle, sDescription);
    return sTitle + " " + sDescription;
}

// Whether a sound resource of that name is there to play.
bool SoundExists(CSoundObject& sound)
{
    CWavResource* pResource = sound.m_resource.GetResourceObject();
    // Only a Demand that succeeded is paired with a Release. The data is demanded just to learn
    // whether it exists, and the hold is given up again at once.
    if (pResource == nullptr || pResource->Demand() == nullptr)
        return false;
    pResource->Release();
    return true;
}

} // namespace characterpopups

// ---- openers ----

void CVtxScreenCharacter::OpenDetailsPopup()
{
    // The pop-up is opened inside the callback, where the member is available; pMember is not kept
    // beyond it. The other openers follow the same pattern.
    WithMemberAccess([this](CGameSprite* pMember) { OpenPopup(PanelDetails, pMember); });
}

void CVtxScreenCharacter::OpenBiographyPopup()
{
    WithMemberAccess([this](CGameSprite* pMember) { OpenPopup(PanelBiography, pMember); });
}

void CVtxScreenCharacter::OpenScriptPopup()
{
    WithMemberAccess([this](CGameSprite* pMember) { OpenPopup(PanelScript, pMember); });
}

void CVtxScreenCharacter::OpenSoundSetPopup()
{
    WithMemberAccess([this](CGameSprite* pMember) { OpenPopup(PanelSoundSet, pMember); });
}

// What the member has now is remembered, so that the customise pop-up's
// Cancel can give it back after the sound-set and script pop-ups changed it.
void CVtxScreenCharacter::OpenCustomizePopup()
{
    WithMemberAccess([this](CGameSprite* pMember) {
        SaveSoundSet(pMember);
        SaveScript(pMember);
        OpenPopup(PanelCustomize, pMember);
    });
}

// ---- level-up entry and end ----

void CVtxScreenCharacter::StartLevelUp()
{
    WithMemberAccess([this](CGameSprite* pMember) {
        // The test is repeated here, on the member actually obtained, so a call for a member that
        // cannot advance does nothing.
        if (!CanLevelUp(pMember))
            return;
        // Building the message stops the member at once; the queue carries
        // it to the other players.
        const int32_t nId = pMember->GetId();
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageStopActions(pMember, nId, nId), FALSE);
        OpenPopup(PanelLevelUp, pMember);
    });
}

// Works out the levels the creature's experience would give on a copy of its stats and compares
// them with the present ones, so asking changes nothing on the creature. No selected member, a
// null creature or a dead one gives FALSE.
BOOL CVtxScreenCharacter::CanLevelUp(CGameSprite* pCreature)
{
    if (m_memberSelected[0] == 0 || pCreature == nullptr)
        return FALSE;
    CVtxGame& game = RequiredGame();
    const CComputedStats& current = pCreature->GetDerivedStats();
    // Death is looked up in both the derived stats and the creature's own record; the flag in
    // either one is enough to refuse.
    if ((current.m_stateFlags & CComputedStats::STATE_DEAD) != 0 ||
        (characterdata::ReadRecord32(*pCreature, CGameSprite::OFS_STATE_FLAGS) & CComputedStats::STATE_DEAD) != 0)
        return FALSE;
    CComputedStats raised;
    raised = current;
    const CAIObjectType& selector = pCreature->GetAIType();
    game.m_ruleTables.SetLevelsFromExperience(selector, raised);
    const bool bFirst = raised.m_level1 != current.m_level1;
    const bool bSecond = raised.m_level2 != current.m_level2;
    const bool bThird = raised.m_level3 != current.m_level3;
    if (raised.m_perClassProgress == 1) {
        // One class at a time: only the class the member follows now counts.
        const BYTE nClass = selector.m_class;
        // The three levels pair with fighter, mage and thief in that order. If only m_level2
        // differs, a member whose class is now CLASS_FIGHTER gets FALSE, and one whose class is
        // CLASS_MAGE gets TRUE.
        return (bFirst && nClass == CComputedStats::CLASS_FIGHTER) || (bSecond && nClass == CComputedStats::CLASS_MAGE) ||
               (bThird && nClass == CComputedStats::CLASS_THIEF);
    }
    return bFirst || bSecond || bThird;
}

// Completes a level-up that is still pending: both snapshots have to exist on entry. Dropping them
// gives up the state from before the level-up, so nothing may need to undo it after this point.
// Equipment is checked and the state evaluated only after the spells and abilities have been
// updated, and the pop-up closes last.
void CVtxScreenCharacter::FinishLevelUp(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    pCreature->LearnClassPriestSpells();
    pCreature->UpdateClassInnateAbilities();
    DK_ASSERT(m_headerSnapshot != nullptr && m_statsSnapshot != nullptr);
    m_headerSnapshot.reset();
    m_statsSnapshot.reset();
    m_conBonusSnapshot = 0;
    CheckEquipment();
    // Set before ProcessStateChanges, so that the call that follows already sees the request for
    // an evaluation.
    pCreature->m_forceStateEvaluation = 1;
    pCreature->ProcessStateChanges();
    ClosePopup(pCreature);
}

// ---- descriptions ----

// Talk-table texts are only ever shown through "%s"; the one text that takes
// numbers gets them from FormatTextWithNumbers, never from printf.
void CVtxScreenCharacter::ShowDescription(uint32_t nPanelId, uint32_t nControlId, DWORD nText, DWORD nSecond,
                                          int32_t nValue1, int32_t nValue2)
{
    // The record's own description waits while a pop-up covers it; a pop-up
    // writes into its own area.
    if (nPanelId == PanelRecord && GetTopPopup() != nullptr)
        return;
    // The area is emptied before any text is looked up, so every later early return leaves it
    // blank rather than showing the previous description.
    CUIControlTextArea* pArea = characterpopups::TextArea(m_manager, nPanelId, nControlId);
    pArea->RemoveAll();

    const CString sText = FetchString(nText);
    CString sResult = sText;
    if (nText == characterpopups::kAlignmentDescription) {
        CVtxGame& game = RequiredGame();
        const int32_t nId = GetSelectedMemberId();
        CGameObject* pObject = nullptr;
        // The object may be used only between a successful GetShareFast and its ReleaseShareFast.
        // The alignment byte is therefore copied out first, and the failure path returns without a
        // release because nothing was obtained.
        if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return;
        const BYTE nAlignment = pObject->GetAIType().m_alignment;
        game.m_objectRegistry.ReleaseShareFast(nId);
        // An alignment outside the nine has no line of its own.
        const DWORD nAlignmentText = characterpopups::AlignmentTextOf(nAlignment);
        if (nAlignmentText != characterpopups::kNoText)
            sResult += "\n\n" + FetchString(characterpopups::kAlignmentHeading) + " " + FetchString(nAlignmentText);
    } else if (nSecond != characterpopups::kNoText) {
        const CString sSecond = FetchString(nSecond);
        // The test comes before the separator is added, so an empty second text does not leave two
        // line breaks at the end.
        if (!sSecond.IsEmpty()) {
            if (nText == characterpopups::kPlainSecondDescription)
                sResult += "\n\n" + sSecond;
            else
                sResult += "\n\n" + FormatTextWithNumbers(sSecond, nValue1, nValue2);
        }
    }
    // A call that only clears (no text) leaves the area empty.
    if (nText == characterpopups::kNoText && sResult.IsEmpty())
        return;
    DisplayText(pArea, "%s", static_cast<LPCSTR>(sResult));
}

// The step stays within 0 to 2: another call at 2 changes nothing, just as PreviousClassChangeStep
// stops at 0.
void CVtxScreenCharacter::NextClassChangeStep()
{
    if (m_classChangeStep < 2)
        ++m_classChangeStep;
}

void CVtxScreenCharacter::PreviousClassChangeStep()
{
    if (m_classChangeStep > 0)
        --m_classChangeStep;
}

// ---- rest and the message pop-ups ----

void CVtxScreenCharacter::RequestRest()
{
    WithMemberAccess([this](CGameSprite* pMember) {
        // CanRest fills in the reason when it refuses, and that text number becomes the message
        // itself. Kind, text and button texts are all stored before OpenPopup, because
        // InitMessagePopup reads the texts to fill the panel.
        DWORD nReason = characterpopups::kNoText;
        if (RequiredGame().CanRest(nReason, 0)) {
            m_messageKind = MessageRest;
            m_messageText = characterpopups::kRestQuestion;
            SetMessageButtonText(0, characterpopups::kRestYes);
            SetMessageButtonText(1, characterpopups::kCancelButton);
            OpenPopup(PanelQuestion, pMember);
        } else {
            m_messageKind = MessageRestRefused;
            m_messageText = nReason;
            SetMessageButtonText(0, characterpopups::kOkButton);
            OpenPopup(PanelMessage, pMember);
        }
    });
}

// Fills a message pop-up from m_messageText and the stored button texts. It also sets
// m_messageButtonCount from the panel, one for PanelMessage and two for PanelQuestion, and
// OnMessageButton checks its index against that count, so this has to run before a button is
// handled.
void CVtxScreenCharacter::InitMessagePopup(CUILayoutPanel* pPanel)
{
    DK_ASSERT(pPanel != nullptr);
    if (pPanel->m_nID == PanelMessage)
        m_messageButtonCount = 1;
    else if (pPanel->m_nID == PanelQuestion)
        m_messageButtonCount = 2;
    else
        DK_ASSERT(!"a message pop-up is panel 10 or 11");

    CTalkEntry entry;
    // One fetch delivers both the text and its sound, so what is heard belongs to what is shown.
    characterpopups::FetchEntry(m_messageText, entry);
    characterpopups::PlayFireAndForget(entry.m_sound);

    CUIControlTextArea* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(characterpopups::kMessageTextArea));
    DK_ASSERT(pArea != nullptr);
    pArea->RemoveAll();
    if (!entry.m_text.IsEmpty())
        DisplayText(pArea, "%s", static_cast<LPCSTR>(entry.m_text));

    for (int32_t i = 0; i < m_messageButtonCount; ++i) {
        // Button i is control i of the panel, so the index is used directly as control number and
        // as index into the stored texts.
        CUIControlPushButton* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(uint32_t(i)));
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(GetMessageButtonText(i)));
    }
}

// Carries out the answer according to m_messageKind. In the two questions index 0 is the agreeing
// button and index 1 only closes the pop-up; the two plain messages just close.
void CVtxScreenCharacter::OnMessageButton(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < m_messageButtonCount);
    WithMemberAccess([this, nIndex](CGameSprite* pMember) {
        switch (m_messageKind) {
        case MessageRestRefused:
            DK_ASSERT(nIndex == 0);
            ClosePopup(pMember);
            break;
        case MessageRest:
            // The question is closed whichever button was pressed, and before RestParty is called,
            // so the rest does not begin with the question still on top.
            ClosePopup(pMember);
            if (nIndex == 0)
                RequiredGame().RestParty(characterpopups::kRestDream, characterpopups::kRestAmount, 0);
            break;
        case MessageMoveItems:
            ClosePopup(pMember);
            if (nIndex == 0) {
                // The question is already closed here, so the class-change pop-up is on top again.
                // Preparation comes before the change itself, and the second ClosePopup then
                // removes that pop-up; answering with index 1 leaves it open.
                PrepareClassChange(pMember, m_newClass);
                ApplyClassChange(pMember, m_newClass);
                // The class-change pop-up under the question goes too.
                ClosePopup(pMember);
            }
            break;
        case MessageCannotRemove:
            ClosePopup(pMember);
            break;
        default:
            DK_ASSERT(m_messageKind >= 0 && m_messageKind <= MessageCannotRemove);
            break;
        }
    });
}

// Three texts can be stored, although InitMessagePopup shows at most two. An index outside 0 to 2
// fails the assertion.
void CVtxScreenCharacter::SetMessageButtonText(int32_t nIndex, DWORD nText)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    m_messageButtonTexts[nIndex] = nText;
}

DWORD CVtxScreenCharacter::GetMessageButtonText(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    return m_messageButtonTexts[nIndex];
}

// ---- leaving, portraits ----

// An unfinished level-up, class change or customisation is undone, top
// pop-up first.
void CVtxScreenCharacter::OnLeave()
{
    // Each pass cancels one pop-up, and the loop ends when none is left. Comparing the new top
    // with the old pointer shows whether the cancel made progress.
    while (CUILayoutPanel* pTop = GetTopPopup()) {
        OnPopupCancel();
        // A cancel that could not take the member leaves the stack as it
        // was; trying again would never end.
        if (GetTopPopup() == pTop)
            break;
    }
}

// The base class handles the portrait first, for any object. The record's information is redrawn
// only if the object is the selected member and no pop-up is open.
void CVtxScreenCharacter::InvalidatePortrait(int32_t nObjectId)
{
    CGameScreen::InvalidatePortrait(nObjectId);
    // Without a game there is no member to show.
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return;
    if (nObjectId == GetSelectedMemberId() && GetTopPopup() == nullptr)
        UpdateInformation(0);
}

// ---- the customise pop-up ----

void CVtxScreenCharacter::InitCustomizePopup(CUILayoutPanel* /*pPanel*/)
{
    // With kNoText for both texts, this call only clears the description area.
    ShowDescription(PanelCustomize, characterpopups::kCustomizeDescriptionArea, characterpopups::kNoText,
                    characterpopups::kNoText, 0, 0);
}

void CVtxScreenCharacter::RefreshCustomizePopup(CGameSprite* pCreature)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelCustomize);
    DK_ASSERT(pPanel != nullptr && pCreature != nullptr);
    CUIControlPushButton* pButton =
        dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(characterpopups::kCustomizeSoundSetButton));
    DK_ASSERT(pButton != nullptr);
    // The sound-set button follows bit 0x800 of the creature's own flags: flags of 0x801 enable
    // it, flags of 0x001 disable it.
    pButton->SetEnabled((characterdata::ReadRecord32(*pCreature, CGameSprite::OFS_FLAGS) &
                         characterpopups::kHeaderVoiceFlag) != 0);
}

// ---- the script pop-up ----

void CVtxScreenCharacter::InitScriptPopup(CUILayoutPanel* /*pPanel*/)
{
    // The list of an earlier opening must have been deleted and set to null by the time the pop-up
    // opens again.
    DK_ASSERT(m_scriptList == nullptr);
    BuildScriptList();
    m_selectedScript = -1;

    CUIControlTextArea* pArea =
        characterpopups::TextArea(m_manager, PanelScript, characterpopups::kScriptDescriptionArea);
    pArea->RemoveAll();
    WithMemberHold([pArea](CGameSprite* pMember) {
        // Until a row is chosen, the description shows the script the member has now. An empty
        // name becomes "none", which ScriptLine turns into "None" instead of looking it up.
        CString sName = characterpopups::LevelFourScriptName(pMember);
        if (sName.IsEmpty())
            sName = characterpopups::kNoScriptName;
        pArea->AddString(CString(), characterpopups::ScriptLine(sName), pArea->m_rgbLabel, pArea->m_rgbText, -1,
                         FALSE);
    });
    characterpopups::ScrollToTop(pArea);
}

// Described scripts come first in byte order, then the undescribed ones as
// the folder gave them; "None" heads the list when the folder has "none".
void CVtxScreenCharacter::BuildScriptList()
{
    m_selectedScript = -1;
    // The screen owns m_scriptList, so the old list is deleted before a new one is built. The
    // pointer is cleared at once, so it does not dangle while the new names are gathered.
    delete m_scriptList;
    m_scriptList = nullptr;

    CVtxGame& game = RequiredGame();
    CStringList* pNames = game.GetScriptList();
    DK_ASSERT(pNames != nullptr);
    CStringList described;
    CStringList undescribed;
    bool bNoneOffered = false;
    for (POSITION pos = pNames->GetHeadPosition(); pos != nullptr;) {
        CString sName = pNames->GetNext(pos);
        // Upper-casing first makes the order below independent of how the names were written,
        // since Compare is case-sensitive.
        sName.MakeUpper();
        if (characterpopups::IsNoScript(sName)) {
            // Only remembered here and added once later, so several "none" names still give a
            // single entry.
            bNoneOffered = true;
            continue;
        }
        CString sTitle, sDescription;
        game.m_ruleTables.GetScriptDescription(sName, sTitle, sDescription);
        if (sDescription.IsEmpty()) {
            undescribed.AddTail(sName);
            continue;
        }
        POSITION posBefore = nullptr;
        for (POSITION posHere = described.GetHeadPosition(); posHere != nullptr;) {
            // GetNext moves posHere on, so the position of the name being compared is kept
            // separately for InsertBefore.
            const POSITION posThis = posHere;
            // Insertion sort: the new name goes before the first one that is greater. With B and D
            // in the list, C stops at D and gives B, C, D; a name greater than all the others
            // finds no such place and is added at the end.
            if (described.GetNext(posHere).Compare(sName) > 0) {
                posBefore = posThis;
                break;
            }
        }
        if (posBefore != nullptr)
            described.InsertBefore(posBefore, sName);
        else
            described.AddTail(sName);
    }
    // The list returned by GetScriptList belongs to this method, which deletes it once the names
    // are copied.
    delete pNames;

    m_scriptList = new CStringList;
    if (bNoneOffered)
        m_scriptList->AddTail(CString(characterpopups::kNoScriptLine));
    for (POSITION pos = described.GetHeadPosition(); pos != nullptr;)
        m_scriptList->AddTail(described.GetNext(pos));
    for (POSITION pos = undescribed.GetHeadPosition(); pos != nullptr;)
        m_scriptList->AddTail(undescribed.GetNext(pos));

    // Entry n is the area's string 2n: a blank line follows each.
    CUIControlTextArea* pList = characterpopups::TextArea(m_manager, PanelScript, characterpopups::kScriptListArea);
    pList->RemoveAll();
    pList->m_rgbHighlight = characterpopups::kListHoverColour;
    pList->m_nMaxStrings = characterpopups::kScriptListLimit;
    int32_t n = 0;
    for (POSITION pos = m_scriptList->GetHeadPosition(); pos != nullptr; ++n) {
        const CString& sEntry = m_scriptList->GetNext(pos);
        // The text row carries its list index n, while the blank row below carries -1, a value
        // SelectScript ignores.
        pList->AddString(CString(), characterpopups::ScriptLine(sEntry), pList->m_rgbLabel, pList->m_rgbText, n,
                         FALSE);
        pList->AddString(CString(), CString(), pList->m_rgbLabel, pList->m_rgbText, -1, FALSE);
    }
    characterpopups::ScrollToTop(pList);
}

// Moves the highlight, stores the choice and shows its description. A negative index, the row
// already chosen or an index past the end of the list leaves everything as it was.
void CVtxScreenCharacter::SelectScript(int32_t nIndex)
{
    if (nIndex < 0)
        return;
    WithMemberAccess([this, nIndex](CGameSprite* pMember) {
        if (nIndex == m_selectedScript)
            return;
        DK_ASSERT(m_scriptList != nullptr);
        const POSITION posEntry = m_scriptList->FindIndex(nIndex);
        if (posEntry == nullptr)
            return;
        CUIControlTextArea* pList =
            characterpopups::TextArea(m_manager, PanelScript, characterpopups::kScriptListArea);
        // List indexes are doubled to skip the blank rows: entry 3 is string 6. The old row gets
        // its normal colour back while m_selectedScript still names it, so this has to come before
        // the assignment below.
        if (m_selectedScript >= 0)
            if (POSITION posOld = pList->GetStringPosition(2 * m_selectedScript))
                pList->SetStringColor(posOld, pList->m_rgbText);
        if (POSITION posNew = pList->GetStringPosition(2 * nIndex))
            pList->SetStringColor(posNew, characterpopups::kChosenRowColour);
        m_selectedScript = nIndex;

        CUIControlTextArea* pArea =
            characterpopups::TextArea(m_manager, PanelScript, characterpopups::kScriptDescriptionArea);
        pArea->RemoveAll();
        pArea->AddString(CString(), characterpopups::ScriptLine(m_scriptList->GetAt(posEntry)), pArea->m_rgbLabel,
                         pArea->m_rgbText, -1, FALSE);
        characterpopups::ScrollToTop(pArea);
        // The refresh comes after m_selectedScript has changed, so whatever it checks sees the new
        // choice.
        RefreshPopup(PanelScript, pMember);
    });
}

void CVtxScreenCharacter::RefreshScriptPopup(CGameSprite* pCreature)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelScript);
    DK_ASSERT(pPanel != nullptr);
    CUIControlPushButton* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(characterpopups::kScriptDone));
    DK_ASSERT(pDone != nullptr);
    pDone->SetEnabled(IsPopupDoneEnabled(pCreature));
}

// ---- what the customise pop-up gives back ----

void CVtxScreenCharacter::SaveSoundSet(CGameSprite* pCreature)
{
    m_savedSoundSet = pCreature->m_voiceSet;
}

void CVtxScreenCharacter::RestoreSoundSet(CGameSprite* pCreature)
{
    pCreature->m_voiceSet = m_savedSoundSet;
}

void CVtxScreenCharacter::SaveScript(CGameSprite* pCreature)
{
    // Only the name is saved, not the script object, so the member's script can be replaced
    // meanwhile. RestoreScript loads a new one by this name.
    m_savedScriptName = characterpopups::LevelFourScriptName(pCreature);
    if (m_savedScriptName.IsEmpty())
        m_savedScriptName = characterpopups::kNoScriptSaved;
}

void CVtxScreenCharacter::RestoreScript(CGameSprite* pCreature)
{
    // A fresh object is loaded from the saved name and handed to SetScript; it is not deleted
    // here. SetScript takes the level number 4, not the array slot 3 from which
    // LevelFourScriptName reads.
    CCompiledScript* pScript = new CCompiledScript;
    pScript->LoadFromResource(CResourceName(m_savedScriptName), TRUE);
    pCreature->SetScript(characterpopups::kLevelFourScript, pScript);
}

// ---- the sound-set pop-up's selection and samples ----

void CVtxScreenCharacter::ResetSoundSample()
{
    m_soundSampleLetter = characterpopups::kFirstSampleLetter;
}

void CVtxScreenCharacter::NextSoundSample()
{
    // Subtracting 96 counts the letters from 1, so the remainder is already the offset of the next
    // one. 'a' gives 1 % 23 = 1, which is 'b'; 'w' gives 23 % 23 = 0, which is 'a' again.
    m_soundSampleLetter = ((m_soundSampleLetter - (characterpopups::kFirstSampleLetter - 1)) %
                           characterpopups::kSampleLetterCount) +
                          characterpopups::kFirstSampleLetter;
}

BOOL CVtxScreenCharacter::IsSoundSetSelected()
{
    // Row 0 is a real choice, the default set; only a negative value means that none is chosen.
    return m_selectedSoundSet >= 0;
}

void CVtxScreenCharacter::SelectSoundSet(int32_t nRow)
{
    WithMemberHold([this, nRow](CGameSprite* pMember) {
        if (nRow == m_selectedSoundSet)
            return;
        DK_ASSERT(m_soundSetList != nullptr);
        // Unlike the script list, this one has no blank rows between entries, so row n is string n
        // and the index is not doubled.
        CUIControlTextArea* pList = characterpopups::TextArea(m_manager, PanelSoundSet, 5);
        if (m_selectedSoundSet >= 0)
            if (POSITION posOld = pList->GetStringPosition(m_selectedSoundSet))
                pList->SetStringColor(posOld, pList->m_rgbText);
        m_selectedSoundSet = nRow;
        // Row -1 clears the choice: the old row loses its colour and no new row gets one.
        if (nRow != -1)
            if (POSITION posNew = pList->GetStringPosition(nRow))
                pList->SetStringColor(posNew, characterpopups::kChosenRowColour);
        // A newly chosen set starts again from its first sample, rather than at the letter the
        // previous set had reached.
        ResetSoundSample();
        if (CUILayoutPanel* pTop = GetTopPopup())
            RefreshPopup(pTop->m_nID, pMember);
    });
}

// Each press plays the next sample of the chosen set; letters without a
// sample are passed over, one full round at most.
void CVtxScreenCharacter::PlaySoundSample()
{
    WithMemberHold([this](CGameSprite* pMember) {
        if (m_selectedSoundSet < 0)
            return;
        // Remembering the starting letter limits the search: after 23 steps the letter is back at
        // nStart and the loop ends, even if nothing could be played.
        const int32_t nStart = m_soundSampleLetter;
        if (m_selectedSoundSet == 0) {
            CVtxGame& game = RequiredGame();
            const BYTE nGender = pMember->GetAIType().m_gender;
            do {
                const int32_t nSlot = characterpopups::DefaultSampleSlot(m_soundSampleLetter);
                // The letter advances before the slot is tested, because continue jumps to the
                // loop condition and needs a changed letter there. Starting at 'n', the loop
                // passes over 'n' to 'w', wraps to 'a', plays slot 9 and leaves 'b' for the next
                // press.
                NextSoundSample();
                if (nSlot < 0)
                    continue;
                CTalkEntry entry;
                characterpopups::FetchEntry(game.m_ruleTables.GetCharacterSoundNumber(0, nSlot, nGender), entry);
                characterpopups::PlayFireAndForget(entry.m_sound);
                return;
            } while (m_soundSampleLetter != nStart);
            return;
        }
        if (m_soundSetList == nullptr)
            return;
        // The row number is also the index into m_soundSetList, so the list has to keep the order
        // of the rows on screen.
        const POSITION posName = m_soundSetList->FindIndex(m_selectedSoundSet);
        if (posName == nullptr)
            return;
        const CString sName = m_soundSetList->GetAt(posName);
        do {
            const char szLetter[2] = {static_cast<char>(m_soundSampleLetter), 0};
            NextSoundSample();
            CResourceName cCandidate(sName);
            // The resource name is the set's name plus the letter: a set called ABC at letter 'd'
            // tries ABCd. Building it from sName on each pass keeps letters from piling up.
            cCandidate.Append(szLetter);
            CSoundObject sound;
            sound.SetResRef(cCandidate);
            // A missing sample moves on to the next letter, so one press plays the next sample
            // that exists.
            if (!characterpopups::SoundExists(sound))
                continue;
            characterpopups::PlayFireAndForget(sound);
            return;
        } while (m_soundSampleLetter != nStart);
    });
}
