// The spell memorisation screens: the spell panel of a member and a level,
// the level and member keys, memorising and unmemorising with the flash,
// the flash's drawing, the panel refresh that a finished flash pass leaves
// to the tick, and input dropped while the flash runs.
#include "kelvor/gamescreens/SpellRig.h"

#include "screen/VtxScreenCharacterData.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "ui/VtxCursor.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class SpellScreenTest : public SpellRigTest {
protected:
    // A mage of level-1 slots with known spells and ready memorised copies.
    static Member Mage(uint16_t slots, std::vector<std::string> known, std::vector<std::string> memorised = {})
    {
        Member m;
        m.classId = 1;
        for (const std::string& name : known)
            m.knownMageSpells.emplace_back(name, 0);
        SpellLevel& level = m.mageLevels[0];
        level.slots = slots;
        for (const std::string& name : memorised)
            level.memorised.emplace_back(name, true);
        return m;
    }
    // The spell a spell button shows ("" none).
    std::string Shown(uint32_t id)
    {
        CUIControlButtonSpellSlot* pSlot = Slot(id);
        return pSlot != nullptr ? std::string(pSlot->m_spell.GetString()) : "<no button>";
    }
    std::vector<std::string> ShownRange(uint32_t first, uint32_t last)
    {
        std::vector<std::string> shown;
        for (uint32_t id = first; id <= last; ++id)
            shown.push_back(Shown(id));
        return shown;
    }
    // The memorised slots (2..13) that show their frame.
    std::vector<uint32_t> Frames()
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = fixtures::kSpellFirstMemorized; id <= fixtures::kSpellLastMemorized; ++id)
            if (Slot(id) != nullptr && Slot(id)->m_bSlotShown)
                ids.push_back(id);
        return ids;
    }
    // The names of a member's memorised mage spells of level 1.
    std::vector<std::string> Memorised(int16_t member = 0)
    {
        std::vector<std::string> names;
        CGameSprite* pMember = PartyMember(member);
        for (int32_t n = 0; pMember != nullptr && pMember->GetMemorizedMageSpell(0, n) != nullptr; ++n)
            names.emplace_back(pMember->GetMemorizedMageSpell(0, n)->m_resRef.GetString());
        return names;
    }
    void ExpectShown(uint32_t id, const std::string& name)
    {
        EXPECT_EQ(Shown(id), name) << "button " << id;
    }
    // Clicks a spell button as its left click does.
    void ClickSpell(uint32_t id)
    {
        CUIControlButtonSpellSlot* pSlot = Slot(id);
        ASSERT_NE(pSlot, nullptr);
        Spell().OnSpellButtonClick(*pSlot);
    }
    // Draws frames until the pass that runs has ended.
    void EndPass()
    {
        for (int n = 0; n < 10 && Spell().m_bFlashRunning; ++n) {
            CUIControlButtonSpellSlot* pTarget = Spell().m_pFlashTarget.load();
            RenderFrame();
            if (Spell().m_pFlashTarget.load() != pTarget || !Spell().m_bFlashRunning)
                return;
        }
    }
    // Marks the caption that every refresh empties.
    void MarkStale() { Spell().SetLabelText(Panel(fixtures::kSpellMainPanel), fixtures::kSpellExtraCaption, "stale"); }
    std::string Extra() { return CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellExtraCaption); }
};

// ---- The spell panel ----------------------------------------------------------------------

struct PanelCase {
    const char* what;
    bool priest;
    uint8_t classId;
    // Level 1: slots (-1 no memorisation record), known and memorised.
    int slots;
    std::vector<std::string> known;
    std::vector<std::string> memorised;
    // Current hit points, written after the member is made (so its state
    // stays that of a living member).
    int16_t hitPoints;
    uint32_t stateFlags;
    // Expected: the known spells shown, the slots with a frame, panel 3
    // active.
    std::vector<std::string> shownKnown;
    std::vector<uint32_t> frames;
    bool active;
    // The extra caption: the reason a member of no caster class sees nothing.
    std::string extra;
};

TEST_F(SpellScreenTest, PanelShowsWhatTheMemberAndTheLevelAllow)
{
    const std::string kNoPriest = fixtures::SpellTexts().at(10881);
    const std::string kNoMage = fixtures::SpellTexts().at(10880);
    const std::vector<PanelCase> cases = {
        {"cleric", true, 3, 2, {"SPPR101", "SPPR102"}, {"SPPR101"}, 10, 0, {"SPPR101", "SPPR102"}, {2, 3}, true, ""},
        {"fighter on the priest screen", true, 2, 2, {"SPPR101"}, {}, 10, 0, {}, {}, false, kNoPriest},
        {"mage on the priest screen", true, 1, 2, {}, {}, 10, 0, {}, {}, false, kNoPriest},
        {"fighter on the mage screen", false, 2, 2, {"SPWI101"}, {}, 10, 0, {"SPWI101"}, {}, false, kNoMage},
        {"priest level without slots", true, 3, 0, {"SPPR101"}, {}, 10, 0, {}, {}, true, ""},
        {"priest level without a record", true, 3, -1, {"SPPR101"}, {}, 10, 0, {}, {}, true, ""},
        {"mage level without slots", false, 1, 0, {"SPWI101"}, {}, 10, 0, {"SPWI101"}, {}, true, ""},
        {"mage level without a record", false, 1, -1, {"SPWI101"}, {}, 10, 0, {"SPWI101"}, {}, true, ""},
        {"mage at 0 hit points", false, 1, 1, {"SPWI101"}, {"SPWI101"}, 0, 0, {"SPWI101"}, {2}, false, ""},
        {"dead mage (not controllable)", false, 1, 1, {"SPWI101"}, {"SPWI101"}, 10, 0x800, {}, {}, false, ""},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_partyCount = 0;
        Member m;
        m.classId = c.classId;
        m.stateFlags = c.stateFlags;
        auto& known = c.priest ? m.knownPriestSpells : m.knownMageSpells;
        for (const std::string& name : c.known)
            known.emplace_back(name, 0);
        if (c.slots >= 0) {
            SpellLevel& level = (c.priest ? m.priestLevels : m.mageLevels)[0];
            level.slots = uint16_t(c.slots);
            for (const std::string& name : c.memorised)
                level.memorised.emplace_back(name, true);
        }
        ASSERT_NE(AddMember(m), -1);
        characterdata::SetHeader16(*PartyMember(0), characterdata::HeaderOffset(CGameSprite::OFS_HIT_POINTS),
                                   uint16_t(c.hitPoints));
        Show(c.priest);
        Open(0);

        EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellNameCaption), MemberName(0));
        EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellLevelCaption), "T19672 Level 1");
        EXPECT_EQ(Panel(fixtures::kSpellMainPanel)->m_bActive != 0, c.active);
        EXPECT_EQ(Extra(), c.extra);
        {
            EXPECT_EQ(Frames(), c.frames);
            std::vector<std::string> expected = c.shownKnown;
            expected.resize(20);
            EXPECT_EQ(ShownRange(fixtures::kSpellFirstKnown, fixtures::kSpellLastKnown), expected);
            const bool bControllable = c.stateFlags == 0;
            EXPECT_EQ(Shown(fixtures::kSpellFirstMemorized),
                      bControllable && !c.memorised.empty() ? c.memorised[0] : "");
        }
    }
}

// The level caption follows the level; a member without a name reference
// shows its own name.
TEST_F(SpellScreenTest, CaptionsFollowTheLevelAndTheMembersName)
{
    Member m = Mage(1, {"SPWI101"});
    m.mageLevels[2].slots = 1;
    ASSERT_NE(AddMember(m), -1);
    Open(0, 2);
    EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellLevelCaption), "T19672 Level 3");

    CGameSprite* pMember = PartyMember(0);
    characterdata::SetHeader32(*pMember, characterdata::HeaderOffset(CGameSprite::OFS_NAME), 0xFFFFFFFF);
    MarkStale();
    Spell().UpdateMainPanel();
    EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellNameCaption),
              std::string(static_cast<LPCSTR>(pMember->GetName())));
    EXPECT_EQ(Extra(), "");
}

TEST_F(SpellScreenTest, OnlyTheFirstTwentyKnownAndTwelveMemorisedShow)
{
    std::vector<std::string> known, memorised;
    for (int n = 0; n < 22; ++n)
        known.push_back("SPWI1" + std::to_string(10 + n));
    for (int n = 0; n < 14; ++n)
        memorised.push_back("SPWI1" + std::to_string(10 + n));
    ASSERT_NE(AddMember(Mage(14, known, memorised)), -1);
    Open(0);

    EXPECT_EQ(ShownRange(fixtures::kSpellFirstKnown, fixtures::kSpellLastKnown),
              std::vector<std::string>(known.begin(), known.begin() + 20));
    EXPECT_EQ(ShownRange(fixtures::kSpellFirstMemorized, fixtures::kSpellLastMemorized),
              std::vector<std::string>(memorised.begin(), memorised.begin() + 12));
    EXPECT_EQ(Frames().size(), 12u);
}

// A change of the selected member's portrait refreshes the panel; another
// member's does not.
TEST_F(SpellScreenTest, PortraitChangeOfTheSelectedMemberRefreshesThePanel)
{
    const int32_t first = AddMember(Mage(1, {"SPWI101"}));
    const int32_t second = AddMember(Mage(1, {"SPWI101"}));
    Open(0);
    MarkStale();
    Spell().InvalidatePortrait(second);
    EXPECT_EQ(Extra(), "stale");
    Spell().InvalidatePortrait(first);
    EXPECT_EQ(Extra(), "");
}

// ---- Levels and members -------------------------------------------------------------------

TEST_F(SpellScreenTest, PageKeysStopAtTheEndsSilently)
{
    struct LevelCase {
        bool priest;
        int32_t top;
        const char* sound;
    };
    for (const LevelCase& c : {LevelCase{true, 5, "INT_06"}, LevelCase{false, 8, "INT_05"}}) {
        SCOPED_TRACE(c.sound);
        m_game->m_partyCount = 0;
        ASSERT_NE(AddMember(Mage(1, {})), -1);
        Show(c.priest);
        Open(0);
        ClearSounds();
        PressKey(VK_PRIOR);
        EXPECT_EQ(Spell().m_nLevel, 0);
        EXPECT_TRUE(Sounds().empty());

        for (int32_t n = 1; n <= c.top; ++n)
            PressKey(VK_NEXT);
        EXPECT_EQ(Spell().m_nLevel, c.top);
        EXPECT_EQ(Sounds(), std::vector<std::string>(size_t(c.top), c.sound));
        EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellLevelCaption),
                  "T19672 Level " + std::to_string(c.top + 1));

        ClearSounds();
        PressKey(VK_NEXT);
        EXPECT_EQ(Spell().m_nLevel, c.top);
        EXPECT_TRUE(Sounds().empty());
        PressKey(VK_PRIOR);
        EXPECT_EQ(Spell().m_nLevel, c.top - 1);
        EXPECT_EQ(Sounds(), std::vector<std::string>{c.sound});
        Spell().SetSpellLevel(0);
    }
}

TEST_F(SpellScreenTest, DigitKeysSelectPartyMembers)
{
    for (int n = 0; n < 3; ++n)
        ASSERT_NE(AddMember(Mage(1, {})), -1);
    Open(0);
    PressKey('3');
    EXPECT_EQ(Spell().m_selectedMember, 2);
    EXPECT_EQ(CaptionText(fixtures::kSpellMainPanel, fixtures::kSpellNameCaption), MemberName(2));
    PressKey('5');
    EXPECT_EQ(Spell().m_selectedMember, 2);
    PressKey('1');
    EXPECT_EQ(Spell().m_selectedMember, 0);
}

// ---- Memorising ---------------------------------------------------------------------------

// The flash runs over the known spell; the panel, refreshed by the tick,
// shows the spell in its new slot; a second pass runs over that slot.
TEST_F(SpellScreenTest, MemorisingFlashesTheSpellThenItsNewSlot)
{
    ASSERT_NE(AddMember(Mage(2, {"SPWI101", "SPWI102"}, {"SPWI101"})), -1);
    Open(0);
    AttachDisplay(Spell());
    ClearSounds();

    ClickSpell(fixtures::kSpellFirstKnown + 1);
    EXPECT_EQ(Memorised(), (std::vector<std::string>{"SPWI101", "SPWI102"}));
    EXPECT_EQ(PartyMember(0)->GetMemorizedMageSpell(0, 1)->m_flags, 0u);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"IDENT03"});
    EXPECT_TRUE(Spell().IsFlashing());
    EXPECT_EQ(Spell().m_pFlashTarget.load(), Slot(fixtures::kSpellFirstKnown + 1));
    EXPECT_EQ(Spell().m_pFlashDestination.load(), Slot(3));

    int frames = 0;
    while (Spell().m_pFlashTarget.load() == Slot(fixtures::kSpellFirstKnown + 1) && frames < 10) {
        RenderFrame();
        ++frames;
    }
    EXPECT_EQ(frames, int(fixtures::kSpellFlashFrames));
    EXPECT_EQ(Spell().m_pFlashTarget.load(), Slot(3));
    EXPECT_TRUE(Spell().m_bFlashRunning);
    Tick();
    ExpectShown(3, "SPWI102");
    EXPECT_FALSE(Slot(3)->m_bReady);

    EXPECT_EQ(FlashToEnd(), int(fixtures::kSpellFlashFrames));
    EXPECT_FALSE(Spell().IsFlashing());
    EXPECT_FALSE(Spell().m_bRefreshPending);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"IDENT03"});
}

TEST_F(SpellScreenTest, FullLevelMemorisesNothing)
{
    ASSERT_NE(AddMember(Mage(1, {"SPWI101", "SPWI102"}, {"SPWI101"})), -1);
    Open(0);
    ClearSounds();
    ClickSpell(fixtures::kSpellFirstKnown + 1);
    EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});
    EXPECT_FALSE(Spell().IsFlashing());
    EXPECT_TRUE(Sounds().empty());
}

// Beyond the twelve slot buttons the spell is memorised all the same; the
// second pass has nothing to flash over.
TEST_F(SpellScreenTest, ThirteenthSpellIsMemorisedWithoutASecondTarget)
{
    std::vector<std::string> memorised;
    for (int n = 0; n < 12; ++n)
        memorised.push_back("SPWI1" + std::to_string(10 + n));
    ASSERT_NE(AddMember(Mage(13, {"SPWI199"}, memorised)), -1);
    Open(0);
    AttachDisplay(Spell());
    ClickSpell(fixtures::kSpellFirstKnown);
    EXPECT_EQ(Memorised().size(), 13u);
    EXPECT_EQ(Spell().m_pFlashDestination.load(), nullptr);
    EndPass();
    EXPECT_EQ(Spell().m_pFlashTarget.load(), nullptr);
    EXPECT_TRUE(Spell().IsFlashing());
    FlashToEnd();
    EXPECT_FALSE(Spell().IsFlashing());
}

// ---- Unmemorising -------------------------------------------------------------------------

// A ready spell is asked about; one that is not ready goes at once, with
// its quick-slot uses, and its slot flashes; an empty slot does nothing.
TEST_F(SpellScreenTest, UnmemorisingAsksOnlyForAReadySpell)
{
    Member m = Mage(3, {"SPWI101"});
    m.mageLevels[0].memorised = {{"SPWI101", true}, {"SPWI102", false}};
    ASSERT_NE(AddMember(m), -1);
    CGameSprite* pMember = PartyMember(0);
    CActionButtonRecord& quick = pMember->m_quickSpells[0];
    quick.m_count = 2;
    quick.m_key.m_type = 1;
    quick.m_key.m_resRef = CResourceName("SPWI102");
    Open(0);
    AttachDisplay(Spell());
    ClearSounds();

    ClickSpell(3);
    EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});
    EXPECT_EQ(quick.m_count, 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GAM_44"});
    EXPECT_TRUE(Spell().m_bUnmemorizeFlash);
    EXPECT_EQ(Spell().m_pFlashTarget.load(), Slot(3));
    FlashToEnd();
    EXPECT_FALSE(Spell().IsFlashing());
    MarkStale();
    Tick();
    EXPECT_EQ(Extra(), "");
    ExpectShown(3, "");

    ClearSounds();
    ClickSpell(2);
    EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});
    EXPECT_EQ(Spell().m_pendingUnmemorize, 0);
    EXPECT_EQ(Spell().m_popupKind, int32_t(CVtxScreenSpell::PopupUnmemorize));
    EXPECT_EQ(Spell().m_popupText, 50450u);
    EXPECT_EQ(Spell().m_popupButtonText[0], 42514u);
    EXPECT_EQ(Spell().m_popupButtonText[1], 4196u);
    EXPECT_FALSE(Spell().IsFlashing());
    EXPECT_TRUE(std::find(Sounds().begin(), Sounds().end(), "GAM_44") == Sounds().end());

    ClearSounds();
    ClickSpell(5);
    EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});
    EXPECT_FALSE(Spell().IsFlashing());
    EXPECT_TRUE(Sounds().empty());
}

// ---- The flash ----------------------------------------------------------------------------

// Each frame lightens the screen under it (every channel the larger of
// the two), centred on the 64-pixel button.
TEST_F(SpellScreenTest, FlashLightensItsTargetCentred)
{
    ASSERT_NE(AddMember(Mage(2, {"SPWI101"})), -1);
    Open(0);
    AttachDisplay(Spell());
    ClickSpell(fixtures::kSpellFirstKnown);
    const fixtures::SpellRect panel = fixtures::SpellPanelRect(fixtures::kSpellMainPanel);
    const fixtures::SpellRect button = fixtures::SpellControlRect(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown);
    const LONG left = panel.x + button.x;
    const LONG top = panel.y + button.y;
    const uint32_t background = 0x30C010;
    ClearBack(background);

    Spell().RenderFlash();
    const uint32_t flash = fixtures::SpellFlashColour(0);
    auto lighter = [](uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int shift : {0, 8, 16})
            out |= std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF) << shift;
        return out;
    };
    EXPECT_EQ(Pixel(left + 32, top + 32), Rgb(lighter(background, flash)));
    EXPECT_EQ(Pixel(left + 8, top + 8), Rgb(lighter(background, flash)));
    EXPECT_EQ(Pixel(left + 55, top + 55), Rgb(lighter(background, flash)));
    EXPECT_EQ(Pixel(left + 7, top + 32), Rgb(background));
    EXPECT_EQ(Pixel(left + 56, top + 32), Rgb(background));
    EXPECT_EQ(Pixel(left + 32, top + 7), Rgb(background));

    // Only the target flashes.
    ClearBack(background);
    Spell().RenderFlashOver(Slot(fixtures::kSpellFirstKnown + 1));
    EXPECT_EQ(Pixel(left + 32, top + 32), Rgb(background));
    Spell().RenderFlashOver(Slot(fixtures::kSpellFirstKnown));
    EXPECT_EQ(Pixel(left + 32, top + 32), Rgb(lighter(background, flash)));
}

// A frame that cannot be drawn is skipped and the flash runs on to its end:
// without "FLASH" each pass ends at its first frame; a target partly off
// the screen cannot be locked. Frames are drawn the way the buttons do.
TEST_F(SpellScreenTest, FlashFramesThatCannotBeDrawnAreSkipped)
{
    struct SkipCase {
        const char* what;
        std::function<void()> spoil;
        int framesPerPass;
    };
    const fixtures::SpellRect panel = fixtures::SpellPanelRect(fixtures::kSpellMainPanel);
    const std::vector<SkipCase> cases = {
        {"no FLASH", [this] { Spell().m_flash.SetResource(CResourceName()); }, 1},
        {"off the screen", [this] { Panel(fixtures::kSpellMainPanel)->m_nX = kDisplayW - 20; },
         int(fixtures::kSpellFlashFrames)},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_partyCount = 0;
        ASSERT_NE(AddMember(Mage(2, {"SPWI101"})), -1);
        Open(0);
        AttachDisplay(Spell());
        c.spoil();
        ClearBack(0);
        ClickSpell(fixtures::kSpellFirstKnown);

        int frames = 0;
        for (; Spell().m_bFlashRunning && frames < 20; ++frames) {
            Spell().RenderFlashOver(Spell().m_pFlashTarget.load());
            Spell().UpdateFlash();
        }
        EXPECT_EQ(ddtest::ReadPixels(m_back), std::vector<DWORD>(size_t(kDisplayW) * kDisplayH, 0));
        EXPECT_EQ(frames, 2 * c.framesPerPass);
        EXPECT_FALSE(Spell().IsFlashing());
        EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});
        Panel(fixtures::kSpellMainPanel)->m_nX = panel.x;
        Spell().OnGameStart();
    }
}

// The drawing thread only asks for the refresh that ends a pass; the tick
// does it at whichever of its handlers comes first, before that handler
// takes its input.
TEST_F(SpellScreenTest, PassEndRefreshWaitsForTheTicksFirstHandler)
{
    struct Entry {
        const char* what;
        std::function<void(CVtxScreenSpell&)> call;
    };
    const fixtures::SpellPoint known = fixtures::SpellControlCentre(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown);
    const std::vector<Entry> entries = {
        {"UpdateAsync", [](CVtxScreenSpell& s) { s.UpdateAsync(); }},
        {"OnMouseMove", [&](CVtxScreenSpell& s) { s.OnMouseMove(known.x, known.y); }},
        {"OnKeysPressed", [](CVtxScreenSpell& s) {
             s.GetKeyBuffer()[0] = VK_NEXT;
             s.OnKeysPressed(1);
         }},
        {"OnLButtonDown", [&](CVtxScreenSpell& s) { s.OnLButtonDown(known.x, known.y); }},
        {"OnRButtonUp", [&](CVtxScreenSpell& s) { s.OnRButtonUp(known.x, known.y); }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        m_game->m_partyCount = 0;
        ASSERT_NE(AddMember(Mage(2, {"SPWI101", "SPWI102"}, {"SPWI101"})), -1);
        Open(0);
        AttachDisplay(Spell());
        ClickSpell(fixtures::kSpellFirstKnown + 1);
        MarkStale();
        EndPass();
        ASSERT_EQ(Spell().m_pFlashTarget.load(), Slot(3));
        EXPECT_EQ(Extra(), "stale");
        ExpectShown(3, "");
        EXPECT_TRUE(Spell().m_bRefreshPending);

        e.call(Spell());
        EXPECT_FALSE(Spell().m_bRefreshPending);
        EXPECT_EQ(Extra(), "");
        ExpectShown(3, "SPWI102");
        // The second pass still runs: the input itself was dropped.
        EXPECT_EQ(Spell().m_nLevel, 0);
        EXPECT_EQ(m_spell->m_manager.GetCaptureControl(), nullptr);
        FlashToEnd();
        Spell().m_manager.ReleaseCapture();
    }
}

// During a flash keys, clicks and member choices are dropped, not kept for
// later; the pointer still shows the button held.
TEST_F(SpellScreenTest, InputDuringAFlashIsDropped)
{
    ASSERT_NE(AddMember(Mage(3, {"SPWI101", "SPWI102"})), -1);
    ASSERT_NE(AddMember(Mage(3, {"SPWI101"})), -1);
    Open(0);
    AttachDisplay(Spell());
    ClickSpell(fixtures::kSpellFirstKnown);
    ASSERT_TRUE(Spell().IsFlashing());

    PressKeys({VK_NEXT, '2'});
    Spell().SelectPartyMember(1);
    const fixtures::SpellPoint known =
        fixtures::SpellControlCentre(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown + 1);
    Spell().OnLButtonDown(known.x, known.y);
    EXPECT_TRUE(m_app->m_pVtxCursor->m_bButtonHeld);
    EXPECT_EQ(Spell().m_manager.GetCaptureControl(), nullptr);
    Spell().OnLButtonUp(known.x, known.y);
    EXPECT_FALSE(m_app->m_pVtxCursor->m_bButtonHeld);
    EXPECT_EQ(Spell().m_nLevel, 0);
    EXPECT_EQ(Spell().m_selectedMember, 0);

    FlashToEnd();
    Tick(2);
    EXPECT_EQ(Spell().m_nLevel, 0);
    EXPECT_EQ(Spell().m_selectedMember, 0);
    EXPECT_EQ(Memorised(), std::vector<std::string>{"SPWI101"});

    // Afterwards the same input is taken.
    Spell().OnLButtonDown(known.x, known.y);
    EXPECT_EQ(Spell().m_manager.GetCaptureControl(), Slot(fixtures::kSpellFirstKnown + 1));
    Spell().m_manager.ReleaseCapture();
    PressKey('2');
    EXPECT_EQ(Spell().m_selectedMember, 1);
}

// A new game starts on level 1 of the first member with no flash, and the
// flash is "FLASH" again.
TEST_F(SpellScreenTest, GameStartResetsLevelMemberAndFlash)
{
    ASSERT_NE(AddMember(Mage(2, {"SPWI101"})), -1);
    ASSERT_NE(AddMember(Mage(2, {"SPWI101"})), -1);
    Open(1);
    AttachDisplay(Spell());
    ClickSpell(fixtures::kSpellFirstKnown);
    EndPass();
    Spell().SetSpellLevel(2);
    Spell().m_flash.SetResource(CResourceName());

    Spell().OnGameStart();
    EXPECT_EQ(Spell().m_nLevel, 0);
    EXPECT_EQ(Spell().m_selectedMember, 0);
    EXPECT_FALSE(Spell().IsFlashing());
    EXPECT_FALSE(Spell().m_bFlashRunning);
    EXPECT_FALSE(Spell().m_bRefreshPending);
    EXPECT_EQ(Spell().m_pFlashTarget.load(), nullptr);
    EXPECT_TRUE(Spell().m_flash.GetResourceName() == CResourceName("FLASH"));
    for (uint32_t panel : {fixtures::kSpellInfoPanel, fixtures::kSpellMessage1Panel, fixtures::kSpellMessage2Panel})
        EXPECT_FALSE(Panel(panel)->m_bEnabled) << panel;
}

// ---- Keys of the screen and of its pop-ups ------------------------------------------------

// Enter and Esc leave for the world; the first entry of the game's key map
// holding a key decides, and only its menu entries act.
TEST_F(SpellScreenTest, KeysLeaveOrSwitchScreensWithoutAPopup)
{
    ASSERT_NE(AddMember(Mage(1, {})), -1);
    for (BYTE key : {BYTE(VK_RETURN), BYTE(VK_ESCAPE)}) {
        SCOPED_TRACE(int(key));
        Show(false);
        Open(0);
        PressKey(key);
        EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_world);
    }

    for (BYTE& key : m_game->m_keyMap)
        key = 0;
    // 'Q' stands for member 3 before it stands for the world: nothing.
    m_game->m_keyMap[3] = 'Q';
    m_game->m_keyMap[21] = 'Q';
    m_game->m_keyMap[19] = 'E';
    m_game->m_keyMap[16] = 'Z';
    Show(false);
    Open(0);
    PressKeys({'Q', 'E'});
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_mage);
    // Entry 16 opens the priest screen; the keys after it are not read.
    PressKeys({'Z', VK_NEXT});
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_priest);
    EXPECT_EQ(m_mage->m_nLevel, 0);
}

// With a pop-up up its button keys click its buttons, Enter and Esc answer
// it, and the screen's own keys do nothing; a click made by a key ends the
// tick's keys.
TEST_F(SpellScreenTest, PopupKeysAnswerTheTopPopup)
{
    struct KeyCase {
        const char* what;
        std::vector<BYTE> keys;
        bool question;        // the unmemorise question, else the spell information
        bool closed;
        bool removed;
    };
    const std::vector<KeyCase> cases = {
        {"R removes", {'R', VK_NEXT}, true, true, true},
        {"Enter removes", {VK_RETURN}, true, true, true},
        {"C keeps", {'C'}, true, true, false},
        {"Esc keeps", {VK_ESCAPE}, true, true, false},
        {"screen keys do nothing", {VK_NEXT, '2', 'D'}, true, false, false},
        {"D closes the information", {'D', VK_NEXT}, false, true, false},
        {"Enter closes the information", {VK_RETURN}, false, true, false},
        {"R and C leave the information", {'R', 'C'}, false, false, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_partyCount = 0;
        ASSERT_NE(AddMember(Mage(2, {"SPWI101"}, {"SPWI101"})), -1);
        ASSERT_NE(AddMember(Mage(2, {"SPWI101"}, {"SPWI101"})), -1);
        Show(false);
        Open(0);
        AttachDisplay(Spell());
        if (c.question) {
            ClickSpell(fixtures::kSpellFirstMemorized);
        } else {
            Spell().m_infoSpell = CResourceName("SPWI101");
            Spell().SummonPopup(CVtxScreenSpell::PanelInfo);
        }
        ASSERT_NE(Spell().GetTopPopup(), nullptr);

        for (size_t n = 0; n < c.keys.size(); ++n)
            Spell().GetKeyBuffer()[n] = c.keys[n];
        Spell().OnKeysPressed(SHORT(c.keys.size()));
        EXPECT_EQ(Spell().GetTopPopup() == nullptr, c.closed);
        EXPECT_EQ(Memorised().empty(), c.removed);
        EXPECT_EQ(Spell().IsFlashing() != 0, c.removed);
        EXPECT_EQ(Spell().m_nLevel, 0);
        EXPECT_EQ(Spell().m_selectedMember, 0);
        FlashToEnd();
        while (Spell().GetTopPopup() != nullptr)
            Spell().DismissPopup();
    }
}
