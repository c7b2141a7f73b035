// Panel 3 of the world screen, the action panel: the party-cycle button, the
// page buttons, the five action buttons, the drag handles and the scroll
// arrows. What an action does belongs to the world screen's action-button
// array; these buttons forward to it.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstring>

namespace {

constexpr BYTE kLeft = CUIControlPushButton::MouseLeft;
// Creature-file offset of the small portrait's resource name.
constexpr int kSmallPortraitAt = 0x034;

// Null without a game object; the pointer leads into that object and must not be kept past it.
CZvVtxButtonArray* ButtonArray()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? &pGame->m_actionButtons : nullptr;
}

} // namespace

// Runs fn on the creature of a party member held under a share of the game
// tick; false when there is no such member or the share is refused.
template <class Fn> static BOOL WithPartyMember(int16_t nIndex, Fn fn)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    const int32_t nId = pGame->GetCharacterId(nIndex);
    if (nId == -1)
        return FALSE;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShare(nId, 0, &pObject, INFINITE) != 0)
        return FALSE;
    CGameSprite* pSprite = dynamic_cast<CGameSprite*>(pObject);
    // The share is given back below even when the object is no sprite, and fn runs while it is
    // held, so fn must copy out what it needs and not keep the reference.
    if (pSprite != nullptr)
        fn(*pSprite);
    pGame->m_objectRegistry.ReleaseShare(nId, 0, INFINITE);
    return pSprite != nullptr;
}

BOOL SetPortraitButtonPartyMember(CUIControlShapedButton* pButton, int16_t nIndex)
{
    return WithPartyMember(nIndex, [&](CGameSprite& sprite) {
        // Nine zero bytes for an eight-byte field: a name that fills all eight still ends in a
        // zero.
        char szName[9] = {};
        // m_baseStats begins BASE_STATS_OFFSET bytes into the creature file, so the file offset is
        // lowered by that much to index it.
        std::memcpy(szName, sprite.m_baseStats + (kSmallPortraitAt - CGameSprite::BASE_STATS_OFFSET), 8);
        pButton->SetCellResource(CResourceName(szName));
    });
}

// ---- Party cycle ---------------------------------------------------------------------------------

CUIControlButtonPartyCycle::CUIControlButtonPartyCycle(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE)
{
}

BOOL CUIControlButtonPartyCycle::ShowTooltip()
{
    CGameScreen* pScreen = CurrentGameScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return FALSE;
    const int32_t nSelected = pScreen->GetSelectedMember();
    if (nSelected >= pGame->m_partyCount)
        return FALSE;
    return WithPartyMember(static_cast<int16_t>(nSelected),
                           [&](CGameSprite& sprite) { sprite.ShowOverheadText(static_cast<int32_t>(m_nID)); });
}

void CUIControlButtonPartyCycle::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CGameScreen* pScreen = CurrentGameScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr || pGame->m_partyCount <= 0)
        return;
    const int16_t nCount = pGame->m_partyCount;
    // The search starts after the selected slot and comes back to it last: with 3 members and slot
    // 2 selected it tries 0, 1, 2. When no slot qualifies the loop runs out and nothing changes.
    int16_t nSlot = static_cast<int16_t>(pScreen->GetSelectedMember());
    // Each following slot in turn, wrapping, until a controllable member.
    for (int16_t nTried = 0; nTried < nCount; ++nTried) {
        nSlot = static_cast<int16_t>((nSlot + 1) % nCount);
        // Stays FALSE when the member cannot be shared, so such a slot is passed over like one
        // that cannot be controlled.
        BOOL bControllable = FALSE;
        WithPartyMember(nSlot, [&](CGameSprite& sprite) { bControllable = sprite.IsControllable(0); });
        if (!bControllable)
            continue;
        // The game's selection changes before the button array is refreshed; the screen's slot and
        // this button's portrait then follow to the same member.
        pGame->SelectCharacterByPortrait(nSlot, 1);
        pGame->m_actionButtons.ReapplyMode();
        pGame->m_actionButtons.UpdateButtons(0, 0);
        pScreen->SetSelectedMember(nSlot);
        SetPortraitButtonPartyMember(this, nSlot);
        return;
    }
}

void CUIControlButtonPartyCycle::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
    CGameScreen* pScreen = CurrentGameScreen();
    if (pScreen != nullptr && Game() != nullptr)
        Game()->CenterViewOnCharacter(static_cast<int16_t>(pScreen->GetSelectedMember()));
}

// ---- Page buttons and action buttons ------------------------------------------------------------

CUIControlButtonActionPage::CUIControlButtonActionPage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE)
{
    m_nTooltipRef = static_cast<int32_t>(8190 + m_nID);
}

void CUIControlButtonActionPage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxButtonArray* pArray = ButtonArray();
    if (pArray == nullptr)
        return;
    pArray->m_abilityPageOffset = 0;
    pArray->SetMode(0);
    pArray->UpdateButtons(1, static_cast<int32_t>(m_nID));
}

// The action buttons are controls 6 to 10 of the panel; taking 6 off gives the array indexes 0 to
// 4.
CUIControlActionButton::CUIControlActionButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE), m_nButtonIndex(static_cast<int32_t>(m_nID) - 6)
{
}

void CUIControlActionButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The array ignores indexes outside 0 to 4 and disabled or empty buttons.
    if (CZvVtxButtonArray* pArray = ButtonArray())
        pArray->OnButtonClick(m_nButtonIndex);
}

void CUIControlActionButton::Render(BOOL bForce)
{
    CZvVtxButtonArray* pArray = ButtonArray();
    if (pArray == nullptr) {
        CUIControlShapedButton::Render(bForce);
        return;
    }
    if (!m_bVisible || !BeginRender(bForce))
        return;
    POINT ptScreen{m_pPanel->m_nX + m_nX, m_pPanel->m_nY + m_nY};
    // Picture first, count second: in the other order the picture could cover the count.
    pArray->RenderButtonPicture(&ptScreen, m_bPressed, m_nButtonIndex, m_bMirrored);
    pArray->RenderButtonCount(&ptScreen, m_bPressed, m_nButtonIndex, m_bMirrored);
}

// ---- Drag handles --------------------------------------------------------------------------------

CUIControlButtonPanelDrag::CUIControlButtonPanelDrag(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE), m_ptPress{0, 0}, m_ptPanelAtPress{0, 0}
{
    m_nTooltipRef = 8199;
    m_bWantsMouseMove = 1;
}

void CUIControlButtonPanelDrag::OnLButtonDown(int32_t x, int32_t y)
{
    CUIControlShapedButton::OnLButtonDown(x, y);
    // Both points are kept in screen coordinates. x and y are relative to the panel, which itself
    // moves during the drag, so panel-relative values could not be compared from one move to the
    // next.
    m_ptPress = POINT{x + m_pPanel->m_nX, y + m_pPanel->m_nY};
    m_ptPanelAtPress = m_pPanel->GetPosition();
}

void CUIControlButtonPanelDrag::OnMouseMove(int32_t x, int32_t y)
{
    if (!m_bPressed) {
        CUIControlShapedButton::OnMouseMove(x, y);
        return;
    }
    CVtxGame* pGame = Game();
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    if (pArea == nullptr)
        return;
    const POINT ptPointer{x + m_pPanel->m_nX, y + m_pPanel->m_nY};
    // The offset is taken from the press, not from the previous move, so a refused move leaves no
    // error behind. Panel at (100, 50), pressed at (110, 60), pointer now at (130, 65): 130 + (100
    // - 110) = 120 and 65 + (50 - 60) = 55, so the panel goes to (120, 55).
    const POINT ptNew{ptPointer.x + (m_ptPanelAtPress.x - m_ptPress.x),
                      ptPointer.y + (m_ptPanelAtPress.y - m_ptPress.y)};
    // The panel moves only when it stays wholly inside the area's view.
    const RECT& rView = pArea->viewport.viewRect;
    // A move past an edge is dropped whole, in both directions, rather than clamped. The right and
    // bottom tests use >=, so with a view ending at 800 a panel 200 wide gets no further than x =
    // 599.
    if (ptNew.x < rView.left || ptNew.x + m_pPanel->GetWidth() >= rView.right || ptNew.y < rView.top ||
        ptNew.y + m_pPanel->GetHeight() >= rView.bottom)
        return;
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    if (pWorld != nullptr) {
        // One lock spans both coordinates and the invalidation, so a thread that takes m_lock
        // cannot find the panel half moved. The other branch does the same steps unlocked because
        // there is no world screen to supply the lock.
        CSingleLock lock(&pWorld->m_lock, TRUE);
        m_pPanel->m_nX = ptNew.x;
        m_pPanel->m_nY = ptNew.y;
        m_pPanel->InvalidateRect(nullptr);
    } else {
        m_pPanel->m_nX = ptNew.x;
        m_pPanel->m_nY = ptNew.y;
        m_pPanel->InvalidateRect(nullptr);
    }
}

// ---- Scroll arrows -------------------------------------------------------------------------------

CUIControlButtonActionScroll::CUIControlButtonActionScroll(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE), m_bHovered(0)
{
    m_nTooltipRef = m_nID == 13 ? 8197 : 8198;
    EnableMouseTracking();
}

// Recomputes the hover state from a panel-relative point and changes the picture only on a
// transition, so repeated tooltip updates cost no redraw here while the state stays the same.
void CUIControlButtonActionScroll::UpdateHover(BOOL bOver, int32_t x, int32_t y)
{
    const POINT pt{x, y};
    const BOOL bHovered = bOver && IsOver(pt) && HitTest(pt);
    if (bHovered == m_bHovered)
        return;
    m_bHovered = bHovered;
    // Hover wins over disabled, and disabled over pressed; the normal frame is left when none
    // applies.
    uint16_t nFrame = m_nNormalFrame;
    if (bHovered)
        nFrame = 2;
    else if (!m_bEnabled)
        nFrame = m_nDisabledFrame;
    else if (m_bPressed)
        nFrame = m_nPressedFrame;
    m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
    Invalidate();
}

void CUIControlButtonActionScroll::UpdateTooltip(BOOL bOver)
{
    CUIControlShapedButton::UpdateTooltip(bOver);
    if (g_pDravek == nullptr || m_pPanel == nullptr)
        return;
    UpdateHover(bOver, g_pDravek->m_mouseX - m_pPanel->m_nX, g_pDravek->m_mouseY - m_pPanel->m_nY);
}

void CUIControlButtonActionScroll::OnLButtonClick(int32_t x, int32_t y)
{
    if (!m_bActive)
        return;
    if (CZvVtxButtonArray* pArray = ButtonArray())
        pArray->OnPageButton(static_cast<int32_t>(m_nID));
    // UpdateHover computes 0 or 1, so -1 matches neither and its early return is not taken: the
    // frame is set again even if the pointer never left the arrow.
    m_bHovered = -1;   // recomputed for the click point below
    UpdateHover(TRUE, x, y);
    Invalidate();
}
