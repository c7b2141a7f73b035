// The record screen itself: its key map and start values, the keys of a
// tick, the party-member selection, the stack of pop-up panels with their
// Done and Cancel, and the party-selection button.
#include "kelvor/charscreens/CharacterRig.h"

#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/controls/PushButtons.h"
#include "win32/Input.h"

#include <functional>
#include <map>

namespace characterscreentest {

constexpr BYTE kEscape = 27;
constexpr BYTE kEnter = 13;

// A push button that counts its clicks, put in place of a layout button so
// that a test sees which button the keyboard pressed.
class CountingButton : public CUIControlPushButton {
public:
    CountingButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
    {
    }
    void OnLButtonClick(int32_t, int32_t) override { ++clicks; }
    int clicks = 0;
};

class CharacterScreenTest : public CharacterRigTest {
protected:
    void SetUp() override
    {
        CharacterRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_first = AddMember();
        m_second = AddMember();
    }

    // Replaces control id of a panel by a counting button at the same place.
    CountingButton* ReplaceWithCounter(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        if (pPanel == nullptr)
            return nullptr;
        RemoveControl(panel, id);
        const fixtures::RecRect r = fixtures::CharacterControlRect(panel, id);
        uint8_t record[CUIControlPushButton::kRecordSize] = {};
        auto put16 = [&record](int at, int32_t v) {
            record[at] = static_cast<uint8_t>(v);
            record[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        record[0] = static_cast<uint8_t>(id);
        put16(4, r.x);
        put16(6, r.y);
        put16(8, r.w);
        put16(10, r.h);
        auto* pButton = new CountingButton(pPanel, record);
        pPanel->AppendControl(pButton);
        return pButton;
    }
    void RemoveControl(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        for (POSITION pos = pPanel->m_lControls.GetHeadPosition(); pos != nullptr;) {
            const POSITION at = pos;
            CUIControl* pControl = pPanel->m_lControls.GetNext(pos);
            if (pControl->m_nID == id) {
                pPanel->m_lControls.RemoveAt(at);
                delete pControl;
            }
        }
    }
    // The pop-up stack's panel ids, bottom first.
    std::vector<uint32_t> Stack()
    {
        std::vector<uint32_t> ids;
        for (POSITION pos = Screen().m_popupStack.GetHeadPosition(); pos != nullptr;)
            ids.push_back(Screen().m_popupStack.GetNext(pos)->m_nID);
        return ids;
    }
    // A pop-up on the stack without running its Init, for the checks that
    // only read the top.
    void Push(uint32_t panel) { Screen().m_popupStack.AddTail(Panel(panel)); }
    CGameSprite* Selected() { return PartyMember(static_cast<int16_t>(Screen().m_selectedMember)); }
    // The game's key map without a binding of the key.
    void Unbind(BYTE key)
    {
        for (uint8_t& bound : m_game->m_keyMap)
            if (bound == key)
                bound = 0;
    }

    int32_t m_first = -1;
    int32_t m_second = -1;
};

TEST_F(CharacterScreenTest, KeyMapAndStartValues)
{
    CVtxScreenCharacter& s = Screen();
    ASSERT_EQ(s.GetKeyMapCount(), 90);
    ASSERT_EQ(s.GetKeyMap(), s.m_keyMap);
    EXPECT_EQ(s.GetKeyBuffer(), s.m_keyBuffer);
    std::map<BYTE, BYTE> delays;
    for (int i = 0; i < CVtxScreenCharacter::kKeyCount; ++i) {
        EXPECT_EQ(delays.count(s.m_keyMap[i].m_virtualKey), 0u) << "key twice: " << int(s.m_keyMap[i].m_virtualKey);
        delays[s.m_keyMap[i].m_virtualKey] = s.m_keyMap[i].m_repeatDelay;
    }
    // A delay of 0 takes the frame's default, so only the explicit ones are
    // compared by value.
    const std::pair<BYTE, BYTE> kFixed[] = {
        {kEscape, 255}, {' ', 255},     {VK_END, 255},     {VK_HOME, 255}, {VK_LEFT, 4},     {VK_UP, 4},
        {VK_RIGHT, 4},  {VK_DOWN, 4},   {VK_SNAPSHOT, 255}, {VK_INSERT, 255}, {VK_NUMPAD0, 255},
        {VK_DIVIDE, 255}, {VK_F1, 255}, {VK_F12, 255},     {VK_NUMLOCK, 255}, {kEnter, 255}, {9, 255},
    };
    for (const auto& [key, delay] : kFixed) {
        ASSERT_EQ(delays.count(key), 1u) << int(key);
        EXPECT_EQ(delays[key], delay) << int(key);
    }
    for (BYTE key : {BYTE('A'), BYTE('Z'), BYTE('0'), BYTE('9'), BYTE(VK_BACK), BYTE(VK_DELETE), BYTE(0xC0),
                     BYTE(0xBF), BYTE(0xDE)})
        EXPECT_EQ(delays.count(key), 1u) << int(key);

    // The game start left no pop-up, no lists and no snapshots, and the
    // gated buttons wait for a first selection.
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(s.m_memberSelected[0], 0);
    EXPECT_EQ(s.m_memberSelected[1], 0);
    EXPECT_EQ(s.m_scriptList, nullptr);
    EXPECT_EQ(s.m_soundSetList, nullptr);
    EXPECT_EQ(s.m_nameList, nullptr);
    EXPECT_EQ(s.m_selectedScript, -1);
    EXPECT_EQ(s.m_headerSnapshot, nullptr);
    EXPECT_EQ(s.m_statsSnapshot, nullptr);
    EXPECT_EQ(s.m_conBonusSnapshot, 0);
    EXPECT_EQ(s.m_factionDescription, 0xFFFFFFFFu);
    EXPECT_EQ(s.m_selectedMember, 0);
    EXPECT_FALSE(s.CanSelectParty());

    // A freshly built screen starts the same way.
    CVtxScreenCharacter fresh;
    EXPECT_EQ(fresh.m_memberSelected[0], 0);
    EXPECT_EQ(fresh.m_memberSelected[1], 0);
    EXPECT_EQ(fresh.m_ctrlKey, 0);
    EXPECT_EQ(fresh.m_proficiencyPointsToAssign, 0);
    EXPECT_EQ(fresh.m_factionPage, 0);
    EXPECT_EQ(fresh.m_factionCount, 0);
}

TEST_F(CharacterScreenTest, GameStartHidesThePopupsAndLabelsTheRecord)
{
    for (uint32_t panel = 4; panel <= 17; ++panel)
        EXPECT_FALSE(Panel(panel)->m_bEnabled) << panel;
    EXPECT_TRUE(Panel(3)->m_bEnabled);
    const std::pair<uint32_t, int32_t> kTooltips[] = {{0x1000000B, 4197}, {0x1000000C, 4198}, {0x1000000D, 4199}};
    for (const auto& [id, text] : kTooltips)
        EXPECT_EQ(Control(3, id)->GetTooltipRef(), text) << std::hex << id;

    // The game's end unloads the panels and forgets the open pop-ups with
    // them.
    Screen().SelectPartyMember(0);
    Screen().OpenPopup(5, Selected());
    ASSERT_EQ(Stack(), std::vector<uint32_t>({5}));
    Screen().OnGameEnd();
    EXPECT_FALSE(Screen().m_manager.m_bLoaded);
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    Screen().OnGameStart();
    EXPECT_TRUE(Screen().m_manager.m_bLoaded);
}

TEST_F(CharacterScreenTest, SelectingAMember)
{
    Screen().m_selectedMember = 0;
    PressKey('2');
    EXPECT_EQ(Screen().m_selectedMember, 1);
    EXPECT_EQ(Screen().m_memberSelected[0], 1);
    EXPECT_EQ(Screen().m_memberSelected[1], 1);
    EXPECT_EQ(Screen().GetSelectedMemberId(), m_second);

    // Indexes at or above the party count, and below 0, keep the old one.
    for (int32_t index : {2, 5, -1}) {
        Screen().SelectPartyMember(index);
        EXPECT_EQ(Screen().m_selectedMember, 1) << index;
    }
    PressKey('6');
    EXPECT_EQ(Screen().m_selectedMember, 1);

    // With a pop-up open neither the key nor the call changes it.
    Screen().OpenPopup(5, Selected());
    PressKey('1');
    Screen().SelectPartyMember(0);
    EXPECT_EQ(Screen().m_selectedMember, 1);
    PressKey(kEscape);
    EXPECT_TRUE(Stack().empty());
    PressKey('1');
    EXPECT_EQ(Screen().m_selectedMember, 0);
}

TEST_F(CharacterScreenTest, EscapeAndEnterWorkThePopupsOrLeave)
{
    Screen().SelectPartyMember(0);
    // The level-up is not cancelled by Escape.
    Push(4);
    PressKey(kEscape);
    EXPECT_EQ(Stack(), std::vector<uint32_t>({4}));
    Screen().m_popupStack.RemoveAll();

    // Escape cancels the top pop-up, and the next key of the same tick the
    // one under it.
    Screen().OpenPopup(5, Selected());
    Screen().OpenPopup(12, Selected());
    PressKeys({kEscape});
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));
    PressKeys({kEscape, '1'});
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen);

    // Enter is the Done of the details pop-up.
    Screen().OpenPopup(5, Selected());
    PressKey(kEnter);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen);

    // With nothing open both return to the world screen.
    for (BYTE key : {kEscape, kEnter}) {
        m_app->m_pCurrentScreen.store(m_screen);
        PressKey(key);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_world) << int(key);
    }
}

TEST_F(CharacterScreenTest, PopupLettersOfTheDetailsAndBiography)
{
    Screen().SelectPartyMember(0);
    Screen().OpenPopup(5, Selected());
    CountingButton* pBiography = ReplaceWithCounter(5, 1);
    ASSERT_NE(pBiography, nullptr);
    // 'B' presses the biography button and ends the tick's keys.
    PressKeys({'B', 'D'});
    EXPECT_EQ(pBiography->clicks, 1);
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));

    Screen().OpenPopup(12, Selected());
    PressKey('D');
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));
    PressKey('D');
    EXPECT_TRUE(Stack().empty());
    // 'B' means nothing on the record itself.
    PressKey('B');
    EXPECT_EQ(pBiography->clicks, 1);
}

TEST_F(CharacterScreenTest, RecordLettersPressTheirButtons)
{
    Unbind('I');
    Unbind('L');
    Unbind('R');
    CountingButton* pDetails = ReplaceWithCounter(3, 7);
    CountingButton* pParty = ReplaceWithCounter(3, 8);
    CountingButton* pLevelUp = ReplaceWithCounter(3, 9);
    ASSERT_TRUE(pDetails != nullptr && pParty != nullptr && pLevelUp != nullptr);
    // Each stops the tick's keys: the second letter waits for the next tick.
    PressKeys({'I', 'L'});
    PressKeys({'L'});
    PressKeys({'R'});
    PressKeys({'R'});
    EXPECT_EQ(pDetails->clicks, 1);
    EXPECT_EQ(pLevelUp->clicks, 1);
    EXPECT_EQ(pParty->clicks, 2);

    // With a pop-up open the letters press nothing.
    Push(5);
    PressKeys({'I', 'L', 'R'});
    EXPECT_EQ(pDetails->clicks + pLevelUp->clicks + pParty->clicks, 4);
    Screen().m_popupStack.RemoveAll();

    // Without the button the letter goes on to the game's key map.
    RemoveControl(3, 7);
    m_app->m_pScreenJournal = m_app->m_pScreenJournal != nullptr ? m_app->m_pScreenJournal : new CVtxScreenJournal;
    m_game->m_keyMap[13] = 'I';
    PressKey('I');
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenJournal);
}

TEST_F(CharacterScreenTest, GameKeyMapEntriesSwitchMenuScreens)
{
    CKelvorDravek& app = *m_app;
    if (app.m_pScreenInventory == nullptr)
        app.m_pScreenInventory = new CVtxScreenInventory;
    if (app.m_pScreenJournal == nullptr)
        app.m_pScreenJournal = new CVtxScreenJournal;
    if (app.m_pScreenMap == nullptr)
        app.m_pScreenMap = new CVtxScreenMap;
    if (app.m_pScreenWizSpell == nullptr)
        app.m_pScreenWizSpell = new CVtxScreenWizSpell;
    if (app.m_pScreenPriestSpell == nullptr)
        app.m_pScreenPriestSpell = new CVtxScreenPriestSpell;
    if (app.m_pScreenOptions == nullptr)
        app.m_pScreenOptions = new CVtxScreenOptions;
    const std::pair<int, CEngineScreen*> kCases[] = {
        {12, app.m_pScreenInventory}, {13, app.m_pScreenJournal},    {14, app.m_pScreenMap},
        {15, app.m_pScreenWizSpell},  {16, app.m_pScreenPriestSpell}, {17, app.m_pScreenOptions},
        {18, nullptr /* this screen */}, {21, app.m_pScreenWorld},   {19, nullptr}, {20, nullptr},
    };
    constexpr BYTE kKey = 'K';
    for (const auto& [binding, target] : kCases) {
        SCOPED_TRACE(binding);
        Unbind(kKey);
        m_game->m_keyMap[binding] = kKey;
        app.m_pCurrentScreen.store(m_screen);
        PressKey(kKey);
        EXPECT_EQ(app.GetCurrentScreen(), target != nullptr ? target : m_screen);
    }

    // Not while a pop-up is open.
    Unbind(kKey);
    m_game->m_keyMap[12] = kKey;
    app.m_pCurrentScreen.store(m_screen);
    Push(5);
    PressKey(kKey);
    EXPECT_EQ(app.GetCurrentScreen(), m_screen);
    Screen().m_popupStack.RemoveAll();
}

TEST_F(CharacterScreenTest, PopupsStackOverTheRecord)
{
    Screen().SelectPartyMember(0);
    Screen().OpenPopup(5, Selected());
    EXPECT_EQ(Screen().GetTopPopup(), Panel(5));
    EXPECT_TRUE(Panel(5)->m_bEnabled);
    EXPECT_TRUE(Panel(5)->m_bActive);
    EXPECT_FALSE(Panel(3)->m_bActive);

    // A second pop-up leaves the first drawn but inactive.
    Screen().OpenPopup(12, Selected());
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5, 12}));
    EXPECT_TRUE(Panel(5)->m_bInactiveRender);
    EXPECT_FALSE(Panel(5)->m_bActive);
    EXPECT_TRUE(Panel(12)->m_bActive);

    Screen().ClosePopup(Selected());
    EXPECT_FALSE(Panel(12)->m_bEnabled);
    EXPECT_FALSE(Panel(12)->m_bInactiveRender);
    EXPECT_TRUE(Panel(5)->m_bActive);
    EXPECT_FALSE(Panel(3)->m_bActive);

    // Closing the last one brings the record and the shared bar back and
    // marks the information text rebuilt.
    for (uint32_t panel = 0; panel <= 2; ++panel) {
        Panel(panel)->SetActive(FALSE);
    }
    Screen().m_informationCurrent = 0;
    Screen().ClosePopup(Selected());
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_FALSE(Panel(5)->m_bEnabled);
    for (uint32_t panel = 0; panel <= 3; ++panel)
        EXPECT_TRUE(Panel(panel)->m_bActive) << panel;
}

TEST_F(CharacterScreenTest, DoneEnabledByPopup)
{
    CVtxScreenCharacter& s = Screen();
    struct Case {
        uint32_t panel;
        std::function<void(CVtxScreenCharacter&)> set;
        BOOL enabled;
    };
    const Case kCases[] = {
        {5, [](CVtxScreenCharacter&) {}, TRUE},
        {12, [](CVtxScreenCharacter&) {}, TRUE},
        {15, [](CVtxScreenCharacter&) {}, TRUE},
        {6, [](CVtxScreenCharacter& c) { c.m_classChangeStep = 1; }, FALSE},
        {6, [](CVtxScreenCharacter& c) { c.m_classChangeStep = 2; }, TRUE},
        {7, [](CVtxScreenCharacter& c) { c.m_newClass = 0; }, FALSE},
        {7, [](CVtxScreenCharacter& c) { c.m_newClass = 1; }, TRUE},
        {8, [](CVtxScreenCharacter& c) { c.m_thiefSkillPoints = 3; }, FALSE},
        {8, [](CVtxScreenCharacter& c) { c.m_thiefSkillPoints = 0; }, TRUE},
        {9, [](CVtxScreenCharacter& c) { c.m_spellsToChoose = 1; }, FALSE},
        {9, [](CVtxScreenCharacter& c) { c.m_spellsToChoose = 0; }, TRUE},
        {13, [](CVtxScreenCharacter& c) { c.m_mageSchool = 0; }, FALSE},
        {13, [](CVtxScreenCharacter& c) { c.m_mageSchool = 0x4000; }, FALSE},
        {13, [](CVtxScreenCharacter& c) { c.m_mageSchool = 64; }, TRUE},
        {13, [](CVtxScreenCharacter& c) { c.m_mageSchool = 8192; }, TRUE},
        {14, [](CVtxScreenCharacter& c) { c.m_proficiencyPointsToAssign = 2; }, FALSE},
        {14, [](CVtxScreenCharacter& c) { c.m_proficiencyPointsToAssign = 0; }, TRUE},
        {17, [](CVtxScreenCharacter& c) { c.m_selectedScript = -1; }, FALSE},
        {17, [](CVtxScreenCharacter& c) { c.m_selectedScript = 0; }, TRUE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.panel);
        s.m_popupStack.RemoveAll();
        Push(c.panel);
        c.set(s);
        EXPECT_EQ(s.IsPopupDoneEnabled(PartyMember(0)), c.enabled);
    }
    s.m_popupStack.RemoveAll();
}

TEST_F(CharacterScreenTest, DispatchAssertions)
{
    Push(13);
    Screen().m_mageSchool = 96; // two bits
    EXPECT_DEATH(Screen().IsPopupDoneEnabled(PartyMember(0)), "Assertion failed");
    Screen().m_popupStack.RemoveAll();
    Push(10);
    EXPECT_DEATH(Screen().IsPopupDoneEnabled(PartyMember(0)), "Assertion failed");
    Screen().m_popupStack.RemoveAll();
    EXPECT_DEATH(Screen().InitPopup(3, PartyMember(0)), "Assertion failed");
    EXPECT_DEATH(Screen().RefreshPopup(18, PartyMember(0)), "Assertion failed");
    EXPECT_DEATH(Screen().ClosePopup(PartyMember(0)), "Assertion failed");
}

TEST_F(CharacterScreenTest, DoneStepsOfTheClassChangePopups)
{
    Screen().SelectPartyMember(0);
    // A chosen school closes the school pop-up and the new-class pop-up
    // under it.
    Push(7);
    Push(13);
    Screen().m_mageSchool = 128;
    Screen().OnPopupDone();
    EXPECT_TRUE(Stack().empty());

    // Without a chosen class Done does nothing; with one it closes.
    Push(7);
    Screen().m_newClass = 0;
    PressKey(kEnter);
    EXPECT_EQ(Stack(), std::vector<uint32_t>({7}));
    Screen().m_newClass = 4;
    PressKey(kEnter);
    EXPECT_TRUE(Stack().empty());
}

TEST_F(CharacterScreenTest, DoneAndCancelNeedTheMember)
{
    Screen().SelectPartyMember(0);
    Screen().OpenPopup(5, Selected());
    // The selected slot no longer holds an object the registry hands out.
    const int32_t id = m_game->m_partyIds[0];
    m_game->m_partyIds[0] = id + 0x100000;
    Screen().OnPopupDone();
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));
    Screen().OnPopupCancel();
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));
    m_game->m_partyIds[0] = id;
    Screen().OnPopupCancel();
    EXPECT_TRUE(Stack().empty());
}

TEST_F(CharacterScreenTest, LeavingADescribedControlRestoresTheTextOnce)
{
    const fixtures::RecPoint pt = fixtures::CharacterControlCentre(3, 0);
    Screen().m_informationCurrent = 1;
    Screen().SetHoverTextShown();
    EXPECT_EQ(Screen().m_hoverTextShown, 1);
    EXPECT_EQ(Screen().m_informationCurrent, 0);
    m_screen->OnMouseMove(pt.x, pt.y);
    EXPECT_EQ(Screen().m_hoverTextShown, 0);
    EXPECT_EQ(Screen().m_informationCurrent, 1);
    // A marker in the text area survives the next moves: nothing rebuilds.
    auto* pArea = Control<CUIControlTextArea>(3, 0);
    ASSERT_NE(pArea, nullptr);
    Screen().DisplayText(pArea, "%s", "marker");
    const std::string before = AreaText(3, 0);
    m_screen->OnMouseMove(pt.x + 1, pt.y);
    m_screen->OnMouseMove(pt.x + 2, pt.y);
    EXPECT_EQ(AreaText(3, 0), before);
}

TEST_F(CharacterScreenTest, MouseButtonsMarkThePointer)
{
    const fixtures::RecPoint pt = fixtures::CharacterControlCentre(3, 0);
    CVtxCursor* pCursor = m_app->m_pVtxCursor;
    m_screen->OnLButtonDown(pt.x, pt.y);
    EXPECT_TRUE(pCursor->m_bButtonHeld);
    m_screen->OnLButtonUp(pt.x, pt.y);
    EXPECT_FALSE(pCursor->m_bButtonHeld);
    m_screen->OnRButtonDown(pt.x, pt.y);
    EXPECT_TRUE(pCursor->m_bButtonHeld);
    m_screen->OnRButtonUp(pt.x, pt.y);
    EXPECT_FALSE(pCursor->m_bButtonHeld);
    m_screen->SetCtrlKey(TRUE);
    EXPECT_EQ(Screen().m_ctrlKey, 1);
}

TEST_F(CharacterScreenTest, ActivationAndDeactivationClearTheProficiencyPoints)
{
    Screen().m_proficiencyPointsToAssign = 3;
    Screen().m_factionPage = 2;
    Screen().m_factionCount = 3;
    Screen().OnActivate();
    EXPECT_EQ(Screen().m_proficiencyPointsToAssign, 0);
    EXPECT_EQ(Screen().m_factionPage, 0);
    EXPECT_EQ(Screen().m_factionCount, 0);
    for (uint32_t id : {7u, 8u, 9u})
        EXPECT_EQ(Control<CUIControlPushButton>(3, id)->m_font.m_rgbSecond, COLORREF(0x00943437)) << id;
    Screen().m_proficiencyPointsToAssign = 3;
    Screen().OnDeactivate();
    EXPECT_EQ(Screen().m_proficiencyPointsToAssign, 0);
    // Without its panels the activation leaves everything alone.
    Screen().m_manager.Uninit();
    Screen().m_factionPage = 2;
    Screen().OnActivate();
    EXPECT_EQ(Screen().m_factionPage, 2);
    Screen().OnGameStart();
}

TEST_F(CharacterScreenTest, PartySelectionButton)
{
    CVtxScreenCharacter& s = Screen();
    // Before any selection nothing happens.
    s.OnPartySelectButton();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen);

    s.SelectPartyMember(0);
    // In the maze the party stays as it is.
    m_area->resourceName = "AR1304";
    EXPECT_FALSE(s.CanSelectParty());
    s.OnPartySelectButton();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen);

    m_area->resourceName = "AR0100";
    ASSERT_TRUE(s.CanSelectParty());
    m_world->m_paused = 1;
    s.OnPartySelectButton();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
    EXPECT_EQ(m_world->m_popupPanelId, m_world->GetPartySelectPanelId());
    EXPECT_EQ(m_world->m_pausedBeforePartySelect, 1);
}

} // namespace characterscreentest

namespace characterscreentest {

// A menu button leaves the screen: every open pop-up is cancelled, top
// first, and the record comes back without any.
TEST_F(CharacterScreenTest, LeavingCancelsEveryPopup)
{
    Screen().SelectPartyMember(0);
    Screen().OpenPopup(5, Selected());
    Screen().OpenPopup(12, Selected());
    Screen().SelectMenuScreen(0);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Panel(5)->m_bEnabled);
    EXPECT_FALSE(Panel(12)->m_bEnabled);
    for (uint32_t panel = 0; panel <= 3; ++panel)
        EXPECT_TRUE(Panel(panel)->m_bActive) << panel;
}

} // namespace characterscreentest

namespace characterscreentest {

// In a session the button needs the right to choose the party, which the
// host always has; the host in a dialogue only marks the request.
TEST_F(CharacterScreenTest, PartySelectionInASession)
{
    Screen().SelectPartyMember(0);
    CNetwork& net = m_app->m_network;
    CGamePermission& defaults = m_game->GetMultiplayerSettings()->defaultPermissions;
    net.m_sessionActive = TRUE;
    net.m_isHost = FALSE;
    defaults.SetPermission(6, 0);
    EXPECT_FALSE(Screen().CanSelectParty());
    Screen().OnPartySelectButton();
    EXPECT_EQ(m_world->m_partySelectPending, 0);
    defaults.SetPermission(6, 1);
    EXPECT_TRUE(Screen().CanSelectParty());

    net.m_isHost = TRUE;
    defaults.SetPermission(6, 0);
    EXPECT_TRUE(Screen().CanSelectParty());
    for (int32_t mode : {CVtxGame::kGameModeDialog, CVtxGame::kGameModeDialogLocked}) {
        m_world->m_partySelectPending = 0;
        m_game->m_gameMode = mode;
        Screen().OnPartySelectButton();
        EXPECT_EQ(m_world->m_partySelectPending, 1) << mode;
        EXPECT_EQ(m_app->GetCurrentScreen(), m_screen) << mode;
    }
    m_game->m_gameMode = CVtxGame::kGameModeNormal;
    net.m_sessionActive = FALSE;
    net.m_isHost = FALSE;
}

} // namespace characterscreentest

namespace characterscreentest {

// A level to gain: Escape leaves the level-up open with its gains, Enter
// keeps them.
TEST_F(CharacterScreenTest, EnterKeepsTheLevelUpThatEscapeLeftOpen)
{
    Member m;
    m.levels = {1, 0, 0};
    m.experience = 1000;
    const int32_t id = AddMember(m);
    ASSERT_GE(id, 0);
    Screen().SelectPartyMember(2);
    CGameSprite* pMember = Selected();
    ASSERT_NE(pMember, nullptr);
    const uint32_t max = Header16(*pMember, CGameSprite::OFS_MAX_HIT_POINTS);
    Screen().OpenPopup(4, pMember);
    ASSERT_EQ(Stack(), std::vector<uint32_t>({4}));
    const uint32_t raised = Header16(*pMember, CGameSprite::OFS_MAX_HIT_POINTS);
    EXPECT_GT(raised, max);
    PressKey(kEscape);
    EXPECT_EQ(Stack(), std::vector<uint32_t>({4}));
    EXPECT_NE(Screen().m_headerSnapshot, nullptr);
    PressKey(kEnter);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Screen().m_headerSnapshot, nullptr);
    EXPECT_EQ(Header16(*pMember, CGameSprite::OFS_MAX_HIT_POINTS), raised);
    EXPECT_EQ(Header8(*pMember, CGameSprite::OFS_LEVEL1), 2);
}

} // namespace characterscreentest

namespace characterscreentest {

// With the layout's own controls: a stat label's description replaces the
// information text while the pointer is over it, and the first move off it
// brings the text back, once.
TEST_F(CharacterScreenTest, HoverDescriptionAndTheRecordLetters)
{
    Screen().SelectPartyMember(0);
    const std::string information = AreaText(3, 0);
    MoveTo(3, 31);
    EXPECT_EQ(Screen().m_hoverTextShown, 1);
    EXPECT_EQ(Screen().m_informationCurrent, 0);
    EXPECT_NE(AreaText(3, 0), information);
    MoveTo(3, 0);
    EXPECT_EQ(Screen().m_informationCurrent, 1);
    EXPECT_EQ(AreaText(3, 0), information);
    auto* pArea = Control<CUIControlTextArea>(3, 0);
    ASSERT_NE(pArea, nullptr);
    Screen().DisplayText(pArea, "%s", "marker");
    const std::string marked = AreaText(3, 0);
    MoveTo(3, 0);
    EXPECT_EQ(AreaText(3, 0), marked);

    // 'I' presses the details button, which opens the details pop-up.
    Unbind('I');
    PressKey('I');
    EXPECT_EQ(Stack(), std::vector<uint32_t>({5}));
    PressKey(kEnter);
    EXPECT_TRUE(Stack().empty());
}

} // namespace characterscreentest
