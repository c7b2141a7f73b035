// The character generation screen: its input wishes and key map, the start
// of a new character and of an ability increase, the help area, the message
// pop-up, accept and cancel with their keys, and leaving the screen.
#include "kelvor/charscreens/CreateCharRig.h"

#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "charscreens/VtxScreenCharacter.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace createchartest {

constexpr uint32_t kStrength = 0x238;
constexpr uint32_t kExStrength = 0x239;
constexpr uint32_t kIntelligence = 0x23A;
constexpr uint32_t kWisdom = 0x23B;
constexpr uint32_t kDexterity = 0x23C;
constexpr uint32_t kConstitution = 0x23D;
constexpr uint32_t kCharisma = 0x23E;
constexpr uint32_t kAbilityOffsets[] = {kStrength, kDexterity, kConstitution, kIntelligence, kWisdom, kCharisma};

// Text without blanks and line breaks: the help area wraps its lines and
// keeps no line feeds, so texts are compared this way.
std::string Squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

uint8_t& Record(CGameSprite& creature, uint32_t offset)
{
    return creature.m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET];
}

uint16_t Record16(CGameSprite& creature, uint32_t offset)
{
    return static_cast<uint16_t>(Record(creature, offset) | (Record(creature, offset + 1) << 8));
}

uint32_t Record32(CGameSprite& creature, uint32_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | Record(creature, offset + i);
    return v;
}

class CreateCharTest : public CreateCharRigTest {
protected:
    // Every string of a text area, each squeezed, joined by '|'.
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return "<no area>";
        std::string out;
        CString label, text;
        for (int32_t n = 0; pArea->GetString(n, label, text); ++n)
            out += (n ? "|" : "") + Squeezed(static_cast<LPCSTR>(text));
        return out;
    }
    std::string HelpText() { return AreaText(0, fixtures::kCgHelpArea); }
    std::string Text(uint32_t ref) { return Squeezed(fixtures::CreateCharTexts().at(ref)); }
    std::string ButtonText(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton == nullptr ? "<no button>" : Squeezed(static_cast<LPCSTR>(pButton->GetText()));
    }
    BOOL ButtonActive(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr && pButton->m_bActive;
    }
    BOOL ButtonShown(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr && pButton->m_bVisible;
    }
    // One tick's keys, as the frame hands them over.
    void Keys(std::initializer_list<BYTE> keys)
    {
        SHORT n = 0;
        for (BYTE key : keys)
            m_screen->m_keyBuffer[n++] = key;
        m_screen->OnKeysPressed(n);
    }
    int32_t CountGoldMessages()
    {
        int32_t n = 0;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (dynamic_cast<CMessagePartyGold*>(m_app->m_cMessageQueue.m_list.GetNext(pos)) != nullptr)
                ++n;
        return n;
    }
    // A talk-table entry without a text.
    static uint32_t EmptyRef()
    {
        uint32_t ref = 4193;
        while (fixtures::CreateCharTexts().count(ref) != 0 || fixtures::WorldTexts().count(ref) != 0)
            ++ref;
        return ref;
    }
    CUILayoutPanel* TopPopup() { return m_screen->GetTopPopup(); }
    // A registered party member standing in no area, with its abilities.
    CGameSprite* MakePartyMember(const uint8_t (&abilities)[6], uint8_t exStrength, int32_t unspent)
    {
        const int32_t id = MakeCreature();
        CGameSprite* pCreature = Creature(id);
        if (pCreature == nullptr)
            return nullptr;
        for (int i = 0; i < 6; ++i)
            Record(*pCreature, kAbilityOffsets[i]) = abilities[i];
        Record(*pCreature, kExStrength) = exStrength;
        pCreature->m_unallocatedPoints = unspent;
        pCreature->m_typeAI.m_class = 1; // a mage, as the finish asks for a class
        pCreature->m_typeAI.m_alignment = 0x22;
        m_game->m_fixedCharacterSlots[0] = id;
        m_game->BuildPartyFromCharacterSlots();
        return pCreature;
    }
};

// ---- Construction and input wishes -------------------------------------------------------

TEST_F(CreateCharTest, KeyMapAndInputWishes)
{
    CVtxScreenCreateChar screen;
    ASSERT_EQ(screen.GetKeyMapCount(), 90);
    EXPECT_EQ(screen.GetKeyMap(), screen.m_keyMap);
    EXPECT_EQ(screen.GetKeyBuffer(), screen.m_keyBuffer);
    struct Row {
        int index;
        int key;
        int delay;
    };
    const Row rows[] = {
        {0, 27, 255},          {1, '1', 0},           {9, '9', 0},          {10, ' ', 255},
        {11, 'A', 0},          {36, 'Z', 0},          {37, '0', 0},         {38, VK_BACK, 0},
        {39, VK_END, 255},     {40, VK_HOME, 255},    {41, VK_LEFT, 0},     {44, VK_DOWN, 0},
        {45, VK_SNAPSHOT, 255}, {46, VK_INSERT, 255}, {47, VK_DELETE, 0},   {48, VK_NUMPAD0, 255},
        {57, VK_NUMPAD9, 255}, {58, VK_MULTIPLY, 255}, {63, VK_DIVIDE, 255}, {64, VK_F1, 255},
        {75, VK_F12, 255},     {76, VK_NUMLOCK, 255}, {77, 13, 255},        {78, VK_OEM_3, 0},
        {79, VK_OEM_MINUS, 0}, {80, VK_OEM_PLUS, 0},  {83, VK_OEM_5, 0},    {88, VK_OEM_2, 0},
        {89, 9, 255},
    };
    // A delay or rate of 0 is the frame's default, which the key record
    // puts in itself.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const CKeyInfo expected(static_cast<BYTE>(row.key), static_cast<BYTE>(row.delay), 0);
        EXPECT_EQ(screen.m_keyMap[row.index].m_virtualKey, row.key);
        EXPECT_EQ(screen.m_keyMap[row.index].m_repeatDelay, expected.m_repeatDelay);
        EXPECT_EQ(screen.m_keyMap[row.index].m_repeatRate, expected.m_repeatRate);
    }

    EXPECT_TRUE(screen.WantsCtrlKey());
    EXPECT_TRUE(screen.WantsShiftKey());
    EXPECT_TRUE(screen.WantsToggleKey());
    EXPECT_TRUE(screen.WantsMouseMove());
    EXPECT_TRUE(screen.WantsLeftButton());
    EXPECT_FALSE(screen.WantsRightButton());
    EXPECT_FALSE(screen.WantsAltKey());
    EXPECT_FALSE(screen.WantsMiddleButton());
    // Ctrl keeps its low byte, and the frame's query of it answers 0.
    screen.SetCtrlKey(0x101);
    EXPECT_EQ(screen.m_ctrlKey, 1);
    EXPECT_FALSE(screen.GetCtrlKey());
    screen.SetShiftKey(1);
    screen.SetToggleKey(1);
    EXPECT_TRUE(screen.GetShiftKey());
    EXPECT_TRUE(screen.GetToggleKey());

    EXPECT_EQ(screen.GetCreatureId(), -1);
    EXPECT_EQ(screen.m_mode, 0);
    EXPECT_EQ(screen.m_characterSlot, -1);
    const uint8_t enemies[10] = {104, 107, 108, 109, 110, 111, 112, 113, 115, 116};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(screen.m_racialEnemyChoices[i], enemies[i]);
}

// ---- Starting ---------------------------------------------------------------------------

TEST_F(CreateCharTest, NewCharacterIsBuiltFromCharBase)
{
    BeginNewCharacter();
    const int32_t id = m_screen->GetCreatureId();
    ASSERT_NE(id, -1);
    CGameSprite* pCreature = Character();
    ASSERT_NE(pCreature, nullptr);
    EXPECT_STREQ(pCreature->m_resRef.GetString(), "CHARBASE");
    EXPECT_TRUE(pCreature->m_isCharacter);
    EXPECT_EQ(pCreature->m_inParty, 1);
    EXPECT_EQ(Record32(*pCreature, CGameSprite::OFS_FLAGS), 0x800u);
    EXPECT_EQ(Record16(*pCreature, CGameSprite::OFS_REPUTATION), 100);
    EXPECT_EQ(Record32(*pCreature, CGameSprite::OFS_EXPERIENCE_MAGE), 0u);
    EXPECT_EQ(Record32(*pCreature, CGameSprite::OFS_EXPERIENCE_THIEF), 0u);
    EXPECT_EQ(Record(*pCreature, kStrength), 17);
    EXPECT_EQ(Record(*pCreature, kWisdom), 14);
    EXPECT_EQ(m_screen->m_abilityPoints, 21);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_screen->m_abilityMin[i], 9);
        EXPECT_EQ(m_screen->m_abilityMax[i], 18);
    }
    EXPECT_EQ(m_screen->m_mode, 1);
    EXPECT_EQ(m_screen->m_characterSlot, 0);
    EXPECT_EQ(ButtonText(0, fixtures::kCgAccept), Text(4192));
    // The activation shows the computed values from the stored ones, and
    // the general help.
    EXPECT_EQ(pCreature->GetDerivedStats().m_armorClass, 10);
    EXPECT_EQ(HelpText(), Text(18495));
    EXPECT_EQ(TopPopup(), nullptr);
    EXPECT_TRUE(Panel(0)->m_bActive);
    EXPECT_FALSE(Panel(1)->m_bEnabled);

    // The dormant entry leaves the accept button without a text.
    m_screen->StartCharacterCreation(-1, 4);
    EXPECT_NE(m_screen->GetCreatureId(), id);
    EXPECT_EQ(ButtonText(0, fixtures::kCgAccept), "");
}

// ---- Help area ---------------------------------------------------------------------------

TEST_F(CreateCharTest, HelpTextFillsOnlyTheNumbersOfTheDescription)
{
    BeginNewCharacter();
    // A reference without a text names itself.
    const uint32_t empty = EmptyRef();
    m_screen->ShowHelpText(empty, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(HelpText(), "UndefinedText=" + std::to_string(empty) + "l");
    // Conversions other than the first two integers stay as written, even
    // when they arrive through a token.
    m_app->m_cTlkTable.m_tokens.SetAt("MINIMUM", "%s%n");
    m_app->m_cTlkTable.m_tokens.SetAt("MAXIMUM", "100%% %d");
    m_screen->ShowHelpText(18489, 33442, 5, -7);
    EXPECT_EQ(HelpText(), Squeezed("Strength Strength 33442: hit 5, damage -7 (%s%n to 100% %d)"));
    // A description reference without a text adds nothing; -1 adds nothing.
    m_screen->ShowHelpText(18489, empty, 1, 2);
    EXPECT_EQ(HelpText(), "Strength");
    m_screen->ShowHelpText(18489, 0xFFFFFFFF, 1, 2);
    EXPECT_EQ(HelpText(), "Strength");

    // The general help comes back once the pointer is over no control that
    // showed its own.
    m_screen->ShowHelpText(18489, 0xFFFFFFFF, 0, 0);
    m_screen->m_generalHelpShown = 0;
    m_screen->OnMouseMove(1270, 790);
    EXPECT_EQ(HelpText(), Text(18495));
    EXPECT_EQ(m_screen->m_generalHelpShown, 1);
    m_screen->ShowHelpText(18489, 0xFFFFFFFF, 0, 0);
    m_screen->OnMouseMove(1271, 790);
    EXPECT_EQ(HelpText(), "Strength");
    m_screen->SetControlHelpShown();
    EXPECT_EQ(m_screen->m_generalHelpShown, 0);
}

// ---- Accept ------------------------------------------------------------------------------

// Points left: the notice, and nothing else changes.
TEST_F(CreateCharTest, AcceptWithPointsLeftShowsTheNoticeAndChangesNothing)
{
    BeginNewCharacter();
    const int32_t id = m_screen->GetCreatureId();
    m_screen->OnAcceptClick(1, 1);
    ASSERT_EQ(TopPopup(), Panel(1));
    EXPECT_EQ(m_screen->m_popupKind, 0);
    EXPECT_EQ(AreaText(1, fixtures::kCgPopupText), Text(46782));
    EXPECT_FALSE(ButtonActive(1, 1));
    EXPECT_TRUE(ButtonActive(1, 2));
    EXPECT_EQ(ButtonText(1, 1), Text(46783));
    EXPECT_EQ(ButtonText(1, 2), Text(46783));
    EXPECT_FALSE(Panel(0)->m_bActive);
    EXPECT_TRUE(Panel(1)->m_bEnabled);
    EXPECT_EQ(m_screen->m_abilityPoints, 21);
    EXPECT_EQ(m_screen->m_mode, 1);
    EXPECT_EQ(m_game->GetFixedCharacterId(0), -1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen);
    EXPECT_EQ(Creature(id)->m_unallocatedPoints, 0);
    // The notice shows only the button that closes it: the disabled one
    // carries the same word and stays out of sight.
    EXPECT_FALSE(ButtonShown(1, 1));
    EXPECT_TRUE(ButtonShown(1, 2));
    // Enter, Esc and O close the notice; panel 0 takes input again.
    for (BYTE key : {static_cast<BYTE>(13), static_cast<BYTE>(27), static_cast<BYTE>('O')}) {
        SCOPED_TRACE(key);
        if (TopPopup() == nullptr)
            m_screen->OnAcceptClick(1, 1);
        Keys({key});
        EXPECT_EQ(TopPopup(), nullptr);
        EXPECT_TRUE(Panel(0)->m_bActive);
        EXPECT_FALSE(Panel(1)->m_bEnabled);
    }
    EXPECT_EQ(m_game->GetFixedCharacterId(0), -1);
}

// A click on accept, Enter and A (a press and release at the accept
// button's place) all reach the accept.
TEST_F(CreateCharTest, EnterAndAPressTheAcceptButton)
{
    enum How { ByClick, ByEnter, ByA };
    for (How how : {ByClick, ByEnter, ByA}) {
        SCOPED_TRACE(how);
        BeginNewCharacter();
        if (how == ByClick)
            Click(0, fixtures::kCgAccept);
        else
            Keys({static_cast<BYTE>(how == ByEnter ? 13 : 'A')});
        ASSERT_EQ(TopPopup(), Panel(1));
        EXPECT_EQ(AreaText(1, fixtures::kCgPopupText), Text(46782));
        Keys({13});
        EXPECT_EQ(TopPopup(), nullptr);
    }
}

// All points spent: the character becomes the protagonist of a new game in
// its start area; the party's gold is the character's gold, once.
TEST_F(CreateCharTest, AcceptWithNoPointsLeftStartsTheGame)
{
    m_game->m_newGameFlag = 1;
    BeginNewCharacter();
    const int32_t id = m_screen->GetCreatureId();
    m_screen->m_abilityPoints = 0;
    m_screen->OnAcceptClick(1, 1);

    EXPECT_EQ(TopPopup(), nullptr);
    EXPECT_EQ(m_game->GetFixedCharacterId(0), id);
    EXPECT_EQ(m_game->GetCharacterId(0), id);
    CString name;
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("CHARNAME", name));
    EXPECT_STREQ(static_cast<LPCSTR>(name), fixtures::kCharBaseName);
    CGameSprite* pCreature = Creature(id);
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(Record(*pCreature, CGameSprite::OFS_PROFICIENCY_POINTS), 3);
    EXPECT_EQ(Record16(*pCreature, CGameSprite::OFS_REPUTATION), 120); // 10 x "repstart" N_N
    EXPECT_EQ(pCreature->m_inParty, 1);
    EXPECT_NE(pCreature->m_pArea, nullptr);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
    EXPECT_EQ(m_game->GetSelectionGroup()->GetLeaderId(), id);
    EXPECT_EQ(m_screen->m_mode, 0);
    EXPECT_EQ(m_screen->m_characterSlot, -1);
    EXPECT_EQ(m_screen->GetCreatureId(), id);

    EXPECT_EQ(m_game->GetPartyGold(), 50);
    EXPECT_EQ(CountGoldMessages(), 0);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(m_game->GetPartyGold(), 50);
}

// A character made for a session slot fills that slot, brings its gold to
// the party by message and goes back to the multiplayer screen.
TEST_F(CreateCharTest, AcceptForASessionSlotReturnsToTheMultiplayerScreen)
{
    m_screen->StartCharacterCreation(2, 3);
    m_screen->OnActivate();
    const int32_t id = m_screen->GetCreatureId();
    m_screen->m_abilityPoints = 0;
    m_game->SetPartyGold(0);
    m_screen->OnAcceptClick(1, 1);

    EXPECT_EQ(m_game->GetFixedCharacterId(2), id);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenMultiPlayer);
    EXPECT_EQ(m_app->m_pScreenMultiPlayer->m_entryMode, 1);
    EXPECT_EQ(m_app->m_pScreenMultiPlayer->m_reEntry, 1);
    EXPECT_EQ(m_screen->m_mode, 0);
    EXPECT_EQ(m_screen->m_characterSlot, -1);
    EXPECT_EQ(Record(*Creature(id), CGameSprite::OFS_PROFICIENCY_POINTS), 3);
    EXPECT_EQ(CountGoldMessages(), 1);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(m_game->GetPartyGold(), 100); // the finish set it to 50, the message adds 50
}

TEST_F(CreateCharTest, AcceptInADormantModeIsAnAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t mode : {2, 4}) {
        SCOPED_TRACE(mode);
        m_screen->StartCharacterCreation(mode == 4 ? -1 : 1, mode);
        m_screen->m_abilityPoints = 0;
        EXPECT_DEATH(m_screen->OnAcceptClick(1, 1), "Assertion failed");
    }
}

// ---- Cancel -------------------------------------------------------------------------------

TEST_F(CreateCharTest, EscapeAsksFirstAndNOrEscapeCloseTheQuestion)
{
    BeginNewCharacter();
    const int32_t id = m_screen->GetCreatureId();
    const BYTE kEsc = 27;
    // A notice first, which hides its disabled button: the question shows
    // both of its own again.
    m_screen->OnAcceptClick(1, 1);
    ASSERT_FALSE(ButtonShown(1, 1));
    Keys({13});
    ASSERT_EQ(TopPopup(), nullptr);
    // N and Esc close the question; a creature survives either.
    for (BYTE close : {static_cast<BYTE>('N'), kEsc}) {
        Keys({kEsc});
        ASSERT_EQ(TopPopup(), Panel(1));
        EXPECT_EQ(m_screen->m_popupKind, 1);
        EXPECT_EQ(AreaText(1, fixtures::kCgPopupText), Text(19406));
        EXPECT_EQ(ButtonText(1, 1), Text(23787));
        EXPECT_EQ(ButtonText(1, 2), Text(23789));
        EXPECT_TRUE(ButtonActive(1, 1));
        EXPECT_TRUE(ButtonActive(1, 2));
        EXPECT_TRUE(ButtonShown(1, 1));
        EXPECT_TRUE(ButtonShown(1, 2));
        Keys({close});
        EXPECT_EQ(TopPopup(), nullptr);
        EXPECT_TRUE(Panel(0)->m_bActive);
        EXPECT_NE(Creature(id), nullptr);
    }
    // Keys the question does not take do nothing while it is up.
    Keys({kEsc});
    Keys({'A', 13, 'C'});
    EXPECT_EQ(TopPopup(), Panel(1));
    EXPECT_NE(Creature(id), nullptr);
}

TEST_F(CreateCharTest, YesOnTheQuestionAbandonsTheNewGame)
{
    BeginNewCharacter();
    const int32_t id = m_screen->GetCreatureId();
    Keys({27});
    ASSERT_EQ(TopPopup(), Panel(1));
    m_app->m_pScreenStart->m_menuMode = 2;
    Keys({'Y'});
    EXPECT_EQ(TopPopup(), nullptr);
    EXPECT_EQ(Creature(id), nullptr);
    EXPECT_EQ(m_screen->GetCreatureId(), -1);
    EXPECT_EQ(m_screen->m_mode, 0);
    EXPECT_EQ(m_screen->m_characterSlot, -1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenStart);
    EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 0);
}

// The confirmed cancel of a session slot's character: the creature goes and
// the multiplayer screen takes over again.
TEST_F(CreateCharTest, CancelForASessionSlotReturnsToTheMultiplayerScreen)
{
    m_screen->StartCharacterCreation(2, 3);
    const int32_t id = m_screen->GetCreatureId();
    m_screen->OnCancelClick(-1, -1);
    EXPECT_EQ(Creature(id), nullptr);
    EXPECT_EQ(m_screen->GetCreatureId(), -1);
    EXPECT_EQ(m_screen->m_mode, 0);
    EXPECT_EQ(m_screen->m_characterSlot, -1);
    EXPECT_EQ(m_game->GetFixedCharacterId(2), -1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenMultiPlayer);
    EXPECT_EQ(m_app->m_pScreenMultiPlayer->m_entryMode, 1);
    EXPECT_EQ(m_app->m_pScreenMultiPlayer->m_reEntry, 1);
}

// ---- Ability increase ---------------------------------------------------------------------

TEST_F(CreateCharTest, AbilityIncreaseSpendsALevelUpsPoints)
{
    m_app->m_pScreenCharacter = new CVtxScreenCharacter;
    const uint8_t abilities[6] = {18, 12, 14, 10, 25, 9};
    CGameSprite* pCreature = MakePartyMember(abilities, 100, 2);
    ASSERT_NE(pCreature, nullptr);
    const int32_t id = pCreature->GetId();
    m_game->SetPartyGold(70);
    m_screen->EnterAbilityIncrease(pCreature);
    m_screen->OnActivate();

    EXPECT_EQ(m_screen->m_mode, 5);
    EXPECT_EQ(m_screen->GetCreatureId(), id);
    EXPECT_EQ(m_screen->m_characterSlot, 0);
    EXPECT_EQ(m_screen->m_abilityPoints, 2);
    EXPECT_EQ(m_screen->m_entryPoints, 2);
    EXPECT_EQ(m_screen->m_exStrengthMin, 100);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_screen->m_abilityMin[i], abilities[i]);
        EXPECT_EQ(m_screen->m_abilityMax[i], 25);
    }
    // Nothing gives the increase up: the cancel button is off, Esc and a
    // click on it do nothing.
    EXPECT_FALSE(ButtonActive(0, fixtures::kCgCancel));
    Keys({27, 'C'});
    m_screen->OnCancelClick(0, 0);
    EXPECT_EQ(TopPopup(), nullptr);

    // Points left under 25: the notice.
    m_screen->OnAcceptClick(1, 1);
    EXPECT_EQ(TopPopup(), Panel(1));
    Keys({'O'});
    EXPECT_EQ(TopPopup(), nullptr);

    // Spent: back to the record screen, the party's gold left alone.
    Record(*pCreature, kIntelligence) = 12;
    m_screen->m_abilityPoints = 0;
    m_screen->OnAcceptClick(1, 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenCharacter);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 0);
    EXPECT_EQ(CountGoldMessages(), 0);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(m_game->GetPartyGold(), 70);
    EXPECT_EQ(m_game->GetFixedCharacterId(0), id);
}

// Every ability at 25: accept goes on and the points are kept for later.
TEST_F(CreateCharTest, AbilityIncreaseAtTheTopKeepsThePointsLeft)
{
    m_app->m_pScreenCharacter = new CVtxScreenCharacter;
    const uint8_t abilities[6] = {25, 25, 25, 25, 25, 25};
    CGameSprite* pCreature = MakePartyMember(abilities, 0, 3);
    ASSERT_NE(pCreature, nullptr);
    m_screen->EnterAbilityIncrease(pCreature);
    m_screen->OnActivate();
    m_screen->OnAcceptClick(1, 1);
    EXPECT_EQ(TopPopup(), nullptr);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenCharacter);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 3);

    // A later new game can be given up again.
    m_screen->StartCharacterCreation(0, 1);
    EXPECT_TRUE(ButtonActive(0, fixtures::kCgCancel));
}

TEST_F(CreateCharTest, RestoringAnIncreasePutsTheEntryValuesBack)
{
    const uint8_t abilities[6] = {18, 12, 14, 10, 16, 9};
    CGameSprite* pCreature = MakePartyMember(abilities, 50, 4);
    ASSERT_NE(pCreature, nullptr);
    m_screen->EnterAbilityIncrease(pCreature);
    Record(*pCreature, kStrength) = 19;
    Record(*pCreature, kExStrength) = 0;
    Record(*pCreature, kCharisma) = 11;
    pCreature->m_unallocatedPoints = 1;
    m_screen->RestoreAbilities();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Record(*pCreature, kAbilityOffsets[i]), abilities[i]);
    EXPECT_EQ(Record(*pCreature, kExStrength), 50);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 4);
}

// ---- Pop-up stack and leaving -----------------------------------------------------------

TEST_F(CreateCharTest, LeavingClosesEveryPopup)
{
    BeginNewCharacter();
    m_screen->OnCancelClick(0, 0);
    ASSERT_EQ(TopPopup(), Panel(1));
    m_screen->OnLeave();
    EXPECT_EQ(TopPopup(), nullptr);
    EXPECT_TRUE(Panel(0)->m_bActive);
    EXPECT_FALSE(Panel(1)->m_bEnabled);
    EXPECT_NE(Character(), nullptr);

    // Even when the creature is gone, the pop-ups close.
    m_screen->OnCancelClick(0, 0);
    m_screen->DeleteCharacter();
    m_screen->OnLeave();
    EXPECT_EQ(TopPopup(), nullptr);
}

TEST_F(CreateCharTest, ClosingWithoutAPopupIsAnAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BeginNewCharacter();
    EXPECT_DEATH(m_screen->ClosePopup(Character()), "Assertion failed");
    m_screen->m_mode = 0;
    EXPECT_DEATH(m_screen->CancelCreation(), "Assertion failed");
}

} // namespace createchartest
