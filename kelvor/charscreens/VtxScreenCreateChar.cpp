/*
 * Runs the screen on which a new character is made or a party member spends the ability points of
 * a level-up. The mode and slot stored on entry decide what accepting and cancelling do and which
 * screen follows. The creature is held by object id alone: methods fetch it from the registry for
 * a short stretch, give the access back, and carry on with less when it can't be had. Messages go
 * through a stack of pop-ups whose kind, text and labels are members, so they must be set before
 * the pop-up opens. Keys and mouse clicks end in the same accept and cancel methods, where the
 * sign of the click point tells a real click from one already confirmed.
 */
#include "charscreens/VtxScreenCreateChar.h"

#include "app/CKelvorDravek.h"
#include "app/TextFormat.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "resource/DkTlkTbl.h"
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"
#include "menuscreens/VtxScreenConnection.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

// The screen's constants and helpers.
namespace cgscreen {

constexpr BYTE kKeyEscape = 27;
constexpr BYTE kKeyEnter = 13;
constexpr BYTE kKeyTab = 9;
// Talk-table texts of the screen.
constexpr DWORD kAcceptText = 4192;
constexpr DWORD kGeneralHelp = 18495;
constexpr DWORD kConfirmCancelText = 19406;
constexpr DWORD kYesLabel = 23787;
constexpr DWORD kNoLabel = 23789;
constexpr DWORD kPointsLeftText = 46782;
constexpr DWORD kPointsLeftLabel = 46783;
// Stands for "no text": ShowHelpText leaves the description out when it gets this value.
constexpr DWORD kNoText = 0xFFFFFFFF;
// The button colours and text positions of panel 0.
constexpr COLORREF kButtonText = 0xFFFFFF;
// A COLORREF holds blue, green and red from the high byte down: 0x5BB44C is blue 0x5B, green 0xB4,
// red 0x4C, a green. The cancel shade 0x1C3CA4 has red 0xA4 as its strongest part.
constexpr COLORREF kAcceptShade = 0x5BB44C;
constexpr COLORREF kCancelShade = 0x1C3CA4;
// What the character slot signals when the screen gives it up.
constexpr uint8_t kSlotAbandoned = 9;
constexpr uint8_t kSlotFinished = 10;
// SignalSlot sends nothing for a slot with this status.
constexpr uint8_t kSlotStatusHeld = 1;
// Bounds two different indices, the character slot in SignalSlot and the player slot in
// OnAcceptClick; both run from 0 to 5.
constexpr int32_t kSlotCount = 6;
// Serves as the upper limit during an ability increase, and as the value at which leftover points
// no longer hold up the accept button.
constexpr uint8_t kAbilityTop = 25;
// The step pop-ups that own a list while they are open.
constexpr uint32_t kPortraitPopup = 18;
constexpr uint32_t kSoundSetPopup = 19;
constexpr uint32_t kCharacterFilePopup = 20;
// Shares one list member with the pop-up of id 20, so CancelPopup frees the same pointer for both.
constexpr uint32_t kCharacterFileExportPopup = 21;

// Creature-record offsets of the abilities in the order of the limit
// arrays: strength, dexterity, constitution, intelligence, wisdom, charisma.
constexpr uint32_t kAbilityOffsets[CVtxScreenCreateChar::AbilityCount] = {0x238, 0x23C, 0x23D, 0x23A, 0x23B, 0x23E};
// Lies between strength at 0x238 and intelligence at 0x23A and is not in the array above, so code
// that saves or restores the abilities has to handle it separately.
constexpr uint32_t kExStrengthOffset = 0x239;
constexpr uint32_t kMaxHitPointsOffset = 0x26;
constexpr uint32_t kArmorClassOffset = 0x48;
constexpr uint32_t kMageExperienceOffset = 0x29C;
constexpr uint32_t kThiefExperienceOffset = 0x2A0;

// The key map: virtual key and repeat delay of each watched key.
struct KeyEntry {
    BYTE key;
    BYTE delay;
};




// A read-only look at the creature on the game thread, or null.
CGameSprite* ShareCreature(int32_t nId)
{
    // A non-null result leaves a share on the object, which the caller must give back with
    // ReleaseShare. On null nothing is held and nothing may be released.
    CVtxGame* pGame = Game();
    CGameObject* pObject = nullptr;
    if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return nullptr;
    if (pObject == nullptr || pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        // The registry granted the share although the object is no creature. The caller sees null
        // and will not release it, so it goes back here.
        pGame->m_objectRegistry.ReleaseShareFast(nId);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

void ReleaseShare(int32_t nId)
{
    if (CVtxGame* pGame = Game())
        pGame->m_objectRegistry.ReleaseShareFast(nId);
}

// Fields of the stored creature record, by creature-file offset.
using characterdata::ReadRecord16;
using characterdata::RecordByte;
using characterdata::WriteRecord32;


using characterdata::FindButton;
using characterdata::InSession;


} // namespace cgscreen

CVtxScreenCreateChar::CVtxScreenCreateChar()
{
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    // The table has to fill the whole array, since GetKeyMapCount reports kKeyCount entries
    // whatever was filled. The cast below keeps nFilled used where the assertion expands to
    // nothing.
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
    SelectVideoMode(0);
}

CVtxScreenCreateChar::~CVtxScreenCreateChar()
{
    // Drops the pointers only: the panels on the stack belong to the panel manager, while the
    // three lists below belong to the screen.
    m_popupStack.RemoveAll();
    // CancelPopup frees a list and nulls its member, so these deletes act only on lists whose
    // pop-up was never cancelled; deleting null does nothing.
    delete m_portraitList;
    delete m_characterFileList;
    delete m_soundSetList;
}

// ---- Screen operations --------------------------------------------------------------------

void CVtxScreenCreateChar::OnActivate()
{
    // Copies armour class and maximum hit points from the stored record into the derived
    // statistics before the picture and values are refreshed. Without a creature this part is
    // skipped, and the buttons and help are still set up.
    if (CGameSprite* pCreature = cgscreen::ShareCreature(m_characterId)) {
        pCreature->m_derivedStats.m_armorClass =
            static_cast<int16_t>(cgscreen::ReadRecord16(*pCreature, cgscreen::kArmorClassOffset));
        pCreature->m_derivedStats.m_maxHitPoints = cgscreen::ReadRecord16(*pCreature, cgscreen::kMaxHitPointsOffset);
        UpdateCharacterPicture(pCreature);
        cgscreen::ReleaseShare(m_characterId);
    }
    UpdateCursor();
    CUIControlPushButton* pAccept = cgscreen::FindButton(m_manager, PanelMain, ControlAccept);
    DK_ASSERT(pAccept != nullptr);
    if (pAccept != nullptr) {
        pAccept->m_font.SetColors(cgscreen::kButtonText, cgscreen::kAcceptShade);
        pAccept->SetTextPosition(9, 12);
    }
    CUIControlPushButton* pCancel = cgscreen::FindButton(m_manager, PanelMain, ControlCancel);
    DK_ASSERT(pCancel != nullptr);
    if (pCancel != nullptr) {
        pCancel->m_font.SetColors(cgscreen::kButtonText, cgscreen::kCancelShade);
        pCancel->SetTextPosition(9, 5);
    }
    ShowHelpText(cgscreen::kGeneralHelp, cgscreen::kNoText, 0, 0);
    m_manager.InvalidateAll();
}

void CVtxScreenCreateChar::OnDeactivate()
{
    // OpenPopup and ClosePopup call this method too, so no control keeps the mouse capture while
    // the panel in front changes.
    m_manager.EndCapture();
}

void CVtxScreenCreateChar::OnShutdown()
{
    m_manager.Uninit();
}

void CVtxScreenCreateChar::OnGameStart()
{
    m_manager.fInit(this, CResourceName("GUICG"));
    // The message panel starts disabled, as no pop-up is open after the layout is loaded.
    if (CUILayoutPanel* pPopup = m_manager.GetPanel(PanelMessage))
        pPopup->SetEnabled(FALSE);
}

void CVtxScreenCreateChar::SetCtrlKey(BOOL bDown)
{
    m_ctrlKey = static_cast<uint8_t>(bDown);
}

void CVtxScreenCreateChar::SetShiftKey(BOOL bDown)
{
    m_shiftKey = bDown;
}

BOOL CVtxScreenCreateChar::GetShiftKey()
{
    return m_shiftKey;
}

void CVtxScreenCreateChar::SetToggleKey(BOOL bToggled)
{
    m_toggleKey = bToggled;
}

BOOL CVtxScreenCreateChar::GetToggleKey()
{
    return m_toggleKey;
}

// The general help comes back when the pointer leaves every control that
// has help of its own.
void CVtxScreenCreateChar::OnMouseMove(LONG x, LONG y)
{
    // Has to be cleared before the manager passes the move on: a control that shows its own help
    // during that call sets it again through SetControlHelpShown. Still zero afterwards means no
    // control did. The second flag keeps the general text from being rewritten on each further
    // move over empty ground.
    m_controlHelpShown = 0;
    m_manager.OnMouseMove(x, y);
    if (!m_controlHelpShown && !m_generalHelpShown) {
        ShowHelpText(cgscreen::kGeneralHelp, cgscreen::kNoText, 0, 0);
        m_generalHelpShown = 1;
    }
}

void CVtxScreenCreateChar::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenCreateChar::OnLButtonDown(LONG x, LONG y)
{
    m_manager.OnLButtonDown(x, y);
    CVtxCursor::SetButtonHeld(TRUE);
}

void CVtxScreenCreateChar::OnLButtonUp(LONG x, LONG y)
{
    m_manager.OnLButtonUp(x, y);
    CVtxCursor::SetButtonHeld(FALSE);
}

void CVtxScreenCreateChar::OnRButtonDown(LONG x, LONG y)
{
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenCreateChar::OnRButtonUp(LONG x, LONG y)
{
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenCreateChar::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenCreateChar::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenCreateChar::GetKeyBuffer()
{
    // The caller fills the buffer through this pointer. OnKeysPressed then reads the first nKeys
    // entries, never more than kKeyCount.
    return m_keyBuffer;
}

// The keys of one tick in order. The message pop-up takes its own keys; on
// panel 0 Esc and C cancel, Enter and A accept as a click on the accept
// button would.
void CVtxScreenCreateChar::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // Looked up again for each key, because an earlier key of the same tick may have opened or
        // closed a pop-up. With Esc and then Y in one tick on panel 0 of a new game, Esc opens the
        // confirmation and Y already answers it.
        CUILayoutPanel* pTop = GetTopPopup();
        if (pTop == nullptr || pTop->m_nID != PanelMessage) {
            if (nKey == cgscreen::kKeyEscape || nKey == 'C') {
                if (pTop == nullptr) {
                    // The cancel button's click: it asks first.
                    if (m_mode != 5)
                        OnCancelClick(0, 0);
                } else {
                    CancelPopup();
                }
            } else if (nKey == cgscreen::kKeyEnter || nKey == 'A') {
                CUIControlPushButton* pAccept = cgscreen::FindButton(m_manager, PanelMain, ControlAccept);
                DK_ASSERT(pAccept != nullptr);
                if (pAccept != nullptr) {
                    // The key becomes a press and release at the button's own position, so it
                    // passes through the panel manager like a mouse click instead of calling
                    // OnAcceptClick directly.
                    const LONG x = pAccept->m_nX;
                    const LONG y = pAccept->m_nY;
                    OnLButtonDown(x, y);
                    OnLButtonUp(x, y);
                }
            } else if (!m_manager.OnKeyDown(nKey)) {
                if (nKey == cgscreen::kKeyTab)
                    m_manager.ForceTooltip();
                else if (nKey == VK_SNAPSHOT && m_videoMode != nullptr)
                    m_videoMode->RequestScreenshot();
            }
        } else if (m_popupKind == PopupNotice) {
            if (nKey == cgscreen::kKeyEnter || nKey == cgscreen::kKeyEscape || nKey == 'O')
                CancelPopup();
        } else if (m_popupKind == PopupConfirm) {
            if (nKey == cgscreen::kKeyEscape || nKey == 'N') {
                CancelPopup();
            } else if (nKey == 'Y') {
                // Button 1 carries the first label, the "yes" of a confirmation. Its click handler
                // is called directly, with no mouse press behind it.
                CUIControlPushButton* pYes = cgscreen::FindButton(m_manager, PanelMessage, 1);
                DK_ASSERT(pYes != nullptr);
                if (pYes != nullptr)
                    pYes->OnLButtonClick(0, 0);
            }
        }
    }
}

void CVtxScreenCreateChar::UpdateAsync()
{
    // The order of the tests matters: MakePlayersVisible is called only while in a session, and
    // its result decides whether the host sends the settings again.
    if (cgscreen::InSession() && g_pDravek->m_network.MakePlayersVisible() && g_pDravek->m_network.IsHost() &&
        g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenCreateChar::Render()
{
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

void CVtxScreenCreateChar::OnLeave()
{
    // Ends because each CancelPopup takes one panel off the stack. Going through CancelPopup also
    // frees the list a pop-up may own.
    while (GetTopPopup() != nullptr)
        CancelPopup();
}

// Builds the creature from "CHARBASE" for the character slot: 21 points to
// spread, every ability between 9 and 18.
void CVtxScreenCreateChar::StartCharacterCreation(int32_t nSlot, int32_t nMode)
{
    m_characterSlot = nSlot;
    m_mode = nMode;
    m_firstStep = 0;
    m_currentStep = 0;

    const CResourceName cBase("CHARBASE");
    CCreatureResourceHolder holder(cBase);
    // Demand and Release go in pairs. The data must stay held until Create has read it, so the
    // release comes after that on both paths; if Demand gave nothing, there is nothing to release.
    const BYTE* pData = holder.Demand();
    CGameSprite* pCreature = pData != nullptr ? CGameSprite::Create(pData, holder.GetDataSize()) : nullptr;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr) {
        if (pData != nullptr)
            holder.Release();
        return;
    }
    pCreature->SetResourceName(cBase);
    pCreature->m_isCharacter = 1;
    // Both experience values start at zero whatever the resource holds.
    cgscreen::WriteRecord32(*pCreature, cgscreen::kMageExperienceOffset, 0);
    cgscreen::WriteRecord32(*pCreature, cgscreen::kThiefExperienceOffset, 0);
    holder.Release();

    // From here on the screen reaches the creature by this id. InitNewCharacter then fills the
    // point pool and the limits.
    m_characterId = pCreature->GetId();
    pCreature->m_inParty = 1;
    InitNewCharacter(pCreature);

    CUIControlPushButton* pAccept = cgscreen::FindButton(m_manager, PanelMain, ControlAccept);
    DK_ASSERT(pAccept != nullptr);
    if (pAccept != nullptr)
        pAccept->SetText(FetchString(nMode == 4 ? cgscreen::kNoText : cgscreen::kAcceptText));
    // An ability increase disabled the cancel button; a new character can
    // be given up again.
    if (CUIControlPushButton* pCancel = cgscreen::FindButton(m_manager, PanelMain, ControlCancel))
        pCancel->SetEnabled(TRUE);
}

// The party member spends the ability points of its level-up: each ability
// may go from where it stands up to 25.
void CVtxScreenCreateChar::EnterAbilityIncrease(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    CVtxGame* pGame = Game();
    m_characterId = pCreature->GetId();
    // Without a game the slot is -1, which SignalSlot ignores as out of range.
    m_characterSlot = pGame != nullptr ? pGame->GetCharacterIndex(m_characterId) : -1;
    m_mode = 5;
    // First and current step are the same, so there is no earlier step to go back to.
    m_firstStep = 4;
    m_currentStep = 4;
    m_abilityPoints = pCreature->m_unallocatedPoints;
    // Kept apart from m_abilityPoints, which shrinks as points are spent. For a creature that
    // arrives with 2 points and spends one, the pool is 1 while this stays 2, the number
    // RestoreAbilities writes back.
    m_entryPoints = pCreature->m_unallocatedPoints;
    for (int i = 0; i < AbilityCount; ++i) {
        // Serves twice: as the floor for lowering and as the saved value for RestoreAbilities.
        // Changing it while the increase runs would lose the original ability.
        m_abilityMin[i] = cgscreen::RecordByte(*pCreature, cgscreen::kAbilityOffsets[i]);
        m_abilityMax[i] = cgscreen::kAbilityTop;
    }
    m_exStrengthMin = cgscreen::RecordByte(*pCreature, cgscreen::kExStrengthOffset);
    // An increase cannot be cancelled by the player: the button is disabled here, and both the Esc
    // key and OnCancelClick do nothing in mode 5. StartCharacterCreation enables the button again.
    CUIControlPushButton* pCancel = cgscreen::FindButton(m_manager, PanelMain, ControlCancel);
    DK_ASSERT(pCancel != nullptr);
    if (pCancel != nullptr)
        pCancel->SetEnabled(FALSE);
}

int32_t CVtxScreenCreateChar::GetCreatureId()
{
    return m_characterId;
}

// ---- Help area ----------------------------------------------------------------------------

// The description is a talk-table text: only its first two integer
// conversions take the numbers, anything else in it stays as written.
void CVtxScreenCreateChar::ShowHelpText(DWORD nTitle, DWORD nDescription, int32_t nFirst, int32_t nSecond)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelMain);
    DK_ASSERT(pMain != nullptr);
    if (pMain == nullptr)
        return;
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pMain->GetControl(ControlHelp));
    // The cast gives null when the control is missing or of another type; the old help then stays
    // as it is.
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;
    pArea->RemoveAll();
    CString sText = FetchString(nTitle);
    // A title without text gets a placeholder carrying its number, so the help area does not end
    // up blank.
    if (sText.IsEmpty())
        sText.Format("Undefined Text = %ul", static_cast<unsigned>(nTitle));
    // The empty line is added only when the description has text, so a title alone has no blank
    // lines after it.
    if (nDescription != cgscreen::kNoText) {
        const CString sDescription = FetchString(nDescription);
        if (!sDescription.IsEmpty()) {
            sText += "\n\n";
            sText += FormatTextWithNumbers(sDescription, nFirst, nSecond);
        }
    }
    // The text goes in as an argument of "%s", so a percent sign left in it is not read as a
    // conversion.
    DisplayText(pArea, "%s", static_cast<LPCSTR>(sText));
    // The help area lies partly under the pop-ups, and a panel draws its
    // changed part over whatever stands above it: the pop-up on top is drawn
    // again over the new help (a pointer moved while a notice is up would
    // otherwise wipe half of it).
    if (CUILayoutPanel* pTop = GetTopPopup())
        pTop->InvalidateRect(nullptr);
}

void CVtxScreenCreateChar::SetControlHelpShown()
{
    // Clearing the second flag as well makes OnMouseMove bring the general help back on the first
    // move that touches no control with help.
    m_controlHelpShown = 1;
    m_generalHelpShown = 0;
}

void CVtxScreenCreateChar::RefreshValues(uint32_t nPanelId, CGameSprite* pCreature)
{
    if (nPanelId == PanelMain)
        UpdateValues(m_manager.GetPanel(PanelMain), pCreature);
}

// ---- Pop-up stack -------------------------------------------------------------------------

CUILayoutPanel* CVtxScreenCreateChar::GetTopPopup()
{
    // Null means that panel 0 is in front; the key handling and the pop-up methods rely on this.
    return m_popupStack.IsEmpty() ? nullptr : m_popupStack.GetTail();
}

void CVtxScreenCreateChar::OpenPopup(uint32_t nPanelId)
{
    // The creature may be null: the pop-up opens all the same, and the share is given back at the
    // end only if it was granted.
    CGameSprite* pCreature = cgscreen::ShareCreature(m_characterId);
    OnDeactivate();
    // Only the panel directly below needs deactivating, since those further down were deactivated
    // when something was opened over them.
    if (CUILayoutPanel* pTop = GetTopPopup())
        SetPanelActive(pTop, FALSE);
    else
        SetMainPanelActive(FALSE);
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel != nullptr) {
        // Goes on the stack before it is filled and shown, so GetTopPopup already names it during
        // those steps. FillPopup and SetPanelActive read m_popupKind, m_popupText and
        // m_popupLabels, which is why callers set them before calling this method.
        m_popupStack.AddTail(pPanel);
        FillPopup(pPanel, pCreature);
        ShowPanel(pPanel, TRUE);
        SetPanelActive(pPanel, TRUE);
        if (nPanelId == PanelMain && pCreature != nullptr)
            RefreshValues(nPanelId, pCreature);
    }
    if (pCreature != nullptr)
        cgscreen::ReleaseShare(m_characterId);
}

// Without a creature (it could not be had) the pop-up still closes; only the
// values that show the creature are left as they were.
void CVtxScreenCreateChar::ClosePopup(CGameSprite* pCreature)
{
    OnDeactivate();
    DK_ASSERT(!m_popupStack.IsEmpty());
    if (m_popupStack.IsEmpty())
        return;
    // The panel leaves the stack first, so that GetTopPopup below returns the one that was under
    // it.
    ShowPanel(m_popupStack.RemoveTail(), FALSE);
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        ShowPanel(pTop, TRUE);
        SetPanelActive(pTop, TRUE);
        if (pCreature != nullptr)
            RefreshValues(pTop->m_nID, pCreature);
    } else {
        // The last pop-up is gone: panel 0 takes input again, and its picture and values are
        // brought up to date if there is a creature.
        SetMainPanelActive(TRUE);
        if (pCreature != nullptr)
            UpdateCharacterPicture(pCreature);
    }
}

void CVtxScreenCreateChar::CancelPopup()
{
    // Held until the method returns, so the list, the stack and the panels change together under
    // the manager's lock.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop != nullptr) {
        // Points at the member, not at the list, so that the member can be nulled after the
        // delete; otherwise the destructor would free the same list again.
        CStringList** ppList = nullptr;
        if (pTop->m_nID == cgscreen::kPortraitPopup)
            ppList = &m_portraitList;
        else if (pTop->m_nID == cgscreen::kSoundSetPopup)
            ppList = &m_soundSetList;
        else if (pTop->m_nID == cgscreen::kCharacterFilePopup || pTop->m_nID == cgscreen::kCharacterFileExportPopup)
            ppList = &m_characterFileList;
        if (ppList != nullptr) {
            DK_ASSERT(*ppList != nullptr);
            delete *ppList;
            *ppList = nullptr;
        }
        ClosePopup(pCreature);
    }
    // Comes after ClosePopup, which still uses the creature, and only when the access was granted.
    if (pCreature != nullptr)
        vtxgame::ReleaseDeny(m_characterId);
}

void CVtxScreenCreateChar::SetMainPanelActive(BOOL bActive)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelMain);
    DK_ASSERT(pMain != nullptr);
    if (pMain == nullptr)
        return;
    // The sound marks the return to panel 0; when a pop-up opens over it the call passes FALSE and
    // stays silent.
    if (bActive)
        PlayInterfaceSound("INT_04");
    pMain->SetActive(bActive);
}

void CVtxScreenCreateChar::ShowPanel(CUILayoutPanel* pPanel, BOOL bShown)
{
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    ShowPopupPanel(pPanel, bShown, m_manager.GetPanel(PanelMain));
}

// Activating a panel activates all its buttons: a notice then takes its
// first button back.
void CVtxScreenCreateChar::SetPanelActive(CUILayoutPanel* pPanel, BOOL bActive)
{
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    pPanel->SetActive(bActive);
    SetPopupButtonEnabled(0, m_popupKind != PopupNotice);
}

void CVtxScreenCreateChar::FillPopup(CUILayoutPanel* pPanel, CGameSprite* /*pCreature*/)
{
    DK_ASSERT(pPanel != nullptr);
    // Only the message panel has text and labels to fill. Other pop-ups are left untouched.
    if (pPanel == nullptr || pPanel->m_nID != PanelMessage)
        return;
    m_popupButtonCount = 2;
    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_popupText, cEntry);
    // The voice plays once and is left to end by itself.
    cEntry.m_sound.SetChannel(0, nullptr);
    // Set before Play starts the voice. The entry is a local that no member keeps, so nothing here
    // can stop the sound later.
    cEntry.m_sound.SetFireAndForget(TRUE);
    cEntry.m_sound.Play(FALSE);
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(0));
    DK_ASSERT(pText != nullptr);
    if (pText != nullptr) {
        pText->RemoveAll();
        DisplayText(pText, "%s", static_cast<LPCSTR>(cEntry.m_text));
    }
    for (uint32_t n = 0; n < 2; ++n) {
        // Labels count from 0 and buttons from 1: label 0 goes on button 1, label 1 on button 2.
        // The text area is control 0 of the same panel.
        CUIControlPushButton* pButton = cgscreen::FindButton(m_manager, PanelMessage, n + 1);
        DK_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetText(FetchString(m_popupLabels[n]));
    }
}

// A disabled button of the message pop-up is hidden as well: a notice
// labels both buttons with its one word, and the player is to see only the
// one that closes it.
void CVtxScreenCreateChar::SetPopupButtonEnabled(int32_t nWhich, BOOL bEnabled)
{
    CUIControlPushButton* pButton = cgscreen::FindButton(m_manager, PanelMessage, nWhich == 0 ? 1 : 2);
    DK_ASSERT(pButton != nullptr);
    if (pButton == nullptr)
        return;
    pButton->SetEnabled(bEnabled);
    const int32_t bVisible = bEnabled ? 1 : 0;
    // SetPanelActive runs this on each change of activation, so the panel is redrawn only when the
    // visibility really changes.
    if (pButton->m_bVisible != bVisible) {
        pButton->m_bVisible = bVisible;
        // The panel's picture comes back where the button was.
        if (pButton->m_pPanel != nullptr)
            pButton->m_pPanel->InvalidateRect(nullptr);
    }
}

// ---- Accept and cancel --------------------------------------------------------------------

void CVtxScreenCreateChar::OnAcceptClick(LONG x, LONG y)
{
    // Created without taking the lock, which is needed only while the notice is set up and opened.
    CSingleLock lock(&m_manager.m_critSect, FALSE);
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;

    const int32_t nId = m_characterId;
    // A negative point skips the check for leftover points and goes straight on to accepting.
    if (x >= 0 && y >= 0) {
        CGameSprite* pCreature = vtxgame::DenyCreature(nId);
        if (pCreature == nullptr)
            return;
        // Points count as left only if they can still go somewhere. With 1 point and all six
        // abilities at 25 the click goes through; with one ability at 24 the notice comes up.
        BOOL bBelowTop = FALSE;
        for (uint32_t nOffset : cgscreen::kAbilityOffsets)
            if (cgscreen::RecordByte(*pCreature, nOffset) < cgscreen::kAbilityTop)
                bBelowTop = TRUE;
        if (m_abilityPoints > 0 && bBelowTop) {
            lock.Lock();
            // Kind, text and labels are set before OpenPopup, which reads them while it fills and
            // activates the panel.
            m_popupKind = PopupNotice;
            m_popupText = cgscreen::kPointsLeftText;
            SetPopupButtonEnabled(0, FALSE);
            m_popupLabels[0] = cgscreen::kPointsLeftLabel;
            m_popupLabels[1] = cgscreen::kPointsLeftLabel;
            OpenPopup(PanelMessage);
            lock.Unlock();
            // Each way out after a successful DenyCreature must give the access back, this early
            // return included.
            vtxgame::ReleaseDeny(nId);
            return;
        }
        vtxgame::ReleaseDeny(nId);
    }

    const int32_t nMode = m_mode;
    const int32_t nSlot = m_characterSlot;
    if (nMode != 4) {
        CGameSprite* pCreature = vtxgame::DenyCreature(nId);
        if (pCreature == nullptr)
            return;
        // The creature is finished before it is put into its slot, so the steps below work with
        // its final values, such as the gold read for the party message.
        FinishCharacter(pCreature);
        pCreature->m_effectsDirty = TRUE;
        pCreature->ProcessStateChanges();
        pGame->SetCharacterSlot(static_cast<int16_t>(nSlot), nId);
        // The character in slot 0 is also registered as the game's CHARNAME creature.
        if (nSlot == 0)
            pGame->SetCharNameCreature(nId);
        // A new game has set the party's gold to the character's already
        // and a party member's gold is in the party's: only a character
        // made for a session slot brings its gold to the party.
        if (nMode == 3)
            PostGameMessage(new CMessagePartyGold(static_cast<int32_t>(pCreature->GetGold()), 1, nId, nId));
        if (cgscreen::InSession()) {
            const int nPlayerSlot =
                g_pDravek->m_network.GetSlotOfPlayer(g_pDravek->m_network.GetLocalPlayerId(), FALSE);
            // Anything outside 0 to 5, such as a negative result, is reported and control of the
            // character is not assigned; the rest of the hand-over still runs.
            if (nPlayerSlot < 0 || nPlayerSlot >= cgscreen::kSlotCount) {
                ReportAssertionFailure(__LINE__, __FILE__,
                                       "CUIControlButtonCharGenAccept::OnLButtonClick:  Bad Player Slot!");
            } else {
                pGame->GetMultiplayerSettings()->SetCharacterControlledByPlayer(nSlot, nPlayerSlot, 1, 0);
            }
        }
        pCreature->m_inParty = 1;
        vtxgame::ReleaseDeny(nId);
    }

    switch (nMode) {
    case 1: {
        // The order counts: the slot was filled above, EndCreation signals it as finished, and
        // only then is the party built from the slots and placed. The world screen is chosen
        // before the character of slot 0 is selected on it.
        EndCreation();
        pGame->BuildPartyFromCharacterSlots();
        pGame->PlacePartyInStartArea(FALSE, 0);
        if (g_pKelvorDravek != nullptr)
            SelectScreen(g_pKelvorDravek->m_pScreenWorld);
        pGame->SelectCharacter(pGame->GetCharacterSlot(0), 0);
        pGame->UpdateActionBarForSelection();
        break;
    }
    case 3: {
        // A character made for a session slot goes back to the multiplayer
        // screen, as giving it up does.
        EndCreation();
        CVtxScreenMultiPlayer* pMulti = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenMultiPlayer : nullptr;
        DK_ASSERT(pMulti != nullptr);
        if (pMulti != nullptr) {
            // Set before InitMode, in the same order as CancelCreation uses for a character that
            // was given up.
            pMulti->m_reEntry = 1;
            pMulti->InitMode(1);
            SelectScreen(pMulti);
        }
        break;
    }
    case 5:
        // EndCreation is not called here, since an increase has no new slot to report as finished;
        // slot and mode keep their values.
        if (m_frame != nullptr && g_pKelvorDravek != nullptr)
            m_frame->SelectEngine(g_pKelvorDravek->m_pScreenCharacter);
        break;
    default:
        ReportAssertionFailure(__LINE__, __FILE__, "CUIControlButtonCharGenAccept::OnLButtonClick: bad mode");
        break;
    }
}

void CVtxScreenCreateChar::OnCancelClick(LONG x, LONG y)
{
    if (m_mode == 5)
        return;
    // Tells the first click from the confirmed one. Esc passes (0, 0) and so asks like a mouse
    // click, while a negative coordinate goes on to CancelCreation.
    if (x >= 0 && y >= 0) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        m_popupKind = PopupConfirm;
        m_popupText = cgscreen::kConfirmCancelText;
        m_popupLabels[0] = cgscreen::kYesLabel;
        m_popupLabels[1] = cgscreen::kNoLabel;
        // An earlier notice may have left button 1 disabled and hidden; the confirmation needs
        // both buttons.
        SetPopupButtonEnabled(0, TRUE);
        OpenPopup(PanelMessage);
        return;
    }
    CancelCreation();
}

void CVtxScreenCreateChar::CancelCreation()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    DK_ASSERT(pApp != nullptr);
    if (pApp == nullptr)
        return;
    DK_ASSERT(pApp->m_pScreenMultiPlayer != nullptr);
    DK_ASSERT(pApp->m_pScreenStart != nullptr);
    DK_ASSERT(pApp->m_pScreenConnection != nullptr);
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr || pApp->m_pScreenStart == nullptr || pApp->m_pScreenMultiPlayer == nullptr)
        return;
    switch (m_mode) {
    case 1:
        // Comes before DestroyGame, because removing the creature and signalling the slot both
        // need the game. It also resets m_mode to 0, which no longer matters as the branch is
        // already chosen.
        AbandonCharacter();
        if (pGame->m_gameInProgress.load() != 0)
            pGame->DestroyGame(1, 0);
        pApp->m_pScreenStart->SetMenuMode(0);
        SelectScreen(pApp->m_pScreenStart);
        break;
    // Does not remove the creature by itself as the other creation modes do: the session is left
    // and the whole game is destroyed.
    case 2:
        if (g_pDravek != nullptr && cgscreen::InSession())
            g_pDravek->m_network.LeaveSession(FALSE);
        pGame->DestroyGame(1, 0);
        SelectScreen(pApp->m_pScreenConnection);
        break;
    case 3:
        AbandonCharacter();
        pApp->m_pScreenMultiPlayer->m_reEntry = 1;
        pApp->m_pScreenMultiPlayer->InitMode(1);
        SelectScreen(pApp->m_pScreenMultiPlayer);
        break;
    case 4:
        // In this mode AbandonCharacter deletes the creature without signalling a slot.
        AbandonCharacter();
        pApp->m_pScreenStart->SetMenuMode(2);
        SelectScreen(pApp->m_pScreenStart);
        break;
    case 5:
        // The creature is an existing party member, so it is kept and only its abilities and
        // unspent points go back.
        RestoreAbilities();
        SelectScreen(pApp->m_pScreenCharacter);
        break;
    default:
        ReportAssertionFailure(__LINE__, __FILE__, "CVtxScreenCreateChar::CancelCreation: bad mode");
        break;
    }
}

namespace cgscreen {

// Tells the session what became of the creature's character slot; a slot
// already held keeps its status.
void SignalSlot(int32_t nSlot, uint8_t nSignal)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    // Covers the -1 that stands for "no slot", so callers need not test for it.
    if (pGame == nullptr || nSlot < 0 || nSlot >= kSlotCount)
        return;
    CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
    if (pSettings->GetCharacterStatus(nSlot) != kSlotStatusHeld)
        pSettings->SignalCharacterStatus(nSlot, nSignal, TRUE, TRUE);
}

} // namespace cgscreen

void CVtxScreenCreateChar::AbandonCharacter()
{
    // Slot and mode are cleared last, since the signal in between still reads both.
    DeleteCharacter();
    if (m_mode != 4)
        cgscreen::SignalSlot(m_characterSlot, cgscreen::kSlotAbandoned);
    m_characterSlot = -1;
    m_mode = 0;
}

void CVtxScreenCreateChar::EndCreation()
{
    // Unlike AbandonCharacter this keeps the creature and m_characterId, and signals the slot as
    // finished.
    if (m_mode != 4)
        cgscreen::SignalSlot(m_characterSlot, cgscreen::kSlotFinished);
    m_characterSlot = -1;
    m_mode = 0;
}

void CVtxScreenCreateChar::DeleteCharacter()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CGameObject* pFound = nullptr;
    // Only checks that the id still leads to an object. The share is returned before Delete is
    // called, and pFound is later compared with null but not used to reach the object.
    if (pGame->m_objectRegistry.GetShareFast(m_characterId, &pFound) == CGameObjectRegistry::kDone)
        pGame->m_objectRegistry.ReleaseShareFast(m_characterId);
    CGameObject* pRemoved = nullptr;
    // The registry takes the object out and hands it back through pRemoved; destroying it is left
    // to this method and happens only if the removal worked and the object had been found.
    if (pGame->m_objectRegistry.Delete(m_characterId, CGameObjectRegistry::kGameThread, &pRemoved, INFINITE) ==
            CGameObjectRegistry::kDone &&
        pFound != nullptr)
        delete pRemoved;
    // Cleared whether or not the removal worked, so the screen no longer refers to the old object.
    m_characterId = -1;
}

void CVtxScreenCreateChar::RestoreAbilities()
{
    const int32_t nId = m_characterId;
    CGameSprite* pCreature = vtxgame::DenyCreature(nId);
    if (pCreature == nullptr)
        return;
    // Relies on EnterAbilityIncrease having stored the creature's own values as the minimums.
    // After InitNewCharacter they hold the general limit of 9 instead, so this fits only an
    // ability increase.
    for (int i = 0; i < AbilityCount; ++i)
        cgscreen::RecordByte(*pCreature, cgscreen::kAbilityOffsets[i]) = m_abilityMin[i];
    cgscreen::RecordByte(*pCreature, cgscreen::kExStrengthOffset) = m_exStrengthMin;
    // Gives back all the points the creature came with, matching the abilities just reset:
    // strength raised from 16 to 17 with one of 2 points ends at 16 with 2 points again.
    pCreature->m_unallocatedPoints = m_entryPoints;
    vtxgame::ReleaseDeny(nId);
}
