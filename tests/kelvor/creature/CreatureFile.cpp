// The creature file: the least valid file, refused files, the layout the
// writer gives, the dead creature's general kind, the four-direction facing
// and the constitution bonus that stays out of the written file.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/CreatureGameTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::CreatureWriter;

// Builds creatures from in-memory file images, writes them back and compares the result byte for
// byte or field by field. Build turns an image into a registered creature, or null when the image
// is refused; Write gives the creature's own image as a string, from which U32 picks offsets and
// counts. Each built creature carries its own object id at 0x320, so a test that compares whole
// images first copies those four bytes over from the expected one. The creatures are never deleted
// here: the fixture empties the object registry before the game goes.
class CreatureFileTest : public CreatureGameTest {
protected:
    // Builds from a heap copy of exactly the file's size, so that a read past
    // the end is caught.
    CGameSprite* Build(const std::string& bytes)
    {
        // The copy is freed when Build returns, so a creature that kept a pointer into the file
        // data would be left with a dangling one. An empty string gives a zero-length array, which
        // is still a valid pointer to pass on.
        std::unique_ptr<BYTE[]> copy(new BYTE[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        return CGameSprite::Create(copy.get(), static_cast<uint32_t>(bytes.size()));
    }
    static std::string Write(CGameSprite& creature, BOOL bWithEffects = TRUE)
    {
        BYTE* pData = nullptr;
        uint32_t nSize = 0;
        int16_t nFacing = -1;
        // The writer allocates the buffer and hands it over through pData, so the bytes are copied
        // into the string before delete[] gives it back. The facing also comes back by pointer but
        // is not looked at by these tests.
        creature.WriteCreatureResource(&pData, &nSize, &nFacing, bWithEffects);
        std::string out(reinterpret_cast<const char*>(pData), nSize);
        delete[] pData;
        return out;
    }
    static uint32_t U32(const std::string& bytes, uint32_t offset)
    {
        // There is no range check: the caller must know that offset + 4 lies inside the string,
        // which is why the tests assert the size first.
        return platform::ReadLE32(bytes.data() + offset);
    }

};

TEST_F(CreatureFileTest, TheLeastFileBuildsARegisteredCreatureAndWritesItselfBack)
{
    const std::string file = CreatureWriter().Bytes();
    ASSERT_EQ(file.size(), CreatureWriter::MinimalSize);
    CGameSprite* pCreature = Build(file);
    ASSERT_NE(pCreature, nullptr);
    CGameObject* pFound = nullptr;
    // The share must be given back with ReleaseShare, so the found pointer is only compared in
    // between.
    ASSERT_EQ(m_game->m_objectRegistry.GetShare(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pFound,
                                                INFINITE),
              CGameObjectRegistry::kDone);
    EXPECT_EQ(pFound, pCreature);
    m_game->m_objectRegistry.ReleaseShare(pCreature->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_DEFAULT_WEAPON);
    EXPECT_EQ(pCreature->m_equipment.m_selectedAbility, 0);
    // The file lists no items, so this weapon is put in its slot by the build itself. It must not
    // be written as an item either, or the size check below would fail.
    ASSERT_NE(pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_DEFAULT_WEAPON], nullptr);
    EXPECT_TRUE(pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_DEFAULT_WEAPON]->m_resRef == "FIST");

    std::string written = Write(*pCreature);
    ASSERT_EQ(written.size(), file.size());
    // The creature's own trigger region and object id are the only changes.
    for (uint32_t at : {0x288u, 0x320u})
        written.replace(at, 4, file.substr(at, 4));
    EXPECT_EQ(written, file);
}

TEST_F(CreatureFileTest, RefusedFilesBuildNothingAndRegisterNothing)
{
    // Each case starts from the least valid file and makes one change, so the refusal can be put
    // down to that change. Where a count or an offset is falsified, a real entry is often added
    // first, so that the table is not simply empty.
    const std::vector<std::pair<const char*, std::function<void(CreatureWriter&)>>> cases = {
        {"no item-slot table (888 bytes)", [](CreatureWriter& w) { w.withSlotTable = false; }},
        {"known-spell count 0xFFFFFFFF",
         [](CreatureWriter& w) {
             w.knownSpells = {{"SPWI101", 0, 1}};
             w.knownAt.count = 0xFFFFFFFF;
         }},
        {"known-spell table past the end",
         [](CreatureWriter& w) {
             w.knownSpells = {{"SPWI101", 0, 1}};
             // A known-spell entry is 12 bytes, and 0xFFFFFFF8 + 12 wraps to 4 in 32 bits. A
             // bounds check that added the two in 32 bits would take the table for one inside the
             // file.
             w.knownAt.offset = 0xFFFFFFF8;
         }},
        {"priest spell of level 7", [](CreatureWriter& w) { w.knownSpells = {{"SPPR701", 6, 0}}; }},
        {"mage spell of level 10", [](CreatureWriter& w) { w.knownSpells = {{"SPWI901", 9, 1}}; }},
        {"innate ability of level 2", [](CreatureWriter& w) { w.knownSpells = {{"SPIN101", 1, 2}}; }},
        {"known spell of type 3", [](CreatureWriter& w) { w.knownSpells = {{"SPIN101", 0, 3}}; }},
        {"memorisation count 0xFFFFFFFF",
         [](CreatureWriter& w) {
             // The fields are the level counted from 0, the plain slot count, the count after
             // effects, the type (0 priest, 1 mage), the memorised copies, and then an optional
             // first index and copy count that override the values the writer would work out.
             w.memorizations.push_back({0, 1, 1, 1, {{"SPWI101", 1}}, {}, {}});
             w.memorizationAt.count = 0xFFFFFFFF;
         }},
        {"memorised copies past the memorised-spell table",
         [](CreatureWriter& w) { w.memorizations.push_back({0, 1, 1, 1, {{"SPWI101", 1}}, {}, 40}); }},
        {"memorised index near 4 GB",
         [](CreatureWriter& w) { w.memorizations.push_back({0, 1, 1, 1, {{"SPWI101", 1}}, 0xFFFFFFFF, {}}); }},
        {"item count 0xFFFFFFFF", [](CreatureWriter& w) { w.itemsAt.count = 0xFFFFFFFF; }},
        {"item table past the end",
         [](CreatureWriter& w) {
             w.items = {{"SWORD01", 0, {0, 0, 0}, 0}};
             w.itemsAt.offset = 0xFFFFFFF0;
         }},
        {"item-slot table past the end", [](CreatureWriter& w) { w.slotTableAt.offset = 0xFFFFFFC0; }},
        {"effect count 0xFFFFFFFF", [](CreatureWriter& w) { w.effectsAt.count = 0xFFFFFFFF; }},
        {"attached-visual block past the end",
         [](CreatureWriter& w) {
             // The same wrap as for the known spells: 0xFFFFFFF0 + 36 is 0x14 in 32 bits, which
             // would look like an end well inside the file.
             w.visualsAt.offset = 0xFFFFFFF0;
             w.visualsAt.count = 36;
         }},
        {"a byte left over", [](CreatureWriter& w) { w.trailing = std::string(1, '\0'); }},
    };
    for (const auto& [what, mutate] : cases) {
        CreatureWriter w;
        mutate(w);
        // Read before the build and compared after it: a refusal has to leave the registry's
        // counter where it was, not only return null.
        const int16_t nChecks = m_game->m_objectRegistry.m_checkCounter;
        EXPECT_EQ(Build(w.Bytes()), nullptr) << what;
        EXPECT_EQ(m_game->m_objectRegistry.m_checkCounter, nChecks) << what;
    }
    // Eight bytes hold no more than the signature, so the length has to be checked before any
    // other header field is read.
    EXPECT_EQ(Build("CRE V1.2"), nullptr);
}

// The full creature's items: helmet, armour, bow, two arrow stacks, potion,
// gem, sword, each with at most one ability (the gems, a stack, with none).
std::vector<std::pair<std::string, std::string>> FullCreatureItemFiles()
{
    using Writer = fixtures::AbilityFileWriter;
    // The rows run parallel to the names from FullCreatureItems, matched by index, so both must
    // keep the same order and there must be a row for each name. For example, {5, 2, 1, 40} is an
    // arrow stack: item type 5, ability type 2, launcher kind 1, up to 40 in a stack.
    const struct {
        uint16_t type;
        int abilityType;  // -1 none
        uint16_t launcherKind;
        uint16_t maxStack;
    } kinds[] = {{7, 1, 0, 1}, {2, 1, 0, 1}, {15, 4, 0, 1}, {5, 2, 1, 40},
                 {5, 2, 1, 40}, {9, 3, 0, 5}, {34, -1, 0, 10}, {20, 1, 0, 1}};
    const std::vector<std::string> names = CreatureWriter::FullCreatureItems();
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < names.size(); ++i) {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = kinds[i].type;
        header.maxStack = kinds[i].maxStack;
        item.SetItemHeader(header);
        // The test for -1 has to come before the cast, which would turn it into ability type 255.
        if (kinds[i].abilityType >= 0) {
            Writer::ItemAbility ability;
            ability.type = static_cast<uint8_t>(kinds[i].abilityType);
            ability.launcherKind = kinds[i].launcherKind;
            item.AddItemAbility(ability);
        }
        files.emplace_back(names[i], item.Bytes());
    }
    return files;
}

TEST_F(CreatureFileTest, AFullCreatureWritesBackByteForByte)
{
    // The item files go in before the build, so that the names in the creature file can be found
    // as resources.
    InstallFiles("itm", FullCreatureItemFiles());
    const std::string file = CreatureWriter::WriteFullCreature();
    CGameSprite* pCreature = Build(file);
    ASSERT_NE(pCreature, nullptr);
    std::string written = Write(*pCreature);
    ASSERT_EQ(written.size(), file.size());
    // The id is checked against the creature before it is overwritten with the file's. The trigger
    // region at 0x288 is not patched here, so for this creature it must come back as it was read.
    EXPECT_EQ(U32(written, 0x320), static_cast<uint32_t>(pCreature->GetId()));
    written.replace(0x320, 4, file.substr(0x320, 4));
    // Comparing byte by byte with ASSERT stops at the first difference and names its offset, which
    // is easier to use than two long strings that differ.
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(written[i]), static_cast<uint8_t>(file[i])) << "offset 0x" << std::hex << i;
}

TEST_F(CreatureFileTest, EveryWrittenImageBuildsAndWritesItselfAgain)
{
    InstallFiles("itm", FullCreatureItemFiles());
    CreatureWriter dead;
    dead.stateFlags = CComputedStats::STATE_DEAD;
    dead.hitPoints = 0;
    CreatureWriter spells;
    spells.knownSpells = {{"SPWI101", 0, 1}, {"SPIN101", 0, 2}};
    spells.memorizations = {{0, 1, 1, 1, {}, {}, {}}};
    const std::vector<std::pair<const char*, std::string>> fixtures = {
        {"least", CreatureWriter().Bytes()},
        {"dead", dead.Bytes()},
        {"spells without copies", spells.Bytes()},
        {"full", CreatureWriter::WriteFullCreature()},
    };
    // The second image is compared with the first, not with the file. The first write may still
    // change something, as the trigger region of the least file does, but from then on the image
    // must be stable.
    for (const auto& [what, file] : fixtures) {
        CGameSprite* pFirst = Build(file);
        ASSERT_NE(pFirst, nullptr) << what;
        const std::string image = Write(*pFirst);
        CGameSprite* pSecond = Build(image);
        ASSERT_NE(pSecond, nullptr) << what;
        std::string again = Write(*pSecond);
        // Both creatures are registered at the same time, so their ids differ and the field has to
        // be levelled out.
        again.replace(0x320, 4, image.substr(0x320, 4));
        EXPECT_EQ(again, image) << what;
    }
}

TEST_F(CreatureFileTest, EveryTruncationOfAFullFileIsRefused)
{
    const std::string full = CreatureWriter::WriteFullCreature();
    // The lengths run from 0 to one byte short of the whole, so cuts inside the header, inside an
    // entry and exactly between two tables are all tried.
    for (size_t n = 0; n < full.size(); ++n)
        ASSERT_EQ(Build(full.substr(0, n)), nullptr) << n << " bytes";
}

TEST_F(CreatureFileTest, TheWriterLaysTheTablesOutInOrderWithEmptyTablesAtZero)
{
    CreatureWriter w;
    w.knownSpells = {{"SPPR101", 0, 0}, {"SPWI101", 0, 1}, {"SPIN101", 0, 2}};
    // Entries, but not one memorised copy: the memorised table is empty.
    w.memorizations = {{0, 2, 2, 0, {}, {}, {}}, {0, 1, 1, 1, {}, {}, {}}};
    // 0x1234 is 4660, far beyond the 1052 bytes written below. It is accepted because the visual
    // block has no size, and it must survive the round trip.
    w.Set32(CreatureWriter::OFS_VISUAL_OFFSET, 0x1234);
    CGameSprite* pCreature = Build(w.Bytes());
    ASSERT_NE(pCreature, nullptr);

    const std::string out = Write(*pCreature);
    // The header takes 888 bytes, three known spells 12 each, two memorisation entries 16 each and
    // the slot table 96, which makes 1052. The empty tables add nothing.
    ASSERT_EQ(out.size(), 888u + 3 * 12 + 2 * 16 + 96);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_KNOWN_OFFSET), 888u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_KNOWN_COUNT), 3u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_MEMORIZATION_OFFSET), 888u + 36);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_MEMORIZATION_COUNT), 2u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_MEMORIZED_OFFSET), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_MEMORIZED_COUNT), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_SLOT_TABLE_OFFSET), 888u + 36 + 32);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_ITEM_OFFSET), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_ITEM_COUNT), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_EFFECT_OFFSET), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_EFFECT_COUNT), 0u);
    // Without a block only its size is set.
    EXPECT_EQ(U32(out, CreatureWriter::OFS_VISUAL_OFFSET), 0x1234u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_VISUAL_SIZE), 0u);
    // Priest, mage, innate: the order of the lists.
    EXPECT_EQ(out.substr(888, 7), "SPPR101");
    EXPECT_EQ(out.substr(888 + 12, 7), "SPWI101");
    EXPECT_EQ(out.substr(888 + 24, 7), "SPIN101");
    // Built again and written again, the image comes back (the id aside).
    CGameSprite* pAgain = Build(out);
    ASSERT_NE(pAgain, nullptr);
    std::string again = Write(*pAgain);
    again.replace(0x320, 4, out.substr(0x320, 4));
    EXPECT_EQ(again, out);
}

// The two slot counts of a memorisation entry are kept apart: the plain
// number and the one after effects, read and written in their own places.
TEST_F(CreatureFileTest, AMemorisationEntryKeepsItsTwoSlotCountsApart)
{
    CreatureWriter w;
    // The counts 2 and 3 differ on purpose, so that reading or writing one in place of the other
    // shows.
    w.memorizations = {{1, 2, 3, 1, {{"SPWI201", 1}}, {}, {}}};
    CGameSprite* pCreature = Build(w.Bytes());
    ASSERT_NE(pCreature, nullptr);
    // Levels count from 0, so the entry for second-level spells sits at index 1.
    const CMemorizationInfo* pInfo = pCreature->m_memorizationMage[1];
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->m_memorizable, 2);
    EXPECT_EQ(pInfo->m_memorizableAfterEffects, 3);

    const std::string out = Write(*pCreature);
    ASSERT_EQ(U32(out, CreatureWriter::OFS_MEMORIZATION_COUNT), 1u);
    const uint32_t nEntry = U32(out, CreatureWriter::OFS_MEMORIZATION_OFFSET);
    // Makes sure that the whole 16-byte entry lies inside the image before the two 16-bit reads at
    // +2 and +4.
    ASSERT_LE(nEntry + 16, out.size());
    EXPECT_EQ(platform::ReadLE16(out.data() + nEntry + 2), 2u);
    EXPECT_EQ(platform::ReadLE16(out.data() + nEntry + 4), 3u);
    CGameSprite* pAgain = Build(out);
    ASSERT_NE(pAgain, nullptr);
    std::string again = Write(*pAgain);
    again.replace(0x320, 4, out.substr(0x320, 4));
    EXPECT_EQ(again, out);
}

TEST_F(CreatureFileTest, ASecondMemorisationEntryOfALevelTakesThePlaceOfTheFirst)
{
    CreatureWriter w;
    w.memorizations = {{0, 2, 2, 1, {{"SPWI101", 1}}, {}, {}}, {0, 3, 3, 1, {{"SPWI102", 1}}, {}, {}},
                       // A level that does not fit its type is dropped with its copy.
                       {7, 1, 1, 0, {{"SPPR801", 1}}, {}, {}}};
    CGameSprite* pCreature = Build(w.Bytes());
    // A memorisation entry with an unfitting level does not refuse the file, whereas a known spell
    // with one does.
    ASSERT_NE(pCreature, nullptr);
    ASSERT_NE(pCreature->m_memorizationMage[0], nullptr);
    EXPECT_EQ(pCreature->m_memorizationMage[0]->m_memorizable, 3);
    // Both entries' copies stay with the level.
    EXPECT_EQ(pCreature->m_memorizedMage[0].GetCount(), 2);
    // Searches every priest level, so that a dropped copy which ended up in another level's list
    // would be found.
    for (int i = 0; i < CGameSprite::NUM_PRIEST_LEVELS; ++i) {
        EXPECT_EQ(pCreature->m_memorizationPriest[i], nullptr);
        EXPECT_TRUE(pCreature->m_memorizedPriest[i].IsEmpty());
    }
}

TEST_F(CreatureFileTest, WritingWithoutEffectsLeavesThemOutAndDisposesOfTheOverrideWeapon)
{
    CreatureWriter w;
    // The creature carries one effect, so the zero offset and count below come from the FALSE
    // argument and not from an empty list.
    w.effects = {CreatureWriter::EffectRecord(1, 1, 2, 0, 1, 0)};
    CGameSprite* pCreature = Build(w.Bytes());
    ASSERT_NE(pCreature, nullptr);
    CItem* pOverride = new CItem(CResourceName("SWORD01"), 0, 0, 0, 0, 0);
    pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON] = pOverride;

    const std::string out = Write(*pCreature, FALSE);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_EFFECT_OFFSET), 0u);
    EXPECT_EQ(U32(out, CreatureWriter::OFS_EFFECT_COUNT), 0u);
    EXPECT_EQ(pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON], nullptr);
    // The emptied slot no longer leads to the item, so the list of disposable items must have
    // taken it over; otherwise nothing would be left to free it.
    ASSERT_EQ(m_game->m_disposableItems.GetCount(), 1);
    EXPECT_EQ(m_game->m_disposableItems.GetHead(), pOverride);
    m_game->DestroyDisposableItems();
}

TEST_F(CreatureFileTest, ADeadCreatureReadsAsGeneralKindThreeButWritesItsOwnKind)
{
    CreatureWriter w;
    w.stateFlags = CComputedStats::STATE_DEAD;
    // Offset 0x315 holds the general kind. The value 2 is chosen to differ from the 3 that a dead
    // creature reads as.
    w.Set8(0x315, 2);
    CGameSprite* pCreature = Build(w.Bytes());
    ASSERT_NE(pCreature, nullptr);
    // The current and the starting type both take the 3, while the base type keeps the file's 2.
    // The writer has to use the base type, or a saved dead creature would lose its real kind for
    // good.
    EXPECT_EQ(pCreature->m_typeAI.m_general, 3);
    EXPECT_EQ(pCreature->m_startTypeAI.m_general, 3);
    EXPECT_EQ(pCreature->m_baseTypeAI.m_general, 2);
    EXPECT_EQ(static_cast<uint8_t>(Write(*pCreature)[0x315]), 2);
}

TEST_F(CreatureFileTest, AFourDirectionAnimationSnapsTheFacing)
{
    // The facings run from 0 to 15 and snap to the nearest of 0, 4, 8 and 12, with a tie going up.
    // The cases fit (facing + 2) / 4 * 4, modulo 16: 2 gives 4, 7 gives 8, and 14 gives 16, which
    // wraps to 0.
    const struct {
        uint16_t facing;
        int16_t expected;
    } cases[] = {{1, 0}, {2, 4}, {14, 0}, {7, 8}, {12, 12}};
    for (const auto& c : cases) {
        CGameSprite creature(nullptr, 0, 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, -1, -1, c.facing);
        auto* pType = new creaturetest::TestAnimationType;
        pType->directionKind = CGameAnimationType::DIRECTION_KIND_FOUR;
        creature.m_animation.m_animationType = pType;
        creature.ApplyDirectionKind(c.facing);
        EXPECT_EQ(creature.m_direction, c.expected) << c.facing;
        EXPECT_EQ(creature.m_desiredDirection, c.expected) << c.facing;
    }
    // Every other kind keeps the facing.
    CGameSprite creature(nullptr, 0, 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, -1, -1, 1);
    creature.m_animation.m_animationType = new creaturetest::TestAnimationType;
    creature.ApplyDirectionKind(1);
    EXPECT_EQ(creature.m_direction, 1);
}

TEST_F(CreatureFileTest, TheConstitutionBonusIsHeldInMemoryButNotWritten)
{
    // Constitution 16, set at 0x23D below, picks the row, and its WARRIOR cell gives the 2 points
    // that turn 30 into 32. The OTHER cell holds 1, so a wrong column would give 31.
    m_game->m_ruleTables.HPCONBon.Parse(
        fixtures::TwoDaWriter("0").Columns({"WARRIOR", "OTHER", "MIN_ROLL"}).Row("16", {"2", "1", "1"}).Text().c_str());
    CreatureWriter w;
    w.hitPoints = 30;
    w.maxHitPoints = 30;
    w.Set8(0x234, 1).Set8(0x23D, 16).Set8(0x317, 2);
    CGameSprite* pCreature = Build(w.Bytes());
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->m_derivedStats.m_maxHitPoints, 32);
    // m_baseStats begins at file offset BASE_STATS_OFFSET, so a field's place in it is its file
    // offset less that amount.
    EXPECT_EQ(platform::ReadLE16(pCreature->m_baseStats + (0x26 - CGameSprite::BASE_STATS_OFFSET)), 32);
    const std::string out = Write(*pCreature);
    // The bonus is taken off for the file only. If it were written, each load would add 2 more; if
    // it were taken off in memory as well, saving would weaken the living creature, which the last
    // check rules out.
    EXPECT_EQ(platform::ReadLE16(out.data() + 0x26), 30);
    EXPECT_EQ(pCreature->m_derivedStats.m_maxHitPoints, 32);
}

} // namespace
