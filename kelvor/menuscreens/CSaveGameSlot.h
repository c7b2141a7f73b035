// The saved-game slot list that the load and save screens show: one record
// per save folder (its names, the time played, the area and its pictures),
// the scan that builds the list from the save folders, the filling of the
// four visible rows of a screen's panel 0, the drawing of a slot's pictures
// and the scrolling.
//
// Both screens keep one CSaveGameSlotList. The save screen makes its list
// with a trailing empty slot (a record without a folder, where a new save
// goes) and the caption that slot shows; the load screen lists only saves.
//
// Threads: the scan, the row filling and the scrolling run on the timer
// thread, the drawing on the main thread. A screen that changes its list
// while it may be drawn holds its CUIManager lock (m_critSect) around the
// change; SetMode-time scans happen before the screen is current.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameScreen;
class CUIControl;
class CUIManager;

// One saved game as the screens list it. Its bitmap objects are not known to
// the resource manager: the scan reads the files' bytes straight into them,
// and the record frees those buffers.
class CSaveGameSlot {
public:
    static constexpr int32_t kPortraitCount = 6;

    // The game-file fields the list reads (little-endian offsets).
    static constexpr uint32_t kGameTimeAt = 0x08;       // 32 bits, units of 15 ticks
    static constexpr uint32_t kPartyOffsetAt = 0x20;    // 32 bits, from the file's start
    static constexpr uint32_t kAreaNameAt = 0x70;       // 8 bytes
    static constexpr uint32_t kJoinTimeInRecord = 0xF8; // 32 bits, ticks
    static constexpr uint32_t kTicksPerGameTimeUnit = 15;
    // The longest digit run that still gives a folder number: "%09d" names
    // have nine digits, and ten would not fit into the number.
    static constexpr int32_t kMaxNumberDigits = 9;

    CSaveGameSlot();
    ~CSaveGameSlot();
    CSaveGameSlot(const CSaveGameSlot&) = delete;
    CSaveGameSlot& operator=(const CSaveGameSlot&) = delete;

    // The folder-name rule. Let d be the leading run of the digits 0 to 9:
    // when a "-" follows it, the shown name is what follows that "-" and the
    // folder's number is d's value (-1 when d is empty or longer than nine
    // digits); otherwise the shown name is the whole folder name and the
    // number is -1.
    static CString GetDisplayName(const CString& sFolderName, int32_t& nNumber);
    // The leading digit run of a name whose run is followed by "-", as it
    // stands (a save that overwrites the folder keeps it unchanged); empty
    // otherwise.
    static CString GetNumberText(const CString& sFolderName);

    // Reads the time played and the area from a game file's bytes. A field
    // that lies past the end makes the file unreadable: FALSE, with the time
    // 0 and the area empty.
    static BOOL ReadGameFile(const BYTE* pData, uint32_t nSize, uint32_t& nTimePlayed, CResourceName& cAreaName);

    // Whether the record stands for a save (the save screen's empty slot has
    // no folder).
    BOOL HoldsSave() const { return !folderName.IsEmpty(); }
    // Gives the data buffers of the seven bitmap objects back.
    void FreePictures();
    // Frees the screenshot's data only.
    void FreeScreenshot();
    // Whether the picture holds data: -1 the screenshot, 0 to 5 a portrait.
    BOOL HasPicture(int32_t nPicture) const;
    // Draws the picture (-1 the screenshot, 0 to 5 a portrait) with its
    // top-left corner at (x, y) on surface 0 of the current display mode,
    // clipped; FALSE when it holds no data or cannot be drawn (a depth other
    // than 8 or 24 bits, a damaged file).
    BOOL DrawPicture(int32_t nPicture, int32_t x, int32_t y, const RECT& rClip);

    // ---- Fields, in order ------------------------------------------------------
    CString folderName;     // exactly as found on disc
    CString displayName;    // the folder-name rule
    CBmpResource screenshot;
    CBmpResource portraits[kPortraitCount];
    uint32_t timePlayed;    // game ticks since the first party member joined
    CResourceName areaName;
    // The valid bytes of each picture's buffer: the resource manager keeps a
    // loose file's size at 0, and the bitmap reader needs it to stay inside.
    uint32_t screenshotBytes;
    uint32_t portraitBytes[kPortraitCount];

private:
    CBmpResource* Picture(int32_t nPicture, uint32_t*& pnBytes);
};

// The list of one screen: the records, the slot count, the top slot and the
// highest folder number of the last scan. Row r (0..3) shows slot top + r
// when that is below the slot count; 0 <= top <= max(0, count - 4) holds
// after every scan and scroll.
class CSaveGameSlotList {
public:
    static constexpr int32_t kVisibleRows = 4;
    static constexpr DWORD kTimeTextRef = 64192;
    // The information text is formed in a buffer of this size; a longer one
    // is cut to one byte less.
    static constexpr size_t kInformationBufferSize = 500;

    // Panel 0 controls of a row r: picture 1 + r, action 14 + r, Delete 18 + r,
    // portraits 22 + 6r + k, name caption 0x10000004 + r, information caption
    // 0x10000008 + r; the scroll bar is 13.
    static constexpr uint32_t kPictureId = 1;
    static constexpr uint32_t kScrollerId = 13;
    static constexpr uint32_t kActionId = 14;
    static constexpr uint32_t kDeleteId = 18;
    static constexpr uint32_t kPortraitId = 22;
    static constexpr uint32_t kNameCaptionId = 0x10000004;
    static constexpr uint32_t kInformationCaptionId = 0x10000008;

    // bEmptySlot: the scan appends an empty slot (the save screen's place for
    // a new save), whose name caption shows the text of dwEmptySlotName.
    explicit CSaveGameSlotList(BOOL bEmptySlot = FALSE, DWORD dwEmptySlotName = 0xFFFFFFFF);
    ~CSaveGameSlotList();
    CSaveGameSlotList(const CSaveGameSlotList&) = delete;
    CSaveGameSlotList& operator=(const CSaveGameSlotList&) = delete;

    // Rebuilds the list from the save folders of the game state's save root
    // (music serviced before and after each folder); the top slot is only
    // clamped.
    void ScanSaveFolders();
    // Scans, then shows the last four slots (top = max(0, count - 4)).
    void ScanAndShowLast();
    // Destroys every record (their buffers given back); count 0.
    void FreeSlots();
    // FreeSlots; and the control of the manager that holds the keyboard (if
    // any) loses it.
    void ClearSlots(CUIManager* pManager);

    // Row 0..3 (assertion otherwise): whether it shows a slot.
    BOOL IsSlotInList(int32_t nRow) const;
    // The record of a list index, or null outside the list.
    CSaveGameSlot* GetSlot(int32_t nIndex) const;
    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetTopSlot() const { return m_topSlot; }
    // Sets the top slot, clamped into 0 .. max(0, count - 4).
    void SetTopSlot(int32_t nTop);
    int32_t GetHighestNumber() const { return m_highestNumber; }
    // The largest top slot: max(0, count - 4).
    int32_t GetMaxTopSlot() const;

    // Fills the four rows of the screen's panel 0 and places the knob of its
    // scroll bar. Panel and controls must exist (assertion).
    void UpdateSlots(CGameScreen* pScreen);

    // "%s   %s" of the time text of the ticks and the area's title, cut to
    // 499 bytes.
    static CString FormatInformation(uint32_t nTimePlayed, const CResourceName& cAreaName);
    // The time text of the ticks (string reference 64192 with the clock's
    // tokens).
    static CString GetTimeText(uint32_t nTimePlayed);
    // The talk-table text named by the "mapname" table's "STRING" cell of the
    // area's row (the table's default cell for a missing row); a cell that
    // is not a decimal number gives an empty title.
    static CString GetAreaTitle(const CResourceName& cAreaName);

    // Draw a slot's pictures (by list index; one outside the list draws
    // nothing). A slot without its own screenshot draws the bitmap resource
    // "VESHARN"; a missing portrait draws nothing. FALSE when nothing was
    // drawn.
    BOOL DrawScreenshot(int32_t nSlot, int32_t x, int32_t y, const RECT& rClip);
    BOOL DrawPortrait(int32_t nPortrait, int32_t nSlot, int32_t x, int32_t y, const RECT& rClip);
    // The screen rectangle of a picture control (right and bottom
    // exclusive); a portrait's is grown by one pixel to the right and at the
    // bottom.
    static RECT GetPictureClip(const CUIControl& cControl, BOOL bPortrait);

    // The scroll bar's notifications. The line and page steps answer whether
    // the top slot changed (the caller then refreshes the rows); the knob
    // sets top = max(0, count - 4) * p / L.
    BOOL LineUp();
    BOOL LineDown();
    BOOL PageUp();
    BOOL PageDown();
    void KnobMoved(int32_t nPosition, int32_t nTrackLength);

private:
    // Reads one folder's record.
    CSaveGameSlot* ReadSlot(const CString& sRoot, const CString& sFolderName);
    BOOL MoveTopTo(int32_t nTop);

    // ---- Members, in order -------------------------------------------------
    CPtrArray m_slots;          // CSaveGameSlot*, owned
    int32_t m_slotCount = 0;
    int32_t m_topSlot = 0;
    int32_t m_highestNumber = -1;
    BOOL m_bEmptySlot;
    DWORD m_dwEmptySlotName;
};
