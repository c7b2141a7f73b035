// The area actor entry of a creature: the entry an area's saved state keeps
// for it (position clamped to the area, expiry in seconds, the level-2
// script name, the selector name, the creature file beside the entry), the
// creature built back from such an entry, and the entry's names applied.
#include "kelvor/creature/CreatureGameTest.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "creature/CComputedStats.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "script/CCompiledScript.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

constexpr int32_t kAreaWidth = 1000;
constexpr int32_t kAreaHeight = 800;

class AreaActorTest : public CreatureGameTest {
protected:
    void SetUp() override
    {
        InstallFiles("ITM", {{"CHARM", CharmItem()}});
        CreatureGameTest::SetUp();
        m_area.viewport.worldWidth = kAreaWidth;
        m_area.viewport.worldHeight = kAreaHeight;
    }

    // A worn item with one effect while it is equipped.
    static std::string CharmItem()
    {
        fixtures::AbilityFileWriter::EffectRecord effect;
        effect.opcode = 1;
        effect.timing = 2;
        return fixtures::AbilityFileWriter::Item().SetHeaderEffectCount(1).AddEffectRecord(effect).Bytes();
    }

    // A registered creature of the writer's default file.
    CGameSprite& NewCreature()
    {
        const std::string file = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        EXPECT_NE(pCreature, nullptr);
        return *pCreature;
    }
    // A creature standing in the test's area at the point (nothing else of
    // the area is set up: the entry only reads its size).
    CGameSprite& CreatureAt(int32_t x, int32_t y)
    {
        CGameSprite& creature = NewCreature();
        creature.m_pArea = &m_area;
        creature.m_pos = POINT{x, y};
        return creature;
    }

    struct Written {
        std::string entry;
        std::string file;
    };
    // The entry and the creature file of the creature, owned here.
    static Written Write(CGameSprite& creature)
    {
        BYTE* pEntry = nullptr;
        BYTE* pFile = nullptr;
        creature.WriteAreaActor(&pEntry, &pFile);
        Written out;
        out.entry.assign(reinterpret_cast<const char*>(pEntry), CGameSprite::AREA_ACTOR_SIZE);
        out.file.assign(reinterpret_cast<const char*>(pFile), ReadLE32(pEntry + 0x8C));
        delete[] pEntry;
        delete[] pFile;
        creature.m_pArea = nullptr;
        return out;
    }
    static const BYTE* At(const std::string& bytes, uint32_t offset)
    {
        return reinterpret_cast<const BYTE*>(bytes.data()) + offset;
    }
    // Slots of the registry that hold an object.
    int32_t ObjectCount()
    {
        const CGameObjectRegistry& registry = m_game->m_objectRegistry;
        int32_t count = 0;
        for (int32_t i = 0; i <= registry.m_highestIndex; ++i)
            count += registry.m_entries[i].m_check != -1 ? 1 : 0;
        return count;
    }

    CGameArea m_area{0};
};

// The position is clamped to 100 pixels around the area, in the creature as
// in the entry; only a creature that had to be moved has its scripted move
// stopped.
TEST_F(AreaActorTest, PositionIsClampedToTheAreaAndACorrectedCreatureStopsItsMove)
{
    struct Case {
        POINT at;
        POINT written;
    };
    const Case cases[] = {
        {{-150, 300}, {-100, 300}},
        {{500, -101}, {500, -100}},
        {{1101, 900}, {1100, 900}},
        {{1200, 950}, {1100, 900}},
        {{-100, 900}, {-100, 900}},
        {{500, 400}, {500, 400}},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = CreatureAt(c.at.x, c.at.y);
        creature.m_orbitStepCount = 12.0;
        creature.m_orbitStepsDone = 3.0;
        const Written out = Write(creature);
        EXPECT_EQ(ReadLE16s(At(out.entry, 0x20)), c.written.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(ReadLE16s(At(out.entry, 0x22)), c.written.y) << c.at.x << "," << c.at.y;
        EXPECT_EQ(creature.GetPos().x, c.written.x);
        EXPECT_EQ(creature.GetPos().y, c.written.y);
        const bool moved = c.at.x != c.written.x || c.at.y != c.written.y;
        EXPECT_EQ(creature.m_orbitStepCount, moved ? 0.0 : 12.0) << c.at.x << "," << c.at.y;
        EXPECT_EQ(creature.m_orbitStepsDone, moved ? 1.0 : 3.0) << c.at.x << "," << c.at.y;
    }
    // A creature in no area has nothing to keep to.
    CGameSprite& loose = NewCreature();
    loose.m_pos = POINT{5000, -300};
    const Written out = Write(loose);
    EXPECT_EQ(ReadLE16s(At(out.entry, 0x20)), 5000);
    EXPECT_EQ(ReadLE16s(At(out.entry, 0x22)), -300);
    EXPECT_EQ(loose.GetPos().x, 5000);
}

TEST_F(AreaActorTest, ExpiryIsWrittenInSecondsAndNeverStaysNever)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{4500, 300}, {4514, 300}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& [ticks, seconds] : cases) {
        CGameSprite& creature = NewCreature();
        creature.m_expiryTime = ticks;
        EXPECT_EQ(ReadLE32(At(Write(creature).entry, 0x38)), seconds) << ticks;
    }
}

// The level-2 name is the creature's m_specificScript, and only while a
// script is installed at level 2.
TEST_F(AreaActorTest, TheLevelTwoScriptNameIsWrittenOnlyWithAScriptAtThatLevel)
{
    CGameSprite& creature = NewCreature();
    creature.m_specificScript = CResourceName("SPECIFIC");
    EXPECT_EQ(Write(creature).entry.substr(0x78, 8), std::string(8, '\0'));

    // The entry takes m_specificScript itself, not the installed script's name.
    creature.SetScript(2, new CCompiledScript(CResourceName("LEVELTWO")));
    creature.m_specificScript = CResourceName("SPECIFIC");
    EXPECT_EQ(Write(creature).entry.substr(0x78, 8), "SPECIFIC");
}

// The name is the selector's, not the creature's own; 32 characters fill
// the field with no terminator.
TEST_F(AreaActorTest, TheSelectorNameFillsTheNameField)
{
    CGameSprite& creature = CreatureAt(321, 300);
    creature.m_name = "Shown name";
    creature.m_typeAI.m_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    std::string entry = Write(creature).entry;
    EXPECT_EQ(entry.substr(0, 32), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(ReadLE16(At(entry, 0x20)), 321);

    creature.m_typeAI.m_name = "Guard";
    entry = Write(creature).entry;
    EXPECT_EQ(entry.substr(0, 6), std::string("Guard") + '\0');
    EXPECT_EQ(entry.substr(5, 27), std::string(27, '\0'));
}

// The entry carries the placement values, the talk count and the facing the
// creature file's writer gives; the creature file comes back beside it and
// the entry's 32-bit buffer field holds no address.
TEST_F(AreaActorTest, TheEntryCarriesThePlacementValuesAndTheFileGoesBackBesideIt)
{
    CGameSprite& creature = NewCreature();
    creature.m_homePoint = POINT{-1, 640};
    creature.m_spawnedFlag = 1;
    creature.m_wanderRange = 7;
    creature.m_homeRange = 9;
    creature.m_scheduleHours = 0x00FF00FF;
    creature.m_talkCount = 3;
    creature.m_direction = 5;
    BYTE* pFlags = creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    WriteLE32(pFlags, 0x80000004);

    const Written out = Write(creature);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x24)), 0xFFFF);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x26)), 640);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x2C)), 1);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x34)), 5);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x3C)), 7);
    EXPECT_EQ(ReadLE16(At(out.entry, 0x3E)), 9);
    EXPECT_EQ(ReadLE32(At(out.entry, 0x40)), 0x00FF00FFu);
    EXPECT_EQ(ReadLE32(At(out.entry, 0x44)), 3u);
    EXPECT_EQ(ReadLE32(At(out.entry, 0x88)), 0u);
    ASSERT_GE(out.file.size(), size_t{CGameSprite::FILE_HEADER_SIZE});
    EXPECT_EQ(out.file.substr(0, 8), "CRE V1.2");
    // Bit 31 of the creature flags is cleared, in the creature and its file.
    EXPECT_EQ(ReadLE32(pFlags), 4u);
    EXPECT_EQ(ReadLE32(At(out.file, CGameSprite::OFS_FLAGS)), 4u);
}

// An entry written by a creature builds a creature with the same placement
// values; a home point of (-1, -1), stored as 0xFFFF, stays "none".
TEST_F(AreaActorTest, AnEntryBuildsItsCreatureBackWithItsPlacementValues)
{
    struct Case {
        POINT home;
        uint32_t expiry;
    };
    for (const Case& c : {Case{{-1, -1}, 0xFFFFFFFF}, Case{{300, 420}, 9000}}) {
        CGameSprite& creature = NewCreature();
        creature.m_homePoint = c.home;
        creature.m_expiryTime = c.expiry;
        creature.m_spawnedFlag = 1;
        creature.m_wanderRange = 7;
        creature.m_homeRange = 9;
        creature.m_scheduleHours = 0x00FF00FF;
        creature.m_direction = 6;
        const Written out = Write(creature);

        CGameSprite* pBack = CGameSprite::CreateForAreaActor(At(out.file, 0), static_cast<uint32_t>(out.file.size()),
                                                             At(out.entry, 0));
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ(pBack->m_homePoint.x, c.home.x);
        EXPECT_EQ(pBack->m_homePoint.y, c.home.y);
        EXPECT_EQ(pBack->m_expiryTime, c.expiry);
        EXPECT_EQ(pBack->m_spawnedFlag, 1);
        EXPECT_EQ(pBack->m_wanderRange, 7);
        EXPECT_EQ(pBack->m_homeRange, 9);
        EXPECT_EQ(pBack->m_scheduleHours, 0x00FF00FFu);
        EXPECT_EQ(pBack->m_direction, 6);
        CGameObject* pObject = nullptr;
        EXPECT_EQ(m_game->m_objectRegistry.GetShareFast(pBack->GetId(), &pObject), CGameObjectRegistry::kDone);
        EXPECT_EQ(pObject, pBack);
    }
}

TEST_F(AreaActorTest, ARefusedCreatureFileBuildsNothingAndRegistersNothing)
{
    const std::string entry(CGameSprite::AREA_ACTOR_SIZE, '\0');
    const int32_t before = ObjectCount();
    const std::string file = "NOT A CREATURE FILE";
    EXPECT_EQ(CGameSprite::CreateForAreaActor(At(file, 0), static_cast<uint32_t>(file.size()), At(entry, 0)),
              nullptr);
    EXPECT_EQ(ObjectCount(), before);
}

// The entry's talk count, dialogue and scripts replace the creature's; the
// names are upper-cased, the five file-kept ones go into the base block and
// the level-2 one into m_specificScript, so that the next entry carries it.
TEST_F(AreaActorTest, AppliedEntryGivesTalkCountDialogueAndScripts)
{
    std::string entry(CGameSprite::AREA_ACTOR_SIZE, '\0');
    WriteLE32(reinterpret_cast<BYTE*>(&entry[0x44]), 4);
    std::memcpy(&entry[0x48], "talker", 6);
    std::memcpy(&entry[0x50], "guard", 5);     // level 0
    std::memcpy(&entry[0x70], "seventh", 7);   // level 7
    std::memcpy(&entry[0x78], "second", 6);    // level 2
    CGameSprite& creature = NewCreature();
    creature.ApplyAreaActorEntry(At(entry, 0));

    EXPECT_EQ(creature.m_talkCount, 4);
    EXPECT_EQ(creature.m_dialog.GetString(), "TALKER");
    auto baseName = [&](uint32_t offset) {
        return std::string(reinterpret_cast<const char*>(creature.m_baseStats) + offset - CGameSprite::BASE_STATS_OFFSET,
                           8);
    };
    EXPECT_EQ(baseName(CGameSprite::OFS_SCRIPT_LEVEL0), std::string("GUARD") + std::string(3, '\0'));
    EXPECT_EQ(baseName(CGameSprite::OFS_SCRIPT_LEVEL7), std::string("SEVENTH") + '\0');
    EXPECT_EQ(creature.m_specificScript.GetString(), "SECOND");
    ASSERT_NE(creature.m_scripts[0], nullptr);
    EXPECT_EQ(creature.m_scripts[0]->m_resourceName.GetString(), "GUARD");
    ASSERT_NE(creature.m_scripts[2], nullptr);
    EXPECT_EQ(creature.m_scripts[2]->m_resourceName.GetString(), "SECOND");

    EXPECT_EQ(Write(creature).entry.substr(0x78, 8), std::string("SECOND") + std::string(2, '\0'));
}

// What a creature holds from its file goes: spell lists and memorisation
// entries, items, the base block (but for "in no trigger region"), both
// effect lists. Attached visuals are only forgotten, never deleted here.
TEST_F(AreaActorTest, ClearingTheCreatureDataLeavesNothingOfTheFile)
{
    CGameSprite& creature = NewCreature();
    creature.m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE].AddTail(new CKnownSpell);
    creature.m_memorizationMage[2] = new CMemorizationInfo;
    creature.m_memorizedMage[2].AddTail(new CMemorizedSpell);
    creature.m_memorizationInnate = new CMemorizationInfo;
    creature.m_memorizedInnate.AddTail(new CMemorizedSpell);
    creature.m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].AddTail(new CKnownSpell);
    creature.m_equipment.m_items[30] = new CItem(CResourceName("CHARM"), 0, 0, 0, 0, 0);
    creature.m_equipment.m_selectedWeapon = 43;
    creature.m_equipment.m_selectedAbility = 2;
    std::memset(creature.m_baseStats, 0x5A, CGameSprite::BASE_STATS_SIZE);
    CGameEffectRecord record;
    InitEffectRecord(record, 1);
    creature.m_effects.AddTail(CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}));
    creature.m_equippedEffects.AddTail(CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}));
    int64_t visualMarker = 0;
    creature.m_attachedEffects[3] = reinterpret_cast<CSpellVisualCell*>(&visualMarker);
    creature.m_attachedEffectCount = 1;
    creature.m_attachedEffectsMarked = 1;

    creature.ClearCreatureData(TRUE);

    for (int n = 0; n < CGameSprite::NUM_KNOWN_SPELL_LISTS; ++n)
        EXPECT_TRUE(creature.m_knownSpells[n].IsEmpty()) << n;
    EXPECT_EQ(creature.m_memorizationMage[2], nullptr);
    EXPECT_EQ(creature.m_memorizationInnate, nullptr);
    EXPECT_TRUE(creature.m_memorizedMage[2].IsEmpty());
    EXPECT_TRUE(creature.m_memorizedInnate.IsEmpty());
    for (CItem* pItem : creature.m_equipment.m_items)
        EXPECT_EQ(pItem, nullptr);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 10);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
    EXPECT_EQ(creature.m_equipment.m_owner, &creature);
    for (uint32_t offset = 0; offset < CGameSprite::BASE_STATS_SIZE; ++offset) {
        const uint32_t fileOffset = offset + CGameSprite::BASE_STATS_OFFSET;
        const bool trigger = fileOffset >= CGameSprite::OFS_INSIDE_TRIGGER && fileOffset < CGameSprite::OFS_INSIDE_TRIGGER + 4;
        ASSERT_EQ(creature.m_baseStats[offset], trigger ? 0xFF : 0x00) << std::hex << fileOffset;
    }
    EXPECT_TRUE(creature.m_effects.IsEmpty());
    EXPECT_TRUE(creature.m_equippedEffects.IsEmpty());
    for (CSpellVisualCell* pVisual : creature.m_attachedEffects)
        EXPECT_EQ(pVisual, nullptr);
    EXPECT_EQ(creature.m_attachedEffectCount, 0);
    EXPECT_EQ(creature.m_attachedEffectsMarked, 0);
}

// With the switch 0 (the destructor's) worn items are deleted without being
// unequipped: their equipping effects are not taken off first. With 1 (the
// reader's) they are.
TEST_F(AreaActorTest, ClearingWithoutUnequippingLeavesTheWornItemsEffectsAlone)
{
    for (BOOL unequip : {FALSE, TRUE}) {
        CGameSprite& creature = NewCreature();
        creature.m_equipment.m_items[1] = new CItem(CResourceName("CHARM"), 0, 0, 0, 0, 0);
        creature.m_effectsDirty = FALSE;
        creature.ClearCreatureData(unequip);
        EXPECT_EQ(creature.m_equipment.m_items[1], nullptr);
        EXPECT_EQ(creature.m_effectsDirty, unequip) << unequip;
    }
}

} // namespace
