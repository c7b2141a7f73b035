// The game object base: placement in an area, the turn test, time jumps and
// what a click or the pointer does over an object that has no use of its own.
#include "object/CGameObject.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectInput.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"

namespace {

using areaobject::AddToGlobal;
using areaobject::ClearClickRecord;
using areaobject::ResetInteractionMode;
using areaobject::SetPointer;

// Game time: 15 ticks a second; a jump must exceed one game minute.
constexpr int32_t kTicksPerMinute = 15 * 60;

// Formation of a single member's ground move.
constexpr int16_t kSingleMemberFormation = 12;

// Pointer numbers of the base pointer operation.
constexpr int32_t kPointerPlain = 0;
constexpr int32_t kPointerMove = 4;
constexpr int32_t kPointerGuard = 16;
constexpr int32_t kPointerTarget = 20;
constexpr int32_t kPointerItem = 102;
constexpr uint8_t kNoCursorNumber = 255;

BOOL IsCtrlHeld()
{
    return WorldScreen() != nullptr && WorldScreen()->GetCtrlKey();
}

} // namespace

// Leaves the area through the base removal (never an override: the derived
// parts are gone by now); the own selector frees its name with the member.
CGameObject::~CGameObject()
{
    CGameObject::RemoveFromArea();
}

// Records the area, point, height and list and queues the object for the
// area's list; the area applies the addition at its next list refresh and
// then hands back the list position.
void CGameObject::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    DK_ASSERT(area != nullptr);
    if (area == nullptr || m_pArea != nullptr || m_listPosition != nullptr)
        return;
    m_pos = point;
    m_height = z;
    m_pArea = area;
    m_listType = listType;
    area->AddObject(m_id, listType);
}

// A plain object (a projectile in flight, a visual effect) does not survive
// a jump of game time.
BOOL CGameObject::SkipTime(int32_t ticks)
{
    DK_ASSERT(ticks > kTicksPerMinute);
    RemoveFromArea();
    return FALSE;
}

// A click on the object counts as a click on open ground (mode 0), drops the
// last click (mode 2), or completes a guard order (mode 3). Mode 1 and modes
// above 3 are not passed on by the area; a stray one is ignored.
void CGameObject::OnClicked(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CVtxGame& game = *pGame;
    CSelectionGroup& group = *game.GetSelectionGroup();
    switch (game.interactionMode) {
    case 0: {
        if (!group.m_changed && point.x == game.targetPoint.x && point.y == game.targetPoint.y)
            return;
        group.m_changed = 0;
        game.targetPoint = point;
        game.targetObjectId = -1;
        if (group.IsEmpty())
            return;
        const BOOL bCtrl = IsCtrlHeld();
        if (!bCtrl)
            group.StopMembers();
        const POINT noFacing = {-1, -1};
        if (group.GetCount() == 1) {
            group.MoveToPoint(point, bCtrl, kSingleMemberFormation, noFacing);
        } else if (m_pArea != nullptr && m_pArea->formationDrag) {
            // The facing point mirrors the click through the press point.
            const POINT press = m_pArea->formationPoint;
            const POINT facing = {2 * press.x - point.x, 2 * press.y - point.y};
            group.SetFormationDestinations(press, game.formation, facing);
            group.MoveToPoint(press, bCtrl, game.formation, facing);
        } else {
            group.MoveToPoint(point, bCtrl, game.formation, noFacing);
        }
        return;
    }
    case 2:
        game.targetPoint = {-1, -1};
        game.targetObjectId = -1;
        return;
    case 3: {
        game.targetPoint = {-1, -1};
        game.targetObjectId = -1;
        const POINT press = m_pArea != nullptr ? m_pArea->formationPoint : point;
        group.MoveToPointTargeted(press, game.formation, POINT{-1, -1}, 0);
        if (m_pArea != nullptr)
            m_pArea->formationDrag = 0;
        ResetInteractionMode(game);
        return;
    }
    default:
        return;
    }
}

// A click that passes through the object: finishes a facing press (mode 0)
// or cancels a targeting mode (1 and 2). Other modes are ignored.
void CGameObject::OnClickedThrough(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    switch (pGame->interactionMode) {
    case 0:
        if (m_pArea != nullptr && m_pArea->formationDrag)
            m_pArea->OnGroundClick(point);
        return;
    case 1:
    case 2:
        ResetInteractionMode(*pGame);
        return;
    default:
        return;
    }
}

// Queues the removal of the list entry once the area holds one, and forgets
// the area, the position and the height.
void CGameObject::RemoveFromArea()
{
    if (m_pArea == nullptr)
        return;
    if (m_listPosition != nullptr) {
        m_pArea->RemoveObject(m_listPosition, m_listType, m_id);
        m_listPosition = nullptr;
    }
    m_pArea = nullptr;
    m_pos = {-1, -1};
    m_height = 0;
}

// Due while the clock runs on the ticks whose masked bits equal the id's:
// with mask 1, even and odd ids take alternate ticks.
BOOL CGameObject::IsUpdateDue(BOOL clockRunning, uint32_t tickCounter)
{
    return clockRunning && (tickCounter & m_updateMask) == (static_cast<uint32_t>(m_id) & m_updateMask);
}

// The pointer over an object without a pointer of its own, by interaction
// mode; modes above 3 show the plain pointer.
void CGameObject::SetCursor(int32_t /*areaUpdateCount*/)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CVtxGame& game = *pGame;
    switch (game.interactionMode) {
    case 0:
        SetPointer(game.GetSelectionGroup()->IsEmpty() ? kPointerPlain : kPointerMove);
        return;
    case 1:
        SetPointer(game.targetKind == kNoCursorNumber ? kPointerTarget : game.targetKind);
        return;
    case 2:
        if (Cursor() == nullptr)
            return;
        if (game.targetKind == kNoCursorNumber) {
            SetPointer(kPointerItem);
            Cursor()->SetItemCursor(game.m_inputResource.GetString(), 0, -1);
        } else {
            SetPointer(game.targetKind);
            Cursor()->SetDimmed(true);
        }
        return;
    case 3:
        SetPointer(kPointerGuard);
        return;
    default:
        SetPointer(kPointerPlain);
        return;
    }
}
