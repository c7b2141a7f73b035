// The character animation type: the animation of characters and of most
// creatures that look like people (animation ids whose top four bits are 0x5
// or 0xE). Unlike the other animation types it takes everything from data:
// a section of the game's animation-data INI ("resdata") per animation names
// the cell-animation stem of each of its 44 sequences, their sounds and
// sound frames, the walking and running scales, the footstep frames, the
// bestiary entry and the colour range of the weapon.
//
// Threads: the cells are built and rebuilt on the game tick and drawn on the
// main thread, handed over through the root's rebuilding and drawing flags
// (see SetNewAnimation).
#pragma once

#include "animation/ObjAnimation.h"
#include "app/KvUtil.h"
#include "ui/Tvideo.h"

#include <cstdint>

class CCellImage;
class CGameSprite;

class CGameAnimationTypeZorvanthelCharacter : public CGameAnimationType {
public:
    // Sequences 0 to 43 are named by the INI; 44 to 67 are second instances
    // of 0 to 23 (the base sequences), built from the same entries.
    static constexpr int32_t NAMED_SEQUENCES = 44;
    static constexpr int32_t BASE_SEQUENCES = 24;
    static constexpr int32_t SEQUENCE_COUNT = 68;
    static constexpr int32_t FOOTSTEPS = 4;
    static constexpr int16_t SEQUENCE_STAND = 20;
    static constexpr int16_t SEQUENCE_STANCE = 21;
    // Ids with this bit draw through luminance cells.
    static constexpr uint16_t LUMINANCE_BIT = 0x0800;
    // Frames larger than this, in either direction, are drawn in tiles.
    static constexpr int32_t TILE_LIMIT = 160;
    // The animation-data file the debug console's scales are written to.
    static constexpr const char* SCALE_FILE = ".\\resdata.ini";

    // Sounds of one sequence.
    struct CSequenceSoundRecord {
        int32_t m_hasSound = 0;
        CResourceName m_names[SEQUENCE_SOUNDS];
        int32_t m_nameCount = 0;
        int32_t m_soundFrame = 0;
    };

    // Builds the cells of the section szSectionFormat (null: "%d") of
    // (nAnimationId - nBase) and faces nFacing. The colour bytes are not
    // used; the factory passes no format and base 0xE000.
    CGameAnimationTypeZorvanthelCharacter(uint16_t nAnimationId, const BYTE* pColors, uint16_t nFacing,
                                          const char* szSectionFormat = nullptr, int32_t nBase = 0xE000);
    ~CGameAnimationTypeZorvanthelCharacter() override;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre) override;
    void SetDirection(int16_t nDirection) override;
    CColorPalette* GetColorRangePalette(uint8_t /*nLocation*/) override { return nullptr; }
    void GetPartResourceName(CString& sName, uint8_t nLocation) override;
    BOOL CanWalk() override { return TRUE; }
    BOOL CanRecolor() override { return FALSE; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    int16_t GetCurrentFrame() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    // The location is ignored: every cell is reset.
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    // The location is ignored: every cell takes the effect.
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    // This class has no colour ranges.
    void SetColorRange(uint8_t /*nLocation*/, uint8_t /*nValue*/) override {}
    void SetColorRangeAll(uint8_t /*nValue*/) override {}
    void SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange) override;
    BOOL IsRunning() override { return m_runFlag; }
    int32_t GetWeaponColorRange() override { return m_weaponColorRange; }
    // Clamped to -1 .. 6.
    void SetWeaponColorRange(int32_t nRange) override;
    BOOL IsRebuilding() override { return m_rebuildingFlag.load() != 0; }

    // ---- Sequences, sounds and appearance --------------------------------------------------
    // Protagonist ids only: 'z' and 'd' switch to the special looks, any
    // other code back to the normal one (with message, without robe check).
    void EquipArmor(char cCode, const uint8_t* pColors) override;
    // Protagonist ids only: the weapon code picks the protagonist's id
    // ("AX", "CL", "DD", "WH", else 0x6032) and the cells are rebuilt for it.
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues) override;
    // "WAL_nn" with an optional letter, a new 8-byte name the caller frees,
    // or null for a terrain without footsteps.
    char* GetWalkingSound(int16_t nTerrainKind) override;
    // Maps the creature's sequence code to one of the 68 sequences, keeps
    // the idle pose, puts the cell in place and takes the sequence's
    // sounds; answers the code in effect.
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;
    BOOL IsFootstepFrame(BOOL bRunning) override;
    // Switches the protagonist between the normal look (kind 0) and the
    // special looks 1 and 2.
    void SetAppearance(int32_t nKind, BOOL bWithMessage, BOOL bWithRobeCheck) override;

    // ---- Virtual operations this class adds, in slot order (67 to 79) -----------------------
    // 67: deletes every cell and east cell and nulls the pointers.
    virtual void FreeCells();
    // 68: nulls every cell pointer and the current cell without deleting.
    virtual void ClearCells();
    // 69: reads the section of the stored id (bit 11 cleared) into cells and
    // sound records.
    virtual void InitAnimStateData(uint16_t nAnimationId, const char* szSectionFormat, int32_t nBase);
    // 70: sequences 0 to 23.
    virtual BOOL IsBaseSequence(int32_t nSequence);
    // 71: bit 11 of the id.
    virtual BOOL IsLuminanceId(uint16_t nAnimationId);
    // 72: a new cell image of the name, its resource requested, not loaded.
    virtual CCellImage* CreateCell(const CResourceName& name);
    // 73: a new luminance cell of the name, requested and loaded.
    virtual CCellImage* CreateLuminanceCell(const CResourceName& name);
    // 74: rebuilds the cells for another id in place (waits for the draw).
    virtual void SetNewAnimation(uint16_t nAnimationId);
    // 75: draws a frame larger than TILE_LIMIT in tiles.
    virtual void RenderLarge(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                             const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                             const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                             uint8_t nTranslucent);
    // 76, 77: 1 while the creature keeps its combat stance.
    virtual void SetCombatStance(int32_t nStance);
    virtual int32_t IsInCombatStance();
    // 78
    virtual int16_t GetCurrentSequence();
    // 79: the cell drawn now (the character screen draws it).
    virtual CCellImage* GetCurrentCell();

    // The walking and running scales, given as decimal text (the debug
    // console's setwalkscale and setrunscale): stored, written to
    // SCALE_FILE and into the loaded animation data; the scales in force
    // stay.
    void SetWalkScale(const CString& sScale);
    void SetRunScale(const CString& sScale);

    // The stored directions (8 or 16) of a sequence.
    static int32_t GetDirectionCount(int32_t nSequence);

    // ---- Members, in order -------------------------------------------------------------------
    CCellImage* m_currentCell = nullptr;            // one of the cells, not owned separately
    CCellImage* m_cells[SEQUENCE_COUNT] = {};       // owned: stem + "B" (west)
    CCellImage* m_eastCells[SEQUENCE_COUNT] = {};   // owned: stem + "E", only while Sprite Mirror is 0
    CSequenceSoundRecord m_sequenceSoundRecords[SEQUENCE_COUNT];
    int32_t m_footstepWalkFrames[FOOTSTEPS] = {-1, -1, -1, -1};
    int32_t m_footstepRunFrames[FOOTSTEPS] = {-1, -1, -1, -1};
    int16_t m_currentSequence = SEQUENCE_STAND;
    int16_t m_currentDirection = 0;
    uint8_t m_firstMirroredDirection = 9;
    double m_walkScale = 6.0;
    double m_runScale = 8.0;
    int32_t m_combatStance = 0;
    int32_t m_lastIdleWasStance = 0;
    int32_t m_lastIdleWasStand = 0;
    int32_t m_bestiaryIndex = -1;                   // the bestiary entry drawing makes known; -1 none
    uint32_t m_appearanceBusy = 0;                  // bit 0 while an appearance change runs
    int32_t m_weaponColorRange = -1;                // -1 .. 6

private:
    // A new cell of the class InitAnimStateData chose, loaded once.
    CCellImage* MakeCell(const char* szStem, char cSuffix);
    void WriteScale(const char* szKey, const CString& sScale);
    // The idle choice of codes 7 and 8: the next sequence and the code in
    // effect; clears bRestart while a transition or fidget goes on.
    int16_t ChooseIdleSequence(int16_t nCode, int16_t& nSequence, bool& bRestart);
    // The common steps after the code table: the cell, the sounds, the frame.
    void ApplySequence(int16_t nSequence, int16_t nCode, int32_t nObjectId, bool bRestart, bool bQuiet,
                       bool bReverse);
    // Queues the sequence's sound at once for the object (sound frame 0).
    void QueueImmediateSound(const CSequenceSoundRecord& record, int32_t nObjectId);
    // Takes the stance pose: combat stance, last idle was stance.
    void TakeStancePose();
    // Moves the faction robe out of the protagonist's armour slot.
    void MoveRobeToInventory(CGameSprite* pCreature);
    // Every cell, and every east cell while Sprite Mirror is 0.
    template <class TVisit>
    void ForEachShownCell(TVisit&& visit);

protected:
    // The section name of the stored id, and the scales, idle pose and
    // current cell that construction and SetNewAnimation read from it.
    CString SectionName(const char* szSectionFormat, int32_t nBase) const;
    void ReadScalesAndPose(const CString& sSection);
    // The tiles of RenderLarge, without its rebuilding check.
    void RenderTiles(CVantorix* pViewport, int32_t nSurface, const RECT& rFrame, const POINT& ptPosition,
                     const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, uint8_t nPolygon, BOOL bOutline,
                     int32_t nVerticalOffset, uint8_t nTranslucent);
    // The flags of a cell draw: tint, translucency and the luminance bit.
    DWORD CellDrawFlags(DWORD dwFlags, COLORREF rgbTint, uint8_t nTranslucent);
    // Marks the bestiary entry of this animation as known.
    void MarkBestiaryEntry();

    // The class InitAnimStateData picked for the cells.
    enum class CellClass { Plain, Luminance, Range, RangeLuminance };
    CellClass m_cellClass = CellClass::Plain;
};

// A character animation with its id shifted by 0x91F4 that tiles its own
// large frames. Nothing constructs it: the factory has no id for it.
class CGameAnimationTypeCharacterVariant : public CGameAnimationTypeZorvanthelCharacter {
public:
    CGameAnimationTypeCharacterVariant(uint16_t nAnimationId, const BYTE* pColors, uint16_t nFacing);

    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
};

// The character animation drawn through one range palette: the top entries
// hold up to seven colour ranges, each filled from a row of a gradient
// bitmap, that may cycle their colours or pulse in brightness frame by frame.
// The range flags of the colour set-up say which: bit 3 used, bit 0 cycles
// (gradient from level B), bit 1 pulses, bits 4 to 6 the palette slot.
// The character part is a virtual base; the factory answers its root part.
class CGameAnimationTypeClown : public virtual CGameAnimationTypeZorvanthelCharacter {
public:
    static constexpr int32_t RANGES = 7;

    // Builds the character part for (id + 0x8000) with range cells read
    // through the "%u" section format, then the colour tables.
    CGameAnimationTypeClown(uint16_t nAnimationId, const BYTE* pColors, uint16_t nFacing,
                            const CColorSetup* pColorSetup);
    ~CGameAnimationTypeClown() override;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void SetDirection(int16_t nDirection) override;
    CColorPalette* GetColorRangePalette(uint8_t /*nLocation*/) override { return &m_rangePalette; }
    BOOL CanRecolor() override { return TRUE; }
    void NextFrame() override;
    void PrevFrame() override;
    // Refills range (nRange & 0xF) from row nValue of its gradient.
    void UpdateColorRange(uint8_t nRange, uint16_t nValue) override;
    void SetColorRangeAll(uint8_t /*nValue*/) override {}
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;
    // The caller may change the range flags; they are counted again.
    CColorSetup* GetColorSetupForChange() override;
    CSevenSlotArrays* GetRangeColorTables() override { return &m_rangeColorTables; }
    BOOL HasRangePalette() override { return TRUE; }

    // ---- Overrides of the character class's operations ----------------------------------------
    void FreeCells() override;
    void ClearCells() override;
    // Reads nothing: points every cell at the range palette, lays the palette
    // out from the colour set-up and refreshes its low entries.
    void InitAnimStateData(uint16_t nAnimationId, const char* szSectionFormat, int32_t nBase) override;
    CCellImage* CreateCell(const CResourceName& name) override;
    CCellImage* CreateLuminanceCell(const CResourceName& name) override;
    void SetNewAnimation(uint16_t nAnimationId) override;

    // ---- Own virtual operations ---------------------------------------------------------------
    virtual void SetAllColorRanges(uint16_t nValue);
    // Copies the current cell's palette below the ranges when the sequence
    // changed since the last copy.
    virtual void RefreshRangePalette();
    // One frame of cycling and pulsing.
    virtual void AnimateColorRanges();

    // ---- Members, in order -------------------------------------------------------------------
    CColorSetup m_colorSetup;
    CSevenSlotArrays m_rangeColorTables;
    int32_t m_cyclePositions[RANGES] = {};
    int32_t m_pulseValues[RANGES] = {};
    uint32_t m_tableLength = 0;
    CRangePalette m_rangePalette;
    int16_t m_lastPaletteSequence = -1;
    int32_t m_animatedRangeCount = 0;
    int32_t m_recountWanted = 0;

private:
    // The gradient bitmap of range r (null when the game has none).
    CBitmapImage* GradientOf(int32_t nRange);
    // Fills the table of range r from a gradient row: at most the table
    // length of entries.
    void FillTable(int32_t nRange, CBitmapImage* pGradient, int32_t nRow);
    void CountAnimatedRanges();
};
