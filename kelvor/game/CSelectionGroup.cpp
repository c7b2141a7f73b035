// The selection group: membership in party order, the formation geometry
// and the group orders.
#include "game/CSelectionGroup.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The truncated constants the headings are computed with: headings keep
// the values these give (due north is 359, not 0).
constexpr double kPi = 3.1415926535;
// Exactly twice kPi, so the quadrant results of AngleOf fit together and half a turn comes out as
// 180 degrees.
constexpr double kTwoPi = 6.283185307;

// Script actions of the group orders.
constexpr int16_t kActionAttack = 3;
constexpr int16_t kActionMove = 23;
constexpr int16_t kActionMoveTargeted = 27;
constexpr int16_t kActionWait = 83;
constexpr int16_t kActionTurn = 84;
constexpr int16_t kActionLead = 88;
constexpr int16_t kActionFollow = 89;
constexpr int16_t kActionFollowStep = 90;
constexpr int16_t kActionSilent = 94;
constexpr int16_t kActionWaitForWake = 99;
constexpr int16_t kActionLeaderOrder = 139;

constexpr uint8_t kSoundAcknowledge = 22;
constexpr int16_t kFeedbackBurdened = 14;
constexpr int16_t kFeedbackCannotMove = 15;
constexpr uint8_t kLoadBurdened = 1;
constexpr uint8_t kLoadCannotMove = 2;

constexpr int16_t kOrderHoldTicks = 75;
constexpr int32_t kFollowWaitTicks = 5;
constexpr int32_t kDestinationSearchSteps = 10;
// Stands for a missing face point and a cleared destination, and fills the point of actions that
// need none, such as turn and wait.
const POINT kNoPoint = {-1, -1};

// Object ids travel through the member list as pointer-sized values.
void* IdToItem(int32_t id)
{
    // Going through intptr_t keeps the sign, so -1 survives the round trip on 64-bit builds. Equal
    // ids give equal pointers, which IsMember relies on.
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

// One member taken from the registry on the game tick: exclusively when the
// group changes it, with the fast share when it only reads. Released when
// it goes out of scope. Anything but a creature counts as not taken.
class CHeldMember {
public:
    // When the object cannot be taken, nothing is held, Get returns null and the destructor has
    // nothing to release. Callers therefore test Get before each use and skip the member on null.
    CHeldMember(int32_t id, bool bExclusive) : m_id(id), m_bExclusive(bExclusive)
    {
        if (g_pObjectRegistry == nullptr || id == -1)
            return;
        CGameObject* pObject = nullptr;
        const BYTE nResult = bExclusive ? g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread,
                                                                         &pObject, INFINITE)
                                        : g_pObjectRegistry->GetShareFast(id, &pObject);
        if (nResult != CGameObjectRegistry::kDone)
            return;
        m_bHeld = true;
        // An object of another type was taken successfully, so it has to be given back here, not
        // just ignored.
        m_pSprite = dynamic_cast<CGameSprite*>(pObject);
        if (m_pSprite == nullptr)
            Release();
    }
    ~CHeldMember() { Release(); }
    // A copy would release the same hold a second time.
    CHeldMember(const CHeldMember&) = delete;
    CHeldMember& operator=(const CHeldMember&) = delete;

    CGameSprite* Get() const { return m_pSprite; }
    // May be called early, since the flag turns the destructor's later call into a no-op.
    // Afterwards Get returns null, so a pointer taken from it before must no longer be used.
    void Release()
    {
        if (!m_bHeld)
            return;
        m_bHeld = false;
        m_pSprite = nullptr;
        // The release has to be of the same kind as the hold the constructor took.
        if (m_bExclusive)
            g_pObjectRegistry->ReleaseDeny(m_id, CGameObjectRegistry::kGameThread);
        else
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }

private:
    int32_t m_id;
    bool m_bExclusive;
    bool m_bHeld = false;
    CGameSprite* m_pSprite = nullptr;
};

// Hands a new message to the game's queue, which takes it over.
void Post(CMessage* pMessage)
{
    // Ownership passes to this function in either case, so without a game object the message is
    // deleted here and callers never free it.
    if (g_pKelvorDravek == nullptr) {
        delete pMessage;
        return;
    }
    g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, 0);
}

CSearchBitmap* VisibleSearchMap()
{
    // Null when no area is visible; the footprint functions accept that and do nothing.
    CGameArea* pArea = VisibleArea();
    return pArea != nullptr ? &pArea->searchMap : nullptr;
}

POINT CellOf(const POINT& point)
{
    // The division truncates toward zero and drops the position within the cell, so passing a
    // point through CellOf and PixelOf moves it to the cell's corner.
    return {point.x / CSelectionGroup::CellWidth, point.y / CSelectionGroup::CellHeight};
}

POINT PixelOf(const POINT& cell)
{
    return {cell.x * CSelectionGroup::CellWidth, cell.y * CSelectionGroup::CellHeight};
}

bool SamePoint(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

// An offset in thousandths of a cell, in pixels.
POINT OffsetInPixels(const POINT& offset)
{
    // Multiplying before dividing keeps fractions of a cell: 500 thousandths give half a cell's
    // width, where dividing first would give 0.
    return {offset.x * CSelectionGroup::CellWidth / 1000, offset.y * CSelectionGroup::CellHeight / 1000};
}

// The angle of (dx, dy) in radians, 0 to 2 pi, from the truncated constants;
// 0 for a zero-length direction.
double AngleOf(int32_t dx, int32_t dy)
{
    const double fx = dx;
    const double fy = dy;
    const double length = std::sqrt(fx * fx + fy * fy);
    if (length == 0.0)
        return 0.0;
    // The absolute value keeps t between 0 and a quarter turn, and the signs of dx and dy then
    // pick the quadrant. For (-1, 1), t is 45 degrees and the result kPi - t is 135 degrees.
    const double t = std::acos(std::fabs(fx) / length);
    if (dx >= 0 && dy >= 0)
        return t;
    if (dx < 0 && dy >= 0)
        return kPi - t;
    if (dx < 0)
        return kPi + t;
    return kTwoPi - t;
}

// A face point too close to the destination gives no direction.
POINT DropCloseFacePoint(const POINT& destination, const POINT& facePoint)
{
    // Both distances must be small: a point 11 across and 8 down is dropped, one 12 across and 0
    // down is kept.
    if (std::abs(facePoint.x - destination.x) < 12 && std::abs(facePoint.y - destination.y) < 9)
        return kNoPoint;
    return facePoint;
}

// The heading in degrees (0 north, 90 east) of a walk to the destination,
// seen from the face point or, without one, from the leader.
int16_t GetHeading(const POINT& destination, const POINT& facePoint, const POINT& leaderPosition)
{
    const POINT origin = SamePoint(facePoint, kNoPoint) ? leaderPosition : facePoint;
    const double angle = AngleOf(destination.x - origin.x, destination.y - origin.y);
    // The cast truncates. For due north, acos gives a quarter turn, kTwoPi minus that is just
    // under 270 degrees, and 269 remains, which becomes 359 below.
    const int16_t degrees = static_cast<int16_t>(angle * 360.0 / kTwoPi);
    // The angle counts from east, so adding 90 moves zero to north: east goes from 0 to 90, south
    // from 90 to 180. A zero-length walk has angle 0 and so ends as heading 90.
    return static_cast<int16_t>((degrees + 90) % 360);
}

// The destination test: whether the creature can stand at the wanted cell
// or on the line back toward itself; on success the cell holds the open
// cell found. A creature already in the wanted cell passes untested; one in
// no area cannot walk.
BOOL TestDestination(CGameSprite* pSprite, POINT& cell)
{
    const POINT own = CellOf(pSprite->GetPos());
    // This comes before the area check, so a creature without an area still passes for the cell it
    // stands in.
    if (SamePoint(own, cell))
        return TRUE;
    CGameArea* pArea = pSprite->GetArea();
    if (pArea == nullptr)
        return FALSE;
    // The cell is both input and output, which is why callers pass a copy and compare it with the
    // wanted cell afterwards.
    return pArea->FindOpenCellOnLine(own.x, own.y, cell, pSprite->GetAnimation().GetPersonalSpace(),
                                     kDestinationSearchSteps);
}

bool IsOneOf(int16_t id, std::initializer_list<int16_t> ids)
{
    for (int16_t candidate : ids)
        if (candidate == id)
            return true;
    return false;
}

// Every order sets the hold and clears the order target.
void HoldOrder(CGameSprite* pSprite)
{
    // Writes to the creature, so the caller must hold it exclusively.
    pSprite->m_orderTimer = kOrderHoldTicks;
    pSprite->m_orderTargetId = -1;
}

// What a formation walk orders: the move action and its value, whether it is
// appended and whether the load state is tested.
struct CWalkOrder {
    // 23 for the plain walk, 27 for the targeted one.
    int16_t moveId;
    int32_t value;
    // When false, the actions are put in at the front of the queue with InsertAction.
    BOOL bAppend;
    // Set for the plain walk only; a targeted walk is ordered whatever the load.
    BOOL bLoadTest;
};

// The load-state test of a walk: false when the creature cannot move.
bool PassesLoadTest(CGameSprite* pSprite, const CWalkOrder& order)
{
    // Without the test no feedback is shown either.
    if (!order.bLoadTest)
        return true;
    const uint8_t nLoad = pSprite->GetDerivedStats().m_encumbrance;
    if (nLoad == kLoadCannotMove) {
        pSprite->ShowEventFeedback(kFeedbackCannotMove, 1, 0, 0, static_cast<DWORD>(-1));
        return false;
    }
    // A burdened creature is only told so and still walks.
    if (nLoad == kLoadBurdened)
        pSprite->ShowEventFeedback(kFeedbackBurdened, 1, 0, 0, static_cast<DWORD>(-1));
    return true;
}

// A group of one walks straight to the destination: no turn, no wait.
void OrderSingleWalk(CGameSprite* pSprite, const POINT& destination, const CWalkOrder& order)
{
    // A refused walk returns before anything is changed: the hold, the queue and the order flag
    // stay as they were, and no sound is played.
    if (!PassesLoadTest(pSprite, order))
        return;
    const CScriptAction move(order.moveId, destination, order.value, -1);
    HoldOrder(pSprite);
    if (order.bAppend) {
        pSprite->AddAction(move);
        // An appended walk counts as a new order only if the creature is not already on a plain
        // walk, which it would simply continue.
        if (pSprite->m_curAction.m_id != kActionMove)
            pSprite->m_orderGiven = 1;
    } else {
        pSprite->InsertAction(move);
        pSprite->m_orderGiven = 1;
    }
    pSprite->PlaySoundSetEntry(kSoundAcknowledge, 1, 0, 0, -1);
}

// One member's share of a formation walk: turn, move and (while the clock
// runs) a short wait, so that the queue runs wait, move, turn.
void OrderFormationWalk(CGameSprite* pSprite, const POINT& destination, int16_t direction, const CWalkOrder& order)
{
    if (!PassesLoadTest(pSprite, order))
        return;
    const CScriptAction turn(kActionTurn, kNoPoint, direction, -1);
    const CScriptAction move(order.moveId, destination, order.value, -1);
    CVtxGame* pGame = Game();
    const bool bWait = pGame != nullptr && pGame->m_clock.m_running != 0;
    const CScriptAction wait(kActionWait, kNoPoint, bWait ? GetRandomInRange(7, 0) : 0, -1);
    HoldOrder(pSprite);
    if (order.bAppend) {
        // A creature already busy with a part of a formation walk just gets more of the same, so
        // the order flag is left alone.
        if (!IsOneOf(pSprite->m_curAction.m_id, {kActionMove, kActionTurn, kActionWait}))
            pSprite->m_orderGiven = 1;
        if (bWait)
            pSprite->AddAction(wait);
        pSprite->AddAction(move);
        pSprite->AddAction(turn);
    } else {
        pSprite->m_orderGiven = 1;
        // Each insertion goes in front of the one before, so the steps are inserted last to first.
        // The append branch adds them in running order instead.
        pSprite->InsertAction(turn);
        pSprite->InsertAction(move);
        if (bWait)
            pSprite->InsertAction(wait);
    }
}

// A scratch array of n values set to zero, freed by its owner.
template <class T>
T* NewZeroed(int32_t n)
{
    // At least one element is allocated even for n of 0 or less. The memset limits T to plain data
    // such as POINT and int16_t.
    T* p = new T[static_cast<size_t>(n > 0 ? n : 1)];
    std::memset(p, 0, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
    return p;
}

// The formation walk shared by the plain and the targeted walk of several
// members: footprints off the map, the leader's heading and destination
// test, each member's order, footprints back.
void WalkInFormation(CSelectionGroup& group, POINT destination, int16_t formation, const POINT& facePoint,
                     const CWalkOrder& order)
{
    CSearchBitmap* pSearch = VisibleSearchMap();
    // Done before any destination test, so that the members' own footprints do not stand in the
    // way of the cells they are sent to. Every path below this line has to reach AddFootprints.
    group.RemoveFootprints(pSearch);
    POINT* pOffsets = nullptr;
    int16_t* pDirections = nullptr;
    // Counts the members actually taken, not list positions, so a member that is skipped does not
    // use up a formation slot.
    int32_t i = 0;
    for (POSITION pos = group.m_memberList.GetHeadPosition(); pos != nullptr;) {
        CHeldMember member(ItemToId(group.m_memberList.GetNext(pos)), true);
        CGameSprite* pSprite = member.Get();
        if (pSprite == nullptr)
            continue;
        // Runs for the first member that can be taken. The arrays are built only here because the
        // heading may depend on this creature's position.
        if (i == 0) {
            pSprite->PlaySoundSetEntry(kSoundAcknowledge, 1, 0, 0, -1);
            const int16_t heading = GetHeading(destination, facePoint, pSprite->GetPos());
            pOffsets = group.GetFormationPoints(formation, heading, FALSE);
            pDirections = group.GetFormationDirections(formation, heading);
            POINT cell = CellOf(destination);
            // If the leader cannot get there, nobody is ordered to walk. The break still leads to
            // the clean-up below, which frees the arrays and restores the footprints.
            if (!TestDestination(pSprite, cell)) {
                member.Release();
                break;
            }
            // The exact pixel is kept when the wanted cell itself is open. Only a different cell
            // moves the destination, and then to that cell's corner, for the whole group.
            if (!SamePoint(cell, CellOf(destination)))
                destination = PixelOf(cell);
        }
        const POINT offset = OffsetInPixels(pOffsets[i]);
        POINT target = {destination.x + offset.x, destination.y + offset.y};
        POINT cell = CellOf(target);
        // A member with no room at its own place is sent to the group's destination instead.
        if (!TestDestination(pSprite, cell))
            target = destination;
        OrderFormationWalk(pSprite, target, pDirections[i], order);
        // A direct order replaces a destination stored earlier by SetFormationDestinations.
        pSprite->m_formationPending = FALSE;
        ++i;
    }
    // Both are still null when no member could be taken, and delete[] accepts that.
    delete[] pOffsets;
    delete[] pDirections;
    group.AddFootprints(pSearch);
}

// The walk of one member or of several.
void Walk(CSelectionGroup& group, const POINT& destination, int16_t formation, POINT facePoint,
          const CWalkOrder& order)
{
    // Done once for both kinds of walk; from here on kNoPoint means that the heading is taken from
    // the leader.
    facePoint = DropCloseFacePoint(destination, facePoint);
    if (group.IsEmpty())
        return;
    if (group.m_memberList.GetCount() == 1) {
        // With one member the leader is the whole group, so formation, face point and footprints
        // play no part.
        CHeldMember member(group.GetLeaderId(), true);
        if (member.Get() != nullptr)
            OrderSingleWalk(member.Get(), destination, order);
        return;
    }
    WalkInFormation(group, destination, formation, facePoint, order);
}

} // namespace

// ---- Membership ---------------------------------------------------------------------

// The members forget their elements with the list, so that a later
// AddMember never removes a freed element.
void CSelectionGroup::Clear()
{
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        CHeldMember member(ItemToId(m_memberList.GetNext(pos)), false);
        if (member.Get() != nullptr)
            member.Get()->m_selectionPosition = nullptr;
    }
    m_memberList.RemoveAll();
    // Raised by every operation that alters the list, so new code that changes m_memberList has to
    // raise it too.
    m_changed = 1;
}

bool CSelectionGroup::IsEmpty()
{
    return m_memberList.IsEmpty() != FALSE;
}

uint8_t CSelectionGroup::GetCount()
{
    return static_cast<uint8_t>(m_memberList.GetCount());
}

int32_t CSelectionGroup::GetLeaderId()
{
    if (m_memberList.IsEmpty())
        return -1;
    // The head of the list is the leader. InsertSorted puts party creatures first, so the leader
    // is the lowest party slot in the group, or the earliest added creature when no party member
    // is in it.
    return ItemToId(m_memberList.GetHead());
}

int32_t* CSelectionGroup::GetMemberIds()
{
    // The caller owns the array and frees it with delete[], also for an empty group, where it has
    // no elements to read. The ids are in list order.
    int32_t* pIds = new int32_t[static_cast<size_t>(m_memberList.GetCount())];
    int32_t i = 0;
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;)
        pIds[i++] = ItemToId(m_memberList.GetNext(pos));
    return pIds;
}

bool CSelectionGroup::IsMember(int32_t id)
{
    return m_memberList.Find(IdToItem(id)) != nullptr;
}

bool CSelectionGroup::IsLeaderPartyMember()
{
    CVtxGame* pGame = Game();
    // The order of the tests matters: the game pointer is used only after it has been checked.
    return !IsEmpty() && pGame != nullptr && pGame->GetCharacterIndex(GetLeaderId()) != -1;
}

void CSelectionGroup::AddMember(CGameSprite* pSprite)
{
    // A creature that is already a member is taken out and put in again, so it never appears twice
    // and its place is worked out afresh.
    if (pSprite->m_selectionPosition != nullptr)
        RemoveAt(pSprite->m_selectionPosition);
    pSprite->m_selectionPosition = InsertSorted(pSprite->GetId());
}

void CSelectionGroup::RemoveMember(CGameSprite* pSprite)
{
    m_changed = 1;
    // RemoveAt ignores null, so a creature that is not in the group is accepted here. Its position
    // is reset afterwards because the list element it named no longer exists.
    RemoveAt(pSprite->m_selectionPosition);
    pSprite->m_selectionPosition = nullptr;
}

void CSelectionGroup::RemoveAt(POSITION position)
{
    if (position == nullptr)
        return;
    m_memberList.RemoveAt(position);
    m_changed = 1;
}

// Only the list is changed. The caller has to store the returned position in the creature, as
// AddMember and SortByParty do.
POSITION CSelectionGroup::InsertSorted(int32_t id)
{
    m_changed = 1;
    CVtxGame* pGame = Game();
    auto indexOf = [pGame](int32_t memberId) {
        return pGame != nullptr ? pGame->GetCharacterIndex(memberId) : static_cast<int16_t>(-1);
    };
    const int16_t nIndex = indexOf(id);
    // Creatures outside the party, or all of them when there is no game, go to the end in the
    // order they arrive.
    if (nIndex == -1)
        return m_memberList.AddTail(IdToItem(id));
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the element being looked at is remembered for InsertBefore.
        const POSITION current = pos;
        const int16_t nOther = indexOf(ItemToId(m_memberList.GetNext(pos)));
        // With slots 0 and 3 and an outsider in the list, slot 2 goes before slot 3, while slot 5
        // goes before the outsider.
        if (nOther == -1 || nOther > nIndex)
            return m_memberList.InsertBefore(current, IdToItem(id));
    }
    return m_memberList.AddTail(IdToItem(id));
}

void CSelectionGroup::SortByParty()
{
    m_changed = 1;
    // The temporary group orders the ids only. The creatures' stored positions would point into
    // the wrong list, so they are set in the second loop, from the elements of the real list.
    CSelectionGroup sorted;
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;)
        sorted.InsertSorted(ItemToId(m_memberList.GetNext(pos)));
    m_memberList.RemoveAll();
    for (POSITION pos = sorted.m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(sorted.m_memberList.GetNext(pos));
        CHeldMember member(id, true);
        // A member that can no longer be taken is not added back and so leaves the group.
        if (member.Get() != nullptr)
            member.Get()->m_selectionPosition = m_memberList.AddTail(IdToItem(id));
    }
}

// ---- Orders -------------------------------------------------------------------------

// A leader action 139 goes to party slot 0 first; when that creature was
// taken, the group's first member is an ordinary member.
void CSelectionGroup::AddAction(CScriptAction action, BOOL bClearQueue, CScriptAction* pLeaderAction)
{
    // True while the leader's action is still to be handed out.
    bool bFirst = true;
    int32_t nSkippedId = -1;
    CVtxGame* pGame = Game();
    if (pLeaderAction != nullptr && pLeaderAction->m_id == kActionLeaderOrder && pGame != nullptr) {
        // Slot 0 receives the action whether or not it belongs to the group.
        const int32_t nSlot0 = pGame->m_partyIds[0];
        CHeldMember slot0(nSlot0, true);
        if (slot0.Get() != nullptr) {
            if (bClearQueue) {
                slot0.Get()->ClearQueuedActions();
                slot0.Get()->m_orderGiven = 1;
            }
            Post(new CMessageInsertAction(*pLeaderAction, nSlot0, nSlot0));
            // Slot 0 has taken the leader's part, so no group member gets pLeaderAction, and slot
            // 0 is passed over in the loop below if it is also a member.
            bFirst = false;
            nSkippedId = nSlot0;
        }
    }
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        if (id == nSkippedId)
            continue;
        CHeldMember member(id, true);
        CGameSprite* pSprite = member.Get();
        if (pSprite == nullptr)
            continue;
        if (bClearQueue) {
            pSprite->ClearQueuedActions();
            pSprite->m_orderGiven = 1;
        }
        // The hold is set even when the load test then refuses the move.
        HoldOrder(pSprite);
        if (bFirst) {
            bFirst = false;
            // Without a separate leader action the first member gets the same action as the rest.
            const CScriptAction& given = pLeaderAction != nullptr ? *pLeaderAction : action;
            if (CheckMoveAllowed(pSprite, given))
                Post(new CMessageInsertAction(given, id, id));
            // The answer belongs to orders that replace the queue. The test looks at the group's
            // action, not at the leader's.
            if (bClearQueue && action.m_id != kActionSilent)
                pSprite->PlaySoundSetEntry(kSoundAcknowledge, 1, 0, 0, -1);
        } else if (CheckMoveAllowed(pSprite, action)) {
            Post(new CMessageInsertAction(action, id, id));
        }
    }
}

void CSelectionGroup::MoveToPoint(const POINT& destination, BOOL bAppend, int16_t formation, const POINT& facePoint)
{
    // Following is a single file behind the leader, so the face point has no use there.
    if (formation == FormationFollow) {
        FollowLeaderToPoint(destination, bAppend);
        return;
    }
    Walk(*this, destination, formation, facePoint, {kActionMove, 0, bAppend, TRUE});
}

void CSelectionGroup::MoveToPointTargeted(const POINT& destination, int16_t formation, const POINT& facePoint,
                                          int32_t value)
{
    // Always inserted, never appended, and without the load test, so a creature that cannot move
    // is ordered as well.
    Walk(*this, destination, formation, facePoint, {kActionMoveTargeted, value, FALSE, FALSE});
}

void CSelectionGroup::SetFormationDestinations(const POINT& destination, int16_t formation, const POINT& facePoint)
{
    // Only the leader gets a destination here; the other members keep what they had.
    if (formation == FormationFollow) {
        CHeldMember leader(GetLeaderId(), true);
        if (leader.Get() != nullptr) {
            leader.Get()->m_destination = destination;
            leader.Get()->m_formationPending = TRUE;
        }
        return;
    }
    const POINT face = DropCloseFacePoint(destination, facePoint);
    if (IsEmpty())
        return;
    CSearchBitmap* pSearch = VisibleSearchMap();
    RemoveFootprints(pSearch);
    POINT groupDestination = destination;
    // Stays null when the leader cannot be taken or cannot reach the destination. The loop below
    // is then skipped and no member's stored destination changes, but the footprints are still put
    // back.
    POINT* pOffsets = nullptr;
    {
        // The enclosing block ends this shared hold before the loop takes the same creature
        // exclusively.
        CHeldMember leader(GetLeaderId(), false);
        POINT cell = CellOf(destination);
        if (leader.Get() != nullptr) {
            pOffsets = GetFormationPoints(formation, GetHeading(destination, face, leader.Get()->GetPos()), FALSE);
            if (!TestDestination(leader.Get(), cell)) {
                delete[] pOffsets;
                pOffsets = nullptr;
            } else if (!SamePoint(cell, CellOf(destination))) {
                groupDestination = PixelOf(cell);
            }
        }
    }
    int32_t i = 0;
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr && pOffsets != nullptr;) {
        CHeldMember member(ItemToId(m_memberList.GetNext(pos)), true);
        CGameSprite* pSprite = member.Get();
        if (pSprite == nullptr)
            continue;
        const POINT offset = OffsetInPixels(pOffsets[i]);
        POINT target = {groupDestination.x + offset.x, groupDestination.y + offset.y};
        POINT cell = CellOf(target);
        if (!TestDestination(pSprite, cell))
            target = groupDestination;
        // The place is only stored, with the pending flag to mark it; no action is queued.
        // ClearFormationDestinations undoes both fields.
        pSprite->m_destination = target;
        pSprite->m_formationPending = TRUE;
        ++i;
    }
    AddFootprints(pSearch);
    delete[] pOffsets;
}

void CSelectionGroup::ClearFormationDestinations()
{
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        CHeldMember member(ItemToId(m_memberList.GetNext(pos)), true);
        if (member.Get() != nullptr) {
            member.Get()->m_destination = kNoPoint;
            member.Get()->m_formationPending = FALSE;
        }
    }
}

// The stop message's construction stops the creature at once; the group
// also drops the walking path.
void CSelectionGroup::StopMembers()
{
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        if (id == -1)
            continue;
        CHeldMember member(id, true);
        if (member.Get() == nullptr)
            continue;
        member.Get()->ClearPath();
        // Has to be built while the member is still held, because the constructor already acts on
        // the creature.
        Post(new CMessageStopActions(member.Get(), id, id));
    }
}

// A lone member drops its queue and answers; several attack without a
// sound, and only a target that can still be read.
void CSelectionGroup::Attack(int32_t targetId)
{
    if (IsEmpty())
        return;
    const CScriptAction attack(kActionAttack, CAIObjectType(0, 0, 0, 0, 0, 0, 0, targetId), 0, 0, 0);
    if (m_memberList.GetCount() == 1) {
        // Clearing the queue is also what makes AddAction play the acknowledgement.
        AddAction(attack, TRUE, nullptr);
        return;
    }
    {
        CGameObject* pTarget = nullptr;
        // The target is taken and released at once, as a test only. Nothing keeps it in place
        // until the members act on the order.
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone)
            return;
        g_pObjectRegistry->ReleaseShareFast(targetId);
    }
    // Leader and members get the same attack. Its id is not 139, so AddAction treats the group's
    // first member as the leader and leaves party slot 0 alone.
    CScriptAction leaderAttack(attack);
    AddAction(attack, FALSE, &leaderAttack);
}

void CSelectionGroup::AddTrigger(const CScriptTrigger& trigger)
{
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        // The hold only confirms that the id still names a creature; the trigger itself travels in
        // the message.
        CHeldMember member(id, false);
        if (member.Get() != nullptr)
            Post(new CMessageAddTrigger(trigger, id, id));
    }
}

// The leader walks (action 88 starts its path search); every member is
// woken so that the single file can form once the path is found.
void CSelectionGroup::FollowLeaderToPoint(const POINT& destination, BOOL bAppend)
{
    if (IsEmpty())
        return;
    // The append flag travels in the action's value.
    const CScriptAction lead(kActionLead, destination, bAppend, -1);
    {
        CHeldMember leader(GetLeaderId(), true);
        CGameSprite* pSprite = leader.Get();
        // Without a leader there is no path to wait for, so no member is woken either.
        if (pSprite == nullptr)
            return;
        pSprite->PlaySoundSetEntry(kSoundAcknowledge, 1, 0, 0, -1);
        HoldOrder(pSprite);
        if (bAppend) {
            // Action 88 counts as walking here too, so an order appended behind another lead does
            // not raise the flag again.
            if (!IsOneOf(pSprite->m_curAction.m_id, {kActionMove, kActionTurn, kActionWait, kActionLead}))
                pSprite->m_orderGiven = 1;
            pSprite->AddAction(lead);
        } else {
            pSprite->m_orderGiven = 1;
            pSprite->InsertAction(lead);
        }
    }
    // The leader's hold has ended with the block above. The signals are posted by id alone, to the
    // leader as well.
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        Post(new CMessageGroupSignal(id, id));
    }
}

// The leader wakes the member after it; every follower gets the path and a
// follow action with its place in the file, behind a wait for its wake-up.
void CSelectionGroup::FollowLeaderPath(const DWORD* pSteps, int32_t nSteps, const POINT& destination,
                                       const POINT& leaderPosition, BOOL bAppend)
{
    // A missing or empty path counts as 0 steps; the followers are still ordered and get an empty
    // record.
    const int32_t nCount = nSteps > 0 && pSteps != nullptr ? nSteps : 0;
    int32_t i = 0;
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        // GetNext has already moved pos to the following member, so GetAt looks ahead without
        // advancing. The last member has no successor and gets -1.
        const int32_t nNextId = pos != nullptr ? ItemToId(m_memberList.GetAt(pos)) : -1;
        CHeldMember member(id, true);
        CGameSprite* pSprite = member.Get();
        if (pSprite == nullptr)
            continue;
        if (i == 0) {
            if (nNextId != -1)
                Post(new CMessageFollowerSignal(id, nNextId));
            ++i;
            continue;
        }
        // The value is the place in the file, 1 for the first follower. The leader's position is
        // split over two integers, x in the constructor and y in m_int3.
        CScriptAction follow(kActionFollow, destination, i, leaderPosition.x);
        follow.m_int3 = leaderPosition.y;
        const CScriptAction wait(kActionWait, kNoPoint, kFollowWaitTicks, -1);
        const CScriptAction wake(kActionWaitForWake, kNoPoint, 0, -1);
        const bool bBusy = IsOneOf(pSprite->m_curAction.m_id,
                                   {kActionMove, kActionTurn, kActionWait, kActionFollow, kActionFollowStep});
        // Only a follower that is already walking and gets an appended order goes without the
        // wake-up; its follow action simply joins the queue. An inserted order always waits.
        const bool bWaits = !bAppend || !bBusy;
        HoldOrder(pSprite);
        if (bWaits) {
            // Passes the chain on: each waiting follower keeps the id of the one behind it.
            if (nNextId != -1)
                pSprite->m_pathNotifyId = nNextId;
            // Has to come before the new path is added at the end of the loop. When the creature
            // is already walking under an appended order, its earlier paths stay and the new one
            // goes behind them.
            pSprite->ClearWaypoints();
            pSprite->m_orderGiven = 1;
        }
        if (bAppend) {
            if (bWaits) {
                pSprite->AddAction(wake);
                pSprite->AddAction(wait);
            }
            pSprite->AddAction(follow);
        } else {
            // Inserted last to first, so the queue runs wake, wait, follow, as in the append
            // branch.
            pSprite->InsertAction(follow);
            pSprite->InsertAction(wait);
            pSprite->InsertAction(wake);
        }
        // Every follower gets an array of its own, since the lists hold pointers and the caller's
        // steps are not shared. One element is allocated even for an empty path.
        int32_t* pCopy = new int32_t[static_cast<size_t>(nCount > 0 ? nCount : 1)];
        for (int32_t k = 0; k < nCount; ++k)
            pCopy[k] = static_cast<int32_t>(pSteps[k]);
        // The two lists run in parallel, the steps in one and their number in the other, so they
        // must be filled together.
        pSprite->m_waypointRecords.AddTail(pCopy);
        pSprite->m_waypointList.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(nCount)));
        ++i;
    }
}

// ---- Formation geometry -------------------------------------------------------------

POINT* CSelectionGroup::GetFormationPoints(int16_t formation, int16_t heading, BOOL bAtLeastSix)
{
    // Returns one offset per slot in thousandths of a cell, already turned to the heading, in an
    // array the caller frees with delete[].
    const uint8_t nMembers = GetCount();
    uint8_t n = nMembers;
    if (bAtLeastSix && n < FormationSlots)
        n = FormationSlots;
    if (!bAtLeastSix && n < 1)
        n = 1;
    POINT* pPoints = NewZeroed<POINT>(n);
    // A single creature stands exactly on the destination, so its one offset stays zero.
    if (n == 1)
        return pPoints;
    POINT leader = kNoPoint;
    if (!IsEmpty()) {
        CHeldMember first(GetLeaderId(), false);
        // Without a readable leader all offsets stay zero, which places everyone on the
        // destination itself.
        if (first.Get() == nullptr)
            return pPoints;
        leader = first.Get()->GetPos();
    }
    const bool bKeep = formation == FormationKeepOffsets;
    if (bKeep && IsEmpty())
        return pPoints;
    // The ids are needed only for creatures placed by where they stand now: members beyond the
    // table's slots, or everyone when the offsets are kept.
    int32_t* pIds = n > FormationSlots || bKeep ? GetMemberIds() : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        POINT offset = {0, 0};
        if (i >= FormationSlots || bKeep) {
            // With an empty group and bAtLeastSix there are more slots than members, so the id
            // array must not be read past the members.
            if (i < nMembers) {
                CHeldMember member(pIds[i], false);
                if (member.Get() != nullptr)
                    offset = {(member.Get()->GetPos().x - leader.x) / CellWidth,
                              (member.Get()->GetPos().y - leader.y) / CellHeight};
            }
        } else if (formation >= 0 && formation <= FormationTableCount) {
            // Formations are numbered from 1 and the table from 0, so formation 1 uses row 0.
            // Following borrows that row as well.
            const int8_t* pSlot = FormationOffsets[formation == FormationFollow ? 0 : formation - 1][i];
            offset = {pSlot[0], pSlot[1]};
        }
        // Scaled up before the rotation so that fractions survive: one cell to the side turned by
        // 45 degrees becomes 707 and 707 thousandths, where whole cells would truncate to 0.
        pPoints[i] = {offset.x * 1000, offset.y * 1000};
    }
    delete[] pIds;
    RotatePoints(pPoints, n, heading);
    return pPoints;
}

int16_t* CSelectionGroup::GetFormationDirections(int16_t formation, int16_t heading)
{
    const int32_t n = GetCount();
    int16_t* pDirections = NewZeroed<int16_t>(n);
    if (IsEmpty())
        return pDirections;
    {
        CHeldMember first(GetLeaderId(), false);
        if (first.Get() == nullptr)
            return pDirections;
    }
    const bool bKeep = formation == FormationKeepOffsets;
    int32_t i = 0;
    // The loop header advances i, so a member that cannot be read leaves its entry at 0 and the
    // others keep their slots.
    for (POSITION pos = m_memberList.GetHeadPosition(); pos != nullptr && i < n; ++i) {
        const int32_t id = ItemToId(m_memberList.GetNext(pos));
        int16_t value = 0;
        if (i >= FormationSlots || bKeep) {
            CHeldMember member(id, false);
            if (member.Get() == nullptr)
                continue;
            value = member.Get()->m_direction;
        } else if (formation >= 1 && formation <= FormationTableCount) {
            value = FormationDirections[formation - 1][i];
        }
        // Directions run in 16 steps around the circle. Heading 90 adds 90 * 16 / 360 = 4, so
        // direction 14 becomes 18 and wraps to 2.
        pDirections[i] = static_cast<int16_t>((value + heading * 16 / 360) % 16);
    }
    return pDirections;
}

void CSelectionGroup::RotatePoints(POINT* pPoints, uint8_t nPoints, int16_t heading)
{
    const double r = heading * 2 * kPi / 360.0;
    for (uint8_t i = 0; i < nPoints; ++i) {
        const double x = pPoints[i].x;
        const double y = pPoints[i].y;
        // The leader's slot at the centre has no angle and does not move.
        if (pPoints[i].x == 0 && pPoints[i].y == 0)
            continue;
        const double d = std::sqrt(x * x + y * y);
        const double b = AngleOf(pPoints[i].x, pPoints[i].y);
        // Keeps the distance and adds the heading to the angle: (1000, 0) turned by 90 gives (0,
        // 1000). The casts cut off fractions, which costs at most a thousandth of a cell on each
        // axis.
        pPoints[i] = {static_cast<int32_t>(d * std::cos(b + r)), static_cast<int32_t>(d * std::sin(b + r))};
    }
}

namespace {

// Takes off or puts back, with the search map's operation, the footprint of
// every member standing in the map's own area.
template <class TOperation>
void ForEachFootprint(CSelectionGroup& group, CSearchBitmap* pSearch, TOperation operation)
{
    if (pSearch == nullptr)
        return;
    for (POSITION pos = group.m_memberList.GetHeadPosition(); pos != nullptr;) {
        CHeldMember member(ItemToId(group.m_memberList.GetNext(pos)), false);
        CGameSprite* pSprite = member.Get();
        // Cell and size are read afresh on each call, so taking off and putting back match only
        // while the creature keeps its position and animation in between.
        if (pSprite != nullptr && pSprite->GetArea() == pSearch->area)
            (pSearch->*operation)(CellOf(pSprite->GetPos()), pSprite->GetAnimation().GetPersonalSpace());
    }
}

} // namespace

// Only members standing in the map's own area have a footprint on it.
void CSelectionGroup::RemoveFootprints(CSearchBitmap* pSearch)
{
    // Each call needs a later AddFootprints with the same map, or the members stay missing from
    // it.
    ForEachFootprint(*this, pSearch, &CSearchBitmap::RemoveObject);
}

void CSelectionGroup::AddFootprints(CSearchBitmap* pSearch)
{
    ForEachFootprint(*this, pSearch, &CSearchBitmap::AddObject);
}

int32_t CSelectionGroup::CheckMoveAllowed(CGameSprite* pSprite, const CScriptAction& action)
{
    // Only the plain walk depends on the load; every other action, the targeted walk included, is
    // allowed.
    if (action.m_id != kActionMove)
        return 1;
    // Uses the same test as the walks, so a burdened or immobile creature also gets its feedback
    // here. The other fields of the order are not read.
    return PassesLoadTest(pSprite, {kActionMove, 0, FALSE, TRUE}) ? 1 : 0;
}
