#include "screen/VtxScreenWorldMap.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "frame/Dravek.h"
#include "ui/DkUIControls.h"

CVtxScreenWorldMap::CVtxScreenWorldMap()
{
    SelectVideoMode(0);
}

CVtxScreenWorldMap::~CVtxScreenWorldMap() = default;

void CVtxScreenWorldMap::ResetChatCount()
{
    ++m_nChatResets;
}

void CVtxScreenWorldMap::TakeOverTravel()
{
    m_travelTakenOver = TRUE;
    if (g_pDravek != nullptr)
        m_travelPlayerId = g_pDravek->m_network.GetHostPlayerId();
    m_manager.InvalidateAll();
}

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenWorldMap::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenWorldMap::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenWorldMap::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenWorldMap::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenWorldMap::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
BOOL CVtxScreenWorldMap::GetCtrlKey() { return CGameScreen::GetCtrlKey(); }
void CVtxScreenWorldMap::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenWorldMap::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenWorldMap::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenWorldMap::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenWorldMap::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenWorldMap::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenWorldMap::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenWorldMap::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenWorldMap::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenWorldMap::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenWorldMap::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenWorldMap::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenWorldMap::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenWorldMap::Render() { CGameScreen::Render(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenWorldMap::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlRepeatButtonIdle>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The travel choice. Least bodies until the map is drawn and chosen from:
// the screen keeps what it was started with and whether the choice is
// open. The journey itself is in VtxScreenWorldMapTravel.cpp.

void CVtxScreenWorldMap::StartTravel(int32_t nMode, int32_t nDirection, int32_t /*nLocalFlag*/)
{
    m_mode = nMode;
    m_direction = nDirection;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr) {
        const CWorldMapPosition& position = g_pKelvorDravek->m_pVtxGame->GetWorldMapPosition();
        m_startArea = position.m_currentArea;
        m_startLink = position.m_currentAreaEntry;
    }
    m_requestPending = 0;
    m_mayChoose = 1;
}

// Closing an open choice without a journey tells the others: the host (or
// a machine without a session, where nothing is sent) closes it on every
// machine, a client asks the host to.
void CVtxScreenWorldMap::EndTravel(BOOL bTravelled)
{
    if (m_mayChoose && !bTravelled && g_pKelvorDravek != nullptr) {
        CGameMessageLayer& layer = *g_pKelvorDravek->GetMessageLayer();
        if (IsLayerSessionOpen() && !LayerNetwork().IsHost())
            layer.RequestCloseWorldMap();
        else
            layer.SendWorldMapStatus(0, 0, 0);
    }
    m_mayChoose = 0;
    m_requestPending = 0;
}
