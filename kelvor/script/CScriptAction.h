// The two plain records of the script language: an action (an id with its
// parameters), as responses, action queues and current actions hold them,
// and a trigger, both the test of a script condition and the event record
// raised to an object. Both are values: copied deeply, owned by their lists.
// Also the list type of triggers.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

#include "script/CAIObjectType.h"

class CGameAIBase;

class CScriptAction {
public:
    // The default action: id 0, empty selectors, zero integers, empty strings.
    CScriptAction() = default;
    // Second object = target; integers 1, 2 and 3.
    CScriptAction(int16_t id, const CAIObjectType& target, int32_t specific, int32_t int2, int32_t int3);
    CScriptAction(int16_t id, const POINT& point, int32_t specific, int32_t int2);
    CScriptAction(int16_t id, const CString& string1, int32_t x, int32_t y, int32_t specific);
    CScriptAction(int16_t id, const CAIObjectType& target, const CString& string1);
    CScriptAction(int16_t id, int32_t specific);
    // Unused by the game.
    CScriptAction(int16_t id, const CAIObjectType& first, const CAIObjectType& second);
    CScriptAction(int16_t id, const CAIObjectType& first, const CAIObjectType& second,
                  const POINT& point, int32_t int1, int32_t int2, int32_t int3);
    CScriptAction(int16_t id, const CString& string1, const CString& string2);
    CScriptAction(const CScriptAction& other) = default;
    CScriptAction& operator=(const CScriptAction& other) = default;
    ~CScriptAction() = default;

    // Reuse in place: each sets the id and clears both strings and the run
    // flags; fields it does not name keep their values.
    void Reset(int16_t id, const POINT& point, int32_t int1, int32_t int2);
    void Reset(int16_t id, int32_t int1);
    void Reset(int16_t id, const CAIObjectType& target, int32_t int1, int32_t int2, int32_t int3);

    BOOL HasId(int16_t id) const;
    // Resolves the three selectors relative to the object that runs the action.
    void ResolveObjects(CGameAIBase* caller);

    // The "AC" block of compiled scripts.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    // Field-by-field comparison; unused by the game.
    bool operator==(const CScriptAction& other) const;
    bool operator!=(const CScriptAction& other) const;

    CAIObjectType& GetSelector2() { return m_selector2; }
    CAIObjectType& GetSelector3() { return m_selector3; }
    int32_t GetInt1() const { return m_int1; }
    int32_t GetInt2() const { return m_int2; }
    int32_t GetInt3() const { return m_int3; }
    CString& GetString1() { return m_string1; }

    int16_t m_id = 0;
    CAIObjectType m_selector1;
    CAIObjectType m_selector2;  // the target in every constructor that takes one object
    CAIObjectType m_selector3;
    int32_t m_int1 = 0;
    int32_t m_int2 = 0;
    int32_t m_int3 = 0;
    CString m_string1;
    CString m_string2;
    POINT m_point = {0, 0};     // area coordinates
    uint32_t m_runFlags = 0;    // the executor's flags while the action is current; not written
};

class CScriptTrigger {
public:
    // Ids with this bit are status triggers, answered by the object itself.
    static constexpr int16_t STATUS_TRIGGER = 0x4000;
    // Bit of m_flags: the trigger is negated.
    static constexpr uint32_t FLAG_NEGATE = 0x1;

    CScriptTrigger(int16_t id, int32_t param1) : m_id(id), m_int1(param1) {}
    CScriptTrigger(int16_t id, const CAIObjectType& object, int32_t param1)
        : m_id(id), m_int1(param1), m_selector(object) {}
    CScriptTrigger(const CScriptTrigger& other) = default;
    CScriptTrigger& operator=(const CScriptTrigger& other) = default;
    ~CScriptTrigger() = default;

    // Called on a raised event trigger with the (resolved) trigger of a
    // script condition.
    BOOL Matches(const CScriptTrigger& pattern) const;
    // The "TR" block of compiled scripts.
    void Write(CFile& file) const;
    void AppendText(CString& text) const;
    void ReadText(CString text);

    CAIObjectType& GetSelector() { return m_selector; }
    int32_t GetInt1() const { return m_int1; }

    int16_t m_id = 0;
    int32_t m_int1 = 0;         // 0 in a script trigger matches any value
    CAIObjectType m_selector;   // the object that caused the event, or the selector it must match
    uint32_t m_flags = 0;
    int32_t m_int2 = 0;
    int32_t m_int3 = 0;
    CString m_string1;
    CString m_string2;
    POINT m_point = {0, 0};
};

// A list of trigger records (a condition's triggers, an object's pending
// triggers); its owner deletes them.
class CScriptTriggerList : public CTypedPtrList<CPtrList, CScriptTrigger*> {
public:
    // Adds to out every trigger of this list that matches the pattern.
    void CollectMatching(CScriptTriggerList& out, const CScriptTrigger& pattern) const;
};
