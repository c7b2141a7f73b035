// The release of an area the party has left: the tick writes its image into
// the working save folder and frees it in the same tick, leaves out the
// write for an area that is never saved, and keeps an area whose write
// fails loaded (logged once) until a later release writes it. The host of
// a session asks the others about one vacant area at a time. The host's
// movie for every machine holds play until the screen ticks again.
#include "kelvor/screen/WorldRig.h"
#include "kelvor/message/LayerSessionRig.h"

#include "crt/Crt.h"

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

// ---- The host's vacancy query ----

namespace arearelease {

class VacancyQueryTest : public layertest::LayerWorldTest {
protected:
    CGameArea* Area(int slot, const char* name, uint8_t partyCount)
    {
        auto* pArea = new CGameArea(static_cast<uint8_t>(slot));
        pArea->resourceName = name;
        pArea->partyCount = partyCount;
        pArea->game = &Game();
        Game().m_areaSlots[slot] = pArea;
        return pArea;
    }
    static std::string Named(const std::string& name) { return std::string(1, char(name.size())) + name; }
    void Answer(const std::string& from, const std::string& area, char answer)
    {
        const std::string frame = Head('I', 'B') + Named(area) + answer;
        auto message = Copy(frame);
        ASSERT_TRUE(Layer().OnAreaQueryAnswer(SlotOf(from), message.get(), static_cast<DWORD>(frame.size())));
    }
    // The decisions sent to a player, as (area, decision).
    std::vector<std::string> Decisions(const std::string& to)
    {
        std::vector<std::string> out;
        for (const layertest::Bytes& b : Sent(to, 'I', 'C'))
            out.emplace_back(b.begin() + 3, b.end());
        return out;
    }
    // Ticks of the host until a query runs (each tick draws a start slot).
    void TickUntilAsked()
    {
        for (int n = 0; n < 50 && Layer().m_bAreaQueryActive == 0; ++n)
            m_world->QueryVacantAreas();
        ASSERT_EQ(Layer().m_bAreaQueryActive, 1);
    }
};

// Only the vacant area is asked about, never the protagonist's recorded
// area or one with a party member; travel into it waits meanwhile.
TEST_F(VacancyQueryTest, TheHostAsksOnlyAboutAVacantAreaThatIsNotTheRecordedOne)
{
    HostWith({"Cy"});
    CGameArea* pRecorded = Area(2, "AR0200", 0);
    CGameArea* pOccupied = Area(3, "AR0300", 1);
    CGameArea* pVacant = Area(5, "AR0500", 0);
    Game().m_masterArea = pRecorded;
    for (unsigned seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        Layer().ResetAreaQuery();
        pVacant->enterable = 1;
        TickUntilAsked();
        EXPECT_EQ(std::string(static_cast<LPCSTR>(Layer().m_areaQueryName)), "AR0500");
        EXPECT_EQ(pVacant->enterable, 0);
        EXPECT_EQ(pRecorded->enterable, 1);
        EXPECT_EQ(pOccupied->enterable, 1);
    }
}

// Everybody agrees: the area is released and the others told so. An area
// that gained a party member meanwhile stays loaded with travel open again,
// and the others are told to keep it.
TEST_F(VacancyQueryTest, AgreementReleasesTheAreaUnlessAPartyMemberCameMeanwhile)
{
    HostWith({"Cy"});
    for (bool bMemberCame : {true, false}) {
        SCOPED_TRACE(bMemberCame ? "a member came" : "still vacant");
        Sent("Cy", 'I', 'C');
        CGameArea* pArea = Area(5, "AR0500", 0);
        TickUntilAsked();
        Answer("Cy", "AR0500", 'B');
        if (bMemberCame)
            pArea->partyCount = 1;

        m_world->QueryVacantAreas();

        EXPECT_EQ(Layer().m_bAreaQueryActive, 0);
        EXPECT_EQ(Decisions("Cy"), std::vector<std::string>{Named("AR0500") + (bMemberCame ? '\x00' : '\x01')});
        if (bMemberCame) {
            EXPECT_EQ(Game().m_areaSlots[5], pArea);
            EXPECT_EQ(pArea->enterable, 1);
            delete pArea;
            Game().m_areaSlots[5] = nullptr;
        } else {
            EXPECT_EQ(Game().m_areaSlots[5], nullptr);
        }
    }
}

// A query about an area that is no longer loaded is dropped while answers
// are still awaited.
TEST_F(VacancyQueryTest, AQueryAboutAnAreaThatWentIsDropped)
{
    HostWith({"Cy"});
    CGameArea* pArea = Area(5, "AR0500", 0);
    TickUntilAsked();
    Game().m_areaSlots[5] = nullptr;
    delete pArea;
    m_world->QueryVacantAreas();
    EXPECT_EQ(Layer().m_bAreaQueryActive, 0);
    EXPECT_TRUE(Decisions("Cy").empty());
}

} // namespace arearelease
