// Three handlers of the creature's actions: the berserk cycle (124), the
// use of a door within reach (142, 258) and the walk out of the area
// (108, 176). All of it runs on the game tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "script/CScriptAction.h"

namespace berserkdoorleave {

using creatureai::kSearchCellHeight;
using creatureai::kSearchCellWidth;

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kGoOn = CGameAIBase::ACTION_NORMAL;
constexpr int16_t kWaiting = CGameAIBase::ACTION_INTERRUPTABLE;

// A roll below this attacks whatever is nearest instead of an enemy.
constexpr int32_t kAnyTargetChance = 25;
// The pause the berserk takes when no enemy is within sight range.
constexpr int32_t kBerserkPauseSeconds = 6;

// Door reach: dx² + 16 dy² / 9 within 64² (vertical distances count 4/3).
constexpr int64_t kDoorReachSquared = 64 * 64;
// A move action whose retry count is past 4 gives up at its next retry.
constexpr int32_t kMoveGivesUp = 5;

// The walk out of the view: the steps of the open-cell search, the action's
// second integer once the border scan chose the point, the re-check period.
constexpr int32_t kOpenCellSteps = 10;
constexpr int32_t kBorderChosen = 1;
constexpr int16_t kRecheckPeriod = 16;

bool IsPartyMember(const CGameSprite& self)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(self.GetId()) != -1;
}

// The berserk copy goes first, then the action in front of it.
void QueueInFront(CGameSprite& self, const CScriptAction& first)
{
    self.InsertAction(self.m_curAction);
    self.InsertAction(first);
}

CScriptAction AttackOn(int32_t nObjectId)
{
    CScriptAction attack;
    attack.m_id = creatureai::kActionAttack;
    attack.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, nObjectId);
    return attack;
}

// Each other member of the selection group loses its queued orders, and a
// walk it is on gives up at its next retry.
void StopOtherSelectedMembers(CGameSprite& self, CVtxGame& game)
{
    CSelectionGroup* pGroup = game.GetSelectionGroup();
    const int32_t nCount = pGroup->GetCount();
    int32_t* pIds = pGroup->GetMemberIds();
    if (pIds == nullptr)
        return;
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nId = pIds[i];
        if (nId == self.GetId())
            continue;
        CGameObject* pObject = nullptr;
        if (game.m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pMember = static_cast<CGameSprite*>(pObject);
            pMember->ClearQueuedActions();
            if (pMember->m_curAction.m_id == creatureai::kActionMoveToPoint)
                pMember->m_curAction.m_int2 = kMoveGivesUp;
        }
        game.m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
    delete[] pIds;
}

// The part of the area on screen, in area pixels.
RECT VisibleRect(CGameArea& area)
{
    int32_t x = 0;
    int32_t y = 0;
    area.viewport.GetViewPosition(x, y);
    RECT view = area.viewport.viewRect;
    view.left += x;
    view.right += x;
    view.top += y;
    view.bottom += y;
    return view;
}

bool Inside(const RECT& rect, const POINT& point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

POINT CellOf(int32_t x, int32_t y)
{
    return {x / kSearchCellWidth, y / kSearchCellHeight};
}

// The first open cell on the line from the wanted point's cell back toward
// the creature's own cell.
bool OpenCellToward(CGameSprite& self, const POINT& wanted, POINT& found)
{
    const POINT own = CellOf(self.m_pos.x, self.m_pos.y);
    found = CellOf(wanted.x, wanted.y);
    return self.m_pArea->FindOpenCellOnLine(own.x, own.y, found, self.GetAnimation().GetPersonalSpace(),
                                            kOpenCellSteps) != 0;
}

// The two guesses just beyond the nearer side of the view and on its far
// edges; the second integer of the action is 0 while they are tried.
bool TryNearAndFarSides(CGameSprite& self, const RECT& view, int32_t w, int32_t h, POINT& found)
{
    CGameArea& area = *self.m_pArea;
    const int32_t nCellsX = area.viewport.worldWidth / kSearchCellWidth;
    const int32_t nCellsY = area.viewport.worldHeight / kSearchCellHeight;
    const int32_t nCentreX = view.left + (view.right - view.left) / 2;
    const int32_t nCentreY = view.top + (view.bottom - view.top) / 2;
    const bool bLeft = self.m_pos.x < nCentreX;
    const bool bAbove = self.m_pos.y < nCentreY;

    const int32_t nLeftX = view.left - (w + 1);
    const int32_t nRightX = view.right + w + 1;
    const int32_t nUpperY = view.top - (h + 1);
    const int32_t nLowerY = view.bottom + h + 1;
    POINT near = {bLeft ? nLeftX : nRightX, bAbove ? nUpperY : nLowerY};
    const POINT nearCell = CellOf(near.x, near.y);
    if (nearCell.x < 1)
        near.x = nRightX;
    else if (nearCell.x >= nCellsX)
        near.x = nLeftX;
    if (nearCell.y < 1)
        near.y = nLowerY;
    else if (nearCell.y >= nCellsY)
        near.y = nUpperY;
    if (OpenCellToward(self, near, found))
        return true;

    POINT far = {bLeft ? static_cast<int32_t>(view.right) : static_cast<int32_t>(view.left),
                 bAbove ? static_cast<int32_t>(view.bottom) : static_cast<int32_t>(view.top)};
    const POINT farCell = CellOf(far.x, far.y);
    if (farCell.x == 0)
        far.x = view.right;
    else if (farCell.x == nCellsX)
        far.x = view.left;
    if (farCell.y == 0)
        far.y = view.bottom;
    else if (farCell.y == nCellsY)
        far.y = view.top;
    return OpenCellToward(self, far, found);
}

// The view's border: top and bottom edges left to right, then the left and
// the right edge top to bottom; the first point with an open cell wins.
bool ScanBorder(CGameSprite& self, const RECT& view, POINT& found)
{
    for (int32_t x = view.left; x <= view.right; x += kSearchCellWidth) {
        if (OpenCellToward(self, {x, static_cast<int32_t>(view.top)}, found) ||
            OpenCellToward(self, {x, static_cast<int32_t>(view.bottom)}, found))
            return true;
    }
    for (const int32_t x : {static_cast<int32_t>(view.left), static_cast<int32_t>(view.right)}) {
        for (int32_t y = view.top; y <= view.bottom; y += kSearchCellHeight) {
            if (OpenCellToward(self, {x, y}, found))
                return true;
        }
    }
    return false;
}

int16_t RemoveNow(CGameSprite& self)
{
    self.m_removePending = TRUE;
    return kDone;
}

} // namespace berserkdoorleave

int16_t CGameSprite::Berserk()
{
    using namespace berserkdoorleave;
    --m_curAction.m_int1;
    if (m_enemyInSight == 0 || m_curAction.m_int1 <= 0 || m_pArea == nullptr)
        return kDone;
    const int32_t nRoll = GetRandomInRange(100, 0);
    const int16_t nRange = GetSightRange();
    if (nRoll < kAnyTargetChance) {
        const int32_t nNearest =
            m_pArea->GetNearestObject(m_id, CAIObjectType::EMPTY, nRange, m_sightTerrainTable, TRUE, FALSE, FALSE);
        if (nNearest != -1)
            QueueInFront(*this, AttackOn(nNearest));
        else
            InsertAction(CScriptAction());
        return kDone;
    }
    const int32_t nEnemy =
        m_pArea->GetNearestObject(m_id, m_typeAI.GetEnemySelector(), nRange, m_sightTerrainTable, TRUE, FALSE, FALSE);
    if (nEnemy != -1) {
        QueueInFront(*this, AttackOn(nEnemy));
    } else {
        CScriptAction pause;
        pause.m_id = creatureai::kActionWaitSeconds;
        pause.m_int1 = kBerserkPauseSeconds;
        QueueInFront(*this, pause);
    }
    return kDone;
}

int16_t CGameSprite::UseDoor()
{
    using namespace berserkdoorleave;
    if (m_actionTicks > 0)
        return kWaiting;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return kFailed;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    const int32_t nDoorId = m_curAction.m_int1;
    CGameObject* pObject = nullptr;
    if (registry.GetShareFast(nDoorId, &pObject) != CGameObjectRegistry::kDone)
        return kFailed;
    const bool bDoor = pObject->GetObjectType() == CGameObject::TYPE_DOOR;
    POINT use = m_pos;
    if (bDoor)
        use = static_cast<CGameDoor*>(pObject)->GetNearestUsePoint(m_pos);
    registry.ReleaseShareFast(nDoorId);
    if (!bDoor)
        return kFailed;
    PostGameMessage(new CMessageForceScripts(1, m_id, nDoorId));

    const int64_t dx = use.x - m_pos.x;
    const int64_t dy = use.y - m_pos.y;
    if (dx * dx + 16 * dy * dy / 9 > kDoorReachSquared)
        return kDone;

    if (registry.GetDenyWait(nDoorId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return kFailed;
    static_cast<CGameDoor*>(pObject)->ToggleOpen(m_typeAI);
    registry.ReleaseDeny(nDoorId, CGameObjectRegistry::kGameThread);

    if (IsPartyMember(*this) && IsControllable(0) && m_selected)
        StopOtherSelectedMembers(*this, *pGame);
    return kDone;
}

int16_t CGameSprite::WalkOutOfArea()
{
    using namespace berserkdoorleave;
    if (m_pArea == nullptr)
        return RemoveNow(*this);
    const RECT view = VisibleRect(*m_pArea);

    PostGameMessage(new CMessageSetLeaving(m_id, m_id));
    m_leavingArea = 1;
    if (IsPartyMember(*this))
        LeaveParty();
    if (m_visibleCountdown < 1)
        return RemoveNow(*this);
    if (CVtxGame* pGame = Game())
        m_partyTimeMark = pGame->m_clock.m_gameTime;

    RECT bounds = {0, 0, 0, 0};
    POINT centre = {0, 0};
    m_animation.GetCurrentFrameBounds(bounds, centre, m_height);
    const int32_t w = bounds.right - bounds.left;
    const int32_t h = bounds.bottom - bounds.top;
    if (!Inside(view, m_pos))
        return RemoveNow(*this);

    CScriptAction& action = m_curAction;
    if (m_path == nullptr)
        action.m_int2 = 0;
    const bool bRecheck = Inside(view, action.m_point) && m_actionTicks % kRecheckPeriod == 0;

    const int32_t nRegion = m_pArea->FindNearestTravelRegion(m_id, GetSightRange(), GetTerrainTable(), FALSE);
    if (nRegion != -1) {
        CGameObject* pRegion = GetActionTarget(CAIObjectType(0, 0, 0, 0, 0, 0, 0, nRegion), TYPE_TRIGGER_REGION);
        const int16_t nWalk = MoveToObject(pRegion);
        if (pRegion != nullptr && g_pObjectRegistry != nullptr)
            g_pObjectRegistry->ReleaseShare(pRegion->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
        if (nWalk == kDone || nWalk == kFailed)
            return RemoveNow(*this);
        return kGoOn;
    }
    if (!bRecheck && (m_path != nullptr || m_pathRequest != nullptr))
        return kGoOn;

    POINT found = {0, 0};
    bool bFound = action.m_int2 == 0 && TryNearAndFarSides(*this, view, w, h, found);
    if (!bFound) {
        if (m_path != nullptr)
            return kGoOn;
        if (!ScanBorder(*this, view, found))
            return RemoveNow(*this);
        action.m_int2 = kBorderChosen;
    }
    const POINT own = CellOf(m_pos.x, m_pos.y);
    if (found.x == own.x && found.y == own.y)
        return RemoveNow(*this);

    action.m_point = {found.x * kSearchCellWidth + kSearchCellWidth / 2,
                      found.y * kSearchCellHeight + kSearchCellHeight / 2};
    const int16_t nWalk = WalkToPoint(action.m_point);
    return nWalk == kFailed ? kFailed : kGoOn;
}
