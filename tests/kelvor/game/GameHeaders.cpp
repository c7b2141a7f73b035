// The game layer's shared headers: every one of them compiles in one unit,
// and every class whose virtual operations, constructor and destructor all
// have bodies can be built and destroyed, with the starting values its
// description gives.
#include "script/CAIObjectType.h"
#include "script/CCompiledScript.h"
#include "creature/CFloatMessage.h"
#include "object/CGameAIBase.h"
#include "area/CGameArea.h"
#include "game/CGameDialog.h"
#include "effect/CGameEffect.h"
#include "game/CGameJournal.h"
#include "object/CGameObject.h"
#include "game/CGameObjectRegistry.h"
#include "screen/CGameScreen.h"
#include "game/CGameStatsSprite.h"
#include "game/CItem.h"
#include "app/CKelvorDravek.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "area/CPathSearch.h"
#include "projectile/CProjectile.h"
#include "game/CRuleTables.h"
#include "script/CScriptAction.h"
#include "area/CSearchBitmap.h"
#include "game/CSelectionGroup.h"
#include "game/CSpell.h"
#include "object/CTargetMarker.h"
#include "game/CTimerWorld.h"
#include "game/CVariableHash.h"
#include "area/CVisibility.h"
#include "game/CVtxGame.h"
#include "area/CWeather.h"
#include "game/CWorldMap.h"
#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "area/Vantorix.h"
#include "menuscreens/VtxScreenChapter.h"
#include "charscreens/VtxScreenCharacter.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenUnreferenced.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "creature/ccoloreffects.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// Builds one T on the heap and destroys it again.
template <class T, class... Args> void BuildAndDestroy(Args&&... args)
{
    // make_unique throws when the allocation fails, so the real test is that T compiles here with
    // these arguments and that its constructor and destructor run without trouble. The object dies
    // when p leaves scope at the end of the call.
    std::unique_ptr<T> p = std::make_unique<T>(std::forward<Args>(args)...);
    EXPECT_NE(p, nullptr);
}

// The comma fold runs from left to right, and each call destroys its object before the next type
// is built, so two types of one list never exist side by side. A type needs a default constructor
// to be listed; those that take arguments go through BuildAndDestroy directly.
template <class... T> void BuildAndDestroyEach()
{
    (BuildAndDestroy<T>(), ...);
}

// The screens build their panels against the frame: an application object
// (which the screens reach through the frame's pointer) in a folder of its
// own.
class GameHeaders : public ::testing::Test {
protected:
    // Declared before m_app on purpose. Members are built in order and destroyed in reverse, so
    // the folder is entered before the application's constructor runs and is still there while its
    // destructor runs.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
};

} // namespace

// What derives from what among the game's class families, and which bases
// are deleted through a pointer to them.
static_assert(std::is_base_of_v<CGameObject, CGameAIBase>);
// These are checked while compiling, so a changed hierarchy stops the build instead of failing a
// test. Derivation is transitive: with the assertion above, this one also makes CGameSprite a
// CGameObject.
static_assert(std::is_base_of_v<CGameAIBase, CGameSprite>);
static_assert(std::is_base_of_v<CGameAIBase, CGameAreaScriptRunner>);
static_assert(std::is_base_of_v<CGameObject, CProjectile>);
static_assert(std::is_base_of_v<CProjectile, CProjectileCell>);
// Together with the next two lines this makes both CZvVtxScreenWorld and CUnreferencedScreen
// engine screens as well.
static_assert(std::is_base_of_v<CEngineScreen, CGameScreen>);
static_assert(std::is_base_of_v<CGameScreen, CZvVtxScreenWorld>);
static_assert(std::is_base_of_v<CGameScreen, CUnreferencedScreen>);
// Deleting a derived object through a base pointer is undefined unless the base destructor is
// virtual, so these three must keep theirs virtual.
static_assert(std::has_virtual_destructor_v<CGameEffect>);
static_assert(std::has_virtual_destructor_v<CMessage>);
static_assert(std::has_virtual_destructor_v<CGameAnimationType>);

TEST_F(GameHeaders, GameStateClassesBuild)
{
    BuildAndDestroyEach<CTimerWorld, CPaletteBitmapSet, CWorldMap, CGameVariable, CVtxGame>();
    // These constructors need arguments, which the list form above cannot pass.
    BuildAndDestroy<CVariableHash>(16);
    // Size 8 and growth 4. The casts matter because the arguments are forwarded by deduced type: a
    // bare 8 would travel as an int and be narrowed only at the constructor call inside
    // make_unique.
    BuildAndDestroy<CGameObjectRegistry>(int16_t(8), int16_t(4));
    BuildAndDestroy<CGameRemoteObjectArray>(int16_t(8));
}

TEST_F(GameHeaders, RuleAndPartyClassesBuild)
{
    BuildAndDestroyEach<CRuleTables, CSelectionGroup, CTypedPointerList, CGameJournal, CKillStats>();
}

TEST_F(GameHeaders, AreaClassesBuild)
{
    BuildAndDestroyEach<CPathNode, CAreaEntrance, CVantorix, CVRamPool, CSearchBitmap, CVisibility, CWeather>();
    BuildAndDestroy<CGameArea>(uint8_t(0));
}

TEST_F(GameHeaders, ScriptRecordsBuild)
{
    BuildAndDestroyEach<CAIObjectType, CScriptAction, CIdsSymbol, CScriptTimer, CIdsSymbolList, CIdsCache>();
    // The second argument is forwarded as an int and no longer counts as a literal 0, so it could
    // not turn into a null pointer. This call therefore also pins that the parameter accepts an
    // integer.
    BuildAndDestroy<CScriptTrigger>(int16_t(1), 0);
}

TEST_F(GameHeaders, CreatureRecordsBuild)
{
    BuildAndDestroyEach<CKnownSpell, CMemorizedSpell, CGameSpriteStateOverlay, CGameSpriteTarget, CJoinTimer,
                        CGameStatsSprite, CGameStatsFavourite, CWeaponImmunityEntry, CMemorizationInfo,
                        CColorRangeEntry, CColorEffectEntry>();
}

TEST_F(GameHeaders, EffectAndMessageClassesBuild)
{
    BuildAndDestroyEach<CGameEffectRecord, CEffectStepList, CGamePermission, CChatBuffer,
                        CMultiplayerSettings, CMessageQueue, CSavedActionRecord>();
}

TEST_F(GameHeaders, ScreensBuild)
{
    // Both flags have to be cleared before the first screen is built, because the screens build
    // their panels against this application object.
    m_app->m_fullScreen = FALSE; // a window: no display mode has to be set
    m_app->m_requestedFullScreen = FALSE;
    // All the screens share the one application object of the fixture, but each is destroyed
    // before the next is built. A screen that left the application in a bad state would show up in
    // the constructor of a later one.
    BuildAndDestroyEach<CGameScreen, CZvVtxScreenWorld, CZvVtxButtonArray, CVtxScreenCharacter,
                        CVtxScreenCreateChar, CVtxScreenInventory, CVtxScreenJournal, CVtxScreenLoad, CVtxScreenMap,
                        CVtxScreenOptions, CVtxScreenPriestSpell, CVtxScreenSave, CVtxScreenStart, CVtxScreenWizSpell,
                        CVtxScreenStore, CVtxScreenMultiPlayer, CVtxScreenConnection, CVtxScreenWorldMap,
                        CVtxScreenChapter, CVtxScreenMovies, CVtxScreenKeyMaps>();
}

// A few starting values that later code relies on.
TEST_F(GameHeaders, StartingValues)
{
    CGameScreen screen;
    EXPECT_EQ(screen.m_selectedMember, 0);
    // The selected member starts at 0 and the second at -1, so the two differ on a fresh screen.
    EXPECT_EQ(screen.m_secondMember, -1);
    EXPECT_EQ(screen.m_mainPanelsEnabled, 1);
    // Both variables start with values the call must replace. If GetHandOver left its outputs
    // untouched, "x" and 5 would survive and the checks below would fail.
    CString sText = "x";
    int32_t nValue = 5;
    screen.GetHandOver(sText, nValue);
    EXPECT_TRUE(sText.IsEmpty());
    EXPECT_EQ(nValue, 0);
    EXPECT_EQ(screen.KeepsAreaMusic(), 0);

    CScriptAction action;
    EXPECT_EQ(action.m_id, 0);
    CGameSpriteTarget target;
    // The start value is -1 and not 0, unlike the action's id above. In the object registry 0 is
    // the first id handed out, while -1 is answered with kBadId.
    EXPECT_EQ(target.m_id, -1);
    EXPECT_EQ(target.m_point.x, -1);
}
