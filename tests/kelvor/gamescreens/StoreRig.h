// The store screen's rig: StoreRigTest, over the party rig of SpellRig.h
// (the world and inventory screens, "AR0100", members, items, spells, texts
// and tables; see there).
//
// At set-up the store screen is made and has run its game start with
// "GUISTORE" loaded; a store owner "STOREOWN" (a fighter) stands in
// "AR0100"; the healing spells of the tables ("SPPR102", "SPPR307",
// "SPPR401", "SPPR502") have spell files and their sounds ("HEAL01" ..
// "HEAL04") short waves; the folder ".\temp\" a closed store is written
// into exists; the texts hold the store's name
// (kStoreNameRef), three drink names (kDrinkNameRef + n), three rumours
// (kRumourRef + n), the healing spells' names and descriptions, and two
// condition texts (kConditionHolds "True()", kConditionFails "!True()").
//
// The store: StoreFile() is the store resource (a fixtures::StoreWriter)
// the test fills before opening: by default a store (type 0) that sells and
// buys (flags 0x3), sell markup 120, buy markup 60, depreciation 15, named
// kStoreNameRef, without stock. Stock items need item files: StockItem
// writes one from an ItemDesc and a base value and answers a sale entry for
// it; PutBackpack (SpellRig.h) gives a member a priced item.
// - OpenStore(function): writes the store as "override/STORE01.STO",
//   sets the world screen's holder flag, makes the store screen current,
//   runs OpenStore (owner, customer = a party member), OnActivate and
//   SelectStoreFunction (the first function when none is given).
// - StartStore(customer): the same through the world screen's StartStore.
// - SetHolder(flag): the world screen's holder flag m_storeOpen.
// - BeHostWithGuest(): this machine hosts a session (players kHostPlayer
//   and kGuestPlayer, no transport), as the multiplayer settings' tests
//   play it; for the store's take-over when the guest leaves
//   (CMultiplayerSettings::RemovePlayer).
// Finding and driving: Panel, Control<T>(panel, id), CaptionText, AreaText,
// Click, RightClick, PressKeys, Tick (messages, then UpdateAsync) and
// RenderFrame (the screen's Render).
#pragma once

#include "kelvor/gamescreens/SpellRig.h"
#include "kelvor/message/LocalSession.h"

#include "game/CStore.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenStoreControls.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/StoreWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class StoreRigTest : public PartyRigTest {
protected:
    static constexpr const char* kStoreName = "STORE01";
    static constexpr uint32_t kStoreNameRef = 7000;       // "Harbour Shop"
    static constexpr uint32_t kDrinkNameRef = 7010;       // 7010..7012 "Ale", "Wine", "Mead"
    static constexpr uint32_t kRumourRef = 7020;          // 7020..7022 "Rumour A".."Rumour C"
    static constexpr uint32_t kHealingNameRef = 7030;     // 7030..7033, the four healing spells' names
    static constexpr uint32_t kConditionHolds = 7040;     // "True()"
    static constexpr uint32_t kConditionFails = 7041;     // "!True()"
    static constexpr const char* kOwnerScript = "STOREOWN";

    void SetUp() override
    {
        PartyRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_store = new CVtxScreenStore;
        m_app->m_pScreenStore = m_store;
        m_store->OnGameStart();
        // A game start that does not load the layout yet still gets it.
        if (!m_store->m_manager.m_bLoaded)
            m_store->m_manager.fInit(m_store, CResourceName("GUISTORE"));
        ASSERT_TRUE(m_store->m_manager.m_bLoaded);
        m_ownerId = AddNonMember(kOwnerScript);
        ASSERT_NE(m_ownerId, -1);
        const std::vector<fixtures::SpellDescRow> healing = fixtures::StoreHealingSpells();
        for (size_t n = 0; n < healing.size(); ++n) {
            SpellDesc spell;
            spell.name = healing[n].spell;
            spell.type = 2;
            spell.nameRef = kHealingNameRef + uint32_t(n);
            spell.descriptionRef = healing[n].description;
            spell.colour = 0x20A040 + uint32_t(n) * 0x102010;
            WriteSpell(spell);
        }
        // The healing spells' sounds ("SpelDesc"), and the temporary folder
        // a closed store is written into.
        for (const fixtures::SpellDescRow& row : healing)
            m_dir.WriteFile("override/" + row.sound + ".WAV",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(2000, '\x11'))
                                .Bytes());
        IndexFolder(".\\override\\");
        std::filesystem::create_directories(m_dir / "temp");
        m_storeFile.storeName = kStoreNameRef;
        m_storeFile.storeType = 0;
        m_storeFile.flags = 0x3;
        m_storeFile.sellMarkup = 120;
        m_storeFile.buyMarkup = 60;
        m_storeFile.depreciation = 15;
    }
    void TearDown() override
    {
        if (m_inSession)
            localsession::End(m_app->m_network);
        if (m_store != nullptr) {
            // The store's rows and items go while the game is there.
            if (m_store->m_pStore != nullptr)
                m_store->ReleaseStore();
            m_game->DestroyDisposableItems();
            m_store->m_manager.Uninit();
        }
        PartyRigTest::TearDown();
    }
    std::map<uint32_t, std::string> RigTexts() override
    {
        std::map<uint32_t, std::string> t = {
            {kStoreNameRef, "Harbour Shop"}, {kDrinkNameRef, "Ale"},          {kDrinkNameRef + 1, "Wine"},
            {kDrinkNameRef + 2, "Mead"},     {kRumourRef, "Rumour A"},        {kRumourRef + 1, "Rumour B"},
            {kRumourRef + 2, "Rumour C"},    {kConditionHolds, "True()"},     {kConditionFails, "!True()"},
        };
        const std::vector<fixtures::SpellDescRow> healing = fixtures::StoreHealingSpells();
        for (size_t n = 0; n < healing.size(); ++n) {
            t[kHealingNameRef + uint32_t(n)] = "Heal " + healing[n].spell;
            t[healing[n].description] = "About " + healing[n].spell;
        }
        return t;
    }

    // ---- The store ----
    fixtures::StoreWriter& StoreFile() { return m_storeFile; }
    // Writes the item file of a desc with its base value and answers a sale
    // entry for it (its usage counts and instance flags; stock units).
    fixtures::StoreWriter::SaleEntry StockItem(const ItemDesc& desc, uint32_t stock = 1, uint32_t price = 0)
    {
        WritePricedItem(desc, price);
        fixtures::StoreWriter::SaleEntry entry;
        entry.name = desc.name;
        for (int i = 0; i < 3; ++i)
            entry.usageCounts[i] = uint16_t(desc.usage[size_t(i)]);
        entry.itemFlags = desc.instanceFlags;
        entry.stock = stock;
        return entry;
    }
    void WriteStore()
    {
        m_dir.WriteFile(std::string("override/") + kStoreName + ".STO", m_storeFile.Bytes());
        IndexFolder(".\\override\\");
    }
    void SetHolder(bool holder) { m_world->m_storeOpen = holder ? 1 : 0; }
    // Opens the store for party member customer and shows a function panel
    // (-1: the first function).
    void OpenStore(int32_t function = -1, int16_t customer = 0)
    {
        WriteStore();
        SetHolder(true);
        m_app->m_pCurrentScreen.store(m_store);
        m_store->OpenStore(SelectorOf(m_ownerId), SelectorOf(MemberId(customer)), CResourceName(kStoreName));
        m_store->OnActivate();
        const int32_t panel = function >= 0 ? function : m_store->GetFunctionPanel(0);
        ASSERT_NE(panel, -1);
        m_store->SelectStoreFunction(panel);
    }
    // Opens the store the way the game does: the world screen's StartStore
    // with the store owner and the member as customer; answers its result.
    int32_t StartStore(int16_t customer = 0)
    {
        WriteStore();
        m_app->m_pCurrentScreen.store(m_world);
        return m_world->StartStore(SelectorOf(m_ownerId), SelectorOf(MemberId(customer)), CResourceName(kStoreName), 0);
    }
    CVtxScreenStore& Store() { return *m_store; }

    // ---- A session, without a transport ----
    static constexpr DWORD kHostPlayer = localsession::kHostPlayer;
    static constexpr DWORD kGuestPlayer = localsession::kGuestPlayer;
    // This machine hosts a session with one guest (both visible); the
    // session ends at tear-down. Party slot n may then be given to the
    // guest (m_game->m_multiplayerSettings.characterController[n]).
    void BeHostWithGuest()
    {
        localsession::Join(m_app->m_network, true);
        m_inSession = true;
    }

    // ---- Finding and driving ----
    void Tick(int n = 1) { screenrig::Tick(m_app->m_cMessageQueue, *m_store, n); }
    void RenderFrame() { m_store->Render(); }
    CUILayoutPanel* Panel(uint32_t id) { return m_store->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_store, panel, id);
    }
    std::string CaptionText(uint32_t panel, uint32_t id)
    {
        return screenrig::CaptionText(Control<CUIControlCaption>(panel, id));
    }
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        return screenrig::AreaText(Control<CUIControlTextArea>(panel, id));
    }
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_store, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    // The screen's mouse handlers at the centre of a control.
    void Click(uint32_t panel, uint32_t id) { screenrig::ClickAt(*m_store, fixtures::StoreControlCentre(panel, id)); }
    void RightClick(uint32_t panel, uint32_t id)
    {
        screenrig::RightClickAt(*m_store, fixtures::StoreControlCentre(panel, id));
    }
    void MoveTo(uint32_t panel, uint32_t id)
    {
        const fixtures::StorePoint pt = fixtures::StoreControlCentre(panel, id);
        m_store->OnMouseMove(pt.x, pt.y);
    }

    CVtxScreenStore* m_store = nullptr;
    int32_t m_ownerId = -1;

private:
    fixtures::StoreWriter m_storeFile;
    bool m_inSession = false;
};
