// The creature's own status triggers, and the two small queries beside them:
// whether a spell is memorised and ready, and whether the weapon in hand may
// be put away. Every other trigger id is the scriptable base's.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdlib>

namespace creaturetriggers {

constexpr int16_t kTriggerSees = 0x401C;
constexpr int16_t kTriggerAlways = 0x4023;
constexpr int16_t kTriggerHasSpell = 0x4031;
constexpr int16_t kTriggerAnySpellReady = 0x4032;
// Compare reads the relation from an id's offset to the first of its family, so equal, greater and
// less must stay consecutive and in that order. The families starting at 0x4059 and 0x406D follow
// the same layout.
constexpr int16_t kTriggerTalkCountEqual = 0x4039;
constexpr int16_t kTriggerTalkCountGreater = 0x403A;
constexpr int16_t kTriggerTalkCountLess = 0x403B;
constexpr int16_t kTriggerUsableWeapon = 0x4058;
constexpr int16_t kTriggerLocalEqual = 0x4059;
constexpr int16_t kTriggerLocalGreater = 0x405A;
constexpr int16_t kTriggerLocalLess = 0x405B;
constexpr int16_t kTriggerIsOfType = 0x4062;
constexpr int16_t kTriggerInWeaponReach = 0x4063;
constexpr int16_t kTriggerLockEqual = 0x406D;
constexpr int16_t kTriggerLockGreater = 0x406E;
constexpr int16_t kTriggerLockLess = 0x406F;
constexpr int16_t kTriggerNearSavedLocation = 0x4076;
constexpr int16_t kTriggerInViewCone = 0x4077;

// The recorded-object slot of the object last seen, and the alert value a
// party member in sight sets.
constexpr int kSightSlot = 8;
constexpr int16_t kAlertWhenSeen = 32;

// Fields of an item ability record.
constexpr uint32_t kOfsType = 0;
// These are byte offsets into the raw record GetAbility returns. The type is read as one byte,
// while range, charges and charge behaviour are 16-bit little-endian values read through ReadLE16.
constexpr uint32_t kOfsRange = 14;
constexpr uint32_t kOfsCharges = 34;
constexpr uint32_t kOfsChargeBehaviour = 36;
constexpr uint8_t kTypeMissile = 2;
constexpr uint8_t kTypeLauncher = 4;
constexpr uint16_t kChargesKeptWhenUsedUp = 3;

// Spell types of the spell resource.
constexpr uint16_t kSpellTypeWizard = 1;
constexpr uint16_t kSpellTypePriest = 2;
// Item flag: the item cannot be put away while in hand.
constexpr uint32_t kItemFlagCursed = 0x10;

BOOL IsPartyMember(int32_t id)
{
    CVtxGame* pGame = Game();
    // With no game running nobody counts as a party member, so callers need no check of their own.
    return pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
}

// Gives back the share that GetShare or a selector's find leaves on an object. Each successful
// find needs exactly one call, on every way out, and only after the last use of the object's
// pointer.
void ReleaseHeld(int32_t id)
{
    g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

// Any id other than first and first + 1 is taken as "less", so callers must pass only ids of the
// family. With first 0x4039, id 0x403B, value 2 and wanted 3, both equality tests fail and 2 < 3
// gives TRUE.
BOOL Compare(int16_t id, int16_t first, int64_t value, int64_t wanted)
{
    if (id == first)
        return value == wanted;
    if (id == first + 1)
        return value > wanted;
    return value < wanted;
}

// The field-of-view test; a cone kind outside 0..8 sees nothing.
BOOL InViewCone(const CGameSprite& self, int16_t nCone, const POINT& to)
{
    if (nCone < 0 || nCone > 8)
        return FALSE;
    // The mask keeps the facing within 0..15, so a direction of 17 wraps round to 1.
    const int16_t nFacing = static_cast<int16_t>(self.m_direction & 15);
    return CVisibility::IsInViewCone(self.m_pos.x, self.m_pos.y, nFacing, nCone, to.x, to.y, FALSE);
}

void RecordSeen(CGameSprite& self, const CAIObjectType& selector)
{
    // The slot is written directly besides posting the message, because Sees compares against it
    // to decide whether a sighting is new.
    self.m_recordedObjects[kSightSlot] = selector;
    PostGameMessage(new CMessageRememberTriggerObject(selector, kTriggerSees, self.GetId(), self.GetId()));
}

// dx² + dy² of the two points' search-map cells.
int64_t SquaredCellDistance(const POINT& a, const POINT& b)
{
    const POINT cellA = PointToSearchCell(a.x, a.y);
    const POINT cellB = PointToSearchCell(b.x, b.y);
    // Widening before the subtraction keeps the squares from overflowing. Cells (10, 4) and (7, 8)
    // give dx 3 and dy -4, so the result is 25, to be compared with a squared range.
    const int64_t dx = static_cast<int64_t>(cellA.x) - cellB.x;
    const int64_t dy = static_cast<int64_t>(cellA.y) - cellB.y;
    return dx * dx + dy * dy;
}

// 0x401C: whether the creature sees an object of the selector. The object
// seen becomes the last-seen object and the other machines are told.
int32_t Sees(CGameSprite& self, const CScriptTrigger& trigger)
{
    // Resolve works on a copy, since the trigger is const and must keep its selector as the script
    // gave it.
    CAIObjectType selector = trigger.m_selector;
    selector.Resolve(&self);
    if (self.m_pArea == nullptr)
        return FALSE;
    CGameArea& area = *self.m_pArea;
    const int16_t nRange = self.GetSightRange();
    // An instance id of -1 means the selector describes a kind of object, so the area is searched
    // for the nearest match. Otherwise it names one object, which is looked up and tested on its
    // own further down.
    if (selector.m_instanceId == -1) {
        // A creature in the sorted list is the centre of the search by its id; one in another list
        // is searched around by its position.
        const int32_t nFound =
            self.m_listType == CGameObject::LIST_SORTED
                ? area.GetNearestObject(self.GetId(), selector, nRange, self.m_sightTerrainTable, FALSE, FALSE, FALSE)
                : area.GetNearestObjectToPoint(self.m_pos, selector, nRange, self.m_sightTerrainTable, FALSE, FALSE,
                                               -1);
        if (nFound == -1)
            return FALSE;
        // The alert is set before the view cone is tested, so a party member returned by the area
        // search raises it even when standing outside the cone.
        if (IsPartyMember(nFound))
            self.m_visibleCountdown = kAlertWhenSeen;
        CGameObject* pFound = nullptr;
        // The search yields only an id, so the object must be taken from the registry before its
        // position can be read. A failed lookup leaves here without a release.
        if (g_pObjectRegistry->GetShare(nFound, CGameObjectRegistry::kGameThread, &pFound, INFINITE) !=
                CGameObjectRegistry::kDone ||
            pFound == nullptr)
            return FALSE;
        // The position is read while the share is held; after the release only the id nFound is
        // used. The cone decides the return value alone, as the slot below is updated whichever
        // way the test goes.
        const BOOL bSees = InViewCone(self, self.m_visionCone, pFound->m_pos);
        ReleaseHeld(nFound);
        if (self.m_recordedObjects[kSightSlot].m_instanceId != nFound) {
            CAIObjectType seen = CAIObjectType::EMPTY;
            seen.m_instanceId = nFound;
            RecordSeen(self, seen);
        }
        return bSees;
    }
    CGameObject* pSeen = selector.FindObject(&self, FALSE);
    if (pSeen == nullptr)
        return FALSE;
    const BOOL bCreature = pSeen->GetObjectType() == CGameObject::TYPE_CREATURE;
    const BOOL bControllable = bCreature && static_cast<CGameSprite*>(pSeen)->IsControllable(0);
    const int64_t nRange64 = nRange;
    // The tests run from the plain distance check to line of sight, area and cone, and stop at the
    // first failure. With a range of 14 the limit is 196, so a squared cell distance of 25 passes.
    const BOOL bSees = SquaredCellDistance(pSeen->m_pos, self.m_pos) <= nRange64 * nRange64 &&
                       area.CheckLOS(pSeen->m_pos, self.m_pos, self.m_sightTerrainTable, bControllable) &&
                       pSeen->m_pArea == self.m_pArea && InViewCone(self, self.m_visionCone, pSeen->m_pos);
    // Seeing the same object again neither posts another message nor renews the countdown; both
    // happen only when the recorded type differs.
    if (bSees && !(self.m_recordedObjects[kSightSlot] == pSeen->GetAIType())) {
        if (IsPartyMember(pSeen->GetId()))
            self.m_visibleCountdown = kAlertWhenSeen;
        RecordSeen(self, pSeen->GetAIType());
    }
    ReleaseHeld(pSeen->GetId());
    return bSees;
}

// The weapon in hand and its selected ability, or nullptr when it cannot be
// used: no item, no ability, a launcher, or charges used up for good.
CItem* UsableWeapon(CGameSprite& self, const BYTE*& pAbility)
{
    CGameSpriteEquipment& equipment = self.m_equipment;
    CItem* pItem = equipment.m_items[equipment.m_selectedWeapon];
    if (pItem == nullptr)
        return nullptr;
    // The out parameter is written even when the weapon is then rejected, and left alone when
    // there is no item, so callers may use it only after a non-null return.
    pAbility = pItem->GetAbility(equipment.m_selectedAbility);
    if (pAbility == nullptr || pAbility[kOfsType] == kTypeLauncher)
        return nullptr;
    // All three conditions must hold to reject the weapon. A record with charge behaviour 3, 10
    // charges and a usage count of 0 is refused, while one whose charges field is 0 passes
    // whatever its count.
    if (platform::ReadLE16(pAbility + kOfsChargeBehaviour) == kChargesKeptWhenUsedUp &&
        platform::ReadLE16(pAbility + kOfsCharges) != 0 && pItem->GetUsageCount(equipment.m_selectedAbility) == 0)
        return nullptr;
    return pItem;
}

// The cell of an area point.
int32_t CellX(const POINT& p)
{
    // A cell is 16 points wide and 12 high, so the point (47, 47) lies in cell (2, 3).
    return p.x / 16;
}
int32_t CellY(const POINT& p)
{
    return p.y / 12;
}

// 0x4063: the selector's creature within the weapon's reach and in sight.
int32_t InWeaponReach(CGameSprite& self, const CScriptTrigger& trigger)
{
    const BYTE* pAbility = nullptr;
    // The weapon and area are checked before the target is looked up, so this exit has no share to
    // give back.
    if (UsableWeapon(self, pAbility) == nullptr || self.m_pArea == nullptr)
        return FALSE;
    CGameObject* pObject = trigger.m_selector.FindObject(&self, FALSE);
    if (pObject == nullptr)
        return FALSE;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        ReleaseHeld(pObject->GetId());
        return FALSE;
    }
    CGameSprite& target = static_cast<CGameSprite&>(*pObject);
    const int64_t dx = CellX(self.m_pos) - CellX(target.m_pos);
    const int64_t dy = CellY(self.m_pos) - CellY(target.m_pos);
    int64_t nDistance = 0;
    int64_t nRange = platform::ReadLE16(pAbility + kOfsRange);
    // Missiles measure the squared straight-line distance, and their range is the larger of the
    // ability's own and that of the first ability of the item GetLauncherItem returns.
    if (pAbility[kOfsType] == kTypeMissile) {
        nDistance = dx * dx + dy * dy;
        if (CItem* pAmmunition = self.GetLauncherItem(pAbility); pAmmunition != nullptr) {
            if (const BYTE* pFirst = pAmmunition->GetAbility(0); pFirst != nullptr)
                nRange = std::max<int64_t>(nRange, platform::ReadLE16(pFirst + kOfsRange));
        }
    } else {
        // Other weapons count the longer axis, so a diagonal neighbour is 1 away, not 2 as a sum
        // of squares would give. Squaring puts it on the same scale as r * r.
        const int64_t d = std::max(std::llabs(dx), std::llabs(dy));
        nDistance = d * d;
    }
    // One cell is added to every range, plus a term for the size of both creatures. With range 1
    // and a size term of 0, r is 2: a target 2 cells off gives 4 >= 4 and is reached, one 3 cells
    // off gives 9 and is not.
    const int64_t r = nRange + 1 +
                      creatureai::GetReachSizeTerm(self.m_animation.GetPersonalSpace(),
                                                   target.m_animation.GetPersonalSpace());
    const BOOL bReach = r * r >= nDistance &&
                        self.m_pArea->CheckLOS(self.m_pos, target.m_pos, self.m_sightTerrainTable,
                                               self.IsControllable(0));
    ReleaseHeld(target.GetId());
    return bReach;
}

// 0x4077: the selector's creature lies in the field of view of the cone kind
// int1.
int32_t InCone(CGameSprite& self, const CScriptTrigger& trigger)
{
    CAIObjectType selector = trigger.m_selector;
    selector.Resolve(&self);
    CGameObject* pObject = selector.FindObjectOfType(&self, CGameObject::TYPE_CREATURE, FALSE);
    if (pObject == nullptr)
        return FALSE;
    // A creature whose type is still UNSET is never reported as seen, but its share is released
    // all the same.
    const BOOL bUnset = pObject->GetAIType() == CAIObjectType::UNSET;
    const BOOL bSeen = !bUnset && InViewCone(self, static_cast<int16_t>(trigger.m_int1), pObject->m_pos);
    ReleaseHeld(pObject->GetId());
    return bSeen;
}

// Null entries are skipped, and an empty list answers FALSE.
BOOL AnyReady(const CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CMemorizedSpell* pSpell = list.GetNext(pos);
        if (pSpell != nullptr && (pSpell->m_flags & CMemorizedSpell::FLAG_READY) != 0)
            return TRUE;
    }
    return FALSE;
}

// Name and ready flag must match on the same entry. A spent copy does not end the scan, so a
// second, ready copy further on is still found.
BOOL ListHoldsReady(const CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const CResourceName& name)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CMemorizedSpell* pSpell = list.GetNext(pos);
        if (pSpell != nullptr && pSpell->m_resRef == name && (pSpell->m_flags & CMemorizedSpell::FLAG_READY) != 0)
            return TRUE;
    }
    return FALSE;
}

} // namespace creaturetriggers

int32_t CGameSprite::EvaluateStatusTrigger(const CScriptTrigger& trigger)
{
    using namespace creaturetriggers;
    const CScriptTrigger copy = trigger;
    switch (copy.m_id) {
    case kTriggerSees:
        return creaturetriggers::Sees(*this, copy);
    case kTriggerAlways:
        return TRUE;
    case kTriggerHasSpell: {
        CResourceName name;
        GetSpellResRef(copy.m_int1, name);
        return HasMemorisedSpell(name);
    }
    case kTriggerAnySpellReady: {
        // Unlike HasMemorisedSpell, this does not consult m_disabledSpellTypes, so a ready spell
        // counts even while its type is disabled.
        for (const auto& list : m_memorizedPriest)
            if (creaturetriggers::AnyReady(list))
                return TRUE;
        for (const auto& list : m_memorizedMage)
            if (creaturetriggers::AnyReady(list))
                return TRUE;
        return creaturetriggers::AnyReady(m_memorizedInnate);
    }
    case kTriggerTalkCountEqual:
    case kTriggerTalkCountGreater:
    case kTriggerTalkCountLess:
        return creaturetriggers::Compare(copy.m_id, kTriggerTalkCountEqual, m_talkCount, copy.m_int1);
    case kTriggerUsableWeapon: {
        const BYTE* pAbility = nullptr;
        return creaturetriggers::UsableWeapon(*this, pAbility) != nullptr;
    }
    case kTriggerLocalEqual:
    case kTriggerLocalGreater:
    case kTriggerLocalLess:
        // int1 comes from the script: only 0..23 name a value.
        if (copy.m_int1 < 0 || copy.m_int1 >= NUM_LOCAL_VALUES)
            return FALSE;
        // Here int1 picks the value and int2 is what it is compared with, whereas the talk count
        // and lock families compare with int1.
        return creaturetriggers::Compare(copy.m_id, kTriggerLocalEqual, m_localValues[copy.m_int1], copy.m_int2);
    case kTriggerIsOfType: {
        CAIObjectType selector = copy.m_selector;
        selector.Resolve(this);
        return GetAIType().MatchSelector(selector, FALSE, FALSE);
    }
    case kTriggerInWeaponReach:
        return creaturetriggers::InWeaponReach(*this, copy);
    case kTriggerLockEqual:
    case kTriggerLockGreater:
    case kTriggerLockLess:
        return creaturetriggers::Compare(copy.m_id, kTriggerLockEqual, m_controlLockCount, copy.m_int1);
    case kTriggerNearSavedLocation: {
        // A zero or negative coordinate counts as no saved location, so the trigger fails whatever
        // the radius.
        if (m_savedLocation.x <= 0 || m_savedLocation.y <= 0)
            return FALSE;
        // This distance is in area points, not cells. Offsets of 30 and 40 with int1 at 50 give
        // 2500 <= 2500, so the edge of the circle is included.
        const int64_t dx = static_cast<int64_t>(m_pos.x) - m_savedLocation.x;
        const int64_t dy = static_cast<int64_t>(m_pos.y) - m_savedLocation.y;
        const int64_t r = copy.m_int1;
        return dx * dx + dy * dy <= r * r;
    }
    case kTriggerInViewCone:
        return creaturetriggers::InCone(*this, copy);
    default:
        return CGameAIBase::EvaluateStatusTrigger(copy);
    }
}

int32_t CGameSprite::HasMemorisedSpell(const CResourceName& name)
{
    using namespace creaturetriggers;
    CSpell spell(name);
    if (spell.m_pResource == nullptr)
        return 0;
    // Level and type are read between Demand and Release and kept in locals, so the list search
    // needs no loaded resource.
    spell.Demand();
    const uint16_t nLevel = spell.GetLevel();
    const uint16_t nType = spell.GetSpellType();
    spell.Release();
    BOOL bReady = FALSE;
    if (nType == kSpellTypeWizard) {
        // The level bounds are tested before the index is formed: level 3 reads list 2, and level
        // 0 would otherwise index before the array.
        bReady = m_derivedStats.m_disabledSpellTypes[0] == 0 && nLevel >= 1 && nLevel <= NUM_MAGE_LEVELS &&
                 creaturetriggers::ListHoldsReady(m_memorizedMage[nLevel - 1], name);
    } else if (nType == kSpellTypePriest) {
        bReady = m_derivedStats.m_disabledSpellTypes[1] == 0 && nLevel >= 1 && nLevel <= NUM_PRIEST_LEVELS &&
                 creaturetriggers::ListHoldsReady(m_memorizedPriest[nLevel - 1], name);
    } else {
        // Every other spell type is sought among the innate spells, a single list, so the level
        // plays no part.
        bReady = m_derivedStats.m_disabledSpellTypes[2] == 0 && creaturetriggers::ListHoldsReady(m_memorizedInnate, name);
    }
    return bReady ? 1 : 0;
}

int32_t CGameSprite::CheckWeaponSwitchable()
{
    CItem* pItem = m_equipment.m_items[m_equipment.m_selectedWeapon];
    if (pItem == nullptr)
        return 1;
    if ((pItem->GetItemFlags() & creaturetriggers::kItemFlagCursed) != 0) {
        // This query also changes state: refusing to put the item away sets bit 0 of its m_flags.
        // An empty slot or an item without the cursed flag answers 1 and changes nothing.
        pItem->m_flags |= 1;
        return 0;
    }
    return 1;
}
