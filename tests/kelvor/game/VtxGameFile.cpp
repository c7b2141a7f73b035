// The saved-game file: the layout of a new game's file, a party and its
// global creatures written and read back, and the damaged files the reader
// refuses without reading past the image.
#include "VtxGamePartyTestSupport.h"

#include "area/CGameMaze.h"
#include "frame/Dravek.h"
#include "gamescreens/VtxScreenJournal.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include <cstring>

namespace {

class VtxGameFileTest : public PartyGameTest {
protected:
    void SetUp() override
    {
        PartyGameTest::SetUp();
        m_app->m_pScreenJournal = new CVtxScreenJournal;
        std::memset(GetGameMaze()->m_image, 0, CGameMaze::kImageSize);
    }
    // A new game: reputation -10, party gold 500, 31501 ticks.
    void NewGameState()
    {
        Game().m_reputation = -10;
        Game().m_partyGold = 500;
        Game().m_clock.m_gameTime = 31501;
    }
    std::string Write()
    {
        BYTE* pData = nullptr;
        DWORD nSize = 0;
        Game().WriteGameFile(pData, nSize, FALSE);
        std::string bytes(reinterpret_cast<const char*>(pData), nSize);
        delete[] pData;
        return bytes;
    }
    // Replaces the game by a fresh one (as a load does) with the named areas
    // loaded in the same slots, and reads the file into it.
    BOOL ReadIntoFreshGame(const std::string& bytes, const std::vector<std::pair<uint8_t, const char*>>& areas,
                           BOOL bShowProgress = FALSE)
    {
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        for (const auto& area : areas)
            AddArea(area.first, area.second);
        Game().m_buildingFlag = 1;
        const BOOL bRead = Game().ReadGameFile(reinterpret_cast<const BYTE*>(bytes.data()),
                                               static_cast<DWORD>(bytes.size()), bShowProgress);
        Game().m_buildingFlag = 0;
        return bRead;
    }
    static uint32_t U32(const std::string& bytes, size_t at) { return platform::ReadLE32(bytes.data() + at); }
    static uint16_t U16(const std::string& bytes, size_t at) { return platform::ReadLE16(bytes.data() + at); }
};

TEST_F(VtxGameFileTest, ANewGameWritesTheHeaderTheMazeAndTheBestiary)
{
    NewGameState();
    for (uint32_t i = 0; i < CGameMaze::kImageSize; ++i)
        GetGameMaze()->m_image[i] = static_cast<uint8_t>(i * 7);
    m_app->m_pScreenJournal->m_beastKnown[5] = 1;
    const std::string file = Write();
    ASSERT_EQ(file.size(), 2164u);
    EXPECT_EQ(file.substr(0, 8), "GAMEV1.1");
    EXPECT_EQ(U32(file, 0x08), 2100u);
    EXPECT_EQ(U16(file, 0x0C), 1u);
    EXPECT_EQ(U32(file, 0x18), 500u);
    EXPECT_EQ(U32(file, 0x1C), 0u);
    EXPECT_EQ(U32(file, 0x20), 184u);
    EXPECT_EQ(U32(file, 0x24), 0u);
    EXPECT_EQ(U32(file, 0x30), 184u);
    EXPECT_EQ(U32(file, 0x34), 0u);
    EXPECT_EQ(U32(file, 0x38), 0u);
    EXPECT_EQ(U32(file, 0x3C), 0u);
    EXPECT_EQ(U32(file, 0x4C), 0u);
    EXPECT_EQ(U32(file, 0x50), 1904u);
    EXPECT_EQ(U32(file, 0x54), 184u);
    EXPECT_EQ(file.substr(0x58, 4), std::string("\xF6\xFF\xFF\xFF", 4));
    EXPECT_EQ(U32(file, 0x64), 0u);
    EXPECT_EQ(U32(file, 0x68), 0u);
    EXPECT_EQ(U32(file, 0x6C), 1904u);
    EXPECT_EQ(file.substr(0x78, 0xB8 - 0x78), std::string(0x40, '\0'));
    EXPECT_EQ(file.substr(184, CGameMaze::kImageSize),
              std::string(reinterpret_cast<const char*>(GetGameMaze()->m_image), CGameMaze::kImageSize));
    EXPECT_EQ(file[1904 + 5], 1);
    EXPECT_EQ(file.substr(2160), std::string(4, '\0'));
}

TEST_F(VtxGameFileTest, GlobalVariablesFollowTheMaze)
{
    NewGameState();
    for (const auto& entry : {std::make_pair("CHAPTER", 3), std::make_pair("DREAM", 0)}) {
        CGameVariable cVariable;
        cVariable.SetName(entry.first);
        cVariable.m_intValue = entry.second;
        Game().GetVariables()->AddVariable(cVariable);
    }
    const std::string file = Write();
    ASSERT_EQ(file.size(), 2332u);
    EXPECT_EQ(U32(file, 0x38), 1904u);
    EXPECT_EQ(U32(file, 0x3C), 2u);
    EXPECT_EQ(file.substr(1904, 8), std::string("CHAPTER\0", 8));
    EXPECT_EQ(U32(file, 1904 + 40), 3u);
    EXPECT_EQ(U32(file, 0x50), 2072u);

    // A reputation of -5 goes out and comes back.
    Game().m_reputation = -5;
    const std::string second = Write();
    EXPECT_EQ(second.substr(0x58, 4), std::string("\xFB\xFF\xFF\xFF", 4));
    ASSERT_TRUE(ReadIntoFreshGame(second, {}));
    EXPECT_EQ(Game().m_reputation, -5);
    EXPECT_EQ(Game().GetCurrentChapter(), 3);
    EXPECT_EQ(Game().m_clock.m_gameTime, 31500u);
}

TEST_F(VtxGameFileTest, APartyAndItsGlobalCreaturesComeBack)
{
    NewGameState();
    CGameArea* pVisible = AddArea(2, "AR0100");
    CGameArea* pOther = AddArea(0, "AR0200");
    Game().m_visibleAreaIndex = 2;
    const int32_t nHero = MakeCreature(100, "HERO");
    const int32_t nMage = MakeCreature(102, "MAGE");
    const int32_t nThief = MakeCreature(103, "THIEF");
    const int32_t nOld = MakeCreature(104, "OLDONE");
    const int32_t nWait = MakeCreature(105, "WAITER");
    // Slot 1 is left empty: the character slots are 0, 2 and 3.
    Game().m_fixedCharacterSlots[1] = nOld;
    for (int32_t nId : {nHero, nMage, nThief})
        ASSERT_TRUE(Game().AddCharacterToParty(nId, -1));
    Game().m_fixedCharacterSlots[1] = -1;
    Game().m_formerPartyMembers.AddTail(nOld);
    Game().m_formerPartyMembers.AddTail(nWait);
    ASSERT_EQ(CharacterSlots(), (std::vector<int32_t>{nHero, -1, nMage, nThief, -1, -1}));
    Place(nHero, pOther);
    Place(nMage, pOther);
    Place(nThief, pVisible);
    Creature(nThief)->m_pos = {300, 200};
    Creature(nOld)->m_savedAreaName = "AR0200";
    Creature(nHero)->m_unallocatedPoints = 7;
    BYTE journal[2 * 12] = {};
    for (int i = 0; i < 2; ++i) {
        platform::WriteLE32(journal + 12 * i, 5001 + i);
        platform::WriteLE32(journal + 12 * i + 4, 4500 * (i + 1));
        platform::WriteLE32(journal + 12 * i + 8, i + 1);
    }
    Game().m_journal.Unmarshal(journal, 2);
    m_app->m_pScreenJournal->m_beastKnown[200] = 1;

    const std::string file = Write();
    EXPECT_EQ(U32(file, 0x24), 3u);
    EXPECT_EQ(U16(file, 0x1C), 2u);
    EXPECT_EQ(U32(file, 0x34), 2u);
    EXPECT_EQ(file.substr(0x70, 6), "AR0100");
    // Three consecutive records, the images behind them.
    EXPECT_EQ(U32(file, 184 + 4), 184u + 3 * 360);
    EXPECT_EQ(U32(file, 184 + 360 + 4), 184u + 3 * 360 + fixtures::CreatureWriter::MinimalSize);
    EXPECT_EQ(U32(file, 0x30), 184u + 3 * (360 + fixtures::CreatureWriter::MinimalSize));

    ASSERT_TRUE(ReadIntoFreshGame(file, {{2, "AR0100"}, {0, "AR0200"}}));
    ASSERT_EQ(Game().m_partyCount, 3);
    const int32_t nNewHero = Game().m_partyIds[0];
    const int32_t nNewThief = Game().m_partyIds[2];
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{Game().m_partyIds[0], Game().m_partyIds[1],
                                                      Game().m_partyIds[2], -1, -1, -1}));
    EXPECT_EQ(Creature(Game().m_partyIds[1])->GetScriptName(), std::string("MAGE"));
    EXPECT_EQ(Creature(nNewThief)->GetScriptName(), std::string("THIEF"));
    EXPECT_EQ(Creature(nNewThief)->m_pos.x, 300);
    EXPECT_EQ(Creature(nNewThief)->m_pos.y, 200);
    EXPECT_EQ(Game().m_visibleAreaIndex, 2);
    EXPECT_EQ(Creature(nNewThief)->m_pArea, Game().m_areaSlots[2]);
    EXPECT_EQ(Creature(nNewHero)->m_unallocatedPoints, 7);
    EXPECT_EQ(Game().m_charNameCreature, nNewHero);
    EXPECT_EQ(Game().m_clock.m_gameTime, 31500u);
    EXPECT_EQ(Game().m_partyGold, 500);

    ASSERT_EQ(Game().m_formerPartyMembers.GetCount(), 2);
    const int32_t nNewOld = Game().m_formerPartyMembers.GetHead();
    EXPECT_EQ(Creature(nNewOld)->GetScriptName(), std::string("OLDONE"));
    EXPECT_EQ(Creature(nNewOld)->m_savedAreaName, CResourceName("AR0200"));
    EXPECT_EQ(Creature(Game().m_formerPartyMembers.GetTail())->GetScriptName(), std::string("WAITER"));
    for (const char* szName : {"HERO", "MAGE", "THIEF", "OLDONE", "WAITER"}) {
        const CGameVariable* pName = Game().m_objectNameTable.FindVariable(szName);
        ASSERT_NE(pName, nullptr) << szName;
        EXPECT_EQ(Creature(pName->m_intValue)->GetScriptName(), std::string(szName));
    }
    ASSERT_EQ(Game().m_journal.GetCount(), 2);
    BYTE readBack[2 * 12] = {};
    Game().m_journal.Marshal(readBack);
    EXPECT_EQ(std::memcmp(readBack, journal, sizeof journal), 0);
    EXPECT_EQ(m_app->m_pScreenJournal->m_beastKnown[200], 1);

    // Written again, the file is the same but for the creatures' ids.
    EXPECT_EQ(Write().size(), file.size());
}

// A full party: six members, each in its character slot, come back from the
// file, and the game they make is written and read again the same way.
TEST_F(VtxGameFileTest, APartyOfSixComesBackAndSavesAgain)
{
    NewGameState();
    CGameArea* pArea = AddArea(0, "AR0100");
    const char* const kNames[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
    for (uint32_t i = 0; i < 6; ++i) {
        const int32_t nId = MakeCreature(100 + i, kNames[i]);
        ASSERT_TRUE(Game().AddCharacterToParty(nId, -1));
        Place(nId, pArea);
    }
    const std::string file = Write();
    EXPECT_EQ(U32(file, 0x24), 6u);
    ASSERT_TRUE(ReadIntoFreshGame(file, {{0, "AR0100"}}));
    ASSERT_EQ(Game().m_partyCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Game().m_fixedCharacterSlots[i], Game().m_partyIds[i]) << i;
        ASSERT_NE(Creature(Game().m_partyIds[i]), nullptr) << i;
        EXPECT_EQ(Creature(Game().m_partyIds[i])->GetScriptName(), std::string(kNames[i]));
        EXPECT_EQ(Creature(Game().m_partyIds[i])->m_pArea, Game().m_areaSlots[0]) << i;
    }
    const std::string again = Write();
    EXPECT_EQ(again.size(), file.size());
    ASSERT_TRUE(ReadIntoFreshGame(again, {{0, "AR0100"}}));
    EXPECT_EQ(Game().m_partyCount, 6);
}

// What the creature file does not keep travels in the party record: modal
// state, mood, local values, quick buttons, the name text of a creature
// without a name reference, talk count, statistics and voice set.
TEST_F(VtxGameFileTest, ThePartyRecordKeepsWhatTheCreatureFileDoesNot)
{
    NewGameState();
    CGameArea* pArea = AddArea(0, "AR0100");
    const int32_t nHero = MakeCreature(100, "HERO");
    ASSERT_TRUE(Game().AddCharacterToParty(nHero, -1));
    Place(nHero, pArea);
    CGameSprite* pHero = Creature(nHero);
    platform::WriteLE32(pHero->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), 0xFFFFFFFF);
    pHero->m_name = "A name of more than thirty-two characters";
    pHero->m_modalState = 3;
    pHero->m_mood = -2;
    pHero->m_localValues[0] = 11;
    pHero->m_localValues[23] = -7;
    pHero->m_quickWeapons[1].m_key.m_slot = 43;
    pHero->m_quickWeapons[1].m_key.m_ability = 1;
    pHero->m_quickSpells[2].m_key.m_resRef = "SPWI112";
    pHero->m_quickItems[4].m_key.m_slot = 18;
    pHero->m_quickItems[4].m_key.m_ability = 0;
    pHero->m_talkCount = 9;
    pHero->m_stats.m_bestKillName = 0;   // stored as none
    pHero->m_stats.m_secondTallyCount = 12;
    pHero->m_stats.AddSpellUse(CResourceName("SPWI112"));
    pHero->m_voiceSet = "VOICE1";

    // The record keeps each quick button's slot and ability, or its spell.
    const std::string file = Write();
    const size_t nRecord = U32(file, 0x20);
    EXPECT_EQ(U16(file, nRecord + 0x08C + 2), 43u);
    EXPECT_EQ(U16(file, nRecord + 0x094 + 2), 1u);
    EXPECT_EQ(file.substr(nRecord + 0x09C + 16, 8), std::string("SPWI112", 8));
    EXPECT_EQ(U16(file, nRecord + 0x0B4 + 8), 18u);
    EXPECT_EQ(U16(file, nRecord + 0x0BE + 8), 0u);

    ASSERT_TRUE(ReadIntoFreshGame(file, {{0, "AR0100"}}));
    ASSERT_EQ(Game().m_partyCount, 1);
    CGameSprite* pRead = Creature(Game().m_partyIds[0]);
    EXPECT_EQ(pRead->m_name, CString("A name of more than thirty-two c"));
    EXPECT_EQ(pRead->m_modalState, 3);
    EXPECT_EQ(pRead->m_mood, -2);
    EXPECT_EQ(pRead->m_localValues[0], 11);
    EXPECT_EQ(pRead->m_localValues[23], -7);
    // The buttons are rebuilt from what the creature holds: this one holds
    // neither the items nor the spell, so they come back empty.
    EXPECT_EQ(pRead->m_quickWeapons[1].m_key.m_slot, -1);
    EXPECT_FALSE(pRead->m_quickSpells[2].m_key.m_resRef.IsValid());
    EXPECT_EQ(pRead->m_quickItems[4].m_key.m_slot, -1);
    EXPECT_EQ(pRead->m_talkCount, 9);
    EXPECT_EQ(pRead->m_stats.m_bestKillName, 0xFFFFFFFFu);
    EXPECT_EQ(pRead->m_stats.m_secondTallyCount, 12u);
    EXPECT_EQ(pRead->m_stats.GetFavouriteSpell(), CResourceName("SPWI112"));
    EXPECT_EQ(pRead->m_voiceSet, CResourceName("VOICE1"));
}

// A creature with a name reference writes no name text, and reading keeps
// its name.
TEST_F(VtxGameFileTest, ANamedCreaturesRecordHoldsNoNameText)
{
    const int32_t nHero = MakeCreature(100, "HERO");
    ASSERT_TRUE(Game().AddCharacterToParty(nHero, -1));
    CGameSprite* pHero = Creature(nHero);
    platform::WriteLE32(pHero->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), 1234);
    pHero->m_name = "Talked";
    BYTE record[CGameSprite::PARTY_RECORD_SIZE];
    BYTE* pImage = nullptr;
    pHero->WritePartyRecord(record, FALSE, &pImage);
    delete[] pImage;
    EXPECT_EQ(record[0xC8], 0);
    std::memcpy(record + 0xC8, "Other", 6);
    pHero->ReadPartyRecord(record, FALSE, FALSE);
    EXPECT_EQ(pHero->m_name, CString("Talked"));
}

// A game whose override folder holds the area "AR0100" on a one-tile map,
// so that placing a creature there loads it.
class VtxGameFileAreaTest : public VtxGameFileTest {
protected:
    void SetUp() override
    {
        // The application takes its folders from the current folder: made
        // again inside the test's own.
        m_app.reset();
        m_app = std::make_unique<CKelvorDravek>();
        VtxGameFileTest::SetUp();
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        m_dir.WriteFile("override/AR0100.ARE", area.Bytes());
        m_dir.WriteFile("Dravek.key",
                        fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
    }

    // Left (and removed) after the test's areas are deleted in TearDown.
    fixtures::TempFolder m_dir{/*enter=*/true};
};

// Dead creatures are placed like any other: the member stands where its
// record says, and the global creature recorded for the member's area lies
// there once the member's placement loads it; bodies go to the back list.
TEST_F(VtxGameFileAreaTest, DeadCreaturesOfTheFileLieInTheirAreas)
{
    fixtures::CreatureWriter dead;
    dead.stateFlags = CComputedStats::STATE_DEAD;
    fixtures::GameFileWriter writer;
    writer.party.push_back({});
    writer.party.back().partyIndex = 0;
    writer.party.back().areaName = "AR0100";
    writer.party.back().x = 300;
    writer.party.back().y = 200;
    writer.party.back().image = dead.Bytes();
    writer.globals.push_back({});
    writer.globals.back().areaName = "AR0100";
    writer.globals.back().image = dead.Bytes();

    ASSERT_TRUE(ReadIntoFreshGame(writer.Bytes(), {}));
    CGameArea* pArea = Game().GetLoadedArea("AR0100");
    ASSERT_NE(pArea, nullptr);
    ASSERT_EQ(Game().m_partyCount, 1);
    CGameSprite* pMember = Creature(Game().m_partyIds[0]);
    EXPECT_EQ(pMember->m_pArea, pArea);
    EXPECT_EQ(pMember->m_pos.x, 300);
    EXPECT_EQ(pMember->m_pos.y, 200);
    EXPECT_EQ(pMember->m_listType, CGameArea::LIST_BACK);
    ASSERT_EQ(Game().m_formerPartyMembers.GetCount(), 1);
    CGameSprite* pGlobal = Creature(Game().m_formerPartyMembers.GetHead());
    ASSERT_NE(pGlobal, nullptr);
    EXPECT_NE(pGlobal->GetAnimation().m_animationType, nullptr);
    EXPECT_EQ(pGlobal->m_pArea, pArea);
    EXPECT_EQ(pGlobal->m_listType, CGameArea::LIST_BACK);
}

// Each damaged file is refused; the sanitizers catch a read past the image.
TEST_F(VtxGameFileTest, DamagedFilesAreRefused)
{
    fixtures::GameFileWriter writer;
    writer.party.push_back({});
    writer.party.back().partyIndex = 0;
    writer.globals.push_back({});
    writer.globalVariables.push_back({"CHAPTER", 2});
    writer.journal.push_back(std::string(12, '\x01'));
    const std::string good = writer.Bytes();
    ASSERT_TRUE(ReadIntoFreshGame(good, {}));

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"184 bytes", good.substr(0, 184)});
    cases.push_back({"one byte short", good.substr(0, good.size() - 1)});
    cases.push_back({"one byte more", good + std::string(1, '\0')});
    auto patched = [&](const char* what, size_t at, uint32_t value) {
        std::string bytes = good;
        fixtures::PatchLE32(bytes, at, value);
        cases.push_back({what, bytes});
    };
    patched("party offset past the end", 0x20, static_cast<uint32_t>(good.size()));
    patched("party count", 0x24, 0x01000000);
    patched("global offset", 0x30, 0xFFFFFF00);
    patched("global count", 0x34, 0x00100000);
    patched("variable offset", 0x38, static_cast<uint32_t>(good.size() - 10));
    patched("variable count", 0x3C, 0x7FFFFFFF);
    patched("journal offset", 0x50, static_cast<uint32_t>(good.size() - 4));
    patched("journal count", 0x4C, 0x40000000);
    patched("maze offset", 0x54, static_cast<uint32_t>(good.size() - 100));
    patched("bestiary offset", 0x6C, static_cast<uint32_t>(good.size() - 8));
    patched("reserved entries", 0x2C, 3);
    patched("special count", 0x68, 1);
    patched("image offset", 184 + 4, static_cast<uint32_t>(good.size() - 2));
    patched("image length", 184 + 8, 0xFFFFFFF0);
    patched("global image offset", 184 + 360 + fixtures::CreatureWriter::MinimalSize + 4, 0xFFFFFFFF);
    {
        std::string bytes = good;
        bytes.replace(184 + 12, 8, "GUARD\0\0\0", 8);   // a resource name and an image
        cases.push_back({"resource with an image", bytes});
        std::string broken = good;
        broken.replace(184 + 360, 4, "XXXX");            // not a creature file
        cases.push_back({"creature that cannot be built", broken});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(ReadIntoFreshGame(c.bytes, {})) << c.what;

    EXPECT_FALSE(Game().ReadGameFile(nullptr, 500, FALSE));
}

// Read from the load screen, the record counts size the progress total
// before the records are read: a count the file cannot hold is refused
// first, and the total stays as the load screen set it.
TEST_F(VtxGameFileTest, RecordCountsTheFileCannotHoldAreRefusedBeforeTheProgressIsSized)
{
    fixtures::GameFileWriter writer;
    writer.party.push_back({});
    writer.party.back().partyIndex = 0;
    writer.globals.push_back({});
    const std::string good = writer.Bytes();
    const struct Case {
        const char* what;
        size_t at;
        uint32_t count;
    } cases[] = {
        {"a thousand party members", 0x24, 1000},
        {"seven party members", 0x24, 7},
        {"a party count past 2^31 / 3000000", 0x24, 0x00100000},
        {"a thousand global creatures", 0x34, 1000},
    };
    CProgressStatus& progress = g_pDravek->m_progressStatus;
    for (const Case& c : cases) {
        std::string bytes = good;
        fixtures::PatchLE32(bytes, c.at, c.count);
        progress.m_progress = 0;
        progress.m_total = 5000;
        EXPECT_FALSE(ReadIntoFreshGame(bytes, {}, TRUE)) << c.what;
        EXPECT_EQ(progress.m_total, 5000u) << c.what;
        EXPECT_EQ(progress.m_progress, 0u) << c.what;
    }
}

} // namespace
