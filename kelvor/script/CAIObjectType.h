// The object selector: how scripts see a game object, or name a set of them.
// Every game object carries one as its identity; actions, triggers, messages
// and effects carry selectors that designate the objects they act on. A
// selector is a plain value, copied by assignment. Resolution and the object
// searches run on the game-tick thread and take objects from the registry as
// thread 0.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

class CGameAIBase;
class CGameObject;

class CAIObjectType {
public:
    // Region kinds (m_regionKind).
    static constexpr int32_t REGION_NONE = 0;
    static constexpr int32_t REGION_CIRCLE = 1;
    static constexpr int32_t REGION_RECT = 2;

    // Number of special-case slots in a chain.
    static constexpr int SPECIAL_CASE_COUNT = 5;

    // The static selectors: any object; no object (the result of a failed
    // resolution); the identity of a new game object; allegiance 255.
    static const CAIObjectType EMPTY;
    static const CAIObjectType NOTHING;
    static const CAIObjectType UNSET;
    static const CAIObjectType ALLEGIANCE255;

    // The empty selector: every byte 0, not bound, no name.
    CAIObjectType() = default;
    // No special cases, no region, empty name.
    explicit CAIObjectType(uint8_t allegiance, uint8_t general = 0, uint8_t race = 0,
                  uint8_t cls = 0, uint8_t specific = 0, uint8_t gender = 0,
                  uint8_t alignment = 0, int32_t instanceId = -1,
                  uint8_t faction = 0, uint8_t team = 0)
        : m_allegiance(allegiance), m_general(general), m_race(race),
          m_class(cls), m_specific(specific), m_gender(gender),
          m_alignment(alignment), m_faction(faction), m_team(team),
          m_instanceId(instanceId) {}
    // The same with special cases (null: all 0) and a name.
    CAIObjectType(uint8_t allegiance, uint8_t general, uint8_t race,
                  uint8_t cls, uint8_t specific, uint8_t gender,
                  uint8_t alignment, int32_t instanceId,
                  const uint8_t* specialCases, const CString& name,
                  uint8_t faction, uint8_t team);
    CAIObjectType(const CAIObjectType& other) { CopyFields(other); }
    CAIObjectType& operator=(const CAIObjectType& other)
    {
        CopyFields(other);
        return *this;
    }
    ~CAIObjectType() = default;

    // Copies the nine classification bytes, instance id, special cases,
    // region kind with the values of that kind, and the name.
    void CopyFields(const CAIObjectType& other);

    void SetSpecialCases(const uint8_t* specialCases);
    uint8_t GetSpecialCase(int index) const;
    void SetCircle(const POINT& centre);
    void SetRadius(int32_t radius);
    void SetRect(const RECT& rect);
    CString GetName() const;
    uint8_t GetClass() const;

    // Comparison: the nine bytes; the nine bytes and the instance id.
    BOOL IsSameType(const CAIObjectType& other) const;
    bool operator==(const CAIObjectType& other) const;
    // Called on an object's own selector: does the object fit the selector?
    BOOL MatchSelector(const CAIObjectType& selector, BOOL flagA, BOOL flagB) const;
    BOOL IsEnemyOf(const CAIObjectType& other) const;
    CAIObjectType GetEnemySelector() const;
    // The point's y is in search space (area y times 4/3).
    BOOL IsPointInRegion(const POINT& point) const;

    // Resolution and searches relative to the calling object. The found
    // object is held; the caller releases it.
    void Resolve(CGameAIBase* caller);
    CGameObject* FindObject(CGameAIBase* caller, BOOL fallback) const;
    CGameObject* FindObjectOfType(CGameAIBase* caller, uint8_t objectType, BOOL fallback) const;
    CGameObject* FindObjectDeny(CGameAIBase* caller) const;

    // Multi-class objects.
    void GetClassPair(uint8_t& first, uint8_t& second) const;
    BOOL IsOfClass(uint8_t cls, BOOL gameThread) const;

    // Unused by the game: equality that also compares special cases and
    // region, the class-pair split test, and a binary pack and unpack.
    BOOL IsIdentical(const CAIObjectType& other) const;
    BOOL IsClassPair() const;
    void Marshal(BYTE*& data, DWORD& size) const;
    void Unmarshal(const BYTE* data, DWORD size);

    // The "OB" block of compiled scripts.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    CString m_name;            // script name of the designated object; empty = none
    uint8_t m_allegiance = 0;  // 0 = any, for this and the classification bytes below
    uint8_t m_general = 0;
    uint8_t m_race = 0;
    uint8_t m_class = 0;       // single class or a multi-class id 7..18
    uint8_t m_specific = 0;
    uint8_t m_gender = 0;
    uint8_t m_alignment = 0;   // low and high nibble groups
    uint8_t m_faction = 0;
    uint8_t m_team = 0;
    int32_t m_instanceId = -1; // bound object id; -1 = not bound
    uint8_t m_specialCases[SPECIAL_CASE_COUNT] = {}; // applied in order; 0 ends the chain
    int32_t m_regionKind = REGION_NONE;
    int32_t m_circle[3] = {};  // centre x, centre y, radius (search space)
    RECT m_rectangle = {};     // left, top, right, bottom (search space)
};

inline const CAIObjectType CAIObjectType::EMPTY{};
inline const CAIObjectType CAIObjectType::NOTHING{255, 255, 255, 255, 255, 255, 255, -1, 255, 255};
inline const CAIObjectType CAIObjectType::UNSET{127, 255, 255, 255, 255, 255, 255,
                                                static_cast<int32_t>(0x80000000u), 255, 255};
inline const CAIObjectType CAIObjectType::ALLEGIANCE255{255, 0, 0, 0, 0, 0, 0, -1, 0, 0};
