// message/: the CMessage family, the message queue, the message layer and the
// multiplayer settings.
//
// The game-state messages and the queue that runs them. A change that may
// have to reach the other machines of a session is built as a CMessage and
// handed to the application's one CMessageQueue; the queue runs it at the
// start of the next frame tick, sends it, or both, by its communication kind.
// Everything here runs on the frame-tick thread; the queue has no lock.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"
#include "win32/Win32.h"

// The base of the message family. On the wire a message is the three header
// bytes (0xFF, type letter, subtype letter) followed by its payload; every
// value is written field by field, little-endian.
class CMessage {
public:
    static constexpr int16_t NO_COMM_TYPE = -1;
    static constexpr uint8_t NO_LETTER = 0xFF;
    static constexpr uint8_t MSG_TYPE = 'C';
    static constexpr char SUBTYPE_LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234:>567890!@#$%^&*()~";
    static constexpr uint32_t HEADER_SIZE = 3;         // payload offset k is frame offset 3 + k
    static constexpr uint32_t OBJECT_REFERENCE_SIZE = 8; // network owner id, remote object id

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
    // when it can be run.
    virtual BOOL UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/) { return FALSE; } // 5
    // Applies the message to the game state on this machine.
    virtual void Run();                                                            // 6

    int32_t m_targetId;   // the object the message acts on; -1 none
    int32_t m_callerId;   // the object on whose behalf it was made; -1 none
};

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

    // The per-tick network-session service (after the engine's pass, while
    // the application is active).
    void UpdateSession();
    // Whether the transport keeps a message of a reset window: 1 for the
    // queue's persistent letters, 0 for anything else. Takes nothing over.
    BOOL IsPersistentMessage(const BYTE* data, DWORD size);

    CTypedPtrList<CPtrList, CMessage*> m_list{10};  // queued messages, owned
    uint8_t m_bLastPartySetupFlag = 0;  // the settings' second session flag at the previous tick
    uint8_t m_bRunAtOnce = 0;           // while set, Queue runs a message at once

    // Stands in for the session service until its own work comes: ticks in
    // which UpdateSession ran.
    int32_t m_nServiceCount = 0;
};
