// charscreens/: the character record, character generation and inventory
// screens.
//
// The character record screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// It shows one party member's record on panel 3 of "GUIREC" and stacks
// pop-up panels over it for the level-up, the class change, the details,
// the biography and the customisation of a member's voice and script. Its
// bodies are split by topic into VtxScreenCharacter*.cpp beside this header.
#pragma once

#include "screen/CGameScreen.h"
#include "ui/DkUIControls.h"
#include "resource/DkDataTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

class CAIObjectType;
class CComputedStats;
class CGameSprite;
class CStringList;

class CVtxScreenCharacter : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenCharacter();
    ~CVtxScreenCharacter() override;

    // Game-screen operations this screen replaces, in slot order.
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

    // The panels of "GUIREC": 0 to 2 are the shared main panels (1 holds
    // the portrait buttons), 3 the record, the others pop-ups.
    enum : uint32_t {
        PanelRecord = 3, PanelLevelUp = 4, PanelDetails = 5, PanelClassChange = 6, PanelNewClass = 7,
        PanelThiefSkills = 8, PanelSpellChoice = 9, PanelMessage = 10, PanelQuestion = 11, PanelBiography = 12,
        PanelMageSchool = 13, PanelProficiency = 14, PanelCustomize = 15, PanelSoundSet = 16, PanelScript = 17,
    };
    // What the message pop-ups (10, 11) are showing.
    enum : int32_t { MessageRestRefused = 0, MessageRest = 1, MessageMoveItems = 4, MessageCannotRemove = 5 };
    // The chosen mage school when none is chosen.
    static constexpr uint16_t kNoSchool = 0x4000;
    static constexpr int kKeyCount = 90;

    // ---- the screen: slots, keys, selection, pop-up stack (VtxScreenCharacter.cpp) ----
    using CGameScreen::ShowPopupPanel;
    // Both member-selected flags become 1.
    void SetMemberSelected();
    // A hover control of panel 3 replaced the information text during this
    // move: the screen restores it once the pointer leaves.
    void SetHoverTextShown();
    // Object id of the selected party member.
    int32_t GetSelectedMemberId();
    // Runs fn on the selected member under the panel manager's lock and an
    // exclusive registry hold on the game thread, released in reverse
    // order. False (fn not run) when the hold fails.
    bool WithMemberAccess(const std::function<void(CGameSprite*)>& fn);
    // The same without the panel manager's lock.
    bool WithMemberHold(const std::function<void(CGameSprite*)>& fn);

    // The pop-up stack; the top is the last panel opened, null when none.
    CUILayoutPanel* GetTopPopup();
    void OpenPopup(uint32_t nPanelId, CGameSprite* pCreature);
    void ClosePopup(CGameSprite* pCreature);
    void ShowPopupPanel(uint32_t nPanelId, BOOL bShow);
    void SetPopupActive(uint32_t nPanelId, BOOL bActive);
    void SetMainPanelsEnabled(BOOL bOn);
    // Dispatch by pop-up id (4 to 17).
    void InitPopup(uint32_t nPanelId, CGameSprite* pCreature);
    void RefreshPopup(uint32_t nPanelId, CGameSprite* pCreature);
    BOOL IsPopupDoneEnabled(CGameSprite* pCreature);
    // Done and Cancel of the top pop-up.
    void OnPopupDone();
    void OnPopupCancel();
    // The party-selection button (panel 3, control 8).
    BOOL CanSelectParty();
    void OnPartySelectButton();

    // (end of the screen)

    // ---- information text (VtxScreenCharacterInfo.cpp) ----
    // Rebuilds panel 3 for the selected member; bScrollToTop 0 keeps the
    // text area's top line.
    void UpdateInformation(BOOL bScrollToTop);
    void AddClassLines(CUIControlTextArea* pArea, CGameSprite* pCreature);
    void AddClassLevelLines(CUIControlTextArea* pArea, const CAIObjectType& selector, CComputedStats& stats,
                            uint16_t nKit, BYTE nFirst, BYTE nSecond, BYTE nClass);
    void UpdateAlignmentPicture(CUILayoutPanel* pPanel, BYTE nAlignment);
    void UpdateGenderLabel(CUILayoutPanel* pPanel, BYTE nGender);
    void UpdateFactionPicture(CUILayoutPanel* pPanel, int32_t nFaction, int32_t nFlag);
    // The protagonist's factions, from the story's membership variables.
    void UpdateFactionDisplay(CGameSprite* pCreature);
    void SetFactionIndex(int32_t nIndex);
    int32_t GetFactionIndex();
    // One line each: "label: value" with the difference from the base,
    // "label: +n", and the label with one '+' per proficiency level.
    void AddComparedLine(CUIControlTextArea* pArea, DWORD nText, int32_t nBase, int32_t nCurrent);
    void AddModifierLine(CUIControlTextArea* pArea, int32_t nValue, DWORD nText);
    void AddProficiencyLine(CUIControlTextArea* pArea, int32_t nLevel, DWORD nText);
    // Caption "%d", or "%d (%+d)" with the difference from the base.
    void SetComparedLabel(CUILayoutPanel* pPanel, uint32_t nControlId, int32_t nBase, int32_t nCurrent);

    // (end of information text)

    // ---- record pop-ups: descriptions, messages, level-up entry, customisation (VtxScreenCharacterPopups.cpp) ----
    void OpenDetailsPopup();
    void OpenBiographyPopup();
    void OpenScriptPopup();
    void OpenSoundSetPopup();
    void OpenCustomizePopup();
    // The level-up button: stops the member and opens pop-up 4 when a level
    // is due.
    void StartLevelUp();
    BOOL CanLevelUp(CGameSprite* pCreature);
    // Ends a level-up that pop-up 4's Done kept.
    void FinishLevelUp(CGameSprite* pCreature);
    // Clears the text area nControlId of panel nPanelId and shows the text
    // (with the second text after a blank line).
    void ShowDescription(uint32_t nPanelId, uint32_t nControlId, DWORD nText, DWORD nSecond, int32_t nValue1,
                         int32_t nValue2);
    void NextClassChangeStep();
    void PreviousClassChangeStep();
    // The message pop-ups 10 (one button) and 11 (two buttons).
    void InitMessagePopup(CUILayoutPanel* pPanel);
    void OnMessageButton(int32_t nIndex);
    void SetMessageButtonText(int32_t nIndex, DWORD nText);
    DWORD GetMessageButtonText(int32_t nIndex);
    // The customise pop-up (15) and the script pop-up (17).
    void InitCustomizePopup(CUILayoutPanel* pPanel);
    void RefreshCustomizePopup(CGameSprite* pCreature);
    void InitScriptPopup(CUILayoutPanel* pPanel);
    void BuildScriptList();
    void SelectScript(int32_t nIndex);
    void RefreshScriptPopup(CGameSprite* pCreature);
    // What the customise pop-up gives back on Cancel.
    void SaveSoundSet(CGameSprite* pCreature);
    void RestoreSoundSet(CGameSprite* pCreature);
    void SaveScript(CGameSprite* pCreature);
    void RestoreScript(CGameSprite* pCreature);
    // The sound-set pop-up's selection and samples.
    void ResetSoundSample();
    void NextSoundSample();
    BOOL IsSoundSetSelected();
    void SelectSoundSet(int32_t nRow);
    void PlaySoundSample();

    // (end of record pop-ups)

    // ---- level-up (VtxScreenCharacterLevelUp.cpp) ----
    void InitLevelUp(CGameSprite* pCreature);
    void RefreshLevelUpPopup(CGameSprite* pCreature);
    BOOL IsLevelUpDoneEnabled(CGameSprite* pCreature);
    void OnLevelUpDone(CGameSprite* pCreature);
    void OnLevelUpCancel(CGameSprite* pCreature);
    // The main character's gains; pHeader is the creature's base block.
    void ApplySpecialistGains(CUIControlTextArea* pArea, CGameSprite* pCreature, uint8_t* pHeader,
                              CComputedStats& newStats, CComputedStats& oldStats);
    // 1 when the companion's weapon was replaced.
    BOOL CheckCompanionWeaponUpgrade(CGameSprite* pCreature, CComputedStats& oldStats, CComputedStats& newStats);
    BOOL UpgradeCompanionWeapon(CGameSprite* pCreature, int32_t nForm, int32_t nStage);
    void GetThiefSkillStartValues(int32_t* pPickPockets, int32_t* pOpenLocks, int32_t* pFindTraps,
                                  int32_t* pStealth);

    // What a level-up shows when it opens but gives only when Done keeps
    // it, so that a cancelled level-up leaves nothing behind: the spell slot
    // counts, the specialist effects and story value, the ability points and
    // the companion's new weapon.
    struct LevelUpEffect {
        uint16_t opcode = 0;
        int32_t param1 = 0;
    };
    struct LevelUpGains {
        static constexpr int kMaxEffects = 4;
        int32_t priestSlots[6] = {-1, -1, -1, -1, -1, -1};      // -1 unchanged
        int32_t mageSlots[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
        LevelUpEffect effects[kMaxEffects];
        int32_t effectCount = 0;
        BOOL specialistSet = 0;
        int32_t specialist = 0;
        int32_t abilityPoints = 0;
        BOOL weaponQueued = 0;
        int32_t weaponSlot = -1;
        CResourceName weaponItem;
    };
    // The hit points a member gained at its last roll and the levels it
    // rolled them for: opening the level-up again for the same levels gives
    // the same hit points.
    struct LevelUpRoll {
        int32_t memberId = -1;
        uint8_t levels[3] = {};
        int32_t gain = 0;
    };
    // Hands the kept gains to the member and forgets them.
    void GiveLevelUpGains(CGameSprite* pCreature);
    LevelUpRoll* FindLevelUpRoll(int32_t nMemberId, BOOL bCreate);

    LevelUpGains m_levelUpGains;
    LevelUpRoll m_levelUpRolls[6];

    // (end of level-up)

    // ---- class change (VtxScreenCharacterClassChange.cpp) ----
    BOOL CanChangeClass(CGameSprite* pCreature);
    // The creature's six base abilities reach the minimums of the class's
    // row of "AbDCScRq" (the class given up) or, with bTarget, of "AbDCDsRq"
    // (the class taken up, nKit then the chosen school).
    static bool MeetsClassChangeMinimums(CGameSprite& creature, bool bTarget, BYTE nClass, uint16_t nKit);
    // The class-change button: opens pop-up 6 when the member may change.
    void OpenClassChangePopup();
    // 0 nothing to move, 1 an item will be moved out, 2 an item that must
    // move cannot be removed.
    int32_t GetClassChangeEquipmentStatus(BYTE nCombination, BYTE nNewClass, BYTE nOldClass, BOOL bFlag);
    int32_t GetSlotClassChangeStatus(int32_t nSlot, BYTE nCombination, BYTE nNewClass, BYTE nOldClass,
                                     BOOL bFlag);
    // Called as a pair, Prepare first; Prepare with class 0 takes back what
    // the pop-ups gave.
    void PrepareClassChange(CGameSprite* pCreature, BYTE nNewClass);
    void ApplyClassChange(CGameSprite* pCreature, BYTE nNewClass);
    // Re-checks the selected member's equipment and quick-item slots and moves
    // out the items the member may no longer use.
    void CheckEquipment();
    void CheckEquipmentSlot(int32_t nSlot);

    // (end of class change)

    // ---- class-change pop-ups (VtxScreenCharacterClassChangePopups.cpp) ----
    void InitClassChangePopup(CGameSprite* pCreature);
    void RefreshClassChangePopup(CGameSprite* pCreature);
    void OnClassChangeDone(CGameSprite* pCreature);
    void InitNewClassPopup(CGameSprite* pCreature);
    void RefreshNewClassPopup(CGameSprite* pCreature);
    void InitThiefSkillsPopup(CGameSprite* pCreature);
    void RefreshThiefSkillsPopup(CGameSprite* pCreature);
    void InitSpellChoicePopup(CGameSprite* pCreature);
    void RefreshSpellChoicePopup(CGameSprite* pCreature);
    void InitMageSchoolPopup(CGameSprite* pCreature);
    void RefreshMageSchoolPopup(CGameSprite* pCreature);
    void InitProficiencyPopup(CGameSprite* pCreature);
    void RefreshProficiencyPopup(CGameSprite* pCreature);
    void OnProficiencyDone(CGameSprite* pCreature);
    // One raise or lower step of the proficiency button nControlId (5 to 10)
    // of pop-up 14.
    void AdjustPendingProficiency(uint32_t nControlId, CGameSprite* pCreature);

    // (end of class-change pop-ups)

    // ---- details and biography (VtxScreenCharacterDetails.cpp) ----
    void RefreshDetailsPopup(CGameSprite* pCreature);
    // The party's kill totals, in the statistics record's order.
    void GetPartyStatTotals(uint32_t* pExperienceA, uint32_t* pCountA, uint32_t* pExperienceB, uint32_t* pCountB);
    void InitBiographyPopup(CGameSprite* pCreature);
    // Kept though nothing calls them: the title caption by a type (1 the
    // protagonist's title, 0 and 2 to 6 none), the name list shown in a text
    // area with one row highlighted, and a copy of the 20 start proficiency
    // levels.
    void SetTitleLabelByType(CUILayoutPanel* pPanel, int32_t nType);
    void ShowNameList(CUILayoutPanel* pPanel, uint32_t nControlId, int32_t nHighlighted);
    void CopyStartProficiencies(uint8_t* pDestination);
    // Kept though nothing calls them either: a name of the generation
    // screen's two fixed picture-name tables (20 names for gender 1, 12 for
    // gender 2) at the fixed sound-set index, and the steps of that index.
    CString GetSoundSetName(CGameSprite* pCreature);
    void NextSoundSet(CGameSprite* pCreature);
    void PreviousSoundSet(CGameSprite* pCreature);

    // (end of details and biography)

    // ---- sound-set and script pop-ups' ends (VtxScreenCharacterDetails.cpp) ----
    void InitSoundSetPopup(CUILayoutPanel* pPanel, CGameSprite* pCreature);
    void RefreshSoundSetPopup(CGameSprite* pCreature);
    void OnCustomizeDone(CGameSprite* pCreature);
    void OnCustomizeCancel(CGameSprite* pCreature);
    void OnSoundSetDone(CGameSprite* pCreature);
    void OnSoundSetCancel(CGameSprite* pCreature);
    void OnScriptDone(CGameSprite* pCreature);
    void OnScriptCancel(CGameSprite* pCreature);

    // (end of sound-set and script pop-ups' ends)

    // ---- fields ----
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    // The open pop-ups, the top one last; the panels belong to the panel
    // manager.
    CTypedPtrList<CPtrList, CUILayoutPanel*> m_popupStack{10};
    int32_t m_highestProficiencyLevel = 0;
    int32_t m_proficiencyPointsToAssign = 0;
    uint8_t m_startProficiencies[20] = {};  // slots 0 to 5 used
    int32_t m_thiefSkillPoints = 0;
    // Pick pockets, open locks, find traps, stealth when the distribution
    // began.
    int32_t m_thiefSkillStart[4] = {};
    BYTE m_ctrlKey = 0;
    BYTE m_newClass = 0;                    // 0 none
    int32_t m_spellsToChoose = 0;
    int32_t m_classChangeStep = 0;          // 0 to 2
    CStringList* m_scriptList = nullptr;    // owned
    int32_t m_selectedScript = -1;
    int32_t m_messageKind = MessageRestRefused;
    DWORD m_messageText = 0xFFFFFFFF;
    int32_t m_messageButtonCount = 0;
    DWORD m_messageButtonTexts[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    CStringList* m_nameList = nullptr;      // never set
    // Set by the first party-member selection; the first gates the class
    // change, level-up and party-selection buttons.
    int32_t m_memberSelected[2] = {0, 0};
    int32_t m_fixedSoundSetIndex = 0;
    int32_t m_selectedSoundSet = -1;        // row 0 is "Default"
    int32_t m_soundSampleLetter = 'a';
    CString m_savedScriptName;
    uint16_t m_mageSchool = kNoSchool;
    CStringList* m_soundSetList = nullptr;  // owned
    CResourceName m_savedSoundSet;
    // The member's base block and derived statistics when the level-up
    // opened; both set exactly while pop-up 4 is open.
    std::unique_ptr<uint8_t[]> m_headerSnapshot;
    std::unique_ptr<CComputedStats> m_statsSnapshot;
    int32_t m_conBonusSnapshot = 0;
    int32_t m_hoverTextShown = 0;
    int32_t m_informationCurrent = 0;
    DWORD m_factionDescription = 0xFFFFFFFF;
    int32_t m_factionPage = 0;
    int32_t m_factionCount = 0;
};

// A push button that describes something while the pointer is over it: it
// receives mouse moves, and a move over it or a press runs its hover
// operation. It draws nothing itself; a release does nothing; hiding its
// tooltip forgets the tooltip and redraws the whole panel. The record and
// generation screens derive their description labels from it.
class CUIControlHoverButton : public CUIControlPushButton {
public:
    CUIControlHoverButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlHoverButton() override;

    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;

    // What the button describes; nothing here.
    virtual void OnHover();
};

// ---- the record screen's controls (VtxScreenCharacterControls.cpp) ----
// Built by the control factory through CVtxScreenCharacter::CreateLayoutControl;
// each reaches the record screen through the application object.

// The member's portrait: a bitmap named by SetPortrait.
class CUIControlButtonCharacterPortrait : public CUIControlPushButton {
public:
    CUIControlButtonCharacterPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterPortrait() override;
    // The bitmap at the top-left corner, cut to the control; no frames.
    void Render(BOOL bForce) override;
    void SetPortrait(const CResourceName& cName);

    CResourceName m_portrait;
};

// The armour-class label of panel 3: a push button that also describes.
class CUIControlButtonCharacterStatButton : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterStatButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterStatButton() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnHover() override;
};

class CUIControlButtonCharacterChangeClass : public CUIControlPushButton {
public:
    CUIControlButtonCharacterChangeClass(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterChangeClass() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterAlignment : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterAlignment(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterAlignment() override;
    void Render(BOOL bForce) override;
    void OnHover() override;
};

// The faction picture; a press cycles the protagonist's factions while
// m_bPressable is set.
class CUIControlButtonCharacterFaction : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterFaction(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterFaction() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    // The stored frame, then the push button's drawing.
    void Render(BOOL bForce) override;
    void OnHover() override;
    void SetFactionFrame(uint16_t nFrame);

    uint16_t m_nFactionFrame = 0;
    int32_t m_bPressable = 0;
};

class CUIControlButtonCharacterDetails : public CUIControlPushButton {
public:
    CUIControlButtonCharacterDetails(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterDetails() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterPartySelect : public CUIControlPushButton {
public:
    CUIControlButtonCharacterPartySelect(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterPartySelect() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterLevelUp : public CUIControlPushButton {
public:
    CUIControlButtonCharacterLevelUp(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterLevelUp() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterCustomize : public CUIControlPushButton {
public:
    CUIControlButtonCharacterCustomize(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterCustomize() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The ability and further labels of panel 3 (31 to 38): they only describe.
class CUIControlButtonCharacterStatHover : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterStatHover(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterStatHover() override;
    void OnHover() override;
};

class CUIControlButtonCharacterLevelUpDone : public CUIControlPushButton {
public:
    CUIControlButtonCharacterLevelUpDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterLevelUpDone() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Lower (even id) and raise (odd id) of a thief skill during a level-up:
// 16/17 stealth, 18/19 find traps, 20/21 pick pockets, 22/23 open locks.
class CUIControlButtonCharacterLevelUpSkill : public CUIControlRepeatButton {
public:
    CUIControlButtonCharacterLevelUpSkill(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterLevelUpSkill() override;
    void OnHeld() override;
};

class CUIControlButtonCharacterDetailsDone : public CUIControlPushButton {
public:
    CUIControlButtonCharacterDetailsDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterDetailsDone() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterBiography : public CUIControlPushButton {
public:
    CUIControlButtonCharacterBiography(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterBiography() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterCancel : public CUIControlPushButton {
public:
    CUIControlButtonCharacterCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterCancel() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterDone : public CUIControlPushButton {
public:
    CUIControlButtonCharacterDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterDone() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The class-change steps: control 2 the new class, control 3 the
// proficiencies.
class CUIControlButtonCharacterClassStep : public CUIControlPushButton {
public:
    CUIControlButtonCharacterClassStep(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterClassStep() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterClassBack : public CUIControlPushButton {
public:
    CUIControlButtonCharacterClassBack(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterClassBack() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A bitmap named by SetPicture; "NONE" or no name draws nothing, a missing
// bitmap or one neither 24 nor 8 bits deep draws "noportlg".
class CUIControlButtonCharacterClassPicture : public CUIControlPushButton {
public:
    CUIControlButtonCharacterClassPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterClassPicture() override;
    void Render(BOOL bForce) override;
    void SetPicture(const CResourceName& cName);

    CResourceName m_picture;
};

// The class toggles of pop-up 7 (controls 0, 2, 3).
class CUIControlButtonCharacterNewClass : public CUIControlToggleButton {
public:
    CUIControlButtonCharacterNewClass(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterNewClass() override;
    // Chooses the class; the pop-up's refresh marks the toggles.
    void OnLButtonClick(int32_t x, int32_t y) override;
    // 2 fighter, 1 mage, 4 thief by control id.
    BYTE GetClass();
};

class CUIControlButtonCharacterMageSchool : public CUIControlPushButton {
public:
    CUIControlButtonCharacterMageSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterMageSchool() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The skill labels of pop-up 8 (controls 0 to 3).
class CUIControlButtonCharacterSkillHover : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterSkillHover(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterSkillHover() override;
    void OnHover() override;
};

// Lower (4 to 7) and raise (8 to 11) of a thief skill during a class
// change: stealth, find traps, pick pockets, open locks in that order.
class CUIControlButtonCharacterSkillPoint : public CUIControlRepeatButton {
public:
    CUIControlButtonCharacterSkillPoint(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterSkillPoint() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnHeld() override;
};

// The spell toggles of pop-up 9.
class CUIControlButtonCharacterSpell : public CUIControlToggleButton {
public:
    CUIControlButtonCharacterSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterSpell() override;
    // The toggle, then the spell's icon over it.
    void Render(BOOL bForce) override;
    // Chooses or gives back the spell; the pop-up's refresh follows.
    void OnLButtonClick(int32_t x, int32_t y) override;
    // Shows the spell's icon (an empty name: no spell).
    void SetSpell(const CResourceName& cSpell);

    CResourceName m_icon;
    CResourceName m_spell;
};

class CUIControlButtonCharacterMessage : public CUIControlPushButton {
public:
    CUIControlButtonCharacterMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterMessage() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The school toggles of pop-up 13 (controls 0 to 7).
class CUIControlButtonCharacterSchool : public CUIControlToggleButton {
public:
    CUIControlButtonCharacterSchool(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterSchool() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    // 64 shifted left by the control id.
    uint16_t GetSchoolBit();
};

// The proficiency labels of pop-up 14 (controls 2 to 4).
class CUIControlButtonCharacterProficiencyHover : public CUIControlHoverButton {
public:
    CUIControlButtonCharacterProficiencyHover(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterProficiencyHover() override;
    void OnHover() override;
};

// The lower and raise buttons of pop-up 14 (controls 5 to 10).
class CUIControlButtonCharacterProficiency : public CUIControlRepeatButton {
public:
    CUIControlButtonCharacterProficiency(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterProficiency() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnHeld() override;
};

// The invisible marks of pop-up 14.
class CUIControlButtonCharacterProficiencyMark : public CUIControlPushButton {
public:
    CUIControlButtonCharacterProficiencyMark(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterProficiencyMark() override;
    void Render(BOOL bForce) override;
};

// Control 0 opens the sound sets, control 1 the scripts.
class CUIControlButtonCharacterCustomizeChoice : public CUIControlPushButton {
public:
    CUIControlButtonCharacterCustomizeChoice(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterCustomizeChoice() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonCharacterPlaySample : public CUIControlPushButton {
public:
    CUIControlButtonCharacterPlaySample(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharacterPlaySample() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The sound-set list of pop-up 16; a line's value is its row.
class CUIControlTextCharacterSoundSetList : public CUIControlTextArea {
public:
    CUIControlTextCharacterSoundSetList(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlTextCharacterSoundSetList() override;
    void OnStringClicked(int32_t nData) override;
};

// The script list of pop-up 17; a line's value is its entry, -1 blank.
class CUIControlTextCharacterScriptList : public CUIControlTextArea {
public:
    CUIControlTextCharacterScriptList(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlTextCharacterScriptList() override;
    void OnStringClicked(int32_t nData) override;
};

// (end of the record screen's controls)
