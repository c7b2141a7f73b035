// The spell memorisation screens' shared implementation.
// The priest screen (CVtxScreenPriestSpell, "GUIPR") and the mage screen
// (CVtxScreenWizSpell, "GUIMG") behave alike and differ only in the values
// of a CSpellScreenParams record: one party member's known and memorised
// spells of one spell level at a time on panel 3, memorised and unmemorised
// with a "FLASH" over the spell's button; pop-up panels 4 (spell
// information), 5 (one button) and 6 (two buttons) stack over it.
// Bodies: VtxScreenSpell.cpp (the screen, memorising and the flash),
// VtxScreenSpellPopups.cpp (pop-ups and the rest question),
// VtxScreenSpellControls.cpp (the controls' shared classes below).
#pragma once

#include "screen/CGameScreen.h"
#include "resource/DkDataTypes.h"
#include "ui/controls/PushButtons.h"
#include "video/DkVidImage.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CGameSprite;
class CKnownSpell;
class CMemorizedSpell;
class CUIControlButtonSpellSlot;

// What one spell screen is: its layout, its levels and casters, the
// creature's spell lists it reads and changes, and its small differences.
struct CSpellScreenParams {
    // A control of the layout: panel and control id.
    struct ControlId {
        uint32_t nPanel;
        uint32_t nControl;
    };

    const char* szPanelSet;           // "GUIPR", "GUIMG"
    int32_t nLevelCount;              // 6, 9
    const int32_t* pCasterClasses;    // class ids, tested in order
    int32_t nCasterClassCount;
    CKnownSpell* (CGameSprite::*GetKnownSpell)(int32_t nLevel, int32_t n);
    CMemorizedSpell* (CGameSprite::*GetMemorizedSpell)(int32_t nLevel, int32_t n);
    BOOL (CGameSprite::*MemorizeSpell)(int32_t nLevel, int32_t n, int32_t& nIndex);
    BOOL (CGameSprite::*UnmemorizeSpell)(int32_t nLevel, int32_t n);
    // The level's slot count; 0 when the level has no memorisation record.
    uint16_t (*GetSlotCount)(CGameSprite& creature, int32_t nLevel);
    // Known spells show only where the level has slots.
    BOOL bKnownNeedSlots;
    const char* szLevelSound;         // "INT_06", "INT_05"
    // The buttons whose font gets the interface colours at game start.
    const ControlId* pColouredButtons;
    int32_t nColouredButtonCount;
    int32_t nMenuIndex;               // 6, 5
    const char* szSourceName;         // named by the screen's assertions
    // The talk-table text the panel's extra caption shows for a member of
    // none of the caster classes, whose panel stays greyed and empty.
    DWORD nNoCasterText;
};

class CVtxScreenSpell : public CGameScreen {
public:
    explicit CVtxScreenSpell(const CSpellScreenParams& params);
    ~CVtxScreenSpell() override;

    // Game-screen operations the screens replace, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t nIndex) override;
    void RequestRest() override;
    void OnLeave() override;
    void InvalidatePortrait(int32_t nObjectId) override;

    // The panels: 3 the spells, 4 the spell information, 5 and 6 messages.
    enum : uint32_t { PanelSpells = 3, PanelInfo = 4, PanelMessage1 = 5, PanelMessage2 = 6 };
    // Controls and captions of panel 3.
    enum : uint32_t {
        ControlLevelDown = 0, ControlLevelUp = 1, FirstMemorizedControl = 2, LastMemorizedControl = 13,
        FirstKnownControl = 14, LastKnownControl = 33,
        CaptionLevel = 0x10000026, CaptionName = 0x10000027, CaptionExtra = 0x10000028,
    };
    // What the message pop-ups ask.
    enum : int32_t { PopupMessage = 0, PopupRest = 1, PopupUnmemorize = 2 };
    static constexpr int kKeyCount = 92;
    static constexpr int32_t kShownKnown = 20;
    static constexpr int32_t kShownMemorized = 12;

    const CSpellScreenParams& GetParams() const { return m_params; }

    // ---- the screen: levels, main panel, memorising, flash (VtxScreenSpell.cpp) ----
    void SetSpellLevel(int32_t nLevel);
    void PreviousSpellLevel();
    void NextSpellLevel();
    void EnableMainPanel(BOOL bEnable);
    void UpdateMainPanel();
    BOOL IsSpellCaster(CGameSprite& creature);
    void CheckControllable();
    // Removes memorised spell n of the current level with its quick-slot
    // uses and flashes its slot.
    void UnmemorizeSpell(CGameSprite& creature, int32_t nIndex);
    // The left click of a spell button: memorise a known spell, or remove
    // (or ask to remove) a memorised one.
    void OnSpellButtonClick(CUIControlButtonSpellSlot& button);
    void StartUnmemorizeFlash(CUIControlButtonSpellSlot* pButton);
    void StartMemorizeFlash(CUIControlButtonSpellSlot* pSource, CUIControlButtonSpellSlot* pDestination);
    void StartFlash();
    void AdvanceFlash();
    // End of every Render: advances the flash and ends its passes.
    void UpdateFlash();
    // Each spell button's last drawing step.
    void RenderFlashOver(CUIControlButtonSpellSlot* pButton);
    void RenderFlash();
    void InvalidateFlashTarget();
    // A memorise or unmemorise flash is running: input is dropped.
    BOOL IsFlashing() const;
    // The refresh a finished flash pass asked for, done by the tick.
    void PerformPendingRefresh();
    // A pop-up's button key ("D", "R", "C") clicks its button; whether it
    // did.
    BOOL ClickPopupKey(uint32_t nPanelId, BYTE nKey);
    // A key of the game's key map that opens a menu screen; whether it did.
    BOOL SelectMenuScreenByKey(BYTE nKey);

    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BOOL m_bCtrlKey = FALSE;
    // 0-based.
    int32_t m_nLevel = 0;
    CCellImage m_flash;
    // The flash is started by the tick (a click) and advanced by the
    // drawing thread, so its state is shared between the two.
    std::atomic<CUIControlButtonSpellSlot*> m_pFlashTarget{nullptr};
    std::atomic<CUIControlButtonSpellSlot*> m_pFlashSource{nullptr};
    std::atomic<CUIControlButtonSpellSlot*> m_pFlashDestination{nullptr};
    std::atomic<int32_t> m_bFlashRunning{0};
    std::atomic<int32_t> m_bUnmemorizeFlash{0};
    std::atomic<int32_t> m_bMemorizeFlash{0};
    // Set by the drawing thread when a flash pass ended; the tick refreshes.
    std::atomic<bool> m_bRefreshPending{false};
    BOOL m_bControllable = TRUE;

    // ---- pop-ups and the rest question (VtxScreenSpellPopups.cpp) ----
    void SummonPopup(uint32_t nPanelId);
    void DismissPopup();
    // The top pop-up, or null.
    CUILayoutPanel* GetTopPopup();
    BOOL IsPopupUp();
    void EnablePopupPanel(uint32_t nPanelId, BOOL bEnable);
    void SetPopupPanelActive(uint32_t nPanelId, BOOL bActive);
    void ResetPopupPanel(uint32_t nPanelId);
    void UpdatePopupPanel(uint32_t nPanelId);
    void ResetSpellInfoPanel(CUILayoutPanel* pPanel);
    void UpdateSpellInfoPanel();
    void ResetMessagePanel(CUILayoutPanel* pPanel);
    void SetMessageButtonText(int32_t nButton, DWORD nStrRef);
    DWORD GetMessageButtonText(int32_t nButton);
    void OnMessageButtonClick(int32_t nButton);
    void OnDoneButtonClick();
    void OnCancelButtonClick();

    // The pop-ups shown, top last.
    std::vector<uint32_t> m_popupStack;
    // The spell of the information pop-up.
    CResourceName m_infoSpell;
    int32_t m_popupKind = PopupMessage;
    DWORD m_popupText = 0xFFFFFFFF;
    int32_t m_popupButtonCount = 1;
    DWORD m_popupButtonText[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // The memorised slot the unmemorise question is about.
    int32_t m_pendingUnmemorize = -1;

private:
    const CSpellScreenParams& m_params;
};

// ---- the controls' shared classes (VtxScreenSpellControls.cpp) ----
// Each named control class of the two screens derives from one of these and
// adds nothing; the screen is the one whose layout holds the control.

// The spell screen a control's layout belongs to, or null (the store shows
// the information icon and picture too).
CVtxScreenSpell* GetSpellScreenOf(CUIControl& control);

class CUIControlButtonSpellLevelDown : public CUIControlPushButton {
public:
    CUIControlButtonSpellLevelDown(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

class CUIControlButtonSpellLevelUp : public CUIControlPushButton {
public:
    CUIControlButtonSpellLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// A known spell (controls 14 to 33) or a memorised slot (2 to 13).
class CUIControlButtonSpellSlot : public CUIControlPushButton {
public:
    CUIControlButtonSpellSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;
    void SetSpell(const CResourceName& spell);
    // Store and redraw only on a change.
    void SetReady(BOOL bReady);
    void SetSlotShown(BOOL bShown);

    CResourceName m_spell;
    CResourceName m_icon;
    // 0 draws the icon at half density.
    int32_t m_bReady = 1;
    // 1 draws the "IVSLOT" frame under the icon.
    int32_t m_bSlotShown = 0;
    // The drawing's own holds on the icon's and the frame's cells, so that
    // they stay loaded between frames; only Render touches them.
    CCellImage m_iconImage;
    CCellImage m_slotImage;
};

// The information pop-up's spell icon (takes no clicks).
class CUIControlButtonSpellInfoIcon : public CUIControlPushButton {
public:
    CUIControlButtonSpellInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void SetSpell(const CResourceName& spell);

    CResourceName m_spell;
    CResourceName m_icon;
};

// The information pop-up's large picture (takes no clicks).
class CUIControlButtonSpellInfoPicture : public CUIControlPushButton {
public:
    CUIControlButtonSpellInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    // The picture of a spell icon: "L" after the icon name's second
    // character, cut to eight characters.
    void SetPicture(const CResourceName& icon);

    CResourceName m_picture;
};

class CUIControlButtonSpellInfoDone : public CUIControlPushButton {
public:
    CUIControlButtonSpellInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Buttons 0 and 1 of the message pop-ups (panels 5 and 6).
class CUIControlButtonSpellMessage : public CUIControlPushButton {
public:
    CUIControlButtonSpellMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};
