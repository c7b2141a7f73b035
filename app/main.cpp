// The program entry: main() hands over to WinMain() with the arguments as one
// command line, as the program was started on its original platform.
//
// Until the engine's frame takes over, WinMain opens the program's window,
// shows a plain test picture in it for a moment and closes it again, so that
// one can see the window, the event pump and the presentation work.
#include "backend/Backend.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

LRESULT DemoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_ESCAPE))
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// A colour gradient that drifts with the frame number.
void DrawTestFrame(std::vector<uint32_t>& pixels, int width, int height, int frame)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t r = static_cast<uint32_t>((x + frame * 2) * 255 / width) & 0xFF;
            uint32_t g = static_cast<uint32_t>(y * 255 / height) & 0xFF;
            uint32_t b = static_cast<uint32_t>(255 - ((x + y + frame) * 255 / (width + height))) & 0xFF;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = (r << 16) | (g << 8) | b;
        }
}

// An argument with blanks (or none at all) is quoted, as the original
// system's command line would hold it.
std::string JoinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        std::string arg = argv[i];
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

char g_instanceToken;

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    if (!backend::Start())
        return 1;

    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &DemoWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VesharnClass";
    if (RegisterClassA(&wc) == 0) {
        backend::Stop();
        return 1;
    }

    const int width = 640;
    const int height = 480;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Vesharn", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                nullptr);
    if (hwnd == nullptr) {
        UnregisterClassA(wc.lpszClassName, instance);
        backend::Stop();
        return 1;
    }
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);

    // About two seconds on a display; a few frames on the dummy driver.
    const bool headless = backend::IsHeadless();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(headless ? 0 : 2000);
    const int minimumFrames = headless ? 5 : 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    int exitCode = 0;
    bool running = true;
    for (int frameNumber = 0; running && (frameNumber < minimumFrames || std::chrono::steady_clock::now() < until);
         ++frameNumber) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                exitCode = static_cast<int>(msg.wParam);
                running = false;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!running)
            break;
        DrawTestFrame(pixels, width, height, frameNumber);
        backend::PresentFrame(pixels.data(), width, height, width * 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }

    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    UnregisterClassA(wc.lpszClassName, instance);
    backend::Stop();
    return exitCode;
}

int main(int argc, char** argv)
{
    std::string commandLine = JoinCommandLine(argc, argv);
    return WinMain(reinterpret_cast<HINSTANCE>(&g_instanceToken), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
