// script/: script records, IDS lists, compiled scripts, the script compiler
// and the console.
//
// Compiled scripts and the IDS symbol lists. A compiled script is an ordered
// list of condition-response blocks: a condition (triggers that must all
// hold) and a set of weighted responses (lists of actions). Scripts are
// stored as text resources in a marker-delimited form; IDS lists map numbers
// to the symbolic names of triggers, actions and selector values. Every list
// here owns its records, and every copy between them is deep. Used on the
// game-tick thread.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "mfc/Afx.h"

#include "resource/DkDataTypes.h"

#include "script/CScriptAction.h"

class CGameAIBase;

// The program's diagnostic sink: takes a printf-style line and writes nothing.
inline void DebugLog(const char* /*format*/, ...) {}

// One symbol of an IDS list.
class CIdsSymbol {
public:
    int32_t m_id = 0;
    CString m_name;     // may carry a parameter signature from "(" on
};

// An IDS list: the symbols of one IDS resource in file order, optionally
// indexed by id.
class CIdsSymbolList {
public:
    static constexpr uint16_t RESOURCE_TYPE = 1008;

    // An empty list with no resource.
    CIdsSymbolList() = default;
    // Sets the resource and parses it without an index.
    explicit CIdsSymbolList(const CResourceName& name);
    CIdsSymbolList(const CIdsSymbolList&) = delete;
    CIdsSymbolList& operator=(const CIdsSymbolList&) = delete;
    virtual ~CIdsSymbolList();

    void Load(const CResourceName& name, BOOL buildIndex);
    CIdsSymbol* FindByName(const CString& name, BOOL exact) const;
    CIdsSymbol* FindById(int32_t id) const;

    CResourceHolder m_resource{RESOURCE_TYPE};
    CTypedPtrList<CPtrList, CIdsSymbol*> m_symbols;   // owned, in file order
    BOOL m_hasIndex = FALSE;
    // The index by id, kept sparse (ids may be large and far apart): the
    // last symbol of each id; empty when there is none.
    std::unordered_map<int32_t, CIdsSymbol*> m_index;
    int64_t m_indexSize = 0;                          // largest id + 1; 0 without an index
};

// One list of the IDS cache and the resource name it was loaded from.
class CIdsCacheEntry {
public:
    explicit CIdsCacheEntry(const CString& name) : m_symbols(CResourceName(name)), m_name(name) {}

    CIdsSymbolList m_symbols;
    CString m_name;
};

// The game state's cache of IDS lists by resource name.
class CIdsCache {
public:
    CIdsCache() = default;
    CIdsCache(const CIdsCache&) = delete;
    CIdsCache& operator=(const CIdsCache&) = delete;
    ~CIdsCache();

    // The cached list of that name (ignoring case), loaded on first use.
    CIdsSymbolList& Get(const CString& name);
    void Remove(const CString& name);

    CTypedPtrList<CPtrList, CIdsCacheEntry*> m_entries;   // owned
};

// A condition: triggers that must all hold.
class CScriptCondition {
public:
    CScriptCondition() = default;
    ~CScriptCondition();

    void AddTrigger(const CScriptTrigger& trigger);
    void AppendCopies(const CScriptCondition& other);
    BOOL Evaluate(const CScriptTriggerList& pendingTriggers, CGameAIBase* caller);
    // The "CO" block.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    CScriptTriggerList m_triggers;   // owned
};

// A weighted response: a list of actions.
class CScriptResponse {
public:
    CScriptResponse() = default;
    ~CScriptResponse();
    // Deletes the own actions, copies the weight and the other's actions.
    CScriptResponse& operator=(const CScriptResponse& other);

    void AddAction(const CScriptAction& action);
    void AppendActions(const CScriptResponse& other);
    BOOL HasAction(int16_t id) const;
    void RemoveActions(int16_t id);
    // The "RE" block.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    int16_t m_weight = 0;           // share in the random choice
    int16_t m_chosenPosition = 0;   // 1-based position in its set, written when chosen
    int16_t m_blockNumber = 0;      // in an evaluation result: the block it came from
    int16_t m_scriptSlot = 0;       // in an evaluation result: the script slot it came from
    CTypedPtrList<CPtrList, CScriptAction*> m_actions;   // owned
};

// The responses of one block and their total weight.
class CScriptResponseSet {
public:
    CScriptResponseSet() = default;
    ~CScriptResponseSet();
    // Copies the total and appends copies of the other's responses.
    CScriptResponseSet& operator=(const CScriptResponseSet& other);

    void AddResponse(const CScriptResponse& response);
    // A response by weighted chance (the set keeps it), or null.
    CScriptResponse* ChooseResponse();
    // The "RS" block.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    CTypedPtrList<CPtrList, CScriptResponse*> m_responses;   // owned
    int32_t m_totalWeight = 0;   // sum of the weights added through AddResponse
};

// One condition-response block.
class CScriptConditionResponse {
public:
    CScriptConditionResponse() = default;
    // Deletes the responses, then the triggers.
    ~CScriptConditionResponse();

    // The "CR" block.
    void WriteText(CFile& file) const;
    void WriteText(CString& text) const;
    void ReadText(const CString& text);

    CScriptCondition m_condition;
    CScriptResponseSet m_responseSet;
};

// A compiled script, held by a scriptable object's script slot.
class CCompiledScript {
public:
    // Resource types of compiled scripts: the usual one and the variant.
    static constexpr uint16_t RESOURCE_TYPE = 1007;
    static constexpr uint16_t RESOURCE_TYPE_VARIANT = 1017;

    CCompiledScript() = default;
    // Loads the script resource of that name (type 1007).
    explicit CCompiledScript(const CResourceName& name);
    CCompiledScript(const CCompiledScript&) = delete;
    CCompiledScript& operator=(const CCompiledScript&) = delete;
    ~CCompiledScript();

    void LoadFromResource(const CResourceName& name, BOOL variant);
    void LoadFromBuffer(const char* text, int32_t length);
    // False when the file cannot be created or written; nothing is written
    // then.
    BOOL WriteToFile(const CString& fileName) const;
    // The caller owns the new buffer (no terminator; delete[]).
    void WriteToBuffer(BYTE*& buffer, DWORD& length) const;
    // Appends a block holding deep copies of both.
    void AddBlock(const CScriptCondition& condition, const CScriptResponseSet& responseSet);
    // The actions to run now, in a new response the caller deletes.
    CScriptResponse* Evaluate(const CScriptTriggerList& pendingTriggers, CGameAIBase* caller);

    // The whole text form, as both writers write it.
    CString GetText() const;

    CResourceName m_resourceName;
    CTypedPtrList<CPtrList, CScriptConditionResponse*> m_blocks;   // owned, in order

private:
    void DeleteBlocks();
    // Reads the blocks of the text's "SC" block.
    void ParseText(const CString& text);
};
