// The projector: starting, queueing and ending movies, the keys that end
// them and the end of the game after the last one.
// The movies lie in an archive on the hard-disc alias; no display is set up,
// so the player stops each movie at its first step.
#include "screen/ckelvorprojector.h"

#include "frame/DkDriveAlias.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include "backend/TestHooks.h"

#include "fixtures/ArchiveWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MovieWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::KeyFileWriter;

// A screen the movies start from.
class CallerScreen : public CGameScreen {
public:
    void OnActivate() override { ++activations; }
    void OnDeactivate() override { ++deactivations; }
    int activations = 0;
    int deactivations = 0;
};

// A bare control of the world screen's portrait panel.
class Bare : public CUIControl {
public:
    Bare(CUILayoutPanel* pPanel, uint32_t id) : CUIControl(pPanel, nullptr, FALSE) { m_nID = id; }
    void Invalidate() override {}
    void Render(BOOL) override {}
};

// Panel 1 of the world screen with the six portraits and their companions,
// which the game's destruction hides.
void AddPortraitPanel(CUIManager& manager)
{
    const std::string record = fixtures::LayoutPanel(1, 0, 0, 400, 100).Bytes(0, 0);
    auto* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
    manager.AddPanel(pPanel);
    manager.m_bLoaded = TRUE;
    for (uint32_t id = 0; id < 12; ++id)
        pPanel->AppendControl(new Bare(pPanel, id));
}

class ProjectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("hd/.keep", "x");
        const std::string alias = "hd0:=" + fixtures::WindowsPathOf(m_dir / "hd") + "\\";
        ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
        fixtures::ArchiveWriter archive;
        KeyFileWriter key;
        const char* names[] = {"INTRO", "SECOND", "THIRD", "CREDITS"};
        for (uint32_t i = 0; i < 4; ++i) {
            archive.AddFile(fixtures::MovieWriter().End().Bytes(), CKelvorProjector::kMovieType);
            key.AddResource(names[i], CKelvorProjector::kMovieType, KeyFileWriter::ArchiveLocator(0, i));
        }
        // The start menu starts an empty game, which loads the world map.
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        archive.AddFile(worldMap, 1015);
        key.AddResource("WORLDMAP", 1015, KeyFileWriter::ArchiveLocator(0, 4));
        ASSERT_TRUE(archive.WriteTo(m_dir / "hd/data/movies.bif"));
        key.AddArchive("data\\movies.bif", static_cast<uint32_t>(archive.Bytes().size()));
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(CString(fixtures::WindowsPathOf(m_dir / "Dravek.key").c_str())));
        m_app->m_fullScreen = TRUE;
        // The application owns and deletes its screens.
        m_app->m_pKelvorProjector = new CKelvorProjector;
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        // No display here: the screens switch without a display mode.
        m_app->m_pKelvorProjector->m_videoMode = nullptr;
        m_app->m_pScreenStart->m_videoMode = nullptr;
        m_app->m_pCurrentScreen.store(&m_caller);
    }
    void TearDown() override
    {
        if (m_app->GetCurrentScreen() == &Projector())
            Projector().OnDeactivate();
        m_app->m_pCurrentScreen.store(nullptr);
    }
    CKelvorProjector& Projector() { return *m_app->m_pKelvorProjector; }
    std::string Seen(const char* name)
    {
        char value[8] = {};
        GetPrivateProfileStringA("Movies", name, "", value, sizeof value, m_app->GetIniFileName());
        return value;
    }
    // Draw steps until the projector has nothing more to play.
    void PlayOut()
    {
        for (int i = 0; i < 10 && !Projector().m_finished; ++i)
            Projector().Render();
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    CallerScreen m_caller;
};

TEST_F(ProjectorTest, AnEmptyNameChangesNothing)
{
    Projector().QueueMovie(CResourceName("SECOND"), TRUE, TRUE);
    Projector().PlayMovie(CResourceName(), TRUE, TRUE, FALSE);
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_caller);
    EXPECT_EQ(Projector().m_queue.GetCount(), 1);
    EXPECT_EQ(Projector().m_endsGame, FALSE);
}

TEST_F(ProjectorTest, EveryMovieButTheCreditsIsRecordedAsSeen)
{
    Projector().PlayMovie(CResourceName("INTRO"), TRUE, FALSE, TRUE);
    EXPECT_EQ(m_app->GetCurrentScreen(), &Projector());
    EXPECT_EQ(Seen("INTRO"), "1");
    PlayOut();
    Projector().UpdateAsync();
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_caller);

    Projector().PlayMovie(CResourceName("CREDITS"), TRUE, FALSE, TRUE);
    EXPECT_EQ(m_app->GetCurrentScreen(), &Projector());
    EXPECT_EQ(Seen("CREDITS"), "");

    // A movie that is not in the key table re-activates the caller.
    Projector().UpdateAsync();
    m_app->m_pCurrentScreen.store(&m_caller);
    const int before = m_caller.activations;
    Projector().PlayMovie(CResourceName("MISSING"), TRUE, FALSE, TRUE);
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_caller);
    EXPECT_EQ(m_caller.activations, before + 1);
    EXPECT_EQ(Seen("MISSING"), "");
}

TEST_F(ProjectorTest, QueuedMoviesPlayInTurnAndAClickEndsOnlyTheOnePlaying)
{
    Projector().PlayMovie(CResourceName("INTRO"), TRUE, FALSE, TRUE);
    Projector().QueueMovie(CResourceName("SECOND"), TRUE, TRUE);
    Projector().QueueMovie(CResourceName("THIRD"), FALSE, TRUE);
    ASSERT_EQ(m_app->GetCurrentScreen(), &Projector());
    Projector().OnLButtonDown(10, 10);
    Projector().Render();
    EXPECT_EQ(Projector().m_movieName, CResourceName("SECOND"));
    EXPECT_FALSE(Projector().m_endRequested);
    EXPECT_FALSE(Projector().m_finished);
    EXPECT_EQ(Projector().m_queue.GetCount(), 1);
    Projector().Render();
    EXPECT_EQ(Projector().m_movieName, CResourceName("THIRD"));
    EXPECT_FALSE(Projector().m_clear);
    Projector().Render();
    EXPECT_TRUE(Projector().m_finished);
    EXPECT_EQ(Seen("THIRD"), "1");
}

TEST_F(ProjectorTest, TabAndKeysHeldAcrossTheSwitchDoNotEndTheMovie)
{
    CKelvorProjector& p = Projector();
    struct Case {
        BYTE key;
        DWORD repeat;
        BOOL ends;
    };
    for (const Case& c : {Case{VK_TAB, 1, FALSE}, Case{'A', 2, FALSE}, Case{'A', 1, TRUE}, Case{VK_ESCAPE, 1, TRUE}}) {
        p.m_endRequested = FALSE;
        p.m_keyBuffer[0] = c.key;
        p.m_keyRepeat[0] = c.repeat;
        p.OnKeysPressed(1);
        EXPECT_EQ(p.m_endRequested, c.ends) << int(c.key) << " " << c.repeat;
    }
    EXPECT_EQ(p.GetKeyMapCount(), 80);
    EXPECT_EQ(p.GetKeyMap()[79].m_virtualKey, VK_NEXT);
}

TEST_F(ProjectorTest, AfterAnEndOfGameMovieTheStartScreenIsCurrentAndTheGameDestroyed)
{
    m_app->m_pVtxGame = new CVtxGame;
    AddPortraitPanel(m_app->m_pScreenWorld->m_manager);
    m_app->m_pScreenStart->m_menuMode = 3;
    // Past the start menu's first showing (and its disc check).
    m_app->m_pScreenStart->m_firstShowingPending = 0;
    Projector().PlayMovie(CResourceName("INTRO"), TRUE, TRUE, TRUE);
    PlayOut();
    // The game's end waits for frames of its progress display, which the
    // main thread's draw would clear.
    testhooks::SetSleepHook([this](DWORD) {
        m_app->m_frameDue.store(0);
        m_app->m_inDraw.store(0);
    });
    Projector().UpdateAsync();
    testhooks::SetSleepHook(nullptr);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenStart);
    EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 0);
    EXPECT_FALSE(Projector().m_endsGame);
    delete m_app->m_pVtxGame;
    m_app->m_pVtxGame = nullptr;
}

} // namespace
