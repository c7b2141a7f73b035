// The spell screens: construction, activation, game start and end, input,
// the tick and drawing, the selected member, the spell levels, the refresh
// of the spell panel, memorising and unmemorising, and the flash.
#include "gamescreens/VtxScreenSpell.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenSpellAssert.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

namespace spellframe {

using inventorydata::Hold;
using inventorydata::MemberHold;

// The pop-ups' text buttons: white on red 40, green 40, blue 140.
constexpr COLORREF kButtonText = 0xFFFFFF;
constexpr COLORREF kButtonShade = 0x8C2828;
// The level caption: "LEVEL" is the level shown, counted from 1.
constexpr DWORD kLevelText = 19672;
// The unmemorise question and its answers.
constexpr DWORD kUnmemorizeQuestion = 50450;
constexpr DWORD kUnmemorizeYes = 42514;
constexpr DWORD kAnswerNo = 4196;
// The rest question's yes; "R" answers it and the unmemorise question.
constexpr DWORD kRestYes = 4242;
// The keys of the pop-ups' buttons.
constexpr BYTE kKeyDone = 'D';
constexpr BYTE kKeyYes = 'R';
constexpr BYTE kKeyNo = 'C';
// Members chosen by the digit keys.
constexpr BYTE kFirstMemberKey = '1';
constexpr BYTE kLastMemberKey = '6';
// Quick slots match a memorised spell by this key: a spell, no item slot
// and no item ability.
constexpr int16_t kSpellKeyType = 1;

// Entries of the game's key map that switch to a menu screen, with the menu
// index each opens.
struct MenuBinding {
    int32_t binding;
    int32_t menu;
};
constexpr MenuBinding kMenuBindings[] = {
    {12, 3}, {13, 2}, {14, 1}, {15, 5}, {16, 6}, {17, 7}, {18, 4}, {21, 0},
};

int32_t MemberId(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterId(static_cast<int16_t>(nIndex)) : -1;
}

// A spell button of the spell panel, or null.
CUIControlButtonSpellSlot* SpellButton(CUILayoutPanel* pPanel, uint32_t nId)
{
    return pPanel != nullptr ? dynamic_cast<CUIControlButtonSpellSlot*>(pPanel->GetControl(nId)) : nullptr;
}

// Every input handler starts here: the refresh a finished flash pass asked
// for is done first, so no input meets a stale panel, and during a flash
// the input is dropped. Whether a flash runs is read before the refresh:
// the drawing thread asks for the last refresh before it ends the flash.
bool TakeInput(CVtxScreenSpell& screen)
{
    const bool bFlashing = screen.IsFlashing();
    screen.PerformPendingRefresh();
    return !bFlashing;
}

} // namespace spellframe

CVtxScreenSpell::CVtxScreenSpell(const CSpellScreenParams& params) : m_params(params)
{
    int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // The level keys.
    for (int nKey : {VK_PRIOR, VK_NEXT})
        if (n < kKeyCount)
            m_keyMap[n++] = CKeyInfo(static_cast<BYTE>(nKey), 255, 0);
    SPELL_ASSERT(*this, n == kKeyCount);
    SelectVideoMode(0);
}

CVtxScreenSpell::~CVtxScreenSpell() = default;

// ---- Activation, game start and end -----------------------------------------------------

void CVtxScreenSpell::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    UpdateMainPanel();
    UpdateCursor();
    RefreshPortraits(1, 0);
    RefreshMenuButtons();
    m_manager.InvalidateAll();
    if (CVtxGame* pGame = Game())
        pGame->UpdateScreenButtons();
}

void CVtxScreenSpell::OnDeactivate()
{
    m_manager.EndCapture();
}

void CVtxScreenSpell::OnGameStart()
{
    m_manager.fInit(this, CResourceName(m_params.szPanelSet));
    m_selectedMember = 0;
    m_nLevel = 0;
    m_bFlashRunning = 0;
    m_bUnmemorizeFlash = 0;
    m_bMemorizeFlash = 0;
    // The buttons of a previous game went with its layout.
    m_pFlashTarget = nullptr;
    m_pFlashSource = nullptr;
    m_pFlashDestination = nullptr;
    m_bRefreshPending = false;
    m_infoSpell = CResourceName();

    if (m_manager.m_bLoaded) {
        for (uint32_t nPanel : {PanelInfo, PanelMessage1, PanelMessage2}) {
            CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
            SPELL_ASSERT(*this, pPanel != nullptr);
            if (pPanel != nullptr)
                pPanel->SetEnabled(FALSE);
        }
        for (int32_t n = 0; n < m_params.nColouredButtonCount; ++n) {
            const CSpellScreenParams::ControlId& id = m_params.pColouredButtons[n];
            CUIControlPushButton* pButton = characterdata::FindButton(m_manager, id.nPanel, id.nControl);
            SPELL_ASSERT(*this, pButton != nullptr);
            if (pButton != nullptr)
                pButton->m_font.SetColors(spellframe::kButtonText, spellframe::kButtonShade);
        }
    }

    const CResourceName flash("FLASH");
    if (!(m_flash.GetResourceName() == flash))
        m_flash.SetResource(flash);
}

void CVtxScreenSpell::OnGameEnd()
{
    m_manager.Uninit();
}

// ---- Input ------------------------------------------------------------------------------

void CVtxScreenSpell::SetCtrlKey(BOOL bDown)
{
    m_bCtrlKey = bDown;
}

void CVtxScreenSpell::OnMouseMove(LONG x, LONG y)
{
    if (spellframe::TakeInput(*this))
        m_manager.OnMouseMove(x, y);
}

void CVtxScreenSpell::OnLButtonDblClk(LONG x, LONG y)
{
    if (spellframe::TakeInput(*this))
        m_manager.OnLButtonDblClk(x, y);
}

// The pointer shows its pressed look even while the press is dropped.
void CVtxScreenSpell::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    if (spellframe::TakeInput(*this))
        m_manager.OnLButtonDown(x, y);
}

void CVtxScreenSpell::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    if (spellframe::TakeInput(*this))
        m_manager.OnLButtonUp(x, y);
}

void CVtxScreenSpell::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    if (spellframe::TakeInput(*this))
        m_manager.OnRButtonDown(x, y);
}

void CVtxScreenSpell::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    if (spellframe::TakeInput(*this))
        m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenSpell::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenSpell::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenSpell::GetKeyBuffer()
{
    return m_keyBuffer;
}

// The keys of one tick in order. A control holding the keyboard takes what
// it wants first; Enter and Esc work the top pop-up or leave; the pop-ups
// have their button keys; otherwise the game's key map may switch screens.
// A key that clicked a pop-up button or switched screens ends the tick's
// keys.
void CVtxScreenSpell::OnKeysPressed(SHORT nKeys)
{
    if (!spellframe::TakeInput(*this))
        return;
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        CUILayoutPanel* pTop = GetTopPopup();
        switch (nKey) {
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            if (pTop != nullptr) {
                if (nKey == VK_RETURN)
                    OnDoneButtonClick();
                else
                    OnCancelButtonClick();
            } else if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                SelectScreen(pWorld);
                return;
            }
            break;
        case VK_PRIOR:
        case VK_NEXT:
            if (pTop == nullptr) {
                m_manager.ClearTooltip(0);
                if (nKey == VK_PRIOR)
                    PreviousSpellLevel();
                else
                    NextSpellLevel();
            }
            break;
        case VK_SNAPSHOT:
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            break;
        default:
            if (nKey >= spellframe::kFirstMemberKey && nKey <= spellframe::kLastMemberKey) {
                if (pTop == nullptr)
                    SelectPartyMember(nKey - spellframe::kFirstMemberKey);
            } else if (pTop != nullptr) {
                if (ClickPopupKey(pTop->m_nID, nKey))
                    return;
            } else if (SelectMenuScreenByKey(nKey)) {
                return;
            }
            break;
        }
    }
}

// A pop-up's button key clicks that button; whether it did.
BOOL CVtxScreenSpell::ClickPopupKey(uint32_t nPanelId, BYTE nKey)
{
    uint32_t nControl = 0;
    if (nPanelId == PanelInfo && nKey == spellframe::kKeyDone) {
        nControl = 4;
    } else if (nPanelId == PanelMessage1 && nKey == spellframe::kKeyDone) {
        nControl = 0;
    } else if (nPanelId == PanelMessage2 && nKey == spellframe::kKeyYes) {
        const DWORD nYes = GetMessageButtonText(0);
        if (nYes != spellframe::kRestYes && nYes != spellframe::kUnmemorizeYes)
            return FALSE;
        nControl = 0;
    } else if (nPanelId == PanelMessage2 && nKey == spellframe::kKeyNo) {
        nControl = 1;
    } else {
        return FALSE;
    }
    CUIControlPushButton* pButton = characterdata::FindButton(m_manager, nPanelId, nControl);
    SPELL_ASSERT(*this, pButton != nullptr);
    if (pButton == nullptr)
        return FALSE;
    pButton->OnLButtonClick(0, 0);
    return TRUE;
}

// The first entry of the game's key map that holds the key decides; only
// the menu entries do something. Whether the screen was left.
BOOL CVtxScreenSpell::SelectMenuScreenByKey(BYTE nKey)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    for (int32_t n = 0; n < CVtxGame::kKeyMapSize; ++n) {
        if (pGame->m_keyMap[n] != nKey)
            continue;
        for (const spellframe::MenuBinding& entry : spellframe::kMenuBindings) {
            if (entry.binding == n) {
                SelectMenuScreen(entry.menu);
                return TRUE;
            }
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Tick and drawing -------------------------------------------------------------------

void CVtxScreenSpell::UpdateAsync()
{
    PerformPendingRefresh();
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

// Items handed to the disposable list on the tick are deleted here, before
// any control could draw them again. The flash steps after the frame.
void CVtxScreenSpell::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
    UpdateFlash();
}

// ---- The selected member ----------------------------------------------------------------

void CVtxScreenSpell::SelectPartyMember(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    if (IsFlashing() || pGame == nullptr || nIndex < 0 || nIndex >= pGame->m_partyCount)
        return;
    const int32_t nPrevious = m_selectedMember;
    m_selectedMember = nIndex;
    CheckControllable();
    UpdateCursor();
    UpdateMainPanel();
    if (!m_manager.m_bLoaded)
        return;
    if (CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells))
        pSpells->InvalidateRect(nullptr);
    if (CUILayoutPanel* pPortraits = m_manager.GetPanel(1)) {
        for (int32_t nMember : {nPrevious, nIndex}) {
            CUIControl* pPortrait = nMember >= 0 ? pPortraits->GetControl(static_cast<uint32_t>(nMember)) : nullptr;
            if (pPortrait != nullptr)
                pPortrait->Invalidate();
        }
    }
}

void CVtxScreenSpell::InvalidatePortrait(int32_t nObjectId)
{
    CGameScreen::InvalidatePortrait(nObjectId);
    if (nObjectId == -1 || nObjectId != spellframe::MemberId(m_selectedMember))
        return;
    if (CUILayoutPanel* pTop = GetTopPopup())
        UpdatePopupPanel(pTop->m_nID);
    else
        UpdateMainPanel();
}

void CVtxScreenSpell::CheckControllable()
{
    m_bControllable = TRUE;
    spellframe::MemberHold held(spellframe::MemberId(m_selectedMember), spellframe::Hold::Shared);
    if (CGameSprite* pMember = held.Get())
        m_bControllable = pMember->IsControllable(1) ? TRUE : FALSE;
}

BOOL CVtxScreenSpell::IsSpellCaster(CGameSprite& creature)
{
    const CAIObjectType& type = creature.GetAIType();
    for (int32_t n = 0; n < m_params.nCasterClassCount; ++n)
        if (type.IsOfClass(static_cast<uint8_t>(m_params.pCasterClasses[n]), 1))
            return TRUE;
    return FALSE;
}

// ---- Levels and the spell panel ---------------------------------------------------------

void CVtxScreenSpell::SetSpellLevel(int32_t nLevel)
{
    if (nLevel < 0 || nLevel >= m_params.nLevelCount)
        return;
    m_nLevel = nLevel;
    UpdateMainPanel();
    if (CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells))
        pSpells->InvalidateRect(nullptr);
}

void CVtxScreenSpell::PreviousSpellLevel()
{
    if (m_nLevel <= 0)
        return;
    SetSpellLevel(m_nLevel - 1);
    PlayInterfaceSound(m_params.szLevelSound);
}

void CVtxScreenSpell::NextSpellLevel()
{
    if (m_nLevel >= m_params.nLevelCount - 1)
        return;
    SetSpellLevel(m_nLevel + 1);
    PlayInterfaceSound(m_params.szLevelSound);
}

void CVtxScreenSpell::EnableMainPanel(BOOL bEnable)
{
    if (bEnable)
        PlayInterfaceSound("INT_04");
    CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells);
    SPELL_ASSERT(*this, pSpells != nullptr);
    if (pSpells != nullptr)
        pSpells->SetActive(bEnable);
    EnableMainPanels(bEnable);
    RefreshPortraits(1, 0);
    RefreshMenuButtons();
}

// Known spells and memorised slots of the current level. A member that is
// not controllable shows no spells; one that is no caster has no slots (and
// the extra caption gives the reason), and the priest screen shows its known
// spells only where there are slots.
void CVtxScreenSpell::UpdateMainPanel()
{
    if (!m_manager.m_bLoaded)
        return;
    CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells);
    SPELL_ASSERT(*this, pSpells != nullptr);
    if (pSpells == nullptr)
        return;
    spellframe::MemberHold held(spellframe::MemberId(m_selectedMember), spellframe::Hold::Shared);
    CGameSprite* pMember = held.Get();
    if (pMember == nullptr)
        return;
    const BOOL bCaster = IsSpellCaster(*pMember);

    const DWORD nNameRef = characterdata::Header32(*pMember, characterdata::HeaderOffset(CGameSprite::OFS_NAME));
    const CString sName = nNameRef != 0xFFFFFFFF ? FetchString(nNameRef) : CString(pMember->GetName());
    SetLabelText(pSpells, CaptionName, "%s", static_cast<LPCSTR>(sName));
    if (g_pKelvorDravek != nullptr) {
        CString sLevel;
        sLevel.Format("%d", m_nLevel + 1);
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("LEVEL", sLevel);
    }
    const CString sLevelText = FetchString(spellframe::kLevelText);
    SetLabelText(pSpells, CaptionLevel, "%s", static_cast<LPCSTR>(sLevelText));
    // A member of no caster class gets a greyed panel with no spells: the
    // extra caption says why.
    const CString sExtra = bCaster ? CString() : FetchString(m_params.nNoCasterText);
    SetLabelText(pSpells, CaptionExtra, "%s", static_cast<LPCSTR>(sExtra));

    const int32_t nSlots = bCaster ? m_params.GetSlotCount(*pMember, m_nLevel) : 0;
    const bool bShowKnown = m_bControllable && (!m_params.bKnownNeedSlots || nSlots > 0);
    for (uint32_t nId = FirstKnownControl; nId <= LastKnownControl; ++nId) {
        CUIControlButtonSpellSlot* pButton = spellframe::SpellButton(pSpells, nId);
        SPELL_ASSERT(*this, pButton != nullptr);
        if (pButton == nullptr)
            continue;
        const CKnownSpell* pKnown =
            (pMember->*m_params.GetKnownSpell)(m_nLevel, static_cast<int32_t>(nId - FirstKnownControl));
        pButton->SetSpell(pKnown != nullptr && bShowKnown ? pKnown->m_resRef : CResourceName());
    }
    for (uint32_t nId = FirstMemorizedControl; nId <= LastMemorizedControl; ++nId) {
        CUIControlButtonSpellSlot* pButton = spellframe::SpellButton(pSpells, nId);
        SPELL_ASSERT(*this, pButton != nullptr);
        if (pButton == nullptr)
            continue;
        const int32_t nIndex = static_cast<int32_t>(nId - FirstMemorizedControl);
        pButton->SetSlotShown(nIndex < nSlots && m_bControllable ? TRUE : FALSE);
        const CMemorizedSpell* pMemorized = (pMember->*m_params.GetMemorizedSpell)(m_nLevel, nIndex);
        if (pMemorized != nullptr && m_bControllable) {
            pButton->SetSpell(pMemorized->m_resRef);
            pButton->SetReady((pMemorized->m_flags & CMemorizedSpell::FLAG_READY) != 0 ? TRUE : FALSE);
        } else {
            // The ready look stays as it was.
            pButton->SetSpell(CResourceName());
        }
    }

    const int16_t nHitPoints = characterdata::ReadRecord16s(*pMember, CGameSprite::OFS_HIT_POINTS);
    pSpells->SetActive(bCaster && nHitPoints > 0 && m_bControllable ? TRUE : FALSE);
}

// ---- Memorising and unmemorising --------------------------------------------------------

void CVtxScreenSpell::UnmemorizeSpell(CGameSprite& creature, int32_t nIndex)
{
    if (const CMemorizedSpell* pMemorized = (creature.*m_params.GetMemorizedSpell)(m_nLevel, nIndex)) {
        CAbilityKey key;
        key.m_type = spellframe::kSpellKeyType;
        key.m_slot = -1;
        key.m_ability = -1;
        key.m_resRef = pMemorized->m_resRef;
        creature.UpdateQuickSlots(key, -1, FALSE);
    }
    if (!(creature.*m_params.UnmemorizeSpell)(m_nLevel, nIndex))
        return;
    CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells);
    SPELL_ASSERT(*this, pSpells != nullptr);
    const int64_t nId = int64_t(FirstMemorizedControl) + nIndex;
    CUIControlButtonSpellSlot* pSlot =
        nId <= LastMemorizedControl ? spellframe::SpellButton(pSpells, static_cast<uint32_t>(nId)) : nullptr;
    SPELL_ASSERT(*this, pSlot != nullptr);
    if (pSlot == nullptr)
        return;
    StartUnmemorizeFlash(pSlot);
    pSlot->Invalidate();
    PlayInterfaceSound("GAM_44");
}

// A known spell is memorised into the level's next slot; a memorised one is
// removed, after a question when it is ready to cast.
void CVtxScreenSpell::OnSpellButtonClick(CUIControlButtonSpellSlot& button)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    spellframe::MemberHold held(spellframe::MemberId(GetSelectedMember()), spellframe::Hold::Exclusive);
    CGameSprite* pMember = held.Get();
    if (pMember == nullptr)
        return;
    const uint32_t nId = button.m_nID;
    if (nId >= FirstKnownControl && nId <= LastKnownControl) {
        int32_t nIndex = -1;
        if (!(pMember->*m_params.MemorizeSpell)(m_nLevel, static_cast<int32_t>(nId - FirstKnownControl), nIndex))
            return;
        // A slot beyond the last memorised-slot button has none to flash.
        const int64_t nDestination = int64_t(FirstMemorizedControl) + nIndex;
        CUIControlButtonSpellSlot* pDestination =
            nDestination >= FirstMemorizedControl && nDestination <= LastMemorizedControl
                ? spellframe::SpellButton(button.m_pPanel, static_cast<uint32_t>(nDestination))
                : nullptr;
        StartMemorizeFlash(&button, pDestination);
        button.Invalidate();
        PlayInterfaceSound("IDENT03");
    } else if (nId >= FirstMemorizedControl && nId <= LastMemorizedControl) {
        const int32_t nIndex = static_cast<int32_t>(nId - FirstMemorizedControl);
        m_pendingUnmemorize = nIndex;
        const CMemorizedSpell* pMemorized = (pMember->*m_params.GetMemorizedSpell)(m_nLevel, nIndex);
        if (pMemorized != nullptr && (pMemorized->m_flags & CMemorizedSpell::FLAG_READY) != 0) {
            m_popupKind = PopupUnmemorize;
            m_popupText = spellframe::kUnmemorizeQuestion;
            m_popupButtonText[0] = spellframe::kUnmemorizeYes;
            m_popupButtonText[1] = spellframe::kAnswerNo;
            SummonPopup(PanelMessage2);
        } else {
            UnmemorizeSpell(*pMember, nIndex);
        }
    }
}

// ---- The flash --------------------------------------------------------------------------

void CVtxScreenSpell::StartUnmemorizeFlash(CUIControlButtonSpellSlot* pButton)
{
    m_bUnmemorizeFlash = 1;
    m_pFlashDestination = pButton;
    m_pFlashTarget = pButton;
    StartFlash();
}

void CVtxScreenSpell::StartMemorizeFlash(CUIControlButtonSpellSlot* pSource, CUIControlButtonSpellSlot* pDestination)
{
    m_bMemorizeFlash = 1;
    m_pFlashDestination = pDestination;
    m_pFlashSource = pSource;
    m_pFlashTarget = pSource;
    StartFlash();
}

// The frame is set before the drawing thread may see the flash run.
void CVtxScreenSpell::StartFlash()
{
    m_flash.SetFrame(0);
    m_bFlashRunning = 1;
}

void CVtxScreenSpell::AdvanceFlash()
{
    if (m_bFlashRunning) {
        if (m_flash.GetFrame() + 1 < m_flash.GetFrameCount())
            m_flash.SetFrame(static_cast<int16_t>(m_flash.GetFrame() + 1));
        else
            m_bFlashRunning = 0;
    }
    InvalidateFlashTarget();
}

// Runs on the drawing thread after the frame: the panel refresh that ends a
// pass is left to the tick, which holds the member and the controls.
// A memorise flash runs twice, over the known spell and then over its new
// slot; the refresh between them shows the spell in that slot.
void CVtxScreenSpell::UpdateFlash()
{
    if (!m_bFlashRunning)
        return;
    AdvanceFlash();
    if (m_bFlashRunning)
        return;
    SPELL_ASSERT(*this, m_bUnmemorizeFlash || m_bMemorizeFlash);
    // The refresh is asked for before a flag is cleared (see TakeInput).
    if (m_bUnmemorizeFlash) {
        m_bRefreshPending = true;
        m_bUnmemorizeFlash = 0;
    }
    if (m_bMemorizeFlash) {
        if (m_pFlashTarget.load() == m_pFlashSource.load()) {
            m_bRefreshPending = true;
            m_pFlashTarget = m_pFlashDestination.load();
            StartFlash();
            InvalidateFlashTarget();
        } else {
            m_bMemorizeFlash = 0;
        }
    }
}

void CVtxScreenSpell::RenderFlashOver(CUIControlButtonSpellSlot* pButton)
{
    if (m_bFlashRunning && pButton != nullptr && pButton == m_pFlashTarget.load())
        RenderFlash();
}

// The frame lightens the button (each channel the larger of the screen's
// and the frame's), centred on it where smaller. A frame that cannot be
// drawn (no "FLASH", a refused lock, a failed draw) is skipped; the flash
// runs on.
void CVtxScreenSpell::RenderFlash()
{
    CUIControlButtonSpellSlot* pTarget = m_pFlashTarget.load();
    if (pTarget == nullptr || m_videoMode == nullptr)
        return;
    SIZE size{0, 0};
    POINT centre{0, 0};
    if (!m_flash.GetFrameSize(size, FALSE) || !m_flash.GetFrameCenter(centre, FALSE) || size.cx <= 0 || size.cy <= 0)
        return;
    const RECT button = pTarget->GetScreenRect();
    const LONG nWidth = button.right - button.left;
    const LONG nHeight = button.bottom - button.top;
    const LONG x = button.left + (size.cx < nWidth ? (nWidth - size.cx) / 2 : 0);
    const LONG y = button.top + (size.cy < nHeight ? (nHeight - size.cy) / 2 : 0);
    const RECT rFrame{x, y, x + size.cx, y + size.cy};
    DDSURFACEDESC desc;
    if (!CUIControlPushButton::LockScreenSurface(m_videoMode, rFrame, desc))
        return;
    // The locked memory starts at the rectangle's top-left: the frame's
    // centre point there puts the frame exactly into it.
    m_flash.RenderToLocked(desc.lpSurface, desc.lPitch, centre.x, centre.y, CellFlagLighten, 0);
    m_videoMode->UnlockSurface(0, desc.lpSurface);
}

void CVtxScreenSpell::InvalidateFlashTarget()
{
    if (CUIControlButtonSpellSlot* pTarget = m_pFlashTarget.load())
        pTarget->Invalidate();
}

BOOL CVtxScreenSpell::IsFlashing() const
{
    return m_bMemorizeFlash || m_bUnmemorizeFlash ? TRUE : FALSE;
}

// The tick's side of a finished flash pass: the panel shows what the
// memorisation or unmemorisation changed.
void CVtxScreenSpell::PerformPendingRefresh()
{
    if (!m_bRefreshPending.exchange(false))
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    UpdateMainPanel();
    if (CUILayoutPanel* pSpells = m_manager.GetPanel(PanelSpells))
        pSpells->InvalidateRect(nullptr);
}
