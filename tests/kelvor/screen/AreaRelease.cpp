// The release of an area the party has left: the tick writes its image into
// the working save folder and frees it in the same tick, leaves out the
// write for an area that is never saved, and keeps an area whose write
// fails loaded (logged once) until a later release writes it. The host's
// movie for every machine holds play until the screen ticks again.
#include "kelvor/screen/WorldRig.h"

#include "message/CMessage.h"
#include "screen/ckelvorprojector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace arearelease {

constexpr uint8_t kVacantSlot = 7;
constexpr const char* kVacantName = "AR0700";
// The area header's flag word (file offset 20); bit 0: never written.
constexpr size_t kFlagsInHeader = 20 - 8;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace arearelease

class AreaReleaseTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        // The vacant area is a known resource, so that it can be written; the
        // rig's layout loads the key table over every file put here.
        m_dir.WriteFile(std::string("override/") + arearelease::kVacantName + ".ARE", std::string(64, '\0'));
        WorldRigTest::SetUp();
        if (HasFatalFailure())
            return;
        // The protagonist stands in the visible area, which stays.
        const int32_t id = AddPartyMember(POINT{600, 400});
        ASSERT_NE(id, -1);
        m_game->m_fixedCharacterSlots[0] = id;
        m_game->m_masterArea = m_area;
        m_area->partyCount = 1;
        m_vacant = AddArea(arearelease::kVacantSlot, arearelease::kVacantName);
        m_vacant->partyCount = 0;
        std::filesystem::create_directories(SaveFolder());
        m_game->m_temporaryFolder = ".\\temp\\";
    }
    std::filesystem::path SaveFolder() const { return std::filesystem::path(m_dir.Path()) / "temp"; }
    // The names of the files in the working save folder, in lower case.
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(SaveFolder()))
            for (const auto& entry : std::filesystem::directory_iterator(SaveFolder()))
                names.push_back(arearelease::Lower(entry.path().filename().string()));
        std::sort(names.begin(), names.end());
        return names;
    }
    CGameArea* Slot() const { return m_game->m_areaSlots[arearelease::kVacantSlot]; }

    CGameArea* m_vacant = nullptr;
};

// Written (type 1010) and freed in the same tick; the area that is never
// saved is freed without a write; the occupied and the recorded area stay.
TEST_F(AreaReleaseTest, AVacantAreaIsWrittenAndFreedInOneTickUnlessItIsNeverSaved)
{
    for (bool bNeverSaved : {false, true}) {
        SCOPED_TRACE(bNeverSaved ? "never saved" : "saved");
        std::filesystem::remove_all(SaveFolder());
        std::filesystem::create_directories(SaveFolder());
        if (Slot() == nullptr)
            m_vacant = AddArea(arearelease::kVacantSlot, arearelease::kVacantName);
        m_vacant->partyCount = 0;
        m_vacant->header[arearelease::kFlagsInHeader] = bNeverSaved ? 0x01 : 0x00;

        Tick(1);

        EXPECT_EQ(Slot(), nullptr);
        EXPECT_EQ(m_game->m_areaSlots[0], m_area);
        const std::vector<std::string> expected =
            bNeverSaved ? std::vector<std::string>{} : std::vector<std::string>{"ar0700.are"};
        EXPECT_EQ(Written(), expected);
    }
    EXPECT_TRUE(m_world->m_unwrittenAreas.empty());
}

// A write that fails keeps the area in its slot with its state; the failure
// is noted once however often the tick tries, and the first release that
// writes it frees it and forgets the failure.
TEST_F(AreaReleaseTest, AnAreaWhoseWriteFailsStaysLoadedAndIsWrittenByALaterRelease)
{
    // A file stands where the folder should be: nothing can be written.
    m_dir.WriteFile("blocked", "a file");
    m_game->m_temporaryFolder = ".\\blocked\\";
    CGameVariable kept;
    kept.SetName("KEPT");
    kept.m_intValue = 7;
    ASSERT_TRUE(m_vacant->variables.AddVariable(kept));

    Tick(3);

    ASSERT_EQ(Slot(), m_vacant);
    ASSERT_NE(m_vacant->variables.FindVariable("KEPT"), nullptr);
    EXPECT_EQ(m_vacant->variables.FindVariable("KEPT")->m_intValue, 7);
    ASSERT_EQ(m_world->m_unwrittenAreas.size(), 1u);
    EXPECT_EQ(m_world->m_unwrittenAreas[0], CResourceName(arearelease::kVacantName));

    m_game->m_temporaryFolder = ".\\temp\\";
    Tick(1);

    EXPECT_EQ(Slot(), nullptr);
    EXPECT_EQ(Written(), std::vector<std::string>{"ar0700.are"});
    EXPECT_TRUE(m_world->m_unwrittenAreas.empty());
}

// The host's movie holds play (and the session's door) like a save; the
// first tick of the screen after it gives both back as they were.
TEST_F(AreaReleaseTest, TheMovieForEveryMachineHoldsPlayUntilTheScreenTicksAgain)
{
    if (m_app->m_pKelvorProjector == nullptr)
        m_app->m_pKelvorProjector = new CKelvorProjector;
    for (bool bPausedBefore : {false, true}) {
        SCOPED_TRACE(bPausedBefore ? "paused before" : "running before");
        m_app->m_cMessageQueue.RemoveAll();
        m_world->m_paused = 0;
        m_game->m_clock.m_running = 1;
        if (bPausedBefore)
            m_world->TogglePause(TRUE, 0, 0, CString());
        m_game->m_multiplayerSettings.acceptNewPlayers = 1;

        m_world->PlayMovieForAll(CResourceName("NOMOVIE"));

        EXPECT_EQ(m_world->m_resting, 1);
        EXPECT_EQ(m_world->m_paused, 1);
        EXPECT_EQ(m_game->m_clock.m_running, 0);
        EXPECT_TRUE(m_world->m_movieName == CResourceName());
        // The empty line that goes with a pause of running play.
        int nTexts = 0;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (dynamic_cast<CMessageDisplayText*>(m_app->m_cMessageQueue.m_list.GetNext(pos)) != nullptr)
                ++nTexts;
        EXPECT_EQ(nTexts, bPausedBefore ? 0 : 1);

        Tick(1);

        EXPECT_EQ(m_world->m_resting, 0);
        EXPECT_EQ(m_world->m_paused, bPausedBefore ? 1 : 0);
        EXPECT_EQ(m_game->m_clock.m_running, bPausedBefore ? 0 : 1);
        EXPECT_EQ(m_game->m_multiplayerSettings.acceptNewPlayers, 1);
    }
}
