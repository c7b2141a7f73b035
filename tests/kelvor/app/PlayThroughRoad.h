// The demo played through headless, by input alone, on the real application
// object: a fresh demo data set in a folder of its own (entered), the game's
// CKelvorDravek made and initialised as the program does, and its run loop's
// start-up (BeginRun) without the frame timer. From then on the road is the
// frame timer and the run loop: each tick moves the stopped clock on by one
// frame period, runs the timer's tick (FrameTimerCallback), dispatches the
// window's messages and draws the due frame, all on the calling thread. The
// worker threads run as in the program.
//
// The demo's settings ask for a window; the desktop is 1920 x 1080 (the
// window with its caption fits) and 32 bits deep, so the start-up asks
// whether to play in that depth and is answered yes. The disc
// checks see a roomy drive, and a wait for a drawn frame (a Sleep on any
// thread) ends at once. The dice are seeded with a fixed number once the
// start menu has shown, so that every run rolls alike.
//
// Keys and the pointer are injected through the platform's input; screen
// points are the game screen's (0..1279, 0..799), which the road turns into
// desktop points through the window's client rectangle. Each captured frame
// can be kept as a 24-bit bitmap "NN-step.bmp" in the artefact folder (by
// default VESHARN_ARTEFACT_DIR, which the build defines for the programs
// that keep artefacts; none is kept without one).
//
// Header only and free of any test framework: the play-through test and its
// benchmark share it. The steps of the road (RoadStart.h and its siblings)
// drive it.
#pragma once

#include "kelvor/DemoRunHooks.h"

#include "app/CKelvorDravek.h"
#include "app/WinMain.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include "backend/TestHooks.h"
#include "crt/Crt.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoDataSet.h"
#include "fixtures/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include <system_error>
#include <utility>
#include <vector>

namespace playthrough {

// A point as the steps' messages write it: "(x, y)".
inline std::string At(const POINT& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// A resource name as text.
inline std::string NameOf(const CResourceName& name)
{
    return static_cast<LPCSTR>(name.GetString());
}

// Where the captured frames are kept unless a road is given another folder.
inline std::string DefaultArtefactFolder()
{
#ifdef VESHARN_ARTEFACT_DIR
    return VESHARN_ARTEFACT_DIR;
#else
    return std::string();
#endif
}

// The folder a test of a program with several tests keeps its frames in:
// the program's artefact folder's subfolder of the test's name, so that no
// test's road clears the frames another test kept. Empty (none kept) when
// the program keeps no artefacts.
inline std::string TestArtefactFolder(const std::string& test)
{
    const std::string folder = DefaultArtefactFolder();
    return folder.empty() ? folder : folder + "/" + test;
}

class Road {
public:
    // The hand clock starts here (any value: nothing reads the date).
    static constexpr DWORD kClockStart = 1000000;
    // The dice's seed once the start menu has shown.
    static constexpr unsigned int kSeed = 1;
    // The start menu shows within this many ticks of the start-up.
    static constexpr int kMostStartTicks = 100;
    // The desktop the road runs on: 32 bits deep, which the start-up asks
    // about in a window, and large enough for the captioned window whose
    // client area is the whole game screen.
    static constexpr int kDesktopDepth = 32;
    static constexpr int kDesktopWidth = 1920;
    static constexpr int kDesktopHeight = 1080;
    // Screen switches and pop-ups follow an input within a few ticks.
    static constexpr int kMostSwitchTicks = 10;
    // A walk to a clicked point of open ground ends within this many ticks,
    // this near the point.
    static constexpr int kMostWalkTicks = 600;
    static constexpr int32_t kArrived = 16;

    explicit Road(std::string artefactFolder = DefaultArtefactFolder()) : m_artefacts(std::move(artefactFolder)) {}
    ~Road() { Stop(); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Writes the demo data set into a fresh folder (entered), starts the
    // real application on it and returns once the start menu is current;
    // false with the reason in error otherwise.
    bool Start(std::string& error)
    {
        if (m_app != nullptr) {
            error = "the road has started already";
            return false;
        }
        platform::ResetInputState();
        platform::FlushMessageQueue();
        testhooks::TakeShownBoxes();
        ClearArtefacts();
        m_dir = std::make_unique<fixtures::TempFolder>(/*enter=*/true);
        if (!fixtures::DemoDataSet::Write(m_dir->Path())) {
            error = "the demo data set could not be written into " + m_dir->Path();
            return false;
        }
        testhooks::SetClock(kClockStart);
        testhooks::SetDesktopDepth(kDesktopDepth);
        testhooks::SetDesktopSize(kDesktopWidth, kDesktopHeight);
        RegisterProgramVersion();

        m_app = std::make_unique<CKelvorDravek>();
        m_app->Init(nullptr);
        if (m_app->m_pScreenStart == nullptr || m_app->m_pVtxGame == nullptr) {
            error = "Init made no start screen or no game";
            return false;
        }
        demorun::UseRoomyDrive(*m_app);
        demorun::AnswerFrameWaits(m_app.get());

        testhooks::QueueMessageBoxAnswer(IDYES);
        char commandLine[] = "";
        m_begun = m_app->BeginRun(nullptr, commandLine, SW_SHOWNORMAL, FALSE) != FALSE;
        if (!m_begun) {
            error = "the start-up ended the run";
            return false;
        }
        m_window = m_app->m_mainWindow.GetSafeHwnd();
        const auto boxes = testhooks::TakeShownBoxes();
        if (boxes.size() != 1 || boxes[0].text != static_cast<LPCSTR>(m_app->GetDepthQueryText())) {
            error = "the start-up did not ask once about the desktop's depth (" + std::to_string(boxes.size()) +
                    " boxes)";
            return false;
        }
        // The pointer rests in the middle of the window, away from the edges
        // that scroll the view.
        testhooks::InjectPointer(m_app->m_clientRect.left + ScreenWidth / 2,
                                 m_app->m_clientRect.top + ScreenHeight / 2);
        CVtxScreenStart* pStart = m_app->m_pScreenStart;
        if (!TickUntil([&] { return Current() == pStart && pStart->m_firstShowingPending == 0; },
                       kMostStartTicks)) {
            error = "the start menu did not show within " + std::to_string(kMostStartTicks) + " ticks";
            return false;
        }
        crt::srand(kSeed);
        return true;
    }

    // The program's own ending: the window destroyed as an answered close
    // query does (which shuts the frame down), the quit message taken, the
    // run loop's end, then the application, the hooks and the folder.
    void Stop()
    {
        if (m_app != nullptr) {
            if (m_window != nullptr && IsWindow(m_window))
                DestroyWindow(m_window);
            m_window = nullptr;
            PumpMessages();
            if (m_begun)
                m_app->EndRun();
            m_begun = false;
            m_app.reset();
            // The frame registers its window class for the process, as a
            // program does; the next road registers it anew.
            UnregisterClassA("DravekClass", nullptr);
        }
        testhooks::SetSleepHook(nullptr);
        testhooks::ReleaseClock();
        testhooks::SetDesktopSize(0, 0);
        testhooks::SetDesktopDepth(0);
        platform::FlushMessageQueue();
        platform::ResetInputState();
        testhooks::TakeShownBoxes();
        m_dir.reset();
    }

    CKelvorDravek& App() { return *m_app; }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    // The folder the demo runs in.
    const std::string& Folder() const { return m_dir->Path(); }

    // One tick of the frame: the clock one frame period on, the timer's tick,
    // the window's messages, the due frame drawn.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            testhooks::AdvanceClock(GetFramePeriod(g_dwFrameRate));
            FrameTimerCallback(0, 0, 0, 0, 0);
            PumpMessages();
            m_app->DrawDueFrame();
            ++m_ticks;
        }
    }
    // Ticks until done() holds, at most that many; done()'s last answer.
    template <class F> bool TickUntil(F done, int most)
    {
        for (int i = 0; i < most; ++i) {
            if (done())
                return true;
            Tick();
        }
        return done();
    }

    // A key pressed for one tick, then let go for one.
    void PressKey(int vk)
    {
        testhooks::InjectKey(vk, true);
        Tick();
        testhooks::InjectKey(vk, false);
        Tick();
    }
    // The pointer moved to a screen point, then a click of the button there,
    // slower than a double click after the last one.
    void ClickAt(int x, int y, int button = VK_LBUTTON)
    {
        Tick(static_cast<int>(m_app->m_doubleClickInterval));
        PressAt(x, y, button);
    }
    // The pointer moved to a screen point for a tick, and a click of the
    // button there.
    void PressAt(int x, int y, int button)
    {
        MovePointer(x, y);
        testhooks::InjectKey(button, true);
        Tick();
        testhooks::InjectKey(button, false);
        Tick();
    }
    // The pointer moved to a screen point, for one tick.
    void MovePointer(int x, int y)
    {
        testhooks::InjectPointer(m_app->m_clientRect.left + x, m_app->m_clientRect.top + y);
        Tick();
    }
    // A left click on the middle of a control; false when the panel or the
    // control is missing.
    bool ClickControl(CUIManager& manager, uint32_t panel, uint32_t id)
    {
        RECT rect{};
        if (!ControlRect(manager, panel, id, rect))
            return false;
        ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return true;
    }
    // A control's rectangle on the screen; false when it is missing.
    static bool ControlRect(CUIManager& manager, uint32_t panel, uint32_t id, RECT& rect)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(panel);
        CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(id) : nullptr;
        if (pControl == nullptr)
            return false;
        const int32_t left = pPanel->m_nX + pControl->m_nX;
        const int32_t top = pPanel->m_nY + pControl->m_nY;
        SetRect(&rect, left, top, left + pControl->GetWidth(), top + pControl->GetHeight());
        return true;
    }
    // A panel's rectangle on the screen; false when it is missing.
    static bool PanelRect(CUIManager& manager, uint32_t panel, RECT& rect)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(panel);
        if (pPanel == nullptr)
            return false;
        SetRect(&rect, pPanel->m_nX, pPanel->m_nY, pPanel->m_nX + pPanel->GetWidth(),
                pPanel->m_nY + pPanel->GetHeight());
        return true;
    }

    // The visible area, or null.
    CGameArea* Visible() { return Game().GetVisibleArea(); }
    // A point of the visible area on the screen.
    POINT OnScreen(int32_t areaX, int32_t areaY)
    {
        CGameArea* pArea = Visible();
        if (pArea == nullptr)
            return {-1, -1};
        const RECT view = pArea->viewport.viewRect;
        return {areaX - pArea->viewport.viewX + view.left, areaY - pArea->viewport.viewY + view.top};
    }
    // The view's rectangle on the screen (empty without a visible area).
    RECT ViewRect()
    {
        CGameArea* pArea = Visible();
        return pArea != nullptr ? pArea->viewport.viewRect : RECT{0, 0, 0, 0};
    }
    // Party member n (in party order), or null.
    CGameSprite* Member(int n = 0)
    {
        if (n < 0 || n >= Game().m_partyCount)
            return nullptr;
        return Creature(Game().m_partyIds[n]);
    }
    // The visible area's creature whose script name or resource name is the
    // given one (case ignored), or null.
    CGameSprite* AreaCreature(const char* name)
    {
        return FindInVisible<CGameSprite>([&](CGameSprite& creature) {
            return strcasecmp(creature.GetScriptName(), name) == 0 ||
                   strcasecmp(NameOf(creature.m_resRef).c_str(), name) == 0;
        });
    }
    // The visible area's object of type T whose script name is the given one
    // (case ignored), or null.
    template <class T> T* AreaObject(const char* scriptName)
    {
        return FindInVisible<T>([&](T& object) { return strcasecmp(object.GetScriptName(), scriptName) == 0; });
    }
    // The visible area's first object of type T for which match holds, or
    // null.
    template <class T, class F> T* FindInVisible(F match)
    {
        CGameArea* pArea = Visible();
        if (pArea == nullptr)
            return nullptr;
        for (int32_t id : ObjectIds(*pArea))
            if (T* pObject = ObjectAs<T>(id); pObject != nullptr && match(*pObject))
                return pObject;
        return nullptr;
    }
    // The ids of an area's objects: its front, sorted and back lists.
    static std::vector<int32_t> ObjectIds(CGameArea& area)
    {
        std::vector<int32_t> ids;
        for (CPtrList* pList : {&area.objectsFront, &area.objectsSorted, &area.objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
                ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos))));
        return ids;
    }
    // The object of an id, or null.
    CGameObject* Object(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Game().m_objectRegistry.ReleaseShareFast(id);
        return pObject;
    }
    // The object of an id if it is a T, or null.
    template <class T> T* ObjectAs(int32_t id) { return dynamic_cast<T*>(Object(id)); }
    // The creature of an object id, or null.
    CGameSprite* Creature(int32_t id) { return ObjectAs<CGameSprite>(id); }

    // A left click on a creature's body (a quarter of a member's height
    // above its feet), which must lie in the view: it selects a party
    // member, and is an order (talk, attack, cast) at another creature; ""
    // or what went wrong, with what names the creature.
    std::string ClickCreature(CGameSprite& creature, const std::string& what)
    {
        return ClickInView(POINT{creature.m_pos.x, creature.m_pos.y - fixtures::DemoArea::PartyMemberFrameHeight / 4},
                           what);
    }
    // The protagonist (the first member) on the world screen, selected by a
    // click on its body when it is not; "" or what went wrong.
    std::string SelectProtagonist(CGameSprite*& pHero)
    {
        pHero = Member();
        if (pHero == nullptr)
            return "there is no protagonist";
        if (Current() != m_app->m_pScreenWorld)
            return "the world screen is not current";
        if (!pHero->m_selected) {
            if (std::string error = ClickCreature(*pHero, "the protagonist"); !error.empty())
                return error;
            if (!pHero->m_selected)
                return "a click on the protagonist did not select it";
        }
        return "";
    }
    // A left click on an area point, which must lie in the view; "" or
    // what went wrong, with what names the point.
    //
    // A person aims at the point where it is drawn when the button goes
    // down: while the view still scrolls (as it does after a dialogue, back
    // from the speaker to where it stood before the talk) a point aimed at
    // before would lie elsewhere in the area by then. So the view is let come
    // to rest first (at most kMostViewSettleTicks), and the point is aimed at
    // then.
    static constexpr int kMostViewSettleTicks = 120;
    std::string ClickInView(POINT areaPoint, const std::string& what)
    {
        Tick(static_cast<int>(m_app->m_doubleClickInterval));
        WaitForViewToRest();
        const POINT at = OnScreen(areaPoint.x, areaPoint.y);
        const RECT view = ViewRect();
        if (!PtInRect(&view, at))
            return what + " at " + At(areaPoint) + " is not in the view (on the screen at " + At(at) + ")";
        PressAt(at.x, at.y, VK_LBUTTON);
        return "";
    }
    // Ticks until the visible area's view stands where it stood a tick
    // before (at most kMostViewSettleTicks).
    void WaitForViewToRest()
    {
        const auto where = [&] {
            CGameArea* pArea = Visible();
            return pArea != nullptr ? POINT{pArea->viewport.viewX, pArea->viewport.viewY} : POINT{-1, -1};
        };
        for (int i = 0; i < kMostViewSettleTicks; ++i) {
            const POINT before = where();
            Tick();
            const POINT after = where();
            if (after.x == before.x && after.y == before.y)
                return;
        }
    }
    // A click on a point of open ground, which sends the selected
    // protagonist there, then ticks until it stands within kArrived of it;
    // "" or what went wrong.
    std::string WalkTo(POINT to)
    {
        CGameSprite* pHero = Member();
        if (pHero == nullptr)
            return "there is no protagonist";
        if (std::string error = ClickInView(to, "the walk's point"); !error.empty())
            return error;
        const auto near = [&] {
            return std::abs(pHero->m_pos.x - to.x) <= kArrived && std::abs(pHero->m_pos.y - to.y) <= kArrived;
        };
        if (!TickUntil(near, kMostWalkTicks))
            return "the protagonist stands at " + At(pHero->m_pos) + " after " + std::to_string(kMostWalkTicks) +
                   " ticks, not near " + At(to);
        return "";
    }

    // Whether the last presented frame is drawn in the rectangle (clipped to
    // the frame): more than one colour there.
    static bool Drawn(RECT rect)
    {
        const testhooks::Frame frame = testhooks::CapturedFrame();
        return Colours(frame, rect) > 1;
    }
    // The number of colours of a frame's rectangle (clipped), at most two
    // counted.
    static int Colours(const testhooks::Frame& frame, RECT rect)
    {
        const int32_t left = std::max<int32_t>(rect.left, 0);
        const int32_t top = std::max<int32_t>(rect.top, 0);
        const int32_t right = std::min<int32_t>(rect.right, frame.width);
        const int32_t bottom = std::min<int32_t>(rect.bottom, frame.height);
        bool first = true;
        uint32_t colour = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t pixel = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF;
                if (first) {
                    colour = pixel;
                    first = false;
                } else if (pixel != colour) {
                    return 2;
                }
            }
        return first ? 0 : 1;
    }
    // The last presented frame, kept as the artefact "NN-step.bmp" (NN the
    // capture's number on this road) when the road keeps artefacts; true
    // when the rectangle is drawn (not all one colour).
    bool CaptureDrawn(const char* step, RECT rect)
    {
        const testhooks::Frame frame = testhooks::CapturedFrame();
        ++m_captures;
        if (!m_artefacts.empty() && frame.width > 0 && frame.height > 0) {
            char number[16];
            std::snprintf(number, sizeof(number), "%02d-", m_captures);
            std::error_code error;
            std::filesystem::create_directories(m_artefacts, error);
            fixtures::BitmapWriter bitmap(frame.width, frame.height, 24);
            for (int32_t y = 0; y < frame.height; ++y)
                for (int32_t x = 0; x < frame.width; ++x)
                    bitmap.SetPixel(x, y, frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF);
            m_lastArtefact = m_artefacts + "/" + number + step + ".bmp";
            if (!bitmap.WriteTo(m_lastArtefact))
                m_lastArtefact.clear();
        }
        return Colours(frame, rect) > 1;
    }
    // Ticks a pop-up stays up before the road looks whether a person still
    // sees it, and the share of its picture that must show then
    // (ScreenHolds, RoadSight.h).
    static constexpr int kPopupHoldTicks = 30;
    static constexpr double kPopupShownShare = 0.9;
    // A panel's share of its picture that a frame showed, noted by the step
    // that looked, in the order looked at.
    void NoteShare(const std::string& what, double share) { m_shares.emplace_back(what, share); }
    const std::vector<std::pair<std::string, double>>& Shares() const { return m_shares; }
    // A text found drawn in its font's glyphs, noted by the step that read it.
    void NoteLegible(const std::string& what) { m_legible.push_back(what); }
    const std::vector<std::string>& Legible() const { return m_legible; }
    // The last artefact written, or empty.
    const std::string& LastArtefact() const { return m_lastArtefact; }

    // Ticks driven so far.
    uint64_t Ticks() const { return m_ticks; }
    // Whether the application asked to quit (its quit message came).
    bool QuitAsked() const { return m_quitAsked; }

private:
    // The frames an earlier road kept ("NN-step.bmp") in this road's folder
    // are removed, so that the folder shows this road's alone.
    void ClearArtefacts()
    {
        std::error_code error;
        if (m_artefacts.empty() || !std::filesystem::is_directory(m_artefacts, error))
            return;
        std::vector<std::filesystem::path> old;
        for (const auto& entry : std::filesystem::directory_iterator(m_artefacts, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 7 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-' &&
                name.compare(name.size() - 4, 4, ".bmp") == 0)
                old.push_back(entry.path());
        }
        for (const std::filesystem::path& path : old)
            std::filesystem::remove(path, error);
    }

    // The run loop's message step: every waiting message dispatched; the
    // quit message is noted.
    void PumpMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                m_quitAsked = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    std::string m_artefacts;
    std::string m_lastArtefact;
    std::vector<std::pair<std::string, double>> m_shares;
    std::vector<std::string> m_legible;
    std::unique_ptr<fixtures::TempFolder> m_dir;
    std::unique_ptr<CKelvorDravek> m_app;
    HWND m_window = nullptr;
    bool m_begun = false;
    bool m_quitAsked = false;
    uint64_t m_ticks = 0;
    int m_captures = 0;
};

} // namespace playthrough
