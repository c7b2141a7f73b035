#include "menuscreens/VtxScreenStart.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "frame/DkAssert.h"
#include "frame/DkDriveAlias.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenLoad.h"
#include "screen/ckelvorprojector.h"
#include "sound/DkSound.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <ctime>

namespace {

// Texts of the message panels.
constexpr DWORD kStartNoText = 0xFFFFFFFF;
constexpr DWORD kDiscSpaceText = 1401;
constexpr DWORD kQuitQuestionText = 20582;
constexpr DWORD kQuitYesText = 23787;
constexpr DWORD kQuitNoText = 23789;
constexpr DWORD kDoneText = 28641;
// The close box of a failed disc check: OK with the stop icon.
constexpr DWORD kDiscSpaceStyle = MB_ICONSTOP;

// The disc check's bounds: free sectors, and free bytes counted in whole
// sectors.
constexpr uint64_t kStartMinFreeSectors = 1500;
constexpr DWORD kStartMinFreeBytes = 5000000;
// The disc cache a network game needs, in bytes.
constexpr int64_t kNetworkCacheSize = 140000000;

// The song the menu plays, started after the current one.
constexpr int kMenuSong = 1;
constexpr int kAfterCurrentSong = 2;
// The pointer that shows nothing over the opening movies.
constexpr int32_t kNoPointer = 100;

// The archive of the opening movies, and the movies.
constexpr const char* kMovieArchive = "vu2:\\zidudoz.uva";


CVtxScreenStart* TheStartScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenStart : nullptr;
}

void StartMenuSong()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(kMenuSong, kAfterCurrentSong);
}

// Selects a pointer and shows or hides it.
void SetStartPointer(int32_t nPointer, uint8_t bForce, BOOL bShown)
{
    if (CVtxCursor* pCursor = Cursor()) {
        pCursor->SetCursor(nPointer, bForce, -1);
        pCursor->m_bLoaded = bShown;
    }
}

} // namespace

CVtxScreenStart::CVtxScreenStart()
{
    m_keyMap[0] = CKeyInfo(VK_ESCAPE);
    m_keyMap[1] = CKeyInfo(VK_TAB, 255);
    m_keyMap[2] = CKeyInfo(VK_SNAPSHOT, 255);
    m_keyMap[3] = CKeyInfo(VK_RETURN);
    m_keyMap[4] = CKeyInfo('N');
    m_keyMap[5] = CKeyInfo('A');
    m_keyMap[6] = CKeyInfo('Y');
    m_keyMap[7] = CKeyInfo('R');
    SelectVideoMode(0);
}

// The list only points at panels of the manager, which deletes them.
CVtxScreenStart::~CVtxScreenStart()
{
    m_openPanels.RemoveAll();
}

// ---- Game-screen operations ------------------------------------------------------------

// The start menu's layout is loaded once, at start-up, and kept. The
// message panels and the version notice wait disabled until they open.
void CVtxScreenStart::OnStartup()
{
    m_manager.fInit(this, CResourceName("START"));
    if (m_manager.m_bLoaded) {
        for (uint32_t nPanel = PanelMenu; nPanel <= PanelTwoButtons; ++nPanel)
            DK_ASSERT(m_manager.GetPanel(nPanel) != nullptr);
        for (uint32_t nPanel = PanelNotice; nPanel <= PanelVersion; ++nPanel)
            if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
                pPanel->SetEnabled(FALSE);
    }
    m_newGameRequested = 0;
}

void CVtxScreenStart::OnActivate()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    DK_ASSERT(pApp != nullptr);
    ServiceFrameMusic();
    if (m_firstShowingPending && !IsDiscSpaceEnough()) {
        // The close handling shows the text and ends the program.
        pApp->m_strrefCloseQuery = kDiscSpaceText;
        pApp->m_dwCloseQueryStyle = kDiscSpaceStyle;
        PostMessageA(pApp->m_mainWindow.GetSafeHwnd(), WM_CLOSE, 0, 0);
        m_firstShowingPending = 0;
        return;
    }

    TryLobbyConnection();
    if (pApp->m_bStartFlag &&
        (pApp->m_hostRequest != 0 || pApp->m_joinRequest != 0 || pApp->m_lobbyConnected)) {
        m_firstShowingPending = 0;
        RunMultiplayerCommand();
        ServiceFrameMusic();
        return;
    }

    pApp->m_bStartFlag = 0;
    CVtxGame* pGame = pApp->m_pVtxGame;
    if (pGame != nullptr && pGame->m_gameInProgress.load() == 0)
        pGame->NewGame(FALSE, FALSE);

    if (m_firstShowingPending) {
        ShowMenu();
        // Full screen, or on a 16-bit desktop, the opening movies come
        // first; the music starts when the screen returns after them.
        if (!pApp->m_fullScreen && GetDesktopBitDepth() != 16)
            StartMenuSong();
    } else if (m_newGameRequested) {
        CVtxScreenCreateChar* pCreate = pApp->m_pScreenCreateChar;
        DK_ASSERT(pCreate != nullptr);
        pCreate->StartCharacterCreation(0, 1);
        SelectScreen(pCreate);
        SetMenuMode(0);
        m_newGameRequested = 0;
    } else {
        ShowMenu();
        StartMenuSong();
    }
    ServiceFrameMusic();
}

void CVtxScreenStart::OnDeactivate()
{
    ServiceFrameMusic();
    TakeKeyboardFocus();
}

void CVtxScreenStart::SetCtrlKey(BOOL bDown)
{
    m_ctrlKey = bDown & 0xFF;
}

void CVtxScreenStart::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenStart::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenStart::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

SHORT CVtxScreenStart::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenStart::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenStart::GetKeyBuffer()
{
    return m_keyBuffer;
}

DWORD* CVtxScreenStart::GetKeyRepeatBuffer()
{
    return m_keyCounts;
}

void CVtxScreenStart::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (!m_openPanels.IsEmpty()) {
            // The newest panel looks at this key only; the rest of the
            // tick's keys are dropped.
            OnPanelKey(nKey);
            return;
        }
        // The menu's letters act on a fresh press, not on a repeat.
        const BOOL bFresh = m_keyCounts[i] == 1;
        switch (nKey) {
        case VK_ESCAPE:
            if (m_menuMode != 0) {
                SetMenuMode(0);
                break;
            }
            OnMenuCommand(3);
            return;
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case VK_SNAPSHOT:
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            break;
        case 'N':
        case 'A':
        case 'R':
            if (!bFresh)
                break;
            // A shortcut of a menu button drops the rest of the tick's keys.
            OnMenuCommand(nKey == 'N' ? 0 : (nKey == 'R' ? 2 : 3));
            return;
        default:
            break;
        }
    }
}

void CVtxScreenStart::UpdateAsync()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    if (m_endCreditsPending) {
        m_endCreditsPending = 0;
        if (pApp != nullptr && pApp->m_pKelvorProjector != nullptr)
            pApp->m_pKelvorProjector->PlayMovie(CResourceName("ENDCRDIT"), TRUE, FALSE, TRUE);
    }

    if (m_firstShowingPending) {
        crt::srand(static_cast<unsigned int>(std::time(nullptr)));
        crt::rand();
        m_firstShowingPending = 0;
        m_pointerRestorePending = 1;
        m_manager.InvalidateAll();
        // No pointer shows over the movies.
        SetStartPointer(0, FALSE, TRUE);
        SetStartPointer(kNoPointer, FALSE, FALSE);
        if (CVtxCursor* pCursor = Cursor())
            pCursor->UpdatePointer(m_videoMode);
        // A missing movie archive only skips the opening movies.
        CString sArchive;
        if (pApp != nullptr && pApp->m_pKelvorProjector != nullptr &&
            pApp->m_driveAliasList.ResolveFileName(kMovieArchive, sArchive) &&
            GetFileAttributesA(sArchive) != INVALID_FILE_ATTRIBUTES) {
            CKelvorProjector* pProjector = pApp->m_pKelvorProjector;
            pProjector->PlayMovie(CResourceName("QNDLOGO"), TRUE, FALSE, TRUE);
            pProjector->QueueMovie(CResourceName("WKMLOGO"), TRUE, TRUE);
            pProjector->QueueMovie(CResourceName("OPENING"), TRUE, TRUE);
        }
        return;
    }

    if (m_pointerRestorePending) {
        m_pointerRestorePending = 0;
        SetStartPointer(0, TRUE, TRUE);
    }
    UpdateCursor();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
    m_manager.UpdateHoverTime();
    if (m_exitRequested.load() != 0 && pApp != nullptr)
        pApp->m_audioMixer.StopCd();
}

// An orderly end after the quit question was answered yes: no message box.
void CVtxScreenStart::Render()
{
    if (m_exitRequested.load() != 0) {
        if (g_pDravek != nullptr)
            g_pDravek->ShutDown(-1, nullptr, nullptr);
        return;
    }
    if (m_videoMode == nullptr)
        return;
    m_manager.Render();
    m_videoMode->Present();
}

// ---- Operations for other screens ------------------------------------------------------

void CVtxScreenStart::ShowStartPanels()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    if (pLayer != nullptr && pLayer->m_bVersionMismatch != 0) {
        OpenPanel(PanelVersion);
        pLayer->m_bVersionMismatch = 0;
    } else {
        m_messageMode = MessageNotice;
        m_messageText = kStartNoText;
        m_buttonTexts[0] = kDoneText;
        OpenPanel(PanelOneButton);
    }
    if (m_videoMode != nullptr)
        m_videoMode->m_pointerEnabled.store(TRUE);
}

void CVtxScreenStart::SetEndCreditsPending()
{
    m_endCreditsPending = 1;
}

void CVtxScreenStart::SetMenuMode(int32_t nMode)
{
    m_menuMode = nMode;
}

// ---- Commands --------------------------------------------------------------------------

void CVtxScreenStart::OnMenuCommand(uint32_t nControlId)
{
    switch (nControlId) {
    case 0:
        // The next activation starts character creation.
        TakeKeyboardFocus();
        m_newGameRequested = 1;
        OnActivate();
        break;
    case 2: {
        TakeKeyboardFocus();
        CVtxScreenLoad* pLoad = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenLoad : nullptr;
        DK_ASSERT(pLoad != nullptr);
        pLoad->SetMode(0);
        SelectScreen(pLoad);
        SetMenuMode(0);
        break;
    }
    case 3:
        AskQuit();
        break;
    default:
        break;
    }
}

void CVtxScreenStart::OnMessageButton(int32_t nButton)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr);
    switch (m_messageMode) {
    case MessageNotice:
    case MessageMultiplayerRefused:
        if (nButton == 0)
            ClosePanel();
        break;
    case MessageQuit:
        ClosePanel();
        if (nButton == 0) {
            g_pKelvorDravek->m_audioMixer.StopMusic(FALSE);
            TakeKeyboardFocus();
            m_exitRequested.store(1);
        }
        break;
    default:
        break;
    }
}

void CVtxScreenStart::CloseVersionPanel()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!m_openPanels.IsEmpty() && m_openPanels.GetTail()->m_nID == PanelVersion)
        ClosePanel();
}

void CVtxScreenStart::AskQuit()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_messageMode = MessageQuit;
    m_messageText = kQuitQuestionText;
    m_buttonTexts[0] = kQuitYesText;
    m_buttonTexts[1] = kQuitNoText;
    OpenPanel(PanelTwoButtons);
}

BOOL CVtxScreenStart::OnPanelKey(BYTE nKey)
{
    const uint32_t nPanel = m_openPanels.GetTail()->m_nID;
    if (nPanel == PanelVersion) {
        if (nKey != VK_RETURN && nKey != VK_ESCAPE)
            return FALSE;
        CloseVersionPanel();
        return TRUE;
    }
    int32_t nButton = -1;
    if (nPanel == PanelOneButton && (nKey == VK_RETURN || nKey == VK_ESCAPE))
        nButton = 0;
    else if (nPanel == PanelTwoButtons && (nKey == VK_RETURN || nKey == 'Y'))
        nButton = 0;
    else if (nPanel == PanelTwoButtons && (nKey == VK_ESCAPE || nKey == 'N'))
        nButton = 1;
    if (nButton < 0)
        return FALSE;
    OnMessageButton(nButton);
    return TRUE;
}

// ---- Activation steps ------------------------------------------------------------------

// The current drive needs 1500 free sectors, 5000000 bytes in whole sectors
// and room for the disc cache's unused budget. The sector count is a 64-bit
// product: clusters times sectors per cluster passes 32 bits on large discs.
BOOL CVtxScreenStart::IsDiscSpaceEnough()
{
    DWORD dwSectorsPerCluster = 0;
    DWORD dwBytesPerSector = 0;
    DWORD dwFreeClusters = 0;
    DWORD dwTotalClusters = 0;
    if (m_pfnFreeSpace == nullptr ||
        !m_pfnFreeSpace(nullptr, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwTotalClusters))
        return FALSE;
    if (dwBytesPerSector == 0)
        return FALSE;
    const uint64_t nFreeSectors = uint64_t{dwFreeClusters} * dwSectorsPerCluster;
    if (nFreeSectors < kStartMinFreeSectors || nFreeSectors < kStartMinFreeBytes / dwBytesPerSector)
        return FALSE;
    return g_pKelvorDravek->m_dimm.m_discCache.IsBudgetCovered();
}

void CVtxScreenStart::TryLobbyConnection()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    if (!pApp->m_bStartFlag || pApp->m_hostRequest != 0 || pApp->m_joinRequest != 0)
        return;
    CNetwork& net = pApp->m_network;
    net.applicationGuid = CKelvorDravek::kApplicationGuid;
    net.lobbyCheckEnabled = 1;
    net.maxPlayers = 6;
    net.lobbyLaunchAllowed = 1;
    net.SetSessionOptions(TRUE);
    if (net.LaunchFromLobby())
        pApp->m_lobbyConnected = 1;
}

void CVtxScreenStart::RunMultiplayerCommand()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    TakeKeyboardFocus();
    if (pApp->m_dimm.m_discCache.GetLimit() >= kNetworkCacheSize) {
        CVtxScreenConnection* pConnection = pApp->m_pScreenConnection;
        DK_ASSERT(pConnection != nullptr);
        pConnection->PrepareEntry(pApp->m_bStartFlag && pApp->m_lobbyConnected ? 1 : 0);
        SelectScreen(pConnection);
        return;
    }
    if (pApp->m_lobbyConnected)
        pApp->m_network.LeaveSession(TRUE);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_messageMode = MessageMultiplayerRefused;
    m_messageText = kStartNoText;
    m_buttonTexts[0] = kDoneText;
    OpenPanel(PanelOneButton);
}

void CVtxScreenStart::ShowMenu()
{
    m_manager.InvalidateAll();
    SetStartPointer(0, FALSE, TRUE);
}

// ---- Message panels --------------------------------------------------------------------

void CVtxScreenStart::TakeKeyboardFocus()
{
    m_manager.EndKeyboardCapture();
}

void CVtxScreenStart::OpenPanel(uint32_t nPanelId)
{
    TakeKeyboardFocus();
    m_openPanels.Open(
        nPanelId,
        [this](CUILayoutPanel* pPanel) {
            if (pPanel->m_nID >= PanelNotice && pPanel->m_nID <= PanelTwoButtons)
                SetUpMessagePanel(pPanel);
            else if (pPanel->m_nID == PanelVersion)
                SetUpVersionPanel(pPanel);
            else
                DK_ASSERT(FALSE);
        },
        [](CUILayoutPanel*) {});
}

// Closing with none open does nothing; the menu and the panels under the
// closed one need no refresh of their own.
void CVtxScreenStart::ClosePanel()
{
    TakeKeyboardFocus();
    m_openPanels.Close([](CUILayoutPanel*) {}, [] {});
}

// Panels 1, 2 and 3 hold no, one and two buttons (ids 1 and 2) under the
// text area (id 0). The text's voice plays once, to its end.
void CVtxScreenStart::SetUpMessagePanel(CUILayoutPanel* pPanel)
{
    m_buttonCount = static_cast<int32_t>(pPanel->m_nID) - 1;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(m_messageText, entry);
    if (entry.m_sound.GetResRef().IsValid()) {
        entry.m_sound.SetChannel(0, nullptr);
        entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.Play(FALSE);
    }
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(0));
    DK_ASSERT(pText != nullptr);
    pText->RemoveAll();
    DisplayText(pText, "%s", static_cast<LPCSTR>(entry.m_text));
    for (int32_t k = 0; k < m_buttonCount; ++k) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(k + 1)));
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(m_buttonTexts[k]));
    }
}

// The version strings go into the talk table's tokens; no reason code has a
// text of its own.
void CVtxScreenStart::SetUpVersionPanel(CUILayoutPanel* pPanel)
{
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(0));
    DK_ASSERT(pText != nullptr);
    pText->RemoveAll();
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("SERVERVERSION", pLayer->m_remoteVersionText);
    g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("CLIENTVERSION", pLayer->m_localVersionText);
    // Every reason (1, 2, 3 or another) shows the same text.
    const DWORD nText = kStartNoText;
    DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(nText)));
}

// ---- Controls --------------------------------------------------------------------------

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenStart::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonStartMenu>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonStartMessage>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonStartVersionDone>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}

CUIControlButtonStartMenu::CUIControlButtonStartMenu(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonStartMenu::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStart* pStart = TheStartScreen();
    DK_ASSERT(pStart != nullptr);
    pStart->OnMenuCommand(m_nID);
}

CUIControlButtonStartMessage::CUIControlButtonStartMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_font.SetColors(0xFFFFFF, 0x763853);
    SetText(CString());
}

void CUIControlButtonStartMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStart* pStart = TheStartScreen();
    DK_ASSERT(pStart != nullptr);
    pStart->OnMessageButton(static_cast<int32_t>(m_nID) - 1);
}

CUIControlButtonStartVersionDone::CUIControlButtonStartVersionDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(kDoneText));
}

void CUIControlButtonStartVersionDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStart* pStart = TheStartScreen();
    DK_ASSERT(pStart != nullptr);
    pStart->CloseVersionPanel();
}
