// Containers: the record and the ground pile's box, items and the screen,
// the pile's icons, the daily expiry, the saved and network forms, the
// highlight countdown and the debug dump.
#include "AreaObjectTest.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "message/CMessageHighlight.h"
#include "object/CGameContainer.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <fstream>
#include <sstream>

namespace {

using Writer = fixtures::AreaFileWriter;

// A screen that records the container slots it is told about.
class RecordingScreen : public CGameScreen {
public:
    // Keeps the calls in order as pairs of object id and slot, so a test can check which slot was
    // reported as well as how often.
    void InvalidateItemSlot(int32_t nObjectId, int32_t nSlot) override { m_slots.push_back({nObjectId, nSlot}); }
    std::vector<std::pair<int32_t, int32_t>> m_slots;
};

// An item resource with a ground icon and its keep bit (flag bit 0); one
// that needs lore is not known at once.
std::string ItemFile(const std::string& groundIcon, bool keep, uint16_t lore = 0)
{
    fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
    item.SetHeaderName(CItem::GroundIconOffset, groundIcon).SetHeader32(CItem::ItemFlagsOffset, keep ? 1 : 0);
    item.SetHeader16(CItem::LoreValueOffset, lore);
    item.AddAbility(0, 0);
    return item.Bytes();
}

// A 4 by 4 picture whose sixteen pixels all have palette index 1, in one cycle of one frame. The
// same bytes serve for each icon name, since the tests compare resource names and not pixels.
std::string IconFile()
{
    fixtures::CellAnimWriter w;
    w.SetPalette({0x00FF00, 0xFFFFFF});
    const int frame = w.AddFrame(4, 4, 2, 2, std::vector<uint8_t>(16, 1), false);
    w.AddCycle({static_cast<uint16_t>(frame)});
    return w.Bytes();
}

class ContainerTest : public AreaObjectTest {
protected:
    void SetUp() override
    {
        // In the override folder before the key table is read.
        m_dir.WriteFile("override/GEM.ITM", ItemFile("GEMICON", false));
        // The one item here with the keep bit: it is what survives the daily expiry and sets
        // m_holdsKeptItem.
        m_dir.WriteFile("override/RING.ITM", ItemFile("RINGICON", true));
        // No ground icon, so a pile has to fall back on WMTREZR for it, and a lore value of 10, so
        // it is not known at once.
        m_dir.WriteFile("override/ROCK.ITM", ItemFile("", false, 10));
        m_dir.WriteFile("override/KEY.ITM", ItemFile("KEYICON", false));
        for (const char* icon : {"GEMICON", "RINGICON", "KEYICON", "WMTREZR"})
            m_dir.WriteFile(std::string("override/") + icon + ".BAM", IconFile());
        AreaObjectTest::SetUp();
    }
    // The box and the outline describe the same 40 by 40 square. Tests that need a container
    // without an outline or with another shape change the copy they get.
    static Writer::Container Chest()
    {
        Writer::Container chest;
        chest.name = "Chest01";
        chest.x = 100;
        chest.y = 60;
        chest.type = 2;
        chest.box = {80, 40, 120, 80};
        chest.outline = {{80, 40}, {120, 40}, {120, 80}, {80, 80}};
        return chest;
    }
    // The first use count is 3 so that it can be told from the zero counts after it when items are
    // saved or dumped. Bit 0 of the flags marks the item as identified.
    static Writer::Item Item(const char* name, uint32_t flags = 0)
    {
        Writer::Item item;
        item.resource = name;
        item.uses[0] = 3;
        item.flags = flags;
        return item;
    }
    // The area of the writer, loaded; its containers in list order.
    std::vector<CGameContainer*> LoadContainers(const Writer& writer)
    {
        // Every load replaces m_pArea, so the containers of an earlier load are not to be mixed
        // with it. The tests index the result in the order in which the writer got the containers.
        m_pArea = &Load(writer.Bytes());
        return Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER);
    }
    CGameContainer& LoadContainer(const Writer::Container& container)
    {
        Writer writer;
        writer.containers.push_back(container);
        std::vector<CGameContainer*> found = LoadContainers(writer);
        EXPECT_EQ(found.size(), 1u);
        return *found.front();
    }
    // The caller owns the new item until a container or its message path takes it over.
    static CItem* NewItem(const char* name) { return new CItem(CResourceName(name), 1, 0, 0, 0, 0); }
};

// Search cells are 16 by 12 pixels: 35 / 16 and 25 / 12 both give 2, so the cell starts at (32,
// 24) and ends before (48, 36). The pile then moves to the middle of the cell's pixels, (32 + 47)
// / 2 = 39 and (24 + 35) / 2 = 29.
TEST_F(ContainerTest, APileWithoutABoxTakesTheSearchCellUnderItsPosition)
{
    Writer::Container pile;
    pile.name = "Pile";
    pile.type = CGameContainer::TYPE_PILE;
    pile.x = 35;
    pile.y = 25;
    pile.items = {Item("GEM")};
    CGameContainer& container = LoadContainer(pile);
    EXPECT_EQ(container.m_box.left, 32);
    EXPECT_EQ(container.m_box.top, 24);
    EXPECT_EQ(container.m_box.right, 48);
    EXPECT_EQ(container.m_box.bottom, 36);
    EXPECT_EQ(container.GetPos().x, 39);
    EXPECT_EQ(container.GetPos().y, 29);
    EXPECT_TRUE(container.m_outline.empty());

    const std::string saved = Save(*m_pArea);
    const size_t record = U32(saved, areafile::ContainersOffset);
    EXPECT_EQ(U16(saved, record + 0x20), 39);
    EXPECT_EQ(U16(saved, record + 0x22), 29);
    EXPECT_EQ(U16(saved, record + 0x38), 32);
    EXPECT_EQ(U16(saved, record + 0x3A), 24);
    // The file holds the last pixel inside the box, while m_box holds the edge just past it: 48 is
    // written as 47 and 36 as 35.
    EXPECT_EQ(U16(saved, record + 0x3C), 47);
    EXPECT_EQ(U16(saved, record + 0x3E), 35);
}

TEST_F(ContainerTest, ItemsAreSetAppendedAndPlacedThroughTheQueue)
{
    RecordingScreen screen;
    // The container reports slot changes to the current screen, so the recorder has to be in place
    // before the first SetItem.
    m_app->m_pCurrentScreen.store(&screen);
    Writer::Container chest = Chest();
    chest.items = {Item("GEM"), Item("ROCK")};
    CGameContainer& container = LoadContainer(chest);
    ASSERT_EQ(container.GetItemCount(), 2);

    CItem* pRing = NewItem("RING");
    // A slot past the end appends: the ring lands in slot 2, without a gap up to 5. The screen is
    // still told the slot that was asked for.
    container.SetItem(5, pRing);
    EXPECT_EQ(container.GetItemCount(), 3);
    EXPECT_EQ(container.GetItem(2), pRing);
    EXPECT_EQ(container.GetItem(3), nullptr);
    ASSERT_EQ(screen.m_slots.size(), 1u);
    EXPECT_EQ(screen.m_slots[0], std::make_pair(container.GetId(), int32_t{5}));
    EXPECT_EQ(Queued(), "");   // no network session: no contents message

    // SetItem does not free the item it replaces, so the old one is deleted here first; otherwise
    // it would leak.
    delete container.GetItem(0);
    container.SetItem(0, nullptr);
    // Setting null only empties the slot; CompactItems closes the gap, and since slots move it
    // reports -1 in place of a single slot.
    container.CompactItems();
    EXPECT_EQ(container.GetItemCount(), 2);
    EXPECT_EQ(screen.m_slots.back(), std::make_pair(container.GetId(), int32_t{-1}));

    CItem* pKey = NewItem("KEY");
    // PlaceItem only queues the change. The container still has two items until the message runs,
    // and 0x7FFF lies past the end, so the run appends.
    EXPECT_TRUE(container.PlaceItem(pKey, 1, 0x7FFF));
    ASSERT_EQ(Queued(), "M");
    auto* pMessage = static_cast<CMessageContainerItems*>(m_app->m_cMessageQueue.m_list.GetHead());
    EXPECT_EQ(pMessage->m_slot, 0x7FFF);
    EXPECT_EQ(pMessage->m_compact, 1);
    EXPECT_TRUE(pMessage->m_item.m_resRef == CResourceName("KEY"));
    // The message carries a copy of the item. The original goes onto the list of disposable items,
    // which is why the test neither deletes nor uses it as the container's item.
    EXPECT_NE(&pMessage->m_item, pKey);
    ASSERT_EQ(m_game->m_disposableItems.GetCount(), 1);
    EXPECT_EQ(m_game->m_disposableItems.GetHead(), pKey);
    // Its run appends a copy of its own and compacts.
    m_app->m_cMessageQueue.RunMessages();
    ASSERT_EQ(container.GetItemCount(), 3);
    EXPECT_TRUE(container.GetItem(2)->m_resRef == CResourceName("KEY"));
    EXPECT_NE(container.GetItem(2), pKey);
}

// Slot numbers and the item count are 16-bit: a container full to that
// count takes no further item (SetItem deletes it), and its count stays
// positive.
TEST_F(ContainerTest, AFullContainerAppendsNothingMore)
{
    CGameContainer& container = LoadContainer(Chest());
    // Fills the array directly with empty slots, which count like filled ones, so that no
    // thousands of items have to be made.
    for (int i = 0; i < CGameContainer::MaxItemCount; ++i)
        container.m_items.Add(nullptr);
    ASSERT_EQ(container.GetItemCount(), CGameContainer::MaxItemCount);

    container.SetItem(0x7FFF, NewItem("RING"));
    EXPECT_EQ(container.GetItemCount(), CGameContainer::MaxItemCount);
    CItem* pGem = NewItem("GEM");
    // Unlike SetItem, PutItem reports a refusal and leaves the item with the caller, so the same
    // gem can be put in again on the next line.
    EXPECT_FALSE(container.PutItem(0x7FFF, pGem));
    // 0x7FFE is the last slot that exists in the full container, so this replaces an empty slot
    // and the count does not grow.
    EXPECT_TRUE(container.PutItem(0x7FFE, pGem));
    EXPECT_EQ(container.GetItem(0x7FFE), pGem);
    EXPECT_EQ(container.GetItemCount(), CGameContainer::MaxItemCount);
}

TEST_F(ContainerTest, APileShowsTheIconsOfItsFirstThreeItems)
{
    Writer::Container pile;
    pile.type = CGameContainer::TYPE_PILE;
    pile.x = 35;
    pile.y = 25;
    pile.items = {Item("ROCK"), Item("GEM"), Item("KEY"), Item("RING")};
    CGameContainer& container = LoadContainer(pile);
    ASSERT_EQ(container.m_iconCount, 3);
    EXPECT_TRUE(container.m_pileIcons[0].GetResourceName() == CResourceName("WMTREZR"));
    EXPECT_TRUE(container.m_pileIcons[1].GetResourceName() == CResourceName("GEMICON"));
    EXPECT_TRUE(container.m_pileIcons[2].GetResourceName() == CResourceName("KEYICON"));
    EXPECT_TRUE(container.m_holdsKeptItem);

    // An emptied slot is passed over.
    CItem* pGem = container.GetItem(1);
    // The icons are rebuilt at once from the rock, the key and the ring, so the ring moves up into
    // the third place. The gem is still the test's to delete.
    container.SetItem(1, nullptr);
    EXPECT_EQ(container.m_iconCount, 3);
    EXPECT_TRUE(container.m_pileIcons[1].GetResourceName() == CResourceName("KEYICON"));
    EXPECT_TRUE(container.m_pileIcons[2].GetResourceName() == CResourceName("RINGICON"));
    delete pGem;

    // Only empty slots left: the pointer finds nothing there.
    Creature({150, 100}, true, true);
    // A hit with items in the pile comes first, so that the miss at the end can only come from the
    // emptied slots and not from the position.
    EXPECT_TRUE(container.IsOver(container.GetPos()));
    for (int16_t n = 0; n < container.GetItemCount(); ++n) {
        delete container.GetItem(n);
        container.SetItem(n, nullptr);
    }
    EXPECT_EQ(container.m_iconCount, 0);
    EXPECT_FALSE(container.m_holdsKeptItem);
    EXPECT_FALSE(container.IsOver(container.GetPos()));
}

// A day is 108000 ticks, and the items go only when more than a day is skipped: 108000 leaves all
// three, 108001 leaves the ring alone.
TEST_F(ContainerTest, APileLosesItsItemsAfterADayExceptThoseItKeeps)
{
    Writer::Container pile;
    pile.type = CGameContainer::TYPE_PILE;
    pile.x = 35;
    pile.y = 25;
    pile.items = {Item("GEM"), Item("RING"), Item("ROCK")};
    Writer::Container chest = Chest();
    chest.items = {Item("GEM"), Item("ROCK")};
    Writer::Container plainPile = pile;
    plainPile.x = 100;
    // Without the ring nothing in this pile is kept, so the expiry empties it and the pile itself
    // has to go.
    plainPile.items = {Item("GEM"), Item("ROCK")};
    Writer writer;
    writer.containers = {pile, chest, plainPile};
    std::vector<CGameContainer*> containers = LoadContainers(writer);
    ASSERT_EQ(containers.size(), 3u);
    CGameContainer* pPile = containers[0];
    CGameContainer* pChest = containers[1];
    CGameContainer* pEmptied = containers[2];

    EXPECT_TRUE(pPile->SkipTime(108000));
    EXPECT_EQ(pPile->GetItemCount(), 3);
    EXPECT_TRUE(pPile->SkipTime(108001));
    ASSERT_EQ(pPile->GetItemCount(), 1);
    EXPECT_TRUE(pPile->GetItem(0)->m_resRef == CResourceName("RING"));
    // Only piles expire; a chest keeps its items even over five days.
    EXPECT_TRUE(pChest->SkipTime(108000 * 5));
    EXPECT_EQ(pChest->GetItemCount(), 2);

    // The id is taken beforehand because the pile's pointer is not to be used once Update has
    // removed it.
    const int32_t emptiedId = pEmptied->GetId();
    // FALSE tells that the pile has run empty. It stays registered through this call and leaves
    // the registry in its next Update; the area's list follows with RefreshObjectLists.
    EXPECT_FALSE(pEmptied->SkipTime(108001));
    EXPECT_TRUE(IsRegistered(emptiedId));
    pEmptied->Update();
    EXPECT_FALSE(IsRegistered(emptiedId));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER).size(), 2u);
}

// Loads, saves and loads again, so a field passes only if both reading and writing handle it. The
// values differ from each other so that swapped fields would show.
TEST_F(ContainerTest, SavingKeepsTheDialogueAndTheKeptFields)
{
    Writer::Container chest = Chest();
    chest.speakerName = 4321;
    chest.dialog = "DCHEST";
    chest.keyItem = "KEY";
    chest.lockDifficulty = 40;
    chest.trapDetectionDifficulty = 30;
    chest.trapRemovalDifficulty = 20;
    chest.items = {Item("GEM", 1), Item("ROCK")};
    std::string bytes;
    {
        Writer writer;
        writer.containers.push_back(chest);
        bytes = writer.Bytes();
    }
    // Record value A, the record name and record value B are written back
    // as they were.
    const size_t at = U32(bytes, areafile::ContainersOffset);
    fixtures::PatchLE16(bytes, at + 0x56, 0x1234);
    // Six bytes replace six, so the image keeps its length and the offsets in its header stay
    // right.
    bytes.replace(at + 0x58, 6, "KeptNm");
    fixtures::PatchLE32(bytes, at + 0x80, 0xA5A5A5A5);
    CGameArea& first = Load(bytes);
    const std::string saved = Save(first);
    CGameArea& second = Load(saved);
    std::vector<CGameContainer*> found = Objects<CGameContainer>(second, CGameObject::TYPE_CONTAINER);
    ASSERT_EQ(found.size(), 1u);
    CGameContainer& again = *found.front();
    EXPECT_EQ(again.m_dialogSpeakerName, 4321u);
    EXPECT_TRUE(again.m_dialog == CResourceName("DCHEST"));
    EXPECT_TRUE(again.m_keyItem == CResourceName("KEY"));
    EXPECT_EQ(again.m_lockDifficulty, 40);
    EXPECT_EQ(again.m_trapDetectionDifficulty, 30);
    EXPECT_EQ(again.m_trapRemovalDifficulty, 20);
    ASSERT_EQ(again.GetItemCount(), 2);
    EXPECT_EQ(again.GetItem(0)->m_flags, 1u);
    EXPECT_EQ(again.GetItem(0)->m_usageCount1, 3);
    // The offset is read again from the saved image, as the block need not lie where the writer
    // had put it.
    const size_t record = U32(saved, areafile::ContainersOffset);
    EXPECT_EQ(U16(saved, record + 0x56), 0x1234);
    EXPECT_EQ(saved.substr(record + 0x58, 6), "KeptNm");
    EXPECT_EQ(U32(saved, record + 0x80), 0xA5A5A5A5u);
    EXPECT_EQ(U32(saved, record + 0xB4), 4321u);
    EXPECT_EQ(saved.substr(record + 0xB8, 6), "DCHEST");
}

// The block is a length byte and the area name without a terminator, two 16-bit counts, the
// 192-byte record, then 4 bytes per vertex and 20 per item.
TEST_F(ContainerTest, TheNetworkFormCarriesTheAreaNameCountsRecordVerticesAndItems)
{
    for (size_t items : {size_t{0}, size_t{2}}) {
        Writer::Container chest = Chest();
        chest.outline = {{80, 40}, {120, 40}, {110, 80}};
        for (size_t n = 0; n < items; ++n)
            chest.items.push_back(Item("GEM"));
        CGameContainer& container = LoadContainer(chest);
        // Six letters, so the counts start at 1 + 6 = 7 and the record at 7 + 2 + 2 = 11.
        container.m_pArea->resourceName = CResourceName("AR0100");
        uint8_t* pData = nullptr;
        uint32_t size = 0;
        container.MarshalForNetwork(&pData, &size);
        ASSERT_NE(pData, nullptr);
        const std::string bytes(reinterpret_cast<const char*>(pData), size);
        // MarshalForNetwork allocates the buffer and the caller frees it as an array; the bytes
        // are copied out before that.
        delete[] pData;
        // 197 is the length byte, the two counts and the record: 1 + 4 + 192. With three vertices
        // the whole is 215 bytes without items and 255 with two.
        EXPECT_EQ(size, 197u + 6 + 4 * 3 + 20 * items);
        EXPECT_EQ(bytes[0], 6);
        EXPECT_EQ(bytes.substr(1, 6), "AR0100");
        EXPECT_EQ(U16(bytes, 7), 3);
        EXPECT_EQ(U16(bytes, 9), items);
        EXPECT_EQ(bytes.substr(11, 7), "Chest01");
        // The first vertex and first item are 0, as the block holds just this container's own
        // vertices and items.
        EXPECT_EQ(U32(bytes, 11 + areafile::ContainerOutline.first), 0u);
        EXPECT_EQ(U32(bytes, 11 + areafile::ContainerFirstItem), 0u);
        // Vertices are pairs of 16-bit values, so the third one starts 2 * 4 = 8 bytes after the
        // record.
        EXPECT_EQ(U16(bytes, 11 + 192 + 8), 110);   // the third vertex's x
    }
}

TEST_F(ContainerTest, TheHighlightNeedsAnOutlineAndIsNotSentBackWhileApplied)
{
    Writer::Container bare = Chest();
    bare.outline.clear();
    Writer::Container outlined = Chest();
    outlined.x = 150;
    Writer writer;
    writer.containers = {bare, outlined};
    std::vector<CGameContainer*> containers = LoadContainers(writer);
    ASSERT_EQ(containers.size(), 2u);
    // Without an outline there is nothing to highlight, so the request is dropped and the
    // countdown stays at 0.
    containers[0]->SetHighlightTimer(204);
    EXPECT_EQ(containers[0]->m_highlightTicks, 0);
    EXPECT_EQ(Queued(), "");

    // The countdown goes to the other machines (nothing queued here).
    containers[1]->SetHighlightTimer(51);
    EXPECT_EQ(containers[1]->m_highlightTicks, 51);
    // Raised by hand as it would be while a highlight from another machine is applied. The guard
    // holds back only the sending; the local countdown is still set to 204.
    m_app->GetMessageLayer()->m_bApplyingHighlight = 1;
    EXPECT_TRUE(IsHighlightEchoGuardUp());
    containers[1]->SetHighlightTimer(204);
    m_app->GetMessageLayer()->m_bApplyingHighlight = 0;
    EXPECT_EQ(containers[1]->m_highlightTicks, 204);

    // The turn counts it down; skipped time takes it away.
    containers[1]->Update();
    EXPECT_EQ(containers[1]->m_highlightTicks, 203);
    containers[1]->SkipTime(1000);
    EXPECT_EQ(containers[1]->m_highlightTicks, 0);
}

TEST_F(ContainerTest, TheDebugDumpWritesTheStateToTheLog)
{
    Writer::Container chest = Chest();
    chest.flags = CGameContainer::FLAG_LOCKED;
    chest.lockDifficulty = 45;
    chest.items = {Item("GEM", 1), Item("ROCK")};
    CGameContainer& container = LoadContainer(chest);
    OpenLogFiles();
    container.DebugDump("header", FALSE);
    // Closing comes before reading, so that the whole dump is in the file and not still in a
    // buffer.
    CloseLogFiles();
    std::ifstream in("Vesharn.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // An item line gives the name and its three use counts, here 3 from Item and two zeros.
    // IDENTIFIED follows only for the gem, whose flag bit 0 is set.
    for (const char* line : {"DEBUG DUMP: CGameContainer\n", "Container Type: CHEST\n", "Locked: TRUE\n",
                             "Lock Difficulty: 45%\n", "Reset Trap: FALSE\n", "    GEM, 3, 0, 0, IDENTIFIED\n",
                             "    ROCK, 3, 0, 0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(ContainerTest, AContainerTheRegistryRefusesIsNeitherMadeNorPlaced)
{
    m_pArea = &NewArea();
    // Only the name is filled in; the rest of the record is zero. The name is what the check of
    // the area's name table looks for below.
    uint8_t record[CGameContainer::RecordSize] = {'C', 'h', 'e', 's', 't'};
    CGameObjectRegistry* pRegistry = g_pObjectRegistry;
    // With no registry the new object cannot get an id, so both ways of making a container have to
    // return null and leave the area untouched: nothing waiting to be added and no name entered.
    g_pObjectRegistry = nullptr;
    EXPECT_EQ(CGameContainer::Create(m_pArea, record, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(CGameContainer::CreateGroundPile(m_pArea, RECT{0, 0, 17, 13}), nullptr);
    // The registry is put back before the checks that follow and before TearDown, which work with
    // the area again.
    g_pObjectRegistry = pRegistry;
    EXPECT_EQ(m_pArea->pendingAdd[CGameObject::LIST_BACK].GetCount(), 0);
    EXPECT_EQ(m_pArea->nameTable.FindVariable("Chest"), nullptr);

    // The same call as above now succeeds, so the null before came from the missing registry and
    // not from the box.
    CGameContainer* pPile = CGameContainer::CreateGroundPile(m_pArea, RECT{0, 0, 17, 13});
    ASSERT_NE(pPile, nullptr);
    // The middle of pixels 0 to 16 and 0 to 12, by the same rule as for a loaded pile: 16 / 2 = 8
    // and 12 / 2 = 6.
    EXPECT_EQ(pPile->GetPos().x, 8);
    EXPECT_EQ(pPile->GetPos().y, 6);
    EXPECT_TRUE(pPile->IsPile());
    EXPECT_TRUE(pPile->m_outline.empty());
    // All bits set means that there is no name; 0 would be an ordinary string number.
    EXPECT_EQ(pPile->m_dialogSpeakerName, static_cast<DWORD>(-1));
}

} // namespace
