// The spell screens' controls: the level buttons, the spell button that
// shows a known or memorised spell, the information pop-up's icon, picture
// and Done, and the message buttons.
#include "gamescreens/VtxScreenSpell.h"

#include "gamescreens/VtxScreenSpellAssert.h"

#include "app/KvResTypes.h"
#include "game/CSpell.h"
#include "ui/DkUIControls.h"
#include "video/DkVidPaletteRows.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"

#include <cstring>

namespace spellcontrols {

constexpr DWORD kDoneText = 28641;
constexpr char kSlotFrame[] = "IVSLOT";
// The store shows the mage screen's information icon and picture.
constexpr char kStoreSource[] = "VtxScreenWizSpell";

// The source a control's failed check names: its spell screen's.
LPCSTR SourceOf(CUIControl& control)
{
    CVtxScreenSpell* pScreen = GetSpellScreenOf(control);
    return pScreen != nullptr ? pScreen->GetParams().szSourceName : kStoreSource;
}

// A button's manager lock, when it sits in a manager.
CCriticalSection* LockOf(CUIControl& control)
{
    if (control.m_pPanel == nullptr || control.m_pPanel->m_pManager == nullptr)
        return nullptr;
    return &control.m_pPanel->m_pManager->m_critSect;
}

// Runs fn(screen) under the manager's lock when the control belongs to a
// spell screen.
template <class Fn>
void WithScreen(CUIControl& control, Fn&& fn)
{
    CVtxScreenSpell* pScreen = GetSpellScreenOf(control);
    if (pScreen == nullptr)
        return;
    CSingleLock lock(LockOf(control), TRUE);
    fn(*pScreen);
}

// The icon and name reference of a spell whose data can be read.
bool ReadSpell(const CResourceName& name, CResourceName& icon, DWORD& nNameRef)
{
    CSpell spell(name);
    if (spell.m_pResource == nullptr)
        return false;
    const bool bPresent = spell.m_pResource->Demand() != nullptr;
    if (bPresent) {
        spell.GetIcon(icon);
        nNameRef = spell.GetName();
    }
    spell.m_pResource->Release();
    return bPresent;
}

// Where a frame of a cell image goes in a control of a size: its frame
// rectangle centred where it is smaller, at the control's top-left edge
// otherwise. rFrame gets the frame rectangle in control coordinates;
// ptCentre the point the cell renderer places the frame by.
bool PlaceFrame(CCellImage& cell, LONG nWidth, LONG nHeight, RECT& rFrame, POINT& ptCentre)
{
    SIZE size{0, 0};
    POINT ptCell{0, 0};
    if (!cell.GetFrameSize(size, FALSE) || !cell.GetFrameCenter(ptCell, FALSE))
        return false;
    const LONG x = size.cx < nWidth ? (nWidth - size.cx) / 2 : 0;
    const LONG y = size.cy < nHeight ? (nHeight - size.cy) / 2 : 0;
    rFrame = RECT{x, y, x + size.cx, y + size.cy};
    ptCentre = POINT{x + ptCell.x, y + ptCell.y};
    return true;
}

// Points a cell image at a cell animation, when it shows another.
void HoldCells(CCellImage& cell, const CResourceName& name)
{
    if (!(cell.GetResourceName() == name))
        cell.SetResource(name);
}

// Frame 0 of sequence 0 of a cell animation placed in the locked control
// rectangle; rFrame gets its frame rectangle. False when it cannot be drawn.
bool DrawCentred(CCellImage& cell, const DDSURFACEDESC& desc, LONG nWidth, LONG nHeight, RECT& rFrame)
{
    cell.SetSequence(0);
    cell.SetFrame(0);
    POINT ptCentre{0, 0};
    if (!PlaceFrame(cell, nWidth, nHeight, rFrame, ptCentre))
        return false;
    const RECT rClip{0, 0, nWidth, nHeight};
    return DrawCellFrame(cell, desc.lpSurface, desc.lPitch, ptCentre.x, ptCentre.y, rClip, 0) != FALSE;
}

// Every second pixel of the rectangle, alternating by row, becomes the
// colour key, so that the keyed copy lets the background show through.
void KeyHalfOfRect(CDisplayMode& mode, const DDSURFACEDESC& desc, LONG nWidth, LONG nHeight, const RECT& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The fill takes its corners inclusively.
    const CPolygonVertex corners[4] = {
        {static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top)},
        {static_cast<uint16_t>(r.right - 1), static_cast<uint16_t>(r.top)},
        {static_cast<uint16_t>(r.right - 1), static_cast<uint16_t>(r.bottom - 1)},
        {static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.bottom - 1)},
    };
    CScreenPolygon polygon;
    polygon.SetVertices(corners, 4);
    polygon.Fill(desc.lpSurface, desc.lPitch, RECT{0, 0, nWidth, nHeight}, mode.m_greenMask, PolygonFillNoCache,
                 POINT{0, 0});
}

// A fast copy repeated while the surface is lost or still drawing.
HRESULT CopyFast(CDisplayMode& mode, LPDIRECTDRAWSURFACE pDest, LONG x, LONG y, LPDIRECTDRAWSURFACE pSrc,
                 const RECT& rSource, DWORD dwFlags)
{
    CDisplay* pDisplay = mode.GetDisplay();
    if (pDisplay == nullptr || pDest == nullptr || pSrc == nullptr)
        return DDERR_INVALIDPARAMS;
    return vidrows::RepeatSurfaceCall(mode, [&] {
        return pDisplay->m_softwareBlitter.BltFast(pDest, static_cast<DWORD>(x), static_cast<DWORD>(y), pSrc,
                                                   &rSource, dwFlags);
    });
}

} // namespace spellcontrols

// A failed check of a control names its screen's source.
#define SPELL_CONTROL_ASSERT(control, cond, msg)                                               \
    do {                                                                                       \
        if (!(cond))                                                                           \
            ReportAssertionFailure(__LINE__, spellcontrols::SourceOf(control), (msg));         \
    } while (0)

CVtxScreenSpell* GetSpellScreenOf(CUIControl& control)
{
    if (control.m_pPanel == nullptr || control.m_pPanel->m_pManager == nullptr)
        return nullptr;
    return dynamic_cast<CVtxScreenSpell*>(control.m_pPanel->m_pManager->m_pOwner);
}

// ---- the level buttons ----

CUIControlButtonSpellLevelDown::CUIControlButtonSpellLevelDown(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellLevelDown::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    spellcontrols::WithScreen(*this, [](CVtxScreenSpell& screen) { screen.PreviousSpellLevel(); });
}

void CUIControlButtonSpellLevelDown::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlButtonSpellLevelUp::CUIControlButtonSpellLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellLevelUp::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    spellcontrols::WithScreen(*this, [](CVtxScreenSpell& screen) { screen.NextSpellLevel(); });
}

void CUIControlButtonSpellLevelUp::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

// ---- the spell button ----

CUIControlButtonSpellSlot::CUIControlButtonSpellSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
}

// The push button's press without its click sound: the memorising plays
// its own.
void CUIControlButtonSpellSlot::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    m_cellImage.SetFrame(static_cast<int16_t>(m_nPressedFrame));
    m_bPressed = 1;
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr)
        pManager->SetCapture(this, CUIManager::CaptureLeft);
    Invalidate();
    if (pManager != nullptr)
        pManager->HoldBackTooltip(static_cast<int32_t>(m_nID));
}

void CUIControlButtonSpellSlot::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    spellcontrols::WithScreen(*this, [this](CVtxScreenSpell& screen) { screen.OnSpellButtonClick(*this); });
}

// A spell's information; an empty button does nothing.
void CUIControlButtonSpellSlot::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    spellcontrols::WithScreen(*this, [this](CVtxScreenSpell& screen) {
        if (m_spell.IsEmpty())
            return;
        screen.m_infoSpell = m_spell;
        screen.SummonPopup(CVtxScreenSpell::PanelInfo);
    });
}

// The tooltip box may cover other buttons of the panel.
void CUIControlButtonSpellSlot::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

// The button draws through the display mode's scratch surface: the back
// buffer under it is copied there, the slot frame and the icon are drawn
// over it, and the keyed copy back leaves the background wherever the
// colour key stands, which is how a spell that is not ready shows at half
// density.
void CUIControlButtonSpellSlot::Render(BOOL bForce)
{
    using namespace spellcontrols;
    if (!BeginRender(bForce))
        return;
    CVtxScreenSpell* pScreen = GetSpellScreenOf(*this);
    // The tick may change the name while the frame is drawn.
    const CResourceName icon = m_icon;
    HoldCells(m_iconImage, icon);
    if (!m_bSlotShown && icon.IsEmpty()) {
        if (pScreen != nullptr)
            pScreen->RenderFlashOver(this);
        return;
    }
    CDisplayMode* pMode = GetScreenMode();
    int nScratch = -1;
    if (pMode == nullptr || !pMode->GetFXSurfaceIndex(nScratch))
        return;
    LPDIRECTDRAWSURFACE pScratch = pMode->GetSurface(nScratch);
    LPDIRECTDRAWSURFACE pBack = pMode->GetSurface(0);
    const RECT rButton = GetScreenRect();
    const LONG nWidth = GetWidth();
    const LONG nHeight = GetHeight();
    const RECT rScratch{0, 0, nWidth, nHeight};

    CopyFast(*pMode, pScratch, 0, 0, pBack, rButton, DDBLTFAST_WAIT);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    const BOOL bLocked = pMode->LockSurface(nScratch, &desc, &rScratch);
    SPELL_CONTROL_ASSERT(*this, bLocked, "the spell button cannot lock the scratch surface");
    if (!bLocked)
        return;
    RECT rFrame{0, 0, 0, 0};
    if (m_bSlotShown) {
        HoldCells(m_slotImage, CResourceName(kSlotFrame));
        const bool bDrawn = DrawCentred(m_slotImage, desc, nWidth, nHeight, rFrame);
        SPELL_CONTROL_ASSERT(*this, bDrawn, "the spell button's slot frame is not drawn");
    }
    if (!icon.IsEmpty()) {
        const bool bDrawn = DrawCentred(m_iconImage, desc, nWidth, nHeight, rFrame);
        SPELL_CONTROL_ASSERT(*this, bDrawn, "the spell button's icon is not drawn");
        if (bDrawn && !m_bReady)
            KeyHalfOfRect(*pMode, desc, nWidth, nHeight, rFrame);
    }
    pMode->UnlockSurface(nScratch, desc.lpSurface);
    CopyFast(*pMode, pBack, rButton.left, rButton.top, pScratch, rScratch, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
    if (pScreen != nullptr)
        pScreen->RenderFlashOver(this);
}

// A spell that cannot be read keeps no icon and the tooltip it had.
void CUIControlButtonSpellSlot::SetSpell(const CResourceName& spell)
{
    m_spell = spell;
    m_icon = CResourceName();
    if (spell.IsEmpty()) {
        SetTooltipRef(-1);
        return;
    }
    CResourceName icon;
    DWORD nNameRef = 0xFFFFFFFF;
    if (spellcontrols::ReadSpell(spell, icon, nNameRef)) {
        m_icon = icon;
        SetTooltipRef(static_cast<int32_t>(nNameRef));
    }
}

void CUIControlButtonSpellSlot::SetReady(BOOL bReady)
{
    const int32_t nValue = bReady ? 1 : 0;
    if (m_bReady == nValue)
        return;
    m_bReady = nValue;
    Invalidate();
}

void CUIControlButtonSpellSlot::SetSlotShown(BOOL bShown)
{
    const int32_t nValue = bShown ? 1 : 0;
    if (m_bSlotShown == nValue)
        return;
    m_bSlotShown = nValue;
    Invalidate();
}

// ---- the information icon and picture ----

CUIControlButtonSpellInfoIcon::CUIControlButtonSpellInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

// Straight onto the back buffer, the frame's centre point at the control's
// top-left moved by half the room a smaller frame leaves.
void CUIControlButtonSpellInfoIcon::Render(BOOL bForce)
{
    if (!BeginRender(bForce) || m_icon.IsEmpty())
        return;
    CCellImage cell(m_icon);
    cell.SetSequence(0);
    cell.SetFrame(0);
    SIZE size{0, 0};
    cell.GetFrameSize(size, FALSE);
    const RECT rButton = GetScreenRect();
    LONG x = rButton.left;
    LONG y = rButton.top;
    if (size.cx < GetWidth())
        x += (GetWidth() - size.cx) / 2;
    if (size.cy < GetHeight())
        y += (GetHeight() - size.cy) / 2;
    const BOOL bDrawn = cell.RenderToSurface(0, x, y, rButton, nullptr, 0, 0, -1);
    SPELL_CONTROL_ASSERT(*this, bDrawn, "the spell information's icon is not drawn");
}

void CUIControlButtonSpellInfoIcon::SetSpell(const CResourceName& spell)
{
    m_spell = spell;
    m_icon = CResourceName();
    CResourceName icon;
    DWORD nNameRef = 0xFFFFFFFF;
    if (!spell.IsEmpty() && spellcontrols::ReadSpell(spell, icon, nNameRef))
        m_icon = icon;
    Invalidate();
}

CUIControlButtonSpellInfoPicture::CUIControlButtonSpellInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

void CUIControlButtonSpellInfoPicture::Render(BOOL bForce)
{
    if (!BeginRender(bForce) || m_picture.IsEmpty())
        return;
    CCellImage cell(m_picture);
    cell.SetSequence(0);
    cell.SetFrame(0);
    RECT rFrame{0, 0, 0, 0};
    POINT ptCentre{0, 0};
    const bool bPlaced = spellcontrols::PlaceFrame(cell, GetWidth(), GetHeight(), rFrame, ptCentre);
    const RECT rButton = GetScreenRect();
    const BOOL bDrawn = bPlaced && cell.RenderToSurface(0, rButton.left + ptCentre.x, rButton.top + ptCentre.y,
                                                         rButton, nullptr, 0, 0, -1);
    SPELL_CONTROL_ASSERT(*this, bDrawn, "the spell information's picture is not drawn");
}

// "SPPR207X" shows "SPLPR207", "SPWI110" shows "SPLWI110". An icon without a
// name has no picture.
void CUIControlButtonSpellInfoPicture::SetPicture(const CResourceName& icon)
{
    CString sName = icon.GetString();
    if (!sName.IsEmpty()) {
        sName.Insert(sName.GetLength() < 2 ? sName.GetLength() : 2, 'L');
        sName = sName.Left(8);
        sName.MakeUpper();
    }
    m_picture = CResourceName(sName);
    Invalidate();
}

// ---- Done and the message buttons ----

CUIControlButtonSpellInfoDone::CUIControlButtonSpellInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(spellcontrols::kDoneText));
}

void CUIControlButtonSpellInfoDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenSpell* pScreen = GetSpellScreenOf(*this))
        pScreen->OnDoneButtonClick();
}

CUIControlButtonSpellMessage::CUIControlButtonSpellMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonSpellMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenSpell* pScreen = GetSpellScreenOf(*this))
        pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID));
}
