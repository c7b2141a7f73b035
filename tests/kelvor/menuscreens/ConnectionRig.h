// The connection screen on its "GUICONN" layout, drawing into a 1280 x 800
// table mode, with the transport's session objects made by the loopback
// session layer (which lists the four providers). Other machines are bare
// transports that host sessions in the loopback. Time is held: the platform's
// Sleep advances the tick clock and does what a draw would (clears the
// frame-due and in-draw flags). The start screen is a probe that counts its
// activations. There is no pointer object.
#pragma once

#include "kelvor/screen/ScreenRig.h"

#include "menuscreens/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"
#include "video/DkVideo.h"
#include "win32/Profile.h"

#include "backend/TestHooks.h"
#include "dplay/DPlay.h"

#include "fixtures/ConnectionLayoutWriter.h"
#include "fixtures/DPlayLoopback.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace connectionrig {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;

// The start screen as the connection screen leaves for it.
using StartProbe = screenrig::ScreenProbe<CVtxScreenStart>;

// Another machine: a transport of its own that hosts a session of the
// program in the loopback.
struct OtherMachine {
    CNetwork net;

    ~OtherMachine()
    {
        if (net.IsSessionActive())
            net.LeaveSession(TRUE);
    }
    void Host(const std::string& session, const std::string& password = "")
    {
        net.applicationGuid = CKelvorDravek::kApplicationGuid;
        ASSERT_TRUE(net.EnumerateServiceProviders());
        int tcpip = -1;
        for (int i = 0; i < net.providerCount; ++i) {
            int kind = 0;
            if (net.GetServiceProviderType(i, kind) && kind == CNetwork::PROVIDER_TCPIP)
                tcpip = i;
        }
        ASSERT_TRUE(net.SetServiceProviderIndex(tcpip));
        ASSERT_TRUE(net.SelectServiceProvider(TRUE));
        net.newSessionName = session.c_str();
        net.sessionNameSet = 1;
        net.password = password.c_str();
        net.usePassword = password.empty() ? 0 : 1;
        ASSERT_TRUE(net.HostSession());
    }
};

class ConnectionRigTest : public ::testing::Test {
protected:
    using Screen = CVtxScreenConnection;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        // No pointer images: without a cursor object the display mode's
        // pointer flag is the screen's alone.
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kScreenW, kScreenH, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));
        m_app->m_display.SetCurrentDisplayMode(&m_mode);

        m_files = fixtures::ConnectionLayoutFiles();
        std::vector<uitest::LooseResource> loose;
        for (const auto& f : m_files)
            loose.push_back({f.name.c_str(), f.type, f.file, f.bytes});
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, loose));
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(fixtures::ConnectionTexts());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        testhooks::SetClock(1000000);
        testhooks::SetSleepHook([this](DWORD ms) {
            ++m_sleeps;
            testhooks::AdvanceClock(ms);
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        g_pfnInterfaceSoundListener.store(&ConnectionRigTest::HearSound);
        Sounds().clear();

        m_start = new StartProbe;
        m_start->m_videoMode = &m_mode;
        m_app->m_pScreenStart = m_start;
        m_screen = new Screen;
        m_screen->m_videoMode = &m_mode;
        m_app->m_pScreenConnection = m_screen;
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        if (m_app != nullptr) {
            if (m_app->m_network.IsSessionActive())
                m_app->m_network.LeaveSession(TRUE);
            m_app->m_pCurrentScreen.store(nullptr);
        }
        m_others.clear();
        m_app.reset();
        testhooks::SetSleepHook(nullptr);
        testhooks::ReleaseClock();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    // The layout is loaded and the screen made current, as a switch to it
    // would; with bEntry the entry runs first (PrepareEntry(0), activation).
    void Show(bool bEntry = false)
    {
        if (!m_started) {
            m_screen->OnStartup();
            ASSERT_TRUE(m_screen->m_manager.m_bLoaded);
            m_started = true;
        }
        if (bEntry)
            m_screen->PrepareEntry(0);
        else
            m_screen->m_inputEnabled = 1;
        m_app->m_pCurrentScreen.store(m_screen);
        m_screen->OnActivate();
    }
    // The entry's two frames and the tick after them.
    void FinishEntry()
    {
        m_screen->Render();
        m_screen->Render();
        m_screen->UpdateAsync();
    }
    // The providers listed, as the entry's second frame lists them.
    void ListProviders() { ASSERT_TRUE(Net().EnumerateServiceProviders()); }
    // The platform knows no modems: the transport's list is set by hand.
    void ListModems(const std::vector<std::string>& names)
    {
        Net().modemsListed = 1;
        Net().modemCount = static_cast<int32_t>(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            Net().modemName[i] = names[i].c_str();
    }
    // The index of the transport's provider of a kind, -1 for none.
    int ProviderOf(int kind)
    {
        for (int i = 0; i < Net().providerCount; ++i) {
            int found = 0;
            if (Net().GetServiceProviderType(i, found) && found == kind)
                return i;
        }
        return -1;
    }
    void ChooseProvider(int kind) { ASSERT_TRUE(Net().SetServiceProviderIndex(ProviderOf(kind))); }
    int SelectedKind()
    {
        int kind = 0;
        if (Net().providerSelected)
            Net().GetServiceProviderType(Net().selectedProvider, kind);
        return kind;
    }

    OtherMachine& HostElsewhere(const std::string& session)
    {
        m_others.push_back(std::make_unique<OtherMachine>());
        m_others.back()->Host(session);
        return *m_others.back();
    }

    // Opens a popup as its button would, under the lock.
    void Open(uint32_t panel)
    {
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        m_screen->OpenPopup(panel);
    }
    // The top popup's id, -1 with none.
    int64_t Top()
    {
        CUILayoutPanel* pTop = m_screen->GetTopPopup();
        return pTop != nullptr ? int64_t{pTop->m_nID} : -1;
    }
    // The popup stack's ids, bottom first.
    std::vector<uint32_t> Stack()
    {
        std::vector<uint32_t> ids;
        for (POSITION pos = m_screen->m_popupStack.GetHeadPosition(); pos != nullptr;)
            ids.push_back(m_screen->m_popupStack.GetNext(pos)->m_nID);
        return ids;
    }
    CUILayoutPanel* Panel(uint32_t n) { return m_screen->m_manager.GetPanel(n); }
    template <class T>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_screen, panel, id);
    }
    bool Enabled(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        EXPECT_NE(pButton, nullptr) << "panel " << panel << " control " << id;
        return pButton != nullptr && pButton->m_bEnabled != 0;
    }
    bool Selected(uint32_t panel, uint32_t id)
    {
        auto* pToggle = Control<CUIControlToggleButton>(panel, id);
        EXPECT_NE(pToggle, nullptr) << "panel " << panel << " control " << id;
        return pToggle != nullptr && pToggle->m_bSelected != 0;
    }
    std::string Label(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr ? std::string(static_cast<LPCSTR>(pButton->GetText())) : "<no button>";
    }
    std::string EntryText(uint32_t panel, uint32_t id)
    {
        auto* pEntry = Control<CUIControlTextEntry>(panel, id);
        return pEntry != nullptr ? std::string(static_cast<LPCSTR>(pEntry->GetText())) : "<no entry>";
    }
    void SetEntry(uint32_t panel, uint32_t id, const char* text)
    {
        auto* pEntry = Control<CUIControlTextEntry>(panel, id);
        ASSERT_NE(pEntry, nullptr);
        pEntry->SetText(text);
    }
    // A list's lines joined by '|', and the colours of its lines.
    std::string ListText(uint32_t panel, uint32_t id)
    {
        std::string text = screenrig::AreaText(Control<CUIControlTextArea>(panel, id));
        // Each line's words end in a blank.
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == ' ' && (i + 1 == text.size() || text[i + 1] == '|')))
                out += text[i];
        return out;
    }
    COLORREF LineColour(uint32_t panel, uint32_t id, int n)
    {
        COLORREF rgb = 0;
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        EXPECT_TRUE(pArea != nullptr && pArea->GetStringColor(n, rgb));
        return rgb;
    }
    // A click of a control by the screen's own mouse handlers.
    void Click(uint32_t panel, uint32_t id)
    {
        const fixtures::LayoutPoint pt = fixtures::ConnectionControlCentre(panel, id);
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
        screenrig::ClickAt(*m_screen, pt);
    }
    void Press(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_screen, keys); }

    // [Multiplayer] of the settings file.
    static std::string Ini(const char* key, const char* missing = "<missing>")
    {
        char value[256] = {};
        GetPrivateProfileStringA("Multiplayer", key, missing, value, sizeof(value), ".\\Vesharn.ini");
        return value;
    }
    static void SetIni(const char* key, const char* value)
    {
        WritePrivateProfileStringA("Multiplayer", key, value, ".\\Vesharn.ini");
    }

    static std::vector<std::string>& Sounds()
    {
        static std::vector<std::string> sounds;
        return sounds;
    }
    static void HearSound(const char* szSound) { Sounds().push_back(szSound); }

    CNetwork& Net() { return m_app->m_network; }

    fixtures::TempFolder m_dir{/*enter=*/true};
    fixtures::DPlayLoopback m_loopback;
    std::unique_ptr<CKelvorDravek> m_app;
    uitest::TableMode<1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    std::vector<fixtures::DemoScreens::File> m_files;
    std::vector<std::unique_ptr<OtherMachine>> m_others;
    Screen* m_screen = nullptr;       // owned by the application
    StartProbe* m_start = nullptr;    // owned by the application
    bool m_started = false;
    int m_sleeps = 0;
};

} // namespace connectionrig
