// The inventory screen's panel 3:
//   BM_InventoryHighlightTick  one tick of the slot buttons' highlight
//                              update: the 54 slot controls of panel 3 with
//                              a ring on the cursor, the pointer over the
//                              left ring slot, each equipment, weapon,
//                              quick-item and quiver control asking the
//                              game's slot rule whether the ring fits.
//                              `per_tick_us` is one tick; `lit` the controls
//                              showing a highlight afterwards.
// The member wears a sword in the first weapon slot and arrows in the
// quiver; the panel is built straight from control records (no layout
// file), nothing is drawn.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "charscreens/VtxScreenInventory.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "ui/DkUI.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace inventoryhighlightbench {

// Measures the highlight update on a scene that is built once and then left unchanged while the
// timed loop runs. The scene's constructor writes the item files into a temporary folder, makes
// the game and the inventory screen, adds one party member, fills the panel with slot buttons and
// puts a ring on the cursor. The benchmark then walks the panel's control list once per tick and
// counts the lit slots after the last one. The application object ties these together, since the
// game and the screen are both reached through its pointers.
constexpr uint16_t kTypeRing = 10;
constexpr uint16_t kTypeSword = 20;
constexpr uint16_t kTypeArrow = 5;
constexpr int32_t kSlotSize = 40;
constexpr uint32_t kLeftRingControl = 2;

// Builds the bytes of an item file with a single ability. The ability type is 2 for arrows and 1
// for both the sword and the ring.
std::string ItemFile(uint16_t type, uint16_t maxStack)
{
    fixtures::AbilityFileWriter::ItemHeader header;
    header.itemType = type;
    header.maxStack = maxStack;
    header.icon = "IBENCH";
    fixtures::AbilityFileWriter::ItemAbility ability;
    ability.type = type == kTypeArrow ? 2 : 1;
    ability.range = 1;
    return fixtures::AbilityFileWriter::Item().SetItemHeader(header).AddItemAbility(ability).Bytes();
}

// Owns everything the benchmark needs. A failed step leaves `ok` false, and the caller has to test
// it before using the panel, which may still be null.
struct HighlightBench {
    HighlightBench()
    {
        dir.WriteFile("override/BRING.ITM", ItemFile(kTypeRing, 1));
        dir.WriteFile("override/BSWORD.ITM", ItemFile(kTypeSword, 1));
        dir.WriteFile("override/BARROW.ITM", ItemFile(kTypeArrow, 40));
        ok = fixtures::DemoArea::WriteAnimationData(dir.Path());
        // The call stands before `&& ok` so that it runs even when the animation data could not be
        // written, while that earlier failure is still kept.
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        if (!ok)
            return;
        game = std::make_unique<CVtxGame>();
        // Set before the screen and the creature are made, so that code reaching the game through
        // the application finds this one.
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        app->m_pScreenInventory = new CVtxScreenInventory;
        screen = app->m_pScreenInventory;
        // BuildPanel is not run when AddMember fails, which leaves `panel` null.
        ok = AddMember() && BuildPanel();
        screen->m_pCursorItem = new CItem(CResourceName("BRING"), 1, 1, 1, 0, 0);
    }
    ~HighlightBench()
    {
        // After an early return from the constructor both `screen` and `game` are null, hence the
        // two tests. The cursor item is deleted here and its pointer cleared, so the screen is not
        // left holding a dead item.
        if (screen != nullptr) {
            delete screen->m_pCursorItem;
            screen->m_pCursorItem = nullptr;
        }
        // The registry is emptied while the game still exists and the application still points to
        // it; only then is the pointer cleared and the game destroyed.
        if (game != nullptr)
            game->m_objectRegistry.Clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    HighlightBench(const HighlightBench&) = delete;
    HighlightBench& operator=(const HighlightBench&) = delete;

    // Creates the creature from an in-memory image, equips it and enters it as the only party
    // member. Returns false if no creature could be made, before any party field is touched.
    bool AddMember()
    {
        fixtures::CreatureWriter cre;
        cre.hitPoints = 10;
        cre.maxHitPoints = 10;
        cre.animationId = fixtures::DemoArea::TownsfolkAnimation;
        cre.Set8(0x315, 1); // humanoid
        cre.Set8(0x316, 1); // human
        cre.Set8(0x317, 2); // fighter
        cre.Set8(0x31F, 0x22);
        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        if (pCreature == nullptr)
            return false;
        pCreature->m_inParty = 1;
        CItem** items = pCreature->m_equipment.m_items;
        // The slot's previous item is deleted before its pointer is overwritten, or it would leak;
        // deleting a null pointer does nothing, so an empty slot needs no test.
        delete items[CGameSpriteEquipment::SLOT_FIRST_WEAPON];
        items[CGameSpriteEquipment::SLOT_FIRST_WEAPON] = new CItem(CResourceName("BSWORD"), 1, 1, 1, 0, 0);
        delete items[CGameSpriteEquipment::SLOT_FIRST_QUIVER];
        // A stack of 20 arrows, half of the 40 that the item file allows.
        items[CGameSpriteEquipment::SLOT_FIRST_QUIVER] = new CItem(CResourceName("BARROW"), 20, 0, 0, 0, 0);
        pCreature->m_equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
        // The party refers to the creature by its id, not by pointer, and the screen's selected
        // member 0 is an index into these slots.
        game->m_partyIds[0] = pCreature->GetId();
        game->m_fixedCharacterSlots[0] = pCreature->GetId();
        game->m_partyCount = 1;
        screen->m_selectedMember = 0;
        return true;
    }

    // Panel 3 with the 54 slot buttons in rows of ten.
    bool BuildPanel()
    {
        const std::string record =
            fixtures::LayoutPanel(CVtxScreenInventory::PanelInventory, 0, 0, 640, 480).Bytes(0, 0);
        panel = new CUILayoutPanel(&screen->m_manager, reinterpret_cast<const uint8_t*>(record.data()));
        screen->m_manager.AddPanel(panel);
        int32_t n = 0;
        // Ids from ControlFigure up to, but not including, FirstGroundControl are left out. `n`
        // counts the buttons made, so the grid has no holes where ids are skipped: button 23 lands
        // in column 3 of row 2, at (120, 80).
        for (uint32_t id = 0; id <= CVtxScreenInventory::LastGroundControl; ++id) {
            if (id >= CVtxScreenInventory::ControlFigure && id < CVtxScreenInventory::FirstGroundControl)
                continue;
            fixtures::PushButtonRecord button(id, static_cast<uint16_t>((n % 10) * kSlotSize),
                                              static_cast<uint16_t>((n / 10) * kSlotSize), kSlotSize, kSlotSize);
            button.flags = 1;
            const std::string bytes = button.Bytes();
            panel->AppendControl(
                new CUIControlButtonInventorySlot(panel, reinterpret_cast<const uint8_t*>(bytes.data())));
            // Puts the pointer at the centre of the button, 20 pixels in from its left and top
            // edges. The panel's origin is (0, 0), so panel and screen coordinates agree.
            if (id == kLeftRingControl)
                screen->m_lastMousePoint = POINT{button.x + kSlotSize / 2, button.y + kSlotSize / 2};
            ++n;
        }
        // A change to the control id constants that alters the number of buttons makes the set-up
        // fail here instead of quietly measuring another panel.
        return n == 54;
    }

    // Counts the slot buttons whose cell image is on a frame other than 0. Controls of another
    // class fail the cast and are passed over.
    int32_t LitCount()
    {
        int32_t n = 0;
        POSITION pos = panel->m_lControls.GetHeadPosition();
        while (pos != nullptr)
            if (auto* pSlot = dynamic_cast<CUIControlButtonInventorySlot*>(panel->m_lControls.GetNext(pos)))
                n += pSlot->m_cellImage.GetFrame() != 0 ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is entered before the
    // application is constructed and outlives it.
    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    CVtxScreenInventory* screen = nullptr;
    CUILayoutPanel* panel = nullptr;
    bool ok = false;
};

// Times each walk over the controls with its own clock and reports the mean: 0.002 seconds over
// 100 ticks would show as 20 microseconds. The lit count is taken after the loop and so costs no
// measured time.
void BM_InventoryHighlightTick(benchmark::State& state)
{
    HighlightBench bench;
    if (!bench.ok) {
        state.SkipWithError("the member or the panel was not made");
        return;
    }
    int64_t nTicks = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        POSITION pos = bench.panel->m_lControls.GetHeadPosition();
        while (pos != nullptr)
            bench.panel->m_lControls.GetNext(pos)->UpdateTooltip(FALSE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nTicks;
        // Makes the compiler treat the controls' state as read here, so their writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["per_tick_us"] = seconds * 1e6 / static_cast<double>(nTicks);
    state.counters["lit"] = bench.LitCount();
}
BENCHMARK(BM_InventoryHighlightTick)->Unit(benchmark::kMicrosecond);

} // namespace inventoryhighlightbench
