// The area map screen: its controls, activation, keys, modes, buttons and
// leaving.
#include "kelvor/gamescreens/MapRig.h"

#include "fixtures/LayoutWriter.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using namespace fixtures;

class AreaMapScreenTest : public MapRigTest {};

TEST_F(AreaMapScreenTest, LayoutBuildsTheScreensOwnControls)
{
    struct Case {
        uint32_t panel, id;
        const std::type_info& type;
    };
    const Case cases[] = {
        {3, kMapWorldMapButton, typeid(CUIControlButtonMapWorldMap)},
        {3, kMapAddNoteButton, typeid(CUIControlButtonMapAddNote)},
        {3, kMapView, typeid(CUIControlButtonMapView)},
        {3, kMapNoteText, typeid(CUIControlTextEntryMapNote)},
        {3, kMapDoneButton, typeid(CUIControlButtonMapDone)},
        {3, kMapTitle, typeid(CUIControlCaption)},
        {4, kMapPopupDone, typeid(CUIControlButtonMapPopupDone)},
        {4, kMapPopupText, typeid(CUIControlTextArea)},
    };
    for (const Case& c : cases) {
        CUIControl* pControl = Control(c.panel, c.id);
        ASSERT_NE(pControl, nullptr) << c.panel << "/" << c.id;
        EXPECT_EQ(typeid(*pControl), c.type) << c.panel << "/" << c.id;
    }
    // The picture takes both buttons and the pointer's moves; the buttons
    // the left one only.
    EXPECT_EQ(View()->m_nMouseButtons, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight);
    EXPECT_EQ(View()->m_bMouseTracking, 1);
    EXPECT_EQ(Control<CUIControlPushButton>(3, kMapDoneButton)->m_nMouseButtons, CUIControlPushButton::MouseLeft);
}

TEST_F(AreaMapScreenTest, ActivationShowsTheMembersAreaWithItsTitleAndTexts)
{
    AddMember();
    m_map->m_bPlacing = 1;
    m_map->m_bEditing = 1;
    Open();
    EXPECT_EQ(m_map->m_pMapArea, m_area);
    EXPECT_EQ(View()->m_pArea, m_area);
    EXPECT_TRUE(View()->HasMap());
    EXPECT_EQ(Title(), "Harbour");
    EXPECT_EQ(m_map->m_bPlacing, 0);
    EXPECT_EQ(m_map->m_bEditing, 0);
    EXPECT_EQ(Field()->m_bActive, 0);
    EXPECT_EQ(FieldText(), "");
    const std::pair<uint32_t, std::string> buttons[] = {
        {kMapWorldMapButton, "T20429 World map"}, {kMapAddNoteButton, "T4182 Add note"}, {kMapDoneButton, "T1403 Done"}};
    for (const auto& [id, text] : buttons) {
        CUIControlPushButton* pButton = Control<CUIControlPushButton>(3, id);
        EXPECT_EQ(std::string(pButton->GetText()), text) << id;
        EXPECT_EQ(pButton->m_font.m_rgbFirst, 0xFFFFFFu) << id;
        EXPECT_EQ(pButton->m_font.m_rgbSecond, 0x873235u) << id;
    }
}

TEST_F(AreaMapScreenTest, ActivationWithoutALoadedLayoutDoesNothing)
{
    AddMember();
    m_map->OnGameEnd();
    Open();
    EXPECT_EQ(m_map->m_pMapArea, nullptr);
}

// The map follows member 0 whatever member a screen hands over.
TEST_F(AreaMapScreenTest, AHandedOverMemberDoesNotChangeTheAreaShown)
{
    AddMember();
    AddMember();
    PlaceInOtherArea(1);
    m_map->SelectPartyMember(1);
    Open();
    EXPECT_EQ(m_map->m_pMapArea, m_area);
    EXPECT_EQ(Title(), "Harbour");
}

TEST_F(AreaMapScreenTest, AnAreaWithoutAPictureStillGetsItsTitle)
{
    AddMember();
    PlaceInOtherArea(0);
    Open();
    EXPECT_EQ(m_map->m_pMapArea, OtherArea());
    EXPECT_FALSE(View()->HasMap());
    EXPECT_EQ(Title(), "Hills");
    // Left clicks on the picture do nothing.
    const POINT before = ViewPosition();
    ClickAt(MapPoint(100, 100));
    EXPECT_EQ(ViewPosition().x, before.x);
    EXPECT_EQ(ViewPosition().y, before.y);
}

// Keys that leave: Enter, Esc and "D" to the world screen, "W" to the
// world map to look at.
TEST_F(AreaMapScreenTest, KeysLeaveForTheWorldOrTheWorldMap)
{
    AddMember();
    for (BYTE key : {BYTE(VK_RETURN), BYTE(VK_ESCAPE), BYTE('D')}) {
        Open();
        PressKey(key);
        EXPECT_EQ(Current(), m_world) << int(key);
    }
    CVtxScreenWorldMap& worldMap = WorldMap();
    worldMap.m_mode = 5;
    Open();
    PressKey('W');
    EXPECT_EQ(Current(), &worldMap);
    EXPECT_EQ(worldMap.m_mode, 0);
    EXPECT_EQ(worldMap.m_direction, 8);
}

TEST_F(AreaMapScreenTest, AddNoteKeysToggleThePlacingMode)
{
    AddMember();
    Open();
    PressKey('A');
    EXPECT_TRUE(m_map->IsAddingNote());
    EXPECT_EQ(m_game->areaPointer, CVtxScreenMap::kPlacingPointer);
    PressKey('N');
    EXPECT_FALSE(m_map->IsAddingNote());
    EXPECT_EQ(m_game->areaPointer, CVtxScreenMap::kDefaultPointer);
    // A key that clicks a button ends the tick's keys: "D" is dropped.
    PressKeys({'A', 'D'});
    EXPECT_TRUE(m_map->IsAddingNote());
    EXPECT_EQ(Current(), m_map);
    // Keys that map to nothing are skipped.
    PressKeys({'Q', 'D'});
    EXPECT_EQ(Current(), m_world);
    EXPECT_FALSE(m_map->IsAddingNote());
}

TEST_F(AreaMapScreenTest, PlacingEndsWithAClickElsewhereOrARightClick)
{
    AddMember();
    Open();
    // Outside the picture, and on the note field: no note.
    for (const LayoutPoint pt : {Centre(3, kMapAddNoteButton), Centre(3, kMapNoteText)}) {
        m_map->StartAddingNote();
        ClickAt(pt);
        EXPECT_FALSE(m_map->IsAddingNote());
        EXPECT_EQ(m_map->m_nNotes, 0);
    }
    m_map->StartAddingNote();
    Field()->SetActive(TRUE);
    RightClickAt(MapPoint(10, 10));
    EXPECT_FALSE(m_map->IsAddingNote());
    EXPECT_EQ(Field()->m_bActive, 0);
    EXPECT_EQ(m_map->m_nNotes, 0);
    // On the picture the click places a note and the field takes the keys.
    m_map->StartAddingNote();
    ClickAt(MapPoint(10, 10));
    EXPECT_FALSE(m_map->IsAddingNote());
    EXPECT_EQ(m_map->m_nNotes, 1);
    EXPECT_EQ(m_map->m_manager.GetCaptureControl(), Field());
}

// A click on Done while placing only ends the mode (a left click outside
// the picture goes nowhere else); the Done key clicks the button.
TEST_F(AreaMapScreenTest, DoneEndsPlacingAndGoesToTheWorld)
{
    AddMember();
    Open();
    m_map->StartAddingNote();
    Click(3, kMapDoneButton);
    EXPECT_EQ(Current(), m_map);
    EXPECT_FALSE(m_map->IsAddingNote());
    m_map->StartAddingNote();
    PressKey('D');
    EXPECT_EQ(Current(), m_world);
    EXPECT_FALSE(m_map->IsAddingNote());
    EXPECT_EQ(m_game->areaPointer, CVtxScreenMap::kDefaultPointer);
}

TEST_F(AreaMapScreenTest, TheWorldMapButtonLeavesPlacingOnUntilTheNextActivation)
{
    AddMember();
    CVtxScreenWorldMap& worldMap = WorldMap();
    Open();
    m_map->StartAddingNote();
    PressKey('W');
    EXPECT_EQ(Current(), &worldMap);
    EXPECT_TRUE(m_map->IsAddingNote());
    Open();
    EXPECT_FALSE(m_map->IsAddingNote());
}

TEST_F(AreaMapScreenTest, EnterWhileTypingEndsTheEditInsteadOfLeaving)
{
    AddMember();
    Open();
    RightClickAt(MapPoint(20, 20));
    ASSERT_EQ(m_map->m_bEditing, 1);
    Type("AB");
    EXPECT_EQ(Current(), m_map);
    EXPECT_EQ(m_map->m_bEditing, 0);
    ASSERT_EQ(m_map->m_nNotes, 1);
    EXPECT_EQ(std::string(m_map->m_notes[0].text), std::string(Field()->GetText()));
    EXPECT_FALSE(m_map->m_notes[0].text.IsEmpty());
    // The next Enter leaves.
    PressKey(VK_RETURN);
    EXPECT_EQ(Current(), m_world);
}

TEST_F(AreaMapScreenTest, ADoubleClickOnThePictureMovesTheViewAndReturnsAtTheRelease)
{
    AddMember();
    Open();
    Settle();
    const LayoutPoint pt = MapPoint(120, 60);
    m_map->OnLButtonDown(pt.x, pt.y);
    m_map->OnLButtonUp(pt.x, pt.y);
    // The first click centred the view on the point.
    EXPECT_EQ(ViewPosition().x, 120 * 32 / 3 - 640);
    EXPECT_EQ(Current(), m_map);
    m_map->OnLButtonDblClk(pt.x, pt.y);
    EXPECT_EQ(Current(), m_map);
    m_map->OnLButtonUp(pt.x, pt.y);
    EXPECT_EQ(Current(), m_world);
    // A double click beside the picture stays.
    Open();
    DoubleClickAt(Centre(3, kMapAddNoteButton));
    EXPECT_EQ(Current(), m_map);
}

TEST_F(AreaMapScreenTest, DeactivationDetachesThePicture)
{
    AddMember();
    Open();
    ASSERT_TRUE(View()->HasMap());
    Close();
    EXPECT_FALSE(View()->HasMap());
}

using AreaMapScreenDeathTest = AreaMapScreenTest;

TEST_F(AreaMapScreenDeathTest, AnUnreadableMemberStopsTheProgram)
{
    AddMember();
    MakeUnreadable(0);
    EXPECT_EXIT(Open(), ::testing::ExitedWithCode(3), "VtxScreenMap");
}

// Any id of panels 3 and 4 beyond the table stops the factory.
TEST_F(AreaMapScreenDeathTest, AnUnknownControlIdStopsTheFactory)
{
    struct Case {
        uint32_t panel, id;
    };
    for (const Case c : {Case{3, 2}, Case{3, 6}, Case{4, 2}}) {
        const std::string layout = screenlayout::LayoutBytes(
            4, MapPanelRect, std::function<std::string(uint32_t)>(), [c](uint32_t panel) {
                std::vector<std::string> records;
                if (panel == c.panel) {
                    PushButtonRecord b(c.id, 10, 10, 20, 20);
                    b.animation = kMapButtonCells;
                    records.push_back(b.Bytes());
                }
                return records;
            });
        m_dir.WriteFile("override/GUIMA.chu", layout);
        IndexFolder(".\\override\\");
        m_map->OnGameEnd();
        EXPECT_EXIT(m_map->OnGameStart(), ::testing::ExitedWithCode(3), "") << c.panel << "/" << c.id;
    }
}

} // namespace
