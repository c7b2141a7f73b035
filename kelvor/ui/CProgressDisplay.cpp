#include "ui/CProgressDisplay.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <cstdio>

namespace {

constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 800;
constexpr RECT kScreenRect = {0, 0, kScreenWidth, kScreenHeight};

BOOL IsProgramActive()
{
    return g_pDravek != nullptr && g_pDravek->m_inactive.load() == 0;
}

// Set while the display mode is switched or its surfaces are restored.
BOOL IsDisplayChanging()
{
    return g_pDravek != nullptr && g_pDravek->m_recreating.load() != 0;
}

void RefreshWeatherSounds()
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->m_weather.RefreshSounds(TRUE);
}

void SetPointer(int32_t nPointer, uint8_t bForce)
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxCursor == nullptr)
        return;
    g_pKelvorDravek->m_pVtxCursor->SetCursor(nPointer, bForce, -1);
    g_pDravek->m_pointerDrawn.store(0);
}

// Draws part of a mosaic with its top-left at (x, y), clipped to the screen;
// a mosaic without a resource draws nothing.
void DrawMosaic(CMosaicImage& image, int32_t x, int32_t y, const RECT& rSource)
{
    if (image.GetResource() == nullptr)
        return;
    image.RenderToSurface(0, x, y, rSource, kScreenRect, 1, TRUE);
}

void DrawWholeMosaic(CMosaicImage& image, int32_t x, int32_t y)
{
    if (image.GetResource() == nullptr)
        return;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    image.GetSize(nWidth, nHeight);
    DrawMosaic(image, x, y, RECT{0, 0, nWidth, nHeight});
}

} // namespace

CProgressDisplay::CProgressDisplay()
    : m_nBackgroundDraws(0), m_bActive(0), m_bKindByte(0), m_nKind(0), m_nValue(0), m_nLastFullDraw(0),
      m_bReactivate(0), m_nLastBarEnd(-1)
{
}

CProgressDisplay::~CProgressDisplay() = default;

int32_t CProgressDisplay::GetBarEnd(DWORD nProgress, DWORD nTotal)
{
    if (nTotal == 0)
        return kBarLeft;
    const double fFraction = static_cast<double>(static_cast<int32_t>(nProgress)) /
                             static_cast<double>(static_cast<int32_t>(nTotal));
    return kBarLeft + static_cast<int32_t>(kBarTravel * fFraction);
}

BOOL CProgressDisplay::IsSkullLit(DWORD nProgress, DWORD nTotal)
{
    if (nTotal == 0)
        return FALSE;
    return static_cast<double>(static_cast<int32_t>(nProgress)) / static_cast<int32_t>(nTotal) >= 0.99;
}

CResourceName CProgressDisplay::GetBackgroundName(DWORD nKind, int32_t n)
{
    const char* szPrefix = "GUILS";
    if (nKind == 7)
        return CResourceName("GUIDS10");
    if (nKind == 3 || nKind == 4)
        szPrefix = "GUILG";
    else if (nKind == 5)
        szPrefix = "GUISG";
    char szName[16];
    std::snprintf(szName, sizeof szName, n <= 9 ? "%s0%d" : "%s%d", szPrefix, n);
    return CResourceName(szName);
}

void CProgressDisplay::Update(BYTE bStart, DWORD nKind, DWORD nProgress, DWORD nTotal, BYTE bKindByte, DWORD nValue,
                              BYTE bHideSkull, DWORD /*nUnused1*/, BYTE bBarOff, BYTE /*bUnused2*/,
                              DWORD /*nUnused3*/)
{
    CSingleLock cLock(&m_lock, TRUE);
    if (g_pDravek == nullptr)
        return;
    if (g_pDravek->m_progressStatus.m_showing == 0 && nTotal != 0)
        return;
    if (CurrentScreenVideoMode() == nullptr)
        return;
    const BOOL bStartOrStop = nProgress == 0 && nTotal == 0;
    if (!(bStart == 1 && bStartOrStop) && !m_bActive.load())
        return;
    if (!bStartOrStop) {
        DrawProgress(nProgress, nTotal, bHideSkull, bBarOff);
        return;
    }
    while (IsDisplayChanging())
        Sleep(50);
    if (bStart == 1)
        Start(nKind, bKindByte, nValue);
    else
        Stop();
}

void CProgressDisplay::DrawProgress(DWORD nProgress, DWORD nTotal, BYTE bHideSkull, BYTE bBarOff)
{
    if (bBarOff == 1)
        m_nBackgroundDraws = 0;
    const DWORD nNow = GetTickCount();
    if (nNow - m_nLastFullDraw >= kFullRedrawInterval) {
        m_nLastFullDraw = nNow;
        m_nBackgroundDraws = 0;
    }
    // The screen has two back buffers: each gets the background once.
    if (m_nBackgroundDraws < 2 && IsProgramActive()) {
        DrawMosaic(m_background, 0, 0, kScreenRect);
        ++m_nBackgroundDraws;
    }
    if (m_nBackgroundDraws <= 0 || !IsProgramActive())
        return;
    const int32_t nBarEnd = GetBarEnd(nProgress, nTotal);
    if (IsDisplayChanging()) {
        m_nBackgroundDraws = 0;
        return;
    }
    if (bBarOff != 1)
        DrawBar(nProgress, nTotal, bHideSkull, nBarEnd);
    // The display mode flips in full screen and copies the back buffer to
    // the window otherwise, retrying while the surface is busy.
    CDisplayMode* pMode = CurrentScreenVideoMode();
    if (pMode != nullptr && !pMode->Present())
        pMode->RestoreSurfaces();
}

void CProgressDisplay::DrawBar(DWORD nProgress, DWORD nTotal, BYTE bHideSkull, int32_t nBarEnd)
{
    m_nLastBarEnd = nBarEnd;
    DrawWholeMosaic(m_barBack, kBarBackAt.x, kBarBackAt.y);
    if (!bHideSkull)
        DrawWholeMosaic(IsSkullLit(nProgress, nTotal) ? m_skullOn : m_skullOff, kSkullAt.x, kSkullAt.y);
    const int32_t nFrontWidth = nBarEnd - kBarFrontAt.x;
    if (nFrontWidth > 0)
        DrawMosaic(m_barFront, kBarFrontAt.x, kBarFrontAt.y, RECT{0, 0, nFrontWidth, kBarFrontHeight});
    DrawWholeMosaic(m_barCap, nBarEnd - kCapOffset, kCapY);
}

void CProgressDisplay::Start(DWORD nKind, BYTE bKindByte, DWORD nValue)
{
    int32_t n = 0;
    if (nKind == 3 || nKind == 4 || nKind == 5)
        n = GetRandomInRange(10, 1);
    else if (nKind != 7)
        n = GetRandomInRange(20, 1);
    m_background.SetResRef(GetBackgroundName(nKind, n));
    m_skullOff.SetResRef(CResourceName("gskuloff"));
    m_skullOn.SetResRef(CResourceName("gskulon"));
    m_barBack.SetResRef(CResourceName("gbarback"));
    m_barFront.SetResRef(CResourceName("gbarfore"));
    m_barCap.SetResRef(CResourceName("gbarcap"));
    m_font.SetResource(CResourceName("EXOFONT"));
    DemandImages();

    SetPointer(CVtxCursor::PointerArrow, FALSE);
    g_pDravek->m_audioMixer.StopMusic(TRUE);
    if (VisibleArea() != nullptr) {
        // SetCurrentArea updates the playing sounds: the areas' sounds stop and their looping sounds are parked.
        g_pDravek->m_audioMixer.SetCurrentArea(CAudioMixer::NoAreaMarker());
        RefreshWeatherSounds();
    }
    m_bActive.store(1);
    m_nBackgroundDraws = 0;
    m_bKindByte = bKindByte;
    m_nKind = nKind;
    m_nValue = nValue;
    m_nLastFullDraw = GetTickCount();
}

void CProgressDisplay::Stop()
{
    ReleaseImages();
    m_bActive.store(0);
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    if (m_bReactivate.exchange(0) != 0) {
        if (pScreen != nullptr)
            pScreen->OnActivate();
        g_pDravek->FlushInputState();
    }
    SetPointer(0, TRUE);
    if (CGameScreen* pGameScreen = dynamic_cast<CGameScreen*>(pScreen))
        pGameScreen->m_manager.InvalidateAll();
    m_nBackgroundDraws = 0;
    m_bKindByte = 0;
    m_nKind = 0;
    m_nValue = 0;
    while (!IsProgramActive() && g_pDravek->m_shuttingDown.load() == 0)
        Sleep(25);

    if (CGameArea* pArea = VisibleArea()) {
        g_pDravek->m_audioMixer.SetCurrentArea(pArea);
        RefreshWeatherSounds();
        // The area starts its music again after 10 ticks.
        pArea->musicDelay = 10;
        pArea->musicStarted = 0;
    } else if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenStart != nullptr &&
               pScreen == g_pKelvorDravek->m_pScreenStart) {
        g_pDravek->m_audioMixer.StartSong(1, 5);
    }
}

void CProgressDisplay::DemandImages()
{
    for (CMosaicImage* pImage : {&m_background, &m_skullOff, &m_skullOn, &m_barBack, &m_barFront, &m_barCap})
        pImage->m_resource.Demand();
    if (m_font.GetResourceObject() != nullptr)
        m_font.GetResourceObject()->Demand();
}

void CProgressDisplay::ReleaseImages()
{
    for (CMosaicImage* pImage : {&m_background, &m_skullOff, &m_skullOn, &m_barBack, &m_barFront, &m_barCap})
        pImage->m_resource.Release();
    if (m_font.GetResourceObject() != nullptr)
        m_font.GetResourceObject()->Release();
}
