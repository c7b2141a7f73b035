// The object selector: copying and the class queries the rule lookups use.
// Resolution, matching and the text form come with the script language's
// own code.
#include "script/CAIObjectType.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"

#include <cstring>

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

// Null clears all five.
void CAIObjectType::SetSpecialCases(const uint8_t* specialCases)
{
    for (int i = 0; i < SPECIAL_CASE_COUNT; ++i)
        m_specialCases[i] = specialCases != nullptr ? specialCases[i] : 0;
}

uint8_t CAIObjectType::GetSpecialCase(int index) const
{
    return index >= 0 && index < SPECIAL_CASE_COUNT ? m_specialCases[index] : 0;
}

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

BOOL CAIObjectType::IsOfClass(uint8_t cls, BOOL /*gameThread*/) const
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
    // The left class counts again once the new class has passed it.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_instanceId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    BOOL bCounts = FALSE;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const CComputedStats& stats = static_cast<CGameSprite*>(pObject)->GetDerivedStats();
        bCounts = stats.GetClassLevel(m_class, nCurrent) > stats.GetClassLevel(m_class, nPrevious);
    }
    g_pObjectRegistry->ReleaseShareFast(m_instanceId);
    return bCounts;
}
