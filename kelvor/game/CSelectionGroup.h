// The selection group: the party members (and controlled creatures) the
// player has selected, in party order, and the group orders that turn into
// script actions for each member: walking in formation, following the leader
// in single file, attacking, stopping. One member of the game-state object;
// every operation runs on the game tick (registry thread 0) and takes the
// members one at a time from the object registry.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameSprite;
class CScriptAction;
class CScriptTrigger;
class CSearchBitmap;

// The library's pointer list under a class of the program's own, built with
// a block size. It holds plain pointers, or 32-bit object ids stored in the
// pointer slots.
class CTypedPointerList : public CPtrList {
public:
    explicit CTypedPointerList(int nBlockSize = 10) : CPtrList(nBlockSize) {}
};

class CSelectionGroup {
public:
    // Search-map cells in area pixels.
    static constexpr int32_t CellWidth = 16;
    static constexpr int32_t CellHeight = 12;
    // Formations 1 to 11 have tables; 12 keeps the present offsets; 0 is the
    // single-file follow (and gets formation 1's table where one is asked
    // for).
    static constexpr int32_t FormationTableCount = 11;
    static constexpr int32_t FormationSlots = 6;
    static constexpr int16_t FormationFollow = 0;
    static constexpr int16_t FormationKeepOffsets = 12;
    // Formation offsets in cells, (x, y) per slot: +x to the right of the
    // direction of travel, +y backward; slot 0 is the leader.
    static constexpr int8_t FormationOffsets[FormationTableCount][FormationSlots][2] = {
        {{0, 0}, {5, 0}, {-5, 0}, {0, 5}, {0, 10}, {0, 15}},
        {{0, 0}, {4, 2}, {-4, 2}, {4, 6}, {-4, 6}, {0, 8}},
        {{0, 0}, {4, 0}, {-4, 0}, {8, 0}, {0, 4}, {4, 4}},
        {{0, 0}, {4, 0}, {-4, 0}, {0, 4}, {4, 4}, {-4, 4}},
        {{0, 0}, {0, -4}, {4, -1}, {-4, -1}, {2, 3}, {-2, 3}},
        {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {0, 8}, {4, 8}},
        {{0, 0}, {4, 0}, {-4, 0}, {8, 0}, {-8, 0}, {12, 0}},
        {{0, 0}, {4, 0}, {-1, 4}, {5, 4}, {-2, 8}, {6, 8}},
        {{0, 0}, {2, 4}, {-2, 4}, {-4, 8}, {0, 8}, {4, 8}},
        {{0, 0}, {4, 2}, {0, 4}, {4, 6}, {0, 8}, {4, 10}},
        {{0, 0}, {0, 4}, {0, 8}, {0, 12}, {0, 16}, {0, 20}},
    };
    // Direction per slot (sixteenths of a turn) added to the heading, for
    // formations 1 to 11.
    static constexpr int16_t FormationDirections[FormationTableCount][FormationSlots] = {
        {8, 8, 8, 8, 8, 8},    {8, 10, 6, 14, 2, 0}, {8, 8, 8, 8, 8, 8},   {8, 8, 8, 8, 8, 8},
        {8, 8, 10, 6, 14, 2},  {8, 8, 8, 8, 8, 8},   {8, 8, 8, 8, 8, 8},   {8, 8, 8, 8, 8, 8},
        {8, 8, 8, 8, 8, 8},    {8, 8, 8, 8, 8, 8},   {8, 8, 8, 8, 8, 8},
    };

    CSelectionGroup() = default;
    ~CSelectionGroup() = default;
    CSelectionGroup(const CSelectionGroup&) = delete;
    CSelectionGroup& operator=(const CSelectionGroup&) = delete;

    // ---- Membership ---------------------------------------------------------------------
    // Empties the list; changed = 1.
    void Clear();
    bool IsEmpty();
    // The low byte of the member count.
    uint8_t GetCount();
    // The first member's id, -1 when empty.
    int32_t GetLeaderId();
    // The ids in group order, in a new array the caller frees.
    int32_t* GetMemberIds();
    bool IsMember(int32_t id);
    // Not empty and the first member has a party slot.
    bool IsLeaderPartyMember();
    // Inserts the creature by party order and stores its new list position
    // in it (removing its old element first).
    void AddMember(CGameSprite* pSprite);
    // Removes the creature's element by its stored position and clears it.
    void RemoveMember(CGameSprite* pSprite);
    void RemoveAt(POSITION position);
    // Inserts by party order: party members in slot order, then the others
    // in the order added.
    POSITION InsertSorted(int32_t id);
    // Rebuilds the list in party order, dropping ids that cannot be taken.
    void SortByParty();

    // ---- Orders -------------------------------------------------------------------------
    // Hands the action to every member as insert-action messages; a leader
    // action 139 goes to party slot 0.
    void AddAction(CScriptAction action, BOOL bClearQueue, CScriptAction* pLeaderAction);
    // The group walks to the destination in formation; a face point of
    // (-1, -1) means none.
    void MoveToPoint(const POINT& destination, BOOL bAppend, int16_t formation, const POINT& facePoint);
    // The walk of interaction mode 3 (action 27 with the value).
    void MoveToPointTargeted(const POINT& destination, int16_t formation, const POINT& facePoint, int32_t value);
    // Stores where each member would stand, ordering nothing.
    void SetFormationDestinations(const POINT& destination, int16_t formation, const POINT& facePoint);
    void ClearFormationDestinations();
    void StopMembers();
    void Attack(int32_t targetId);
    // Hands a copy of the trigger to every member.
    void AddTrigger(const CScriptTrigger& trigger);
    // Formation 0: the leader leads, the others follow in single file.
    void FollowLeaderToPoint(const POINT& destination, BOOL bAppend);
    // Gives each follower the leader's path (steps of 32 bits each).
    void FollowLeaderPath(const DWORD* pSteps, int32_t nSteps, const POINT& destination, const POINT& leaderPosition,
                          BOOL bAppend);

    // ---- Formation geometry -------------------------------------------------------------
    // The rotated offsets in thousandths of a cell, one per member (at least
    // six with the flag), in a new array the caller frees.
    POINT* GetFormationPoints(int16_t formation, int16_t heading, BOOL bAtLeastSix);
    // One direction per member, in a new array the caller frees.
    int16_t* GetFormationDirections(int16_t formation, int16_t heading);
    // Rotates the offsets by the heading (degrees) in place.
    void RotatePoints(POINT* pPoints, uint8_t nPoints, int16_t heading);
    // Take every member's footprint off the search map, or put it back.
    void RemoveFootprints(CSearchBitmap* pSearch);
    void AddFootprints(CSearchBitmap* pSearch);
    // The load-state test of move orders (action 23 only): 1 allowed, 0
    // refused.
    int32_t CheckMoveAllowed(CGameSprite* pSprite, const CScriptAction& action);

    // Raised by every change of membership or order; the area's ground
    // click reads it and lowers it.
    int32_t m_changed = 0;
    // Object ids in group order; the first is the leader.
    CTypedPointerList m_memberList{10};
};
