// The SDL2 backend: the window and its presentation, the event pump, the
// pointer, the clipboard, message boxes and the audio stream.
//
// SDL's video calls belong to the main thread (the one that pumps events and
// presents frames); the calls marked "any thread" below touch only state
// guarded by g_lock, or SDL calls that SDL makes thread-safe (pushing an
// event, locking the audio device).
#include "backend/Backend.h"

#include "backend/Presentation.h"
#include "backend/TestHooks.h"
#include "backend/TiedChildren.h"

#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace backend {
namespace {

std::atomic<bool> g_started{false};
std::atomic<bool> g_startResult{false};
std::atomic<bool> g_headless{true};
std::atomic<Uint32> g_wakeType{0};
std::atomic<bool> g_wakePending{false};
std::atomic<int> g_desktopDepth{0}; // set by tests; 0: the real depth
std::atomic<int> g_desktopWidth{0};  // set by tests with the height; 0: the real size
std::atomic<int> g_desktopHeight{0};
std::atomic<EventSink> g_sink{nullptr};
std::mutex g_startLock;

// Guarded by g_lock: what tests and other threads may read.
std::mutex g_lock;
testhooks::Frame g_captured;
std::function<void(int, int, const FrameRect&)> g_presentHook; // see testhooks::SetPresentHook
std::string g_clipboard; // headless clipboard
int g_pointerX = 0;      // headless pointer, desktop pixels
int g_pointerY = 0;

// The window. Main thread only, except g_windowOpen.
std::atomic<bool> g_windowOpen{false};
SDL_Window* g_window = nullptr;
// The accelerated renderer and its texture: made only when a scaled frame
// needs them, and kept only where a graphics card draws (see Presentation.h).
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_textureW = 0;
int g_textureH = 0;
Accelerator g_accelerator = Accelerator::Unknown;
// How the last frame was presented, and whether the buffer of that way (the
// kept frame, the window's surface, the texture) still holds all of it, so
// that the next frame needs to write only what changed.
PresentPath g_path = PresentPath::Kept;
bool g_bufferHolds = false;
SDL_Surface* g_heldSurface = nullptr; // the window surface written last
// Set once the video driver gave the window no surface of its own (a driver
// without window framebuffers): frames then go through its renderer.
bool g_surfaceRefused = false;
// The whole frame, where the window cannot take it pixel for pixel (scaled
// into the window's surface, or converted to another pixel format).
std::vector<uint32_t> g_stage;
// The client area as the window layer sees it (desktop pixels); the SDL
// window may be larger (full screen), and shows it scaled with bars.
SDL_Rect g_logical = {0, 0, 0, 0};
bool g_fullScreen = false;
std::atomic<uint64_t> g_shownSerial{0}; // see ShownFrameSerial
int g_frameW = 0; // size of the last frame presented
int g_frameH = 0;
int g_lastGlobalX = -1;
int g_lastGlobalY = -1;

// Audio. The device id is set and cleared on the main thread; the callback
// reads the mixer while the device is open.
std::atomic<SDL_AudioDeviceID> g_audioDevice{0};
AudioMixFn g_mix = nullptr;
void* g_mixUser = nullptr;
int g_audioChannels = 2;
// The paused stream. SDL 2 keeps a paused device's thread waking at the
// device's pace to write silence, so the pause that spares those wake-ups
// parks the audio thread at the start of the callback instead, until the
// stream resumes, closes or is locked. Guarded by g_parkLock.
std::mutex g_parkLock;
std::condition_variable g_parkWake;
bool g_audioPaused = false;
int g_parkReleases = 0;      // closes and locks under way: the callback does not park
bool g_audioParked = false;  // the audio thread waits in the callback
uint64_t g_callbacksRun = 0; // callbacks finished since start (for the test hooks)

bool NoDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool none = (display == nullptr || display[0] == '\0') && (wayland == nullptr || wayland[0] == '\0');
    return none || std::getenv("CI") != nullptr;
}

// Where the frame sits in the window: scaled to fit, centred, with bars.
SDL_Rect PlacementIn(int windowW, int windowH)
{
    int srcW = g_frameW > 0 ? g_frameW : g_logical.w;
    int srcH = g_frameH > 0 ? g_frameH : g_logical.h;
    const FrameRect r = FitFrame(srcW, srcH, windowW, windowH);
    return SDL_Rect{r.x, r.y, r.width, r.height};
}

// The window no longer shows what was presented (or its buffer no longer
// holds it): the next frame is written and shown whole.
void SpoilShownFrame()
{
    g_shownSerial.fetch_add(1);
    g_bufferHolds = false;
}

// SDL window coordinates to client pixels.
void WindowToClient(int wx, int wy, int& cx, int& cy)
{
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    SDL_Rect r = PlacementIn(ww, wh);
    cx = static_cast<int>(static_cast<long long>(wx - r.x) * g_logical.w / r.w);
    cy = static_cast<int>(static_cast<long long>(wy - r.y) * g_logical.h / r.h);
}

void ClientToWindow(int cx, int cy, int& wx, int& wy)
{
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    SDL_Rect r = PlacementIn(ww, wh);
    int lw = std::max(g_logical.w, 1);
    int lh = std::max(g_logical.h, 1);
    wx = r.x + static_cast<int>(static_cast<long long>(cx) * r.w / lw);
    wy = r.y + static_cast<int>(static_cast<long long>(cy) * r.h / lh);
}

void Deliver(const Event& e)
{
    if (EventSink sink = g_sink.load())
        sink(e);
}

// Set by SIGINT and SIGTERM: the system asks the program to end. The pump
// reports it as a Quit event, so the program closes the way a click on the
// window's close button closes it (on the dummy drivers, where no window can
// be closed, this is how a run ends).
volatile std::sig_atomic_t g_quitSignal = 0;

void OnQuitSignal(int)
{
    g_quitSignal = 1;
    // A second signal while the first is still being handled ends at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void InstallQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the parent set to be ignored stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

int SideKey(int sdlScancode)
{
    switch (sdlScancode) {
    case SDL_SCANCODE_LSHIFT: return 0xA0;
    case SDL_SCANCODE_RSHIFT: return 0xA1;
    case SDL_SCANCODE_LCTRL: return 0xA2;
    case SDL_SCANCODE_RCTRL: return 0xA3;
    case SDL_SCANCODE_LALT: return 0xA4;
    case SDL_SCANCODE_RALT: return 0xA5;
    default: return 0;
    }
}

void Translate(const SDL_Event& sdl)
{
    Event e;
    switch (sdl.type) {
    case SDL_QUIT:
        e.kind = Event::Quit;
        break;
    case SDL_WINDOWEVENT:
        if (g_window == nullptr || sdl.window.windowID != SDL_GetWindowID(g_window))
            return;
        // Any change to the window may have spoilt what it shows.
        SpoilShownFrame();
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE: e.kind = Event::Close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = Event::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = Event::FocusLost; break;
        case SDL_WINDOWEVENT_SHOWN: e.kind = Event::Shown; break;
        case SDL_WINDOWEVENT_HIDDEN: e.kind = Event::Hidden; break;
        case SDL_WINDOWEVENT_EXPOSED: e.kind = Event::Exposed; break;
        case SDL_WINDOWEVENT_MOVED:
            // A full-screen window's position says nothing of the client's.
            if (g_fullScreen)
                return;
            g_logical.x = sdl.window.data1;
            g_logical.y = sdl.window.data2;
            e.kind = Event::Moved;
            e.x = g_logical.x;
            e.y = g_logical.y;
            break;
        default:
            // A size change by the user only changes the scaling: the client
            // keeps its size.
            return;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int scancode = static_cast<int>(sdl.key.keysym.scancode);
        e.vk = MapScancode(scancode, (sdl.key.keysym.mod & KMOD_NUM) != 0, &e.scan);
        if (e.vk == 0)
            return;
        e.kind = sdl.type == SDL_KEYDOWN ? Event::KeyDown : Event::KeyUp;
        e.sideVk = SideKey(scancode);
        e.repeat = sdl.key.repeat != 0;
        break;
    }
    case SDL_MOUSEMOTION:
        if (g_window == nullptr || sdl.motion.windowID != SDL_GetWindowID(g_window))
            return;
        e.kind = Event::MouseMove;
        WindowToClient(sdl.motion.x, sdl.motion.y, e.x, e.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (g_window == nullptr || sdl.button.windowID != SDL_GetWindowID(g_window))
            return;
        if (sdl.button.button == SDL_BUTTON_LEFT)
            e.button = 0;
        else if (sdl.button.button == SDL_BUTTON_RIGHT)
            e.button = 1;
        else if (sdl.button.button == SDL_BUTTON_MIDDLE)
            e.button = 2;
        else
            return;
        e.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? Event::MouseDown : Event::MouseUp;
        WindowToClient(sdl.button.x, sdl.button.y, e.x, e.y);
        break;
    case SDL_MOUSEWHEEL:
        e.kind = Event::MouseWheel;
        e.y = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
        if (e.y == 0)
            return;
        break;
    case SDL_TEXTINPUT:
        e.kind = Event::TextInput;
        // The event's text is NUL-terminated within its own array; e.text
        // keeps its last byte for the terminator.
        std::memcpy(e.text, sdl.text.text, std::min(sizeof(e.text) - 1, std::strlen(sdl.text.text)));
        break;
    default:
        if (sdl.type == g_wakeType.load())
            g_wakePending.store(false);
        return;
    }
    Deliver(e);
}

// The pointer outside the window: SDL reports no motion there, so the
// desktop position is polled and reported in client coordinates.
void PollPointerOutside()
{
    if (g_window == nullptr || g_fullScreen || SDL_GetMouseFocus() == g_window)
        return;
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (gx == g_lastGlobalX && gy == g_lastGlobalY)
        return;
    g_lastGlobalX = gx;
    g_lastGlobalY = gy;
    Event e;
    e.kind = Event::MouseMove;
    e.x = gx - g_logical.x;
    e.y = gy - g_logical.y;
    Deliver(e);
}

// Parks the audio thread while the stream is paused. Parking before the mix
// rather than after it lets the last block mixed, the tail of the last sound,
// play first; a resume then mixes the new sound at once.
void ParkWhilePaused()
{
    std::unique_lock<std::mutex> lock(g_parkLock);
    if (!g_audioPaused || g_parkReleases > 0)
        return;
    g_audioParked = true;
    g_parkWake.notify_all();
    g_parkWake.wait(lock, [] { return !g_audioPaused || g_parkReleases > 0; });
    g_audioParked = false;
}

// The audio thread waits in a stream that is still paused (a resumed thread
// may not have woken yet). Under g_parkLock.
bool ParkedLocked()
{
    return g_audioParked && g_audioPaused;
}

// A close or a lock of the device waits for the callback to return, so it
// first lets a parked callback go (step +1 before, -1 after).
void ReleaseParkedCallback(int step)
{
    {
        std::lock_guard<std::mutex> guard(g_parkLock);
        g_parkReleases += step;
    }
    g_parkWake.notify_all();
}

void AudioCallback(void*, Uint8* stream, int len)
{
    ParkWhilePaused();
    int frames = len / (2 * std::max(g_audioChannels, 1));
    if (g_mix != nullptr && frames > 0)
        g_mix(reinterpret_cast<int16_t*>(stream), frames, g_mixUser);
    else
        std::memset(stream, 0, static_cast<size_t>(len));
    {
        std::lock_guard<std::mutex> guard(g_parkLock);
        ++g_callbacksRun;
    }
    g_parkWake.notify_all();
}

void DestroyRenderer()
{
    if (g_texture != nullptr)
        SDL_DestroyTexture(g_texture);
    if (g_renderer != nullptr)
        SDL_DestroyRenderer(g_renderer);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_textureW = g_textureH = 0;
}

void DestroyWindowObjects()
{
    SpoilShownFrame();
    DestroyRenderer();
    if (g_window != nullptr)
        SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_heldSurface = nullptr;
    g_stage.clear();
    g_stage.shrink_to_fit();
}

} // namespace

bool Start()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_started.load())
        return g_startResult.load();
    if (NoDisplay()) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // SDL's own handlers would turn the signals into SDL_QUIT only; ours
    // also let a second Ctrl+C end a program that does not answer.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own surface is plain memory handed to the window system;
    // left to itself SDL would back it with an accelerated renderer, which
    // without a graphics card is a software OpenGL costing far more than it
    // saves (the environment may still ask for it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    InstallQuitSignals();
    bool ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok) {
        // No usable display after all: run on the dummy driver.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (ok && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_InitSubSystem(SDL_INIT_AUDIO); // without sound the program still runs
    }
    if (ok) {
        const char* driver = SDL_GetCurrentVideoDriver();
        g_headless.store(driver == nullptr || std::strcmp(driver, "dummy") == 0);
        Uint32 type = SDL_RegisterEvents(1);
        g_wakeType.store(type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT) : type);
    }
    g_startResult.store(ok);
    g_started.store(true);
    return ok;
}

void Stop()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (!g_started.load())
        return;
    CloseAudio();
    CloseWindow();
    if (g_startResult.load())
        SDL_Quit();
    g_started.store(false);
    g_startResult.store(false);
    g_wakePending.store(false);
}

// Asked before the window exists (the desktop's size and depth, an early
// message box), the answer must already be the display's: start then.
static void StartForQuery()
{
    if (!g_started.load() && !NoDisplay())
        Start();
}

bool IsHeadless()
{
    StartForQuery();
    return !g_started.load() || !g_startResult.load() || g_headless.load();
}

DesktopInfo GetDesktop()
{
    StartForQuery();
    DesktopInfo info = {1280, 800, 32};
    if (g_started.load() && g_startResult.load() && !g_headless.load()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            info.width = mode.w;
            info.height = mode.h;
            // A desktop of four bytes a pixel is a 32-bit desktop, whatever
            // bits of it carry colour.
            int bytes = SDL_BYTESPERPIXEL(mode.format);
            info.bitsPerPixel = bytes == 4 ? 32 : (bytes == 3 ? 24 : 16);
        }
    }
    if (int depth = g_desktopDepth.load())
        info.bitsPerPixel = depth;
    const int width = g_desktopWidth.load();
    const int height = g_desktopHeight.load();
    if (width > 0 && height > 0) {
        info.width = width;
        info.height = height;
    }
    return info;
}

bool OpenWindow(const char* title, int x, int y, int width, int height, bool fullScreen)
{
    if (!Start())
        return false;
    CloseWindow();
    g_logical = {x, y, std::max(width, 1), std::max(height, 1)};
    g_fullScreen = fullScreen;
    g_frameW = g_frameH = 0;
    SpoilShownFrame();
    g_lastGlobalX = g_lastGlobalY = -1;
    if (!g_headless.load()) {
        Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
        if (fullScreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        g_window = SDL_CreateWindow(title ? title : "", x, y, g_logical.w, g_logical.h, flags);
        if (g_window == nullptr)
            return false;
        // Frames go to the window's own surface; the accelerated renderer is
        // made when a scaled frame first needs it (see PresentFrameWith).
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    }
    g_windowOpen.store(true);
    return true;
}

void CloseWindow()
{
    if (!g_windowOpen.exchange(false))
        return;
    DestroyWindowObjects();
}

bool IsWindowOpen()
{
    return g_windowOpen.load();
}

void SetWindowTitle(const char* title)
{
    if (g_window != nullptr)
        SDL_SetWindowTitle(g_window, title ? title : "");
}

void MoveWindow(int x, int y, int width, int height)
{
    SpoilShownFrame();
    g_logical = {x, y, std::max(width, 1), std::max(height, 1)};
    if (g_window != nullptr && !g_fullScreen) {
        SDL_SetWindowSize(g_window, g_logical.w, g_logical.h);
        SDL_SetWindowPosition(g_window, x, y);
    }
}

void SetFullScreen(bool fullScreen)
{
    SpoilShownFrame();
    g_fullScreen = fullScreen;
    if (g_window == nullptr)
        return;
    SDL_SetWindowFullscreen(g_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen) {
        SDL_SetWindowSize(g_window, g_logical.w, g_logical.h);
        SDL_SetWindowPosition(g_window, g_logical.x, g_logical.y);
    }
}

void ShowWindow(bool show)
{
    SpoilShownFrame();
    if (g_window == nullptr)
        return;
    if (show)
        SDL_ShowWindow(g_window);
    else
        SDL_HideWindow(g_window);
}

void MinimizeWindow(bool minimize)
{
    SpoilShownFrame();
    if (g_window == nullptr)
        return;
    bool minimized = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) != 0;
    if (minimize && !minimized)
        SDL_MinimizeWindow(g_window);
    else if (!minimize && minimized)
        SDL_RestoreWindow(g_window);
}

namespace {

// The part of the frame fill is asked to write: what changed, or all of it
// when the buffer written does not hold the frame before.
FrameRect AreaToWrite(int width, int height, const FrameRect* changed, bool bufferHolds)
{
    const FrameRect whole{0, 0, width, height};
    if (!bufferHolds || changed == nullptr)
        return whole;
    return ClipToFrame(*changed, width, height);
}

// A graphics card's device node: a render node or card of the kernel's
// graphics drivers, or the node of a driver of its own.
bool GraphicsDevicePresent()
{
    if (access("/dev/nvidiactl", F_OK) == 0)
        return true;
    DIR* folder = opendir("/dev/dri");
    if (folder == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0)
            found = true;
    closedir(folder);
    return found;
}

// Makes the accelerated renderer, and learns whether a graphics card draws
// for it: a renderer on the processor is dropped again at once. Without a
// graphics card any OpenGL is a software one, and it is not made at all:
// once loaded, its threads and memory would stay for the rest of the run.
void MakeAcceleratedRenderer()
{
    if (g_renderer != nullptr || g_accelerator == Accelerator::Software || g_accelerator == Accelerator::None)
        return;
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (!GraphicsDevicePresent() || (forced != nullptr && forced[0] != '\0' && forced[0] != '0')) {
        g_accelerator = Accelerator::Software;
        return;
    }
    g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info{};
    if (g_renderer == nullptr || SDL_GetRendererInfo(g_renderer, &info) != 0) {
        DestroyRenderer();
        g_accelerator = Accelerator::None;
        return;
    }
    bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || IsSoftwareRendererName(info.name);
    if (!software && SDL_GL_GetCurrentContext() != nullptr) {
        // An OpenGL renderer names the rasteriser behind it.
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            software = IsSoftwareRendererName(reinterpret_cast<const char*>(get(kGlRenderer)));
    }
    g_accelerator = software ? Accelerator::Software : Accelerator::Hardware;
    if (software)
        DestroyRenderer();
}

bool KeepFrame(int width, int height, const FrameRect& area, FrameFill fill, void* user)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_captured.width != width || g_captured.height != height) {
        g_captured.width = width;
        g_captured.height = height;
        g_captured.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    }
    fill(g_captured.pixels.data() + static_cast<ptrdiff_t>(area.y) * width + area.x, width, area, user);
    return true;
}

// The window surface takes 0x00RRGGBB words as they are.
bool TakesFramePixels(const SDL_Surface* surface)
{
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

uint32_t* SurfaceRow(SDL_Surface* surface, int y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
}

// Black around the frame's place in the window.
void ClearBars(SDL_Surface* surface, const FrameRect& placement)
{
    const SDL_Rect bars[] = {
        {0, 0, surface->w, placement.y},
        {0, placement.y + placement.height, surface->w, surface->h - placement.y - placement.height},
        {0, placement.y, placement.x, placement.height},
        {placement.x + placement.width, placement.y, surface->w - placement.x - placement.width, placement.height},
    };
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
}

// Writes area of the frame into the window's own surface and hands the
// window pixels it covers to the window system. The frame goes pixel for
// pixel where it is shown at its own size in a surface of its pixel format,
// else through the staged whole frame.
bool PresentToWindowSurface(SDL_Surface* surface, int width, int height, const FrameRect& area, bool whole,
                            FrameFill fill, void* user)
{
    const FrameRect placement = FitFrame(width, height, surface->w, surface->h);
    const bool scaled = placement.width != width || placement.height != height;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    if (whole)
        ClearBars(surface, placement);
    FrameRect shown = whole ? FrameRect{0, 0, surface->w, surface->h}
                            : FrameRect{placement.x + area.x, placement.y + area.y, area.width, area.height};
    if (!scaled && TakesFramePixels(surface)) {
        fill(SurfaceRow(surface, placement.y + area.y) + placement.x + area.x, surface->pitch / 4, area, user);
        if (!g_stage.empty()) {
            g_stage.clear(); // the frame was staged while it was scaled
            g_stage.shrink_to_fit();
        }
    } else {
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (g_stage.size() != size)
            g_stage.assign(size, 0u);
        fill(g_stage.data() + static_cast<ptrdiff_t>(area.y) * width + area.x, width, area, user);
        if (scaled) {
            if (!whole)
                shown = WindowAreaOf(area, width, height, placement);
            if (TakesFramePixels(surface)) {
                ScaleNearest(g_stage.data(), width, height, width, static_cast<uint32_t*>(surface->pixels),
                             surface->pitch / 4, placement, shown);
            } else if (SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(g_stage.data(), width, height, 32,
                                                                                width * 4, SDL_PIXELFORMAT_RGB888)) {
                SDL_Rect dest{placement.x, placement.y, placement.width, placement.height};
                SDL_BlitScaled(frame, nullptr, surface, &dest);
                SDL_FreeSurface(frame);
                if (!whole)
                    shown = placement;
            }
        } else {
            SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888,
                              g_stage.data() + static_cast<ptrdiff_t>(area.y) * width + area.x, width * 4,
                              surface->format->format,
                              static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(placement.y + area.y) * surface->pitch +
                                  static_cast<ptrdiff_t>(placement.x + area.x) * surface->format->BytesPerPixel,
                              surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    shown = ClipToFrame(shown, surface->w, surface->h);
    if (IsEmptyRect(shown))
        return true;
    const SDL_Rect rect{shown.x, shown.y, shown.width, shown.height};
    return SDL_UpdateWindowSurfaceRects(g_window, &rect, 1) == 0;
}

// Writes area of the frame into the texture and lets the renderer scale the
// whole texture into the window.
bool PresentThroughRenderer(int width, int height, const FrameRect& area, FrameFill fill, void* user)
{
    void* texels = nullptr;
    int pitchBytes = 0;
    const SDL_Rect rect{area.x, area.y, area.width, area.height};
    if (SDL_LockTexture(g_texture, &rect, &texels, &pitchBytes) != 0 || pitchBytes % 4 != 0)
        return false;
    fill(static_cast<uint32_t*>(texels), pitchBytes / 4, area, user);
    SDL_UnlockTexture(g_texture);
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(g_renderer, &outW, &outH);
    const FrameRect place = FitFrame(width, height, outW, outH);
    const SDL_Rect dest{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, &dest);
    SDL_RenderPresent(g_renderer);
    return true;
}

// A texture of the frame's size for the renderer; false when none can be had.
bool TextureFor(int width, int height)
{
    if (g_texture != nullptr && g_textureW == width && g_textureH == height)
        return true;
    if (g_texture != nullptr)
        SDL_DestroyTexture(g_texture);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    g_textureW = g_texture != nullptr ? width : 0;
    g_textureH = g_texture != nullptr ? height : 0;
    if (g_texture == nullptr)
        return false;
    SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
    g_bufferHolds = false; // a new texture holds nothing yet
    return true;
}

// The way this frame is presented in the window, with the renderer and the
// window surface made or dropped to match.
PresentPath PathForWindow(int width, int height, SDL_Surface*& surface)
{
    surface = nullptr;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(g_window, &windowW, &windowH);
    const FrameRect placement = FitFrame(width, height, windowW, windowH);
    const bool scaled = placement.width != width || placement.height != height;
    PresentPath path = ChoosePresentPath(true, scaled, g_accelerator);
    if (path == PresentPath::Renderer) {
        MakeAcceleratedRenderer();
        path = ChoosePresentPath(true, scaled, g_accelerator);
    }
    if (path == PresentPath::Renderer && TextureFor(width, height))
        return path;
    if (!g_surfaceRefused) {
        // The window's own surface; the renderer, when one was kept for
        // scaled frames, goes while the frame is shown at its own size.
        if (g_renderer != nullptr)
            DestroyRenderer();
        surface = SDL_GetWindowSurface(g_window);
        if (surface != g_heldSurface)
            g_bufferHolds = false; // a new surface (the window changed size)
        g_heldSurface = surface;
        if (surface != nullptr)
            return PresentPath::WindowSurface;
        g_surfaceRefused = true;
    }
    // A video driver that gives windows no surface of their own: whatever
    // renderer it has shows every frame.
    if (g_renderer == nullptr)
        g_renderer = SDL_CreateRenderer(g_window, -1, 0);
    if (g_renderer != nullptr && TextureFor(width, height))
        return PresentPath::Renderer;
    return PresentPath::WindowSurface; // with no surface: nothing can be shown
}

} // namespace

bool PresentFrameWith(int width, int height, const FrameRect* changed, FrameFill fill, void* user)
{
    if (fill == nullptr || width <= 0 || height <= 0)
        return false;
    if (width != g_frameW || height != g_frameH)
        g_bufferHolds = false;
    g_frameW = width;
    g_frameH = height;
    SDL_Surface* surface = nullptr;
    const PresentPath path = g_window != nullptr ? PathForWindow(width, height, surface) : PresentPath::Kept;
    if (path != g_path)
        g_bufferHolds = false;
    if (path == PresentPath::WindowSurface && surface == nullptr) {
        g_bufferHolds = false;
        return false;
    }
    const bool whole = !g_bufferHolds || changed == nullptr;
    const FrameRect area = AreaToWrite(width, height, changed, g_bufferHolds);
    // Nothing changed, and the window still shows the frame before.
    if (IsEmptyRect(area))
        return true;
    g_shownSerial.fetch_add(1);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_presentHook)
            g_presentHook(width, height, area);
    }
    bool shown = false;
    switch (path) {
    case PresentPath::Kept: shown = KeepFrame(width, height, area, fill, user); break;
    case PresentPath::WindowSurface: shown = PresentToWindowSurface(surface, width, height, area, whole, fill, user); break;
    case PresentPath::Renderer: shown = PresentThroughRenderer(width, height, area, fill, user); break;
    }
    g_path = path;
    g_bufferHolds = shown;
    return shown;
}

uint64_t ShownFrameSerial()
{
    return g_shownSerial.load();
}

void PresentFrame(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4)
        return;
    struct Source {
        const uint8_t* bytes;
        int pitchBytes;
    } source = {reinterpret_cast<const uint8_t*>(pixels), pitchBytes};
    PresentFrameWith(
        width, height, nullptr,
        [](uint32_t* out, int pitchPixels, const FrameRect& area, void* user) {
            const Source& s = *static_cast<const Source*>(user);
            for (int row = 0; row < area.height; ++row)
                std::memcpy(out + static_cast<ptrdiff_t>(row) * pitchPixels,
                            s.bytes + static_cast<ptrdiff_t>(area.y + row) * s.pitchBytes + static_cast<ptrdiff_t>(area.x) * 4,
                            static_cast<size_t>(area.width) * 4);
        },
        &source);
}

void SetEventSink(EventSink sink)
{
    g_sink.store(sink);
}

void PumpEvents()
{
    if (!g_started.load() || !g_startResult.load())
        return;
    if (g_quitSignal != 0) {
        g_quitSignal = 0;
        Event quit;
        quit.kind = Event::Quit;
        Deliver(quit);
    }
    // SDL_PollEvent stops at the end-of-poll marker that an earlier wait
    // left in the queue, so an event pushed behind it by another thread (a
    // wake) would stay for the next pump; taking the queue whole leaves
    // nothing behind.
    SDL_PumpEvents();
    SDL_Event sdl;
    while (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        Translate(sdl);
    PollPointerOutside();
}

bool WaitForEvent(int ms)
{
    if (!g_started.load() || !g_startResult.load())
        return false;
    return SDL_WaitEventTimeout(nullptr, std::max(ms, 0)) == 1;
}

void WakeEventWait()
{
    if (!g_started.load() || !g_startResult.load())
        return;
    // One wake event waiting is enough.
    if (g_wakePending.exchange(true))
        return;
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = g_wakeType.load();
    if (SDL_PushEvent(&e) != 1)
        g_wakePending.store(false);
}

void GetPointer(int& x, int& y)
{
    if (g_window != nullptr && !g_headless.load()) {
        if (SDL_GetMouseFocus() == g_window) {
            int wx = 0;
            int wy = 0;
            SDL_GetMouseState(&wx, &wy);
            WindowToClient(wx, wy, x, y);
            x += g_logical.x;
            y += g_logical.y;
        } else {
            SDL_GetGlobalMouseState(&x, &y);
        }
        return;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    x = g_pointerX;
    y = g_pointerY;
}

void WarpPointer(int x, int y)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_pointerX = x;
        g_pointerY = y;
    }
    if (g_window == nullptr || g_headless.load())
        return;
    int wx = 0;
    int wy = 0;
    ClientToWindow(x - g_logical.x, y - g_logical.y, wx, wy);
    SDL_WarpMouseInWindow(g_window, wx, wy);
}

void ShowPointer(bool show)
{
    if (g_started.load() && g_startResult.load() && !g_headless.load())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void ConfinePointer(bool confine, int left, int top, int right, int bottom)
{
    if (g_window == nullptr || g_headless.load())
        return;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    if (!confine) {
        SDL_SetWindowMouseRect(g_window, nullptr);
        return;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ClientToWindow(left - g_logical.x, top - g_logical.y, x0, y0);
    ClientToWindow(right - g_logical.x, bottom - g_logical.y, x1, y1);
    SDL_Rect r = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    SDL_SetWindowMouseRect(g_window, &r);
#else
    (void)left, (void)top, (void)right, (void)bottom;
    SDL_SetWindowGrab(g_window, confine ? SDL_TRUE : SDL_FALSE);
#endif
}

bool SetClipboardText(const char* text)
{
    if (g_started.load() && g_startResult.load() && !g_headless.load())
        return SDL_SetClipboardText(text ? text : "") == 0;
    // The dummy driver has no clipboard: keep the text here.
    std::lock_guard<std::mutex> guard(g_lock);
    g_clipboard = text ? text : "";
    return true;
}

const char* GetClipboardText()
{
    thread_local std::string answer;
    if (g_started.load() && g_startResult.load() && !g_headless.load()) {
        char* text = SDL_GetClipboardText();
        answer = text ? text : "";
        SDL_free(text);
        return answer.c_str();
    }
    std::lock_guard<std::mutex> guard(g_lock);
    answer = g_clipboard;
    return answer.c_str();
}

int ShowMessageBox(const char* text, const char* caption, unsigned style)
{
    enum { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };
    struct Choice {
        int id;
        const char* label;
    };
    std::vector<Choice> choices;
    switch (style & 0xFu) {
    case 1: choices = {{kOk, "OK"}, {kCancel, "Cancel"}}; break;
    case 2: choices = {{kAbort, "Abort"}, {kRetry, "Retry"}, {kIgnore, "Ignore"}}; break;
    case 3: choices = {{kYes, "Yes"}, {kNo, "No"}, {kCancel, "Cancel"}}; break;
    case 4: choices = {{kYes, "Yes"}, {kNo, "No"}}; break;
    case 5: choices = {{kRetry, "Retry"}, {kCancel, "Cancel"}}; break;
    default: choices = {{kOk, "OK"}}; break;
    }
    size_t defaultIndex = (style >> 8) & 0xFu;
    if (defaultIndex >= choices.size())
        defaultIndex = 0;
    if (!Start() || g_headless.load())
        return choices[defaultIndex].id;

    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        SDL_MessageBoxButtonData b;
        b.flags = 0;
        if (i == defaultIndex)
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choices[i].id == kCancel || (choices.size() == 1) || (choices.size() == 2 && choices[i].id == kNo))
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        b.buttonid = choices[i].id;
        b.text = choices[i].label;
        buttons.push_back(b);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0u) {
    case 0x10: flags = SDL_MESSAGEBOX_ERROR; break;
    case 0x30: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
#if SDL_VERSION_ATLEAST(2, 0, 12)
    flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
    SDL_MessageBoxData data;
    std::memset(&data, 0, sizeof(data));
    data.flags = flags;
    data.window = g_window;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    // The box's own process ends with the program, should the program be
    // killed while it waits for the answer.
    TiedChildren tied;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
        return choices[defaultIndex].id;
    return pressed;
}

bool OpenAudio(int frequency, int channels, AudioMixFn mix, void* user)
{
    if (!Start() || mix == nullptr || frequency <= 0 || channels <= 0 || channels > 8)
        return false;
    CloseAudio();
    g_mix = mix;
    g_mixUser = user;
    g_audioChannels = channels;
    PauseAudio(false);
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof(want));
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    // About 20 ms a callback, a power of two.
    Uint16 samples = 256;
    while (samples < 4096 && samples * 50 < frequency)
        samples = static_cast<Uint16>(samples * 2);
    want.samples = samples;
    want.callback = &AudioCallback;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        g_mix = nullptr;
        g_mixUser = nullptr;
        return false;
    }
    g_audioDevice.store(device);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void CloseAudio()
{
    SDL_AudioDeviceID device = g_audioDevice.exchange(0);
    if (device != 0) {
        ReleaseParkedCallback(+1);
        SDL_CloseAudioDevice(device); // waits for a running callback
        ReleaseParkedCallback(-1);
    }
    g_mix = nullptr;
    g_mixUser = nullptr;
}

void PauseAudio(bool pause)
{
    {
        std::lock_guard<std::mutex> guard(g_parkLock);
        if (g_audioPaused == pause)
            return;
        g_audioPaused = pause;
    }
    g_parkWake.notify_all();
}

void LockAudio()
{
    if (SDL_AudioDeviceID device = g_audioDevice.load()) {
        ReleaseParkedCallback(+1);
        SDL_LockAudioDevice(device);
        ReleaseParkedCallback(-1);
    }
}

void UnlockAudio()
{
    if (SDL_AudioDeviceID device = g_audioDevice.load())
        SDL_UnlockAudioDevice(device);
}

} // namespace backend

namespace testhooks {

void SetDesktopDepth(int bitsPerPixel)
{
    backend::g_desktopDepth.store(bitsPerPixel);
}

void SetDesktopSize(int width, int height)
{
    backend::g_desktopWidth.store(width);
    backend::g_desktopHeight.store(height);
}

void SetPresentHook(std::function<void(int width, int height, const backend::FrameRect& area)> hook)
{
    std::lock_guard<std::mutex> guard(backend::g_lock);
    backend::g_presentHook = std::move(hook);
}

Frame CapturedFrame()
{
    std::lock_guard<std::mutex> guard(backend::g_lock);
    return backend::g_captured;
}

bool AudioPaused()
{
    std::lock_guard<std::mutex> guard(backend::g_parkLock);
    return backend::g_audioPaused;
}

bool WaitUntilAudioParked()
{
    std::unique_lock<std::mutex> lock(backend::g_parkLock);
    backend::g_parkWake.wait(lock, [] { return backend::ParkedLocked() || backend::g_audioDevice.load() == 0; });
    return backend::ParkedLocked();
}

bool WaitForAudioCallback()
{
    std::unique_lock<std::mutex> lock(backend::g_parkLock);
    const uint64_t before = backend::g_callbacksRun;
    backend::g_parkWake.wait(lock, [before] {
        return backend::g_callbacksRun != before || backend::ParkedLocked() || backend::g_audioDevice.load() == 0;
    });
    return backend::g_callbacksRun != before;
}

} // namespace testhooks
