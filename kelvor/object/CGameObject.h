// object/: game objects, the scriptable base and its actions, and the area
// objects (doors, containers, regions, ...).
//
// The base of every object that can stand in an area: creatures, doors,
// containers, trigger regions, ambient sounds, spawn points, static
// animations, tiled objects, the item-list object, projectiles and spell
// visuals. The object registry owns it and names it by its id; an area only
// keeps ids in its lists. Runs on the game-tick thread; the drawing side
// reaches an object only through registry shares and Render.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

#include "script/CAIObjectType.h"

class CDisplayMode;
class CGameArea;
class CScriptTrigger;

class CGameObject {
public:
    // Object type codes (GetObjectType). Every scriptable kind is odd.
    static constexpr uint8_t TYPE_OBJECT = 0x00;           // plain object
    static constexpr uint8_t TYPE_AIBASE = 0x01;           // scriptable object
    static constexpr uint8_t TYPE_AMBIENT_SOUND = 0x10;
    static constexpr uint8_t TYPE_CONTAINER = 0x11;
    static constexpr uint8_t TYPE_SPAWN_POINT = 0x20;
    static constexpr uint8_t TYPE_DOOR = 0x21;
    static constexpr uint8_t TYPE_STATIC_ANIMATION = 0x30;
    static constexpr uint8_t TYPE_CREATURE = 0x31;
    static constexpr uint8_t TYPE_ITEM_LIST = 0x40;
    static constexpr uint8_t TYPE_TRIGGER_REGION = 0x41;
    static constexpr uint8_t TYPE_TILED_OBJECT = 0x51;

    // Area lists (m_listType).
    static constexpr uint8_t LIST_SORTED = 0;
    static constexpr uint8_t LIST_BACK = 1;
    static constexpr uint8_t LIST_FRONT = 2;

    // The string reference CanSaveGame answers for a plain object.
    static constexpr DWORD CANNOT_SAVE_STRREF = 34597;

    CGameObject() = default;
    CGameObject(const CGameObject&) = delete;
    CGameObject& operator=(const CGameObject&) = delete;

    virtual ~CGameObject();                                                        // 0
    virtual uint8_t GetObjectType() { return m_objectType; }                      // 1
    virtual void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType); // 2
    virtual void Update() {}                                                       // 3
    virtual CAIObjectType& GetAIType() { return m_typeAI; }                        // 4
    virtual int32_t GetTargetId() { return -1; }                                   // 5
    virtual POINT& GetPosition(POINT& out)                                         // 6
    {
        out = m_pos;
        return out;
    }
    virtual POSITION GetListPosition() { return m_listPosition; }                  // 7
    virtual uint8_t GetListType() { return m_listType; }                           // 8
    virtual BOOL CanSaveGame(DWORD& strRef)                                        // 9
    {
        strRef = CANNOT_SAVE_STRREF;
        return FALSE;
    }
    virtual BOOL SkipTime(int32_t ticks);                                          // 10
    virtual void DebugDump(const CString& /*text*/, BOOL /*flag*/) {}              // 11
    virtual BOOL IsOver(const POINT& /*point*/) { return FALSE; }                  // 12
    virtual BOOL IsInRect(const RECT& /*rect*/) { return FALSE; }                  // 13
    virtual BOOL IsPlaced()                                                        // 14
    {
        return m_pArea != nullptr && m_pos.x >= 0 && m_pos.y >= 0;
    }
    virtual void OnClicked(const POINT& point);                                    // 15
    virtual void OnClickedThrough(const POINT& point);                             // 16
    virtual void RemoveFromArea();                                                 // 17
    virtual void Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) {} // 18
    virtual BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter);             // 19
    virtual void SetAIType(const CAIObjectType& selector, BOOL /*flag*/)           // 20
    {
        m_typeAI = selector;
    }
    virtual void SetCursor(int32_t areaUpdateCount);                               // 21
    // Has no name and no override anywhere in the family.
    virtual void UnusedOperation(int32_t, int32_t, int32_t) {}                     // 22
    virtual void SetListPosition(POSITION position) { m_listPosition = position; } // 23
    virtual int32_t EvaluateStatusTrigger(const CScriptTrigger& /*trigger*/) { return 0; } // 24

    int32_t GetId() const { return m_id; }
    POINT& GetPos() { return m_pos; }
    CGameArea* GetArea() const { return m_pArea; }
    int32_t GetPosZ() const { return m_height; }
    void SetPosZ(int32_t z) { m_height = z; }

    uint8_t m_objectType = TYPE_OBJECT;   // set by each subclass constructor
    POINT m_pos = {-1, -1};               // area pixels; (-1, -1) while in no area
    int32_t m_height = 0;                 // vertical offset in pixels
    CGameArea* m_pArea = nullptr;
    POSITION m_listPosition = nullptr;    // entry in the area list; null until the area applied the addition
    uint8_t m_listType = LIST_SORTED;     // set by AddToArea
    // The object's identity as scripts see it; starts as CAIObjectType::UNSET.
    CAIObjectType m_typeAI{127, 255, 255, 255, 255, 255, 255,
                           static_cast<int32_t>(0x80000000u), 255, 255};
    int32_t m_id = -1;                    // registry id; -1 until registered
    int16_t m_visibleCountdown = 0;       // decreased by subclasses; set by some status triggers
    // Network play: the machine that controls the object and its id there.
    int32_t m_controllingPlayer = 0;
    int32_t m_remoteId = -1;
    // Bits of the tick counter and the id that must agree for a turn.
    uint8_t m_updateMask = 1;
    uint8_t m_reducedPhase = 1;           // turn counter of the subclasses' turn tests
    uint8_t m_reservedByte = 0;
    uint8_t m_flag = 1;                   // cleared by some spell visuals; unread here
};
