// The party record: what a member's record says about where it stands, the
// fields read back from a record the saved-game writer laid out, and the
// values a record stores in a form of its own (no best kill, coordinates of
// 0xFFFF, the name text).
#include "kelvor/game/VtxGamePartyTestSupport.h"
#include "kelvor/creature/TestAnimationType.h"

#include "fixtures/GameFileWriter.h"

#include <cstring>
#include <string>

namespace {

using Record = fixtures::GameFileWriter::Record;

class PartyRecordTest : public PartyGameTest {
protected:
    // The record the creature writes; the creature image it hands back is
    // freed here, its size kept.
    std::string Write(CGameSprite& creature, BOOL bTransfer)
    {
        BYTE record[CGameSprite::PARTY_RECORD_SIZE];
        std::memset(record, 0xCD, sizeof record);
        BYTE* pImage = nullptr;
        creature.WritePartyRecord(record, bTransfer, &pImage);
        EXPECT_NE(pImage, nullptr);
        delete[] pImage;
        return std::string(reinterpret_cast<const char*>(record), sizeof record);
    }
    static void Read(CGameSprite& creature, std::string& record, BOOL bPlace, BOOL bProgress)
    {
        ASSERT_EQ(record.size(), CGameSprite::PARTY_RECORD_SIZE);
        creature.ReadPartyRecord(reinterpret_cast<BYTE*>(&record[0]), bPlace, bProgress);
    }
    static uint32_t U32(const std::string& bytes, size_t at) { return platform::ReadLE32(bytes.data() + at); }
    static uint16_t U16(const std::string& bytes, size_t at) { return platform::ReadLE16(bytes.data() + at); }
    static std::string Name(const std::string& bytes, size_t at) { return std::string(bytes.c_str() + at); }

    // Gives the creature an animation type that records its facing.
    static creaturetest::TestAnimationType& TestAnimation(CGameSprite& creature)
    {
        CGameAnimation& animation = creature.GetAnimation();
        delete animation.m_animationType;
        auto* pType = new creaturetest::TestAnimationType;
        animation.m_animationType = pType;
        return *pType;
    }
};

// A selected member in character slot 2 that stands in no area: its record
// says so (bit 15, "NO_AREA", no view) and keeps the creature image out of
// the record's 32-bit field; read back while placing, no area is loaded and
// the work an area load would have added comes off the progress total.
TEST_F(PartyRecordTest, AMemberInNoAreaIsWrittenAsSuchAndReadWithoutAreaLoad)
{
    const std::vector<int32_t> ids = MakeParty(3);
    ASSERT_EQ(Game().GetCharacterSlotOfId(ids[2]), 2);
    CGameSprite& member = *Creature(ids[2]);
    member.m_selected = TRUE;
    member.m_savedAreaName = "AR0700";

    std::string record = Write(member, FALSE);
    EXPECT_EQ(U16(record, 0x000), 0x8001u);
    EXPECT_EQ(U16(record, 0x002), 2u);
    EXPECT_EQ(U32(record, 0x004), 0u);
    EXPECT_NE(U32(record, 0x008), 0u);
    EXPECT_EQ(U32(record, 0x00C), 0u);
    EXPECT_EQ(U32(record, 0x010), 0u);
    EXPECT_EQ(Name(record, 0x018), "NO_AREA");
    EXPECT_EQ(U16(record, 0x024), 0u);
    EXPECT_EQ(U16(record, 0x026), 0u);

    CProgressStatus& progress = m_app->m_progressStatus;
    progress.m_total = 30000000;
    Read(member, record, TRUE, TRUE);
    EXPECT_EQ(progress.m_total, 5000000u);
    EXPECT_EQ(member.m_pArea, nullptr);
    for (CGameArea* pArea : Game().m_areaSlots)
        EXPECT_EQ(pArea, nullptr);
    EXPECT_EQ(member.m_savedAreaName, CResourceName("NO_AREA"));

    // Without the progress flag the total stays.
    Read(member, record, TRUE, FALSE);
    EXPECT_EQ(progress.m_total, 5000000u);
}

// The area part of the record, by where the creature stands and whether the
// record is for transfer.
TEST_F(PartyRecordTest, TheAreaFieldsFollowWhereTheCreatureStands)
{
    CGameArea* pArea = AddArea(0, "AR0100");
    pArea->viewport.viewX = 320;
    pArea->viewport.viewY = 240;
    const int32_t nOutside = MakeCreature(100);
    Creature(nOutside)->m_savedAreaName = "AR0700";
    Creature(nOutside)->m_pos = {100, 100};
    const int32_t nPlaced = MakeParty(1)[0];
    ASSERT_EQ(Game().GetCharacterSlotOfId(nPlaced), 0);
    Place(nPlaced, pArea);

    struct Case {
        const char* what;
        int32_t id;
        BOOL transfer;
        uint16_t flags;
        const char* area;
        uint16_t index;
        uint16_t viewX;
        uint16_t viewY;
    } cases[] = {
        {"outside every slot, in no area", nOutside, FALSE, 0x0000, "AR0700", 0xFFFF, 0, 0},
        {"in an area", nPlaced, FALSE, 0x0000, "AR0100", 0, 320, 240},
        {"in an area, for transfer", nPlaced, TRUE, 0x8000, "AR0100", 0, 320, 240},
    };
    for (const Case& c : cases) {
        const std::string record = Write(*Creature(c.id), c.transfer);
        EXPECT_EQ(U16(record, 0x000), c.flags) << c.what;
        EXPECT_EQ(Name(record, 0x018), c.area) << c.what;
        EXPECT_EQ(U16(record, 0x002), c.index) << c.what;
        EXPECT_EQ(U16(record, 0x020), 100u) << c.what;
        EXPECT_EQ(U16(record, 0x024), c.viewX) << c.what;
        EXPECT_EQ(U16(record, 0x026), c.viewY) << c.what;
        EXPECT_EQ(U32(record, 0x004), 0u) << c.what;
    }
}

// Every field of a record laid out as the saved game does is read into the
// creature, which writes it back the same (the creature image's fields and
// the saved game's resource name aside); the facing turns the animation too.
TEST_F(PartyRecordTest, EveryFieldOfASavedRecordIsReadAndWrittenBack)
{
    const int32_t nId = MakeCreature(0xFFFFFFFF);
    CGameSprite& creature = *Creature(nId);
    creaturetest::TestAnimationType& animation = TestAnimation(creature);

    Record fields;
    fields.flags = 0;
    fields.direction = 5;
    fields.areaName = "AR0700";
    fields.x = 1234;
    fields.y = 567;
    fields.modalState = 3;
    fields.mood = -2;
    for (int i = 0; i < 24; ++i)
        fields.localValues[i] = i * 1000 - 7;
    // Buttons the creature cannot fill come back empty.
    fields.weaponSlots.fill(0xFFFF);
    fields.weaponAbilities.fill(0xFFFF);
    fields.itemSlots.fill(0xFFFF);
    fields.itemAbilities.fill(0xFFFF);
    fields.nameText = "Kestrel of the Long Road";
    fields.talkCount = 9;
    fields.bestKillName = 4321;
    fields.bestKillValue = 650;
    fields.partyTime = 90000;
    fields.joinTime = 31500;
    fields.inParty = 1;
    fields.firstTallyExperience = 1200;
    fields.firstTallyCount = 14;
    fields.secondTallyExperience = 800;
    fields.secondTallyCount = 9;
    fields.favouriteSpells = {{{"SPWI112", 4}, {"SPPR101", 2}, {"", 0}, {"SPWI304", 1}}};
    fields.favouriteWeapons = {{{"SW1H01", 30}, {"BOW01", 7}, {"DAGG01", 1}, {"", 0}}};
    fields.voiceSet = "VOICE1";
    std::string record = fields.Bytes();
    Read(creature, record, FALSE, FALSE);

    EXPECT_EQ(creature.m_direction, 5);
    EXPECT_EQ(creature.m_desiredDirection, 5);
    EXPECT_EQ(animation.direction, 5);
    EXPECT_EQ(creature.m_pos.x, 1234);
    EXPECT_EQ(creature.m_pos.y, 567);
    EXPECT_EQ(creature.m_name, CString("Kestrel of the Long Road"));
    EXPECT_EQ(creature.m_savedAreaName, CResourceName("AR0700"));
    EXPECT_EQ(creature.m_stats.GetFavouriteWeapon(), CResourceName("SW1H01"));
    EXPECT_TRUE(creature.m_inParty);

    const std::string written = Write(creature, FALSE);
    const std::string expected = record;
    // The image offset, its size and the saved game's resource name are the
    // file writer's; everything else is the creature's.
    for (size_t at = 0; at < CGameSprite::PARTY_RECORD_SIZE; ++at) {
        if (at >= 0x004 && at < 0x014)
            continue;
        EXPECT_EQ(static_cast<uint8_t>(written[at]), static_cast<uint8_t>(expected[at])) << "offset " << at;
    }
}

// Values the record stores in a form of its own.
TEST_F(PartyRecordTest, StoredValuesReadInTheRecordsOwnForms)
{
    const int32_t nId = MakeCreature(0xFFFFFFFF);
    CGameSprite& creature = *Creature(nId);

    // A best kill of 0 is none, in the caller's record too.
    Record fields;
    fields.flags = 0x8000;
    fields.x = 0xFFFF;
    fields.y = 0xFFFF;
    fields.bestKillName = 0;
    std::string record = fields.Bytes();
    Read(creature, record, FALSE, FALSE);
    EXPECT_EQ(creature.m_stats.m_bestKillName, 0xFFFFFFFFu);
    EXPECT_EQ(U32(record, 0x0EC), 0xFFFFFFFFu);

    // Coordinates of 0xFFFF are -1 only while placing.
    EXPECT_EQ(creature.m_pos.x, 65535);
    EXPECT_EQ(creature.m_pos.y, 65535);
    Read(creature, record, TRUE, FALSE);
    EXPECT_EQ(creature.m_pos.x, -1);
    EXPECT_EQ(creature.m_pos.y, -1);

    // A creature with a name reference writes no name text and keeps its
    // name when reading one.
    platform::WriteLE32(creature.m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), 1234);
    creature.m_name = "Talked";
    std::string named = Write(creature, FALSE);
    EXPECT_EQ(named[0x0C8], '\0');
    std::memcpy(&named[0x0C8], "Other", 6);
    for (BOOL bPlace : {FALSE, TRUE}) {
        Read(creature, named, bPlace, FALSE);
        EXPECT_EQ(creature.m_name, CString("Talked"));
    }
}

} // namespace
