// Area loading: the loaded area found again, the full slots, the travel
// number, and the global creatures placed into a new area, with the
// companions that fell behind the party's level replaced by their successors.
#include "VtxGamePartyTestSupport.h"

#include "kelvor/OverrideFolderTest.h"

#include "frame/DkDriveAlias.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/ArchiveWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <string>

namespace {

// Loads areas into the game's slots and checks what the load does to progress, to global creatures
// and to the party. SetUp writes the area and creature files, puts the game on the application and
// fills the two rule tables that the replacement tests rely on. A test then builds creatures,
// which MakeParty and AddGlobal both get from MakeCreature, calls LoadArea or
// PlacePartyInStartArea, and reads the outcome through Creature and Globals. Creatures are passed
// around as registry ids, so a test looks an id up again after a load instead of keeping a
// pointer.
class VtxGameAreaLoadingTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        // Two areas on one small tile map.
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        // Both areas name this one tile map, so a cost or load result for AR0100 holds for AR0200
        // too.
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        InstallFiles("ARE", {{"AR0100", area.Bytes()}, {"AR0200", area.Bytes()}});
        m_dir.WriteFile("override/STRONGER.CRE", fixtures::CreatureWriter().Bytes());
        fixtures::CreatureWriter fallen;
        // This creature file is dead from the start, which lets the successor test see a body that
        // came straight from a file.
        fallen.stateFlags = CComputedStats::STATE_DEAD;
        m_dir.WriteFile("override/FALLEN.CRE", fallen.Bytes());
        m_app->m_dimm.LoadKeyTable(".\\Dravek.key");
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_portraits = InstallWorldScreen(*m_app);
        // Ties the script name KEEPER to the dialog KEEPERP. A creature that already has that
        // dialog counts as a former party member and is not replaced.
        Game().m_ruleTables.PDIALOG.Parse(
            fixtures::TwoDaWriter("*").Columns({"POST_DIALOG_FILE"}).Row("KEEPER", {"KEEPERP"}).Text().c_str());
        // The row is the creature's name, the column a party level, the cell the creature file of
        // the successor. NOSUCH has no file, so Ghost's successor cannot be built, while FALLEN is
        // the dead creature written above.
        Game().m_ruleTables.NPCLevel.Parse(fixtures::TwoDaWriter("****")
                                               .Columns({"12", "50"})
                                               .Row("Alora", {"STRONGER", "STRONGER"})
                                               .Row("Keeper", {"STRONGER", "STRONGER"})
                                               .Row("Ghost", {"NOSUCH", "NOSUCH"})
                                               .Row("Mourned", {"FALLEN", "FALLEN"})
                                               .Text()
                                               .c_str());
    }
    // The areas are deleted while the game still exists, and the application's pointer is cleared
    // only after the reset, so destructors that reach the game through the application still find
    // its address.
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        // The loop takes each slot by reference, so the null lands in the slot itself and the
        // game's destructor finds no deleted area there.
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }
    CVtxGame& Game() { return *m_game; }
    // The lookup's result code is ignored: pObject starts as null, so an id that is no longer
    // registered gives null. The replacement test uses this to see that a creature was deleted;
    // other callers must pass a live id before using the result.
    CGameSprite* Creature(int32_t nId)
    {
        CGameObject* pObject = nullptr;
        g_pObjectRegistry->GetShareFast(nId, &pObject);
        return static_cast<CGameSprite*>(pObject);
    }
    // A creature of a single class at a level.
    int32_t MakeCreature(uint8_t nLevel, const char* szName = "", const char* szScript = "")
    {
        // The image is built once and shared by every creature, so they differ only in the fields
        // set below.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        pCreature->m_typeAI.m_class = 2;
        // The level goes into the derived stats alone; the base stats keep what the file image
        // holds.
        pCreature->m_derivedStats.m_level1 = nLevel;
        pCreature->m_name = szName;
        // snprintf cuts a longer script name to the field and still ends it with a zero.
        std::snprintf(pCreature->m_scriptName, sizeof pCreature->m_scriptName, "%s", szScript);
        return pCreature->GetId();
    }
    // A failed ASSERT in here returns from this helper only, so the calling test would go on with
    // a smaller party.
    void MakeParty(std::initializer_list<uint8_t> levels)
    {
        for (uint8_t nLevel : levels)
            ASSERT_TRUE(Game().AddCharacterToParty(MakeCreature(nLevel), -1));
    }
    // A global creature recorded for an area.
    int32_t AddGlobal(uint8_t nLevel, const char* szName, const char* szArea, const char* szScript = "")
    {
        const int32_t nId = MakeCreature(nLevel, szName, szScript);
        // The saved area name decides which load picks the creature up: a load of another area
        // leaves it without an area.
        Creature(nId)->m_savedAreaName = szArea;
        Creature(nId)->m_pos = {40, 50};
        // Added at the tail, so the order of the AddGlobal calls is the order in which Globals
        // returns the ids.
        Game().m_formerPartyMembers.AddTail(nId);
        return nId;
    }
    // Copies the ids from head to tail. GetNext returns the current entry and moves pos on, so the
    // loop needs no step of its own.
    std::vector<int32_t> Globals()
    {
        std::vector<int32_t> ids;
        for (POSITION pos = Game().m_formerPartyMembers.GetHeadPosition(); pos != nullptr;)
            ids.push_back(Game().m_formerPartyMembers.GetNext(pos));
        return ids;
    }

    std::unique_ptr<CVtxGame> m_game;
    std::vector<PortraitProbe*> m_portraits;
};

TEST_F(VtxGameAreaLoadingTest, ALoadedAreaComesBackAndFullSlotsGiveNothing)
{
    // The name is given in lower case, yet the area answers to AR0100. The 7 passed here must not
    // be kept as the travel number, which has to stay below 5.
    CGameArea* pArea = Game().LoadArea("ar0100", 7, 0, 0);
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pArea->resourceName, CResourceName("AR0100"));
    EXPECT_LT(Game().m_travelNumber, 5);

    CProgressStatus& cStatus = m_app->m_progressStatus;
    cStatus.m_total = 30000000;
    EXPECT_EQ(Game().LoadArea("AR0100", 255, 0, 1), pArea);
    // A load that finds its area already there takes back the 25,000,000 reserved for it:
    // 30,000,000 - 25,000,000 = 5,000,000.
    EXPECT_EQ(cStatus.m_total, 5000000u);

    // Slot 0 holds AR0100, so filling starts at 1. AR0200 is a valid area, so only the lack of a
    // free slot can make its load give null.
    for (uint8_t i = 1; i < CVtxGame::kAreaSlotCount; ++i)
        Game().m_areaSlots[i] = new CGameArea(i);
    EXPECT_EQ(Game().LoadArea("AR0200", 255, 0, 0), nullptr);
}

// A name without an area resource (another machine may send any) fills no
// slot; nor does an empty one.
TEST_F(VtxGameAreaLoadingTest, AnEmptyNameOrOneWithoutAnAreaLoadsNothing)
{
    // STRONGER exists, but as a creature file, so a name must match a resource of the area type
    // and not just any resource.
    for (const char* name : {"", "NOSUCH", "STRONGER"}) {
        EXPECT_EQ(Game().LoadArea(name, 255, 0, 0), nullptr) << name;
        for (CGameArea* pArea : Game().m_areaSlots)
            EXPECT_EQ(pArea, nullptr) << name;
    }
    // The refused names have used up nothing: a proper area still loads afterwards.
    EXPECT_NE(Game().LoadArea("AR0200", 255, 0, 0), nullptr);
}

// The area's tile set lies in an archive on disc 1: its length is what the
// load has to copy into the disc cache first, and the load shows its own
// progress display for it. On the hard disc nothing has to be copied.
TEST_F(VtxGameAreaLoadingTest, TheCacheCostIsTheLengthOfTheTileSetsDiscArchive)
{
    fixtures::ArchiveWriter archive;
    archive.AddPatternTileSet(5120, 2);
    ASSERT_TRUE(archive.WriteTo(m_dir.Path() + "/cd1/data/tiles.bif"));
    const uint32_t length = static_cast<uint32_t>(archive.Bytes().size());
    const std::string alias = "cd1:=" + fixtures::WindowsPathOf(m_dir.Path() + "/cd1") + "\\";
    ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
    // Writes the key file anew and reloads it, with the same archive and length each time. Only
    // the flags change, so a different cost can come only from where the archive is said to lie.
    auto loadKey = [&](uint16_t flags) {
        fixtures::KeyFileWriter key;
        key.AddArchive("data\\tiles.bif", length, flags);
        key.AddResource("MAP", 1003, fixtures::KeyFileWriter::ArchiveLocator(0, 0, 1));
        m_dir.WriteFile("Dravek.key", key.Bytes());
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
    };
    loadKey(fixtures::KeyFileWriter::OnDisc(1));

    EXPECT_EQ(Game().GetAreaCacheCost("AR0100"), length);
    // The caller's display reserved 25,000,000 for the load: the copy and
    // the load's own display take their place.
    m_app->m_progressStatus.m_total = 30000000;
    CGameArea* pArea = Game().LoadArea("AR0100", 0, 0, 1);
    ASSERT_NE(pArea, nullptr);
    // With the reserved 25,000,000 taken out, 5,000,000 remain; the archive's length and the
    // load's own 5,000,000 and 3,000,000 come on top, which makes 13,000,000 plus the length.
    EXPECT_EQ(m_app->m_progressStatus.m_total, 30000000u - 25000000u + length + 5000000u + 3000000u);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    // The area holds resources of the key table that is replaced below.
    Game().m_areaSlots[0] = nullptr;
    // The slot was emptied first, so TearDown does not delete this area a second time.
    delete pArea;

    loadKey(fixtures::KeyFileWriter::OnHardDisc);
    EXPECT_EQ(Game().GetAreaCacheCost("AR0200"), 0u);
    // An area whose tile set no archive holds costs nothing.
    EXPECT_EQ(Game().GetAreaCacheCost("NOSUCH"), 0u);
}

TEST_F(VtxGameAreaLoadingTest, ACompanionBehindThePartyIsReplacedInPlace)
{
    // The levels average 36 / 3 = 12, which is also a column of NPCLevel.
    MakeParty({10, 12, 14});
    // At level 20 this one is ahead of the party, and its name has no row either, so it has to
    // stay.
    const int32_t nFirst = AddGlobal(20, "Other", "AR0100");
    // One level below 12 is already enough to be replaced.
    const int32_t nBehind = AddGlobal(11, "Alora", "AR0100", "ALORA");
    const int32_t nKeeper = AddGlobal(3, "Keeper", "AR0100", "KEEPER");
    const int32_t nGhost = AddGlobal(2, "Ghost", "AR0100");
    // Has a successor row and is far behind, but is recorded for AR0200, so loading AR0100 must
    // neither replace nor place it.
    const int32_t nElsewhere = AddGlobal(1, "Alora", "AR0200");
    Creature(nKeeper)->m_dialog = "KEEPERP";

    CGameArea* pArea = Game().LoadArea("AR0100", 255, 0, 0);
    ASSERT_NE(pArea, nullptr);
    const std::vector<int32_t> globals = Globals();
    // Still five entries: the successor takes the list position of the creature it replaces, so
    // the indexes below match the order of the AddGlobal calls.
    ASSERT_EQ(globals.size(), 5u);
    EXPECT_EQ(globals[0], nFirst);
    EXPECT_NE(globals[1], nBehind);
    EXPECT_EQ(Creature(nBehind), nullptr);   // deleted
    EXPECT_EQ(globals[2], nKeeper);          // already a party member once
    EXPECT_EQ(globals[3], nGhost);           // its successor cannot be built
    EXPECT_EQ(globals[4], nElsewhere);
    CGameSprite* pSuccessor = Creature(globals[1]);
    ASSERT_NE(pSuccessor, nullptr);
    EXPECT_EQ(pSuccessor->m_pArea, pArea);
    // The successor stands where its predecessor was recorded, at the x of 40 set by AddGlobal.
    EXPECT_EQ(pSuccessor->m_pos.x, 40);
    // A creature whose successor cannot be built is still placed in the area itself.
    EXPECT_EQ(Creature(nGhost)->m_pArea, pArea);
    EXPECT_EQ(Creature(nElsewhere)->m_pArea, nullptr);
}

TEST_F(VtxGameAreaLoadingTest, SixLevelFiftyMembersMakeLevelFifty)
{
    // The levels add up to 300, more than eight bits hold: a sum kept in a uint8_t would be 44,
    // giving level 7, and the level 49 companion would no longer be behind.
    MakeParty({50, 50, 50, 50, 50, 50});
    const int32_t nBehind = AddGlobal(49, "Alora", "AR0100");
    ASSERT_NE(Game().LoadArea("AR0100", 255, 0, 0), nullptr);
    EXPECT_NE(Globals()[0], nBehind);
}

TEST_F(VtxGameAreaLoadingTest, ADeadCompanionLyingAsABodyGoesToTheBackList)
{
    const int32_t nDead = AddGlobal(5, "Body", "AR0100");
    Creature(nDead)->m_derivedStats.m_stateFlags = CComputedStats::STATE_DEAD;
    // The dead state is set in the derived and the base stats so that both agree. Subtracting
    // BASE_STATS_OFFSET turns the OFS constant into an index into m_baseStats.
    platform::WriteLE32(Creature(nDead)->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                        CComputedStats::STATE_DEAD);
    CGameArea* pArea = Game().LoadArea("AR0100", 255, 0, 0);
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(Creature(nDead)->m_listType, CGameArea::LIST_BACK);
    // The body waits in the pending additions of the back list, which hold the id itself cast to a
    // pointer, not the creature's address.
    EXPECT_NE(pArea->pendingAdd[CGameArea::LIST_BACK].Find(reinterpret_cast<void*>(static_cast<intptr_t>(nDead))),
              nullptr);
}

// A successor whose own creature file has it dead lies in the area as a
// body, like any dead creature.
TEST_F(VtxGameAreaLoadingTest, ADeadSuccessorLiesOnTheBackList)
{
    MakeParty({10, 12, 14});
    const int32_t nBehind = AddGlobal(2, "Mourned", "AR0100");
    CGameArea* pArea = Game().LoadArea("AR0100", 255, 0, 0);
    ASSERT_NE(pArea, nullptr);
    ASSERT_EQ(Globals().size(), 1u);
    // A new id proves that the successor is checked below and not the original creature.
    ASSERT_NE(Globals()[0], nBehind);
    CGameSprite* pSuccessor = Creature(Globals()[0]);
    ASSERT_NE(pSuccessor, nullptr);
    EXPECT_EQ(pSuccessor->m_pArea, pArea);
    EXPECT_EQ(pSuccessor->m_listType, CGameArea::LIST_BACK);
}

// A new game puts each character without a position at its start point,
// centres the view on the start area's point and takes the starting
// reputation; a creature that stands somewhere already stays.
TEST_F(VtxGameAreaLoadingTest, ANewGamePlacesThePartyAtItsStartPoints)
{
    CRuleTables& rules = Game().m_ruleTables;
    rules.STARTARE.Parse(fixtures::TwoDaWriter()
                             .Columns({"VALUE"})
                             .Row("START_AREA", {"AR0200"})
                             .Row("START_XPOS", {"500"})
                             .Row("START_YPOS", {"400"})
                             .Text()
                             .c_str());
    // Each party slot has its own column, counted from 1: the hero in slot 0 takes column 1, so
    // 510 and 410, not the 500 and 400 of the start area.
    rules.STARTPOS.Parse(fixtures::TwoDaWriter()
                             .Columns({"1", "2", "3", "4", "5", "6"})
                             .Row("START_XPOS", {"510", "520", "530", "540", "550", "560"})
                             .Row("START_YPOS", {"410", "420", "430", "440", "450", "460"})
                             .Text()
                             .c_str());
    fixtures::TwoDaWriter repstart;
    repstart.Columns({"VALUE"});
    // Every alignment key gets the same 12, so the expected reputation does not depend on which
    // row the hero's alignment picks.
    for (const char* szKey : {"L_G", "L_N", "L_E", "N_G", "N_N", "N_E", "C_G", "C_N", "C_E"})
        repstart.Row(szKey, {"12"});
    rules.repstart.Parse(repstart.Text().c_str());

    struct Case {
        int16_t reputation;
        int16_t expected;
    };
    // A negative reputation is replaced by the table's value times ten, 12 * 10 = 120, while 0
    // counts as already set and stays.
    for (const Case& c : {Case{-10, 120}, Case{0, 0}}) {
        // The second case needs empty area slots and no characters left from the first, so both
        // are cleared here.
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        for (int32_t& nId : Game().m_fixedCharacterSlots)
            nId = -1;
        Game().m_newGameFlag = 1;
        Game().m_reputation = c.reputation;
        const int32_t nHero = MakeCreature(1);
        const int32_t nPlaced = MakeCreature(1);
        Creature(nHero)->m_typeAI.m_alignment = 0x11;
        // The hero starts with 90 gold of its own, which must be gone from its base stats after
        // placing.
        platform::WriteLE32(Creature(nHero)->m_baseStats + (CGameSprite::OFS_GOLD - CGameSprite::BASE_STATS_OFFSET), 90);
        Creature(nPlaced)->m_pos = {77, 88};
        Game().m_fixedCharacterSlots[0] = nHero;
        // Slot 2 would lead to 530 and 430; since this creature already has a position, it keeps
        // 77 and 88 and is not added to the area.
        Game().m_fixedCharacterSlots[2] = nPlaced;

        Game().PlacePartyInStartArea(FALSE, 0);
        CGameArea* pArea = Game().GetLoadedArea("AR0200");
        ASSERT_NE(pArea, nullptr);
        EXPECT_EQ(Creature(nHero)->m_pArea, pArea);
        EXPECT_EQ(Creature(nHero)->m_pos.x, 510);
        EXPECT_EQ(Creature(nHero)->m_pos.y, 410);
        EXPECT_EQ(Creature(nPlaced)->m_pArea, nullptr);
        EXPECT_EQ(Creature(nPlaced)->m_pos.x, 77);
        EXPECT_EQ(Game().m_reputation, c.expected);
        EXPECT_EQ(platform::ReadLE32(Creature(nHero)->m_baseStats + (CGameSprite::OFS_GOLD - CGameSprite::BASE_STATS_OFFSET)), 0u);
        EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName("AR0200"));
        EXPECT_EQ(Game().m_charNameCreature, nHero);
    }
}

TEST_F(VtxGameAreaLoadingTest, PartyGoldOutsideASessionSendsNothing)
{
    // The amount changes at once in the game itself; an empty message queue shows that no message
    // was made of it.
    Game().SetPartyGold(750);
    EXPECT_EQ(Game().GetPartyGold(), 750);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

} // namespace
