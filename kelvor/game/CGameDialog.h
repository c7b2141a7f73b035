// The running dialogue: the states, responses and scripts of one dialogue
// resource between a speaker and the creature it talks to. The world screen
// owns the one instance and updates it every tick.
//
// Dialogue resource (type 1011, little-endian): a 48-byte header ("DLG ",
// "V1.0", state count and offset, transition count and offset, then offset
// and count of the state-trigger, transition-trigger and action tables),
// 16-byte states {text, first transition, transition count, trigger index},
// 32-byte transitions {flags, text, journal, trigger index, action index,
// next dialogue name (8), next state}, and 8-byte text entries {offset,
// length} of the script texts.
//
// Threads: everything runs on the game tick.
#pragma once

#include "resource/DkDataTypes.h"
#include "app/KvResTypes.h"
#include "script/CAIObjectType.h"
#include "script/CCompiledScript.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameDialogTransition;
class CGameArea;
class CGameObject;
class CGameSprite;
class CTalkEntry;
class CUIControlPushButton;
class CUIControlTextArea;
class CZvVtxScreenWorld;

// Where a chosen response leads: a state of a dialogue (possibly another).
class CDialogNextState {
public:
    CResourceName m_dialog;
    int32_t m_state = 0;
};

// The holder of one dialogue resource (type 1011).
class CDialogResourceHolder {
public:
    enum : uint16_t { ResourceType = 1011 };
    CDialogResourceHolder() = default;
    ~CDialogResourceHolder();
    CDialogResourceHolder(const CDialogResourceHolder&) = delete;
    CDialogResourceHolder& operator=(const CDialogResourceHolder&) = delete;

    // Binds the holder to a dialogue of that name.
    void SetResourceName(const CResourceName& cName) { m_resource.SetResourceName(cName); }
    // The data, null when there is none or its signature is not "DLG V1.0".
    const BYTE* Demand();
    // Demands, reads the size and releases: 0 when there is no valid data.
    uint32_t GetDataSize();
    void Release();

    BOOL m_bDemanded = FALSE;
    CTypedResourceHolder<CDlgResource, ResourceType> m_resource;
};

// One response of a state.
class CGameDialogTransition {
public:
    enum : uint32_t {
        FlagHasText = 0x01,
        FlagHasTrigger = 0x02,
        FlagHasAction = 0x04,
        FlagEndsDialog = 0x08,
        FlagHasJournal = 0x10,
    };

    uint32_t m_flags = 0;
    DWORD m_text = 0xFFFFFFFF;
    DWORD m_journal = 0xFFFFFFFF;
    CScriptCondition m_condition;
    CScriptResponse m_response;
    CResourceName m_nextDialog;
    int32_t m_nextState = 0;
    POSITION m_textLine = nullptr;
    int32_t m_onButton = 0;
    BYTE m_number = 255;
    CString m_triggerText;
    BYTE m_triggerUncompiled = 0;
    CString m_actionText;
    BYTE m_actionUncompiled = 0;
    int32_t m_index = 0;

    // Compiles the trigger on first use (a compiled-empty trigger clears
    // flag 0x02 for good); without flag 0x02 the response is always offered.
    BOOL IsTriggerTrue(CGameObject* object);
    // Carries out the chosen response for the speaker: gesture, actions,
    // journal entry. Null when it ends the dialogue (flag 0x08), else where
    // it leads (the caller deletes it).
    CDialogNextState* Execute(CGameObject* speaker);
    // Compile on first use; nothing calls them.
    CScriptCondition& GetCondition();
    CScriptResponse& GetResponse();

private:
    void CompileTrigger();
    void CompileAction();
    // Hands the compiled actions to the speaker (flag 0x04).
    void RunActions(CGameObject* speaker);
};

// One state: the speaker's line and its responses, which it owns.
class CGameDialogState : public CTypedPtrArray<CPtrArray, CGameDialogTransition*> {
public:
    CGameDialogState() = default;
    ~CGameDialogState();
    CGameDialogState(const CGameDialogState&) = delete;
    CGameDialogState& operator=(const CGameDialogState&) = delete;

    DWORD m_text = 0xFFFFFFFF;
    CString m_triggerText;
    int32_t m_triggerUncompiled = 1;
    CScriptCondition m_condition;
    uint32_t m_triggerIndex = 0xFFFFFFFF;
    int32_t m_stateIndex = 0;
    BYTE m_buttonActive = 0;
    POSITION m_textLine = nullptr;

    BYTE m_responseTaken = 0;       // the player chose (or pressed the button)

    // Shows the speaker's line and the responses whose triggers hold in the
    // world screen's dialogue text area and button.
    void Display(CGameObject* speaker, COLORREF initiatorColour);
    // Display, answering 0.
    int32_t Show(CGameObject* speaker, COLORREF initiatorColour);
    // -1: nothing chosen yet (null); -2: the button ended the state (null);
    // else the chosen transition's Execute.
    CDialogNextState* ChooseResponse(CGameObject* speaker, int32_t chosen, COLORREF colour, const CString& name);
    // Removes the offered responses and shows the chosen one as the
    // initiator (name, colour) said it.
    void EchoResponse(int32_t chosen, int32_t colour, const CString& name);
    // The compiled trigger against the object; an empty condition holds.
    BOOL IsTriggerTrue(CGameObject* object);
    // The transition of that index, or null.
    CGameDialogTransition* GetTransition(int32_t index) const;
};

// One line waiting to be shown in the dialogue text area.
class CDialogTextLine {
public:
    CString m_name;
    CString m_text;
    COLORREF m_nameColour = 0;
    COLORREF m_textColour = 0;
    int32_t m_value = -1;
};

// Lines gathered to be shown together; nothing in the game uses it.
class CDialogTextLineList : public CTypedPtrList<CPtrList, CDialogTextLine*> {
public:
    CDialogTextLineList() = default;
    ~CDialogTextLineList() { DeleteAll(); }
    CDialogTextLineList(const CDialogTextLineList&) = delete;
    CDialogTextLineList& operator=(const CDialogTextLineList&) = delete;
    void Add(const CString& name, const CString& text, COLORREF nameColour, COLORREF textColour, int32_t value);
    void DeleteAll();
    // Shows every line through the world screen and deletes them; the
    // display lines of the shown strings added up.
    int32_t ShowAll();
};

class CGameDialog {
public:
    static constexpr uint32_t kHeaderSize = 48;
    static constexpr uint32_t kStateSize = 16;
    static constexpr uint32_t kTransitionSize = 32;
    static constexpr uint32_t kTextEntrySize = 8;

    CGameDialog() = default;
    ~CGameDialog();
    CGameDialog(const CGameDialog&) = delete;
    CGameDialog& operator=(const CGameDialog&) = delete;

    // Loads the dialogue of that name for the two objects; an empty name, a
    // missing resource or one without valid data empties the dialogue.
    void LoadDialog(const CResourceName& cName, int32_t nInitiatorId, int32_t nSpeakerId);
    // Builds the states from the data: the initiator (it must exist) gives
    // its name colour and name. A size of 48 bytes or less is a fatal data
    // error.
    void Parse(const BYTE* pData, uint32_t nSize, int32_t nInitiatorId, int32_t nSpeakerId);
    // Reads the states and transitions of the data into the two arrays
    // (emptied first). A state or transition table outside the data leaves
    // the dialogue empty; a state's transitions outside the transition table
    // are dropped; a text index outside its table, or a text that leaves the
    // data, counts as index -1. FALSE when the dialogue stays empty.
    BOOL ReadTables(const BYTE* pData, uint32_t nSize);
    // Countdown 6, no name, not active, state 0, nothing chosen; deletes the
    // states. The participants stay.
    void Clear();
    // Lists an object as taking part (each id once).
    void AddParticipant(int32_t nId);
    BOOL IsParticipant(int32_t nId) const;
    // Ends the conversation: nothing active or chosen; every participant
    // gets trigger 165 and its dialogue request cleared; participants
    // forgotten.
    void EndDialog();
    // Shows the state of that index spoken by the speaker; FALSE (and state
    // 0) when there is no such state.
    BOOL SetState(int32_t index, CGameObject* speaker);
    // The first state, in trigger order, whose trigger holds for the speaker
    // is queued to be shown; FALSE (and sound-set entry 34 on the speaker)
    // when none holds.
    BOOL FindStartingState(CGameObject* speaker);
    // Once per game tick from the world screen.
    void Update();
    // Finds who answers with the next dialogue and queues its start.
    void LinkDialog(const CResourceName& cNext, CGameObject* speaker);
    // The link speaker while linked, else the speaker, with a game-thread
    // share; the registry's answer.
    BYTE GetCurrentSpeaker(CGameObject** ppObject);
    // Recolours the current state's response lines.
    void SetResponseColor();
    // A line of the named dialogue for the creature (store rumours):
    // the candidate of the counter (random when negative); FALSE when no
    // state holds.
    BOOL PickStateText(const CResourceName& cName, CGameSprite* pCreature, int32_t& nCounter, CTalkEntry& text);
    // Stops a creature for a conversation; nothing calls it.
    void FreezeCreature(int32_t nId);
    // The response colour: 0x212EFF in response-choice mode, else 0xBED7D7.
    static COLORREF GetResponseColour();
    // The state of that index, or null.
    CGameDialogState* GetState(int32_t index) const;

    CResourceName m_resourceName;
    CTypedPtrArray<CPtrArray, CGameDialogState*> m_states;          // owned, file order
    CTypedPtrArray<CPtrArray, CGameDialogState*> m_orderedStates;   // by trigger index
    int32_t m_initiatorId = -1;
    int32_t m_speakerId = -1;
    int32_t m_currentState = 0;
    int32_t m_active = 0;
    int32_t m_chosen = -1;
    COLORREF m_initiatorColor = 0;
    CString m_initiatorName;
    int32_t m_countdown = 6;
    int32_t m_tickCounter = 0;
    DWORD m_linkName = 0xFFFFFFFF;
    int32_t m_linkSpeakerId = -1;
    POINT m_linkPosition = {0, 0};
    CAIObjectType m_linkSelector;
    CResourceName m_linkResourceName;
    int32_t m_linkState = 0;
    CList<int32_t, int32_t> m_participants;
    // While above 0 the world screen's view does not follow its creature.
    int32_t m_viewHoldCount = 0;

private:
    // Searches the area for a speaker with the next dialogue (steps 4, 5).
    CGameObject* FindLinkSpeaker(const CResourceName& cNext, CGameObject* speaker, CGameArea* pArea);
    // Ends a dialogue that sits in dialogue mode without an active state.
    void UpdateCountdown(CZvVtxScreenWorld* pWorld);
    // Inserts a state into the ordered array after every state whose
    // trigger index is not greater.
    void InsertOrdered(CGameDialogState* pState);
};
