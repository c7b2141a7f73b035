// The spell-visual mode's entry and exit, the story area groups, and the
// hit-point texts the world screen fetches when a game starts.
#include "projectile/ZvGlobals.h"

#include "kelvor/object/ScriptObjectTest.h"

#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

namespace {

class ZvGlobalsTest : public ScriptObjectTest {};

TEST_F(ZvGlobalsTest, AreaGroupsByAreaName)
{
    CGameAreaScriptRunner& object = NewRunner();
    const struct {
        const char* area;
        BOOL ar0900, ar1000, ar1200;
    } cases[] = {
        {"AR0904", TRUE, FALSE, FALSE},  {"ar3016", TRUE, FALSE, FALSE}, {"AR0903", FALSE, FALSE, FALSE},
        {"AR1000", FALSE, TRUE, FALSE},  {"ar1001", FALSE, TRUE, FALSE}, {"AR1002", FALSE, FALSE, FALSE},
        {"AR1200", FALSE, FALSE, TRUE},  {"Ar1204", FALSE, FALSE, TRUE}, {"AR1205", FALSE, FALSE, FALSE},
        {"AR12011", FALSE, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        m_area->resourceName = CResourceName(c.area);
        EXPECT_EQ(IsAreaGroupAr0900(&object), c.ar0900) << c.area;
        EXPECT_EQ(IsAreaGroupAr1000(&object), c.ar1000) << c.area;
        EXPECT_EQ(IsAreaGroupAr1200(&object), c.ar1200) << c.area;
    }
    EXPECT_FALSE(IsAreaGroupAr1000(nullptr));
    EXPECT_FALSE(IsAreaGroupAr1200(nullptr));
}

TEST_F(ZvGlobalsTest, SpellVisualModeEntersAndLeavesWithTheMusicPause)
{
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    CSpellVisualMode mode;
    mode.SetMode(m_area.get(), 2, 1, 42);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_modeValue, 2);
    EXPECT_EQ(mode.m_ownerId, 42);
    EXPECT_EQ(mode.m_musicPaused, 1);

    // Leaving without the pause option leaves the music as it is.
    mode.SetMode(m_area.get(), 0, 0, 42);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    EXPECT_EQ(mode.m_musicPaused, 1);
    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_musicPaused, 1);
    mode.SetMode(m_area.get(), 0, 1, 7);
    EXPECT_EQ(mode.m_musicPaused, 0);
    g_pSpellVisualMode = pPublished;
}

TEST_F(ZvGlobalsTest, WorldScreenFetchesTheHitPointTextsWhenAGameStarts)
{
    fixtures::TempFolder folder;
    fixtures::TalkTableWriter tlk;
    for (DWORD i = 0; i <= CZvVtxScreenWorld::kHitPointGainTextRef; ++i) {
        if (i == CZvVtxScreenWorld::kHitPointLossTextRef)
            tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "HURT01", 0, 0,
                         "Ouch");
        else if (i == CZvVtxScreenWorld::kHitPointGainTextRef)
            tlk.AddEntry("Healed");
        else
            tlk.AddEntry("");
    }
    tlk.WriteTo(folder / "dialog.tlk");
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((folder / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    InstallFiles("WAV", {{"HURT01", fixtures::RiffWaveWriter()
                                        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                        .AddChunk("data", std::string(200, '\x11'))
                                        .Bytes()}});

    CZvVtxScreenWorld* pWorld = m_app->m_pScreenWorld;
    pWorld->OnGameStart();
    EXPECT_EQ(pWorld->m_hitPointLossText.m_text, "Ouch");
    EXPECT_EQ(pWorld->m_hitPointLossText.m_sound.GetResRef(), CResourceName("HURT01"));
    EXPECT_EQ(pWorld->m_hitPointGainText.m_text, "Healed");
    EXPECT_FALSE(pWorld->m_hitPointGainText.m_sound.GetResRef().IsValid());
}

} // namespace

// The tables by whole degrees: 90 gives sine 1 and scaled sine 0.75, 180 a
// cosine of -1 and a scaled cosine of -0.75.
TEST(SpellVisualModeTables, WholeDegreesAndTheThreeQuarterScale)
{
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    {
        CSpellVisualMode mode;
        EXPECT_DOUBLE_EQ(mode.m_sineTable[90], 1.0);
        EXPECT_DOUBLE_EQ(mode.m_scaledSineTable[90], 0.75);
        EXPECT_NEAR(mode.m_cosineTable[90], 0.0, 1e-9);
        EXPECT_DOUBLE_EQ(mode.m_cosineTable[180], -1.0);
        EXPECT_DOUBLE_EQ(mode.m_scaledCosineTable[180], -0.75);
        EXPECT_NEAR(mode.m_sineTable[359], -0.0174524, 1e-6);
    }
    g_pSpellVisualMode = pPublished;
}
