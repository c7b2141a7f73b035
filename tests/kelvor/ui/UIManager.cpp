// The panel manager: loading a layout, press and release routing with the
// captures, keys, and the tooltip timing of the per-tick pass.
#include "ui/DkUI.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "ui/VtxCursor.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A control that logs what reaches it as "<name>:<event>:<x>,<y>".
class Probe : public CUIControl {
public:
    // The caller's record string must stay alive until the base constructor has read it; the probe
    // keeps no reference to it.
    Probe(CUILayoutPanel* pPanel, const std::string& record, std::string name, std::vector<std::string>* pLog)
        : CUIControl(pPanel, reinterpret_cast<const uint8_t*>(record.data()), FALSE), m_name(std::move(name)),
          m_pLog(pLog)
    {
    }
    void Invalidate() override {}
    void Render(BOOL) override {}
    // Logged like an input event, so a test can see where the loss of focus falls among the
    // others.
    void KillFocus() override { Log("kill", 0, 0); }
    void OnMouseMove(int32_t x, int32_t y) override { Log("move", x, y); }
    void OnLButtonDown(int32_t x, int32_t y) override { Log("ldown", x, y); }
    void OnLButtonUp(int32_t x, int32_t y) override { Log("lup", x, y); }
    void OnLButtonDblClk(int32_t x, int32_t y) override { Log("dbl", x, y); }
    void OnRButtonDown(int32_t x, int32_t y) override { Log("rdown", x, y); }
    void OnRButtonUp(int32_t x, int32_t y) override { Log("rup", x, y); }
    // The key code takes the place of x, so key 0x41 appears as "key:65,0".
    void OnKeyDown(uint16_t nKey) override { Log("key", nKey, 0); }

    // The log pointer is used without a test for null, so each probe needs a log that outlives it.
    void Log(const char* event, int32_t x, int32_t y)
    {
        m_pLog->push_back(m_name + ":" + event + ":" + std::to_string(x) + "," + std::to_string(y));
    }
    std::string m_name;
    std::vector<std::string>* m_pLog;
};

std::string PanelBytes(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    return fixtures::LayoutPanel(id, x, y, w, h).Bytes(0, 0);
}

std::string ControlBytes(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    return fixtures::LayoutControl(id, x, y, w, h).CommonBytes();
}

class UIManagerTest : public OverrideFolderTest {
protected:
    UIManagerTest()
    {
        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pVtxCursor = new CVtxCursor;
        Game().m_options.m_tooltips = 45;
    }
    // Members are destroyed in reverse order, which would end the log before the manager.
    // Resetting here lets the panels and their probes go while the log and the app still exist.
    ~UIManagerTest() override { m_manager.reset(); }

    CVtxGame& Game() { return *m_app->m_pVtxGame; }

    // A panel of the manager (made loaded) with one probe control per entry.
    CUILayoutPanel* AddPanel(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
    {
        // The string ends with this function, so the panel has to finish with the bytes in its
        // constructor.
        const std::string record = PanelBytes(id, x, y, w, h);
        auto* panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(record.data()));
        m_manager->AddPanel(panel);
        // No layout is read, so the flag is set by hand; without it the manager would ignore
        // presses.
        m_manager->m_bLoaded = TRUE;
        return panel;
    }
    Probe* AddProbe(CUILayoutPanel* panel, const std::string& name, uint32_t id, uint16_t x, uint16_t y, uint16_t w,
                    uint16_t h)
    {
        auto* probe = new Probe(panel, ControlBytes(id, x, y, w, h), name, &m_log);
        panel->AppendControl(probe);
        return probe;
    }
    // Sets the pointer position kept by the app, which the per-tick pass uses. OnMouseMove gets
    // its coordinates as arguments, so a test that needs both must set both.
    void MouseAt(LONG x, LONG y)
    {
        m_app->m_mouseX = x;
        m_app->m_mouseY = y;
    }
    void InstallLayout(const std::string& name, const std::string& bytes) { InstallFiles("chu", {{name, bytes}}); }

    std::unique_ptr<CUIManager> m_manager = std::make_unique<CUIManager>();
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

// A string reference past the talk tables: the pointer takes it without a
// talk table to read (an empty text).
constexpr int32_t kTipRef = static_cast<int32_t>(0xFF000001u);

// ---- Loading ------------------------------------------------------------------------

TEST_F(UIManagerTest, LayoutLoadsPanelsInOrderAndBadLayoutsLeaveTheManagerUnloaded)
{
    fixtures::LayoutWriter good;
    const uint32_t first = good.AddPanel(fixtures::LayoutPanel(1235, 100, 400, 200, 100));
    good.AddControl(first, fixtures::LayoutControl(3, 10, 20, 5, 5).CommonBytes());
    fixtures::CaptionRecord caption(0x0FFFFFFF, 10, 20, 60, 12);
    caption.strref = 0xFFFFFFFF;
    caption.font = "NOFONT";
    good.AddControl(first, caption);
    // One record object is changed and added again, so the writer must take its bytes at each
    // call. This id is one below the first caption id and marks the edge of the rule.
    caption.id = 0x0FFFFFFE;
    good.AddControl(first, caption);
    caption.id = 0x10000005;
    good.AddControl(first, caption);
    const uint32_t second = good.AddPanel(fixtures::LayoutPanel(40, 0, 0, 50, 50));
    // A control record whose offset lies past the end is absent; the panel
    // keeps the rest.
    caption.id = 0x0FFFFFFF;
    good.AddControl(second, caption);
    caption.id = 0x10000000;
    good.AddControl(second, caption);
    // The second argument counts the controls of that panel: 0 is the first caption and 2, further
    // down, the third. The one between them is the only one left usable.
    good.OverrideControlOffset(second, 0, 0x7FFFFFF0);
    // A caption record with only its common part inside the layout: the
    // caption would read past the end, so it is absent too.
    caption.id = 0x10000001;
    good.AddControl(second, caption);
    const uint32_t size = static_cast<uint32_t>(good.Bytes().size());
    good.OverrideControlOffset(second, 2, size - 20);
    // The copies are made once the good layout is complete, so each bad file differs from it in
    // the signature or the version alone.
    fixtures::LayoutWriter badSignature = good;
    badSignature.OverrideSignature("DKUJ");
    fixtures::LayoutWriter badVersion = good;
    badVersion.OverrideVersion("V2  ");
    fixtures::LayoutWriter empty;

    m_dir.WriteFile("override/BADSIG.chu", badSignature.Bytes());
    m_dir.WriteFile("override/BADVER.chu", badVersion.Bytes());
    m_dir.WriteFile("override/EMPTY.chu", empty.Bytes());
    InstallLayout("GUIWORLD", good.Bytes());

    for (const char* name : {"BADSIG", "BADVER", "MISSING"}) {
        CUIManager manager;
        manager.fInit(nullptr, CResourceName(name));
        EXPECT_FALSE(manager.m_bLoaded) << name;
        EXPECT_TRUE(manager.m_lPanels.IsEmpty()) << name;
        EXPECT_EQ(manager.GetPanel(1235), nullptr) << name;
    }

    // A layout without panels is still a valid one: the loaded flag reports that the file was
    // accepted, not that it held anything.
    CUIManager emptyManager;
    emptyManager.fInit(nullptr, CResourceName("EMPTY"));
    EXPECT_TRUE(emptyManager.m_bLoaded);
    EXPECT_TRUE(emptyManager.m_lPanels.IsEmpty());

    CUIManager manager;
    manager.fInit(nullptr, CResourceName("GUIWORLD"));
    ASSERT_TRUE(manager.m_bLoaded);
    ASSERT_EQ(manager.m_lPanels.GetCount(), 2);
    CUILayoutPanel* panel = manager.GetPanel(1235);
    ASSERT_NE(panel, nullptr);
    // The list keeps the record order. Routing depends on it, because of two overlapping panels
    // the later one gets the press.
    EXPECT_EQ(panel, manager.m_lPanels.GetHead());
    EXPECT_EQ(manager.GetPanel(40), manager.m_lPanels.GetTail());
    ASSERT_EQ(manager.GetPanel(40)->m_lControls.GetCount(), 1);
    EXPECT_NE(manager.GetPanel(40)->GetControl(0x10000000), nullptr);
    // The panel makes captions for ids from 0x0FFFFFFF up and, in the world
    // layout's panel 1235, nothing for the others, in record order.
    ASSERT_EQ(panel->m_lControls.GetCount(), 2);
    EXPECT_EQ(panel->m_lControls.GetHead()->m_nID, 0x0FFFFFFFu);
    EXPECT_EQ(panel->m_lControls.GetTail()->m_nID, 0x10000005u);
    EXPECT_EQ(panel->GetControl(0x0FFFFFFF)->m_nX, 10);
    EXPECT_EQ(panel->GetControl(3), nullptr);

    // A second load, even of another layout, changes nothing.
    manager.fInit(nullptr, CResourceName("EMPTY"));
    EXPECT_EQ(manager.m_lPanels.GetCount(), 2);
    EXPECT_EQ(manager.m_cResName, CResourceName("GUIWORLD"));

    manager.Uninit();
    EXPECT_FALSE(manager.m_bLoaded);
    EXPECT_TRUE(manager.m_lPanels.IsEmpty());
    EXPECT_EQ(manager.GetPanel(1235), nullptr);
}

TEST_F(UIManagerTest, UnloadedManagerIgnoresPressesButDeliversReleasesAndMovesToTheCapture)
{
    CUILayoutPanel* panel = AddPanel(1, 100, 400, 200, 100);
    Probe* probe = AddProbe(panel, "a", 1, 10, 20, 30, 30);
    m_manager->m_bLoaded = FALSE;

    // The point is inside the probe, at 15,25 of the panel, so the missing loaded flag is the only
    // thing that stops these presses.
    m_manager->OnLButtonDown(115, 425);
    m_manager->OnLButtonDblClk(115, 425);
    m_manager->OnRButtonDown(115, 425);
    EXPECT_TRUE(m_log.empty());

    // Releases and moves go by the capture and do not ask whether the manager is loaded. 130,440
    // less the panel's 100,400 gives 30,40: relative to the panel, not to the control at 10,20.
    m_manager->SetCapture(probe, CUIManager::CaptureLeft);
    m_manager->OnMouseMove(130, 440);
    m_manager->OnLButtonUp(131, 441);
    // The release is delivered first and the capture ends after it, so the focus is lost after the
    // button event.
    EXPECT_EQ(m_log, (Log{"a:move:30,40", "a:lup:31,41", "a:kill:0,0"}));
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
}

// ---- Routing ------------------------------------------------------------------------

TEST_F(UIManagerTest, ControlCoordinatesArePanelRelative)
{
    CUILayoutPanel* panel = AddPanel(1, 100, 400, 200, 100);
    AddProbe(panel, "a", 1, 10, 20, 5, 5);
    // The control covers 110 to 114 by 420 to 424 on screen. These points miss it by one column on
    // the left, one row above, and one of each past its last corner.
    for (const POINT pt : {POINT{109, 420}, POINT{110, 419}, POINT{115, 425}})
        m_manager->OnLButtonDown(pt.x, pt.y);
    m_manager->OnLButtonDown(110, 420);
    m_manager->OnLButtonDown(114, 424);
    EXPECT_EQ(m_log, (Log{"a:ldown:10,20", "a:ldown:14,24"}));
}

TEST_F(UIManagerTest, PressInAnOverlapGoesToTheLaterEnabledPanel)
{
    CUILayoutPanel* lower = AddPanel(1, 0, 0, 100, 100);
    CUILayoutPanel* upper = AddPanel(2, 50, 50, 100, 100);
    AddProbe(lower, "lower", 1, 0, 0, 100, 100);
    AddProbe(upper, "upper", 1, 0, 0, 100, 100);

    // 60,70 lies in both panels, and 10,20 is that point measured from the upper one at 50,50.
    m_manager->OnLButtonDown(60, 70);
    m_manager->OnRButtonDown(60, 70);
    m_manager->OnLButtonDblClk(60, 70);
    EXPECT_EQ(m_log, (Log{"upper:ldown:10,20", "upper:rdown:10,20", "upper:dbl:10,20"}));

    // A disabled panel lets the press through to the panel below.
    m_log.clear();
    // The lower panel sits at 0,0, so a press that falls through to it is logged with its screen
    // coordinates unchanged.
    upper->SetEnabled(FALSE);
    m_manager->OnLButtonDown(60, 70);
    // A hidden panel too.
    upper->SetEnabled(TRUE);
    upper->SetVisible(FALSE);
    m_manager->OnLButtonDown(61, 71);
    EXPECT_EQ(m_log, (Log{"lower:ldown:60,70", "lower:ldown:61,71"}));

    // A disabled manager takes no presses.
    m_log.clear();
    m_manager->m_bEnabled = FALSE;
    m_manager->OnLButtonDown(10, 10);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(UIManagerTest, CapturesDecideWhereButtonsAndMovesGo)
{
    CUILayoutPanel* left = AddPanel(1, 0, 0, 100, 100);
    CUILayoutPanel* right = AddPanel(2, 200, 0, 100, 100);
    Probe* held = AddProbe(left, "held", 1, 0, 0, 50, 50);
    AddProbe(right, "other", 1, 0, 0, 100, 100);

    // Left-button capture: a press elsewhere is ignored entirely; moves go
    // to the holder.
    m_manager->SetCapture(held, CUIManager::CaptureLeft);
    // The point lies on the other probe, yet neither control logs the three presses. The move
    // reaches the holder although 250,50 is far outside it.
    m_manager->OnLButtonDown(250, 50);
    m_manager->OnRButtonDown(250, 50);
    m_manager->OnLButtonDblClk(250, 50);
    m_manager->OnMouseMove(250, 50);
    EXPECT_EQ(m_log, (Log{"held:move:250,50"}));

    // Right-button capture: a left release does nothing and keeps it.
    m_log.clear();
    // Setting a new capture ends the one in force first, even when the holder is the same control;
    // this is where the single kill entry comes from.
    m_manager->SetCapture(held, CUIManager::CaptureRight);
    EXPECT_EQ(m_log, (Log{"held:kill:0,0"}));
    m_log.clear();
    // Only the release of the captured button counts: the left one leaves the capture alone, and
    // the right one is delivered and then ends it.
    m_manager->OnLButtonUp(10, 10);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_manager->GetCaptureControl(), held);
    m_manager->OnRButtonUp(10, 10);
    EXPECT_EQ(m_log, (Log{"held:rup:10,10", "held:kill:0,0"}));
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);

    // Without a capture a release goes nowhere.
    m_log.clear();
    m_manager->OnLButtonUp(250, 50);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(UIManagerTest, KeyboardCaptureSeesPressesFirstAndTakesKeys)
{
    CUILayoutPanel* left = AddPanel(1, 0, 0, 100, 100);
    CUILayoutPanel* right = AddPanel(2, 200, 0, 100, 100);
    Probe* field = AddProbe(left, "field", 1, 0, 0, 50, 50);
    AddProbe(right, "other", 1, 0, 0, 100, 100);

    // The result tells the caller whether the key was taken; with no keyboard capture it is not.
    EXPECT_FALSE(m_manager->OnKeyDown(0x41));
    m_manager->SetCapture(field, CUIManager::CaptureKeyboard);
    EXPECT_TRUE(m_manager->OnKeyDown(0x41));
    // Unlike a button capture, a keyboard capture lets the press go on. The field gets it first,
    // measured from its own panel at 0,0, and then the control under the point, where 250 - 200 =
    // 50.
    m_manager->OnLButtonDown(250, 30);
    // The double click is not given to the field.
    m_manager->OnLButtonDblClk(250, 30);
    m_manager->OnRButtonDown(260, 30);
    EXPECT_EQ(m_log, (Log{"field:key:65,0", "field:ldown:250,30", "other:ldown:50,30", "other:dbl:50,30",
                          "field:rdown:260,30", "other:rdown:60,30"}));
    // A keyboard capture is not ended by a button release.
    m_manager->OnLButtonUp(250, 30);
    EXPECT_EQ(m_manager->GetCaptureControl(), field);
}

// Ending a capture: the keyboard call touches only a keyboard holder; the
// other ends a capture of any kind. The holder loses its focus once.
TEST_F(UIManagerTest, EndingACaptureKillsTheHoldersFocusByKind)
{
    CUILayoutPanel* panel = AddPanel(1, 0, 0, 100, 100);
    Probe* held = AddProbe(panel, "held", 1, 0, 0, 50, 50);
    constexpr int kNone = -1;
    // A row names the capture to start with (-1 for none), which of the two calls is made, and
    // whether it should end the capture.
    struct Case {
        int kind;
        bool anyKind;
        bool ends;
    };
    const Case cases[] = {
        {kNone, false, false},
        {kNone, true, false},
        {CUIManager::CaptureKeyboard, false, true},
        {CUIManager::CaptureKeyboard, true, true},
        {CUIManager::CaptureLeft, false, false},
        {CUIManager::CaptureLeft, true, true},
        {CUIManager::CaptureRight, false, false},
        {CUIManager::CaptureRight, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.anyKind ? " any" : " keyboard"));
        // Rows that leave a capture standing would carry it into the next row, so it is dropped
        // first. The log is cleared after SetCapture because these steps may add a kill entry of
        // their own.
        m_manager->ReleaseCapture();
        if (c.kind != kNone)
            m_manager->SetCapture(held, static_cast<BYTE>(c.kind));
        m_log.clear();
        if (c.anyKind)
            m_manager->EndCapture();
        else
            m_manager->EndKeyboardCapture();
        EXPECT_EQ(m_log, c.ends ? Log{"held:kill:0,0"} : Log{});
        // The holder is gone when the call ended the capture or when there was none to begin with;
        // otherwise it must still be the same control.
        EXPECT_EQ(m_manager->GetCaptureControl(), c.ends || c.kind == kNone ? nullptr : held);
    }
}

// ---- Tooltips -----------------------------------------------------------------------

TEST_F(UIManagerTest, TooltipAppearsOnceTheHoverCounterReachesTheDelay)
{
    CUILayoutPanel* panel = AddPanel(1, 100, 100, 100, 100);
    Probe* probe = AddProbe(panel, "a", 5, 0, 0, 50, 50);
    probe->SetTooltipRef(kTipRef);
    MouseAt(110, 110);
    m_manager->OnMouseMove(110, 110);
    ASSERT_EQ(m_manager->m_nHoverCounter, 0);

    int shownAt = -1;
    // Each pass tests the counter before raising it. Pass 45 takes it from 44 to 45 and shows
    // nothing; pass 46 finds 45, the delay, and shows the tooltip. The limit of 60 ends the loop
    // if it never appears.
    for (int pass = 1; pass <= 60 && shownAt < 0; ++pass) {
        const int32_t counterBefore = m_manager->m_nHoverCounter;
        m_manager->UpdateHoverTime();
        if (probe->m_bTooltipShown) {
            shownAt = pass;
            EXPECT_EQ(counterBefore, 45);
        }
    }
    EXPECT_EQ(shownAt, 46);
    EXPECT_EQ(m_manager->GetTooltipControl(), probe);
    EXPECT_EQ(m_app->m_pVtxCursor->m_pTooltipOwner, probe);
    // The game's areaPointer changes along with the tooltip: 101 while it is shown and 4 once it
    // has ended.
    EXPECT_EQ(Game().areaPointer, 101);

    // A move that stays on the control keeps it; a move off it ends it.
    m_manager->OnMouseMove(111, 111);
    EXPECT_TRUE(probe->m_bTooltipShown);
    // 170 is column 70 of the panel, still inside the panel but past the control's last column,
    // 49, so leaving the control is enough.
    MouseAt(170, 170);
    m_manager->OnMouseMove(170, 170);
    EXPECT_FALSE(probe->m_bTooltipShown);
    EXPECT_EQ(m_manager->GetTooltipControl(), nullptr);
    EXPECT_EQ(m_app->m_pVtxCursor->m_pTooltipOwner, nullptr);
    EXPECT_EQ(Game().areaPointer, 4);
}

TEST_F(UIManagerTest, PressedControlsTooltipIsHeldBackWhileThePointerStaysOnIt)
{
    CUILayoutPanel* panel = AddPanel(1, 0, 0, 200, 100);
    Probe* pressed = AddProbe(panel, "a", 5, 0, 0, 50, 50);
    Probe* neighbour = AddProbe(panel, "b", 6, 100, 0, 50, 50);
    pressed->SetTooltipRef(kTipRef);
    neighbour->SetTooltipRef(kTipRef);
    MouseAt(10, 10);
    // The argument is the id of the pressed control. While the pointer stays on it the counter
    // does not move, so even 200 passes against a delay of 45 show nothing.
    m_manager->HoldBackTooltip(5);
    for (int i = 0; i < 200; ++i)
        m_manager->UpdateHoverTime();
    EXPECT_FALSE(pressed->m_bTooltipShown);
    EXPECT_EQ(m_manager->m_nHoverCounter, 0);

    // Over another control counting starts again.
    MouseAt(110, 10);
    // One pass over the neighbour drops the held-back id, starts counting and already counts once.
    m_manager->UpdateHoverTime();
    EXPECT_EQ(m_manager->m_bCounting, 1);
    EXPECT_EQ(m_manager->m_nHeldBackId, -1);
    EXPECT_EQ(m_manager->m_nHoverCounter, 1);
    // The counter stands at 1, so the 45th of these passes finds 45 and shows the tooltip; the
    // 46th is one to spare.
    for (int i = 0; i < 46; ++i)
        m_manager->UpdateHoverTime();
    EXPECT_TRUE(neighbour->m_bTooltipShown);
    EXPECT_FALSE(pressed->m_bTooltipShown);
}

TEST_F(UIManagerTest, ForcedTooltipShowsAtTheNextTickWithTooltipsOffAndTheCounterStopsAtItsMaximum)
{
    Game().m_options.m_tooltips = CUIManager::kTooltipsOff;
    CUILayoutPanel* panel = AddPanel(1, 0, 0, 100, 100);
    Probe* probe = AddProbe(panel, "a", 5, 0, 0, 50, 50);
    probe->SetTooltipRef(kTipRef);
    MouseAt(10, 10);

    // Far more passes than the usual delay, to show that the "off" setting is not merely a longer
    // wait within this range.
    for (int i = 0; i < 100; ++i)
        m_manager->UpdateHoverTime();
    EXPECT_FALSE(probe->m_bTooltipShown);

    m_manager->ForceTooltip();
    EXPECT_EQ(m_manager->m_nHoverCounter, INT_MAX);
    m_manager->UpdateHoverTime();
    EXPECT_TRUE(probe->m_bTooltipShown);
    // Another increment would overflow the signed counter, which is undefined in C++, so the pass
    // has to leave it at its maximum.
    m_manager->UpdateHoverTime();
    EXPECT_EQ(m_manager->m_nHoverCounter, INT_MAX);

    MouseAt(80, 80);
    // Leaving the control takes back all that ForceTooltip set: the force flag goes and the
    // counter starts from 0, so the next control does not get a tooltip at once.
    m_manager->OnMouseMove(80, 80);
    EXPECT_FALSE(probe->m_bTooltipShown);
    EXPECT_FALSE(m_manager->m_bForceTooltip);
    EXPECT_EQ(m_manager->m_nHoverCounter, 0);
}

TEST_F(UIManagerTest, UninitForgetsATooltipAndCaptureOfItsControls)
{
    CUILayoutPanel* panel = AddPanel(1, 0, 0, 100, 100);
    Probe* probe = AddProbe(panel, "a", 5, 0, 0, 50, 50);
    probe->SetTooltipRef(kTipRef);
    MouseAt(10, 10);
    m_manager->SetCapture(probe, CUIManager::CaptureLeft);
    m_manager->ForceTooltip();
    m_manager->UpdateHoverTime();
    ASSERT_EQ(m_app->m_pVtxCursor->m_pTooltipOwner, probe);

    // The probe goes with its panel here, so the cursor, the tooltip and the capture must all let
    // go of it. After this call the test compares pointers only and never uses the probe.
    m_manager->Uninit();
    EXPECT_EQ(m_app->m_pVtxCursor->m_pTooltipOwner, nullptr);
    EXPECT_EQ(m_manager->GetTooltipControl(), nullptr);
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
    // Releases after the unload reach nothing.
    m_manager->OnLButtonUp(10, 10);
}

TEST_F(UIManagerTest, InvalidateRectMarksOnlyTheOverlappedPartOfEnabledPanels)
{
    CUILayoutPanel* a = AddPanel(1, 100, 100, 50, 50);
    CUILayoutPanel* b = AddPanel(2, 300, 300, 50, 50);
    const RECT miss{0, 0, 10, 10};
    m_manager->InvalidateRect(&miss);
    EXPECT_EQ(a->m_nRedrawCountdown.load(), 0);
    EXPECT_EQ(b->m_nRedrawCountdown.load(), 0);

    // Cut to panel a and made relative, this gives left 0, top 120 - 100 = 20, right 110 - 100 =
    // 10 and bottom 49, the last row. It shares rows with panel b but ends at column 110, long
    // before b's 300.
    const RECT overlap{90, 120, 110, 500};
    m_manager->InvalidateRect(&overlap);
    EXPECT_EQ(a->m_nRedrawCountdown.load(), 2);
    EXPECT_EQ(a->m_rDirty.left, 0);
    EXPECT_EQ(a->m_rDirty.top, 20);
    EXPECT_EQ(a->m_rDirty.right, 10);
    EXPECT_EQ(a->m_rDirty.bottom, 49);
    EXPECT_EQ(b->m_nRedrawCountdown.load(), 0);

    b->SetEnabled(FALSE);
    // Null marks the whole of each enabled panel, so a's right edge grows from 10 to 49 while the
    // disabled b is passed over.
    m_manager->InvalidateRect(nullptr);
    EXPECT_EQ(b->m_nRedrawCountdown.load(), 0);
    EXPECT_EQ(a->m_rDirty.right, 49);
}

} // namespace
