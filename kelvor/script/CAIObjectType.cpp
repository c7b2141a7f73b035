#include "script/CAIObjectType.h"

#include <cstring>

// Copies the classification, the instance id, the special cases, the region
// kind with the values of that kind, and the name.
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
