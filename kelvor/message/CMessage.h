// message/: the CMessage family, the message queue, the message layer and the
// multiplayer settings.
//
// The game-state messages and the queue that runs them. A change that may
// have to reach the other machines of a session is built as a CMessage and
// handed to the application's one CMessageQueue; the queue runs it at the
// start of the next frame tick, sends it, or both, by its communication kind.
// Everything here runs on the frame-tick thread; the queue has no lock.
//
// Every class of the family sits in this header with its fields, its inline
// constructor and its tag operations; the marshal, unmarshal and run bodies
// are in CMessage<Topic>.cpp beside it. The payload writer and the
// bounds-checked reader shared by all of them are in CMessageWire.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "creature/ccoloreffects.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "resource/DkDataTypes.h"
#include "script/CAIObjectType.h"
#include "script/CCompiledScript.h"
#include "script/CScriptAction.h"

class CGameContainer;
class CKelvorDravek;
class CVtxGame;
class CGameDoor;
class CGameObject;
class CGameSprite;

// The base of the message family. On the wire a message is the three header
// bytes (0xFF, type letter, subtype letter) followed by its payload; every
// value is written field by field, little-endian.
class CMessage {
public:
    static constexpr int16_t NO_COMM_TYPE = -1;
    // The communication kinds: where a message handed to the queue goes.
    static constexpr int16_t COMM_TARGET_LOCAL = 1;  // runs here when its target exists
    static constexpr int16_t COMM_LOCAL = 2;         // runs here
    static constexpr int16_t COMM_NONE = 3;          // neither runs here nor is sent
    static constexpr int16_t COMM_LOCAL_SEND = 4;    // runs here and is sent
    static constexpr int16_t COMM_SEND = 5;          // only sent
    static constexpr uint8_t NO_LETTER = 0xFF;
    static constexpr uint8_t MSG_TYPE = 'C';
    static constexpr char SUBTYPE_LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234:>567890!@#$%^&*()~";
    static constexpr uint32_t HEADER_SIZE = 3;         // payload offset k is frame offset 3 + k
    static constexpr uint32_t OBJECT_REFERENCE_SIZE = 8; // network owner id, remote object id

    // The subtype letter at index i of SUBTYPE_LETTERS.
    static constexpr uint8_t Letter(int i) { return static_cast<uint8_t>(SUBTYPE_LETTERS[i]); }

    CMessage(int32_t callerId, int32_t targetId) : m_targetId(targetId), m_callerId(callerId) {}
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    virtual ~CMessage() = default;                                                 // 0
    // The communication kind 1..5; the base is not meant to be reached.
    virtual int16_t GetCommType();                                                 // 1
    virtual uint8_t GetMsgType();                                                  // 2
    virtual uint8_t GetMsgSubType();                                               // 3
    // A new buffer with the payload (the caller frees it) and its size; size
    // 0 when there is nothing to send.
    virtual void MarshalMessage(uint8_t** data, uint32_t* size)                    // 4
    {
        *data = nullptr;
        *size = 0;
    }
    // Fills the message from a received frame (header bytes included); TRUE
    // when it can be run. Never reads past size.
    virtual BOOL UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/) { return FALSE; } // 5
    // Applies the message to the game state on this machine.
    virtual void Run();                                                            // 6

    // A fresh message of the class that answers the subtype letter (its
    // fields at the receiver's defaults, caller and target -1), ready for
    // UnmarshalMessage; null for a letter no class answers.
    static CMessage* CreateMessage(uint8_t subType);
    // A received frame: builds the message of its subtype, runs it when it
    // reads back, and deletes it. TRUE when it ran. A subtype whose class
    // is of a kind that no machine sends (kinds 1 to 3) is refused unread.
    static BOOL RunReceivedFrame(const uint8_t* data, uint32_t size);

    int32_t m_targetId;   // the object the message acts on; -1 none
    int32_t m_callerId;   // the object on whose behalf it was made; -1 none
};

// ---- Shared payload pieces ---------------------------------------------------

// Builds a payload field by field, little-endian. Object ids are written as
// their network reference (owner id, remote id), looked up through the
// registry's game-thread path; an id that is not here becomes (0, -1).
class CMessageWriter {
public:
    void WriteU8(uint8_t value) { m_bytes.push_back(value); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI16(int16_t value) { WriteU16(static_cast<uint16_t>(value)); }
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteBytes(const void* data, uint32_t size);
    // 16-bit length and the characters, no terminator.
    void WriteText(const CString& text);
    // 8-bit length (0..8) and the characters.
    void WriteResourceName(const CResourceName& name);
    void WriteResourceName(const CString& name);
    // The reference of an object id; FALSE (and the null reference) when
    // the object is not here.
    BOOL WriteReference(int32_t objectId);
    void WriteNullReference();
    // A selector block: 22 + name length bytes.
    void WriteSelector(const CAIObjectType& selector);
    // The parts of a selector block, for the one class that splits it.
    void WriteSelectorHead(const CAIObjectType& selector);
    void WriteSelectorTail(const CAIObjectType& selector);
    // An action block: 92 bytes plus the names and strings.
    void WriteAction(const CScriptAction& action);
    // An item block: 13 + name length bytes (counts as GetUsageCount gives).
    void WriteItem(CItem& item);
    // Hands the payload over as a new buffer the caller frees.
    void Finish(uint8_t** data, uint32_t* size);

    std::vector<uint8_t> m_bytes;
};

// Reads a received frame field by field, little-endian, from payload offset
// 0 (frame offset 3) on. Every read checks the frame's size first: a read
// that would pass the end fails, and so does every read after it.
class CMessageReader {
public:
    // What an object reference names here.
    enum Reference { REFERENCE_KNOWN, REFERENCE_NULL, REFERENCE_UNKNOWN };

    CMessageReader(const uint8_t* frame, uint32_t size);

    BOOL ReadU8(uint8_t& value);
    BOOL ReadU16(uint16_t& value);
    BOOL ReadU32(uint32_t& value);
    BOOL ReadI16(int16_t& value);
    BOOL ReadI32(int32_t& value);
    BOOL ReadBytes(uint8_t* out, uint32_t count);
    // A talk-table reference from another machine: fails unless this
    // machine's talk table can fetch it (a value meaning no string can).
    BOOL ReadStringReference(uint32_t& strRef);
    // 16-bit length (a negative one fails) and exactly that many bytes.
    BOOL ReadText(CString& text);
    // 8-bit length, refused above 8, into a zero-filled name.
    BOOL ReadResourceName(CResourceName& name);
    // The same into text.
    BOOL ReadResourceName(CString& name);
    // An object reference and what it names (the local id, -1 unless known).
    BOOL ReadReference(int32_t& objectId, Reference& kind);
    // The target reference: FALSE when short or when the pair is not known.
    BOOL ReadTarget(int32_t& objectId);
    // The target reference of the classes that take an unknown target as -1.
    BOOL ReadTargetOrNone(int32_t& objectId);
    // A further object reference: null gives -1; an unknown pair fails.
    BOOL ReadObject(int32_t& objectId);
    // A selector block into a fresh default selector, assigned to out; an
    // unknown instance reference that is not null fails.
    BOOL ReadSelector(CAIObjectType& out);
    BOOL ReadSelectorHead(CAIObjectType& out);
    BOOL ReadSelectorTail(CAIObjectType& out);
    // An action block into a default action, assigned to out.
    BOOL ReadAction(CScriptAction& out);
    // An item block: the item rebuilt from its name and state, its fields
    // copied into out.
    BOOL ReadItem(CItem& out);

    uint32_t GetOffset() const { return m_offset; }   // frame offset
    // Bytes of the frame not read yet.
    uint32_t GetRemaining() const { return m_good ? m_size - m_offset : 0; }
    BOOL IsGood() const { return m_good; }

    // The local id of a (owner, remote id) pair through the game's remote
    // object array.
    static Reference MapReference(uint32_t owner, int32_t remoteId, int32_t& objectId);

private:
    BOOL Take(uint32_t count, const uint8_t*& at);

    const uint8_t* m_frame;
    uint32_t m_size;
    uint32_t m_offset;
    BOOL m_good;
};

// Copies an item's name, usage counts, extra value and flags into another
// item (the message's own copy).
void CopyItemState(CItem& to, const CItem& from);

// The exclusive hold a run takes on its target (thread 0, no time-out),
// given back when it goes out of scope.
class CMessageTargetHold {
public:
    explicit CMessageTargetHold(int32_t objectId);
    ~CMessageTargetHold();
    CMessageTargetHold(const CMessageTargetHold&) = delete;
    CMessageTargetHold& operator=(const CMessageTargetHold&) = delete;

    CGameObject* Get() const { return m_pObject; }
    // The object when it is a scriptable one (type code bit 0 set).
    class CGameAIBase* GetAIObject() const;
    // The object when it is a creature.
    CGameSprite* GetCreature() const;

private:
    int32_t m_objectId;
    CGameObject* m_pObject = nullptr;
};

// The active screen when it is a game screen, and the posting of a new
// message (deleted when there is no application).
class CGameScreen* GetActiveGameScreen();
void PostGameMessage(CMessage* message);

// The size-0 marshal of the target-checked classes whose target is not
// here: TRUE when the target exists and its reference was written.
BOOL WriteTargetOrFail(CMessageWriter& writer, int32_t targetId, uint8_t** data, uint32_t* size);
// The payload of the classes that carry the target reference alone (size 0
// when the target is not here).
void MarshalTargetOnly(int32_t targetId, uint8_t** data, uint32_t* size);

// The four inline slots every class overrides: kind, type letter, subtype
// letter. The kind and letter come from the family's constants.
#define MESSAGE_TAGS(kind, letterIndex)                                                        \
    int16_t GetCommType() override { return kind; }                                            \
    uint8_t GetMsgType() override { return MSG_TYPE; }                                         \
    uint8_t GetMsgSubType() override { return Letter(letterIndex); }                           \
    void MarshalMessage(uint8_t** data, uint32_t* size) override;                              \
    BOOL UnmarshalMessage(const uint8_t* data, uint32_t size) override;                        \
    void Run() override;

// Indexes of the letters in SUBTYPE_LETTERS.
enum MessageLetterIndex : int {
    LETTER_A = 0, LETTER_B, LETTER_C, LETTER_D, LETTER_E, LETTER_F, LETTER_G, LETTER_H, LETTER_I,
    LETTER_J, LETTER_K, LETTER_L, LETTER_M, LETTER_N, LETTER_O, LETTER_P, LETTER_Q, LETTER_R,
    LETTER_S, LETTER_T, LETTER_U, LETTER_V, LETTER_W, LETTER_X, LETTER_Y, LETTER_Z,
    LETTER_a, LETTER_b, LETTER_c, LETTER_d, LETTER_e, LETTER_f, LETTER_g, LETTER_h, LETTER_i,
    LETTER_j, LETTER_k, LETTER_l, LETTER_m, LETTER_n, LETTER_o, LETTER_p, LETTER_q, LETTER_r,
    LETTER_s, LETTER_t, LETTER_u, LETTER_v, LETTER_w, LETTER_x, LETTER_y, LETTER_z,
    LETTER_1, LETTER_2, LETTER_3, LETTER_4, LETTER_COLON, LETTER_GREATER, LETTER_5, LETTER_6,
    LETTER_7, LETTER_8, LETTER_9, LETTER_0, LETTER_EXCLAMATION, LETTER_AT, LETTER_HASH,
    LETTER_DOLLAR, LETTER_PERCENT, LETTER_CARET, LETTER_AMPERSAND, LETTER_STAR, LETTER_OPEN,
    LETTER_CLOSE, LETTER_TILDE,
};

// ---- Actions (CMessageActions.cpp) -------------------------------------------

// "A": puts a script action at the head of an object's action list.
class CMessageInsertAction : public CMessage {
public:
    CMessageInsertAction(const CScriptAction& action, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_action(action) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_A)
    CScriptAction m_action;
};

// "F": empties an object's action list.
class CMessageClearActions : public CMessage {
public:
    CMessageClearActions(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_F)
};

// "G": breaks off a creature's current movement-type action.
class CMessageAbortAction : public CMessage {
public:
    CMessageAbortAction(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_G)
};

// "I": an object drops its pending triggers. Nothing builds one; its kind is
// ours (1, like the other target-bound action messages).
class CMessageClearTriggers : public CMessage {
public:
    CMessageClearTriggers(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_I)
};

// "b": appends a script action to an object's action list.
class CMessageAddAction : public CMessage {
public:
    CMessageAddAction(const CScriptAction& action, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_action(action) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_b)
    CScriptAction m_action;
};

// "c": hands a whole script response to an object. The three identifiers
// (chosen position, block and script slot) are taken from the given response.
class CMessageAddResponse : public CMessage {
public:
    CMessageAddResponse(const CScriptResponse& response, int32_t sameResponse, int32_t clearFirst,
                        int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_sameResponse(sameResponse), m_clearFirst(clearFirst)
    {
        m_response = response;
        m_response.m_chosenPosition = response.m_chosenPosition;
        m_response.m_blockNumber = response.m_blockNumber;
        m_response.m_scriptSlot = response.m_scriptSlot;
    }
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_c)
    CScriptResponse m_response;     // weight, the three identifiers, actions
    int32_t m_sameResponse;
    int32_t m_clearFirst;
};

// "a": the number, object, point and value of a projectile launch; has no
// effect where it runs.
class CMessagePointEvent : public CMessage {
public:
    CMessagePointEvent(int16_t n, int32_t objectId, const POINT& point, int32_t value, int32_t callerId,
                       int32_t targetId)
        : CMessage(callerId, targetId), m_number(static_cast<int16_t>(n + 1)), m_objectId(objectId),
          m_point(point), m_value(value) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_a)
    int16_t m_number;
    int32_t m_objectId;
    POINT m_point;
    int32_t m_value;
};

// ---- Effect (CMessageEffect.cpp) ---------------------------------------------

// "B": hands one effect to a target object.
class CMessageAddEffect : public CMessage {
public:
    // Takes the effect over and stamps the caller and target into it.
    CMessageAddEffect(CGameEffect* effect, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_pEffect(effect)
    {
        if (m_pEffect != nullptr) {
            m_pEffect->sourceId = callerId;
            m_pEffect->targetId = targetId;
        }
    }
    // Deletes the effect when the run did not hand it over.
    ~CMessageAddEffect() override { delete m_pEffect; }
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_B)
    CGameEffect* m_pEffect;   // owned while not null
};

// ---- Items and containers (CMessageItems.cpp) --------------------------------

// "C": gives a creature a copy of an item.
class CMessageGiveItem : public CMessage {
public:
    CMessageGiveItem(const CItem& item, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_item(item) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_C)
    CItem m_item;
};

// "M": sets one slot of a container; an item with an empty name empties it.
class CMessageContainerItems : public CMessage {
public:
    // item null: no item.
    CMessageContainerItems(int16_t slot, uint8_t compact, const CItem* item, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_slot(slot), m_compact(compact)
    {
        if (item != nullptr)
            CopyItemState(m_item, *item);
    }
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_M)
    int16_t m_slot;
    uint8_t m_compact;
    CItem m_item;
    BOOL m_received = FALSE;   // read from another machine's frame
};

// "N": the whole item list of a container. Built from a container it holds
// the container's own item pointers; read from a frame it owns the items it
// made until its run hands them to the container.
class CMessageContainerContents : public CMessage {
public:
    // container null: no slots.
    CMessageContainerContents(CGameContainer* container, int32_t callerId, int32_t targetId);
    ~CMessageContainerContents() override;
    MESSAGE_TAGS(COMM_NONE, LETTER_N)
    int16_t m_slotCount = 0;
    CItem** m_items = nullptr;   // m_slotCount pointers, null for an empty slot
    BOOL m_ownsItems = FALSE;    // the items were made by UnmarshalMessage
};

// "O": a container's flags and trap state.
class CMessageContainerStatus : public CMessage {
public:
    CMessageContainerStatus(uint32_t flags, uint16_t trapDetected, uint16_t trapped, int32_t callerId,
                            int32_t targetId)
        : CMessage(callerId, targetId), m_flags(flags), m_trapDetected(trapDetected), m_trapped(trapped) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_O)
    uint32_t m_flags;
    uint16_t m_trapDetected;
    uint16_t m_trapped;
};

// ---- Creature appearance (CMessageAppearance.cpp) ----------------------------

// "D": gives a creature a new animation.
class CMessageSetAnimation : public CMessage {
public:
    CMessageSetAnimation(uint16_t animationId, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_animationId(animationId) {}
    MESSAGE_TAGS(COMM_NONE, LETTER_D)
    uint16_t m_animationId;
};

// "E": turns a creature. Nothing builds one; its kind is ours (1).
class CMessageSetDirection : public CMessage {
public:
    CMessageSetDirection(int16_t direction, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_direction(direction) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_E)
    int16_t m_direction;   // 0..15
};

// "J": one colour range of a creature, or all seven (range -1). Nothing
// builds one; its kind is ours (1).
class CMessageSetColorRange : public CMessage {
public:
    // colors null: all 0.
    CMessageSetColorRange(const uint8_t* colors, int16_t range, int16_t colorValue, int32_t callerId,
                          int32_t targetId)
        : CMessage(callerId, targetId), m_range(range), m_colorValue(colorValue)
    {
        for (int i = 0; i < 7; ++i)
            m_colors[i] = colors != nullptr ? colors[i] : 0;
    }
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_J)
    uint8_t m_colors[7];
    int16_t m_range;
    int16_t m_colorValue;
};

// "K": re-applies a creature's stored colours.
class CMessageRefreshColors : public CMessage {
public:
    CMessageRefreshColors(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_NONE, LETTER_K)
};

// "L": a creature's colour-range and colour-effect lists.
class CMessageSetColors : public CMessage {
public:
    // creature null: both lists empty.
    CMessageSetColors(CGameSprite* creature, int32_t callerId, int32_t targetId);
    MESSAGE_TAGS(COMM_LOCAL, LETTER_L)
    CColorRangeList m_colorRanges;    // owned entries
    CColorEffectList m_colorEffects;  // owned entries
};

// ---- Cut-scene mode and game slots (CMessageCutScene.cpp) --------------------

// "P": enters (non-zero) or leaves (0) cut-scene mode.
class CMessageCutSceneMode : public CMessage {
public:
    CMessageCutSceneMode(uint8_t enter, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_enter(enter) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_P)
    uint8_t m_enter;
};

// "H": deletes one of the game's 100 owned objects. Nothing builds one; its
// kind is ours (2: it names no target).
class CMessageClearGameSlot : public CMessage {
public:
    CMessageClearGameSlot(int16_t index, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_index(index) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_H)
    int16_t m_index;
};

// ---- Creature and door state (CMessageCreatureDoorState.cpp) -----------------

// "S": opens (1) or closes (0) a door on behalf of the caller.
class CMessageSetDoorOpen : public CMessage {
public:
    CMessageSetDoorOpen(uint8_t open, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_open(open) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_S)
    uint8_t m_open;
};

// "T": a door's whole state.
class CMessageDoorStatus : public CMessage {
public:
    // door null: all four values 0.
    CMessageDoorStatus(CGameDoor* door, int32_t callerId, int32_t targetId);
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_T)
    uint32_t m_flags = 0;
    uint16_t m_trapDetected = 0;
    uint16_t m_trapped = 0;
    uint8_t m_open = 0;
};

// "U": drops a creature's walking path.
class CMessageClearPath : public CMessage {
public:
    CMessageClearPath(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_U)
};

// "l": a creature's AI-active and render-active values.
class CMessageSetActive : public CMessage {
public:
    CMessageSetActive(int32_t aiActive, int32_t renderActive, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_aiActive(aiActive), m_renderActive(renderActive) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_l)
    int32_t m_aiActive;
    int32_t m_renderActive;
};

// "m": a creature's update-interval mask.
class CMessageSetUpdateMask : public CMessage {
public:
    CMessageSetUpdateMask(uint8_t mask, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_mask(mask) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_m)
    uint8_t m_mask;
};

// "n": a creature ignores its triggers for a number of AI updates.
class CMessageBlockTriggers : public CMessage {
public:
    CMessageBlockTriggers(int16_t countdown, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_countdown(countdown) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_n)
    int16_t m_countdown;
};

// "(": marks a creature as leaving.
class CMessageSetLeaving : public CMessage {
public:
    CMessageSetLeaving(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_OPEN)
};

// "i": destroys the item in one of a creature's slots.
class CMessageDestroyItem : public CMessage {
public:
    CMessageDestroyItem(int16_t slot, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_slot(slot) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_i)
    int16_t m_slot;
};

// ---- Text and sound (CMessageTextSound.cpp) ----------------------------------

// "Q": a speaker name and a text given as strings.
class CMessageDisplayString : public CMessage {
public:
    CMessageDisplayString(const CString& name, const CString& text, DWORD nameColor, DWORD textColor,
                          int32_t marker, uint8_t flag, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_name(name), m_text(text), m_nameColor(nameColor),
          m_textColor(textColor), m_marker(marker), m_flag(flag) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_Q)
    CString m_name;
    CString m_text;
    DWORD m_nameColor;
    DWORD m_textColor;
    int32_t m_marker;   // -1 none
    uint8_t m_flag;
};

// "R": a speaker name and a text given as talk-table references; -7..-2 as
// the name stand for the creature in character slot 0..5.
class CMessageDisplayText : public CMessage {
public:
    CMessageDisplayText(DWORD nameRef, DWORD textRef, DWORD nameColor, DWORD textColor, int32_t marker,
                        uint8_t flag, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_nameRef(nameRef), m_textRef(textRef), m_nameColor(nameColor),
          m_textColor(textColor), m_marker(marker), m_flag(flag) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_R)
    DWORD m_nameRef;
    DWORD m_textRef;
    DWORD m_nameColor;
    DWORD m_textColor;
    int32_t m_marker;
    uint8_t m_flag;
};

// "h": plays a sound resource at an object on the other machines.
class CMessagePlaySound : public CMessage {
public:
    CMessagePlaySound(const CResourceName& name, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_name(name) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_h)
    CResourceName m_name;
    uint8_t m_channel = 15;
    uint8_t m_positional = 1;
};

// "g": plays an entry of a creature's sound set.
class CMessagePlaySoundSetEntry : public CMessage {
public:
    CMessagePlaySoundSetEntry(uint8_t entry, int32_t firstFlag, int32_t secondFlag, int32_t extra,
                              int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_firstFlag(firstFlag), m_secondFlag(secondFlag), m_entry(entry),
          m_extra(extra) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_g)
    int32_t m_firstFlag;
    int32_t m_secondFlag;
    uint8_t m_entry;
    int32_t m_extra;   // not carried; a received message has -1
};

// ---- Dialogue (CMessageDialog.cpp) -------------------------------------------

// "e": starts a dialogue between the target and another object.
class CMessageStartDialog : public CMessage {
public:
    CMessageStartDialog(const CString& resource, int32_t otherId, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_resource(resource), m_otherId(otherId) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_e)
    CString m_resource;
    int32_t m_otherId;
};

// "V": shows a dialogue state.
class CMessageDialogState : public CMessage {
public:
    CMessageDialogState(int32_t stateIndex, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_stateIndex(stateIndex) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_V)
    int32_t m_stateIndex;
};

// "j": the response a player chose. The text carries the initiator's name and
// the extra value the colour, as the dialogue posts them.
class CMessageDialogResponse : public CMessage {
public:
    CMessageDialogResponse(const CString& text, int32_t stateIndex, int32_t responseIndex, int32_t extra,
                           int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_text(text), m_stateIndex(stateIndex), m_responseIndex(responseIndex),
          m_extra(extra) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_j)
    CString m_text;
    int32_t m_stateIndex;
    int32_t m_responseIndex;
    int32_t m_extra;
};

// "W": puts the other machines' world screen into dialogue mode.
class CMessageEnterDialogMode : public CMessage {
public:
    CMessageEnterDialogMode(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_W)
};

// "Y": ends the dialogue on the other machines.
class CMessageEndDialog : public CMessage {
public:
    CMessageEndDialog(uint8_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_value(value) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_Y)
    uint8_t m_value;
};

// ---- Store, gold and reputation (CMessageStoreGoldReputation.cpp) ------------

// "X": opens a store on the other machines.
class CMessageStartStore : public CMessage {
public:
    CMessageStartStore(const CAIObjectType& owner, const CAIObjectType& customer, const CResourceName& store,
                       int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_owner(owner), m_customer(customer), m_store(store) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_X)
    CAIObjectType m_owner;
    CAIObjectType m_customer;
    CResourceName m_store;
};

// "Z": leaves the store on the other machines.
class CMessageEndStore : public CMessage {
public:
    CMessageEndStore(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_Z)
};

// "f": the party's gold: mode 1 adds the amount, any other mode sets it.
class CMessagePartyGold : public CMessage {
public:
    CMessagePartyGold(int32_t amount, uint8_t mode, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_amount(amount), m_mode(mode) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_f)
    int32_t m_amount;
    uint8_t m_mode;
};

// "k": a reputation change this machine has already made.
class CMessageChangeReputation : public CMessage {
public:
    CMessageChangeReputation(int16_t change, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_change(change) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_k)
    int16_t m_change;
};

// ---- Creature movement and state (CMessageCreatureMove.cpp) ------------------

// "9": a creature stops.
class CMessageStopActions : public CMessage {
public:
    CMessageStopActions(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    // Building it with the creature stops that creature at once.
    CMessageStopActions(CGameSprite* creature, int32_t callerId, int32_t targetId);
    MESSAGE_TAGS(COMM_NONE, LETTER_9)
};

// "x": a creature's walking path.
class CMessageSetPath : public CMessage {
public:
    CMessageSetPath(int32_t startCell, const int32_t* path, int16_t count, int16_t pathIndex, int32_t destX,
                    int32_t destY, int32_t callerId, int32_t targetId);
    ~CMessageSetPath() override { delete[] m_path; }
    MESSAGE_TAGS(COMM_LOCAL, LETTER_x)
    int16_t m_count = 0;
    int32_t* m_path = nullptr;   // m_count search-map cells, owned
    int16_t m_pathIndex = 0;
    int32_t m_destX = 0;
    int32_t m_destY = 0;
    int32_t m_startCell = 0;
    CString m_areaName;
};

// "p": a creature turns towards a point.
class CMessageTurnTowards : public CMessage {
public:
    CMessageTurnTowards(const POINT& point, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_point(point) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_p)
    POINT m_point;
};

// "y": a creature's animation sequence.
class CMessageSetSequence : public CMessage {
public:
    CMessageSetSequence(uint8_t sequence, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_sequence(sequence) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_y)
    uint8_t m_sequence;
};

// "~": the action a creature announces.
class CMessageSetAnnouncedAction : public CMessage {
public:
    CMessageSetAnnouncedAction(int16_t actionId, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_actionId(actionId) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_TILDE)
    int16_t m_actionId;
};

// "0": wakes a waiting member of a group order.
class CMessageGroupSignal : public CMessage {
public:
    CMessageGroupSignal(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_0)
};

// "7": wakes a waiting follower.
class CMessageFollowerSignal : public CMessage {
public:
    CMessageFollowerSignal(int32_t callerId, int32_t targetId) : CMessage(callerId, targetId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_7)
};

// "^": adds (1) or removes (0) a creature as a party viewer of its area.
class CMessageSetViewer : public CMessage {
public:
    CMessageSetViewer(uint8_t on, int32_t callerId, int32_t targetId) : CMessage(callerId, targetId), m_on(on) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_CARET)
    uint8_t m_on;
};

// "&": one of a creature's visual-state overlays.
class CMessageSetVisualState : public CMessage {
public:
    CMessageSetVisualState(uint8_t kind, uint8_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_kind(kind), m_value(value) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_AMPERSAND)
    uint8_t m_kind;
    uint8_t m_value;
};

// "5": one of two fixed effects.
class CMessageApplyStateEffect : public CMessage {
public:
    CMessageApplyStateEffect(uint8_t which, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_which(which) {}
    MESSAGE_TAGS(COMM_NONE, LETTER_5)
    uint8_t m_which;
};

// "6": a creature's full state, when a party enters an area.
class CMessageUpdateCreature : public CMessage {
public:
    // creature null: an empty message for UnmarshalMessage to fill.
    CMessageUpdateCreature(CGameSprite* creature, int32_t callerId, int32_t targetId);
    ~CMessageUpdateCreature() override
    {
        delete[] m_path;
        delete[] m_stateIds;
    }
    MESSAGE_TAGS(COMM_NONE, LETTER_6)
    // TRUE when the message's area is "NO_AREA" or the named one.
    BOOL IsForArea(const CString& areaName) const;

    int32_t* m_path = nullptr;   // owned
    int16_t m_count = 0;
    int16_t m_pathIndex = 0;
    int32_t m_destX = 0;
    int32_t m_destY = 0;
    CString m_areaName;
    int16_t m_sequence = 0;
    int32_t m_posX = 0;
    int32_t m_posY = 0;
    int16_t m_facing = 0;
    uint32_t m_stateFlags = 0;
    int16_t m_hitPoints = 0;
    int16_t m_stats[6] = {};      // maximum hit points first
    int16_t m_stateIdCount = 0;
    int32_t* m_stateIds = nullptr; // owned
    uint8_t m_allegiance = 0;
    uint8_t m_markerAllegiance = 0;
    uint8_t m_value8 = 0;
    double m_speed = 0.0;
    int32_t m_hitPointBonus = 0;
    uint8_t m_lastValue8 = 0;
};

// ---- Creature dialogue, voice and values (CMessageCreatureTalk.cpp) ----------

// "*": a creature's dialogue resource.
class CMessageSetDialogResource : public CMessage {
public:
    CMessageSetDialogResource(const CResourceName& name, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_name(name) {}
    MESSAGE_TAGS(COMM_NONE, LETTER_STAR)
    CResourceName m_name;
};

// "o": a creature's talk-wait countdown and the object it waits for.
class CMessageSetTalkWait : public CMessage {
public:
    CMessageSetTalkWait(int32_t countdown, int32_t objectId, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_countdown(countdown), m_objectId(objectId) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_o)
    int32_t m_countdown;
    int32_t m_objectId;   // -1 none
};

// "w": a creature's talk counter.
class CMessageSetTalkCount : public CMessage {
public:
    CMessageSetTalkCount(int32_t count, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_count(count) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_w)
    int32_t m_count;
};

// "%": a sound-set entry or a named voice line.
class CMessagePlayVoice : public CMessage {
public:
    CMessagePlayVoice(int32_t entry, int32_t callerId, int32_t targetId, const CResourceName& sound)
        : CMessage(callerId, targetId), m_entry(entry), m_sound(sound) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_PERCENT)
    int32_t m_entry;
    CResourceName m_sound;   // does not travel
};

// "s": a party member's reaction value.
class CMessageSetReputation : public CMessage {
public:
    CMessageSetReputation(int16_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_value(value) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_s)
    int16_t m_value;
};

// "$": an object's base value.
class CMessageSetBaseValue : public CMessage {
public:
    CMessageSetBaseValue(int32_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_value(value) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_DOLLAR)
    int32_t m_value;
};

// ---- Inventory (CMessageInventory.cpp) ---------------------------------------

// "4": a creature's 47 item slots. Built from a creature it holds the
// creature's own item pointers; read from a frame it owns the items it made
// until its run hands them on. Its destructor deletes no item it does not own.
class CMessageSetInventory : public CMessage {
public:
    static constexpr int SLOT_COUNT = 47;
    // creature null: an empty record.
    CMessageSetInventory(CGameSprite* creature, int32_t callerId, int32_t targetId);
    ~CMessageSetInventory() override;
    MESSAGE_TAGS(COMM_NONE, LETTER_4)
    CItem* m_items[SLOT_COUNT] = {};
    uint8_t m_selectedWeapon = 10;
    int16_t m_selectedAbility = 0;
    BOOL m_ownsItems = FALSE;
};

// ">": makes an item in a creature's slot.
class CMessageCreateItemInSlot : public CMessage {
public:
    CMessageCreateItemInSlot(int32_t slot, const CString& name, int32_t count1, int32_t count2, int32_t count3,
                             int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_slot(slot), m_name(name), m_count1(count1), m_count2(count2),
          m_count3(count3) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_GREATER)
    int32_t m_slot;
    CString m_name;
    int32_t m_count1;
    int32_t m_count2;
    int32_t m_count3;
};

// ---- Scripts, triggers and variables (CMessageScript.cpp) --------------------

// "1": raises a trigger on an object.
class CMessageAddTrigger : public CMessage {
public:
    CMessageAddTrigger(const CScriptTrigger& trigger, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_trigger(trigger) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_1)
    CScriptTrigger m_trigger;
};

// "v": an object remembers the object of a trigger.
class CMessageRememberTriggerObject : public CMessage {
public:
    CMessageRememberTriggerObject(const CAIObjectType& selector, int16_t triggerId, int32_t callerId,
                                  int32_t targetId)
        : CMessage(callerId, targetId), m_selector(selector), m_triggerId(triggerId) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_v)
    CAIObjectType m_selector;
    int16_t m_triggerId;
};

// "u": a creature remembers an object.
class CMessageRememberObject : public CMessage {
public:
    CMessageRememberObject(const CAIObjectType& selector, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_selector(selector) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_u)
    CAIObjectType m_selector;
};

// "t": an object's script-suspension value.
class CMessageSuspendScripts : public CMessage {
public:
    CMessageSuspendScripts(int32_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_value(value) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_t)
    int32_t m_value;
};

// "r": an object's force-script-pass value.
class CMessageForceScripts : public CMessage {
public:
    CMessageForceScripts(uint8_t value, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_value(value) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_r)
    uint8_t m_value;
};

// "2": a game variable (add flag 1 adds, anything else sets).
class CMessageSetVariable : public CMessage {
public:
    CMessageSetVariable(const CString& scope, const CString& name, int32_t value, uint8_t add, int32_t callerId,
                        int32_t targetId)
        : CMessage(callerId, targetId), m_scope(scope), m_name(name), m_value(value), m_add(add) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_2)
    CString m_scope;
    CString m_name;
    int32_t m_value;
    uint8_t m_add;
};

// ---- Doors, containers, regions and view (CMessageOpenable.cpp) --------------

// "q": an object's highlight countdown.
class CMessageSetHighlightTimer : public CMessage {
public:
    CMessageSetHighlightTimer(uint16_t countdown, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_countdown(countdown) {}
    MESSAGE_TAGS(COMM_SEND, LETTER_q)
    uint16_t m_countdown;
};

// "#": a door's or container's flag word.
class CMessageSetOpenableFlags : public CMessage {
public:
    CMessageSetOpenableFlags(uint32_t flags, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_flags(flags) {}
    MESSAGE_TAGS(COMM_TARGET_LOCAL, LETTER_HASH)
    uint32_t m_flags;
};

// "@": a region's or trap's flag word and trap state.
class CMessageSetTrapState : public CMessage {
public:
    CMessageSetTrapState(uint32_t flags, uint16_t trapDetected, uint16_t trapped, int32_t callerId,
                         int32_t targetId)
        : CMessage(callerId, targetId), m_flags(flags), m_trapDetected(trapDetected), m_trapped(trapped) {}
    MESSAGE_TAGS(COMM_LOCAL_SEND, LETTER_AT)
    uint32_t m_flags;
    uint16_t m_trapDetected;
    uint16_t m_trapped;
};

// "8": moves the view.
class CMessageChangeArea : public CMessage {
public:
    CMessageChangeArea(const CString& areaName, int32_t viewX, int32_t viewY, int32_t scrollX, int32_t scrollY,
                       uint8_t speed, int32_t callerId, int32_t targetId)
        : CMessage(callerId, targetId), m_areaName(areaName), m_viewX(viewX), m_viewY(viewY), m_scrollX(scrollX),
          m_scrollY(scrollY), m_speed(speed) {}
    MESSAGE_TAGS(COMM_LOCAL, LETTER_8)
    CString m_areaName;
    int32_t m_viewX;
    int32_t m_viewY;
    int32_t m_scrollX;
    int32_t m_scrollY;
    uint8_t m_speed;
};

#undef MESSAGE_TAGS

// The queue of messages that run here, in posting order. It owns what it
// holds. It also carries the per-tick session service.
class CMessageQueue {
public:
    CMessageQueue() = default;
    // Deletes every message left, unrun.
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Hands a new message to the queue, which takes it over (except for an
    // unknown kind): 0, 1 (queued only) or -1.
    int16_t AddMessage(CMessage* message, uint8_t queueOnly);
    // Kind 1: queued when its target exists (0), else deleted (-1).
    int16_t QueueLocal(CMessage* message);
    // Kinds 2 to 5: sends it while a session is open and sendAlways is set,
    // queues it when runLocally is set, else deletes it; 0.
    int16_t SendMessage(CMessage* message, uint8_t runLocally, uint8_t sendAlways);
    // Appends the message, or runs and deletes it at once while
    // m_bRunAtOnce is set; 0.
    int16_t Queue(CMessage* message);
    // Runs and deletes every queued message in order, those queued by the
    // runs included (start of each active tick).
    void RunMessages();
    // Deletes every queued message without running it.
    void RemoveAll();
    // The dialogue-token step of the old message layer, after the messages.
    void RunDialogTokenStep();

    // The per-tick network-session service (after the engine's pass, while
    // the application is active).
    void UpdateSession();
    // Whether the transport keeps a message of a reset window: 1 for the
    // queue's persistent letters, 0 for anything else. Takes nothing over.
    BOOL IsPersistentMessage(const BYTE* data, DWORD size);
    // The host's party set-up step and the end of a closed session.
    void UpdateHostSetup(CKelvorDravek* pApp, CVtxGame* pGame);
    void EndClosedSession(CKelvorDravek* pApp, CVtxGame* pGame);

    CTypedPtrList<CPtrList, CMessage*> m_list{10};  // queued messages, owned
    uint8_t m_bLastPartySetupFlag = 0;  // the settings' second session flag at the previous tick
    uint8_t m_bRunAtOnce = 0;           // while set, Queue runs a message at once
};
