// The left mouse button and the pointer over the visible area: presses and
// releases become rubber-band selections, guard orders, object clicks, edge
// travel and ground clicks; Alt presses turn the formation's facing or click
// through objects; pointer movement keeps the formation preview, the drag
// rectangle and the edge scroll up to date. All of it runs on the game tick.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"
#include "ui/VtxCursor.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// World units per fog cell: IsExploredAt divides by it, so world point (100, 70) lies in cell (3,
// 2).
constexpr int32_t FogCellSize = 32;
// Search cells are 16 wide and 12 high, the same 4 to 3 proportion GuardRadius applies to heights.
// World point (100, 100) lies in cell (6, 8).
constexpr int32_t SearchCellWidth = 16;
constexpr int32_t SearchCellHeight = 12;
// The limit is inclusive: a rectangle 8 wide still counts as a click, one 9 wide is a drag.
constexpr int32_t DragThreshold = 8;
constexpr int32_t FollowDragThreshold = 16;
constexpr int32_t PointerWalk = 4;
// Passed instead of the game's formation when exactly one member is selected.
constexpr int16_t SingleMemberFormation = 12;
constexpr int32_t ContainerPanel = 8;
constexpr int16_t ActionMove = 23;
constexpr int16_t ActionLeaveThroughEdge = 91;
constexpr int32_t ButtonModeNone = 100;
constexpr int32_t EdgeBand = 40;

// Without a cursor the result is -1, which equals none of the pointer values compared here, so no
// formation preview is set up.
int32_t CurrentPointer()
{
    CVtxCursor* pCursor = Cursor();
    return pCursor != nullptr ? pCursor->m_nCurrentPointer : -1;
}

BOOL CtrlHeld()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_ctrlDown;
}

BOOL ShiftHeld()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_shiftDown;
}

// While the view follows a creature, OnLButtonUp accepts a larger click and UpdateEdgeScroll turns
// the edge scroll off.
BOOL FollowsCreature()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_followId != -1;
}

// The axes are tested apart, so the area is a square: a point off by (8, 8) is near, one off by
// (9, 0) is not.
BOOL Near(POINT a, POINT b)
{
    return std::abs(a.x - b.x) <= DragThreshold && std::abs(a.y - b.y) <= DragThreshold;
}

// The point opposite p as seen from centre: centre (100, 100) and p (130, 90) give (70, 110). Used
// as a facing target, it turns the group away from the pointer.
POINT Mirror(POINT centre, POINT p)
{
    return {2 * centre.x - p.x, 2 * centre.y - p.y};
}

// Leaves a targeting mode: normal mode, no pending button action.
void EndTargeting(CVtxGame* pGame)
{
    // The handlers branch on this mode. Left at 1, the next ground click would use the pending
    // ability again instead of walking.
    pGame->SetInteractionMode(0);
    pGame->m_actionButtons.m_mode = ButtonModeNone;
    pGame->m_actionButtons.ReapplyMode();
}

} // namespace

// The radius of a guard circle for a drag of this size: its height counts
// four thirds, as the area's distances do.
int32_t CGameArea::GuardRadius(int32_t width, int32_t height)
{
    // A drag 30 wide and 30 high gives h = 40 and a radius of 50. The height is scaled in whole
    // numbers, so a height of 10 counts as 13; the 0.5 on the next line rounds the root to the
    // nearest whole number.
    const double h = height * 4 / 3;
    return static_cast<int32_t>(std::sqrt(static_cast<double>(width) * width + h * h) + 0.5);
}

BOOL CGameArea::IsInView(POINT screenPoint)
{
    const RECT& r = viewport.viewRect;
    // Right and bottom are exclusive: a view from 0 to 1280 takes x from 0 to 1279.
    return screenPoint.x >= r.left && screenPoint.x < r.right && screenPoint.y >= r.top && screenPoint.y < r.bottom;
}

BOOL CGameArea::IsExploredAt(POINT world)
{
    return (visibility.GetCell(world.x / FogCellSize, world.y / FogCellSize) & CVisibility::ExploredBit) != 0;
}

// Records a press as the start of a drag.
void CGameArea::OnLButtonDown(POINT s)
{
    CVtxGame* pGame = GetGame();
    // A press outside the view leaves the drag state untouched. With dragRect.left still at -1,
    // OnLButtonUp then ignores the release.
    if (pGame == nullptr || !IsInView(s))
        return;
    const POINT w = viewport.ScreenToWorld(s);
    // A guard circle is centred on the press, so a press is refused where there is no object, the
    // ground is unexplored and the search cost is 255. All three must hold: unexplored ground with
    // a lower cost still starts the drag.
    if (pGame->interactionMode == 3 && hoverObjectId == -1 && !IsExploredAt(w) &&
        searchMap.GetCost(POINT{w.x / SearchCellWidth, w.y / SearchCellHeight}, walkTerrainTable, nullptr, 0) == 255)
        return;
    // The rectangle starts empty. OnMouseMove moves only right and bottom, so left and top stay at
    // the press and right may fall below left. A left other than -1 tells the other handlers that
    // a drag is running.
    dragRect = {w.x, w.y, w.x, w.y};
    // The object is fixed at the press, so the click reaches it even if the pointer hovers over
    // something else at the release.
    pressObjectId = hoverObjectId;
    pressCountdown = 15;
    formationPoint = w;
    CSelectionGroup& group = pGame->selectionGroup;
    // The point (-1, -1) stands for no chosen facing, as it does in OnGroundClick.
    if (CurrentPointer() == PointerWalk)
        group.SetFormationDestinations(formationPoint, pGame->formation, POINT{-1, -1});
    // This sends OnMouseMove into its formation branch, where the preview turns with the pointer
    // while the rectangle still grows to give the guard radius.
    if (pGame->interactionMode == 3 && group.GetCount() > 0)
        formationDrag = 1;
}

// Decides between a drag and a click.
void CGameArea::OnLButtonUp(POINT s)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr || dragRect.left == -1)
        return;
    const POINT w = viewport.ScreenToWorld(s);
    // A drag to the left or upwards leaves the corners reversed: left 200 and right 150 become 150
    // and 200. The sizes below and the rectangle test need them in order. After the swap left and
    // top may no longer be the press point, which is why the code below uses formationPoint.
    if (dragRect.left > dragRect.right)
        std::swap(dragRect.left, dragRect.right);
    if (dragRect.top > dragRect.bottom)
        std::swap(dragRect.top, dragRect.bottom);
    const int32_t width = dragRect.right - dragRect.left;
    const int32_t height = dragRect.bottom - dragRect.top;
    const int16_t mode = pGame->interactionMode;
    if (mode == 0 || mode == 3) {
        // A rectangle of 12 by 10 is a click while the view follows a creature, and a rubber band
        // otherwise.
        const int32_t t = FollowsCreature() ? FollowDragThreshold : DragThreshold;
        // A release whose world x is -1 does not count as a click, so in mode 0 it goes to the
        // rubber band however small the rectangle is.
        const BOOL click = width <= t && height <= t && w.x != -1;
        if (click) {
            if (IsExploredAt(formationPoint)) {
                // The order sets the priority: the pressed object wins over a guard order, that
                // over edge travel, and plain ground comes last.
                if (pressObjectId != -1)
                    ClickObject(formationPoint);
                else if (mode == 3)
                    GiveGuardOrder(w, width, height);
                else if (edgeTravelArmed)
                    OnEdgeClick(formationPoint);
                else
                    OnGroundClick(formationPoint);
            }
        } else if (mode == 3) {
            GiveGuardOrder(w, width, height);
        } else {
            SelectInRubberBand();
        }
        // The preview set up by the press or the moves goes away with the release, whatever the
        // release led to.
        pGame->selectionGroup.ClearFormationDestinations();
    } else if (width <= DragThreshold && height <= DragThreshold && w.x != -1 && IsExploredAt(formationPoint)) {
        // Mode 2 takes objects only, so a click on bare ground does nothing. The remaining modes
        // go to OnGroundClick, which handles 0 and 1 and asserts on others.
        if (mode == 2) {
            if (pressObjectId != -1)
                ClickObject(formationPoint);
        } else {
            OnGroundClick(formationPoint);
        }
    }
    // Resetting left to -1 ends the drag: OnMouseMove stops stretching the rectangle, and a
    // further release without a press is ignored.
    dragRect = {-1, -1, -1, -1};
    pGame->areaPointer = PointerWalk;
}

// The guard order: the group guards the circle around the press, facing away
// from the release.
void CGameArea::GiveGuardOrder(POINT w, int32_t width, int32_t height)
{
    CVtxGame* pGame = GetGame();
    // Press at (100, 100) and release at (130, 130): the group faces towards (70, 70), and a
    // rectangle of 30 by 30 gives a radius of 50.
    pGame->selectionGroup.MoveToPointTargeted(formationPoint, pGame->formation, Mirror(formationPoint, w),
                                              GuardRadius(width, height));
    // Without this, OnMouseMove would go on turning the preview around the old press point.
    formationDrag = 0;
    EndTargeting(pGame);
}

// Selects the controllable creatures in sight inside the drag rectangle:
// the party first, then the other creatures the party controls.
void CGameArea::SelectInRubberBand()
{
    CVtxGame* pGame = GetGame();
    // The ids are gathered before anything is selected. The party goes in first, so when a member
    // is inside the rectangle, it is the one that starts the new selection.
    CList<int32_t, int32_t> candidates;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i)
        candidates.AddTail(pGame->GetCharacterId(i));
    for (POSITION pos = pGame->m_controlledCreatures.GetHeadPosition(); pos != nullptr;)
        candidates.AddTail(pGame->m_controlledCreatures.GetNext(pos));
    // The old selection is dropped only once a first creature qualifies, so a rectangle around
    // nobody leaves the selection as it was.
    BOOL first = TRUE;
    for (POSITION pos = candidates.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = candidates.GetNext(pos);
        CGameObject* pObject = nullptr;
        if (pGame->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // The type is tested before the cast to CGameSprite in the last condition, so the order of
        // these tests must stay.
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE && pObject->m_visibleCountdown > 0 &&
            pObject->m_pArea == this && pObject->IsInRect(dragRect) &&
            static_cast<CGameSprite*>(pObject)->IsControllable(0)) {
            if (first) {
                first = FALSE;
                // With Ctrl or Shift held, the creatures found are added to those already
                // selected.
                if (!CtrlHeld() && !ShiftHeld())
                    pGame->UnselectAll();
                pGame->SelectCharacter(id, TRUE);
            } else {
                pGame->SelectCharacter(id, FALSE);
            }
        }
        // Pairs with GetShareFast above, and must be reached for an object that was obtained,
        // whether or not it was selected.
        pGame->m_objectRegistry.ReleaseShareFast(id);
    }
    if (!first)
        pGame->UpdateActionBarForSelection();
}

// A click on open ground: the group walks there (in formation), or the
// leader uses its pending spell or item at the point.
void CGameArea::OnGroundClick(POINT p)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return;
    CSelectionGroup& group = pGame->selectionGroup;
    if (group.GetLeaderId() != -1)
        SetSelectedRunMode();
    switch (pGame->interactionMode) {
    case 0: {
        // A repeated click on the same point is dropped while m_changed is 0, so a walk already
        // ordered is not stopped and given again.
        if (!group.m_changed && p.x == pGame->targetPoint.x && p.y == pGame->targetPoint.y)
            return;
        group.m_changed = 0;
        // The point is stored before the test for an empty group, so a click with nobody selected
        // also counts as the last one for the repeat test above.
        pGame->targetPoint = p;
        pGame->targetObjectId = -1;
        if (group.GetCount() == 0)
            return;
        // With Ctrl the walk is added to the orders the members have; without it they are stopped
        // first and the walk takes their place.
        const BOOL append = CtrlHeld();
        if (!append)
            group.StopMembers();
        const POINT none = {-1, -1};
        if (group.GetCount() == 1) {
            group.MoveToPoint(p, append, SingleMemberFormation, none);
        } else if (formationDrag) {
            // In an Alt drag p is the release, not the goal: the group walks to the press point
            // and faces away from p. Press (100, 100) and release (100, 130) give the facing point
            // (100, 70).
            const POINT facing = Mirror(formationPoint, p);
            group.SetFormationDestinations(formationPoint, pGame->formation, facing);
            group.MoveToPoint(formationPoint, append, pGame->formation, facing);
        } else {
            group.MoveToPoint(p, append, pGame->formation, none);
        }
        break;
    }
    case 1:
        // Clearing the remembered point keeps the next walk click at the old target from being
        // dropped as a repeat.
        pGame->targetPoint = {-1, -1};
        pGame->targetObjectId = -1;
        DK_ASSERT(pGame->targetKind == 20 || pGame->targetKind == 255);
        pGame->LeaderUsePendingAbilityAtPoint(p);
        EndTargeting(pGame);
        break;
    default:
        DK_ASSERT(FALSE);
    }
}

// Passes the click to the object pressed.
void CGameArea::ClickObject(POINT p)
{
    CVtxGame* pGame = GetGame();
    // The local copy makes the release at the end use the id that was obtained, even if
    // pressObjectId changes while the click is handled.
    const int32_t id = pressObjectId;
    CGameObject* pObject = nullptr;
    if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return;
    // The object may have left for another area between the press and the release; such a click is
    // dropped.
    if (pObject->m_pArea == this) {
        // The panel is closed before the object gets the click; the other order could close a
        // panel that the click itself had opened.
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld != nullptr && pWorld->GetPopupPanel() == ContainerPanel)
            pWorld->CloseContainerPanel();
        pObject->OnClicked(p);
    }
    pGame->m_objectRegistry.ReleaseShareFast(id);
}

// Travel through the nearest area edge: each member walks to the point and
// then leaves.
void CGameArea::OnEdgeClick(POINT p)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return;
    CSelectionGroup& group = pGame->selectionGroup;
    if (group.GetLeaderId() != -1)
        SetSelectedRunMode();
    // A world 1600 wide has columns 0 to 99 and lastColumn 98, so the two outermost columns count
    // as the edge, just as columns 0 and 1 do in the west.
    const int32_t lastColumn = viewport.worldWidth / SearchCellWidth - 2;
    const int32_t lastRow = viewport.worldHeight / SearchCellHeight - 2;
    int edge;           // edge record: 0 north, 1 east, 2 south, 3 west
    int32_t direction;  // 0 south, 4 west, 8 north, 12 east
    // West and east are tested before north and south, so a point in a corner, such as (5, 5),
    // leaves through the west edge.
    if (p.x / SearchCellWidth <= 1) {
        edge = 3;
        direction = 4;
    } else if (p.x / SearchCellWidth >= lastColumn) {
        edge = 1;
        direction = 12;
    } else if (p.y / SearchCellHeight <= 1) {
        edge = 0;
        direction = 8;
    } else if (p.y / SearchCellHeight >= lastRow) {
        edge = 2;
        direction = 0;
    } else {
        return;
    }
    // Four records of equal size lie in a row in the header, in the order of edge. Each starts
    // with the resource name of the area beyond, and its flags follow at byte 8.
    const uint8_t* pEdge = header + EdgeRecordsOffset + edge * EdgeRecordSize;
    const uint32_t flags = platform::ReadLE32(pEdge + 8);
    const CString sArea = CResourceName::FromField(pEdge).GetString();
    // One number carries both values: bit 0 of the flags moves to bit 16 and the direction stays
    // in the low bits. East with the flag set is 65536 | 12 = 65548.
    CScriptAction leave(ActionLeaveThroughEdge, p, static_cast<int32_t>(((flags & 1) << 16) | direction), 0);
    leave.m_string1 = sArea;
    pGame->targetPoint = {-1, -1};
    pGame->targetObjectId = -1;
    group.AddAction(leave, TRUE, nullptr);
    CScriptAction walk(ActionMove, p, 0, -1);
    group.AddAction(walk, FALSE, nullptr);
}

// Starts a formation-facing drag with Alt held.
void CGameArea::OnFormationButtonDown(POINT s)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr || !IsInView(s) || pGame->interactionMode != 0)
        return;
    const POINT w = viewport.ScreenToWorld(s);
    // An Alt press is taken only while no left-button drag is running, since both kinds of drag
    // use formationPoint.
    if (dragRect.left == -1 && IsExploredAt(w)) {
        formationPoint = w;
        CSelectionGroup& group = pGame->selectionGroup;
        if (group.GetCount() > 0) {
            if (CurrentPointer() == PointerWalk)
                group.SetFormationDestinations(w, pGame->formation, POINT{-1, -1});
            formationDrag = 1;
        }
    } else {
        // World points from 0 upwards are at least 9 away from here, beyond the 8 that Near
        // allows, so the release cannot pass for a click on the hovered object.
        formationPoint = {-9, -9};
    }
}

// Ends the Alt drag: a click through the hovered object, or a formation walk.
void CGameArea::OnFormationButtonUp(POINT s)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return;
    const POINT w = viewport.ScreenToWorld(s);
    if (pGame->interactionMode == 0) {
        CGameObject* pObject = nullptr;
        // A release near the press with an object under the pointer is a click and gives no walk,
        // even if the object cannot be obtained.
        if (Near(w, formationPoint) && w.x != -1 && hoverObjectId != -1) {
            const int32_t id = hoverObjectId;
            if (pGame->m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone) {
                pObject->OnClickedThrough(w);
                pGame->m_objectRegistry.ReleaseShareFast(id);
            }
        } else if (formationDrag) {
            OnGroundClick(w);
        }
        if (formationDrag) {
            // Cleared only after OnGroundClick, which reads the flag to choose the walk with a
            // facing.
            formationDrag = 0;
            pGame->selectionGroup.ClearFormationDestinations();
            pGame->areaPointer = PointerWalk;
        }
        return;
    }
    // A guard drag with the left button is still running, so the Alt release must not end the
    // targeting mode under it.
    if (pGame->interactionMode == 3 && dragRect.left != -1)
        return;
    EndTargeting(pGame);
    pGame->areaPointer = PointerWalk;
}

// Centres the view on the point.
void CGameArea::OnLButtonDblClk(POINT s)
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr || !IsInView(s) || pGame->interactionMode != 0)
        return;
    const POINT w = viewport.ScreenToWorld(s);
    const RECT& r = viewport.viewRect;
    // With a view of 1280 by 727, a double click on world (1000, 800) puts the view's corner at
    // (360, 437).
    viewport.SetViewPosition(w.x - (r.right - r.left) / 2, w.y - (r.bottom - r.top) / 2, TRUE);
}

// The pointer moved: the formation preview, the drag rectangle and the edge
// scroll follow it.
void CGameArea::OnMouseMove(POINT s)
{
    CVtxGame* pGame = GetGame();
    if (!loaded || pGame == nullptr)
        return;
    POINT v;
    viewport.GetViewPosition(v.x, v.y);
    const RECT& r = viewport.viewRect;
    // An x of -1 means that the pointer has no position. The mark (-2, -2) fails both w.x > -2
    // tests below, so the drag stays as it is while the edge scroll is still updated.
    const POINT w = s.x == -1 ? POINT{-2, -2} : viewport.ScreenToWorld(s);
    pointerPos = s;
    hoverTicks = 0;
    CSelectionGroup& group = pGame->selectionGroup;
    const BOOL normal = pGame->interactionMode == 0;
    auto followPointer = [&]() {
        // The corner is held inside the view: with the view at x 500 and 1280 wide, a pointer
        // beyond the right side gives 500 + 1279 = 1779.
        dragRect.right = v.x + std::clamp<LONG>(s.x - r.left, 0, r.right - r.left - 1);
        dragRect.bottom = v.y + std::clamp<LONG>(s.y - r.top, 0, r.bottom - r.top - 1);
    };
    if (formationDrag && w.x > -2) {
        if (Near(w, formationPoint)) {
            const int32_t pointer = CurrentPointer();
            // Pointer 8 is the one set below while the formation turns. Coming back near the press
            // it may still be showing, so it counts like the walk pointer.
            if (pointer == PointerWalk || pointer == 8)
                group.SetFormationDestinations(formationPoint, pGame->formation, POINT{-1, -1});
            else
                group.ClearFormationDestinations();
            if (normal)
                pGame->areaPointer = PointerWalk;
        } else {
            // Outside the view the pointer is first moved to the nearest point inside it, so that
            // the facing keeps following its direction.
            POINT far = w;
            if (!IsInView(s))
                far = viewport.ScreenToWorld(POINT{std::clamp<LONG>(s.x, r.left, r.right - 1),
                                                   std::clamp<LONG>(s.y, r.top, r.bottom - 1)});
            group.SetFormationDestinations(formationPoint, pGame->formation, Mirror(formationPoint, far));
            if (normal)
                pGame->areaPointer = 8;
        }
        // A guard drag needs both the preview and the rectangle, because OnLButtonUp takes the
        // radius from the rectangle's size. An Alt drag in mode 0 has no rectangle.
        if (pGame->interactionMode == 3 && dragRect.left != -1)
            followPointer();
    } else if (dragRect.left != -1 && w.x > -2) {
        followPointer();
        if (std::abs(dragRect.right - dragRect.left) <= DragThreshold &&
            std::abs(dragRect.bottom - dragRect.top) <= DragThreshold) {
            if (CurrentPointer() == PointerWalk)
                group.SetFormationDestinations(formationPoint, pGame->formation, POINT{-1, -1});
            else
                group.ClearFormationDestinations();
            if (normal)
                pGame->areaPointer = PointerWalk;
        } else {
            if (normal)
                pGame->areaPointer = 0;
            // Past the threshold in mode 0 the drag has become a rubber band, and no walk will
            // follow for the preview to show.
            group.ClearFormationDestinations();
        }
    }
    UpdateEdgeScroll(s, v);
}

// The edge scroll for a pointer on a screen edge: the scroll arrow where the
// view can move that way, the blocked pointer where it cannot.
void CGameArea::UpdateEdgeScroll(POINT s, POINT v)
{
    // Unmarshal sets settleTicks to 8, so a freshly loaded area does not scroll until that has run
    // down to 0.
    if (settleTicks != 0 || FollowsCreature()) {
        edgeScrollState = 0;
        viewport.scrollEaseTicks = 15;
        return;
    }
    const RECT& r = viewport.viewRect;
    // The furthest view position: a world 2000 wide under a view 1280 wide gives 719. A world
    // smaller than the view gives a negative limit, so scrolling right is not possible from
    // position 0.
    const int32_t maxX = viewport.worldWidth - (r.right - r.left) - 1;
    const int32_t maxY = viewport.worldHeight - (r.bottom - r.top) - 1;
    const bool left = v.x > 0;
    const bool right = v.x < maxX;
    const bool up = v.y > 0;
    const bool down = v.y < maxY;
    const int32_t W = SCREEN_WIDTH;
    const int32_t H = SCREEN_HEIGHT;
    // One place on the screen border: whether the pointer is there, whether the view can move that
    // way, the scroll state to set and the arrow to show. States run clockwise from 1 for up to 8
    // for up and left, and the arrow is one less than the state.
    struct Row {
        bool matches;
        bool possible;
        int32_t state;
        int32_t arrow;
    };
    // The corner zones are 41 pixels long, 0 to 40 and W - 41 to W - 1. The corner pixels belong
    // to the rows for the left and right sides, so a pointer matches at most one row. A diagonal
    // is possible when the view can still move along either of its two directions.
    const Row rows[] = {
        {s.x == 0 && s.y <= EdgeBand, left || up, 8, 7},
        {s.x == 0 && s.y > EdgeBand && s.y < H - 41, left, 7, 6},
        {s.x == 0 && s.y >= H - 41, left || down, 6, 5},
        {s.x == W - 1 && s.y <= EdgeBand, right || up, 2, 1},
        {s.x == W - 1 && s.y > EdgeBand && s.y < H - 41, right, 3, 2},
        {s.x == W - 1 && s.y >= H - 41, right || down, 4, 3},
        {s.y == 0 && s.x > 0 && s.x <= EdgeBand, left || up, 8, 7},
        {s.y == 0 && s.x > EdgeBand && s.x < W - 41, up, 1, 0},
        {s.y == 0 && s.x >= W - 41 && s.x < W - 1, right || up, 2, 1},
        {s.y == H - 1 && s.x > 0 && s.x <= EdgeBand, left || down, 6, 5},
        {s.y == H - 1 && s.x > EdgeBand && s.x < W - 41, down, 5, 4},
        {s.y == H - 1 && s.x >= W - 41 && s.x < W - 1, right || down, 4, 3},
    };
    for (const Row& row : rows) {
        if (!row.matches)
            continue;
        CVtxCursor* pCursor = Cursor();
        // State 9 stands for an edge the view cannot pass. It is set even without a cursor to show
        // it on.
        edgeScrollState = row.possible ? row.state : 9;
        if (pCursor != nullptr) {
            pCursor->SetCursor(row.possible ? CVtxCursor::PointerArrow : 6, 0, -1);
            pCursor->m_nScrollDirection = row.arrow;
        }
        return;
    }
    // Away from the border the scroll stops, and the ease count goes back to its start for the
    // next scroll.
    edgeScrollState = 0;
    viewport.scrollEaseTicks = 15;
}

// Forgets the object under the pointer.
void CGameArea::ClearHover()
{
    hoverObjectId = -1;
    hoverTicks = 0;
    if (CVtxGame* pGame = GetGame())
        pGame->areaPointer = 0;
}

// Walk or run for every selected member: it runs with Shift held or the
// "Always Run" option, unless it is encumbered.
void CGameArea::SetSelectedRunMode()
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return;
    CSelectionGroup& group = pGame->selectionGroup;
    const int count = group.GetCount();
    // The array belongs to the caller and is freed at the end. Members are handled in its order,
    // and one that cannot be obtained is passed over.
    int32_t* pIds = group.GetMemberIds();
    if (pIds == nullptr)
        return;
    const BOOL wantRun = ShiftHeld() || pGame->m_options.alwaysRun == 1;
    for (int i = 0; i < count; ++i) {
        CGameObject* pObject = nullptr;
        // Exclusive access is needed because the animation is changed. The wait has no limit, so
        // the caller must not hold anything that would keep the creature from being given up.
        if (pGame->m_objectRegistry.GetDenyWait(pIds[i], CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        // The type is not tested, so the group may hold nothing but creatures.
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        // An encumbrance other than 0 makes that member walk even with Shift held, while the
        // others run.
        pCreature->GetAnimation().SetRunMode(wantRun && pCreature->GetDerivedStats().m_encumbrance == 0, TRUE);
        pGame->m_objectRegistry.ReleaseDeny(pIds[i], CGameObjectRegistry::kGameThread);
    }
    delete[] pIds;
}
