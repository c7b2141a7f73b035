// Text during play: lines for the message text area (the dialogue window
// while a dialogue runs, the message log the log button shows otherwise) and
// floating text in the visible area. A line shown while the log is not on
// screen floats and is kept in the log as well.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/CFloatMessage.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

namespace worldtext {

// The fallback colour of the text area's own lines.
constexpr DWORD kDefaultFallbackColor = 0x20D764;
// A string of more display lines than this moves into the dialogue text panel.
constexpr int32_t kShortStringLines = 2;
// Object texts: fade in, fade out, stack upwards; for 52 ticks.
constexpr int32_t kObjectTextFlags =
    CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kObjectTextTicks = 52;
constexpr int32_t kObjectTextKind = 0;
constexpr int32_t kViewTextKind = 1;
// Control of the dialogue text panel that shows the message lines.
constexpr uint32_t kTextPanelControlId = 1;

BOOL GameInProgress()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->m_gameInProgress.load() != 0;
}

// Whether the visible area is fading out, held black or fading in.
BOOL AreaBusy()
{
    CGameArea* pArea = VisibleArea();
    return pArea != nullptr &&
           (pArea->fadeOutActive.load() != 0 || pArea->fadedToBlack.load() != 0 || pArea->fadeInActive.load() != 0);
}

// A floating text of kind 1 (it stays inside the view) for no owner, in the
// visible area, replacing what stands there.
void AddViewText(const CString& sText, int32_t x, int32_t y, DWORD nColor, BOOL bShort)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    auto* pText = new CFloatMessage(sText, x, y, -1, nColor, 0, kViewTextKind);
    if (bShort)
        pText->SetDuration(1);
    pArea->AddFloatingText(pText, TRUE);
}

// Moves the message lines into the dialogue text panel: the dialogue panel
// goes down and the text panel comes up (one panel serves both, so it stays
// up), the text panel's text area takes over the lines, and the areas' view
// shrinks by the text panel's extra height for two ticks.
void MoveMessageTextToPanel(CZvVtxScreenWorld& world)
{
    CUILayoutPanel* pDialog = world.m_manager.GetPanel(static_cast<uint32_t>(world.GetDialogPanelId()));
    // The dialogue text panel is the dialogue panel under another use.
    CUILayoutPanel* pTextPanel = pDialog;
    if (pDialog == nullptr)
        return;
    pDialog->SetEnabled(FALSE);
    pTextPanel->SetEnabled(TRUE);
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pTextPanel->GetControl(kTextPanelControlId));
    if (pArea != nullptr && pArea != world.m_messageText) {
        CUIControlTextArea* pOld = world.m_messageText;
        world.m_messageText = pArea;
        pArea->CopyView(pOld);
    }
    pTextPanel->InvalidateRect(nullptr);
    CGameArea* pVisible = VisibleArea();
    if (pVisible == nullptr)
        return;
    RECT view = pVisible->GetViewport()->viewRect;
    view.bottom -= pTextPanel->m_nY - pDialog->m_nY;
    world.m_wantedViewRect = view;
    world.m_viewRectTicks = 2;
}

} // namespace worldtext

// Drops the text in the middle of the view; a short text lasts one tick.
void CZvVtxScreenWorld::ShowCenteredText(const CString& sText, DWORD nColor, uint8_t bShort)
{
    if (sText.IsEmpty())
        return;
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    const RECT view = pArea->GetViewport()->GetWorldViewRect();
    const int32_t x = view.left + (view.right - view.left) / 2 - sText.GetLength() / 2;
    const int32_t y = view.top + (view.bottom - view.top) / 2;
    worldtext::AddViewText(sText, x, y, nColor, bShort != 0);
}

// The point is in area coordinates.
void CZvVtxScreenWorld::ShowTextAtPoint(POINT pt, const CString& sText, DWORD nColor)
{
    if (sText.IsEmpty())
        return;
    worldtext::AddViewText(sText, pt.x, pt.y, nColor, FALSE);
}

void CZvVtxScreenWorld::ShowObjectText(int32_t nOwnerId, const CString& sText, DWORD nColor)
{
    AddFloatingText(sText, nOwnerId, nColor);
}

BOOL CZvVtxScreenWorld::IsMessageTextShown()
{
    CUILayoutPanel* pDialog = m_manager.GetPanel(static_cast<uint32_t>(GetDialogPanelId()));
    return (pDialog != nullptr && pDialog->m_bEnabled) || m_dialog.m_active;
}

// The log keeps no empty line for a text shown elsewhere.
POSITION CZvVtxScreenWorld::KeepMessageLine(const CString& sName, const CString& sText, DWORD nNameColor,
                                            DWORD nTextColor)
{
    if (sText.IsEmpty() || !worldtext::GameInProgress() || m_messageText == nullptr)
        return nullptr;
    return m_messageText->AddString(sName, sText, nNameColor, nTextColor, -1, FALSE);
}

// The line goes in the text area's own colours; without the dialogue panel
// it floats in the middle of the view instead, and the log keeps it.
POSITION CZvVtxScreenWorld::DisplayDialogTextDefault(const CString& sName, const CString& sText, int32_t nMarker,
                                                     uint8_t nFlag)
{
    CUILayoutPanel* pDialog = m_manager.GetPanel(static_cast<uint32_t>(GetDialogPanelId()));
    if (pDialog == nullptr || !pDialog->m_bEnabled) {
        // Between games the log's panel is gone: it is read only in play.
        if (worldtext::GameInProgress() && m_messageText != nullptr)
            KeepMessageLine(sName, sText, m_messageText->m_rgbLabel, m_messageText->m_rgbText);
        ShowCenteredText(sText, worldtext::kDefaultFallbackColor, 0);
        return nullptr;
    }
    if (!worldtext::GameInProgress() || m_messageText == nullptr)
        return nullptr;
    const POSITION pos =
        m_messageText->AddString(sName, sText, m_messageText->m_rgbLabel, m_messageText->m_rgbText, nMarker, nFlag);
    if (pos != nullptr && m_messageText->GetStringLineCount(pos) > worldtext::kShortStringLines)
        worldtext::MoveMessageTextToPanel(*this);
    return pos;
}

POSITION CZvVtxScreenWorld::DisplayDialogText(const CString& sName, const CString& sText, DWORD nNameColor,
                                              DWORD nTextColor, int32_t nMarker, uint8_t nFlag)
{
    CUILayoutPanel* pDialog = m_manager.GetPanel(static_cast<uint32_t>(GetDialogPanelId()));
    const BOOL bPanelUp = pDialog != nullptr && pDialog->m_bEnabled;
    if (!bPanelUp && !m_dialog.m_active) {
        KeepMessageLine(sName, sText, nNameColor, nTextColor);
        ShowCenteredText(sText, nTextColor, 0);
        return nullptr;
    }
    if (!worldtext::GameInProgress() || m_messageText == nullptr)
        return nullptr;
    const POSITION pos = m_messageText->AddString(sName, sText, nNameColor, nTextColor, nMarker, nFlag);
    if (pos != nullptr && bPanelUp && m_messageText->GetStringLineCount(pos) > worldtext::kShortStringLines &&
        !worldtext::AreaBusy())
        worldtext::MoveMessageTextToPanel(*this);
    return pos;
}

// The floating text over an object: it fades in and out and stacks upwards.
void CZvVtxScreenWorld::AddFloatingText(const CString& sText, int32_t nOwnerId, DWORD nColor)
{
    if (sText.IsEmpty())
        return;
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    auto* pText = new CFloatMessage(sText, -1, -1, nOwnerId, nColor, 0, worldtext::kObjectTextKind);
    pText->SetFlags(worldtext::kObjectTextFlags);
    pText->SetDuration(worldtext::kObjectTextTicks);
    pArea->AddFloatingText(pText, FALSE);
}

// ---- The dialogue run's hold on the message text area ----

POSITION CZvVtxScreenWorld::GetMessageTopPosition()
{
    if (!worldtext::GameInProgress() || m_messageText == nullptr)
        return nullptr;
    return m_messageText->m_posTopLine;
}

void CZvVtxScreenWorld::SetMessageTopPosition(POSITION pos)
{
    if (worldtext::GameInProgress() && m_messageText != nullptr)
        m_messageText->SetTopLine(pos);
}

void CZvVtxScreenWorld::RemoveMessageString(POSITION pos)
{
    if (worldtext::GameInProgress() && m_messageText != nullptr && pos != nullptr)
        m_messageText->RemoveString(pos);
}

void CZvVtxScreenWorld::SetMessageLineValue(POSITION pos, int32_t nValue)
{
    if (worldtext::GameInProgress() && m_messageText != nullptr && pos != nullptr)
        m_messageText->SetStringData(pos, nValue);
}
