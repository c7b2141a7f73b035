// The main window: class registration, creation, the devices on it, the
// window procedure, the close query and the two restarts (full screen <->
// window, and after the desktop's depth changed). All of it runs on the main
// thread; the inactive flag keeps the tick away from the screens meanwhile,
// the re-creating flag keeps the rebuild's own messages from acting.
#include "frame/Dravek.h"

#include "frame/DkEngineScreen.h"

#include <vector>

namespace {

constexpr LPCSTR WindowClassName = "DravekClass";
constexpr UINT PrivateMessage0x402 = 0x402;

// The restart paths go by this test: 8 bits, for example, fails it and brings up the video mode
// error text.
bool IsSupportedDepth(int depth)
{
    return depth == 16 || depth == 24 || depth == 32;
}

} // namespace

// Bits per pixel are the colour planes times the bits in each plane: 1 plane of 32 bits gives 32,
// 4 planes of 1 bit give 4. The null window asks for the whole screen, so this also works while
// the program has no window.
int GetDesktopBitDepth()
{
    HDC hdc = GetDC(nullptr);
    int depth = GetDeviceCaps(hdc, PLANES) * GetDeviceCaps(hdc, BITSPIXEL);
    ReleaseDC(nullptr, hdc);
    return depth;
}

LRESULT DravekWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (g_pDravek == nullptr)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return g_pDravek->WindowProc(hWnd, uMsg, wParam, lParam);
}

// The order matters: the class must be registered before a window can use it, and the version
// strings are read before CreateMainWindow, which takes its title from m_productName. The options
// are read only once the window and its devices are up.
BOOL CDravek::InitApplication(HINSTANCE hInstance, int)
{
    CString iconName = GetIconResourceName();

    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DravekWindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = iconName.IsEmpty() ? nullptr : LoadIconA(hInstance, (LPCSTR)iconName);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = WindowClassName;
    if (!RegisterClassA(&wc))
        return 0;

    m_hInstance = hInstance;
    ReadVersionInfo(hInstance);

    BOOL created = CreateMainWindow();
    if (created)
        ReadOptions();
    return created;
}

void CDravek::ReadVersionInfo(HINSTANCE)
{
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    DWORD handle = 0;
    // A size of 0 means there is no version resource. The three strings then keep what they held,
    // while a name missing from an existing resource empties its string.
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path, handle, size, block.data()))
        return;

    // pText points into block, so the text has to be taken into the CString before block goes out
    // of scope.
    auto query = [&](LPCSTR name, CString& value) {
        LPVOID pText = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), name, &pText, &length) && pText != nullptr && length > 0)
            value = static_cast<LPCSTR>(pText);
        else
            value.Empty();
    };
    // The lookup names one language and code page. A resource that holds its strings under another
    // pair leaves all three empty.
    query("\\StringFileInfo\\040904B0\\PrivateBuild", m_privateBuild);
    query("\\StringFileInfo\\040904B0\\ProductVersion", m_productVersion);
    query("\\StringFileInfo\\040904B0\\ProductName", m_productName);
}

// Used for the first start and again by RestartVideo, so it must work from the stored position and
// mode alone. A failure can leave a window attached when only the devices failed.
BOOL CDravek::CreateMainWindow()
{
    // A stored position that would put the picture past the desktop's edge is centred. With a
    // desktop 1024 wide and a ScreenWidth of 640, 0 to 383 is kept and anything else becomes 192.
    if (m_windowX < 0 || m_windowX >= m_desktopWidth - ScreenWidth)
        m_windowX = (m_desktopWidth - ScreenWidth) / 2;
    if (m_windowY < 0 || m_windowY >= m_desktopHeight - ScreenHeight)
        m_windowY = (m_desktopHeight - ScreenHeight) / 2;

    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, WindowClassName, (LPCSTR)m_productName,
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU, m_windowX, m_windowY,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                m_hInstance, nullptr);

    // On the NT family the program keeps to the first processor when the
    // system offers the affinity call; this platform offers none.
    if (m_platformId == VER_PLATFORM_WIN32_NT) {
        HMODULE hKernel = GetModuleHandleA("Kernel32");
        if (hKernel != nullptr && GetProcAddress(hKernel, "SetProcessAffinityMask") != nullptr) {
            // Never found here: no process affinity to restrict.
        }
    }

    if (hWnd == nullptr)
        return 0;
    // Must come before StartDevices, which fetches the sound's window handle from m_mainWindow.
    m_mainWindow.Attach(hWnd);
    if (!StartDevices(hWnd))
        return 0;
    UpdateWindow(hWnd);
    ShowCursor(FALSE);
    return 1;
}

// The sound is started only on a working display, and the display alone decides the result.
BOOL CDravek::StartDevices(HWND hWnd)
{
    BOOL started = m_display.StartDirectDraw(hWnd, m_fullScreen);
    if (started)
        m_audioMixer.StartUp(m_mainWindow.GetSafeHwnd(), 12, GetSoundChannelCount());
    return started;
}

void CDravek::StopDevices()
{
    m_audioMixer.ShutDown();
    m_display.ReleaseDirectDraw();
}

BOOL CDravek::RestartSound()
{
    m_audioMixer.GetCurrentSong();
    m_audioMixer.StopMusic(TRUE);
    // Read before the mixer shuts down and set again at the end, once the new start and the
    // volumes are in place.
    int environment = m_audioMixer.GetReverbEnvironment();
    m_audioMixer.ShutDown();
    m_audioMixer.StartUp(m_mainWindow.GetSafeHwnd(), 12, GetSoundChannelCount());
    ApplyVolumeSettings();
    m_audioMixer.SetReverbEnvironment(environment);
    return TRUE;
}

LRESULT CDravek::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A registered message gets its number at run time, so it cannot be a case label. The test for
    // 0 keeps a failed registration from matching WM_NULL. Answering 1 cancels AutoPlay.
    if (m_queryCancelAutoPlayMessage != 0 && uMsg == m_queryCancelAutoPlayMessage)
        return 1;

    switch (uMsg) {
    case WM_ACTIVATEAPP: {
        // A rebuild destroys and creates windows, which sends activation messages of its own.
        // RestartVideo calls OnDeactivate and OnActivate itself, so acting here would run them
        // twice.
        if (m_recreating.load() || m_shuttingDown.load())
            return 0;
        ShowCursor(FALSE);
        CEngineScreen* pScreen = m_pCurrentScreen.load();
        if (wParam) {
            // The first window is created before StartEngines selects a screen, so an activation
            // can arrive with no current screen.
            if (pScreen != nullptr && pScreen->m_videoMode != nullptr) {
                m_recreating.store(1);
                pScreen->m_videoMode->RestoreSurfaces();
                m_recreating.store(0);
                // RenderFrame uses the same precedence: disc prompt, then progress, then the
                // screen. Whichever of them owns the picture is the one told to redraw.
                if (m_dimm.m_discPromptShowing.load())
                    SetDiscPromptRedraw(1);
                else if (m_progressStatus.m_showing)
                    SetProgressRedraw(1);
                else
                    pScreen->OnActivate();
                m_activatedOnce.store(1);
                FlushInputState();
            }
        } else {
            // Set before OnDeactivate, so that RenderFrame already stops short of the screen when
            // it lets go.
            m_inactive.store(1);
            if (pScreen != nullptr)
                pScreen->OnDeactivate();
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_SETCURSOR:
        // In a window the pointer is hidden only over the client area, and only while a window of
        // this thread has the focus. Returning 1 keeps the default handling from setting a cursor
        // again.
        if (m_fullScreen || (LOWORD(lParam) == HTCLIENT && GetFocus() != nullptr)) {
            SetCursor(nullptr);
            return 1;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_KEYDOWN:
        m_capsLockState = GetKeyState(VK_CAPITAL);
        if (wParam == static_cast<WPARAM>(VK_F10))
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F10))
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_SYSKEYUP:
        // The default handling of a released Alt or F10 enters the menu loop, which would hold up
        // the run loop and its drawing.
        if (wParam == static_cast<WPARAM>(VK_MENU) || wParam == static_cast<WPARAM>(VK_F10))
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    // Swallowing this also keeps Alt+Space from opening the system menu. Alt+F4 is handled from
    // WM_SYSKEYDOWN and still closes.
    case WM_SYSCHAR:
    case PrivateMessage0x402:
        return 0;
    case WM_DISPLAYCHANGE:
        OnDisplayChange();
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_DESTROY:
        // RestartVideo destroys its old window too; without this test, switching modes would end
        // the program.
        if (!m_recreating.load())
            ShutDown(-1, nullptr, nullptr);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_MOVE:
    case WM_SIZE:
        if (m_fullScreen) {
            SetRect(&m_clientRect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        } else {
            // The client corners are turned into screen coordinates: a 640x480 client area at
            // 100,50 gives 100,50 to 740,530. The hWnd parameter is used because these messages
            // also arrive during creation, before m_mainWindow is attached.
            RECT client = {};
            GetClientRect(hWnd, &client);
            POINT topLeft = {client.left, client.top};
            POINT bottomRight = {client.right, client.bottom};
            ClientToScreen(hWnd, &topLeft);
            ClientToScreen(hWnd, &bottomRight);
            SetRect(&m_clientRect, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_KILLFOCUS:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    case WM_PAINT:
        // BeginPaint and EndPaint mark the area as painted. Otherwise WM_PAINT would keep coming,
        // and the run loop, which draws only when no message waits, would never reach
        // DrawDueFrame.
        if (GetUpdateRect(hWnd, nullptr, FALSE)) {
            PAINTSTRUCT paint = {};
            BeginPaint(hWnd, &paint);
            EndPaint(hWnd, &paint);
        }
        return 1;
    // Claims the background is erased, so the class's black brush is not painted over the picture.
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        // While the disc prompt shows, closing cancels the prompt and not the program.
        if (m_dimm.m_discPromptShowing.load()) {
            m_dimm.m_promptCancel.store(1);
            return 0;
        }
        if (!m_progressStatus.m_showing) {
            int answer = QueryClose();
            if (answer == IDYES || answer == IDOK) {
                // The handle is fetched again because QueryClose may have replaced the window,
                // leaving hWnd stale. It is null if a failed restart has already shut the program
                // down. Otherwise WM_DESTROY leads on to ShutDown.
                HWND hMain = m_mainWindow.GetSafeHwnd();
                if (hMain != nullptr)
                    DestroyWindow(hMain);
            }
        }
        return 0;
    case WM_QUERYENDSESSION:
        if (m_dimm.m_discPromptShowing.load())
            return 1;
        if (m_progressStatus.m_showing)
            return 0;
        return QueryClose() == IDYES ? 1 : 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

int CDravek::QueryClose()
{
    CString text = GetCloseQueryText();
    UINT style = GetCloseQueryStyle();
    // This answer stands when RestartVideo fails, since the program has then already been shut
    // down.
    int answer = IDYES;

    if (m_fullScreen) {
        // The box cannot show over the exclusive full screen: go to a window
        // first, and back again when the user stays.
        if (RestartVideo()) {
            m_inactive.store(1);
            answer = MessageBoxA(m_mainWindow.GetSafeHwnd(), (LPCSTR)text, (LPCSTR)m_productName, style);
            FlushInputState();
            if (answer == IDNO || answer == IDCANCEL)
                RestartVideo();
        }
    } else {
        m_inactive.store(1);
        answer = MessageBoxA(m_mainWindow.GetSafeHwnd(), (LPCSTR)text, (LPCSTR)m_productName, style);
        FlushInputState();
    }
    return answer;
}

namespace {

// The window's top-left corner, when there is a window.
void StoreWindowPosition(HWND hWnd, LONG& x, LONG& y)
{
    RECT rect;
    if (hWnd != nullptr && GetWindowRect(hWnd, &rect)) {
        x = rect.left;
        y = rect.top;
    }
}

} // namespace

// Switches between full screen and window by tearing down devices and window and building them
// again. TRUE means that the program has a working window, not that the mode changed: a refused or
// unsupported switch rebuilds the old mode. FALSE comes only after ShutDown.
BOOL CDravek::RestartVideo()
{
    if (!m_fullScreen)
        StoreWindowPosition(m_mainWindow.GetSafeHwnd(), m_windowX, m_windowY);

    m_recreating.store(1);
    m_inactive.store(1);
    CEngineScreen* pScreen = m_pCurrentScreen.load();
    if (pScreen != nullptr)
        pScreen->OnDeactivate();

    // Song and display mode are noted before StopDevices, to be given back to the restarted
    // devices.
    int song = m_audioMixer.GetCurrentSong();
    m_audioMixer.StopMusic(TRUE);
    CDisplayMode* pMode = m_display.GetCurrentDisplayMode();

    StopDevices();
    // Detached first, so m_mainWindow holds no handle while the old window is being destroyed.
    HWND hOld = m_mainWindow.Detach();
    if (hOld != nullptr)
        DestroyWindow(hOld);

    int depth = GetDesktopBitDepth();
    if (IsSupportedDepth(depth)) {
        // Going to full screen needs no question, nor does going to a 16-bit desktop. At 24 or 32
        // bits the user decides, and the box has no owner because no window exists here.
        if (!m_fullScreen || depth == 16) {
            ToggleFullScreen();
        } else {
            CString text = GetDepthQueryText();
            if (MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_YESNO) == IDYES)
                ToggleFullScreen();
        }
    } else {
        CString text = GetVideoModeErrorText();
        MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_OK);
    }

    m_display.SetCurrentDisplayMode(pMode);
    if (!CreateMainWindow()) {
        ShutDown(-1, nullptr, nullptr);
        return FALSE;
    }

    ApplyVolumeSettings();
    m_audioMixer.StartSong(song, 1);
    if (m_dimm.m_discPromptShowing.load())
        SetDiscPromptRedraw(1);
    else if (m_progressStatus.m_showing)
        SetProgressRedraw(1);
    else if (pScreen != nullptr)
        pScreen->OnActivate();

    FlushInputState();
    // Cleared last, so that activation messages handled during the rebuild are still ignored.
    m_recreating.store(0);
    return TRUE;
}

// Restarts the devices on the existing window, unlike RestartVideo. Full screen is left alone. An
// unsupported depth only brings up a message; whether the program goes on is decided by
// StartDevices.
void CDravek::OnDisplayChange()
{
    if (m_fullScreen)
        return;

    StoreWindowPosition(m_mainWindow.GetSafeHwnd(), m_windowX, m_windowY);
    m_recreating.store(1);
    m_inactive.store(1);
    CEngineScreen* pScreen = m_pCurrentScreen.load();
    if (pScreen != nullptr)
        pScreen->OnDeactivate();
    int song = m_audioMixer.GetCurrentSong();
    m_audioMixer.StopMusic(TRUE);
    CDisplayMode* pMode = m_display.GetCurrentDisplayMode();
    StopDevices();

    int depth = GetDesktopBitDepth();
    if (!IsSupportedDepth(depth)) {
        CString text = GetVideoModeErrorText();
        MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_OK);
    } else if (depth != 16) {
        CString text = GetDepthWarningText();
        MessageBoxA(nullptr, (LPCSTR)text, (LPCSTR)m_productName, MB_OK);
    }

    m_display.SetCurrentDisplayMode(pMode);
    if (!StartDevices(m_mainWindow.GetSafeHwnd())) {
        ShutDown(-1, nullptr, nullptr);
        return;
    }

    ApplyVolumeSettings();
    m_audioMixer.StartSong(song, 1);
    if (m_dimm.m_discPromptShowing.load())
        SetDiscPromptRedraw(1);
    else if (m_progressStatus.m_showing)
        SetProgressRedraw(1);
    else if (pScreen != nullptr)
        pScreen->OnActivate();
    FlushInputState();
    m_recreating.store(0);
}
