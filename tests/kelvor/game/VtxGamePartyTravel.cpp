// Party travel in a network game: the host's and the clients' area changes,
// the formation at the entrance, the area written behind, the host's
// demand service and rendezvous, and the early endings.
#include "SessionAreaRig.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "game/CVtxGamePartyTravel.h"
#include "message/CGameMessageLayerSession.h"
#include "object/CGameTrigger.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/CreatureWriter.h"

#include <filesystem>
#include <string>

namespace {

using namespace layertest;

constexpr uint16_t kEntranceX = 320;
constexpr uint16_t kEntranceY = 240;
constexpr uint16_t kEntranceFacing = 4;

class PartyTravelTest : public SessionAreaTest {
protected:
    void BeforeGame() override
    {
        InstallTileMap();
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        fixtures::AreaFileWriter destination = area;
        destination.entrances.push_back({"ENTRY", kEntranceX, kEntranceY, kEntranceFacing});
        InstallFiles("ARE", {{"AR0100", area.Bytes()}, {"AR0200", destination.Bytes()}, {"AR0300", area.Bytes()}});
    }

    CGameArea* Area(const char* name)
    {
        CGameArea* pArea = Game().GetLoadedArea(name);
        return pArea != nullptr ? pArea : Game().LoadArea(name, 0, 0, 0);
    }
    // A living creature in a character slot, standing in the area at the
    // point (or in no area).
    int32_t Character(int16_t slot, const char* area, POINT at = {100, 100})
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        const int32_t id = pCreature->GetId();
        pCreature->m_controllingPlayer = static_cast<int32_t>(kOwner);
        pCreature->m_remoteId = 100 + slot;
        Remotes().Add(kOwner, 100 + slot, id, 0);
        Game().m_fixedCharacterSlots[slot] = id;
        Game().m_partyIds[Game().m_partyCount++] = id;
        if (area != nullptr)
            pCreature->AddToArea(Area(area), at, 0, CGameArea::LIST_SORTED);
        return id;
    }
    int32_t TravelRegion(const char* destination, const char* entrance)
    {
        auto* pRegion = new CGameTrigger;
        pRegion->m_destinationArea = CResourceName(destination);
        std::snprintf(pRegion->m_destinationEntrance, sizeof pRegion->m_destinationEntrance, "%s", entrance);
        return Add(pRegion, m_nextRegion++);
    }
    CGameSprite* Creature(int32_t id) { return Get<CGameSprite>(id); }
    std::string AreaOf(int32_t id)
    {
        CGameArea* pArea = Creature(id)->m_pArea;
        return pArea != nullptr ? static_cast<LPCSTR>(pArea->resourceName.GetString()) : "";
    }
    // The cell a creature stands on.
    static POINT CellOf(CGameSprite* pCreature)
    {
        return {pCreature->m_pos.x / CSelectionGroup::CellWidth, pCreature->m_pos.y / CSelectionGroup::CellHeight};
    }
    // The peer answers the order of a transition with its arrival signal.
    void ArriveOnOrder(const std::string& peer, uint8_t subtype)
    {
        const uint8_t type = subtype == 'D' ? 'a' : 'b';
        Answer(peer, type, subtype, 'U', 'A', [](const Bytes&) { return Bytes{'D', 'G'}; });
    }
    // The peer plays its part in the host's automatic save: it hands over
    // the characters it controls (answering that the slot is empty there,
    // which changes nothing here) and confirms the save on the host signal.
    void TakePartInSaves(const std::string& peer)
    {
        Answer(peer, 'O', 'A', 'O', 'B', [](const Bytes& demand) { return Bytes{demand[3], demand[4], 0}; }, -1);
        Answer(peer, 'U', 'B', 'U', 'A', [](const Bytes& signal) { return Bytes{'D', signal[3]}; }, -1);
    }
    int32_t m_nextRegion = 900;
};

TEST_F(PartyTravelTest, WithoutASessionNothingChanges)
{
    const int32_t id = Character(0, "AR0100");
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    CGameArea* pBefore = m_app->m_audioMixer.GetCurrentArea();
    Game().m_currentSaveName = "Mine";

    Game().MovePartyToArea(id, 200, 200, 4, "AR0200", "");
    Game().MovePartyThroughObjects(id, region, "x");

    EXPECT_EQ(Game().GetLoadedArea("AR0200"), nullptr);
    EXPECT_EQ(AreaOf(id), "AR0100");
    EXPECT_EQ(m_app->m_audioMixer.GetCurrentArea(), pBefore);
    EXPECT_EQ(Game().m_currentSaveName, "Mine");
    EXPECT_EQ(m_sleeps, 0);
}

TEST_F(PartyTravelTest, TheFormationFacesIntoTheArea)
{
    const struct {
        int16_t facing;
        int16_t angle;
    } cases[] = {{0, 180}, {8, 0}, {4, 270}, {1, 202}, {15, 157}};
    for (const auto& c : cases)
        EXPECT_EQ(partytravel::GetFormationAngle(c.facing), c.angle) << c.facing;
}

// The host alone: it saves, moves the party in the travel formation by
// character slot and writes the area left behind, without serving or
// waiting for anybody.
TEST_F(PartyTravelTest, TheHostAloneMovesThePartyThroughTheRegion)
{
    const int32_t first = Character(0, "AR0100");
    const int32_t fourth = Character(3, "AR0100", {400, 300});
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    HostWith({});
    m_sleeps = 0;
    Game().m_clock.m_gameTime = 5000;

    Game().MovePartyThroughObjects(first, region, "door");

    EXPECT_EQ(Game().m_currentSaveName, "000000000-Auto-Save");
    ASSERT_EQ(AreaOf(first), "AR0200");
    ASSERT_EQ(AreaOf(fourth), "AR0200");
    POINT* points = Game().selectionGroup.GetFormationPoints(6, partytravel::GetFormationAngle(kEntranceFacing), TRUE);
    const POINT entrance = {kEntranceX / 16, kEntranceY / 12};
    for (const auto& [id, slot] : {std::pair{first, 0}, std::pair{fourth, 3}}) {
        const POINT cell = CellOf(Creature(id));
        EXPECT_EQ(cell.x, entrance.x + points[slot].x / 1000) << slot;
        EXPECT_EQ(cell.y, entrance.y + points[slot].y / 1000) << slot;
        EXPECT_EQ(Creature(id)->m_direction, kEntranceFacing);
        EXPECT_TRUE(Creature(id)->m_selected);
    }
    delete[] points;

    CGameArea* pLeft = Game().GetLoadedArea("AR0100");
    EXPECT_EQ(pLeft->imageStored, 1);
    // The save's pause stops the clock, which steps it one tick back.
    EXPECT_EQ(pLeft->imageStoredTime, 4999u);
    EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_LT(m_sleeps, 40);   // no demand service, no rendezvous passes
}

// Two members leave two areas: only the first area is written, and an area
// already written is not written again.
TEST_F(PartyTravelTest, OneCallWritesAtMostOneArea)
{
    const int32_t first = Character(0, "AR0100");
    Character(1, "AR0300");
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    HostWith({});

    Game().MovePartyThroughObjects(first, region, "door");

    EXPECT_EQ(Game().GetLoadedArea("AR0100")->imageStored, 1);
    EXPECT_EQ(Game().GetLoadedArea("AR0300")->imageStored, 0);
}

TEST_F(PartyTravelTest, AnAreaAlreadyWrittenIsNotWrittenAgain)
{
    const int32_t first = Character(0, "AR0100");
    Character(1, "AR0300");
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    HostWith({});
    Area("AR0100")->imageStored = 1;
    Area("AR0100")->imageStoredTime = 77;
    Game().m_clock.m_gameTime = 5000;

    Game().MovePartyThroughObjects(first, region, "door");

    EXPECT_EQ(Game().GetLoadedArea("AR0100")->imageStoredTime, 77u);
    EXPECT_EQ(Game().GetLoadedArea("AR0300")->imageStored, 1);
    // The game clock at the time of writing: one tick back for the save's
    // pause (the load in between may have moved it by another).
    EXPECT_NEAR(Game().GetLoadedArea("AR0300")->imageStoredTime, 4999u, 1u);
}

TEST_F(PartyTravelTest, ACreatureInNoAreaIsLoadedForAndFaced)
{
    const int32_t id = Character(0, nullptr);
    HostWith({});

    Game().MovePartyToArea(id, 200, 200, 5, "AR0200", "");

    EXPECT_NE(Game().GetLoadedArea("AR0200"), nullptr);
    EXPECT_EQ(Creature(id)->m_pArea, nullptr);
    EXPECT_EQ(Creature(id)->m_direction, 5);
}

// With a client present the host orders it, serves its demands for the full
// forty passes before the load, and goes on once it has arrived.
TEST_F(PartyTravelTest, TheHostOrdersServesAndMeetsItsClients)
{
    const int32_t id = Character(0, "AR0100");
    HostWith({"Cy"});
    ArriveOnOrder("Cy", 'D');
    fixtures::PayloadBuilder demand;
    demand.U32(1010).Raw("AR0100");
    Deliver("Cy", 'S', 'A', demand.Bytes());
    const DWORD start = GetTickCount();

    Game().MovePartyToArea(id, 200, 200, 2, "AR0200", "MOVIE");

    EXPECT_GE(GetTickCount() - start, 40u * 60u);
    EXPECT_EQ(AreaOf(id), "AR0200");
    EXPECT_EQ(Game().m_travelArea.GetString(), "MOVIE");
    ASSERT_EQ(P("Cy").answered.size(), 1u);   // the order, second name before the area name
    const Bytes& order = P("Cy").answered[0];
    EXPECT_EQ(std::string(order.begin() + 3 + 18, order.end()), std::string("\x05MOVIE\x06" "AR0200"));
    EXPECT_EQ(Sent("Cy", 'S', 'B').size(), 1u);
    const auto goOn = Sent("Cy", 'U', 'A');
    ASSERT_FALSE(goOn.empty());
    EXPECT_EQ(std::string(goOn.back().begin() + 3, goOn.back().end()), "CH");
    EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1);
}

// A client that never arrives: the host counts the seconds down, removes
// the player whose character stayed outside at 10 seconds left, and ends
// the meeting.
TEST_F(PartyTravelTest, TheHostRemovesLatePlayersAtTenSecondsLeft)
{
    const int32_t id = Character(0, "AR0100");
    HostWith({"Cy"});
    // Cy's character stands in no area while the party moves, then turns up
    // in another area.
    const int32_t behind = Character(1, nullptr);
    Area("AR0300");
    m_onSleep = [&]() {
        // Once the party has arrived and the host waits for the others.
        if (Creature(behind)->m_pArea == nullptr && m_app->m_progressStatus.m_waitByte == 1 && AreaOf(id) == "AR0200")
            Creature(behind)->AddToArea(Game().GetLoadedArea("AR0300"), {100, 100}, 0, CGameArea::LIST_SORTED);
    };
    Game().m_multiplayerSettings.characterController[0] = Net().GetLocalPlayerId();
    Game().m_multiplayerSettings.characterController[1] = Id("Cy");
    TakePartInSaves("Cy");
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    m_maxSleeps = 5000;
    Layer().m_clientTimeout = 150;

    Game().MovePartyThroughObjects(id, region, "door");

    // Cy was asked for its character and told of the save before it left.
    EXPECT_EQ(P("Cy").answered.at(0), (Bytes{0xFF, 'O', 'A', 1, 0}));
    EXPECT_EQ(P("Cy").answered.at(1), (Bytes{0xFF, 'U', 'B', 'E'}));
    // Once Cy is removed its character is the host's own, and the host's
    // stragglers' travel brings it into the party's area.
    EXPECT_EQ(AreaOf(behind), "AR0200");
    EXPECT_EQ(SlotOf("Cy"), -1);
    std::vector<uint32_t> shown;
    for (const Bytes& record : Sent("Cy", 'B', 'A'))
        if (record.size() == 3 + 18 && record[3 + 13] == 1)
            shown.push_back(layer::GetU32(&record[3 + 14]));
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 149u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] - 1);
    EXPECT_LE(shown.back(), 11u);   // the last one may not reach the removed player
    EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1);
}

TEST_F(PartyTravelTest, EarlyEndingsCloseTheDisplayAndReopenTheSession)
{
    const int32_t id = Character(0, "AR0100");
    HostWith({});
    const struct {
        const char* name;
        int32_t region;
    } cases[] = {
        {"unreadable region", 0x7FFF0001},
        {"no such area", TravelRegion("NOAREA", "ENTRY")},
        {"no such entrance", TravelRegion("AR0200", "NOWHERE")},
    };
    for (const auto& c : cases) {
        Game().m_multiplayerSettings.acceptNewPlayers = 1;
        Game().MovePartyThroughObjects(id, c.region, "door");
        EXPECT_EQ(AreaOf(id), "AR0100") << c.name;
        EXPECT_EQ(m_app->m_progressStatus.m_showing, 0) << c.name;
        EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1) << c.name;
        // The traveller's hold was given back: another thread can take it.
        CGameObject* pObject = nullptr;
        EXPECT_EQ(Registry().GetDeny(id, 1, &pObject, 0), CGameObjectRegistry::kDone) << c.name;
        Registry().ReleaseDeny(id, 1);
    }
}

// A client whose own character still stands outside the destination does not
// signal its arrival until it comes.
TEST_F(PartyTravelTest, AClientSignalsOnlyOnceItsCharactersHaveArrived)
{
    Character(0, nullptr);   // in no area: does not hold the client back
    const int32_t late = Character(1, "AR0100");
    Area("AR0200");
    JoinHostedBy("Hy");
    const int32_t region = TravelRegion("AR0200", "ENTRY");
    int passes = 0;
    bool signalledEarly = false;
    bool released = false;
    m_onSleep = [&]() {
        if (++passes == 20) {
            signalledEarly = !Sent("Hy", 'U', 'A').empty();
            CGameSprite* pLate = Creature(late);
            pLate->RemoveFromArea();
            pLate->AddToArea(Game().GetLoadedArea("AR0200"), {100, 100}, 0, CGameArea::LIST_SORTED);
        } else if (passes > 20 && !released && !Sent("Hy", 'U', 'A').empty()) {
            released = true;
            const BYTE go[2] = {'C', 'H'};
            P("Hy").net.SendSpecificMessage(kLocalName, 0x200, 'U', 'A', go, 2);
        }
    };

    // The traveller's pair was unknown here: nobody is moved.
    Game().MovePartyThroughObjects(-1, region, "door");

    EXPECT_FALSE(signalledEarly);
    EXPECT_TRUE(released);
    EXPECT_EQ(AreaOf(late), "AR0200");
    EXPECT_NE(Game().m_currentSaveName, "000000000-Auto-Save");
}

} // namespace
