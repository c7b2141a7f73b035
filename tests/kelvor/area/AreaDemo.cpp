// The demo area's objects as the game loads them from the demo data: the
// info region, the trapped chest with its compiled trap script, the ground
// pile and its icons, the two statics in step, the looping ambient sound
// and the selection markers; the story names of its variables and death
// rule; a drawn frame with the door under the pointer; the sage and the
// bandit of its actor list with their items; the townsfolk drawn in the
// colours their files give them; and the bandit walking to a point and
// drawn with a floating text over it.
#include "kelvor/area/DemoAreaTest.h"
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/creature/TestAnimationType.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "animation/zvanimation.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "area/Vantorix.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoArt.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/FontRasteriser.h"
#include "fixtures/TalkTableWriter.h"
#include "game/StoryNames.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameSound.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "ui/Tvideo.h"

#include "dravek/TestDisplayMode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::DemoArea;

class AreaDemoTest : public DemoAreaTest {
protected:
    // A selected party member standing at the point.
    CGameSprite& NewMember(POINT at)
    {
        const std::string file = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        const int16_t slot = m_game->m_partyCount;
        m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        m_game->m_fixedCharacterSlots[slot] = pCreature->GetId();
        m_game->GetSelectionGroup()->AddMember(pCreature);
        return *pCreature;
    }

};

TEST_F(AreaDemoTest, TheInfoRegionShowsItsTalkText)
{
    std::vector<CGameTrigger*> regions = Objects<CGameTrigger>(CGameObject::TYPE_TRIGGER_REGION);
    ASSERT_EQ(regions.size(), 2u);
    CGameTrigger* pNotice = nullptr;
    for (CGameTrigger* pRegion : regions)
        if (pRegion->m_regionType == CGameTrigger::TYPE_INFORMATION)
            pNotice = pRegion;
    ASSERT_NE(pNotice, nullptr);
    EXPECT_EQ(pNotice->m_infoText, DemoArea::InfoStrRef);
    EXPECT_EQ(pNotice->m_triggerFlags & CGameTrigger::FLAG_NO_TEXT, 0u);

    // A click with a member selected floats the text (the demo's talk table
    // holds it at that reference).
    fixtures::TalkTableWriter tlk;
    for (uint32_t n = 0; n < DemoArea::InfoStrRef; ++n)
        tlk.AddEntry("");
    tlk.AddEntry(DemoArea::InfoText);
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    m_game->m_visibleAreaIndex = m_pArea->areaSlot;
    NewMember(POINT{930, 600});
    m_game->interactionMode = 0;
    pNotice->OnClicked(POINT{930, 550});
    int shown = 0;
    for (POSITION pos = m_pArea->floatingTexts.GetHeadPosition(); pos != nullptr;)
        shown += m_pArea->floatingTexts.GetNext(pos)->m_text == DemoArea::InfoText;
    EXPECT_EQ(shown, 1);
}

TEST_F(AreaDemoTest, TheChestCarriesItsCompiledTrapScriptAndThePileShowsItsItemsGroundIcons)
{
    std::vector<CGameContainer*> containers = Objects<CGameContainer>(CGameObject::TYPE_CONTAINER);
    // The chest, the pile and the crate; of the two containers only the
    // chest has a lock.
    ASSERT_EQ(containers.size(), 3u);
    CGameContainer* pChest = nullptr;
    CGameContainer* pPile = nullptr;
    for (CGameContainer* pContainer : containers)
        if (pContainer->IsPile())
            pPile = pContainer;
        else if (pContainer->m_lockDifficulty != 0)
            pChest = pContainer;
    ASSERT_NE(pChest, nullptr);
    ASSERT_NE(pPile, nullptr);

    // The trap script was compiled from the text: one block on trigger 82.
    EXPECT_TRUE(pChest->m_trapScript == CResourceName(DemoArea::TrapScript));
    EXPECT_NE(pChest->m_trapped, 0);
    ASSERT_NE(pChest->m_scripts[0], nullptr);
    ASSERT_EQ(pChest->m_scripts[0]->m_blocks.GetCount(), 1);
    CScriptConditionResponse* pBlock = pChest->m_scripts[0]->m_blocks.GetHead();
    ASSERT_EQ(pBlock->m_condition.m_triggers.GetCount(), 1);
    EXPECT_EQ(pBlock->m_condition.m_triggers.GetHead()->m_id, 82);
    // Opening the chest springs the trap: the script answers with the
    // floating text and the trap's sound.
    std::unique_ptr<CScriptResponse> pResponse(pChest->m_scripts[0]->Evaluate(pChest->m_pendingTriggers, pChest));
    EXPECT_EQ(pResponse->m_actions.GetCount(), 0);
    pChest->OnOpened(CAIObjectType::EMPTY);
    pResponse.reset(pChest->m_scripts[0]->Evaluate(pChest->m_pendingTriggers, pChest));
    ASSERT_NE(pResponse, nullptr);
    EXPECT_TRUE(pResponse->HasAction(211));
    EXPECT_TRUE(pResponse->HasAction(312));
    EXPECT_EQ(pChest->m_trapped, 0);

    // The pile's zero box became the box around its point; both items show
    // their own ground icons, whose cell animations exist.
    EXPECT_EQ(pPile->m_items.GetSize(), 2);
    pPile->RefreshPileIcons();
    ASSERT_EQ(pPile->m_iconCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pPile->m_pileIcons[i].GetResourceName() == CResourceName(DemoArea::PileIcons[i]));
        EXPECT_NE(pPile->m_pileIcons[i].GetResourceObject(), nullptr);
        EXPECT_GT(pPile->m_pileIcons[i].GetFrameCount(), 0);
    }
}

// The chest's sword and stack of potions are read from their item files,
// whose icons exist.
TEST_F(AreaDemoTest, TheChestsItemsHaveTheirItemFilesAndIcons)
{
    CGameContainer* pChest = nullptr;
    for (CGameContainer* pContainer : Objects<CGameContainer>(CGameObject::TYPE_CONTAINER))
        if (!pContainer->IsPile() && pContainer->m_lockDifficulty != 0)   // not the crate
            pChest = pContainer;
    ASSERT_NE(pChest, nullptr);
    ASSERT_EQ(pChest->m_items.GetSize(), 2);
    const uint16_t types[2] = {DemoArea::SwordType, DemoArea::PotionType};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(DemoArea::ChestItems[i]);
        CItem* pItem = pChest->m_items[i];
        ASSERT_NE(pItem, nullptr);
        EXPECT_TRUE(pItem->m_resRef == CResourceName(DemoArea::ChestItems[i]));
        ASSERT_NE(pItem->m_pResource, nullptr);
        EXPECT_EQ(pItem->GetItemType(), types[i]);
        EXPECT_GE(pItem->GetMaxStackAmount(), pItem->m_usageCount1);
        for (const CResourceName& icon : {pItem->GetIcon(), pItem->GetGroundIcon()}) {
            EXPECT_TRUE(icon == CResourceName(DemoArea::ChestIcons[i]));
            CResource* pIcon = m_app->m_dimm.GetResourceObject(icon, 1000);
            EXPECT_NE(pIcon, nullptr);
            if (pIcon != nullptr)
                m_app->m_dimm.ReleaseResourceObject(pIcon);
        }
    }
    EXPECT_EQ(pChest->m_items[1]->m_usageCount1, 3);
    EXPECT_GT(pChest->m_items[1]->GetMaxStackAmount(), 1);
}

TEST_F(AreaDemoTest, TheBasinFollowsTheFountainAndTheWaterLoops)
{
    std::vector<CGameStatic*> statics = Objects<CGameStatic>(CGameObject::TYPE_STATIC_ANIMATION);
    ASSERT_EQ(statics.size(), 2u);
    CGameStatic* pFountain = nullptr;
    CGameStatic* pBasin = nullptr;
    for (CGameStatic* pStatic : statics)
        (pStatic->GetName() == DemoArea::Fountain ? pFountain : pBasin) = pStatic;
    ASSERT_NE(pFountain, nullptr);
    ASSERT_NE(pBasin, nullptr);
    EXPECT_EQ(pBasin->GetName(), CString(DemoArea::Basin));
    EXPECT_FALSE(pFountain->m_driven);
    EXPECT_EQ(pFountain->m_followers, std::vector<int32_t>{pBasin->GetId()});
    EXPECT_TRUE(pBasin->m_driven);
    ASSERT_NE(pFountain->m_pCell, nullptr);
    EXPECT_GT(pFountain->m_pCell->GetFrameCount(), 1);
    EXPECT_EQ(pBasin->m_pCell->GetFrame(), pFountain->m_pCell->GetFrame());

    std::vector<CGameSound*> sounds = Objects<CGameSound>(CGameObject::TYPE_AMBIENT_SOUND);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0]->GetFlags() & CGameSound::FLAG_LOOPING, 0u);
    EXPECT_TRUE(sounds[0]->m_sound.IsLooping());
    EXPECT_TRUE(sounds[0]->m_sound.GetResRef() == CResourceName(DemoArea::AmbientSound));
}

TEST_F(AreaDemoTest, TheSelectionMarkersHaveASequencePerMarkerColour)
{
    for (const char* name : {"WMPICKR", "WMPICKL"}) {
        SCOPED_TRACE(name);
        CCellImage image{CResourceName(name)};
        EXPECT_NE(image.GetResourceObject(), nullptr);
        EXPECT_EQ(image.GetSequenceCount(), 6);
    }
}

// The pixel (x, y) of surface 0 of a 32-bit mode.
DWORD ScreenPixel(dravektest::ImageMode& mode, int x, int y)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    DWORD value = 0;
    std::memcpy(&value, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
    mode.GetSurface(0)->Unlock(nullptr);
    return value;
}

// The item slots draw an item's icon in their middle: the inventory's and
// the store's slots of 64 pixels and the container panel's of 44, whatever
// the item.
TEST_F(AreaDemoTest, ItemIconsAreDrawnInTheMiddleOfTheirSlots)
{
    constexpr DWORD kBack = 0x123456;
    dravektest::ImageMode mode(32, 320, 240);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    // The icons draw into the current screen's mode.
    m_app->m_pScreenWorld->m_videoMode = &mode;
    for (const char* icon : {DemoArea::ChestIcons[0], DemoArea::ChestIcons[1], DemoArea::PileIcons[0],
                             DemoArea::PileIcons[1], DemoArea::CopperIcon})
        for (const LONG size : {64, 44}) {
            SCOPED_TRACE(std::string(icon) + " in a slot of " + std::to_string(size));
            mode.Fill(kBack);
            const RECT slot = {100, 50, 100 + size, 50 + size};
            ASSERT_EQ(CIcon::RenderIcon(slot, CResourceName(icon), 0, 0, 0, 0), 1);
            RECT drawn = {320, 240, -1, -1};
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    if (mode.Pixel(x, y) != kBack)
                        drawn = {std::min<LONG>(drawn.left, x), std::min<LONG>(drawn.top, y),
                                 std::max<LONG>(drawn.right, x + 1), std::max<LONG>(drawn.bottom, y + 1)};
            ASSERT_GT(drawn.right, drawn.left);
            EXPECT_GE(drawn.left, slot.left);
            EXPECT_LE(drawn.right, slot.right);
            // The picture's middle is the slot's, within the two pixels a
            // picture that does not fill its box evenly leaves over.
            EXPECT_LE(std::abs((drawn.left + drawn.right) - (slot.left + slot.right)), 4);
            EXPECT_LE(std::abs((drawn.top + drawn.bottom) - (slot.top + slot.bottom)), 4);
        }
}

// The floating texts' font, the hit overlays and the rule tables the
// creatures read come with the demo data.
TEST_F(AreaDemoTest, TheTextFontHitOverlaysAndCreatureTablesAreThere)
{
    CFloatMessage text("Ready.", 10, 10, -1, RGB(255, 255, 255), 0, 0);
    text.Render();
    ASSERT_TRUE(text.HasFont());
    EXPECT_EQ(text.m_lineCount, 1);
    EXPECT_GT(text.m_textWidth, 0);
    for (const auto& [name, frames] : {std::pair{DemoArea::SparkOverlay, 6}, std::pair{DemoArea::BloodOverlay, 5}}) {
        SCOPED_TRACE(name);
        CCellImage overlay{CResourceName(name)};
        ASSERT_NE(overlay.GetResourceObject(), nullptr);
        EXPECT_EQ(overlay.GetFrameCount(), frames);
    }

    CRuleTables& tables = m_game->m_ruleTables;
    for (const auto& [hours, luck] : {std::pair{2, 0}, std::pair{7, 0}, std::pair{8, -1}, std::pair{16, -2}})
        EXPECT_EQ(std::atoi(tables.FATIGMOD.GetAt(0, hours)), luck) << hours << " hours";
    int32_t increment = 0, recovery = 0, maximum = 0;
    tables.GetIntoxicationValues(10, increment, recovery, maximum);
    EXPECT_EQ(increment, 20);
    EXPECT_EQ(recovery, 10);
    EXPECT_EQ(maximum, 80);
    CString suffix;
    EXPECT_TRUE(tables.GetCharacterSoundEntry(suffix, 26));
    EXPECT_EQ(suffix, "26");
    EXPECT_FALSE(tables.GetCharacterSoundEntry(suffix, 5));
    EXPECT_EQ(suffix, "*");
}

// Surface 0 of a 320 x 240 32-bit mode, row by row.
std::vector<DWORD> Frame(dravektest::ImageMode& mode)
{
    std::vector<DWORD> pixels(size_t(320) * 240);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 240; ++y)
        std::memcpy(&pixels[size_t(y) * 320], static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, 320 * 4);
    mode.GetSurface(0)->Unlock(nullptr);
    return pixels;
}

TEST_F(AreaDemoTest, AFrameWithTheDoorUnderThePointerFillsItsOutlineInYellow)
{
    std::vector<CGameDoor*> doors = Objects<CGameDoor>(CGameObject::TYPE_DOOR);
    ASSERT_EQ(doors.size(), 1u);
    NewMember(POINT{700, 600});
    m_game->interactionMode = 0;

    dravektest::ImageMode mode(32, 320, 240);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix& view = m_pArea->viewport;
    view.displayMode = &mode;
    ASSERT_TRUE(view.InitViewport({0, 0, 320, 240}));
    ASSERT_TRUE(view.SetViewPosition(480, 300, TRUE));
    m_pArea->hoverObjectId = doors[0]->GetId();
    m_pArea->Render(&mode, 0);

    // The closed door covers (640, 384) to (704, 448): (160, 84) to (224,
    // 148) on the screen.
    const DWORD yellow = mode.RGBToPixel(0xFFFF00);
    EXPECT_EQ(ScreenPixel(mode, 190, 115), yellow);
    EXPECT_EQ(ScreenPixel(mode, 162, 86), yellow);
    EXPECT_NE(ScreenPixel(mode, 150, 115), yellow);
    EXPECT_NE(ScreenPixel(mode, 190, 160), yellow);

    // Away from the pointer the door is not filled.
    m_pArea->hoverObjectId = -1;
    m_pArea->Render(&mode, 0);
    EXPECT_NE(ScreenPixel(mode, 190, 115), yellow);
}

TEST_F(AreaDemoTest, TheDemoDataUsesTheStoryNames)
{
    m_game->ReadDefaultVariables();
    for (const char* name : {story::kOpeningMovieFlag, story::kSlabVariable, story::kCityVisited, story::kDeathArea,
                             story::kDeathState, story::kDeathX, story::kDeathY, story::kDeathPartyX,
                             story::kDeathPartyY, story::kDeathPartyArea, story::kStoryCounter,
                             story::kMazeVisited}) {
        SCOPED_TRACE(name);
        const CGameVariable* pVariable = m_game->GetVariables()->FindVariable(name);
        ASSERT_NE(pVariable, nullptr);
        EXPECT_EQ(pVariable->m_intValue, 0);
    }
    // The area's death rule sends the protagonist to the first entrance.
    CGameSprite& protagonist = NewMember(POINT{300, 300});
    ASSERT_TRUE(m_pArea->HandleProtagonistDeath(&protagonist));
    ASSERT_GE(protagonist.m_actionQueue.GetCount(), 3);
    POSITION pos = protagonist.m_actionQueue.GetHeadPosition();
    for (int16_t id : {205, 49, 218})
        EXPECT_EQ(protagonist.m_actionQueue.GetNext(pos)->m_id, id);
    // The travel goes out as a message to the protagonist.
    const CScriptAction* pTravel = nullptr;
    for (POSITION at = m_app->m_cMessageQueue.m_list.GetHeadPosition(); at != nullptr;) {
        CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(at);
        if (pMessage->GetMsgSubType() == 'A' && pMessage->m_targetId == protagonist.GetId())
            pTravel = &static_cast<CMessageInsertAction*>(pMessage)->m_action;
    }
    ASSERT_NE(pTravel, nullptr);
    EXPECT_EQ(pTravel->m_id, 110);
    EXPECT_EQ(pTravel->m_string1, "AR0100");
    EXPECT_EQ(pTravel->m_point.x, 700);
    EXPECT_EQ(pTravel->m_point.y, 600);
}

// The actor list names the sage's and the bandit's creature resources:
// both are registered, stand where the list puts them with the allegiance
// of their files, and carry their items in the slots their files give.
TEST_F(AreaDemoTest, TheSageAndTheBanditStandInTheAreaWithTheirItems)
{
    struct Expected {
        const char* resource;
        POINT at;
        uint8_t allegiance;
        const DemoArea::CarriedItem* items;
    };
    const Expected expected[] = {
        {DemoArea::Neutral, {DemoArea::NeutralX, DemoArea::NeutralY}, DemoArea::NeutralAllegiance,
         DemoArea::NeutralItems},
        {DemoArea::Hostile, {DemoArea::HostileX, DemoArea::HostileY}, DemoArea::HostileAllegiance,
         DemoArea::HostileItems},
    };
    const std::vector<CGameSprite*> creatures = Objects<CGameSprite>(CGameObject::TYPE_CREATURE);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.resource);
        CGameSprite* pFound = nullptr;
        for (CGameSprite* pCreature : creatures)
            if (pCreature->m_resRef == e.resource)
                pFound = pCreature;
        ASSERT_NE(pFound, nullptr);
        CGameObject* pRegistered = nullptr;
        EXPECT_EQ(m_game->m_objectRegistry.GetShareFast(pFound->GetId(), &pRegistered), CGameObjectRegistry::kDone);
        EXPECT_EQ(pRegistered, pFound);
        EXPECT_EQ(pFound->GetPos().x, e.at.x);
        EXPECT_EQ(pFound->GetPos().y, e.at.y);
        EXPECT_EQ(pFound->m_typeAI.m_allegiance, e.allegiance);
        // A clown animation that stands in the figure the demo's animation
        // data names for it.
        ASSERT_NE(dynamic_cast<CGameAnimationTypeClown*>(pFound->m_animation.m_animationType), nullptr);
        RECT frame = {};
        POINT centre = {};
        pFound->m_animation.GetCurrentFrameBounds(frame, centre, 0);
        EXPECT_EQ(frame.right - frame.left, DemoArea::PartyMemberFrameWidth);
        EXPECT_EQ(frame.bottom - frame.top, DemoArea::PartyMemberFrameHeight);
        for (int n = 0; n < 2; ++n) {
            const DemoArea::CarriedItem& carried = e.items[n];
            CItem* pItem = pFound->m_equipment.m_items[carried.slot];
            ASSERT_NE(pItem, nullptr) << carried.name;
            EXPECT_EQ(pItem->m_resRef, carried.name);
            EXPECT_EQ(pItem->GetUsageCount(0), carried.count) << carried.name;
        }
    }
}

// Every creature of the townsfolk's animation fills its colour ranges from
// its file's colour set-up: its range palette, through which its figure is
// drawn, shows the "MPALETTE" rows its look names (a set-up left empty
// leaves the palette without ranges, and the figure draws black).
TEST_F(AreaDemoTest, TheTownsfolkAreDrawnInTheColoursOfTheirFiles)
{
    // The goblin comes with the spawn rules; it is put into the area here.
    std::ifstream in(m_dir / ("override/" + std::string(DemoArea::Goblin) + ".CRE"), std::ios::binary);
    const std::string goblinFile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CGameSprite* pGoblin = CGameSprite::Create(reinterpret_cast<const BYTE*>(goblinFile.data()),
                                               static_cast<uint32_t>(goblinFile.size()));
    ASSERT_NE(pGoblin, nullptr);
    pGoblin->AddToArea(m_pArea, POINT{1000, 700}, 0, CGameObject::LIST_SORTED);
    m_pArea->RefreshObjectLists();

    const std::pair<CGameSprite*, DemoArea::Look> townsfolk[] = {{AreaCreature(DemoArea::Neutral), DemoArea::SageLook},
                                                                 {AreaCreature(DemoArea::Hostile), DemoArea::BanditLook},
                                                                 {AreaCreature(DemoArea::Merchant), DemoArea::MerchantLook},
                                                                 {pGoblin, DemoArea::GoblinLook}};
    std::vector<uint32_t> clothes;
    for (const auto& [pCreature, look] : townsfolk) {
        ASSERT_NE(pCreature, nullptr);
        SCOPED_TRACE(pCreature->m_resRef.GetString());
        auto* pClown = dynamic_cast<CGameAnimationTypeClown*>(pCreature->m_animation.m_animationType);
        ASSERT_NE(pClown, nullptr);
        const CRangePalette& palette = pClown->m_rangePalette;
        ASSERT_EQ(palette.m_rangeCount, fixtures::demoart::FigureRanges);
        ASSERT_EQ(palette.m_rangeStart[0], fixtures::demoart::FigureRangeBase);
        // Range r shows row r of the look across the gradient's twelve columns.
        const uint16_t rows[4] = {look.clothes, look.legs, look.skin, look.hair};
        m_game->m_masterPalette.DemandResource();
        for (int r = 0; r < 4; ++r) {
            DWORD expected = 0;
            ASSERT_TRUE(m_game->m_masterPalette.GetPixelColor(expected, fixtures::demoart::FigureMidShade, rows[r], TRUE));
            const uint32_t shown =
                palette.GetEntryValue(uint16_t(palette.m_rangeStart[r] + fixtures::demoart::FigureMidShade)) & 0xFFFFFF;
            EXPECT_EQ(shown, expected & 0xFFFFFF) << "range " << r;
            EXPECT_NE(shown, 0u) << "range " << r;
        }
        m_game->m_masterPalette.ReleaseResource();
        clothes.push_back(palette.GetEntryValue(uint16_t(palette.m_rangeStart[0] + fixtures::demoart::FigureMidShade)) &
                          0xFFFFFF);
    }
    // No two of them are dressed alike.
    std::sort(clothes.begin(), clothes.end());
    EXPECT_EQ(std::unique(clothes.begin(), clothes.end()), clothes.end());
}

// The bandit, told to walk, follows the path the search finds to the point
// and stands there; the frame then shows a floating text over it.
TEST_F(AreaDemoTest, TheBanditWalksToAPointAndIsDrawnWithAFloatingTextOverIt)
{
    // The area's script and the creatures read the demo's talk table.
    fixtures::TalkTableWriter tlk;
    tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                  {DemoArea::InfoStrRef, DemoArea::InfoText},
                  {DemoArea::TrapStrRef, DemoArea::TrapText},
                  {DemoArea::GoblinSounds[0].strRef, DemoArea::GoblinSounds[0].text}});
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    m_game->m_visibleAreaIndex = m_pArea->areaSlot;
    CGameSprite* pBandit = nullptr;
    for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE))
        if (pCreature->m_resRef == DemoArea::Hostile)
            pBandit = pCreature;
    ASSERT_NE(pBandit, nullptr);

    dravektest::ImageMode mode(32, 320, 240);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix& view = m_pArea->viewport;
    view.displayMode = &mode;
    ASSERT_TRUE(view.InitViewport({0, 0, 320, 240}));
    // The first drawn frame lets the visible area's update go on.
    m_pArea->Render(&mode, 0);

    // The bandit walks and is drawn with the tests' animation type, whose
    // move scale and frame the test controls.
    {
        const uint8_t nSpace = pBandit->m_animation.GetPersonalSpace();
        delete pBandit->m_animation.m_animationType;
        auto* pType = new creaturetest::TestAnimationType;
        pType->m_personalSpace = nSpace;
        pBandit->m_animation.m_animationType = pType;
    }
    m_game->m_clock.m_running = 1;
    const POINT target = {DemoArea::HostileX - 160, DemoArea::HostileY + 96};
    pBandit->WalkToPoint(target, FALSE);
    std::vector<CPathNode*> nodes(CPathSearch::NodeTableSize);
    CPathSearch search(nodes.data());
    std::vector<uint8_t> snapshot(CPathSearch::NodeTableSize);
    int ticks = 0;
    for (; ticks < 600; ++ticks) {
        pathtest::ServeSearchRequests(*m_game, search, snapshot);
        // The messages of the last tick (the found path among them) run at
        // the start of the next.
        m_app->m_cMessageQueue.RunMessages();
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
        const POINT at = pBandit->GetPos();
        if (std::abs(at.x - target.x) < 16 && std::abs(at.y - target.y) < 12 && pBandit->m_sequence == 7)
            break;
    }
    ASSERT_LT(ticks, 600) << "stands at (" << pBandit->GetPos().x << ", " << pBandit->GetPos().y << ")";

    // The text over the bandit, placed by the next update once the first
    // draw has loaded its font.
    m_app->m_pScreenWorld->ShowObjectText(pBandit->GetId(), "Your purse or your life!", RGB(255, 255, 0));
    ASSERT_EQ(m_pArea->floatingTexts.GetCount(), 1);
    CFloatMessage* pText = m_pArea->floatingTexts.GetHead();
    const POINT at = pBandit->GetPos();
    ASSERT_TRUE(view.SetViewPosition(at.x - 160, at.y - 160, TRUE));
    m_pArea->Render(&mode, 0);
    ++m_game->m_clock.m_gameTime;
    m_pArea->Update();
    ASSERT_TRUE(pText->m_placed);
    m_pArea->Render(&mode, 0);
    const std::vector<DWORD> withText = Frame(mode);
    // The same frame with the text emptied differs only on the text's line,
    // whose baseline lies 100 pixels above the bandit, centred on it: the
    // glyphs rise above the baseline by the font's ascent and hang below it
    // by its descent.
    pText->SetText("");
    m_pArea->Render(&mode, 0);
    const std::vector<DWORD> without = Frame(mode);
    int32_t vx = 0, vy = 0;
    view.GetViewPosition(vx, vy);
    const fixtures::FontMetrics font =
        fixtures::RasterFontMetrics(fixtures::Typeface::Sans, fixtures::DemoScreens::TextFontSize);
    const RECT line = {at.x - vx - 100, at.y - vy - 100 - font.ascent, at.x - vx + 100,
                       at.y - vy - 100 + font.descent};
    int onLine = 0, elsewhere = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (withText[size_t(y * 320 + x)] != without[size_t(y * 320 + x)])
                ++(x >= line.left && x < line.right && y >= line.top && y < line.bottom ? onLine : elsewhere);
    EXPECT_GT(onLine, 100);
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
