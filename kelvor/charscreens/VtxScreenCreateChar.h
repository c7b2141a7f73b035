// The character generation screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// A new character is made from the creature "CHARBASE" and spends 21
// ability points (a new game, or a character slot of a session); a party
// member spends the points of a level-up. The screen owns the creature it is
// making and reaches it by object id through the object registry.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CGameSprite;
class CUILayoutPanel;

class CVtxScreenCreateChar : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenCreateChar();
    ~CVtxScreenCreateChar() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override {}
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsShiftKey() override { return 1; }
    void SetShiftKey(BOOL bDown) override;
    BOOL WantsToggleKey() override { return 1; }
    void SetToggleKey(BOOL bToggled) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void OnLeave() override;

    // Begins a new character from "CHARBASE" for a character slot; the start
    // screen passes (0, 1), the multiplayer screen (its slot, 3).
    void StartCharacterCreation(int32_t nSlot, int32_t nMode);
    // Prepares the spending of an existing party member's ability points.
    void EnterAbilityIncrease(CGameSprite* pCreature);
    // Object id of the creature being generated.
    int32_t GetCreatureId();

    // ---- the screen: slots, keys, pop-up stack, accept and cancel (VtxScreenCreateChar.cpp) ----
    static constexpr int kKeyCount = 90;
    // The panels of "GUICG".
    enum : uint32_t { PanelMain = 0, PanelMessage = 1 };
    // Panel 0's controls the screen itself reaches.
    enum : uint32_t { ControlAccept = 0, ControlCancel = 1, ControlHelp = 23, ControlPicture = 35 };
    // What the message pop-up asks: a notice (button 2 closes it) or a
    // confirmation (button 1 goes on, button 2 closes it).
    enum : int32_t { PopupNotice = 0, PopupConfirm = 1 };

    BOOL GetShiftKey() override;
    BOOL GetToggleKey() override;

    // Clears the help area and writes the title's text into it, followed
    // after an empty line by the description (when it has a text) with the
    // two numbers put in.
    void ShowHelpText(DWORD nTitle, DWORD nDescription, int32_t nFirst, int32_t nSecond);
    // A control put its own help into the help area during this move.
    void SetControlHelpShown();
    // Writes the values of panel 0 (other panels show none).
    void RefreshValues(uint32_t nPanelId, CGameSprite* pCreature);

    // The pop-up stack: the panels of the open pop-ups, the top one last.
    // Opening deactivates what lies below; closing the last reactivates
    // panel 0.
    void OpenPopup(uint32_t nPanelId);
    void ClosePopup(CGameSprite* pCreature);
    // Closes the top pop-up and frees what the screen keeps for it.
    void CancelPopup();
    CUILayoutPanel* GetTopPopup();
    void SetMainPanelActive(BOOL bActive);
    void ShowPanel(CUILayoutPanel* pPanel, BOOL bShown);
    void SetPanelActive(CUILayoutPanel* pPanel, BOOL bActive);
    // Puts the pop-up's text and button labels into the message panel.
    void FillPopup(CUILayoutPanel* pPanel, CGameSprite* pCreature);
    // Button 1 (nWhich 0) or 2 (otherwise) of the message panel.
    void SetPopupButtonEnabled(int32_t nWhich, BOOL bEnabled);

    // The accept button's click: the notice while points are left, else
    // the creature is finished and handed over.
    void OnAcceptClick(LONG x, LONG y);
    // The cancel button's click: a real click asks first; a click at a
    // negative point (the confirmation's yes) cancels the creation.
    void OnCancelClick(LONG x, LONG y);
    // Leaves the screen without the creature, by mode.
    void CancelCreation();
    // Deletes the creature and gives the character slot up.
    void AbandonCharacter();
    // Gives the character slot up, keeping the creature.
    void EndCreation();
    // Removes the creature from the registry and destroys it.
    void DeleteCharacter();
    // Puts the abilities and unspent points back as they were when the
    // increase began.
    void RestoreAbilities();

    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    int32_t m_ctrlKey = 0;             // low byte: Ctrl held
    int32_t m_shiftKey = 0;
    int32_t m_toggleKey = 0;
    int32_t m_firstStep = 0;           // lowest step the step sequence may go back to
    int32_t m_currentStep = 0;
    int32_t m_proficiencyPoints = 0;   // dormant steps
    int32_t m_spellPicks = 0;          // dormant steps
    int32_t m_thiefSkillPoints = 0;    // dormant steps
    int32_t m_skillBases[4] = {};      // dormant steps
    int32_t m_popupKind = PopupNotice;
    DWORD m_popupText = 0xFFFFFFFF;
    int32_t m_popupButtonCount = 0;
    DWORD m_popupLabels[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    int32_t m_proficiencyMax = 0;      // dormant steps
    int32_t m_pictureNameIndex = 0;    // dormant steps
    // The open pop-ups, the top one last; the panels belong to the panel
    // manager.
    CTypedPtrList<CPtrList, CUILayoutPanel*> m_popupStack{10};
    uint8_t m_racialEnemyChoices[10] = {104, 107, 108, 109, 110, 111, 112, 113, 115, 116};
    int32_t m_racialEnemyPosition = 0; // dormant steps
    uint8_t m_colourRange = 0;         // dormant steps
    uint8_t m_storedRoll[7] = {};      // dormant steps
    int32_t m_storedRollPoints = 0;    // dormant steps
    int32_t m_portraitSelections[2] = {}; // dormant steps
    // Lists the dormant steps' pop-ups own while they are open (18, 19 and
    // 20 or 21); freed when the pop-up is cancelled.
    CStringList* m_portraitList = nullptr;
    int32_t m_soundSetChoice = 0;      // dormant steps
    int32_t m_soundSampleLetter = 0;   // dormant steps
    int32_t m_characterFileChoice = 0; // dormant steps
    CStringList* m_characterFileList = nullptr;
    CStringList* m_soundSetList = nullptr;
    int32_t m_controlHelpShown = 0;    // a control showed its help during this move
    int32_t m_generalHelpShown = 0;    // the screen's general help is in the help area

    // (end of the screen)

    // ---- ability points, limits and descriptions (VtxScreenCreateCharAbilities.cpp) ----
    // The starting values of a new character: creature flags 0x800, reputation
    // 100, no proficiency points; the screen's pool of 21 points and the
    // limits 9..18. The abilities are those of the creature's resource.
    void InitNewCharacter(CGameSprite* pCreature);
    // One raise (odd id) or lower (even id) step of the adjust button
    // nControlId (11..22) of pPanel; the button runs it when pressed and again
    // while held. Shows the help of the value before the step.
    void AdjustAbility(uint32_t nControlId, CUILayoutPanel* pPanel);
    // Shows the help of the ability behind control nControlId (labels 2..10,
    // adjust buttons 11..22) for its current value, with the talk-table tokens
    // "MINIMUM" and "MAXIMUM" set to its limits; with bMarkShown, a help shown
    // also marks the control's help as shown for this move. 1 when help was
    // shown (the ability has a name).
    BOOL ShowAbilityHelp(uint32_t nControlId, BOOL bMarkShown);
    // The name, description and the description's two numbers of the
    // ability behind nControlId (2..10 and 11..22 of this screen, 31..36 of
    // the character record screen) at the creature's stored value, or with
    // bComputed its computed one. Writes only what the tables give: callers
    // set the name and description to -1 and the numbers to 0 first. The
    // limits are written only when pScreen and both places are given.
    static void GetAbilityInfo(uint32_t nControlId, CVtxScreenCreateChar* pScreen, CGameSprite* pCreature,
                               uint8_t* pMin, uint8_t* pMax, DWORD* pName, DWORD* pDescription, int32_t* pFirst,
                               int32_t* pSecond, BOOL bComputed);
    // The values written to the creature on acceptance: reputation from the
    // alignment, the spells made ready or dropped by class, and (but in an
    // ability increase) proficiency points, starting gold and the party's
    // gold; then the unspent ability points.
    void FinishCharacter(CGameSprite* pCreature);
    // Writes the captions of panel 0 from the creature.
    void UpdateValues(CUILayoutPanel* pPanel, CGameSprite* pCreature);
    // Shows the picture that goes with the creature's animation, then the
    // values.
    void UpdateCharacterPicture(CGameSprite* pCreature);

    // (end of ability points)

    // ---- fields both halves use ----
    // Abilities in this order in the limit arrays.
    enum { AbilityStrength, AbilityDexterity, AbilityConstitution, AbilityIntelligence, AbilityWisdom,
           AbilityCharisma, AbilityCount };
    int32_t m_characterId = -1;        // the creature being made or changed; -1 when none
    int32_t m_abilityPoints = 0;       // points still to distribute
    uint8_t m_abilityMin[AbilityCount] = {}; // lowest value lowering may reach
    int32_t m_entryPoints = 0;         // the creature's unspent points when an increase began
    uint8_t m_exStrengthMin = 0;       // lowest exceptional strength lowering may reach
    uint8_t m_abilityMax[AbilityCount] = {}; // highest value raising may reach
    int32_t m_mode = 0;                // why the screen is up: 0 idle, 1 new game, 3 session slot, 4, 5 increase
    int32_t m_characterSlot = -1;      // the character slot the creature fills

    // ---- dormant creation steps (VtxScreenCreateCharSteps.cpp) ----
    // The step-by-step creation: one pop-up per step, each with a
    // preparation when it opens, a refresh after every change and a Done.
    // Nothing builds controls for these pop-ups or calls these operations.
    enum : uint32_t {
        PopupGender = 1, PopupClass = 2, PopupAlignment = 3, PopupAbilities = 4, PopupName = 5,
        PopupThiefSkills = 6, PopupMageSpells = 7, PopupRace = 8, PopupProficiencies = 9, PopupMultiClass = 10,
        PopupAfterGender = 11, PopupMageSchool = 12, PopupColourParts = 13, PopupColours = 14,
        PopupRacialEnemy = 15, PopupMageMemory = 16, PopupPriestMemory = 17, PopupPortraits = 18,
        PopupSoundSet = 19, PopupImport = 20, PopupExport = 21
    };
    static constexpr int32_t kLastStep = 8;
    static constexpr int32_t kRacialEnemyLastPosition = 4;

    void NextStep();
    void PreviousStep();
    // The step button: opens the pop-up of the current step.
    void OnStepButton();
    // The back button: one step back while above the first step.
    void OnBackButton();
    // The pop-up of the current step for the creature's class; for a bard
    // or a ranger the class skill is set on the way (step 5).
    uint32_t GetStepPopup(CGameSprite* pCreature);
    // OpenPopup followed by the pop-up's preparation and refresh.
    void OpenStepPopup(uint32_t nPanelId);
    void PreparePopup(uint32_t nPanelId, CGameSprite* pCreature);
    void RefreshPopup(uint32_t nPanelId, CGameSprite* pCreature);
    // Whether the Done of the pop-up may be pressed.
    BOOL IsPopupComplete(uint32_t nPanelId, CGameSprite* pCreature);
    // The Done of the top pop-up; the name pop-ups pass their entry's text.
    void OnPopupDone(const CString& sEntry);
    // A choice toggle (or, on the colour pop-ups, a button) of the top pop-up.
    void OnPopupChoice(uint32_t nControlId);

    // Rolls the six abilities within the race's and class's limits.
    void RollAbilities(CGameSprite* pCreature);
    // Sum of nCount rolls of 1..nSides, less the lowest when asked.
    static int32_t RollDice(int32_t nSides, int32_t nCount, BOOL bDropLowest);
    void StoreRoll(CGameSprite* pCreature);
    void RecallRoll(CGameSprite* pCreature);

    // Raise (odd id 11..17) or lower (even id 12..18) of a thief skill.
    void AdjustThiefSkill(uint32_t nControlId, CGameSprite* pCreature);

    // The first racial-enemy choice the toggles show.
    void SetRacialEnemyPosition(int32_t nPosition);
    // The scroll bar's arrows (by 1) and track clicks (by 6).
    void ScrollRacialEnemies(int32_t nDelta);
    // The knob dragged nOffset pixels along a track of nTrackLength.
    void DragRacialEnemyKnob(int32_t nOffset, int32_t nTrackLength);

    // Chooses or unchooses the level-1 mage spell of the rule tables.
    void ToggleMageSpellChoice(int32_t nIndex, CGameSprite* pCreature);
    // Memorises or forgets the known first-level spell n.
    void ToggleMemorisedSpell(BOOL bMage, int32_t nIndex, CGameSprite* pCreature);

    // The colour of a swatch for the range being edited; -1 for none.
    static int32_t GetSwatchColour(uint8_t nRange, uint32_t nSwatch);
    void SetDefaultColours(CGameSprite* pCreature);

    // The computed statistics, the class values and a new animation after
    // a change of race, class or gender.
    void RebuildFromRaceClass(CGameSprite* pCreature);
    static uint16_t GetCreationAnimationId(uint8_t nClass, uint8_t nRace, uint8_t nGender);
    void SetQuickSpells(CGameSprite* pCreature);
    void SetStartingGold(CGameSprite* pCreature);

    // Replaces the creature by the character file of that name.
    void ImportCharacter(const CString& sName);
    // What an imported creature keeps by the session's import permission
    // bits (1, 2, 4), and the step the creation goes on at.
    void ApplyImportPermissions(CGameSprite* pCreature, uint8_t nBits);
    // Gives a creature with dual-class flags its first class back.
    static void UndoDualClass(CGameSprite* pCreature);
    // A character name that makes a safe file name.
    static CString MakeExportName(const CString& sEntry);
    void ExportCharacter(const CString& sEntry);

    static int32_t GetPictureNameCount(uint8_t nGender);
    // Entry nIndex (taken modulo the count) of the gender's name table.
    static CString GetPictureNameEntry(uint8_t nGender, int32_t nIndex);
    void StepPictureName(int32_t nDelta, uint8_t nGender);
    CString GetPictureName(uint8_t nGender);

    // The sample button: next letter, one sample played.
    void PlayNextSample(CGameSprite* pCreature);
    // The sound-set entries of the rule tables.
    void FillSoundSetEntries(CGameSprite* pCreature);

    // "%s %s": the text and nCount "+" (1..19).
    void WriteProficiencyLine(CUIControlTextArea* pArea, DWORD nText, int32_t nCount);
    // No gold, no item but slot 10's.
    void StripCharacter(CGameSprite* pCreature);

    // (end of dormant creation steps)
};
