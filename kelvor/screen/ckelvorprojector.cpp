/*
 * Runs a movie as a screen of its own, driving a callback-based movie player and drawing its
 * frames onto DirectDraw surface 0. PlayMovie or QueueMovie supplies a name, StartMovie looks up
 * its resource locator and switches screens, and OnActivate opens the archive and prepares the
 * player. Render then makes one player step per frame, during which the callbacks in the unnamed
 * namespace read data, convert palettes and draw. Those callbacks get no projector pointer, so
 * they rely on globals that OnActivate and Render must set beforehand. When a movie ends,
 * OnMovieEnded starts the next queued one or raises m_finished, on which UpdateAsync restores the
 * music and leaves the screen.
 */
#include "screen/ckelvorprojector.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "video/DkVideo.h"

#include "MoviePlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// ---- Process-wide data of the player callbacks (main thread) ----------------------

struct PixelChannel {
    DWORD mask = 0;
    // Negative when the mask lies too low to hold six bits, in which case Place shifts right
    // instead of left.
    int shift = 0;   // index of the mask's highest set bit - 5
};
// Set in OnActivate from the surface's pixel format, before the player can deliver a palette.
PixelChannel g_red, g_green, g_blue;
DWORD g_palette[256] = {};   // screen pixels of the movie palette
BOOL g_clear = TRUE;         // the playing movie's clear flag
CFile* g_pReadFile = nullptr;

constexpr int kClippedLines = 72;   // 16-bit screens without clearing skip these

// For the mask 0xF800 the highest bit is 15, so the shift is 10; for 0x001F it is 4, so the shift
// is -1. An empty mask leaves high at -1 and the shift at -6, and Place then gives 0.
PixelChannel ChannelOf(DWORD mask)
{
    PixelChannel channel;
    channel.mask = mask;
    int high = -1;
    for (int bit = 31; bit >= 0; --bit) {
        if (mask & (1u << bit)) {
            high = bit;
            break;
        }
    }
    channel.shift = high - 5;
    return channel;
}

// A 6-bit component into its place under the mask.
DWORD Place(uint8_t component, const PixelChannel& channel)
{
    // With the mask 0xF800, component 63 becomes 63 << 10 = 0xFC00, and masking drops the surplus
    // low bit to leave 0xF800. With 0x001F it becomes 63 >> 1 = 31.
    const DWORD value = channel.shift >= 0 ? DWORD{component} << channel.shift : DWORD{component} >> -channel.shift;
    return value & channel.mask;
}

// Handed to the player together with MovieFree; the two must stay a matching malloc and free pair.
void* MovieAlloc(size_t size)
{
    return std::malloc(size);
}

void MovieFree(void* memory)
{
    std::free(memory);
}

// Succeeds only when every byte was read.
int MovieRead(void* reader, void* buffer, uint32_t size)
{
    auto* pFile = static_cast<CFile*>(reader);
    if (pFile == nullptr)
        return 0;
    // CFile reports errors by throwing. The exception is turned into the failure result 0 here, so
    // that it does not unwind through the player's code.
    try {
        return pFile->Read(buffer, size) == size ? 1 : 0;
    } catch (CFileException* e) {
        // MFC exceptions caught by pointer are released with Delete, not with the delete operator.
        e->Delete();
        return 0;
    }
}

void MoviePalette(const uint8_t* palette, int first, int count)
{
    for (int i = first; i < first + count && i < 256; ++i) {
        if (i < 0)
            continue;
        // The entry's own number gives the offset, not its distance from first: with first at 10,
        // the first colour is read from byte 30.
        const uint8_t* rgb = palette + 3 * i;
        g_palette[i] = Place(rgb[0], g_red) | Place(rgb[1], g_green) | Place(rgb[2], g_blue);
    }
}

LPDIRECTDRAWSURFACE Surface0(CDisplayMode* pMode)
{
    return pMode != nullptr && pMode->m_surfaces != nullptr ? pMode->m_surfaces[0] : nullptr;
}

// Locks a surface, waiting while it is busy and restoring it once when lost.
BOOL LockSurface(LPDIRECTDRAWSURFACE pSurface, DDSURFACEDESC& desc)
{
    std::memset(&desc, 0, sizeof desc);
    // DirectDraw requires the structure size to be filled in before the call.
    desc.dwSize = sizeof desc;
    HRESULT hr = pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST && pSurface->Restore() == DD_OK)
        hr = pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    return hr == DD_OK;
}

// 16-bit screens without clearing leave the lowest 72 lines of each updated
// area alone; an area of 72 lines or fewer draws nothing.
BOOL ClipLines(int bytesPerPixel, int& lines, int& height)
{
    // Only a 16-bit screen with clearing off is cut. Height is reduced for the caller too, so 400
    // lines become 328.
    if (bytesPerPixel != 2 || g_clear)
        return TRUE;
    lines -= kClippedLines;
    height -= kClippedLines;
    return height > 0;
}

// 8-bit movies: each palette index becomes a screen pixel.
void DrawIndexed(void* frameBuffer, int x, int y, int width, int height, int screenX, int screenY)
{
    CDisplayMode* pMode = CurrentScreenVideoMode();
    LPDIRECTDRAWSURFACE pScreen = Surface0(pMode);
    auto* pMovie = static_cast<LPDIRECTDRAWSURFACE>(frameBuffer);
    if (pScreen == nullptr || pMovie == nullptr)
        return;
    // The movie surface is locked first, so a failure here leaves the screen as it was.
    DDSURFACEDESC movie;
    if (!LockSurface(pMovie, movie))
        return;
    // The fill has to come before the screen is locked, because DirectDraw refuses a blit to a
    // locked surface.
    if (g_clear)
        pMode->FillSurface(0, 0);
    DDSURFACEDESC screen;
    if (!LockSurface(pScreen, screen)) {
        // The movie surface is already locked at this point and must not stay so.
        pMovie->Unlock(nullptr);
        return;
    }
    const int bytesPerPixel = static_cast<int>(screen.ddpfPixelFormat.dwRGBBitCount / 8);
    int lines = height;
    if (ClipLines(bytesPerPixel, lines, height)) {
        const int rows = std::min<int>(height, static_cast<int>(screen.dwHeight) - screenY);
        // The width is rounded down to a multiple of four, so 322 becomes 320, before it is cut at
        // the right edge.
        const int columns = std::min<int>(width & ~3, static_cast<int>(screen.dwWidth) - screenX);
        for (int row = 0; row < rows; ++row) {
            // Rows are found through lPitch, since a surface row can be longer than its visible
            // pixels. The source has one byte per pixel, so x is added unscaled.
            const BYTE* src = static_cast<const BYTE*>(movie.lpSurface) + (y + row) * movie.lPitch + x;
            BYTE* dst = static_cast<BYTE*>(screen.lpSurface) + (screenY + row) * screen.lPitch +
                        screenX * bytesPerPixel;
            for (int column = 0; column < columns; ++column) {
                const DWORD pixel = g_palette[src[column]];
                // Palette entries are already in the screen's format, so only the size of the
                // write differs. For 24-bit screens the three low bytes are copied, which avoids
                // touching the next pixel.
                if (bytesPerPixel == 2)
                    reinterpret_cast<WORD*>(dst)[column] = static_cast<WORD>(pixel);
                else if (bytesPerPixel == 4)
                    reinterpret_cast<DWORD*>(dst)[column] = pixel;
                else
                    std::memcpy(dst + 3 * column, &pixel, 3);
            }
        }
    }
    // Both locks are released before presenting, also when ClipLines left nothing to draw.
    pScreen->Unlock(nullptr);
    pMovie->Unlock(nullptr);
    pMode->Present();
}

// High-colour movies on 16-bit screens: a blit of the updated rectangle. The
// player gives x, width and the screen x in bytes; all three are halved.
void DrawHighColour(void* frameBuffer, int x, int y, int width, int height, int screenX, int screenY)
{
    CDisplayMode* pMode = CurrentScreenVideoMode();
    LPDIRECTDRAWSURFACE pScreen = Surface0(pMode);
    auto* pMovie = static_cast<LPDIRECTDRAWSURFACE>(frameBuffer);
    if (pScreen == nullptr || pMovie == nullptr)
        return;
    int lines = height;
    // Leaving before the fill loses no clearing, as ClipLines only refuses when g_clear is off.
    if (!ClipLines(2, lines, height))
        return;
    if (g_clear)
        pMode->FillSurface(0, 0);
    // With x at 64 and a width of 640 bytes, the source runs from pixel 32 to 352. Rows are not
    // halved, because y and height are given in lines.
    const RECT source = {x / 2, y, x / 2 + width / 2, y + height};
    const RECT target = {screenX / 2, screenY, screenX / 2 + width / 2, screenY + height};
    HRESULT hr = pScreen->Blt(&target, pMovie, &source, DDBLT_WAIT, nullptr);
    // A lost surface is restored and the blit tried once more.
    if (hr == DDERR_SURFACELOST && pScreen->Restore() == DD_OK)
        hr = pScreen->Blt(&target, pMovie, &source, DDBLT_WAIT, nullptr);
    pMode->Present();
}

// Used for surfaces of 16 bits or fewer; the player's flag decides per call between a blit and
// palette conversion.
void MovieDraw16(void* frameBuffer, int /*lineLength*/, int /*lines*/, int x, int y, int width, int height,
                 int screenX, int screenY, int highColour)
{
    if (highColour)
        DrawHighColour(frameBuffer, x, y, width, height, screenX, screenY);
    else
        DrawIndexed(frameBuffer, x, y, width, height, screenX, screenY);
}

// Used for full-screen surfaces deeper than 16 bits; frames are read as palette indexes whatever
// the flag says.
void MovieDrawDeep(void* frameBuffer, int /*lineLength*/, int /*lines*/, int x, int y, int width, int height,
                   int screenX, int screenY, int /*highColour*/)
{
    DrawIndexed(frameBuffer, x, y, width, height, screenX, screenY);
}

// In a window on a deep desktop nothing is drawn.
void MovieDrawNothing(void*, int, int, int, int, int, int, int, int, int) {}

// The watched keys: virtual key, repeat delay, repeat rate (255: no repeat;
// 0: the frame's default; 1 and 1 the numeric-pad arrows).
void FillKeyTable(CKeyInfo* pKeys)
{
    // Counts the entries written. The add helper does not check the table's end, so a new key also
    // needs a larger KeyCount.
    int n = 0;
    auto add = [&](BYTE key, BYTE delay, BYTE rate) { pKeys[n++] = CKeyInfo(key, delay, rate); };
    add(VK_ESCAPE, 255, 0);
    for (BYTE c = '1'; c <= '9'; ++c)
        add(c, 0, 0);
    add(VK_SPACE, 255, 0);
    for (BYTE c = 'A'; c <= 'Z'; ++c)
        add(c, 0, 0);
    add('0', 0, 0);
    add(VK_BACK, 0, 0);
    add(VK_END, 255, 0);
    add(VK_HOME, 255, 0);
    // Relies on the four arrow keys having consecutive virtual key codes.
    for (BYTE k = VK_LEFT; k <= VK_DOWN; ++k)
        add(k, 0, 0);
    add(0x2A, 255, 0);   // Print
    add(VK_INSERT, 255, 0);
    add(VK_DELETE, 0, 0);
    add(VK_NUMPAD0, 255, 0);
    for (BYTE k = VK_NUMPAD1; k <= VK_NUMPAD4; ++k)
        add(k, 1, 1);
    add(VK_NUMPAD5, 255, 0);
    for (BYTE k = VK_NUMPAD6; k <= VK_NUMPAD9; ++k)
        add(k, 1, 1);
    for (BYTE k = VK_MULTIPLY; k <= VK_DIVIDE; ++k)
        add(k, 255, 0);
    for (BYTE k = VK_F1; k <= VK_F12; ++k)
        add(k, 255, 0);
    add(0x2C, 255, 0);   // Snapshot
    add(VK_RETURN, 255, 0);
    add(VK_TAB, 255, 0);
    add(VK_NEXT, 255, 0);
    // The entries add up to 80. The key buffer and repeat buffer are sized by the same constant.
    DK_ASSERT(n == CKelvorProjector::KeyCount);
}

} // namespace

CKelvorProjector::CKelvorProjector()
{
    SelectVideoMode(0);
    FillKeyTable(m_keyMap);
}

CKelvorProjector::~CKelvorProjector()
{
    EmptyQueue();
}

// The list holds plain pointers and owns them, so each record is deleted as it is taken out.
void CKelvorProjector::EmptyQueue()
{
    while (!m_queue.IsEmpty())
        delete m_queue.RemoveHead();
}

void CKelvorProjector::PlayMovie(const CResourceName& cName, BOOL bClear, BOOL bEndsGame, BOOL bInGame)
{
    if (cName == CResourceName() || g_pKelvorDravek == nullptr)
        return;
    // Cleared first, so that UpdateAsync restarts area music only if this call silenced it.
    m_areaMusicSilenced = FALSE;
    CAudioMixer& mixer = g_pKelvorDravek->m_audioMixer;
    if (bInGame) {
        if (CGameArea* pArea = VisibleArea()) {
            mixer.StartSong(-1, 5);
            // The position and song type are saved before the area's song is replaced, since
            // UpdateAsync needs the type to start it again.
            pArea->SaveMusicPosition();
            m_savedSongType = pArea->songType;
            pArea->PlaySong(-1, 1);
            m_areaMusicSilenced = TRUE;
        }
    } else {
        // Integer arithmetic: a volume of 30 becomes 90 >> 2 = 22.
        mixer.SetMusicVolume((mixer.GetMusicVolume() * 3) >> 2);
    }
    // Movies meant to follow this one must therefore be queued after PlayMovie, not before it.
    EmptyQueue();
    m_endsGame = bEndsGame;
    StartMovie(cName, bClear, bInGame);
}

// Only appends a record and starts nothing; OnMovieEnded takes it up when the movie before it
// ends. The record belongs to the queue until then.
void CKelvorProjector::QueueMovie(const CResourceName& cName, BOOL bClear, BOOL bInGame)
{
    auto* pMovie = new CProjectorMovie;
    pMovie->m_name = cName;
    pMovie->m_clear = bClear;
    pMovie->m_inGame = bInGame;
    m_queue.AddTail(pMovie);
}

// For the projector itself this closes the player's previous run and opens the movie StartMovie
// has just chosen.
void CKelvorProjector::Reactivate(CEngineScreen* pScreen)
{
    if (pScreen == nullptr)
        return;
    pScreen->OnDeactivate();
    pScreen->OnActivate();
}

// Checks that the movie can be played before changing any state or screen. It must find a locator
// and an archive path, and in a window the desktop must be 16-bit.
void CKelvorProjector::StartMovie(const CResourceName& cName, BOOL bClear, BOOL bInGame)
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    if (pApp == nullptr)
        return;
    CEngineScreen* pCurrent = pApp->GetCurrentScreen();
    BOOL bPlayable = FALSE;
    if (!(cName == CResourceName())) {
        const uint32_t nLocator = pApp->m_dimm.GetResourceLocator(cName, kMovieType);
        CString sPath;
        uint16_t nLocation = 0;
        // The bits of the locator above the lowest 20 select the archive.
        bPlayable = nLocator != 0xFFFFFFFF && pApp->m_dimm.ResolveArchivePath(nLocator >> 20, sPath, nLocation);
        if (bPlayable && !pApp->m_fullScreen && GetDesktopBitDepth() != 16)
            bPlayable = FALSE;
        if (bPlayable) {
            // Set before the switch below, because OnActivate opens whatever this locator names.
            m_movieLocator = nLocator;
            m_movieName = cName;
            // The credits are not recorded as a played movie.
            if (!(cName == CResourceName("CREDITS")))
                pApp->MarkMoviePlayed(cName);
            m_inGame = bInGame;
        }
    }
    if (!bPlayable) {
        // A movie that never shows cannot hold the next one unskippable.
        if (pCurrent != this) {
            m_returnToWorld = 0;
            Reactivate(pCurrent);
        }
        return;
    }
    // A queued movie finds the projector already current, so it is restarted in place instead of
    // being switched to.
    if (pCurrent == this) {
        m_clear = bClear;
        Reactivate(this);
    } else {
        m_clear = bClear;
        // A game screen makes the switch through its own SelectScreen; any other engine screen
        // goes through the application.
        if (CGameScreen* pScreen = dynamic_cast<CGameScreen*>(pCurrent))
            pScreen->SelectScreen(this);
        else
            pApp->SelectEngine(this);
    }
}

void CKelvorProjector::InstallPlayerCallbacks()
{
    SetMovieMemory(MovieAlloc, MovieFree);
    LPDIRECTDRAWSURFACE pSurface = Surface0(m_videoMode);
    // Without a surface the format stays zero, and the 16-bit drawing callback is chosen.
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    if (pSurface != nullptr)
        pSurface->GetPixelFormat(&format);
    if (format.dwRGBBitCount <= 16)
        SetMovieDrawCallback(MovieDraw16);
    else
        SetMovieDrawCallback(g_pKelvorDravek != nullptr && g_pKelvorDravek->m_fullScreen ? MovieDrawDeep : MovieDrawNothing);
    SetMovieReader(MovieRead);
    SetMoviePaletteCallback(MoviePalette);
}

void CKelvorProjector::OnActivate()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    // Both flags are cleared so that a click or an ending from the movie before does not end this
    // one.
    m_finished = FALSE;
    m_endRequested = FALSE;
    if (pApp == nullptr)
        return;
    // This hold is matched by one release: below when no file is found, otherwise in OnDeactivate.
    pApp->m_dimm.HoldService();
    m_pMovieFile = pApp->m_dimm.GetArchiveFile(m_movieLocator);
    if (m_pMovieFile == nullptr) {
        pApp->m_dimm.ReleaseServiceHold();
        // Back to the screen the movie was started from.
        if (m_previousScreen != nullptr && m_previousScreen != this)
            SelectScreen(m_previousScreen);
        return;
    }
    try {
        // An archive holds more than the movie, so reading has to begin at the movie's own data.
        m_pMovieFile->Seek(pApp->m_dimm.GetArchiveDataOffset(m_movieLocator), CFile::begin);
    } catch (CFileException* e) {
        e->Delete();
    }
    InstallPlayerCallbacks();
    CDisplayMode* pMode = m_videoMode;
    LPDIRECTDRAWSURFACE pSurface = Surface0(pMode);
    if (pMode != nullptr)
        pMode->m_pointerEnabled = FALSE;
    if (pSurface != nullptr) {
        DDPIXELFORMAT format = {};
        format.dwSize = sizeof format;
        pSurface->GetPixelFormat(&format);
        // The channels must be known before PrepMovie, as MoviePalette builds screen pixels from
        // them.
        g_red = ChannelOf(format.dwRBitMask);
        g_green = ChannelOf(format.dwGBitMask);
        g_blue = ChannelOf(format.dwBBitMask);
    }
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 1);
    SetMovieSound(pApp->m_audioMixer.m_pDirectSound);
    const LONG v = pApp->GetMovieVolume();
    // A square curve: volume 100 gives 0, 70 gives -900 and 0 gives -10000.
    SetMovieVolume(-(v - 100) * (v - 100));
    SetMovieDirectDraw(pApp->m_display.m_pDirectDraw);
    SetMovieScreenSurface(pSurface);
    g_pReadFile = m_pMovieFile;
    // Comes last because the player needs its callbacks, sound, screen and surface settings first.
    PrepMovie(m_pMovieFile, -1, -1, 0);
    // Taken from the options rather than the mixer, whose volume PlayMovie may already have
    // lowered.
    if (pApp->m_pVtxGame != nullptr)
        m_savedMusicVolume = pApp->m_pVtxGame->m_options.m_musicVolume;
}

void CKelvorProjector::OnDeactivate()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    if (pApp == nullptr)
        return;
    // A null file means OnActivate opened nothing or has already given up its hold, so there is
    // nothing to release.
    if (m_pMovieFile != nullptr) {
        pApp->m_dimm.ReleaseArchive(m_movieLocator);
        m_pMovieFile = nullptr;
        EndMovie();
        pApp->m_dimm.ReleaseServiceHold();
    }
    g_pReadFile = nullptr;
    if (m_videoMode != nullptr)
        m_videoMode->m_pointerEnabled = TRUE;
}

void CKelvorProjector::OnLButtonDown(LONG /*x*/, LONG /*y*/)
{
    // Only a request; Render acts on it on its next call, so the player is not touched from the
    // input thread.
    if (!m_returnToWorld)
        m_endRequested = TRUE;
}

// A key the panels do not take, other than Tab, ends the movie when it was
// pressed this tick (not a repeat, not held across the screen switch),
// unless the movie must be watched through.
void CKelvorProjector::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < KeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (GetUIManager()->OnKeyDown(nKey))
            continue;
        if (nKey != VK_TAB && m_keyRepeat[i] == 1 && !m_returnToWorld)
            m_endRequested = TRUE;
    }
}

void CKelvorProjector::Render()
{
    // The movie is over, and nothing is drawn until UpdateAsync has changed the screen.
    if (m_finished)
        return;
    // Passes this movie's setting to the drawing callbacks, which run inside StepMovie.
    g_clear = m_clear;
    BOOL bEnded = FALSE;
    if (m_endRequested)
        bEnded = TRUE;
    else
        bEnded = m_pMovieFile == nullptr || StepMovie() != 0;
    if (bEnded)
        OnMovieEnded();
}

void CKelvorProjector::OnMovieEnded()
{
    // One click or key press ends one movie, not the whole queue.
    m_endRequested = FALSE;
    if (!m_queue.IsEmpty()) {
        CProjectorMovie* pNext = m_queue.RemoveHead();
        StartMovie(pNext->m_name, pNext->m_clear, pNext->m_inGame);
        // Deleted only after the call, because StartMovie takes the name by reference from this
        // record.
        delete pNext;
        return;
    }
    // Hands over to UpdateAsync, and is reached only with an empty queue.
    m_finished = TRUE;
}

void CKelvorProjector::UpdateAsync()
{
    if (!m_finished)
        return;
    // Lowered at once, so that one ending is handled a single time.
    m_finished = FALSE;
    m_returnToWorld = 0;
    CKelvorDravek* pApp = g_pKelvorDravek;
    if (pApp == nullptr)
        return;
    if (m_areaMusicSilenced) {
        // The area may be gone by now; the flag is cleared all the same.
        if (CGameArea* pArea = VisibleArea())
            pArea->PlaySong(m_savedSongType, 5);
        m_areaMusicSilenced = FALSE;
    }
    // Undoes the three-quarter volume that PlayMovie set for movies outside the game.
    if (!m_inGame)
        pApp->m_audioMixer.SetMusicVolume(m_savedMusicVolume);
    if (m_endsGame) {
        m_endsGame = FALSE;
        DK_ASSERT_MSG(pApp->m_pScreenWorld != nullptr && pApp->m_pVtxGame != nullptr,
                      "ckelvorprojector: an end-of-game movie without a game");
        pApp->m_pScreenStart->SetMenuMode(0);
        // The start screen is selected before the game is destroyed, and the return skips going
        // back to the screen the movie came from.
        SelectScreen(pApp->m_pScreenStart);
        pApp->m_pVtxGame->DestroyGame(1, 0);
        return;
    }
    // Guards against selecting the projector as its own return screen.
    if (m_previousScreen != nullptr && m_previousScreen != this)
        SelectScreen(m_previousScreen);
}
