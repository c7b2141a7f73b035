// The inventory screen's frame: its watched keys, game start, activation,
// the keyboard, member selection, the main panel, the message line, the
// pointer, the hit tests and the give range.
#include "kelvor/screen/InventoryRig.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "screen/CGameScreen.h"
#include "ui/controls/UIControlButtons.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace inventoryscreen {

// The sounds the screens asked for, in order, while a recorder lives.
class SoundRecorder {
public:
    // The sound list and the listener pointer are both shared by the whole program, so one
    // recorder may live at a time: a second would empty the first one's list and, on its death,
    // stop its recording. The list is emptied before the listener is set, so sounds left by an
    // earlier test cannot show up in this one.
    SoundRecorder()
    {
        s_sounds.clear();
        g_pfnInterfaceSoundListener.store(&Record);
    }
    // Takes the listener away but leaves the list as it is; the next recorder's constructor is
    // what empties it.
    ~SoundRecorder() { g_pfnInterfaceSoundListener.store(nullptr); }
    const std::vector<std::string>& Sounds() const { return s_sounds; }

private:
    // Static because the listener is a plain function pointer that carries no object. The name is
    // copied into a std::string, so the record does not depend on how long the caller's buffer
    // lives.
    static void Record(const char* szSound) { s_sounds.emplace_back(szSound); }
    static inline std::vector<std::string> s_sounds;
};

// All 32 bits set, which is -1 when read as signed. ShowMessage takes it as a request to empty the
// line.
constexpr DWORD kNoText = 0xFFFFFFFF;

} // namespace inventoryscreen

using inventoryscreen::SoundRecorder;

// Adds shortcuts to the rig for what these tests share: key bindings, the current screen and an
// open pop-up. The tests mostly write the screen's and the game's members directly and then call
// one handler, so a change of state can be traced to that call.
class InventoryScreenTest : public InventoryRigTest {
protected:
    // The game's key map: one binding set, the others cleared.
    void BindKey(int32_t binding, BYTE key) { m_game->m_keyMap[binding] = key; }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }
    // Puts a pop-up panel on the screen's stack the way an opened pop-up
    // stands there.
    void StackPopup(uint32_t panel)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // with nothing added to the stack.
        CUILayoutPanel* pPanel = Panel(panel);
        ASSERT_NE(pPanel, nullptr);
        pPanel->SetEnabled(TRUE);
        // The stack alone is what makes the screen count a pop-up as open. Tests shut it again by
        // emptying m_popupStack themselves, so no closing code of the screen runs in between.
        m_screen->m_popupStack.AddTail(pPanel);
    }
    // May return null when the layout lacks the control, so callers assert on the result before
    // they read from it.
    CUIControlEncumbranceButton* Encumbrance()
    {
        return Control<CUIControlEncumbranceButton>(fixtures::kInvMainPanel, fixtures::kInvEncumbrance);
    }
};

// ---- Construction and game start --------------------------------------------------------

TEST_F(InventoryScreenTest, WatchesNinetyTwoKeysInTheTablesOrder)
{
    constexpr BYTE kHeld = 255; // a key that does not repeat while held
    struct Key {
        int code;
        BYTE delay;
    };
    // The list is built in the order of the screen's own table, since the loop at the end compares
    // entry by entry. Its parts add up as 1 + 9 + 1 + 26 + 11 + 11 + 5 + 12 + 1 + 1 + 11 + 3 = 92.
    std::vector<Key> expected = {{0x1B, kHeld}};
    // Nine entries, 0x31 to 0x39. The digit 0x30 is not among them; it follows after the letters.
    for (int c = 0x31; c <= 0x39; ++c)
        expected.push_back({c, 0});
    expected.push_back({0x20, kHeld});
    // 0x41 to 0x5A are the codes of 'A' to 'Z', 26 entries.
    for (int c = 0x41; c <= 0x5A; ++c)
        expected.push_back({c, 0});
    for (Key k : {Key{0x30, 0}, Key{0x08, 0}, Key{0x23, kHeld}, Key{0x24, kHeld}, Key{0x25, 0}, Key{0x26, 0},
                  Key{0x27, 0}, Key{0x28, 0}, Key{0x2C, kHeld}, Key{0x2D, kHeld}, Key{0x2E, 0}})
        expected.push_back(k);
    for (int c = 0x60; c <= 0x6A; ++c)
        expected.push_back({c, kHeld});
    for (Key k : {Key{0x6B, 0}, Key{0x6C, kHeld}, Key{0x6D, 0}, Key{0x6E, kHeld}, Key{0x6F, kHeld}})
        expected.push_back(k);
    for (int c = 0x70; c <= 0x7B; ++c)
        expected.push_back({c, kHeld});
    expected.push_back({0x90, kHeld});
    expected.push_back({0x0D, kHeld});
    for (int c : {0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF})
        expected.push_back({c, 0});
    for (Key k : {Key{0x09, kHeld}, Key{0x22, 0}, Key{0x21, 0}})
        expected.push_back(k);
    // Checks the expected list itself. Together with the count check on the screen it must stop
    // the test on failure, because the loop uses one index for both tables and could otherwise
    // read past the end of m_keyMap.
    ASSERT_EQ(expected.size(), 92u);

    // A screen of its own, not the rig's m_screen, which has already been through a game start.
    // The values checked at the end therefore come from the constructor alone.
    CVtxScreenInventory screen;
    ASSERT_EQ(screen.GetKeyMapCount(), 92);
    ASSERT_EQ(screen.GetKeyMap(), screen.m_keyMap);
    EXPECT_EQ(screen.GetKeyBuffer(), screen.m_keyBuffer);
    for (size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(n);
        // A delay or rate of 0 is the frame's default, which the key record
        // fills in itself.
        const CKeyInfo want(static_cast<BYTE>(expected[n].code), expected[n].delay, 0);
        // The wanted record is built with the same constructor arguments, so the defaults put in
        // for 0 are compared without this test repeating their values.
        EXPECT_EQ(screen.m_keyMap[n].m_virtualKey, want.m_virtualKey);
        EXPECT_EQ(screen.m_keyMap[n].m_repeatDelay, want.m_repeatDelay);
        EXPECT_EQ(screen.m_keyMap[n].m_repeatRate, want.m_repeatRate);
    }
    EXPECT_EQ(screen.m_pCursorItem, nullptr);
    // -1 stands for "none" here because 0 is a real value: the party's first member has index 0,
    // and control 0 is a slot.
    EXPECT_EQ(screen.m_cursorOriginMember, -1);
    EXPECT_EQ(screen.m_cursorOriginControl, -1);
    EXPECT_EQ(screen.m_popupSlot, -1);
    EXPECT_EQ(screen.m_splitAmount, -1);
    EXPECT_TRUE(screen.m_popupStack.IsEmpty());
}

TEST_F(InventoryScreenTest, GameStartDisablesThePopupsAndGivesTheStatisticsTheirTooltips)
{
    // Relies on the pop-up panels having consecutive ids from the split panel to the third message
    // panel. A panel added outside that run would not be checked.
    for (uint32_t panel = fixtures::kInvSplitPanel; panel <= fixtures::kInvMessage3Panel; ++panel) {
        SCOPED_TRACE(panel);
        ASSERT_NE(Panel(panel), nullptr);
        EXPECT_FALSE(Panel(panel)->m_bEnabled);
    }
    EXPECT_TRUE(Panel(fixtures::kInvMainPanel)->m_bEnabled);
    // The two arrays are paired by index, so 0x1000003A goes with 4197. The main panel shows
    // armour class, hit points and maximum hit points in these three captions.
    const uint32_t captions[] = {0x1000003A, 0x1000003B, 0x1000003C};
    const int32_t tooltips[] = {4197, 4198, 4199};
    for (int n = 0; n < 3; ++n) {
        CUIControl* pCaption = Control(fixtures::kInvMainPanel, captions[n]);
        ASSERT_NE(pCaption, nullptr);
        EXPECT_EQ(pCaption->GetTooltipRef(), tooltips[n]);
    }
    // Without the key in the settings file the warning is off.
    EXPECT_EQ(m_screen->m_pauseWarning, 0);
    EXPECT_EQ(m_screen->m_abilitiesButtonMode, -1);
    EXPECT_EQ(m_screen->m_actionButtonMode, -1);
}

TEST_F(InventoryScreenTest, AGameStartForgetsTheCursorItemAndThePreviousGamesState)
{
    AddMember();
    m_screen->m_pCursorItem = MakeItem(ItemDesc{});
    m_screen->m_cursorOriginMember = 0;
    m_screen->m_cursorOriginControl = 24;
    // Written straight into the member, as SelectPartyMember would refuse index 3 in a party of
    // one. The stale index stands for a larger party in the game before.
    m_screen->m_selectedMember = 3;
    m_screen->m_splitAmount = 5;
    m_screen->m_popupStack.AddTail(Panel(fixtures::kInvSplitPanel));
    m_screen->OnGameStart();
    EXPECT_EQ(m_screen->m_pCursorItem, nullptr);
    EXPECT_EQ(m_screen->m_cursorOriginMember, -1);
    EXPECT_EQ(m_screen->m_cursorOriginControl, -1);
    // The selection returns to the first member, not to -1 like the cursor's origin: the screen
    // has a member to show from the start.
    EXPECT_EQ(m_screen->m_selectedMember, 0);
    EXPECT_EQ(m_screen->m_splitAmount, -1);
    EXPECT_TRUE(m_screen->m_popupStack.IsEmpty());
}

class InventoryPauseWarningTest : public InventoryScreenTest {
protected:
    // An override, not a value set in the test, because the rig has already run the game start by
    // the time a test body begins.
    int PauseWarning() override { return 1; }
};

TEST_F(InventoryPauseWarningTest, GameStartReadsThePauseWarningFromTheSettingsFile)
{
    EXPECT_EQ(m_screen->m_pauseWarning, 1);
}

// ---- Activation -------------------------------------------------------------------------

TEST_F(InventoryScreenTest, CachedFactionsAreUsedExactlyWhileTheScreenIsCurrent)
{
    AddMember();
    // Clears the bits so that the flag found after opening must have been set by the activation.
    // Bit 0 is the one that says the cached word is in use, hence the mask in the checks.
    m_game->m_factionBits = 0;
    // A word cached on an earlier visit is made again from the game's
    // variables, which hold no membership.
    m_game->m_factionWord = 0x1F;
    Open();
    EXPECT_EQ(m_game->m_factionBits & 1, 1);
    EXPECT_EQ(m_game->m_factionWord, 0);

    // A control holding the keyboard loses it; the pointer kind returns to
    // the plain one.
    CUIControl* pAmount = Control(fixtures::kInvSplitPanel, 6);
    ASSERT_NE(pAmount, nullptr);
    m_screen->m_manager.SetCapture(pAmount, CUIManager::CaptureKeyboard);
    // Any kind other than 4 would do here; the deactivation has to put 4 back.
    m_game->areaPointer = 2;
    m_screen->OnDeactivate();
    EXPECT_EQ(m_game->m_factionBits & 1, 0);
    EXPECT_EQ(m_screen->m_manager.GetCaptureControl(), nullptr);
    EXPECT_EQ(m_game->areaPointer, 4);
}

TEST_F(InventoryScreenTest, ActivationResetsTheGroundViewAndShowsTheMember)
{
    AddMember();
    m_screen->SelectPartyMember(0);
    // Offset, fetched flags and message are all given values that differ from the reset state, so
    // an activation that skipped one of them would be noticed.
    m_screen->m_groundOffset = 6;
    for (BYTE& fetched : m_screen->m_groundPileFetched)
        fetched = 1;
    m_screen->m_clearMessageOnActivate = 1;
    m_screen->ShowMessage(4197, CVtxScreenInventory::kWhite);
    m_screen->OnActivate();
    EXPECT_EQ(m_screen->m_groundOffset, 0);
    // The ground scroll bar's update fetches the shown member's pile again;
    // every other member's flag is cleared.
    for (int member = 1; member < CVtxScreenInventory::kPartyMax; ++member)
        EXPECT_EQ(m_screen->m_groundPileFetched[member], 0) << member;
    // The request to clear the message is used up by the activation that carries it out, so a
    // later visit does not clear the line again unless asked.
    EXPECT_EQ(m_screen->m_clearMessageOnActivate, 0);
    EXPECT_EQ(MessageLine(), "");
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvNameCaption), MemberName(0));
}

// ---- Keys -------------------------------------------------------------------------------

TEST_F(InventoryScreenTest, EnterAndEscapeReturnToTheWorldOnlyWithoutAPopup)
{
    AddMember();
    for (BYTE key : {BYTE(VK_RETURN), BYTE(VK_ESCAPE)}) {
        SCOPED_TRACE(int(key));
        // The first key ends its round in the world, so the inventory has to be made the current
        // screen again before the second key is tried.
        m_app->m_pCurrentScreen.store(m_screen);
        Open();
        StackPopup(fixtures::kInvMessage1Panel);
        PressKey(key);
        EXPECT_EQ(Current(), m_screen);
        m_screen->m_popupStack.RemoveAll();
        PressKey(key);
        EXPECT_EQ(Current(), m_world);
        // Leaving the screen ends the cached faction checks.
        EXPECT_EQ(m_game->m_factionBits & 1, 0);
    }
}

TEST_F(InventoryScreenTest, TheFirstKeyMapEntryOfAKeyDecidesAndOnlyWithoutAPopup)
{
    // Four members, so that index 3 is in the party and the press of 'Z' can be seen to select it.
    for (int n = 0; n < 4; ++n)
        AddMember();
    Open(0);
    // With the default bindings left in place, an earlier entry might already hold one of the
    // letters used below and win over the entry under test.
    for (BYTE& key : m_game->m_keyMap)
        key = 0;
    // 'Z' stands for member 3 and, later in the map, for the journal.
    BindKey(3, 'Z');
    BindKey(13, 'Z');
    BindKey(1, 'Q');
    BindKey(21, 'W');
    BindKey(40, 'E');

    StackPopup(fixtures::kInvMessage1Panel);
    PressKey('Z');
    EXPECT_EQ(m_screen->m_selectedMember, 0);
    m_screen->m_popupStack.RemoveAll();

    PressKey('Z');
    EXPECT_EQ(m_screen->m_selectedMember, 3);
    // Entry 13 would have led away to another screen. Still being here shows that the search
    // stopped at entry 3 and did not go on to the second match.
    EXPECT_EQ(Current(), m_screen);
    PressKey('Q');
    EXPECT_EQ(m_screen->m_selectedMember, 1);
    // An entry without a meaning here does nothing.
    PressKey('E');
    EXPECT_EQ(m_screen->m_selectedMember, 1);
    EXPECT_EQ(Current(), m_screen);
    // Entry 21 opens menu screen 0, the world.
    PressKey('W');
    EXPECT_EQ(Current(), m_world);
}

// ---- Member selection -------------------------------------------------------------------

TEST_F(InventoryScreenTest, SelectingAMemberOutsideThePartyChangesNothing)
{
    AddMember();
    AddMember();
    Open(1);
    // A marker for work done by mistake: a selection that succeeds sets the offset back to 0, as
    // the last part of the test shows, so 4 must survive each refusal.
    m_screen->m_groundOffset = 4;
    // 2 is the first index past this party of two. INT32_MIN has 16 zero low bits, so cutting the
    // index to 16 bits before the check would turn it into member 0 and accept it.
    for (int32_t index : {2, 6, -1, INT32_MIN}) {
        SCOPED_TRACE(index);
        m_screen->SelectPartyMember(index);
        EXPECT_EQ(m_screen->m_selectedMember, 1);
        EXPECT_EQ(m_screen->m_groundOffset, 4);
    }
    m_screen->SelectPartyMember(0);
    EXPECT_EQ(m_screen->m_selectedMember, 0);
    EXPECT_EQ(m_screen->m_groundOffset, 0);
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvNameCaption), MemberName(0));
}

// ---- Main panel -------------------------------------------------------------------------

TEST_F(InventoryScreenTest, AControllableMemberShowsItsNumbersAndItsWeightAllowance)
{
    Member m;
    m.hitPoints = 17;
    m.maxHitPoints = 23;
    m.armourClass = -2;
    m.abilities[0] = 18; // strength
    m.abilities[1] = 50; // its extra
    AddMember(m);
    m_game->SetPartyGold(321);
    Open();
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003A), "-2");
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003B), "17");
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003C), "23");
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "321");
    ASSERT_NE(Encumbrance(), nullptr);
    // "STRMOD" column 3 at 18 (180) plus "STRMODEX" column 3 at 50 (50).
    EXPECT_EQ(Encumbrance()->m_nLimit, 230u);
    // Compared with the member's own total rather than a fixed number, so the check holds whatever
    // the rig's default member carries.
    EXPECT_EQ(Encumbrance()->m_nWeight, uint32_t(PartyMember(0)->GetTotalItemWeight()));
    EXPECT_GT(Encumbrance()->m_nTotalSlots, 0);
    EXPECT_TRUE(Panel(fixtures::kInvMainPanel)->m_bActive);
}

TEST_F(InventoryScreenTest, AMemberWithoutHitPointsOrControlLeavesThePanelDrawnButInactive)
{
    struct Case {
        const char* what;
        int16_t hitPoints;
        bool controllable;
        const char* hitPointText;
    };
    const Case cases[] = {
        {"no hit points", 0, true, "0"},
        {"below zero", -3, true, "-3"},
        {"not controllable", 8, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddMember();
        // Each round adds a member, so the newest one sits at the party count less one: 0, 1 and 2
        // over the three cases.
        const int16_t slot = int16_t(m_game->m_partyCount - 1);
        // The stored hit points alone change (a creature made with none
        // would be dead, and so not controllable).
        CGameSprite& member = *PartyMember(slot);
        // The value is stored low byte first in the base statistics, which are indexed by record
        // offset less BASE_STATS_OFFSET. For -3, which is 0xFFFD, 0xFD goes to 0x24 and 0xFF to
        // 0x25.
        member.m_baseStats[0x24 - CGameSprite::BASE_STATS_OFFSET] = uint8_t(c.hitPoints & 0xFF);
        member.m_baseStats[0x25 - CGameSprite::BASE_STATS_OFFSET] = uint8_t((c.hitPoints >> 8) & 0xFF);
        member.m_outOfControl = c.controllable ? 0 : 1;
        Open(slot);
        EXPECT_FALSE(Panel(fixtures::kInvMainPanel)->m_bActive);
        EXPECT_TRUE(Panel(fixtures::kInvMainPanel)->m_bVisible);
        EXPECT_EQ(m_screen->m_memberControllable.load(), c.controllable ? 1 : 0);
        EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003B), c.hitPointText);
        EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvNameCaption), MemberName(slot));
        // Losing control blanks the numbers and zeroes the weight display, while the name stays.
        // Having no hit points leaves the numbers readable and just makes the panel inactive.
        if (!c.controllable) {
            EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003A), "");
            EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, 0x1000003C), "");
            ASSERT_NE(Encumbrance(), nullptr);
            EXPECT_EQ(Encumbrance()->m_nWeight, 0u);
            EXPECT_EQ(Encumbrance()->m_nLimit, 0u);
            EXPECT_EQ(Encumbrance()->m_nUsedSlots, 0);
            EXPECT_EQ(Encumbrance()->m_nTotalSlots, 0);
        }
    }
}

TEST_F(InventoryScreenTest, TheNameFallsBackToTheCreaturesOwnWithoutALongName)
{
    Member m;
    // Fills the four bytes at 0x08 with 0xFF, giving the reference 0xFFFFFFFF, which names no
    // text.
    m.raw = {{0x08, 0xFF}, {0x09, 0xFF}, {0x0A, 0xFF}, {0x0B, 0xFF}};
    AddMember(m);
    Open();
    const CString sOwn = PartyMember(0)->GetName();
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvNameCaption), std::string(LPCSTR(sOwn)));
}

TEST_F(InventoryScreenTest, GoldChangesAndTheMembersPortraitRefreshThePanelOnlyWithoutAPopup)
{
    AddMember();
    AddMember();
    Open(0);
    // Set directly so that nothing is told of the change. The caption can then show 75 only after
    // a refresh, which makes the gold a probe for whether one ran.
    m_game->m_partyGold = 75;
    StackPopup(fixtures::kInvMessage1Panel);
    m_screen->OnPartyGoldChanged();
    m_screen->InvalidatePortrait(MemberId(0));
    EXPECT_NE(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "75");
    m_screen->m_popupStack.RemoveAll();
    // Another member's portrait is no reason to refresh.
    m_screen->InvalidatePortrait(MemberId(1));
    EXPECT_NE(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "75");
    m_screen->InvalidatePortrait(MemberId(0));
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "75");
    m_game->m_partyGold = 80;
    m_screen->OnPartyGoldChanged();
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "80");
    // A change of the selected member's items refreshes as well, another's not.
    m_game->m_partyGold = 90;
    m_screen->RefreshCharacter(MemberId(1));
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "80");
    m_screen->RefreshCharacter(MemberId(0));
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "90");
}

// ---- Message line -----------------------------------------------------------------------

TEST_F(InventoryScreenTest, TheMessageLineShowsATextInItsColourAndMinusOneEmptiesIt)
{
    AddMember();
    Open();
    m_screen->ShowMessage(4197, 0x00FF00);
    EXPECT_EQ(MessageLine(), Text(4197));
    auto* pLine = Control<CUIControlCaption>(fixtures::kInvMainPanel, fixtures::kInvMessageCaption);
    ASSERT_NE(pLine, nullptr);
    m_screen->ShowMessage(inventoryscreen::kNoText, CVtxScreenInventory::kWhite);
    EXPECT_EQ(MessageLine(), "");
}

TEST_F(InventoryScreenTest, AMessagesSoundPlaysOnTheMembersVoiceChannel)
{
    AddMember();
    AddMember();
    Open(1);
    // Created after Open, so sounds from opening the screen are not in the list.
    SoundRecorder sounds;
    m_screen->ShowMessage(4197, CVtxScreenInventory::kWhite); // no sound
    m_screen->ShowMessage(59157, CVtxScreenInventory::kWhite);
    EXPECT_EQ(MessageLine(), Text(59157));
    m_screen->ShowMessageWithSound(61799, CResourceName("INVRMK4"), CVtxScreenInventory::kWhite);
    EXPECT_EQ(MessageLine(), Text(61799));
    m_screen->ShowMessageWithSound(63622, CResourceName(), CVtxScreenInventory::kWhite);
    // Four calls give three sounds, since 4197 has none. 59157 brings INVRMK1 itself, the name
    // passed with 61799 is played as given, and 63622 with no name passed falls back to the text's
    // own INVRMK3.
    EXPECT_EQ(sounds.Sounds(), (std::vector<std::string>{"INVRMK1", "INVRMK4", "INVRMK3"}));
}

// ---- Pointer ----------------------------------------------------------------------------

TEST_F(InventoryScreenTest, ThePointerCarriesTheCursorItemOnlyWithoutAPopup)
{
    AddMember();
    Open();
    CVtxCursor* pCursor = m_app->m_pVtxCursor;
    ItemDesc arrows;
    arrows.name = "ARROW";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {12, 0, 0};
    m_screen->m_pCursorItem = MakeItem(arrows);
    m_game->areaPointer = 4;
    m_screen->UpdateCursor();
    EXPECT_EQ(pCursor->m_nCurrentPointer, CVtxCursor::PointerItem);

    StackPopup(fixtures::kInvMessage1Panel);
    m_screen->UpdateCursor();
    // The pop-up merely hides the item: m_pCursorItem is still set, and pointer 0 is shown in its
    // place.
    EXPECT_EQ(pCursor->m_nCurrentPointer, 0);
    m_screen->m_popupStack.RemoveAll();

    // Another pointer kind keeps its own pointer.
    m_game->areaPointer = 2;
    m_screen->UpdateCursor();
    EXPECT_EQ(pCursor->m_nCurrentPointer, 2);
    m_game->areaPointer = 4;
    delete m_screen->m_pCursorItem;
    // The screen keeps a bare pointer, so it has to be cleared after the delete or the next
    // UpdateCursor would find a freed item.
    m_screen->m_pCursorItem = nullptr;
    m_screen->UpdateCursor();
    EXPECT_EQ(pCursor->m_nCurrentPointer, 0);
}

TEST_F(InventoryScreenTest, TheLeftButtonMarksThePointerAsHeld)
{
    AddMember();
    Open();
    m_screen->OnLButtonDown(kEmptySpot.x, kEmptySpot.y);
    EXPECT_TRUE(m_app->m_pVtxCursor->m_bButtonHeld);
    EXPECT_EQ(m_screen->m_lastMousePoint.x, kEmptySpot.x);
    // Released one pixel further right, so the stored point proves that the release records its
    // own position and does not keep that of the press.
    m_screen->OnLButtonUp(kEmptySpot.x + 1, kEmptySpot.y);
    EXPECT_FALSE(m_app->m_pVtxCursor->m_bButtonHeld);
    EXPECT_EQ(m_screen->m_lastMousePoint.x, kEmptySpot.x + 1);
}

// ---- Hit tests --------------------------------------------------------------------------

TEST_F(InventoryScreenTest, HitTestsFindSlotsTheFigureAndThePartysPortraits)
{
    AddMember();
    AddMember();
    Open();
    auto centre = [](uint32_t panel, uint32_t id) {
        const fixtures::InvPoint pt = fixtures::InventoryControlCentre(panel, id);
        return POINT{pt.x, pt.y};
    };
    for (uint32_t id : {0u, 9u, 10u, 23u, 24u, 43u, 44u, 47u, 56u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_screen->GetSlotControlAt(centre(fixtures::kInvMainPanel, id)), int32_t(id));
    }
    // The scroll bar and the weight display are no slots.
    EXPECT_EQ(m_screen->GetSlotControlAt(centre(fixtures::kInvMainPanel, 45)), -1);
    EXPECT_EQ(m_screen->GetSlotControlAt(centre(fixtures::kInvMainPanel, 46)), -1);
    EXPECT_EQ(m_screen->GetSlotControlAt(kEmptySpot), -1);

    EXPECT_EQ(m_screen->GetPortraitAt(centre(fixtures::kInvPortraitPanel, 0)), 0);
    EXPECT_EQ(m_screen->GetPortraitAt(centre(fixtures::kInvPortraitPanel, 1)), 1);
    // A portrait past the party is none.
    EXPECT_EQ(m_screen->GetPortraitAt(centre(fixtures::kInvPortraitPanel, 2)), -1);
    EXPECT_EQ(m_screen->GetPortraitAt(kEmptySpot), -1);
}

// ---- Give range -------------------------------------------------------------------------

TEST_F(InventoryScreenTest, GiveRangeWeighsVerticalDistanceAndStaysExactFarApart)
{
    Member origin;
    origin.position = POINT{400, 300};
    AddMember(origin);
    AddMember();
    Open(0);
    CGameSprite* pTarget = PartyMember(1);
    ASSERT_NE(pTarget, nullptr);

    // Without an origin member every member is in range.
    m_screen->m_cursorOriginMember = -1;
    // Far beyond the limit from the origin at 400,300, so the member can be in range only because
    // no distance is measured.
    pTarget->m_pos = POINT{5000, 5000};
    EXPECT_TRUE(m_screen->IsWithinGiveRange(1));

    m_screen->m_cursorOriginMember = 0;
    struct Case {
        int32_t dx;
        int32_t dy;
        bool inRange;
    };
    // dx² + dy² × 16 / 9 ≤ 262144. At dy = 16384 the vertical term is 2^32,
    // which a 32-bit sum would wrap to 0.
    const Case cases[] = {
        {300, 310, true}, {310, 310, false}, {-300, -310, true}, {512, 0, true},
        {513, 0, false},  {0, 384, true},    {0, 385, false},    {0, 16384, false},
    };
    // The limit itself is in range: 512² is 262144, and so is 384² × 16 / 9. For 300,310 the sum
    // is 90000 + 170844 = 260844, inside; for 310,310 it is 96100 + 170844 = 266944, outside.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        pTarget->m_pos = POINT{400 + c.dx, 300 + c.dy};
        EXPECT_EQ(m_screen->IsWithinGiveRange(1), c.inRange ? TRUE : FALSE);
    }

    // The given member dead, or in another area, is out of range.
    pTarget->m_pos = POINT{410, 300};
    EXPECT_TRUE(m_screen->IsWithinGiveRange(1));
    pTarget->GetDerivedStats().m_stateFlags |= 0x800;
    EXPECT_FALSE(m_screen->IsWithinGiveRange(1));
    pTarget->GetDerivedStats().m_stateFlags &= ~0x800u;
    CGameArea* pOther = AddArea(1, "AR0200");
    CGameArea* pHome = pTarget->m_pArea;
    pTarget->m_pArea = pOther;
    EXPECT_FALSE(m_screen->IsWithinGiveRange(1));
    pTarget->m_pArea = nullptr;
    EXPECT_FALSE(m_screen->IsWithinGiveRange(1));
    pTarget->m_pArea = pHome;
    EXPECT_TRUE(m_screen->IsWithinGiveRange(1));
}

// ---- Tick, pop-up helpers ---------------------------------------------------------------

TEST_F(InventoryScreenTest, TheTickRunsARequestedPanelRefreshOnceAndCountsTheGroundRefreshesDown)
{
    AddMember();
    Open();
    m_game->m_partyGold = 44;
    // Starts at 2 so that three ticks in all go past the end: one tick leaves 1, and the two that
    // follow leave 0 and not -1.
    m_screen->m_groundRefreshCount = 2;
    m_screen->m_refreshMainPanel = 1;
    Tick();
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "44");
    EXPECT_EQ(m_screen->m_refreshMainPanel, 0);
    EXPECT_EQ(m_screen->m_groundRefreshCount, 1);
    // Changed without a request, so the caption must keep the 44 that the first tick drew.
    m_game->m_partyGold = 45;
    Tick(2);
    // No second refresh without a new request.
    EXPECT_EQ(CaptionText(fixtures::kInvMainPanel, fixtures::kInvGoldCaption), "44");
    EXPECT_EQ(m_screen->m_groundRefreshCount, 0);
}

TEST_F(InventoryScreenTest, MainPanelsFollowThePopupsAndOnlyTheirReturnSounds)
{
    AddMember();
    Open();
    SoundRecorder sounds;
    m_screen->EnableMainPanels(FALSE);
    EXPECT_FALSE(Panel(fixtures::kInvMainPanel)->m_bActive);
    // The call reaches beyond this screen to panel 1 of the world screen's manager, so both have
    // to be switched together.
    ASSERT_NE(m_world->m_manager.GetPanel(1), nullptr);
    EXPECT_FALSE(m_world->m_manager.GetPanel(1)->m_bActive);
    EXPECT_TRUE(sounds.Sounds().empty());
    m_screen->EnableMainPanels(TRUE);
    EXPECT_TRUE(Panel(fixtures::kInvMainPanel)->m_bActive);
    EXPECT_TRUE(m_world->m_manager.GetPanel(1)->m_bActive);
    EXPECT_EQ(sounds.Sounds(), (std::vector<std::string>{"INT_04"}));
}

TEST_F(InventoryScreenTest, ATextAreasTextIsReplacedByTheString)
{
    AddMember();
    Open();
    // The area ends a wrapped line with its space.
    auto text = [this] {
        std::string s = AreaText(fixtures::kInvMessage1Panel, 3);
        // The test for an empty string has to come first, as back() may not be called on one.
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    m_screen->SetTextAreaText(fixtures::kInvMessage1Panel, 3, 4197);
    EXPECT_EQ(text(), Text(4197));
    // The second text goes into the same area without clearing it first; had it been appended, the
    // area would hold both strings.
    m_screen->SetTextAreaText(fixtures::kInvMessage1Panel, 3, 4198);
    EXPECT_EQ(text(), Text(4198));
}
