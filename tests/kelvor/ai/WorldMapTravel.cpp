// Opening the world map for the party: the runner's reach of the point, the
// gathering of the living members, the two notices and their sound.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "creature/CFloatMessage.h"
#include "gamescreens/VtxScreenWorldMap.h"

#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/message/LayerSessionRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace aitest;
using namespace creatureai;

// The party's area, the world-map screen and the two notices; the point of
// the action is (300, 200) and its entry number 7.
class WorldMapTravelTest : public CreatureAreaTest {
protected:
    static constexpr POINT kPoint = {300, 200};

    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_app->m_pScreenWorldMap = new CVtxScreenWorldMap;
        Game().m_talkEntries[0].m_text = "gather first";
        Game().m_talkEntries[1].m_text = "not allowed";
        m_runner = Member({kPoint.x + 100, kPoint.y});
        Order(m_runner, 7);
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        CreatureAreaTest::TearDown();
    }

    // A controllable party member of the area at a point.
    CGameSprite* Member(POINT at)
    {
        CGameSprite* pCreature = NewCreature();
        MakePartyMember(pCreature);
        pCreature->m_typeAI.m_allegiance = 2;
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        return pCreature;
    }
    static void Order(CGameSprite* pCreature, int32_t entry)
    {
        CScriptAction action;
        action.m_id = kActionTravelByWorldMap;
        action.m_point = kPoint;
        action.m_int1 = entry;
        pCreature->m_curAction = action;
    }

    CVtxScreenWorldMap& Map() { return *m_app->m_pScreenWorldMap; }
    bool MapOpened() { return Map().m_mayChoose != 0; }
    // The notices: without the message panel they float in the middle of
    // the view, as texts of no object.
    std::vector<std::string> Notices()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;) {
            const CFloatMessage* pText = m_area->floatingTexts.GetNext(pos);
            if (pText->GetObjectId() == -1)
                texts.emplace_back(static_cast<LPCSTR>(pText->GetText()));
        }
        return texts;
    }
    void ClearNotices()
    {
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
    }

    CGameSprite* m_runner = nullptr;
    bool m_mixerStarted = false;
};

// The runner may start 256 pixels beside the point or 192 straight above
// it, not one pixel farther; somebody must stand within 192 beside or 144
// above. A runner out of reach ends the action quietly.
TEST_F(WorldMapTravelTest, TheReachAndTheGatheredLimitsLieWhereTheScaledDistanceSays)
{
    enum Outcome { Quiet, Notice, Opens };
    struct Case {
        POINT offset;
        Outcome outcome;
    };
    const Case cases[] = {
        {{256, 0}, Notice},   // within reach, nobody gathered
        {{257, 0}, Quiet},    // out of reach: nothing happens
        {{0, -192}, Notice},
        {{0, -193}, Quiet},
        {{-192, 0}, Opens},
        {{-193, 0}, Notice},
        {{0, 144}, Opens},
        {{0, 145}, Notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        ClearNotices();
        Map().m_mayChoose = 0;
        m_runner->m_pos = {kPoint.x + c.offset.x, kPoint.y + c.offset.y};
        EXPECT_EQ(m_runner->TravelByWorldMap(), c.outcome == Notice ? kFailed : kDone);
        EXPECT_EQ(Notices().size(), c.outcome == Notice ? 1u : 0u);
        EXPECT_EQ(MapOpened(), c.outcome == Opens);
    }
}

// A gathered party opens the world map in travel mode with the action's
// entry number and drops the selection.
TEST_F(WorldMapTravelTest, AGatheredPartyOpensTheWorldMapWithTheEntryNumber)
{
    m_runner->m_pos = {kPoint.x + 50, kPoint.y};
    m_runner->m_selected = TRUE;
    Order(m_runner, -3);
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_TRUE(MapOpened());
    EXPECT_EQ(Map().m_mode, 1);
    EXPECT_EQ(Map().m_direction, -3);
    EXPECT_TRUE(Notices().empty());
}

// A point from a script may lie far outside any area: the distance does not
// wrap around and let a runner far away start the journey.
TEST_F(WorldMapTravelTest, AFarAwayPointIsOutOfReach)
{
    m_runner->m_pos = {kPoint.x + 65536, kPoint.y};
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_FALSE(MapOpened());

    m_runner->m_pos = {kPoint.x + 50, kPoint.y + 49152};
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_FALSE(MapOpened());
}

// Who the runner may be: a party character that is controllable.
TEST_F(WorldMapTravelTest, AnOutsiderOrAnUncontrollableRunnerDoesNothing)
{
    CGameSprite* pOutsider = NewCreature();
    pOutsider->m_typeAI.m_allegiance = 2;
    pOutsider->m_pArea = m_area;
    pOutsider->m_pos = kPoint;
    Order(pOutsider, 7);
    EXPECT_EQ(pOutsider->TravelByWorldMap(), kDone);

    m_runner->m_pos = kPoint;
    m_runner->m_outOfControl = TRUE;
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_FALSE(MapOpened());
    EXPECT_TRUE(Notices().empty());
}

// Without the travel permission the refusal notice shows and nothing opens.
TEST_F(WorldMapTravelTest, ARefusedPermissionShowsItsNotice)
{
    m_runner->m_pos = kPoint;
    Game().m_permissions.SetPermission(CGamePermission::AREA_TRANSITION, 0);
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_FALSE(MapOpened());
    EXPECT_EQ(Notices(), std::vector<std::string>{"not allowed"});
}

// Each living member stops the journey when it stands too far, in another
// area or out of control: silently when it is a selected member of the
// runner's area that is merely too far, else with the notice. Dead members
// count for nothing either way.
TEST_F(WorldMapTravelTest, LivingMembersMustGatherAndDeadOnesDoNotCount)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    struct Case {
        const char* what;
        POINT at;
        bool selected;
        bool otherArea;
        bool outOfControl;
        bool dead;
        int16_t result;
        bool notice;
    };
    const Case cases[] = {
        {"near", {kPoint.x, kPoint.y + 10}, false, false, false, false, kDone, false},
        {"too far, selected", {kPoint.x + 300, kPoint.y}, true, false, false, false, kFailed, false},
        {"too far, unselected", {kPoint.x + 300, kPoint.y}, false, false, false, false, kFailed, true},
        {"other area, selected", {kPoint.x, kPoint.y}, true, true, false, false, kFailed, true},
        {"out of control, selected", {kPoint.x, kPoint.y}, true, false, true, false, kFailed, true},
        {"dead and far", {kPoint.x + 3000, kPoint.y}, true, true, false, true, kDone, false},
    };
    m_runner->m_pos = kPoint;
    CGameSprite* pMember = Member(kPoint);
    uint32_t& state = pMember->GetDerivedStats().m_stateFlags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearNotices();
        Map().m_mayChoose = 0;
        pMember->m_pos = c.at;
        pMember->m_selected = c.selected;
        pMember->m_pArea = c.otherArea ? pOther : m_area;
        pMember->m_outOfControl = c.outOfControl;
        state = c.dead ? state | CComputedStats::STATE_DEAD : state & ~CComputedStats::STATE_DEAD;
        EXPECT_EQ(m_runner->TravelByWorldMap(), c.result);
        EXPECT_EQ(Notices().size(), c.notice ? 1u : 0u);
        EXPECT_EQ(MapOpened(), c.result == kDone);
    }

    // A dead member near the point does not make the party gathered.
    ClearNotices();
    m_runner->m_pos = {kPoint.x + 200, kPoint.y};
    pMember->m_pos = kPoint;
    pMember->m_pArea = m_area;
    EXPECT_EQ(m_runner->TravelByWorldMap(), kFailed);
    EXPECT_EQ(Notices(), std::vector<std::string>{"gather first"});
}

// While the notice sound still plays a repeated failure shows no text; the
// refusal plays the same sound.
TEST_F(WorldMapTravelTest, NoFurtherNoticeShowsWhileTheNoticeSoundPlays)
{
    platform::HoldAudioCallback(true);
    m_mixerStarted = true;
    Mixer().StartUp(nullptr, 12, 21);
    ASSERT_TRUE(Mixer().IsAvailable());
    InstallFiles("WAV", {{"NOTICE", fixtures::RiffWaveWriter()
                                         .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                         .AddChunk("data", std::string(44100, '\x11'))
                                         .Bytes()}});
    Game().m_talkEntries[0].m_sound.SetResRef(CResourceName("NOTICE"));

    m_runner->m_pos = {kPoint.x + 250, kPoint.y};
    EXPECT_EQ(m_runner->TravelByWorldMap(), kFailed);
    ASSERT_TRUE(Game().m_talkEntries[0].m_sound.IsPlaying());
    EXPECT_EQ(m_runner->TravelByWorldMap(), kFailed);
    Game().m_permissions.SetPermission(CGamePermission::AREA_TRANSITION, 0);
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_EQ(Notices(), std::vector<std::string>{"gather first"});

    Game().m_talkEntries[0].m_sound.Stop();
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"gather first", "not allowed"}));
}

// The executor hands action 91 to the handler, which ends it on its tick.
TEST_F(WorldMapTravelTest, TheExecutorEndsTheActionOnItsTick)
{
    m_runner->m_pos = kPoint;
    m_runner->RunActionStep(0);
    EXPECT_TRUE(MapOpened());
    EXPECT_EQ(m_runner->m_curAction.m_id, kActionNone);
}

// In a session the travel goes through the host: a client only asks for it
// and ends the action; the host opens the world map for every machine and
// for itself.
class WorldMapSessionTest : public layertest::LayerWorldTest {
protected:
    static constexpr POINT kPoint = {300, 200};

    void SetUp() override
    {
        LayerWorldTest::SetUp();
        m_map = std::make_unique<CVtxScreenWorldMap>();
        m_app->m_pScreenWorldMap = m_map.get();
        m_runner = NewCreature();
        Add(m_runner, 1);
        m_runner->m_typeAI.m_allegiance = 2;
        m_runner->m_pos = kPoint;
        Game().m_partyIds[0] = m_runner->GetId();
        Game().m_partyCount = 1;
        CScriptAction action;
        action.m_id = kActionTravelByWorldMap;
        action.m_point = kPoint;
        action.m_int1 = 7;
        m_runner->m_curAction = action;
    }
    void TearDown() override
    {
        m_app->m_pScreenWorldMap = nullptr;
        LayerWorldTest::TearDown();
        m_map.reset();
    }

    std::unique_ptr<CVtxScreenWorldMap> m_map;
    CGameSprite* m_runner = nullptr;
};

TEST_F(WorldMapSessionTest, AClientOnlyAsksTheHost)
{
    JoinHostedBy("Ho");
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    const auto asked = Sent("Ho", 'L', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::string(asked[0].begin(), asked[0].end()),
              Head('L', 'A') + fixtures::PayloadBuilder().U32(7).Bytes());
    EXPECT_EQ(m_map->m_mayChoose, 0);
}

TEST_F(WorldMapSessionTest, TheHostTellsEveryMachineAndOpensTheMap)
{
    HostWith({"Cy"});
    EXPECT_EQ(m_runner->TravelByWorldMap(), kDone);
    const auto told = Sent("Cy", 'L', 'C');
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::string(told[0].begin(), told[0].end()),
              Head('L', 'C') + fixtures::PayloadBuilder().U8(1).U32(Net().GetLocalPlayerId()).U32(7).Bytes());
    EXPECT_EQ(m_map->m_mayChoose, 1);
    EXPECT_EQ(m_map->m_direction, 7);
}

} // namespace
