// Status triggers: the triggers of a script condition that are answered on
// the spot from the state of the world rather than matched against the
// pending triggers. Most compare a value of the trigger's object O (the
// creature its selector designates), some a script variable, the clock or
// the party. The negation flag is the condition's business, not this one.
// Only the sight triggers and 0x409C change anything: the first record the
// object seen, the other rewrites a variable.
#include "object/CGameAIBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "projectile/ZvGlobals.h"

namespace {

// The three comparisons of a trigger family.
enum class Cmp { Equal, Greater, Less };

// T decides how both operands are read, because they are converted to it before the comparison.
// Gold and the clock pass uint32_t, so a wanted value of -1 becomes 4294967295 there, while hit
// points pass int32_t and keep the sign.
template <class T>
BOOL Compare(Cmp cmp, T value, T wanted)
{
    // The switch covers the three enumerators; the return after it answers false for a value cast
    // into Cmp from outside them.
    switch (cmp) {
    case Cmp::Equal: return value == wanted;
    case Cmp::Greater: return value > wanted;
    case Cmp::Less: return value < wanted;
    }
    return FALSE;
}

// Families ordered (=, >, <) and (=, <, >) by their first id.
Cmp EqualGreaterLess(int16_t id, int16_t first)
{
    // The id is not checked against the family, so whatever is neither first nor first + 1 counts
    // as Less. For family 0x4010 the ids 0x4010, 0x4011 and 0x4012 give Equal, Greater and Less.
    return id == first ? Cmp::Equal : (id == first + 1 ? Cmp::Greater : Cmp::Less);
}

// Here the second id of the family means Less: in family 0x402C, 0x402D is Less and 0x402E
// Greater. Choosing the wrong helper of the two swaps the meaning of two script triggers and still
// compiles.
Cmp EqualLessGreater(int16_t id, int16_t first)
{
    return id == first ? Cmp::Equal : (id == first + 1 ? Cmp::Less : Cmp::Greater);
}

// Both bounds are inclusive and serve as an early rejection. An id between them that no evaluator
// knows still ends as false in the default of EvaluateWorldTrigger.
constexpr int16_t kFirstKnownId = 0x400A;
constexpr int16_t kLastKnownId = 0x40B2;
// The day and the hour must stay in step: 108000 / 4500 gives the 24 hours that Hour() counts, and
// IsTimeOfDay places its limits on multiples of the hour.
constexpr int32_t kTicksPerDay = 108000;
constexpr int32_t kTicksPerHour = 4500;
constexpr int32_t kItemSearchRange = 700;
constexpr int16_t kSightCountdown = 32;
constexpr int kSightSlot = 8;
constexpr int kRecordedSlot9 = 9;
constexpr uint8_t kNoWeaponSlot = 10;
constexpr int16_t kTriggerSees = 0x401C;

// Ends the hold that FindObject or GetTriggerObject leaves on an object it returned. Each path
// after a successful lookup has to come through here once, with the id read while the object is
// still held. Objects obtained with GetShareFast go back through ReleaseShareFast instead.
void ReleaseHeld(int32_t id)
{
    g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

BOOL IsPartyMember(int32_t id)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
}

int32_t Hour()
{
    // The remainder drops whole days and the division truncates: tick 50000 is hour 11, and tick
    // 107999, the last of the day, is hour 23.
    return static_cast<int32_t>(GameTime() % kTicksPerDay) / kTicksPerHour;
}

int16_t PartyCount()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_partyCount : 0;
}

// dx² + dy² of the two points' search-map cells.
int64_t SquaredCellDistance(const POINT& a, const POINT& b)
{
    // Positions are turned into search-map cells first, so ranges compared with this result are
    // counted in cells. The differences are widened before they are squared, and leaving out the
    // square root keeps the comparison in integers.
    const POINT cellA = PointToSearchCell(a.x, a.y);
    const POINT cellB = PointToSearchCell(b.x, b.y);
    const int64_t dx = static_cast<int64_t>(cellA.x) - cellB.x;
    const int64_t dy = static_cast<int64_t>(cellA.y) - cellB.y;
    return dx * dx + dy * dy;
}

// (p + 1)² without overflow.
int64_t SquaredRangeOf(int32_t p)
{
    // The extra cell makes the range generous: a p of 5 gives 36, so an object six cells away in a
    // straight line still counts. The largest p gives 2^31 squared, which is 2^62 and fits.
    const int64_t n = static_cast<int64_t>(p) + 1;
    return n * n;
}

// Time of day by p1: 0 day, 1 dusk, 2 night, 3 dawn.
BOOL IsTimeOfDay(int32_t which)
{
    // The four spans cover the day without gap or overlap. In hours of 4500 ticks, dawn is hour 6,
    // day hours 7 to 20, dusk hour 21 and night hours 22 to 5. Night runs across midnight, which
    // is why its two limits are joined by "or".
    const uint32_t t = GameTime() % kTicksPerDay;
    switch (which) {
    case 0: return t >= 31500 && t <= 94499;
    case 1: return t >= 94500 && t <= 98999;
    case 2: return t > 98999 || t < 27000;
    case 3: return t >= 27000 && t <= 31499;
    default: return FALSE;
    }
}

// The party's reputation as scripts see it: the stored value is ten times
// larger.
int32_t PartyReputation()
{
    CVtxGame* pGame = Game();
    // The division truncates, so a stored 187 reads as 18. Without a game the answer is 0.
    return pGame != nullptr ? pGame->m_reputation / 10 : 0;
}

int32_t StatOf(CGameSprite& creature, int32_t statId)
{
    // The range is tested on the full 32-bit id, before the cast to int16_t; otherwise 65537 would
    // wrap to statistic 1. An unknown id counts as 0, so a script comparing it with 0 for equality
    // gets true.
    if (statId < 1 || statId > CComputedStats::LAST_STAT)
        return 0;
    return creature.GetDerivedStats().GetStat(static_cast<int16_t>(statId));
}

BOOL IsInVisibleArea(const CGameObject& object)
{
    // The null test keeps an object without an area from matching when there is no visible area
    // either.
    return object.m_pArea != nullptr && object.m_pArea == VisibleArea();
}

BOOL HasFloatingText(const CGameObject& object)
{
    if (!IsInVisibleArea(object))
        return FALSE;
    const auto& texts = object.m_pArea->floatingTexts;
    // GetNext moves pos on as it returns the element, so the loop needs no step of its own.
    for (POSITION pos = texts.GetHeadPosition(); pos != nullptr;)
        if (texts.GetNext(pos)->GetObjectId() == object.GetId())
            return TRUE;
    return FALSE;
}

BOOL IsInView(const CGameObject& object)
{
    if (!IsInVisibleArea(object))
        return FALSE;
    const CVantorix& view = object.m_pArea->viewport;
    // The rectangle supplies the size, while the corner comes from viewX and viewY. Left and top
    // edges belong to the view, right and bottom do not: with viewX 100 and a width of 640, x from
    // 100 to 739 is inside.
    const int64_t nWidth = static_cast<int64_t>(view.viewRect.right) - view.viewRect.left;
    const int64_t nHeight = static_cast<int64_t>(view.viewRect.bottom) - view.viewRect.top;
    return object.m_pos.x >= view.viewX && object.m_pos.x < view.viewX + nWidth && object.m_pos.y >= view.viewY &&
           object.m_pos.y < view.viewY + nHeight;
}

// "<name>_DEAD" of the game's global table, looked up directly.
CGameVariable* DeathCount(const CString& name)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return nullptr;
    // The name is put in upper case before the lookup, so "Guard" asks for "GUARD_DEAD". A null
    // answer is left to the caller, which reads it as a count of 0.
    CString sName = name + "_DEAD";
    sName.MakeUpper();
    return pGame->GetVariables()->FindVariable(sName);
}

// Both scoped variables S1 (A) and S2 (B) of ids 0x4082 to 0x4088.
BOOL CompareTwoVariables(int16_t id, int32_t a, int32_t b)
{
    // The bit tests work on unsigned copies, the ordering tests on the signed values.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (id) {
    case 0x4082: return a == b;
    case 0x4083: return a < b;
    case 0x4084: return a > b;
    case 0x4085: return a != 0 && b != 0;
    case 0x4086: return a != 0 || b != 0;
    case 0x4087: return (ua & ub) != 0;
    // Asks for all bits of B, where 0x4087 is content with one. With B = 6, A = 5 passes 0x4087
    // but fails this test, and A = 7 passes both. With B = 0 this one is true and 0x4087 false.
    case 0x4088: return (ua & ub) == ub;
    default: return FALSE;
    }
}

// Ids answered with the trigger's creature O.
BOOL NeedsTriggerObject(int16_t id)
{
    // This list has to agree with the cases of EvaluateObjectTrigger. An id handled there but
    // absent here would go to the other evaluators and end as false; an id listed here without a
    // case there is false as well, after a needless lookup.
    switch (id) {
    case 0x400A: case 0x400B: case 0x400C: case 0x400D: case 0x400E:
    case 0x4010: case 0x4011: case 0x4012: case 0x4013: case 0x4014: case 0x4015: case 0x4016:
    case 0x4017: case 0x4018: case 0x4019: case 0x401A: case 0x401B: case 0x401D:
    case 0x402C: case 0x402D: case 0x402E: case 0x4037: case 0x4038:
    case 0x403C: case 0x403D: case 0x403E: case 0x4044: case 0x4045: case 0x4046: case 0x404D:
    case 0x4061: case 0x4064: case 0x4065: case 0x4066: case 0x4067: case 0x4075: case 0x4078:
    case 0x407B: case 0x4096: case 0x4097: case 0x4098: case 0x4099: case 0x409A: case 0x409B:
    case 0x40A0: case 0x40A1: case 0x40A2: case 0x40A3: case 0x40A7: case 0x40A8: case 0x40A9: case 0x40AA:
    case 0x40AC: case 0x40AD: case 0x40AE: case 0x40B0: case 0x40B1: case 0x40B2:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- The triggers by kind -----------------------------------------------------------

// Slot 8 holds the object last seen; the other machines are told.
void RecordSeenObject(CGameAIBase& self, const CAIObjectType& selector)
{
    self.m_recordedObjects[kSightSlot] = selector;
    // The message carries the id 0x401C even when the sighting came from 0x4074, so both triggers
    // are reported alike. This object's own id fills both id arguments.
    PostGameMessage(new CMessageRememberTriggerObject(selector, kTriggerSees, self.GetId(), self.GetId()));
}

// 0x401C and 0x4074: whether this object sees an object of the selector;
// the object seen is recorded in slot 8 and the other machines are told.
int32_t EvaluateSightTrigger(CGameAIBase& self, const CScriptTrigger& trigger)
{
    // Resolve changes the selector in place, so it works on a copy and the trigger keeps the
    // selector as the script wrote it.
    CAIObjectType selector = trigger.m_selector;
    selector.Resolve(&self);
    if (self.m_pArea == nullptr)
        return FALSE;
    const int16_t nRange = self.GetSightRange();
    const uint8_t* pTerrain = self.GetTerrainTable();
    // After resolving, an instance id of -1 means that the selector names no particular object, so
    // the area is searched. Any other id is looked up and tested directly further down.
    if (selector.m_instanceId == -1) {
        // The nearest object of the selector; 0x4074 asks for the area's
        // visibility rules as well.
        const BOOL bVisibility = trigger.m_id == 0x4074;
        CGameArea& area = *self.m_pArea;
        // An object on the sorted list is searched from by its id, any other object from its
        // position. Both calls share the selector, range, terrain table and visibility flag, so a
        // change to one search usually belongs in the other too.
        const int32_t nFound =
            self.m_listType == CGameObject::LIST_SORTED
                ? area.GetNearestObject(self.GetId(), selector, nRange, pTerrain, bVisibility, FALSE, FALSE)
                : area.GetNearestObjectToPoint(self.m_pos, selector, nRange, pTerrain, bVisibility, FALSE, -1);
        if (nFound == -1)
            return FALSE;
        // This stands before the test for a new object, so the countdown starts again on each
        // sighting of a party member, even when slot 8 already holds that member.
        if (IsPartyMember(nFound))
            self.m_visibleCountdown = kSightCountdown;
        // A message goes out when the object seen changes, not on each evaluation that finds the
        // same one again.
        if (self.m_recordedObjects[kSightSlot].m_instanceId != nFound) {
            CAIObjectType seen = CAIObjectType::EMPTY;
            seen.m_instanceId = nFound;
            RecordSeenObject(self, seen);
        }
        return TRUE;
    }
    // A non-null result is held and must reach ReleaseHeld below; the early return has nothing to
    // release.
    CGameObject* pSeen = selector.FindObject(&self, FALSE);
    if (pSeen == nullptr)
        return FALSE;
    const int64_t nRange64 = nRange;
    const BOOL bControllable =
        pSeen->GetObjectType() == CGameObject::TYPE_CREATURE && static_cast<CGameSprite*>(pSeen)->IsControllable(0);
    // The cheap distance test comes first, so the line of sight is worked out just for objects
    // within range. The range is used here without the extra cell of SquaredRangeOf: a range of 14
    // admits squared distances up to 196. The last condition rules out an object that stands at
    // fitting coordinates in another area.
    const BOOL bSees = SquaredCellDistance(pSeen->m_pos, self.m_pos) <= nRange64 * nRange64 &&
                       self.m_pArea->CheckLOS(pSeen->m_pos, self.m_pos, pTerrain, bControllable) &&
                       pSeen->m_pArea == self.m_pArea;
    // Here the whole type of the object is compared and recorded, not just its instance id as in
    // the search above. A repeated sighting of the recorded object skips the countdown and the
    // message.
    if (bSees && !(self.m_recordedObjects[kSightSlot] == pSeen->GetAIType())) {
        if (IsPartyMember(pSeen->GetId()))
            self.m_visibleCountdown = kSightCountdown;
        RecordSeenObject(self, pSeen->GetAIType());
    }
    ReleaseHeld(pSeen->GetId());
    return bSees;
}

// Objects of the selector, as written, that this object sees.
int32_t CountInSight(CGameAIBase& self, const CAIObjectType& selector)
{
    // Without an area the count is 0, so a "less than 1" trigger is true for such an object.
    if (self.m_pArea == nullptr)
        return 0;
    CPtrList ids;
    self.m_pArea->GetAllInRange(self.m_pos, selector, self.GetSightRange(), self.GetTerrainTable(), ids, TRUE, FALSE);
    return static_cast<int32_t>(ids.GetCount());
}

// 0x4043 and 0x40A6 resolve the trigger's selector first.
BOOL DesignatesLivingPartyMember(CGameAIBase& self, const CAIObjectType& selector)
{
    CAIObjectType resolved = selector;
    resolved.Resolve(&self);
    return IsLivingPartyMember(resolved);
}

BOOL DesignatesLockedDoor(CGameAIBase& self, const CAIObjectType& selector)
{
    CAIObjectType resolved = selector;
    resolved.Resolve(&self);
    CGameObject* pObject = resolved.FindObject(&self, FALSE);
    if (pObject == nullptr)
        return FALSE;
    // The type is checked before the cast to a door, and the flag is read into a local while the
    // object is still held. Any object other than a door counts as not locked.
    const BOOL bLocked = pObject->GetObjectType() == CGameObject::TYPE_DOOR &&
                         (static_cast<CGameDoor*>(pObject)->m_flags & CGameDoor::FLAG_LOCKED) != 0;
    ReleaseHeld(pObject->GetId());
    return bLocked;
}

// Some character in this object's area has the point in its sight range,
// and the point sees this object.
BOOL IsPointSeenByParty(CGameAIBase& self, const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || self.m_pArea == nullptr)
        return FALSE;
    const int64_t nRange = self.GetSightRange();
    // The loop goes over the fixed character slots. A slot whose object cannot be obtained is
    // skipped, and since nothing is held in that case there is nothing to give back.
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
        const int32_t nId = pGame->GetFixedCharacterId(nSlot);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        BOOL bSeen = FALSE;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE && pObject->m_pArea == self.m_pArea) {
            const int64_t dx = static_cast<int64_t>(point.x) - pObject->m_pos.x;
            const int64_t dy = static_cast<int64_t>(point.y) - pObject->m_pos.y;
            bSeen = dx * dx + dy * dy <= nRange * nRange &&
                    self.m_pArea->CheckLOS(point, self.m_pos, self.GetTerrainTable(),
                                      static_cast<CGameSprite*>(pObject)->IsControllable(0));
        }
        // The release comes before the test of bSeen, so the early return does not leave a
        // character held.
        g_pObjectRegistry->ReleaseShareFast(nId);
        if (bSeen)
            return TRUE;
    }
    return FALSE;
}

BOOL IsItemOrDialogNear(CGameAIBase& self, const CResourceName& name)
{
    if (self.m_pArea == nullptr)
        return FALSE;
    // Two searches within the same range, and one hit is enough: first an object with a dialog of
    // this name, then a creature carrying an item of this name. The value the second search hands
    // back is not used.
    if (self.m_pArea->FindNearestObjectWithDialog(self.GetId(), name, kItemSearchRange) != -1)
        return TRUE;
    int32_t nValue = 0;
    return self.m_pArea->FindNearestCreatureWithItem(self.GetId(), name, kItemSearchRange, nValue) != -1;
}

// The triggers about O, a creature held for the call.
int32_t EvaluateObjectTrigger(CGameAIBase& self, const CScriptTrigger& trigger, CGameSprite& creature)
{
    // The caller holds the creature and releases it after this call, so the cases may return
    // directly without releasing it.
    const int16_t nId = trigger.m_id;
    const int32_t p1 = trigger.m_int1;
    const int32_t p2 = trigger.m_int2;
    CAIObjectType& type = creature.GetAIType();
    switch (nId) {
    case 0x400A: return type.m_alignment == p1;
    case 0x400B: return type.m_allegiance == p1;
    case 0x400C: {
        // A split class counts as its first component until the creature
        // counts as the second one again.
        uint8_t nFirst = 0;
        uint8_t nSecond = 0;
        type.GetClassPair(nFirst, nSecond);
        // With a pair of 2 and 4 the class compared with p1 is 2 as long as IsOfClass denies 4;
        // once it confirms 4, the creature's own class value is compared. Two equal components
        // also lead to the own class value.
        const int32_t nClass = nFirst != nSecond && !type.IsOfClass(nSecond, TRUE) ? nFirst : type.m_class;
        return nClass == p1;
    }
    // Asks just whether O exists: a missing object has already been answered with false in
    // EvaluateStatusTrigger.
    case 0x400D: return TRUE;
    case 0x400E: return type.m_general == p1;
    case 0x4010: case 0x4011: case 0x4012:
        return Compare<int32_t>(EqualGreaterLess(nId, 0x4010), creature.GetBaseHitPoints(), p1);
    case 0x4013:
        // The distance is tested before the line of sight. 0x4018 below is the same distance test
        // without the area and the line of sight.
        return SquaredCellDistance(creature.m_pos, self.m_pos) <= SquaredRangeOf(p1) && self.m_pArea != nullptr &&
               self.m_pArea->CheckLOS(creature.m_pos, self.m_pos, self.GetTerrainTable(), creature.IsControllable(0));
    case 0x4014: case 0x4015: case 0x4016:
        // Only the low byte of p1 takes part, so 0x105 is compared as 5.
        return Compare<uint32_t>(EqualGreaterLess(nId, 0x4014), creature.GetBaseMorale(),
                                 static_cast<uint32_t>(p1 & 0xFF));
    case 0x4017: return type.m_race == p1;
    case 0x4018: return SquaredCellDistance(creature.m_pos, self.m_pos) <= SquaredRangeOf(p1);
    case 0x4019: case 0x401A: case 0x401B: {
        // A party member answers with the reputation of the whole party, already divided by ten;
        // any other creature answers with its own base value, undivided. The family 0x4065 below
        // reads the creature's field without this distinction.
        const int32_t nReputation =
            IsPartyMember(creature.GetId()) ? PartyReputation() : creature.GetBaseReputation();
        return Compare<int32_t>(EqualGreaterLess(nId, 0x4019), nReputation, p1);
    }
    case 0x401D: return type.m_specific == p1;
    case 0x402C: case 0x402D: case 0x402E: {
        // A creature without maximum hit points has no percentage.
        const int32_t nMaximum = creature.GetDerivedStats().m_maxHitPoints;
        if (nMaximum == 0)
            return FALSE;
        // Multiplying before dividing keeps the percentage from collapsing to 0 or 100; the rest
        // is cut off, so 2 of 3 hit points is 66. The zero maximum is turned away first because it
        // would divide by zero, and all three triggers are then false.
        const int32_t nPercent = creature.GetBaseHitPoints() * 100 / nMaximum;
        return Compare<int32_t>(EqualLessGreater(nId, 0x402C), nPercent, p1);
    }
    // The result is the set of matching bits, so callers must test for non-zero, not for 1. A p1
    // of 0 is false here and true for 0x4038.
    case 0x4037: return static_cast<int32_t>(creature.GetDerivedStats().m_stateFlags & static_cast<uint32_t>(p1));
    case 0x4038: return (creature.GetDerivedStats().m_stateFlags & static_cast<uint32_t>(p1)) == 0;
    case 0x403C: case 0x403D: case 0x403E:
        return Compare<int32_t>(EqualGreaterLess(nId, 0x403C), self.GetReaction(&creature), p1);
    case 0x4044: case 0x4045: case 0x4046:
        // In this family p2 picks the statistic and p1 is the value to compare with; 0x407B takes
        // the statistic from p1 instead.
        return Compare<int32_t>(EqualGreaterLess(nId, 0x4044), StatOf(creature, p2), p1);
    case 0x404D: return type.m_gender == p1;
    case 0x4061: return creature.FindItemSlot(CResourceName(trigger.m_string1), 0) != -1;
    case 0x4064: return creature.m_equipment.m_selectedWeapon != kNoWeaponSlot;
    case 0x4065: case 0x4066: case 0x4067:
        return Compare<int32_t>(EqualGreaterLess(nId, 0x4065), creature.m_reputation, p1);
    case 0x4075: return SquaredCellDistance(creature.m_pos, trigger.m_point) <= SquaredRangeOf(p1);
    case 0x4078: return HasFloatingText(creature);
    case 0x407B: return self.CheckStatAgainstValue(trigger, &creature);
    case 0x4096: return creature.GetAnimation().CanRecolor() != 0;
    case 0x4097: case 0x4098: case 0x4099:
        // Here p1 picks the proficiency and p2 is the wanted value, as with the counters of 0x40A1
        // to 0x40A3.
        return Compare<int32_t>(EqualLessGreater(nId, 0x4097), creature.GetProficiency(p1), p2);
    case 0x409A: return type.m_faction == p1;
    case 0x409B: return type.m_team == p1;
    case 0x40A0: return type.m_name.CompareNoCase(trigger.m_string1) == 0;
    case 0x40A1: case 0x40A2: case 0x40A3:
        return Compare<int32_t>(EqualLessGreater(nId, 0x40A1), creature.GetCounter(p1), p2);
    case 0x40A7: return creature.m_sequence == p1;
    case 0x40A8: case 0x40A9: case 0x40AA:
        return Compare<int32_t>(EqualLessGreater(nId, 0x40A8), creature.GetProficiencyPoints(), p1);
    case 0x40AC: case 0x40AD: case 0x40AE:
        return Compare<int32_t>(EqualGreaterLess(nId, 0x40AC),
                                self.GetCompanionClassLevel(&creature, static_cast<uint8_t>(p1)), p2);
    case 0x40B0: return IsInView(creature);
    case 0x40B1: return type == self.m_recordedObjects[kRecordedSlot9];
    case 0x40B2: return creature.m_effectMarked == 1;
    default: return FALSE;
    }
}

// Triggers on script variables; -1 for an id that is not one of them.
int32_t EvaluateVariableTrigger(CGameAIBase& self, const CScriptTrigger& trigger)
{
    const int16_t nId = trigger.m_id;
    const int32_t p1 = trigger.m_int1;
    switch (nId) {
    case 0x400F: case 0x4034: case 0x4035: case 0x407F: case 0x4080: case 0x4081: case 0x4095: {
        const CGameVariable* pVariable = self.GetScopedVariable(trigger.m_string1);
        // A variable that does not exist makes the whole group false, including 0x4095, which
        // otherwise asks for inequality.
        if (pVariable == nullptr)
            return FALSE;
        const int32_t v = pVariable->m_intValue;
        const uint32_t nMasked = static_cast<uint32_t>(v) & static_cast<uint32_t>(p1);
        switch (nId) {
        case 0x400F: return v == p1;
        case 0x4034: return v > p1;
        case 0x4035: return v < p1;
        case 0x4081: return nMasked == static_cast<uint32_t>(p1);
        case 0x4095: return v != p1;
        // Serves 0x407F and 0x4080, which share one test. The masked bits are reduced to true or
        // false because a mask with the top bit set would turn negative and be taken for the "not
        // one of them" answer.
        default: return nMasked != 0;
        }
    }
    case 0x403F: case 0x4040: case 0x4041: {
        // Six characters are kept as the scope and raised to upper case, so "globalX" names the
        // scope "GLOBAL".
        CString sScope = trigger.m_string2.Left(6);
        sScope.MakeUpper();
        const CGameVariable* pVariable = self.GetScriptVariable(sScope, trigger.m_string1);
        if (pVariable == nullptr)
            return FALSE;
        // The variable holds a moment on the game clock. If it is 9000 and the clock stands at
        // 9500, 0x4040 is true and 0x4041 false. A variable that was never set makes all three
        // false, so it is neither past nor still to come.
        return Compare<uint32_t>(EqualLessGreater(nId, 0x403F), static_cast<uint32_t>(pVariable->m_intValue),
                                 GameTime());
    }
    case 0x4051: {
        const CGameVariable* pVariable = self.GetScriptVariable("GLOBAL", trigger.m_string1 + "_DEAD");
        return pVariable != nullptr && pVariable->m_intValue > 0;
    }
    case 0x4071: case 0x4072: case 0x4073: {
        // A count that does not exist yet is 0.
        const CGameVariable* pVariable = DeathCount(trigger.m_string1);
        // In contrast to 0x4051, a missing count takes part in the comparison: "equal to 0" and
        // "less than 1" are true before the first death is counted.
        return Compare<int32_t>(EqualGreaterLess(nId, 0x4071), pVariable != nullptr ? pVariable->m_intValue : 0, p1);
    }
    case 0x4082: case 0x4083: case 0x4084: case 0x4085: case 0x4086: case 0x4087: case 0x4088: {
        const CGameVariable* pFirst = self.GetScopedVariable(trigger.m_string1);
        const CGameVariable* pSecond = self.GetScopedVariable(trigger.m_string2);
        // Both variables must exist; even the "or" of 0x4086 is false when one is missing.
        return pFirst != nullptr && pSecond != nullptr &&
               CompareTwoVariables(nId, pFirst->m_intValue, pSecond->m_intValue);
    }
    case 0x409C: {
        // A number from 0 to p1; p1 + 1 cannot overflow and is handed on
        // within the 32-bit range.
        if (CGameVariable* pVariable = self.GetScopedVariable(trigger.m_string1)) {
            const int64_t nRange = std::min<int64_t>(static_cast<int64_t>(p1) + 1, std::numeric_limits<int32_t>::max());
            pVariable->m_intValue = GetRandomInRange(static_cast<int32_t>(nRange), 0);
        }
        // True whether or not the variable was found, so the trigger does not block the condition
        // it stands in. For a p1 of 5 the range handed on is 6.
        return TRUE;
    }
    default:
        return -1;
    }
}

// Triggers on the clock, the party, this object and the area.
int32_t EvaluateWorldTrigger(CGameAIBase& self, const CScriptTrigger& trigger)
{
    const int16_t nId = trigger.m_id;
    const int32_t p1 = trigger.m_int1;
    const int32_t p2 = trigger.m_int2;
    switch (nId) {
    case 0x401E: return Hour() == p1;
    case 0x401F: return IsTimeOfDay(p1);
    case 0x4023: case 0x4077: return TRUE;
    case 0x4027: {
        // True on the pass that crosses a multiple of p1 passes; p1 0 has no
        // multiples. Counted in 64 bits, so no pair of values overflows.
        if (p1 == 0)
            return FALSE;
        // The counter may advance by several passes between evaluations, so a plain test for a
        // remainder of 0 could miss the multiple. With p1 = 10 and 2 skipped passes, counter 32
        // leaves 2 and is true, counter 33 leaves 3 and is false.
        return static_cast<int64_t>(self.m_scriptPassCounter) % p1 <= self.m_skippedPasses;
    }
    case 0x4028: case 0x4029: case 0x402A:
        return Compare<int32_t>(EqualLessGreater(nId, 0x4028), CountInSight(self, trigger.m_selector), p1);
    // Idle needs both: an empty queue while an action still runs is not enough.
    case 0x402B: return self.m_actionQueue.IsEmpty() && self.m_curAction.m_id == 0;
    case 0x4042: return self.PartyHasItem(CResourceName(trigger.m_string1));
    case 0x4043: return DesignatesLivingPartyMember(self, trigger.m_selector);
    case 0x4047: case 0x4048: case 0x4049: {
        // The lower limit of 1 prevents a division by zero for p1 = -1 and a negative divisor
        // below that; the remainder is then 0. With p1 = 7 and a random value of 21, the remainder
        // 21 % 8 = 5 is compared with p2.
        const int64_t nModulus = std::max<int64_t>(static_cast<int64_t>(p1) + 1, 1);
        // The random value is read, not drawn, so triggers evaluated while it stays unchanged work
        // from the same number.
        const int64_t r = self.m_randomValue % nModulus;
        return Compare<int64_t>(EqualGreaterLess(nId, 0x4047), r, p2);
    }
    case 0x404E: case 0x404F: case 0x4050: {
        CVtxGame* pGame = Game();
        const uint32_t nGold = pGame != nullptr ? static_cast<uint32_t>(pGame->GetPartyGold()) : 0;
        return Compare<uint32_t>(EqualGreaterLess(nId, 0x404E), nGold, static_cast<uint32_t>(p1));
    }
    case 0x4068: return Hour() > p1;
    case 0x4069: return Hour() < p1;
    case 0x406A: case 0x406B: case 0x406C:
        return Compare<int32_t>(EqualGreaterLess(nId, 0x406A), PartyCount(), p1);
    case 0x407C:
        for (POSITION pos = self.m_timers.GetHeadPosition(); pos != nullptr;)
            if (self.m_timers.GetNext(pos)->m_timerId == p1)
                return TRUE;
        return FALSE;
    case 0x407D: return IsPointSeenByParty(self, trigger.m_point);
    case 0x407E:
        return self.m_pArea != nullptr && self.m_pArea->resourceName.GetString().CompareNoCase(trigger.m_string1) == 0;
    case 0x4089: case 0x408A: case 0x408B:
        // The same count as 0x406A to 0x406C, but this family puts Less before Greater, hence the
        // other helper.
        return Compare<int32_t>(EqualLessGreater(nId, 0x4089), PartyCount(), p1);
    case 0x408C: case 0x408D: case 0x408E:
        return Compare<int32_t>(EqualLessGreater(nId, 0x408C), self.CountTargetItems(trigger), p1);
    case 0x408F: case 0x4090: case 0x4091:
        return Compare<int32_t>(EqualLessGreater(nId, 0x408F), self.CountPartyItems(trigger), p1);
    case 0x4093: return IsItemOrDialogNear(self, CResourceName(trigger.m_string1));
    case 0x40A6: return DesignatesLockedDoor(self, trigger.m_selector);
    default: return FALSE;
    }
}

} // namespace

// ---- The evaluation --------------------------------------------------------------

// 0 false, non-zero true (0x4037 answers the masked bits themselves).
int32_t CGameAIBase::EvaluateStatusTrigger(const CScriptTrigger& trigger)
{
    const CScriptTrigger copy = trigger;
    const int16_t nId = copy.m_id;
    if (nId < kFirstKnownId || nId > kLastKnownId)
        return 0;
    // The order matters: ids about O go first, then the two sight ids, then the variables, and
    // whatever is left goes to the world triggers. A missing O is false at once, even for a
    // negative question such as 0x4038.
    if (NeedsTriggerObject(nId)) {
        CGameObject* pObject = nullptr;
        GetTriggerObject(copy, pObject);
        if (pObject == nullptr)
            return 0;
        // The result is kept in a local so that the object can be released before returning.
        const int32_t nResult = EvaluateObjectTrigger(*this, copy, static_cast<CGameSprite&>(*pObject));
        ReleaseHeld(pObject->GetId());
        return nResult;
    }
    if (nId == kTriggerSees || nId == 0x4074)
        return EvaluateSightTrigger(*this, copy);
    // A result of 0 or more is final, false included; just -1 passes the id on. A new case in
    // EvaluateVariableTrigger must therefore not return a negative value.
    if (const int32_t nResult = EvaluateVariableTrigger(*this, copy); nResult >= 0)
        return nResult;
    return EvaluateWorldTrigger(*this, copy);
}

// ---- Queries of the status triggers --------------------------------------------------

// Reaction base plus the charisma and reputation modifiers of the rule
// tables; the party's reputation counts for an ally of the party.
uint8_t CGameAIBase::GetReaction(CGameSprite* creature)
{
    CVtxGame* pGame = Game();
    if (creature == nullptr || pGame == nullptr)
        return m_reactionBase;
    const CComputedStats& stats = creature->GetDerivedStats();
    // Allegiance 2 takes the party's value, already divided by ten; the others take the creature's
    // derived reputation. The choice follows allegiance, not membership in the party.
    const int32_t nReputation = creature->GetAIType().m_allegiance == 2 ? PartyReputation() : stats.m_reputation;
    // The table index starts at 0 while charisma and reputation start at 1, hence the subtraction
    // in both lookups. A base of 10 with modifiers of 4 and -2 gives 12.
    const int32_t nCharismaMod = pGame->m_ruleTables.RModCHR.GetAtInt(0, stats.m_charisma - 1);
    const int32_t nReputationMod = pGame->m_ruleTables.RModRep.GetAtInt(0, nReputation - 1);
    return static_cast<uint8_t>(m_reactionBase + nCharismaMod + nReputationMod);
}

// The items named s1 carried by the object of the selector as written.
int32_t CGameAIBase::CountTargetItems(const CScriptTrigger& trigger)
{
    CGameObject* pObject = trigger.m_selector.FindObject(this, FALSE);
    if (pObject == nullptr)
        return 0;
    int32_t nCount = 0;
    if (pObject->GetObjectType() == TYPE_CREATURE) {
        CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
        const CResourceName name(trigger.m_string1);
        // FindItemSlot is asked for match number 0, 1, 2 and so on, so the first number that fails
        // equals the count. A stack counts as one here, whereas CountPartyItems adds up its size.
        while (pCreature->FindItemSlot(name, nCount) != -1)
            ++nCount;
    }
    ReleaseHeld(pObject->GetId());
    return nCount;
}

// The amount of the items named s1 that the characters carry: a stack
// counts its size, any other item 1.
int32_t CGameAIBase::CountPartyItems(const CScriptTrigger& trigger)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return 0;
    const CResourceName name(trigger.m_string1);
    int64_t nTotal = 0;
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
        const int32_t nId = pGame->GetFixedCharacterId(nSlot);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == TYPE_CREATURE) {
            CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
            for (int32_t n = 0;; ++n) {
                const int32_t nItemSlot = pCreature->FindItemSlot(name, n);
                // Leaves just the inner loop, so the release of the character below still takes
                // place.
                if (nItemSlot == -1)
                    break;
                CItem* pItem = pCreature->m_equipment.m_items[nItemSlot];
                // A maximum stack of 0 marks an item that does not stack and counts as 1. Stacks
                // of 20 and 5 add up to 25.
                nTotal += pItem->GetMaxStackAmount() != 0 ? pItem->m_usageCount1 : 1;
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    // The sum is kept in 64 bits and capped on return, so a huge total does not turn negative and
    // pass a "less than" trigger.
    return static_cast<int32_t>(std::min<int64_t>(nTotal, std::numeric_limits<int32_t>::max()));
}

// Statistic p1 of the creature against p3 (rolled when dice-coded): p2 1
// at most, 2 at least, anything else equal.
BOOL CGameAIBase::CheckStatAgainstValue(const CScriptTrigger& trigger, CGameObject* creature)
{
    if (creature == nullptr || creature->GetObjectType() != TYPE_CREATURE)
        return FALSE;
    int32_t nValue = trigger.m_int3;
    // Any of the bits 12 to 15 marks the value as a dice code: 18 is compared as it is, while
    // 0x1000 is rolled. The roll happens on each evaluation, so the same trigger can change its
    // answer.
    if ((nValue & 0xF000) != 0)
        nValue = RollDice(nValue);
    const int32_t nStat = StatOf(*static_cast<CGameSprite*>(creature), trigger.m_int1);
    switch (trigger.m_int2) {
    case 1: return nStat <= nValue;
    case 2: return nStat >= nValue;
    default: return nStat == nValue;
    }
}
