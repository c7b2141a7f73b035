// The object selector: construction and copying, comparison and matching,
// resolution of names and special cases, the searches that turn a selector
// into a held object, the class helpers of multi-class objects and the "OB"
// block of compiled scripts.
#include "script/CAIObjectType.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "screen/CGameScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Object holds of the game-tick thread (the registry's uncounted path).
CGameObject* ShareObject(int32_t id)
{
    CGameObject* object = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShare(id, CGameObjectRegistry::kGameThread, &object, INFINITE) !=
            CGameObjectRegistry::kDone)
        return nullptr;
    return object;
}

void ReleaseObject(int32_t id)
{
    if (g_pObjectRegistry != nullptr && id != -1)
        g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

// The nine classification bytes are equal.
bool SameBytes(const CAIObjectType& a, const CAIObjectType& b)
{
    return a.m_allegiance == b.m_allegiance && a.m_general == b.m_general && a.m_race == b.m_race &&
           a.m_class == b.m_class && a.m_specific == b.m_specific && a.m_gender == b.m_gender &&
           a.m_alignment == b.m_alignment && a.m_faction == b.m_faction && a.m_team == b.m_team;
}

// The inverse of the reader's y conversion into search space (y x 4 / 3,
// truncated toward zero): every stored value that a reading can give is
// written back as the text it was read from.
int32_t SearchToAreaY(int32_t s)
{
    const int64_t magnitude = (3 * std::llabs(int64_t{s}) + 3) / 4;
    return static_cast<int32_t>(s < 0 ? -magnitude : magnitude);
}

int32_t AreaToSearchY(int32_t y)
{
    return static_cast<int32_t>(int64_t{y} * 4 / 3);
}

// Little-endian field writers and a bounded reader for Marshal/Unmarshal.
void PutU32(BYTE*& p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<BYTE>(value >> (8 * i));
}

bool TakeU32(const BYTE*& p, const BYTE* end, uint32_t& value)
{
    if (end - p < 4)
        return false;
    value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    return true;
}

} // namespace

CAIObjectType::CAIObjectType(uint8_t allegiance, uint8_t general, uint8_t race, uint8_t cls, uint8_t specific,
                             uint8_t gender, uint8_t alignment, int32_t instanceId, const uint8_t* specialCases,
                             const CString& name, uint8_t faction, uint8_t team)
    : m_name(name), m_allegiance(allegiance), m_general(general), m_race(race), m_class(cls),
      m_specific(specific), m_gender(gender), m_alignment(alignment), m_faction(faction), m_team(team),
      m_instanceId(instanceId)
{
    SetSpecialCases(specialCases);
}

void CAIObjectType::CopyFields(const CAIObjectType& other)
{
    m_name = other.m_name;
    m_allegiance = other.m_allegiance;
    m_general = other.m_general;
    m_race = other.m_race;
    m_class = other.m_class;
    m_specific = other.m_specific;
    m_gender = other.m_gender;
    m_alignment = other.m_alignment;
    m_faction = other.m_faction;
    m_team = other.m_team;
    m_instanceId = other.m_instanceId;
    std::memcpy(m_specialCases, other.m_specialCases, sizeof(m_specialCases));
    m_regionKind = other.m_regionKind;
    if (m_regionKind == REGION_CIRCLE)
        std::memcpy(m_circle, other.m_circle, sizeof(m_circle));
    else if (m_regionKind == REGION_RECT)
        m_rectangle = other.m_rectangle;
}

uint8_t CAIObjectType::GetClass() const
{
    return m_class;
}

CString CAIObjectType::GetName() const
{
    return m_name;
}

// Null clears all five.
void CAIObjectType::SetSpecialCases(const uint8_t* specialCases)
{
    for (int i = 0; i < SPECIAL_CASE_COUNT; ++i)
        m_specialCases[i] = specialCases != nullptr ? specialCases[i] : 0;
}

uint8_t CAIObjectType::GetSpecialCase(int index) const
{
    if (index < 0 || index >= SPECIAL_CASE_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CAIObjectType special case error.");
        return 0;
    }
    return m_specialCases[index];
}

void CAIObjectType::SetCircle(const POINT& centre)
{
    m_regionKind = REGION_CIRCLE;
    m_circle[0] = centre.x;
    m_circle[1] = centre.y;
    m_circle[2] = 0;
}

void CAIObjectType::SetRadius(int32_t radius)
{
    m_circle[2] = radius;
}

void CAIObjectType::SetRect(const RECT& rect)
{
    m_regionKind = REGION_RECT;
    m_rectangle = rect;
}

BOOL CAIObjectType::IsSameType(const CAIObjectType& other) const
{
    return SameBytes(*this, other);
}

bool CAIObjectType::operator==(const CAIObjectType& other) const
{
    return SameBytes(*this, other) && m_instanceId == other.m_instanceId;
}

BOOL CAIObjectType::MatchSelector(const CAIObjectType& selector, BOOL flagA, BOOL flagB) const
{
    const CAIObjectType& o = *this;
    const CAIObjectType& s = selector;
    if (o == NOTHING)
        return o == s;
    const bool unset = SameBytes(o, UNSET);
    // A blank selector does not pick up objects that still carry the start
    // identity.
    if (s == EMPTY && !flagA && unset)
        return FALSE;
    if (unset && flagB)
        return FALSE;

    if (s.m_allegiance != 0 && s.m_allegiance != o.m_allegiance &&
        !(s.m_allegiance == 30 && o.m_allegiance <= 30) && !(s.m_allegiance == 200 && o.m_allegiance >= 200) &&
        !(s.m_allegiance == 31 && o.m_allegiance > 30) && !(s.m_allegiance == 199 && o.m_allegiance < 200))
        return FALSE;

    const uint8_t CAIObjectType::*const plainFields[] = {
        &CAIObjectType::m_faction, &CAIObjectType::m_team,     &CAIObjectType::m_general, &CAIObjectType::m_race,
        &CAIObjectType::m_class,   &CAIObjectType::m_specific, &CAIObjectType::m_gender,
    };
    for (auto field : plainFields)
        if (s.*field != 0 && s.*field != o.*field)
            return FALSE;

    const uint8_t wanted = s.m_alignment;
    if (wanted != 0 && wanted != o.m_alignment) {
        const bool lowGroup = (wanted == 1 || wanted == 2 || wanted == 3) && (o.m_alignment & 0x0F) == wanted;
        const bool highGroup =
            (wanted == 0x10 || wanted == 0x20 || wanted == 0x30) && (o.m_alignment & 0xF0) == wanted;
        if (!lowGroup && !highGroup)
            return FALSE;
    }

    // A bound selector also fits an object of the same name; an unnamed
    // bound selector therefore fits every unnamed object of these values.
    if (s.m_instanceId != -1 && s.m_instanceId != o.m_instanceId && o.m_name.CompareNoCase(s.m_name) != 0)
        return FALSE;
    return s.m_name.IsEmpty() || o.m_name.CompareNoCase(s.m_name) == 0;
}

BOOL CAIObjectType::IsEnemyOf(const CAIObjectType& other) const
{
    return (m_allegiance <= 30 && other.m_allegiance >= 200) || (m_allegiance >= 200 && other.m_allegiance <= 30);
}

CAIObjectType CAIObjectType::GetEnemySelector() const
{
    CAIObjectType enemy(EMPTY);
    enemy.m_allegiance = m_allegiance < 200 ? 200 : 30;
    return enemy;
}

BOOL CAIObjectType::IsPointInRegion(const POINT& point) const
{
    switch (m_regionKind) {
    case REGION_CIRCLE: {
        if (point.x == m_circle[0] && point.y == m_circle[1])
            return TRUE;
        const int64_t dx = int64_t{point.x} - m_circle[0];
        const int64_t dy = int64_t{point.y} - m_circle[1];
        const int64_t r = m_circle[2];
        return r > 0 && dx * dx + dy * dy <= r * r;
    }
    case REGION_RECT:
        return point.x >= m_rectangle.left && point.x < m_rectangle.right && point.y >= m_rectangle.top &&
               point.y < m_rectangle.bottom;
    default:
        return TRUE;
    }
}

// Resolution ---------------------------------------------------------------

namespace {

// The state of one resolution: the working selector and the object the
// chain currently stands on (held shared as thread 0).
struct CResolveState {
    CAIObjectType work;
    CGameObject* current = nullptr;
    int32_t currentId = -1;

    void Release()
    {
        if (current != nullptr)
            ReleaseObject(currentId);
        current = nullptr;
        currentId = -1;
    }
    bool Take(int32_t id)
    {
        current = ShareObject(id);
        currentId = current != nullptr ? id : -1;
        return current != nullptr;
    }
    void TakeFound(CGameObject* object)
    {
        current = object;
        currentId = object != nullptr ? object->GetId() : -1;
    }
    // The working selector becomes the current object's own selector, bound.
    void BindToCurrent()
    {
        work = current->GetAIType();
        work.m_instanceId = currentId;
    }
};

// The object id of a script name: the area's name table, the game's, then
// the party slots by their selectors' names; -1 when none has it.
int32_t LookUpScriptName(CGameAIBase* caller, const CString& upperName)
{
    CGameArea* area = caller->GetArea();
    if (area != nullptr)
        if (CGameVariable* entry = area->nameTable.FindVariable(upperName))
            return entry->m_intValue;
    CVtxGame* game = Game();
    if (game == nullptr)
        return -1;
    if (CGameVariable* entry = game->m_objectNameTable.FindVariable(upperName))
        return entry->m_intValue;
    for (int16_t slot = 0; slot < 6; ++slot) {
        const int32_t id = game->GetCharacterId(slot);
        CGameObject* member = ShareObject(id);
        if (member == nullptr)
            continue;
        const bool hit = member->GetAIType().m_name.CompareNoCase(upperName) == 0;
        ReleaseObject(id);
        if (hit)
            return id;
    }
    return -1;
}

// The recorded-object slot a special-case kind reads, or -1.
int RecordedSlotOf(uint8_t kind)
{
    switch (kind) {
    case 8: return 2;
    case 9: return 3;
    case 10: return 0;
    case 11: return 4;
    case 13: return 1;
    case 16: return 6;
    case 17: return 7;
    case 18: return 8;
    case 19: return 9;
    case 20: return 10;
    case 29: return 12;
    default: return -1;
    }
}

// The party member a party-form kind designates; -1 for none, -2 when the
// kind is not a party form.
int32_t PartyMemberOf(uint8_t kind)
{
    CVtxGame* game = Game();
    if (kind == 2 || kind == 27 || (kind >= 21 && kind <= 26) || (kind >= 4 && kind <= 7) || kind == 28 ||
        kind == 30) {
        if (game == nullptr)
            return -1;
    } else {
        return -2;
    }
    if (kind == 2 || kind == 27)
        return game->GetCharacterId(0);
    if (kind >= 21 && kind <= 26)
        return game->GetCharacterId(static_cast<int16_t>(kind - 21));
    if (kind >= 4 && kind <= 7)
        return game->PickPartyMemberForScript(static_cast<int16_t>(kind - 3));
    if (kind == 28)
        return game->PickPartyMemberForScript(5);
    // 30: the member selected on the active screen.
    CGameScreen* screen = CurrentGameScreen();
    if (screen == nullptr)
        return -1;
    return game->GetCharacterId(static_cast<int16_t>(screen->GetSelectedMember()));
}

// Applies one special-case kind; false when the resolution fails.
bool ApplyKind(CResolveState& state, uint8_t kind, CGameAIBase* caller)
{
    if (kind == 1) {
        state.work = caller->GetAIType();
        state.work.m_instanceId = caller->GetId();
        return true;
    }
    const int32_t partyId = PartyMemberOf(kind);
    if (partyId != -2) {
        if (partyId == -1)
            return false;
        state.work = CAIObjectType::EMPTY;
        state.work.m_instanceId = partyId;
        state.Release();
        state.TakeFound(state.work.FindObjectOfType(caller, CGameObject::TYPE_AIBASE, FALSE));
        if (state.current == nullptr)
            return false;
        state.BindToCurrent();
        return true;
    }
    const int slot = RecordedSlotOf(kind);
    if (slot >= 0) {
        // Only scriptable objects record objects; any other current object
        // (a named plain object) has nothing to follow.
        if ((state.current->GetObjectType() & CGameObject::TYPE_AIBASE) == 0)
            return false;
        state.work = static_cast<CGameAIBase*>(state.current)->m_recordedObjects[slot];
        state.Release();
        state.TakeFound(state.work.FindObjectOfType(caller, CGameObject::TYPE_AIBASE, FALSE));
        if (state.current == nullptr)
            return false;
        state.BindToCurrent();
        return true;
    }
    if (kind == 12) {
        const uint8_t allegiance = state.work.m_allegiance;
        if (allegiance > 30 && allegiance < 200) {
            state.Release();
            return false;
        }
        state.work = CAIObjectType::EMPTY;
        state.work.m_allegiance = allegiance <= 30 ? 200 : 30;
        state.Release();
        state.TakeFound(state.work.FindObjectOfType(caller, CGameObject::TYPE_AIBASE, TRUE));
        if (state.current == nullptr)
            return false;
        state.BindToCurrent();
        return true;
    }
    // 3, 14, 15 and every kind above 30: the caller's own selector.
    state.work = caller->GetAIType();
    return true;
}

} // namespace

void CAIObjectType::Resolve(CGameAIBase* caller)
{
    CResolveState state;
    bool named = false;
    auto fail = [this, &state]() {
        state.Release();
        CopyFields(NOTHING);
    };

    if (!m_name.IsEmpty() && m_instanceId == -1) {
        CString upper = m_name;
        upper.MakeUpper();
        const int32_t id = LookUpScriptName(caller, upper);
        if (id == -1 || !state.Take(id))
            return fail();
        state.work = state.current->GetAIType();
        state.work.m_name = upper;
        named = true;
    }
    if (m_specialCases[0] == 0) {
        if (named)
            CopyFields(state.work);
        state.Release();
        return;
    }
    if (!named && !state.Take(caller->GetId()))
        return fail();
    if (m_instanceId >= 0) {
        state.Release();
        return;   // a bound selector ignores its special cases
    }

    state.work = *this;
    state.work.m_instanceId = caller->GetId();
    state.work.SetSpecialCases(nullptr);
    for (int i = 0; i < SPECIAL_CASE_COUNT; ++i) {
        if (state.current == nullptr)
            return fail();
        const uint8_t kind = m_specialCases[i];
        if (kind == 0)
            break;
        if (!ApplyKind(state, kind, caller))
            return fail();
    }
    CopyFields(state.work);
    state.Release();
}

// Searches -----------------------------------------------------------------

namespace {

int16_t AsRange(int64_t value)
{
    return static_cast<int16_t>(value);
}

// The point search of a selector with a region: a circle searches around
// its centre within its radius; a rectangle, clamped to the area, around its
// centre within its width plus its height. The region's y values are in
// search space and go back to area rows here.
void RegionSearchPoint(const CAIObjectType& selector, CGameArea& area, POINT& point, int16_t& range)
{
    if (selector.m_regionKind == CAIObjectType::REGION_CIRCLE) {
        point = {selector.m_circle[0], static_cast<int32_t>(int64_t{selector.m_circle[1]} * 3 / 4)};
        range = AsRange(selector.m_circle[2]);
        return;
    }
    const int32_t width = area.viewport.worldWidth;
    const int32_t height = area.viewport.worldHeight;
    RECT r = selector.m_rectangle;
    r.left = std::clamp<LONG>(r.left, 0, width);
    r.top = std::clamp<LONG>(r.top, 0, height);
    r.right = std::min<LONG>(std::max<LONG>(std::max<LONG>(r.right, 0), r.left + 1), width);
    r.bottom = std::min<LONG>(std::max<LONG>(std::max<LONG>(r.bottom, 0), r.top + 1), height);
    r.top = static_cast<LONG>(int64_t{r.top} * 3 / 4);
    r.bottom = static_cast<LONG>(int64_t{r.bottom} * 3 / 4);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    point = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    range = AsRange(int64_t{r.right} - r.left + (int64_t{r.bottom} - r.top));
}

// The id of the object an unbound selector designates for a caller in an
// area, or -1: the nearest match the caller can see when it stands in the
// sorted list and the selector has no region, else the nearest match to a
// point (the caller's, or the region's). With the fallback, a miss tries
// the back list around the caller.
int32_t SearchArea(const CAIObjectType& selector, CGameAIBase* caller, BOOL fallback)
{
    CGameArea& area = *caller->GetArea();
    POINT position;
    caller->GetPosition(position);
    const int16_t sight = caller->GetSightRange();
    const uint8_t* terrain = caller->GetTerrainTable();
    int32_t id = -1;
    if (caller->GetListType() == CGameObject::LIST_SORTED && selector.m_regionKind == CAIObjectType::REGION_NONE) {
        id = area.GetNearestObject(caller->GetId(), selector, sight, terrain, TRUE, FALSE, FALSE);
    } else {
        POINT point = position;
        int16_t range = sight;
        if (selector.m_regionKind != CAIObjectType::REGION_NONE)
            RegionSearchPoint(selector, area, point, range);
        id = area.GetNearestObjectToPoint(point, selector, range, terrain, FALSE, FALSE, -1);
    }
    if (id == -1 && fallback) {
        CPtrList ids;
        area.GetAllInRangeBackList(position, selector, sight, terrain, ids, TRUE, FALSE, FALSE);
        if (!ids.IsEmpty())
            id = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetHead()));
    }
    return id;
}

// The search of the exclusive find: no region and no fallback; a caller
// outside the sorted list searches around itself with the sight test.
int32_t SearchAreaForDeny(const CAIObjectType& selector, CGameAIBase* caller)
{
    CGameArea& area = *caller->GetArea();
    const int16_t sight = caller->GetSightRange();
    const uint8_t* terrain = caller->GetTerrainTable();
    if (caller->GetListType() == CGameObject::LIST_SORTED)
        return area.GetNearestObject(caller->GetId(), selector, sight, terrain, TRUE, FALSE, FALSE);
    POINT position;
    caller->GetPosition(position);
    return area.GetNearestObjectToPoint(position, selector, sight, terrain, TRUE, FALSE, -1);
}

} // namespace

CGameObject* CAIObjectType::FindObject(CGameAIBase* caller, BOOL fallback) const
{
    if (*this == NOTHING)
        return nullptr;
    int32_t id = m_instanceId;
    if (id < 0) {
        if (caller->GetArea() == nullptr)
            return nullptr;
        id = SearchArea(*this, caller, fallback);
    }
    CGameObject* object = ShareObject(id);
    if (object == nullptr)
        return nullptr;
    if (!object->GetAIType().MatchSelector(*this, FALSE, FALSE)) {
        ReleaseObject(id);
        return nullptr;
    }
    return object;
}

CGameObject* CAIObjectType::FindObjectOfType(CGameAIBase* caller, uint8_t objectType, BOOL fallback) const
{
    CGameObject* object = FindObject(caller, fallback);
    if (object == nullptr)
        return nullptr;
    const uint8_t type = object->GetObjectType();
    const bool fits = objectType == CGameObject::TYPE_OBJECT ||
                      (objectType == CGameObject::TYPE_AIBASE ? (type & 1) != 0 : type == objectType);
    if (!fits) {
        ReleaseObject(object->GetId());
        return nullptr;
    }
    return object;
}

CGameObject* CAIObjectType::FindObjectDeny(CGameAIBase* caller) const
{
    if (*this == NOTHING || g_pObjectRegistry == nullptr)
        return nullptr;
    int32_t id = m_instanceId;
    if (id < 0) {
        if (caller->GetArea() == nullptr)
            return nullptr;
        id = SearchAreaForDeny(*this, caller);
    }
    CGameObject* object = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &object, INFINITE) !=
        CGameObjectRegistry::kDone)
        return nullptr;
    if (!object->GetAIType().MatchSelector(*this, FALSE, FALSE)) {
        g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
        return nullptr;
    }
    return object;
}

// Classes ------------------------------------------------------------------

namespace {

// One dual-class split: a class combination, the flag bit of the class the
// creature left, and the resulting pair (class taken up, class left).
struct CDualClassSplit {
    uint8_t classId;
    uint32_t flag;
    uint8_t current;
    uint8_t previous;
};

constexpr CDualClassSplit DualClassSplits[] = {
    {7, 0x8, 1, 2},    {7, 0x10, 2, 1},  {8, 0x8, 3, 2},   {8, 0x20, 2, 3},   {9, 0x8, 4, 2},
    {9, 0x40, 2, 4},   {13, 0x10, 4, 1}, {13, 0x40, 1, 4}, {14, 0x20, 1, 3},  {14, 0x10, 3, 1},
    {15, 0x20, 4, 3},  {15, 0x40, 3, 4}, {16, 0x8, 11, 2}, {16, 0x80, 2, 11}, {18, 0x20, 12, 3},
    {18, 0x100, 3, 12},
};

// The creature file's flag word, where the dual-class bits live.
uint32_t CreatureFlags(const CGameSprite& sprite)
{
    const uint8_t* p = sprite.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

void CAIObjectType::GetClassPair(uint8_t& first, uint8_t& second) const
{
    first = m_class;
    second = m_class;
    if (m_instanceId == -1 || g_pObjectRegistry == nullptr)
        return;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_instanceId, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const uint32_t nFlags = CreatureFlags(*static_cast<CGameSprite*>(pObject));
        for (const CDualClassSplit& split : DualClassSplits) {
            if (split.classId == m_class && (nFlags & split.flag) != 0) {
                first = split.current;
                second = split.previous;
                break;
            }
        }
    }
    g_pObjectRegistry->ReleaseShareFast(m_instanceId);
}

BOOL CAIObjectType::IsOfClass(uint8_t cls, BOOL gameThread) const
{
    uint8_t nCurrent = 0;
    uint8_t nPrevious = 0;
    GetClassPair(nCurrent, nPrevious);
    if (nCurrent == nPrevious) {
        for (const uint8_t* p = GetClassComponents(m_class); *p != 0; ++p)
            if (*p == cls)
                return TRUE;
        return FALSE;
    }
    if (cls == nCurrent)
        return TRUE;
    if (cls != nPrevious)
        return FALSE;
    // The left class counts again once the new class has passed it. The
    // drawing side takes the object as thread 1.
    const BYTE thread = gameThread ? CGameObjectRegistry::kGameThread : CGameObjectRegistry::kDrawThread;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareWait(m_instanceId, thread, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    BOOL bCounts = FALSE;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const CComputedStats& stats = static_cast<CGameSprite*>(pObject)->GetDerivedStats();
        bCounts = stats.GetClassLevel(m_class, nCurrent) > stats.GetClassLevel(m_class, nPrevious);
    }
    g_pObjectRegistry->ReleaseShare(m_instanceId, thread, INFINITE);
    return bCounts;
}

BOOL CAIObjectType::IsClassPair() const
{
    for (const CDualClassSplit& split : DualClassSplits)
        if (split.classId == m_class)
            return TRUE;
    return FALSE;
}

// Unused by the game ---------------------------------------------------------

BOOL CAIObjectType::IsIdentical(const CAIObjectType& other) const
{
    if (!(*this == other) || std::memcmp(m_specialCases, other.m_specialCases, sizeof(m_specialCases)) != 0 ||
        m_regionKind != other.m_regionKind)
        return FALSE;
    if (m_regionKind == REGION_CIRCLE)
        return std::memcmp(m_circle, other.m_circle, sizeof(m_circle)) == 0;
    if (m_regionKind == REGION_RECT)
        return m_rectangle.left == other.m_rectangle.left && m_rectangle.top == other.m_rectangle.top &&
               m_rectangle.right == other.m_rectangle.right && m_rectangle.bottom == other.m_rectangle.bottom;
    return TRUE;
}

// Name length (32 bits), the name, the nine bytes, instance id, the five
// special cases, region kind, circle and rectangle (32 bits each), all
// little-endian. The caller deletes the buffer (delete[]).
void CAIObjectType::Marshal(BYTE*& data, DWORD& size) const
{
    const uint32_t nameLength = static_cast<uint32_t>(m_name.GetLength());
    size = 4 + nameLength + 9 + 4 + SPECIAL_CASE_COUNT + 4 + 3 * 4 + 4 * 4;
    data = new BYTE[size];
    BYTE* p = data;
    PutU32(p, nameLength);
    std::memcpy(p, static_cast<LPCSTR>(m_name), nameLength);
    p += nameLength;
    for (uint8_t value : {m_allegiance, m_faction, m_team, m_general, m_race, m_class, m_specific, m_gender,
                          m_alignment})
        *p++ = value;
    PutU32(p, static_cast<uint32_t>(m_instanceId));
    std::memcpy(p, m_specialCases, SPECIAL_CASE_COUNT);
    p += SPECIAL_CASE_COUNT;
    PutU32(p, static_cast<uint32_t>(m_regionKind));
    for (int32_t value : m_circle)
        PutU32(p, static_cast<uint32_t>(value));
    for (int32_t value : {m_rectangle.left, m_rectangle.top, m_rectangle.right, m_rectangle.bottom})
        PutU32(p, static_cast<uint32_t>(value));
}

// A buffer too short for what its name length promises leaves the selector
// unchanged.
void CAIObjectType::Unmarshal(const BYTE* data, DWORD size)
{
    const BYTE* p = data;
    const BYTE* end = data + size;
    uint32_t nameLength = 0;
    if (data == nullptr || !TakeU32(p, end, nameLength) ||
        static_cast<uint64_t>(end - p) < uint64_t{nameLength} + 9 + 4 + SPECIAL_CASE_COUNT + 4 + 7 * 4)
        return;
    m_name = CString(reinterpret_cast<LPCSTR>(p), static_cast<int>(nameLength));
    p += nameLength;
    for (uint8_t* field : {&m_allegiance, &m_faction, &m_team, &m_general, &m_race, &m_class, &m_specific,
                           &m_gender, &m_alignment})
        *field = *p++;
    uint32_t value = 0;
    TakeU32(p, end, value);
    m_instanceId = static_cast<int32_t>(value);
    std::memcpy(m_specialCases, p, SPECIAL_CASE_COUNT);
    p += SPECIAL_CASE_COUNT;
    TakeU32(p, end, value);
    m_regionKind = static_cast<int32_t>(value);
    for (int32_t& field : m_circle) {
        TakeU32(p, end, value);
        field = static_cast<int32_t>(value);
    }
    for (LONG* field : {&m_rectangle.left, &m_rectangle.top, &m_rectangle.right, &m_rectangle.bottom}) {
        TakeU32(p, end, value);
        *field = static_cast<LONG>(static_cast<int32_t>(value));
    }
}

// Text form ----------------------------------------------------------------

void CAIObjectType::WriteText(CString& text) const
{
    int32_t bracket[4] = {-1, -1, -1, -1};
    if (m_regionKind == REGION_RECT) {
        bracket[0] = m_rectangle.left;
        bracket[1] = SearchToAreaY(m_rectangle.top);
        bracket[2] = m_rectangle.right;
        bracket[3] = SearchToAreaY(m_rectangle.bottom);
    } else if (m_regionKind == REGION_CIRCLE) {
        bracket[0] = m_circle[0];
        bracket[1] = SearchToAreaY(m_circle[1]);
        bracket[2] = m_circle[2];
    }
    char numbers[160];
    std::snprintf(numbers, sizeof(numbers), "OB\n%d %d %d %d %d %d %d %d %d %d %d %d %d %d [%d.%d.%d.%d] \"",
                  m_allegiance, m_faction, m_team, m_general, m_race, m_class, m_specific, m_gender, m_alignment,
                  m_specialCases[0], m_specialCases[1], m_specialCases[2], m_specialCases[3], m_specialCases[4],
                  bracket[0], bracket[1], bracket[2], bracket[3]);
    text += numbers;
    text += m_name;
    text += "\"OB\n";
}

void CAIObjectType::WriteText(CFile& file) const
{
    CString text;
    WriteText(text);
    file.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
}

void CAIObjectType::ReadText(const CString& text)
{
    // Numbers the scan does not reach are 0; bracket values it does not
    // reach are -1. Each number is scanned in 64 bits and keeps its low 8.
    long long numbers[14] = {};
    int bracket[4] = {-1, -1, -1, -1};
    std::sscanf(static_cast<LPCSTR>(text),
                "%lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld [%d.%d.%d.%d]", &numbers[0],
                &numbers[1], &numbers[2], &numbers[3], &numbers[4], &numbers[5], &numbers[6], &numbers[7],
                &numbers[8], &numbers[9], &numbers[10], &numbers[11], &numbers[12], &numbers[13], &bracket[0],
                &bracket[1], &bracket[2], &bracket[3]);
    uint8_t* const fields[] = {&m_allegiance, &m_faction, &m_team, &m_general, &m_race,
                               &m_class,      &m_specific, &m_gender, &m_alignment};
    for (int i = 0; i < 9; ++i)
        *fields[i] = static_cast<uint8_t>(numbers[i]);
    for (int i = 0; i < SPECIAL_CASE_COUNT; ++i)
        m_specialCases[i] = static_cast<uint8_t>(numbers[9 + i]);

    if (bracket[3] >= 0) {
        RECT rect = {bracket[0], AreaToSearchY(bracket[1]), bracket[2], AreaToSearchY(bracket[3])};
        if (rect.left > rect.right)
            std::swap(rect.left, rect.right);
        if (rect.top > rect.bottom)
            std::swap(rect.top, rect.bottom);
        SetRect(rect);
    } else if (bracket[0] < 0 || bracket[1] < 0) {
        m_regionKind = REGION_NONE;
    } else {
        SetCircle(POINT{bracket[0], AreaToSearchY(bracket[1])});
        SetRadius(bracket[2]);
    }

    const int quote = text.Find('"');
    if (quote >= 0) {
        const int close = text.Find('"', quote + 1);
        const CString name = close >= 0 ? text.Mid(quote + 1, close - quote - 1) : text.Mid(quote + 1);
        if (!name.IsEmpty())
            m_name = name;
    }
    m_instanceId = -1;
}
