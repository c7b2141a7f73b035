/*
 * Switches the whole game into and out of cut-scene mode, and deletes single objects the game owns
 * by index. Both messages follow the same path: one side packs the fields into bytes, the other
 * reads them back in the same order, and Run then acts on the global game. Entering and leaving
 * are counterparts that share the game mode, the cut-scene flag, the main panels and the view
 * follow. What entering turns off, leaving turns back on only where no dialogue or other listed
 * panel still needs the screen.
 */
#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidPoly.h"

// Cut-scene mode for the whole game, and the deletion of one of the game's
// owned objects.

namespace {

constexpr int32_t kPanelDialogText = 25;   // 24 + 1, 24 + 2: the message boxes
constexpr int32_t kPanelMessageBox2 = 26;

// An id the manager has no panel for counts as not enabled, so a missing panel never keeps the
// main panels off in LeaveCutScene.
BOOL IsPanelEnabled(CZvVtxScreenWorld* world, int32_t panelId)
{
    CUILayoutPanel* pPanel = world->GetUIManager()->GetPanel(static_cast<uint32_t>(panelId));
    return pPanel != nullptr && pPanel->m_bEnabled;
}

// Every creature of the area stops: no path, no pending search, walking pace.
void StopCreaturesOfArea(CGameArea* area)
{
    // The ids of all three lists are gathered first, so the loop that changes creatures does not
    // walk the area's own lists.
    CPtrList ids;
    for (CPtrList* pList : {&area->objectsSorted, &area->objectsBack, &area->objectsFront})
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            ids.AddTail(pList->GetNext(pos));
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        // An object that cannot be shared is skipped without a release, since no share was taken.
        // Every successful share is released below, creature or not.
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
            pCreature->ClearPath();
            pCreature->CancelPathSearch();
            pCreature->m_animation.SetRunMode(0, TRUE);
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}

void EnterCutScene(CVtxGame* game, CZvVtxScreenWorld* world)
{
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr)
        g_pSpellVisualMode->activeTint->Reverse();
    // A paused game goes on on the host and in single play.
    if (world->m_paused && (!g_pKelvorDravek->m_network.IsSessionActive() || g_pKelvorDravek->m_network.IsHost()))
    {
        const int32_t nResumed = world->TogglePause(0, 1, 0, CString());
        DK_ASSERT(nResumed != 0);
    }
    game->m_gameMode = CVtxGame::kGameModeCutScene;
    game->cutSceneMode = 1;
    if (g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 0, -1);
    game->areaPointer = 4;
    // The area can be null here, so each later use of it is guarded while the rest of the switch
    // still happens.
    CGameArea* pArea = game->GetVisibleArea();
    if (pArea != nullptr) {
        pArea->hoverObjectId = 0;
        pArea->cursorFlags &= ~1u;
    }
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->SelectScreen(world);
    world->SetMainPanelsActive(FALSE);
    world->EnableMainPanels(FALSE);
    world->SuspendViewFollow(0);
    if (pArea != nullptr)
        StopCreaturesOfArea(pArea);
}

// A dialogue with lines on screen keeps its mode and its panels.
void LeaveCutScene(CVtxGame* game, CZvVtxScreenWorld* world)
{
    // Read once, because it decides both the mode to return to and whether the main panels may
    // come back.
    const BOOL bDialogShown = IsPanelEnabled(world, world->GetDialogPanelId());
    // A mode other than the cut scene's is left as it is. With the dialogue panel enabled but no
    // states loaded, the mode becomes normal, yet the main panels stay off.
    if (game->m_gameMode == CVtxGame::kGameModeCutScene) {
        if (bDialogShown && world->m_dialog.m_states.GetSize() != 0)
            game->m_gameMode =
                world->m_dialogPartner ? CVtxGame::kGameModeDialogLocked : CVtxGame::kGameModeDialog;
        else
            game->m_gameMode = CVtxGame::kGameModeNormal;
    }
    game->cutSceneMode = 0;
    if (!bDialogShown && !IsPanelEnabled(world, kPanelDialogText) && !IsPanelEnabled(world, kPanelMessageBox2) &&
        !IsPanelEnabled(world, world->GetPartySelectPanelId())) {
        world->SetMainPanelsActive(TRUE);
        world->EnableMainPanels(TRUE);
    }
    // Undoes the call with 0 made on entering, even when the main panels stay off.
    world->SuspendViewFollow(1);
}

} // namespace

// ---- "P" ---------------------------------------------------------------------

void CMessageCutSceneMode::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_enter);
    writer.Finish(data, size);
}

BOOL CMessageCutSceneMode::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_enter);
}

// Acts on the game as a whole; the target is not taken.
void CMessageCutSceneMode::Run()
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    // Done before the null check, so the pool is cleared even when there is no game or world
    // screen.
    CScreenPolygon::ClearEdgePool();
    if (pGame == nullptr || pWorld == nullptr)
        return;
    if (m_enter != 0)
        EnterCutScene(pGame, pWorld);
    else
        LeaveCutScene(pGame, pWorld);
}

// ---- "H" ---------------------------------------------------------------------

// No target reference: the index alone.
void CMessageClearGameSlot::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteI16(m_index);
    writer.Finish(data, size);
}

// An index outside 0..99 is refused.
BOOL CMessageClearGameSlot::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    // The index is stored before its range is tested: 100 is refused, but m_index then holds 100.
    // Run tests the range again before it indexes the array.
    return reader.ReadI16(m_index) && m_index >= 0 && m_index < CVtxGame::kOwnedObjectCount;
}

// Deletes the owned object of that entry; an index outside 0..99 is ignored.
void CMessageClearGameSlot::Run()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || m_index < 0 || m_index >= CVtxGame::kOwnedObjectCount)
        return;
    // A reference to the array entry, so the null below lands in the game's own table. A second
    // message with the same index then deletes a null pointer, which does nothing.
    CGameObject*& pEntry = pGame->m_ownedObjects[m_index];
    delete pEntry;
    pEntry = nullptr;
}
