// What the players of a network session agree on: permissions, ready
// players, the controllers and states of the six character slots, the session
// options and the party's area; with the permission set and the chat buffer.
// The host is the authority; outside a session every change is ignored.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

class CUIControlTextArea;
class CVtxGame;

// One player's eight yes/no permissions (1 allowed, 0 refused).
class CGamePermission {
public:
    // Permission numbers.
    enum Permission : int32_t {
        BUY_AND_SELL = 0,
        AREA_TRANSITION = 1,
        DIALOGUE = 2,
        VIEW_CHARACTERS = 3,
        PAUSING = 4,
        LEADER = 6,              // granting it grants all eight
        MODIFY_CHARACTERS = 7,   // the permission every player has by default
    };
    static constexpr int32_t PERMISSION_COUNT = 8;

    CGamePermission() = default;
    ~CGamePermission() = default;

    // The byte of permission n; n outside 0..7 is an assertion failure.
    uint8_t GetPermission(int32_t n);
    // A number outside 0..7 changes nothing.
    void SetPermission(int32_t n, uint8_t value);
    void SetAllPermissions(uint8_t value);

    uint8_t m_permissions[PERMISSION_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1};
};

// The most recent chat lines (at most 30, oldest first); the buffer owns
// them. m_nLinesAdded goes on growing when old lines are dropped, so a screen
// only remembers that count to know which lines are new.
class CChatBuffer {
public:
    static constexpr int32_t MAX_LINES = 30;

    CChatBuffer() = default;
    ~CChatBuffer();
    CChatBuffer(const CChatBuffer&) = delete;
    CChatBuffer& operator=(const CChatBuffer&) = delete;

    void AddLine(const CString& line);
    void Clear();
    // Appends to the text area the lines added since the caller had shown
    // `shown`; answers the new m_nLinesAdded.
    int32_t UpdateTextDisplay(CUIControlTextArea* area, int32_t shown);

    CTypedPtrList<CPtrList, CString*> m_lines{10};
    int32_t m_nLinesAdded = 0;
};

// One lives inside the game-state object. Used on the frame-tick thread.
class CMultiplayerSettings {
public:
    static constexpr int SLOT_COUNT = 6;                   // player slots and character slots
    static constexpr uint32_t SETTINGS_RECORD_SIZE = 199;

    // Builds the permission sets and the name, then InitializeSettings.
    CMultiplayerSettings();
    ~CMultiplayerSettings() = default;
    CMultiplayerSettings(const CMultiplayerSettings&) = delete;
    CMultiplayerSettings& operator=(const CMultiplayerSettings&) = delete;

    // Readers; they work in and outside a session.
    uint8_t GetPermission(int32_t playerSlot, int32_t index);
    BOOL GetPlayerReady(int32_t playerSlot);
    int32_t GetCharacterControlledByPlayer(int32_t characterSlot);
    uint8_t GetCharacterReady(int32_t characterSlot);
    uint8_t GetCharacterStatus(int32_t characterSlot);
    uint32_t GetMarshalSize() { return SETTINGS_RECORD_SIZE; }
    CString GetAreaName();

    // Reset and the settings record.
    void InitializeSettings();
    void Marshal(uint8_t** data, uint32_t* size);
    // Given the whole message, its three header bytes included. FALSE, with
    // nothing taken, for a record of another size or an area name longer
    // than a resource name.
    BOOL Unmarshal(const uint8_t* data, uint32_t size);
    void SaveControllers(uint32_t playerId);
    void RestoreControllers();

    // Changes.
    void SetPermission(int32_t playerSlot, int32_t index, uint8_t value, BOOL broadcast);
    // The slot gets the default permissions.
    void ResetPlayerPermissions(int32_t playerSlot, BOOL broadcast);
    void SetPlayerReady(uint32_t playerId, BOOL ready, BOOL broadcast);
    void SetCharacterControlledByPlayer(int32_t characterSlot, int32_t playerSlot, BOOL broadcast, BOOL transfer);
    void SetCharacterReady(int32_t characterSlot, BOOL ready, BOOL broadcast);
    void SignalCharacterStatus(int32_t characterSlot, uint8_t signal, BOOL force, BOOL broadcast);
    void SetImportCharacters(uint8_t value);
    void SetRestrictStores(uint8_t value);
    void SetSessionFlagA(uint8_t value, BOOL broadcast);
    void SetSessionFlagB(uint8_t value);
    void SetSessionFlagC(uint8_t value);
    void SetAreaName(const CString& name, int32_t x, int32_t y);
    // A player left the session.
    void RemovePlayer(uint32_t playerId);

private:
    // Empties the game's character slot unless the local player controls it.
    void ClearCharacterUnlessLocal(int32_t characterSlot);
    // The parts of a received record.
    void UnmarshalPlayerRecord(int32_t recordIndex, const uint8_t*& p);
    void UnmarshalCharacterStatus(int32_t characterSlot, uint8_t received);
    void TakeMemoryOptions(CVtxGame& game, uint32_t memoryLevel, uint32_t memoryAccess);

public:

    CGamePermission playerPermissions[SLOT_COUNT];
    CGamePermission defaultPermissions;
    uint32_t readyPlayers[SLOT_COUNT] = {};           // ids of the ready players; 0 a free entry
    uint32_t characterController[SLOT_COUNT] = {};    // per character slot: its player's id
    uint8_t characterReady[SLOT_COUNT] = {};
    uint8_t characterStatus[SLOT_COUNT] = {};         // 0, 1 (every machine holds the creature) or 2
    uint32_t savedControllers[SLOT_COUNT] = {};       // kept while a saved game is loaded
    uint8_t charactersCleared = 0;                // one-shot: empty every character slot
    uint8_t importCharacters = 7;                 // 1, 3 or 7
    uint8_t restrictStores = 1;
    uint8_t acceptNewPlayers = 1;                 // option byte A
    uint8_t optionB = 0;                          // the party set-up flag
    uint8_t optionC = 1;
    int32_t areaX = 0;
    int32_t areaY = 0;
    CString areaName;
    // The dialogue token and the store owner.
    uint32_t dialogueOwner = 0;
    uint32_t dialogueOwnerExtra = 0;
    uint8_t dialogueOwnerActive = 0;
    uint8_t storeOwnerActive = 0;
    uint32_t storeOwner = 0;
    uint8_t joinedFlag = 0;                       // set by the connection screens after joining
};
