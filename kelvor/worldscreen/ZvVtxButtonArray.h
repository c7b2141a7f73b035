// The action menu's five buttons (pop-up panel 3 of the world screen's
// layout) and the button records that the menu, the creatures' quick slots
// and the saved party share.
#pragma once

#include "resource/DkDataTypes.h"
#include "video/DkVidImage.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>
#include <vector>

class CGameSprite;
class CUILayoutPanel;

// What one button uses: a spell or innate ability (type 1) or an item ability
// (type 2). Two keys are equal when type, slot and ability are equal and the
// names are byte for byte equal.
class CAbilityKey {
public:
    bool operator==(const CAbilityKey& other) const;

    int16_t m_type = -1;           // 1 spell or innate ability, 2 item ability, -1 none
    int16_t m_slot = -1;           // equipment slot of the item, -1 none
    int16_t m_ability = -1;        // ability index within the item, -1 none
    CResourceName m_resRef;        // the spell (empty for items)
    int16_t m_target = 0;          // target kind of the chosen ability record
    DWORD m_tooltip = 0xFFFFFFFF;  // string reference of the tooltip, -1 none
};

// One action-bar or quick-slot button: the picture, the name and what it
// uses. A fresh record is the empty record.
class CActionButtonRecord {
public:
    CResourceName m_icon;              // button picture (cell animation)
    DWORD m_name = 0xFFFFFFFF;         // string reference, -1 none
    CResourceName m_secondIcon;        // launcher of an ammunition ability, empty none
    DWORD m_secondName = 0xFFFFFFFF;   // the second item's name, -1 none
    int16_t m_count = 0;               // ready copies, charges or stack size
    CAbilityKey m_key;
    uint8_t m_disabled = 0;            // shown but not usable now
    uint8_t m_showCount = 1;           // the action bar draws m_count
    uint8_t m_isDefaultWeapon : 1 = 0; // a button of the default weapon in slot 10
};

// The lists of button records the creatures build for the action bar's pages.
typedef CTypedPtrList<CPtrList, CActionButtonRecord*> CAbilityButtonList;

// What one of the five buttons shows after the last rebuild.
class CActionButtonState {
public:
    int32_t enabled = 0;          // reacts to a click
    CCellResourceHolder picture;  // empty draws nothing
    int32_t selected = 0;         // drawn with the highlight overlay
    int32_t tooltipRef = -1;      // string reference, -1 none
    int32_t count = 0;            // number drawn on the button, 0 none
    int32_t disabled = 0;         // greyed; clicks ignored
};

// The five action buttons: which kind each shows for the menu's current mode
// and the leader (the first member of the selection group), what a click
// does, how the pictures and counts are drawn and the paging of long lists.
// A member of the game-state object, used on the game tick (input, updates)
// and drawn by the buttons' draw step on the main thread.
class CZvVtxButtonArray {
public:
    static constexpr int ButtonCount = 5;
    static constexpr int32_t NoKind = 100;      // an empty button; no highlight
    static constexpr int32_t NoButton = 255;    // FindButton: none

    // Fresh records and states, mode 0, the pictures' image and the digits
    // loaded.
    CZvVtxButtonArray();
    // Frees the spell button list and releases the images.
    ~CZvVtxButtonArray();
    CZvVtxButtonArray(const CZvVtxButtonArray&) = delete;
    CZvVtxButtonArray& operator=(const CZvVtxButtonArray&) = delete;

    // Chooses the kinds of the five buttons for a mode and rebuilds; 0 when
    // there is no leader (the menu closes).
    int32_t UpdateButtons(int32_t keepMode, int32_t newMode);
    // Previous mode := current, current := mode; returns 1; no rebuild.
    int32_t SetMode(int32_t mode);
    int32_t RestorePreviousMode();
    // SetMode with the current mode, keeping the previous one.
    void ReapplyMode();
    // Recomputes the five button states from the kinds; returns 1.
    int32_t RebuildButtons();
    int32_t OnButtonClick(int32_t index);
    // Carries out the command of a kind; index -1 finds the button.
    int32_t ActivateButton(int32_t kind, int32_t index);
    // Index of the first not disabled button of the kind, NoButton none.
    int32_t FindButton(int32_t kind);
    // Returns 1 when it drew nothing.
    int32_t RenderButtonPicture(POINT* pWhere, int32_t pressed, int32_t index, int32_t unused);
    int32_t RenderButtonCount(POINT* pWhere, int32_t unused1, int32_t index, int32_t unused2);
    // Control 13 the previous page, 14 the next.
    void OnPageButton(int32_t controlId);
    // Selects the saved ids again and frees them.
    void RestoreSavedSelection();

    // Leader helpers: each takes the leader through the object registry and
    // gives it back. Types: 1 quick weapon, 2 quick spell, 3 quick item.
    void GetQuickSlotRecord(int32_t n, CActionButtonRecord& record, int32_t type);
    void GetCurrentWeaponRecord(CActionButtonRecord& record);
    int32_t GetLeaderModalState();
    void UseQuickSlot(int32_t n, int32_t type);
    // Whether the leader took the record's ability.
    BOOL UseSpellRecord(CActionButtonRecord& record, int32_t flag);
    void UseAbilityRecord(CActionButtonRecord& record);
    void BuildSpellButtonList(int32_t slot, int32_t type, int32_t flag);
    void FreeSpellButtonList();
    BOOL IsClassAbilityUser(CGameSprite* pCreature);
    BOOL HasWeaponPageToggle(CGameSprite* pCreature);
    // No caller.
    void UseButtonRecord(CActionButtonRecord& record, int32_t flag);
    void SetQuickSlotRecord(const CActionButtonRecord& record, int32_t n, int32_t type);

    // Filled by the ability page; button i of kinds 0..3, 32, 33 shows entry i.
    CActionButtonRecord m_records[ButtonCount];
    int32_t m_abilityPageOffset = 0;       // first ability shown on the ability page
    int32_t m_abilityCount = 0;            // abilities the page could show
    int32_t* m_savedSelection = nullptr;   // object ids, owned; set when the menu opens
    uint8_t m_savedSelectionCount = 0;
    CActionButtonState m_buttons[ButtonCount];
    int32_t m_kinds[ButtonCount] = {NoKind, NoKind, NoKind, NoKind, NoKind};
    int32_t m_mode = 0;
    int32_t m_previousMode = 0;            // the mode before the last SetMode
    CCellImage m_pictureImage;             // shared by all buttons for drawing
    CCellImage m_digitImage;               // "NUMBER", sequence 0
    int32_t m_highlightKind = NoKind;      // the kind of the active command
    CUILayoutPanel* m_panelPointer = nullptr;  // panel 3 during UpdateButtons and RebuildButtons
    int32_t m_actionMenuOpen = 0;          // written by the world screen, read by the area update
    int32_t m_listOffset = 0;              // first spell-list entry; the weapon page toggle

    // The scratch pixels the shaped buttons' hit test draws a frame into;
    // it grows to the largest frame tested. Used under the world screen's
    // panel-manager lock.
    std::vector<uint8_t> m_scratchPixels;

    // The spell list of mode 3, owned by the module; null when none.
    static inline CAbilityButtonList* m_spellButtonList = nullptr;
};
