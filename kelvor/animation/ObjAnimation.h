// animation/: animation types and animations.
//
// Animation types: the root class CGameAnimationType, which knows how a
// creature or visual object looks and moves (its cell animations, facing,
// footprint and sounds) and gives each of its 67 virtual operations a neutral
// default; the factory that builds the right class from a 16-bit animation
// id; and the holder CGameAnimation through which creatures and visual objects
// reach their animation type.
//
// An animation type is changed on the game tick thread and drawn on the main
// thread without a lock: the drawing side sets m_drawingFlag around its draw
// and skips a type whose IsRebuilding answers true; a class that rebuilds its
// cells sets its rebuilding flag and waits for the drawing flag to clear.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "frame/DkAssert.h"
#include "resource/DkDataTypes.h"
#include "sound/SoundObject.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"

#include <atomic>
#include <cstdint>

// A failed check of the animation types and their holder, reported under the
// source name "ObjAnimation".
#define OBJANIMATION_ASSERT(cond)                                      \
    do {                                                               \
        if (!(cond))                                                   \
            ReportAssertionFailure(__LINE__, "ObjAnimation", nullptr); \
    } while (0)

class CColorPalette;
class CColorSetup;
class CDisplayMode;
class CGameArea;
class CSevenSlotArrays;
class CVantorix;

// 1 while the animation types draw one side's facings as mirror images of the
// stored ones; 1 at program start, set from [Program Options] "Sprite Mirror".
// Written on the main thread (settings), read by the animations on any thread.
extern std::atomic<int32_t> g_bSpriteMirror;

// The drawing offset of one pair of facing directions.
struct CDirectionOffset {
    int16_t x = 0;
    int16_t y = 0;
};

class CGameAnimationType {
public:
    static constexpr int32_t LOOKUP_BITMAPS = 5;   // "RNDBASE1" .. "RNDBASE5"
    static constexpr int32_t DIRECTION_PAIRS = 8;
    static constexpr int32_t SEQUENCE_SOUNDS = 4;
    static constexpr const char* EMPTY_NAME = "XXXXXXXX";     // an empty name slot
    static constexpr const char* FIRST_LAST_SOUND = "QUONFURU"; // last pick before the first
    // Answers of GetDirectionKind.
    static constexpr uint8_t DIRECTION_KIND_ALL = 0;
    static constexpr uint8_t DIRECTION_KIND_FOUR = 2;

    // A new animation type of the class the top four bits of nAnimationId
    // select, owned by the caller; null only when memory cannot be had.
    // pColors (seven colour values, one per colour range) must be given; the
    // facing is taken modulo 16; pColorSetup may be null.
    static CGameAnimationType* Create(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing,
                                      const CColorSetup* pColorSetup);
    // True for the protagonist animations: top four bits 0xE or 0x6, low 12
    // bits 47, 48, 49, 50, 51, 81, 82 or 93.
    static BOOL IsProtagonistId(uint16_t nAnimationId);

    // Sets the root defaults (the id 0) and binds the five lookup bitmaps
    // (requested for a background load; never waits for them).
    CGameAnimationType();
    CGameAnimationType(const CGameAnimationType&) = delete;
    CGameAnimationType& operator=(const CGameAnimationType&) = delete;

    // ---- Virtual operations, in slot order ---------------------------------------------
    // 0: the bitmaps release their resources as they go.
    virtual ~CGameAnimationType() = default;
    // 1: the current frame's rectangle at the origin and its centre; the
    // height is not used.
    virtual void GetCurrentFrameBounds(RECT& /*rFrame*/, POINT& /*ptCentre*/, int32_t /*nHeight*/) {}
    // 2: the frame's screen rectangle from the position, centre, height above
    // the ground and frame size.
    virtual void CalculateFrameRect(RECT& /*rFrame*/, const POINT& /*ptPosition*/, const POINT& /*ptCentre*/,
                                    int32_t /*nVerticalOffset*/, int32_t /*nWidth*/, int32_t /*nHeight*/) {}
    // 3: true when the size and centre are known.
    virtual BOOL GetFrameSizeAndCentre(SIZE& /*size*/, POINT& /*ptCentre*/) { return FALSE; }
    // 4
    virtual void SetDirection(int16_t /*nDirection*/) {}
    // 5..8: an item's look on the animation; pColors are the creature's seven
    // colour values. The helmet, shield and weapon take the item's whole
    // appearance code (empty to take the look away).
    virtual void EquipArmor(char /*cCode*/, const uint8_t* /*pColors*/) {}
    virtual void EquipHelmet(const CString& /*sCode*/, const uint8_t* /*pColors*/) {}
    virtual void EquipShield(const CString& /*sCode*/, const uint8_t* /*pColors*/) {}
    // pAnimationValues: six little-endian 16-bit values of the item's
    // ability; must not be null.
    virtual void EquipWeapon(const CString& /*sCode*/, const uint8_t* /*pColors*/, uint32_t /*dwItemFlags*/,
                             const uint8_t* /*pAnimationValues*/) {}
    // 9: the palette of a colour location, or null.
    virtual CColorPalette* GetColorRangePalette(uint8_t /*nLocation*/) { return nullptr; }
    // 10
    virtual void GetPartResourceName(CString& sName, uint8_t /*nLocation*/) { sName.Empty(); }
    // 11
    virtual BOOL CanMoveToBackList() { return TRUE; }
    // 12
    virtual BOOL UsesAreaTint() { return TRUE; }
    // 13, 14
    virtual uint8_t GetAttributeA() { return m_attributeA; }
    virtual uint8_t GetAttributeB() { return m_attributeB; }
    // 15: 2 makes path search use the creature's flying terrain table.
    virtual uint8_t GetMovementKind() { return 0; }
    // 16..19
    virtual double GetMoveScale() { return m_currentMoveScale; }
    virtual void SetMoveScale(double fScale) { m_currentMoveScale = fScale; }
    virtual void ResetMoveScale() { m_currentMoveScale = m_baseMoveScale; }
    virtual double GetBaseMoveScale() { return m_baseMoveScale; }
    // 20: the offset pair nDirection / 2.
    virtual CDirectionOffset GetDirectionOffset(int16_t nDirection);
    // 21
    virtual RECT* GetEllipseRect() { return &m_ellipseRect; }
    // 22
    virtual BOOL CanWalk() { return FALSE; }
    // 23: the search-map footprint size.
    virtual uint8_t GetPersonalSpace() { return m_personalSpace; }
    // 24..27: sound names. GetSequenceSound, GetSoundB and GetWalkingSound
    // answer a newly allocated 8-byte name the caller frees, or the shared
    // empty name (first byte 0) it must not free; GetWalkingSound may also
    // answer null.
    virtual char* GetSequenceSound() { return s_emptySoundName; }
    virtual const char* GetFallSound() { return m_fallSound; }
    virtual char* GetSoundB() { return s_emptySoundName; }
    virtual char* GetWalkingSound(int16_t /*nTerrainKind*/) { return s_emptySoundName; }
    // 28
    virtual int32_t GetAttributeC() { return m_attributeC; }
    // 29
    virtual BOOL CanRecolor() { return TRUE; }
    // 30
    virtual int32_t GetEffectFlag() { return 0; }
    // 31..36
    virtual BOOL IsMirrored() { return FALSE; }
    virtual BOOL IsSequenceStart() { return TRUE; }
    virtual BOOL IsSequenceEnd() { return TRUE; }
    virtual int16_t GetCurrentFrame() { return -1; }
    virtual void NextFrame() {}
    virtual void PrevFrame() {}
    // 37: draws the current frame into the area view.
    virtual void Render(CVantorix* /*pViewport*/, CDisplayMode* /*pTarget*/, int32_t /*nSurface*/,
                        const RECT& /*rFrame*/, const POINT& /*ptPosition*/, const POINT& /*ptCentre*/,
                        DWORD /*dwFlags*/, COLORREF /*rgbTint*/, const RECT& /*rScreen*/, uint8_t /*nPolygon*/,
                        BOOL /*bOutline*/, int32_t /*nVerticalOffset*/, uint8_t /*nTranslucent*/) {}
    // 38: one colour location; 39: every range.
    virtual void ResetColorEffect(uint8_t /*nLocation*/) {}
    virtual void ResetColorEffects() {}
    // 40, 41: kind 0 tint, 1 glow, 2 light; colour 0x00BBGGRR.
    virtual void SetColorEffect(uint8_t /*nKind*/, uint8_t /*nLocation*/, uint32_t /*dwColor*/,
                                uint8_t /*nPeriod*/) {}
    virtual void SetColorEffectAll(uint8_t /*nKind*/, uint32_t /*dwColor*/, uint8_t /*nPeriod*/) {}
    // 42
    virtual void UpdateColorRange(uint8_t /*nRange*/, uint16_t /*nValue*/) {}
    // 43, 44
    virtual void SetColorRange(uint8_t /*nLocation*/, uint8_t /*nValue*/) {}
    virtual void SetColorRangeAll(uint8_t /*nValue*/) {}
    // 45: answers the sequence code in effect.
    virtual int16_t SetSequence(int16_t nCode, int32_t /*nObjectId*/) { return nCode; }
    // 46: eight (x, y) pairs, one per pair of directions.
    virtual void SetDirectionOffsets(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                     int16_t x3, int16_t y3, int16_t x4, int16_t y4, int16_t x5, int16_t y5,
                                     int16_t x6, int16_t y6, int16_t x7, int16_t y7);
    // 47: a cell (0..15) of lookup bitmap nTable (1..5).
    virtual uint8_t GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn);
    // 48
    virtual BOOL GetFlagA() { return TRUE; }
    // 49
    virtual int16_t GetValueB() { return 45; }
    // 50: the personal space (odd; 0 stands for 3) and the footprint
    // ellipse: a copy of pEllipse, or 16 by 12 pixels per cell around the
    // centre cell.
    virtual void SetSize(uint8_t nSize, const RECT* pEllipse);
    // 51
    virtual void SetRunMode(int32_t nRun, BOOL /*bAllowAppearanceChange*/) { m_runFlag = nRun; }
    // 52
    virtual BOOL IsRunning() { return FALSE; }
    // 53: one of the sequence sounds at random, avoiding the last pick.
    virtual CResourceName PickSequenceSound();
    // 54: at most four names.
    virtual void SetSequenceSounds(const CResourceName* pNames, int32_t nCount);
    // 55..58
    virtual int32_t GetSoundFrame() { return m_soundFrame; }
    virtual void SetSoundFrame(int32_t nFrame) { m_soundFrame = nFrame; }
    virtual int32_t GetSoundPending() { return m_soundPending; }
    virtual void SetSoundPending(int32_t nPending) { m_soundPending = nPending; }
    // 59
    virtual BOOL IsFootstepFrame(BOOL /*bRunning*/) { return FALSE; }
    // 60
    virtual void SetAppearance(int32_t /*nKind*/, BOOL /*bWithMessage*/, BOOL /*bWithRobeCheck*/) {}
    // 61, 62: the colour set-up (its range flags may be changed) and the
    // range colour tables of a class with colour ranges; null otherwise.
    virtual CColorSetup* GetColorSetupForChange() { return nullptr; }
    virtual CSevenSlotArrays* GetRangeColorTables() { return nullptr; }
    // 63
    virtual BOOL HasRangePalette() { return FALSE; }
    // 64, 65
    virtual int32_t GetWeaponColorRange() { return -1; }
    virtual void SetWeaponColorRange(int32_t /*nRange*/) {}
    // 66
    virtual BOOL IsRebuilding() { return m_rebuildingFlag.load() != 0; }
    // Not one of the numbered slots: the direction kind, DIRECTION_KIND_FOUR
    // for a type drawn in four directions only (a creature then faces the
    // nearest of 0, 4, 8 and 12). The root answers that all sixteen are drawn.
    virtual uint8_t GetDirectionKind() { return DIRECTION_KIND_ALL; }

    // The drawing flag (a sequentially consistent load).
    BOOL IsDrawing() const;

    // ---- Members -------------------------------------------------------------------------
    // The id the factory was given; set by each class's constructor (the
    // bare root object leaves it unset).
    uint16_t m_animationId;
    double m_baseMoveScale = 0.0;    // movement scale when the run mode was last chosen
    double m_currentMoveScale = 0.0; // movement scale in force
    RECT m_ellipseRect = {-16, -12, 16, 12}; // footprint ellipse around the position
    uint8_t m_attributeA = 47;
    uint8_t m_attributeB = 0;
    uint8_t m_personalSpace = 3;     // footprint size, odd, at least 1
    int32_t m_attributeC = -1;
    const char* m_fallSound = "FAL_02B";
    CDirectionOffset m_directionOffsets[DIRECTION_PAIRS];
    // Small lookup tables (resource type 1) behind GetRandomBaseValue.
    CBitmapImage m_lookupBitmaps[LOOKUP_BITMAPS];
    int32_t m_runFlag = 0;           // 1 while in run mode
    CResourceName m_sequenceSounds[SEQUENCE_SOUNDS];
    int32_t m_sequenceSoundCount = 0;
    int32_t m_soundFrame = 0;        // frame at which the sequence's sound plays
    int32_t m_soundPending = 0;      // 1 while the sequence's sound is still to play
    CResourceName m_lastSequenceSound;
    SIZE m_frameSize = {};           // filled by GetCurrentFrameBounds
    POINT m_frameCentre = {};        // filled by GetCurrentFrameBounds
    // The hand-over between the tick and the drawing thread, in place of a
    // lock: the draw stores 1 in m_drawingFlag and then reads
    // m_rebuildingFlag; a rebuild stores 1 in m_rebuildingFlag and then reads
    // m_drawingFlag. Each side writes one flag and then reads the other, which
    // only excludes both going ahead when neither the store nor the load can
    // be reordered: every access is a plain (sequentially consistent) load or
    // store, never a relaxed or acquire/release one.
    std::atomic<int32_t> m_rebuildingFlag{0}; // 1 while a class rebuilds its cells
    std::atomic<int32_t> m_drawingFlag{0};    // 1 while the creature's draw uses this type

    // The shared empty sound name (never freed).
    static inline char s_emptySoundName[8] = {};
};

// The shared mechanism of the sheet-based creature animations (monsters,
// animals and townsfolk): the pictures lie in one to three cell sheets of rows
// of eight cycles (one cycle per pair of facings), the eastern facings come
// from east sheets or are drawn as mirror images of the western ones, a
// sequence code picks a sheet and a row, the seven colour ranges go through
// one palette and drawing goes through the area viewport. Each member class
// holds one of these and forwards its slots to it; the member brings its
// kinds, its sequence table and the switches of its draw.
class CSheetFamily {
public:
    static constexpr int32_t MAX_SHEETS = 3;
    static constexpr int32_t COLOR_RANGES = 7;
    // Sequence codes with a row in every member's table.
    static constexpr int16_t FIRST_CODE = 1;
    static constexpr int16_t LAST_CODE = 16;
    // Colour-location parts: the body, and the three parts these creatures
    // lack (their colour operations do nothing).
    static constexpr uint8_t PART_BODY = 0x00;
    static constexpr uint8_t PART_LAST_ABSENT = 0x30;

    // One row of a member's sequence table: the sheet (0 for G1 .. 2 for
    // G3), the row in it and the code in effect.
    struct CSequenceEntry {
        uint8_t sheet;
        int16_t row;
        int16_t code;
    };
    // A member's table: entry i answers code i + 1.
    using CSequenceTable = CSequenceEntry[LAST_CODE];
    // The tables two members each share. The monsters' (the monster and the
    // armed monster): G2 holds codes 9 and 12 to 14, G1 the others, and the
    // codes without a row of their own play the idle row and answer 8. The
    // standing figures' (the standing and the fixed-facing type): one sheet,
    // and the codes without a row of their own, the walking request 11 among
    // them, play the idle row and answer 8.
    static const CSequenceTable MONSTER_SEQUENCES;
    static const CSequenceTable STANDING_SEQUENCES;

    // How the caller's tint reaches the drawn images.
    enum class CTintUse : uint8_t {
        Darken,  // darkens each image's own tint for this draw only
        Replace, // becomes the images' tint and stays after the draw
        Ignore,  // the images draw with their own tint
    };
    // Whether the images were prepared as for Sprite Mirror (their shadow
    // entry dropped, see PrepareMirror): such a draw starts from a cleared
    // work surface unless it is translucent and leaves out the translucent
    // shadow. Images never prepared are never drawn mirrored either.
    enum class CMirrorPrepared : uint8_t { BySetting, Always, Never };

    // What a member's Render does beyond the shared steps.
    struct CRenderSwitches {
        BOOL forcedTranslucent = FALSE;    // always drawn at least half transparent
        BOOL wallPolygonPass = TRUE;       // the viewport's wall-polygon step
        CBitmapImage* pVariant = nullptr;  // the cell draws through this bitmap's palette
        CTintUse tint = CTintUse::Darken;
        CMirrorPrepared mirrorPrepared = CMirrorPrepared::BySetting;
        CCellImage* pLayer = nullptr;      // a second image drawn with the same flags, or null
        BOOL layerBehind = FALSE;          // the layer is drawn before the current cell
    };

    // nSheets images (and east images) and a range palette; the owner is
    // the member whose own SetDirection and PrevFrame the sequence step calls.
    CSheetFamily(CGameAnimationType& owner, int32_t nSheets);
    CSheetFamily(const CSheetFamily&) = delete;
    CSheetFamily& operator=(const CSheetFamily&) = delete;

    // ---- Construction steps ----------------------------------------------------------------
    // Loads stem + "G1" .. into the sheets (and stem + "G1E" .. into the east
    // images while Sprite Mirror is off) and selects the first sheet.
    void LoadSheets(const CString& sStem);
    // Loads one sheet (and its east image while Sprite Mirror is off) by name.
    void LoadSheet(int32_t nSheet, const CString& sName, const CString& sEastName);
    // Selects a sheet's images; the current cell becomes the sheet image.
    void SelectSheet(int32_t nSheet);
    // Fills the seven colour ranges from "MPALETTE" and hands the palette to
    // every image (only while the creature has colour ranges).
    void ApplyColors(const uint8_t* pColors);
    // With Sprite Mirror on, DropShadowEntry.
    void PrepareMirror();
    // Entry 1 of the palette becomes the colour key (with colour ranges), or
    // every image loaded stops drawing its shadow.
    void DropShadowEntry();
    // The last construction steps: starting row, highest stored direction and
    // the owner's SetDirection with the facing.
    void Finish(int16_t nRow, uint8_t nLastStoredDirection, int16_t nFacing);
    // The direction offsets every member sets.
    static void SetFamilyDirectionOffsets(CGameAnimationType& type);

    // ---- Shared slot bodies ----------------------------------------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre);
    // The frame's place from the position and the hot spot (counted from the
    // right when mirrored); static, as the types without a sheet family
    // place their frames the same way.
    static void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                   int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight, BOOL bMirrored);
    void SetDirection(int16_t nDirection);
    BOOL IsMirrored() const;
    BOOL IsSequenceStart();
    BOOL IsSequenceEnd();
    void NextFrame();
    void PrevFrame();
    // Looks the code up in the table, selects its sheet and row, faces the
    // current direction again and starts the frame (StartFrame); the code in
    // effect.
    int16_t SetSequence(const CSequenceTable& table, int16_t nCode, BOOL bEightStartsRandom = TRUE);
    // The first frame of the current cell for the code in effect: a random
    // one for code 7 (and for code 8 with bEightStartsRandom), else frame 0,
    // then one frame back (through the owner) for code 1.
    void StartFrame(int16_t nCodeInEffect, BOOL bEightStartsRandom);
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent,
                const CRenderSwitches& switches);
    void ResetColorEffect(uint8_t nLocation);
    void ResetColorEffects();
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod);
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod);
    void SetColorRange(uint8_t nLocation, uint8_t nValue);
    void SetColorRangeAll(uint8_t nValue);
    CColorPalette* GetColorRangePalette(uint8_t nLocation);

    // TRUE for a body location, FALSE for a part these creatures lack; any
    // other part is reported through the assertion routine.
    static BOOL IsBodyLocation(uint8_t nLocation);
    // A new 8-byte walking-sound name from a seven-character base ("WAL_nn "):
    // its seventh character becomes one of nLetters letters at random, the
    // last of them standing for the name alone. The caller frees it.
    static char* MakeWalkingSound(const char* szBase, int32_t nLetters);
    // The alpha of a draw that is always at least half transparent: 128
    // without a translucency byte, else byte * 128 / 255 + 128, kept within
    // 255 (the byte 255 would give 256).
    static int32_t ForcedTranslucentAlpha(uint8_t nTranslucent);
    // The image's own tint darkened by the given one, channel by channel:
    // own + given - 255, at least 0.
    static COLORREF DarkenTint(COLORREF rgbOwn, COLORREF rgbGiven);
    // The colour-effect steps on one image: with colour ranges on range
    // nRange (its effect and fade bit), without them on the whole image
    // (kind 0 of SetImageColorEffect sets the tint).
    static void ResetImageColorEffect(CCellImage& image, BOOL bRanges, int32_t nRange);
    static void SetImageColorEffect(CCellImage& image, BOOL bRanges, int32_t nRange, uint8_t nKind, uint32_t dwColor,
                                    uint8_t nPeriod);
    // The game's colour-gradient image ("MPALETTE"), or null without a game.
    static CBitmapImage* GradientImage();

    // ---- Members -----------------------------------------------------------------------------
    CGameAnimationType& m_owner;
    int32_t m_sheetCount;
    CCellImage* m_currentCell = nullptr;   // the image drawn and advanced
    CCellImage* m_baseCell = nullptr;      // the selected sheet's image
    CCellImage* m_eastCell = nullptr;      // the selected sheet's east image
    CCellImage m_sheets[MAX_SHEETS];       // stem + "G1", "G2", "G3"
    CCellImage m_eastSheets[MAX_SHEETS];   // stem + "G1E", ...: loaded only while Sprite Mirror is off
    CColorPalette m_palette{1};            // the seven colour ranges
    int16_t m_sheetRow = 0;                // row of eight cycles in the selected sheet
    int16_t m_direction = 0;               // facing 0 to 15
    int32_t m_hasColorRanges = 1;          // 1: recoloured through m_palette
    uint8_t m_lastStoredDirection = 9;     // 7 or 9

private:
    // Every sheet image, and every east image while Sprite Mirror is off.
    template <class TVisit>
    void ForEachImage(TVisit&& visit);
};

// The monsters (animation ids 0x7000 to 0x7FFF): drawn from sheets G1 and G2
// (G2 holds the sequences of codes 9 and 12 to 14), several with colour
// variants that swap the whole palette of the drawing from a bitmap, some
// always half transparent.
class CGameAnimationTypeMonster : public CGameAnimationType {
public:
    CGameAnimationTypeMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override;
    void GetPartResourceName(CString& sName, uint8_t nLocation) override;
    BOOL UsesAreaTint() override { return m_usesAreaTint != 0; }
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 2};
    CString m_stem;                  // the kind's resource stem
    int32_t m_forcedTranslucent = 0; // 1: always drawn at least half transparent
    int32_t m_hasVariant = 0;        // 1: m_variantImage holds a colour variant
    CBitmapImage m_variantImage;     // the colour-variant bitmap (resource type 1)
    uint8_t m_usesAreaTint = 1;

private:
    // The kind's constants; FALSE for a kind or nibble the class refuses.
    BOOL ApplyKind();
};

// The fixed-facing figures (animation ids 0x4000 to 0x4FFF): one cell
// resource named by the stem alone that stores all sixteen facings of each
// sequence (cycle = 16 * row + facing). The figure keeps the facing it was
// built with: SetDirection stays the root's, which does nothing.
class CGameAnimationTypeFixedFacing : public CGameAnimationType {
public:
    CGameAnimationTypeFixedFacing(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeFixedFacing() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL CanMoveToBackList() override { return m_backList != 0; }
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    // One sheet: the image named by the stem; its east image stays unused.
    CSheetFamily m_sheets{*this, 1};
    CString m_stem;          // the kind's resource name
    int16_t m_facing = 0;    // the facing given at construction; never changes
    uint8_t m_backList = 0;  // what CanMoveToBackList answers

private:
    // The kind's constants; FALSE for a kind or nibble the class refuses.
    BOOL ApplyKind();
};

// The standing animals and townsfolk (animation ids 0xB000 to 0xBFFF): one
// sheet G1, facings up to 7 stored, never walking (move scales 0, the walking
// code answered with the idle one).
class CGameAnimationTypeStanding : public CGameAnimationType {
public:
    CGameAnimationTypeStanding(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeStanding() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    int32_t GetEffectFlag() override { return m_childFlag; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 1};
    CString m_stem;          // the kind's resource stem
    int32_t m_childFlag = 0; // 1: a child (while the memory level is 0)

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
};

// The ambient creatures (animation ids 0xC000 to 0xCFFF): animals and
// townsfolk drawn from one sheet, G1, with walking sounds by terrain. The
// flying kinds (0x000 and 0x500) have movement kind 2 and play every
// sequence but 11 as the idle row.
class CGameAnimationTypeAmbient : public CGameAnimationType {
public:
    CGameAnimationTypeAmbient(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeAmbient() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override;
    void GetPartResourceName(CString& sName, uint8_t nLocation) override;
    BOOL UsesAreaTint() override { return m_movementKind != 2; }
    uint8_t GetMovementKind() override { return m_movementKind; }
    BOOL CanWalk() override { return m_walkFlag != 0; }
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    int32_t GetEffectFlag() override { return m_childFlag; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 1};
    CString m_stem;             // the kind's resource stem
    int32_t m_childFlag = 0;    // what GetEffectFlag answers
    int32_t m_walkFlag = 0;     // what CanWalk answers
    uint8_t m_movementKind = 0; // 2 for the flying kinds

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
    // The one bat id (0xC500) that draws on its own terms: see Render.
    BOOL IsPlainBat() const { return m_animationId == 0xC500; }
};

// The three-sheet monster (animation ids 0x9000 to 0x9FFF, one kind): its
// pictures are spread over sheets G1, G2 and G3.
class CGameAnimationTypeThreeSheetMonster : public CGameAnimationType {
public:
    CGameAnimationTypeThreeSheetMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeThreeSheetMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 3};
};

// The large monsters (animation ids 0xA000 to 0xAFFF): drawn from sheets G1,
// G2 and G3 whose rows hold 16 cycles, one per facing, with east sheets while
// Sprite Mirror is off.
class CGameAnimationTypeLargeMonster : public CGameAnimationType {
public:
    CGameAnimationTypeLargeMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeLargeMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    BOOL CanWalk() override { return TRUE; }
    char* GetSoundB() override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 3};
    CString m_stem; // the kind's resource stem

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
};

// The split large monster (ids 0x1000 to 0x1FFF): the large monster's
// pictures, each sheet cut into pieces that are separate cell resources
// (stem + "G1" + piece digit ...). It has no east sheets and always draws the
// facings 10 to 15 mirrored.
class CGameAnimationTypeSplitMonster : public CGameAnimationType {
public:
    CGameAnimationTypeSplitMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeSplitMonster() override;
    CGameAnimationTypeSplitMonster(const CGameAnimationTypeSplitMonster&) = delete;
    CGameAnimationTypeSplitMonster& operator=(const CGameAnimationTypeSplitMonster&) = delete;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    BOOL CanWalk() override { return TRUE; }
    char* GetSoundB() override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_hasColorRanges != 0; }
    BOOL IsMirrored() override { return m_direction > m_lastStoredDirection; }
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CCellImage* m_currentCell = nullptr; // first piece of the sheet drawn
    CCellImage* m_baseCell = nullptr;    // first piece of the selected sheet
    CCellImage* m_groupG1 = nullptr;     // first piece of each sheet, all in one array
    CCellImage* m_groupG2 = nullptr;
    CCellImage* m_groupG3 = nullptr;
    CColorPalette m_palette{1};
    int16_t m_sheetRow = 0;
    int16_t m_direction = 0;
    int32_t m_hasColorRanges = 0;
    uint8_t m_lastStoredDirection = 9;
    uint8_t m_pieceCount = 1;
    CString m_stem;

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
    // Every piece of all three sheets.
    template <class TVisit>
    void ForEachPiece(TVisit&& visit);
    // The cycle of facing d in the selected row, across the mirror for the
    // facings above the highest stored one.
    int32_t CycleFor(int16_t nDirection) const;
};

// The armed monsters (animation ids 0x8000 to 0x8FFF): a body drawn from
// sheets G1 and G2 and a second layer with the weapon the creature holds,
// loaded from stem + the weapon code's first letter + "G1"/"G2" when the
// code is one of the kind's two, and drawn in front of or behind the body by
// facing. The body always draws through its colour ranges (group 0x00); the
// weapon has ranges of its own (group 0x10).
class CGameAnimationTypeArmedMonster : public CGameAnimationType {
public:
    CGameAnimationTypeArmedMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeArmedMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    // pAnimationValues must not be null; pColors must not be null when the
    // code is one of the kind's weapon codes. Flag 0x80 holds the weapon on
    // the other side of the body.
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues) override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // TRUE while the weapon layer is drawn.
    BOOL IsWeaponDrawn() const { return m_weaponVisible != 0 && m_weaponCell != nullptr; }

    // ---- Members ---------------------------------------------------------------------------
    static constexpr uint8_t PART_WEAPON = 0x10;
    static constexpr uint32_t ITEM_FLAG_OTHER_SIDE = 0x80;

    CSheetFamily m_sheets{*this, 2};   // the body
    CString m_stem;                    // the kind's resource stem
    CCellImage* m_weaponCell = nullptr;      // the weapon image drawn; null while none is loaded
    CCellImage* m_weaponBaseCell = nullptr;  // weapon image of the body's sheet number
    CCellImage* m_weaponEastCell = nullptr;  // its east image
    CCellImage m_weaponSheets[2];            // stem + letter + "G1", "G2"
    CCellImage m_weaponEastSheets[2];        // stem + letter + "G1E", "G2E": only while Sprite Mirror is off
    CColorPalette m_weaponPalette{1};        // the weapon's colour ranges
    int32_t m_weaponVisible = 1;       // 1: the layer is drawn and follows the body's frame
    int32_t m_weaponOtherSide = 0;     // 1: held on the other side (swaps the drawing order)
    uint8_t m_weaponIndex = 0;         // which weapon code is loaded (0 also when none)
    CString m_weaponCodes[2];          // the weapon codes the kind accepts

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
    // Points the weapon layer at the image of the facing and gives it the
    // body's cycle.
    void FaceWeapon();
    // The weapon's images of one sheet number become its base and east images.
    void SelectWeaponSheet(int32_t nSheet);
    // Every weapon image, and every east one while Sprite Mirror is off.
    template <class TVisit>
    void ForEachWeaponImage(TVisit&& visit);
    // Drops the weapon layer; the images keep their names.
    void RemoveWeapon();
    // The location's range in the weapon group, or -1 for a range past the
    // seventh (reported).
    static int32_t WeaponRange(uint8_t nLocation);
};

// ---- Animation types that the factory never selects ----------------------------------------
// Complete classes of earlier creature kinds; nothing in the program builds
// them (CGameAnimationType::Create has no case for them).

// The footsteps by terrain that several of these types share (and the
// ambient townsfolk that walk on several terrains): the seven-character base
// "WAL_nn " of the terrain code, or null for a terrain without footsteps.
const char* TerrainWalkingSoundBase(int16_t nTerrainKind);
// A new walking-sound name for the terrain, one of the base's four variants
// (see CSheetFamily::MakeWalkingSound) that the caller frees, or null for a
// terrain without footsteps.
char* MakeTerrainWalkingSound(int16_t nTerrainKind);

// A colour location of the types below: the high nibble names the layer,
// the low nibble a range of it (the whole nibble reaches the layer; a type
// without colour ranges treats every range of a layer alike).
struct CColorLocation {
    enum : int32_t { None = -1, Body = 0, Weapon = 1, Shield = 2, Helmet = 3 };
    // The layer of a location up to 0x3F; a location above is reported
    // through the assertion routine and gives None.
    static int32_t Layer(uint8_t nLocation)
    {
        OBJANIMATION_ASSERT(nLocation <= 0x3F);
        return nLocation <= 0x3F ? nLocation >> 4 : None;
    }
};

// The flying ambient birds (ids 0xD000 to 0xD4FF; sub-kinds 0x000 eagle,
// 0x100 seagull, 0x200 vulture, 0x300 and 0x400 plain birds): one cell
// resource, stem + "G1", holding two flight sequences of nine directions
// each (cycle = sequence * 9 + direction, the directions 9 to 15 drawn as
// mirror images of 7 to 1). Always drawn half transparent; no colour ranges.
class CGameAnimationTypeAmbientBird : public CGameAnimationType {
public:
    static constexpr int32_t DIRECTIONS_PER_SEQUENCE = 9;
    static constexpr int16_t LAST_STORED_DIRECTION = 8;
    static constexpr uint8_t FLYING = 2;       // the movement kind of flying creatures
    static constexpr int32_t DRAW_LEVEL = 128; // the translucency of every draw
    // The one id whose draw is darkened by the light and passes the wall
    // polygons.
    static constexpr uint16_t SHADED_ID = 0xD400;

    // pColors is not used.
    CGameAnimationTypeAmbientBird(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeAmbientBird() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    BOOL CanMoveToBackList() override { return FALSE; }
    BOOL UsesAreaTint() override { return FALSE; }
    uint8_t GetMovementKind() override { return FLYING; }
    BOOL CanRecolor() override { return FALSE; }
    BOOL IsMirrored() override { return m_direction > m_lastStoredDirection; }
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t /*nLocation*/, uint8_t /*nValue*/) override {}
    void SetColorRangeAll(uint8_t /*nValue*/) override {}
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // ---- Members ---------------------------------------------------------------------------
    CCellImage m_bodyCell;                 // the only image
    CCellImage* m_currentCell = nullptr;   // drawn and advanced: m_bodyCell
    CCellImage* m_baseCell = nullptr;      // m_bodyCell
    int16_t m_flightSequence = 1;          // 0 or 1: the flight sequence in the resource
    int16_t m_direction = 0;
    uint8_t m_lastStoredDirection = LAST_STORED_DIRECTION;

};

// The layered monsters (ids 0x2000 "MSIR", 0x2100 a unique creature, 0x2200
// "MOGM"): a body drawn from sheets G1 and G2 and a weapon layer loaded from
// stem + the weapon code's first letter + "G1"/"G2" when the code is one of
// the kind's, drawn over or under the body by facing. Body (0x00) and weapon
// (0x10) have a colour-range palette each, except the unique kind, which
// keeps no colour ranges and never turns to face a target.
class CGameAnimationTypeLayeredMonster : public CGameAnimationType {
public:
    // The unique creature's resource stem.
    static constexpr const char* UNIQUE_STEM = "MUN1";
    static constexpr uint8_t PART_WEAPON = 0x10;
    static constexpr uint32_t ITEM_FLAG_OTHER_SIDE = 0x80;

    CGameAnimationTypeLayeredMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeLayeredMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    // pAnimationValues must not be null; pColors must not be null when the
    // code is one of the kind's weapon codes. Flag 0x80 swaps the order of
    // body and weapon at the side facings.
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues) override;
    // Null on a terrain where the unique kind makes no step sound.
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_sheets.m_hasColorRanges != 0; }
    int32_t GetEffectFlag() override { return m_facingFixed; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // TRUE while the weapon layer is drawn.
    BOOL IsWeaponDrawn() const { return m_weaponVisible != 0 && m_weaponCell != nullptr; }

    // The frame of two layers aligned on their centres: the larger centre,
    // and the width and height that hold both frames around it.
    static void UnionFrameBounds(CCellImage& first, CCellImage& second, RECT& rFrame, POINT& ptCentre);

    // ---- Members ---------------------------------------------------------------------------
    CSheetFamily m_sheets{*this, 2};         // the body: its images, palette, row and facing
    CString m_stem;                          // the kind's resource stem
    CCellImage* m_weaponCell = nullptr;      // the weapon image drawn; null while none is worn
    CCellImage* m_weaponBaseCell = nullptr;  // the weapon image of the body's group
    CCellImage* m_weaponEastCell = nullptr;  // its east image
    CCellImage m_weaponSheets[2];            // stem + letter + "G1", "G2"
    CCellImage m_weaponEastSheets[2];        // stem + letter + "G1E", "G2E": only while Sprite Mirror is off
    CColorPalette m_weaponPalette{1};        // the weapon's colour ranges
    int32_t m_weaponVisible = 1;             // 0 while the sequence hides the weapon
    int32_t m_weaponOtherSide = 0;           // 1: the item's flag 0x80 swaps the side facings' order
    CString m_weaponCodes[2];                // the codes the kind shows a weapon for (empty: none)
    uint8_t m_facingFixed = 0;               // what GetEffectFlag answers

private:
    // The kind's constants; FALSE for a kind the class refuses.
    BOOL ApplyKind();
    // Points the weapon layer at the image of the facing and gives it the
    // body's cycle.
    void FaceWeapon();
    void SelectWeaponSheet(int32_t nSheet);
    // Drops the weapon layer and gives up its images' background loads; the
    // images keep their names.
    void RemoveWeapon();
    // Every weapon image, and every east one while Sprite Mirror is off.
    template <class TVisit>
    void ForEachWeaponImage(TVisit&& visit);
    void ResetWeaponColorEffect(int32_t nRange);
    void SetWeaponColorEffect(uint8_t nKind, int32_t nRange, uint32_t dwColor, uint8_t nPeriod);
};

// The two-state monster (id 0x3000, stem "MAKH"): it roams with an empty
// ellipse, or stays fixed in one place with its ellipse and no movement
// (sequence 15 fixes it, 16 sets it roaming again). A second layer, the
// under-layer ("MAKHDG1" ..), is drawn under the body in a pass of its own
// and never changes colour. Three sheets each; no colour ranges.
class CGameAnimationTypeTwoStateMonster : public CGameAnimationType {
public:
    // The ellipse of a roaming monster.
    static inline RECT s_emptyRect = {0, 0, 0, 0};

    // pColors is not used.
    CGameAnimationTypeTwoStateMonster(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeTwoStateMonster() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    double GetMoveScale() override { return m_fixed != 0 ? 0.0 : m_currentMoveScale; }
    double GetBaseMoveScale() override { return m_fixed != 0 ? 0.0 : m_baseMoveScale; }
    RECT* GetEllipseRect() override { return m_fixed != 0 ? &m_ellipseRect : &s_emptyRect; }
    BOOL CanRecolor() override { return FALSE; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    // The caller's frame rectangle, centre and clip rectangle are not used:
    // each layer is placed by its own frame.
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;
    BOOL GetFlagA() override { return m_fixed; }

    // ---- Members ---------------------------------------------------------------------------
    static constexpr const char* STEM = "MAKH";
    static constexpr const char* UNDER_LAYER_STEM = "MAKHD";

    CSheetFamily m_sheets{*this, 3};       // the body: "MAKHG1" ..
    CSheetFamily m_underLayer{*this, 3};   // the under-layer: "MAKHDG1" .., in step with the body
    int32_t m_fixed = 0;                   // 1 in the fixed state

};

// The holder of a creature's or visual object's animation type. Every use of
// the type through the holder asserts that one is held, except SetSize, whose
// callers always hold one. The bodies are in CGameAnimation.cpp.
class CGameAnimation {
public:
    CGameAnimation() = default;
    CGameAnimation(const CGameAnimation&) = delete;
    CGameAnimation& operator=(const CGameAnimation&) = delete;
    // Deletes the held type.
    ~CGameAnimation();

    // ---- Virtual operations, in slot order -------------------------------------------
    // 0: forwards to the type's CalculateFrameRect.
    virtual void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                    int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight);
    // 1: forwards to the type's SetSize (no presence check).
    virtual void SetSize(uint8_t nSize, const RECT* pEllipse);

    // The held type.
    CGameAnimationType* GetAnimationType();
    // Tick thread: puts the new type in the old one's place under the swap
    // lock, then deletes the old one once no draw holds its drawing flag.
    void ReplaceAnimationType(CGameAnimationType* pNew);

    // ---- Forwarders to the held type -----------------------------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight);
    BOOL GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre);
    void SetDirection(int16_t nDirection);
    void EquipArmor(char cCode, const uint8_t* pColors);
    void EquipHelmet(const CString& sCode, const uint8_t* pColors);
    void EquipShield(const CString& sCode, const uint8_t* pColors);
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues);
    CColorPalette* GetColorRangePalette(uint8_t nLocation);
    void GetPartResourceName(CString& sName, uint8_t nLocation);
    BOOL CanMoveToBackList();
    BOOL UsesAreaTint();
    uint8_t GetMovementKind();
    double GetMoveScale();
    void SetMoveScale(double fScale);
    void ResetMoveScale();
    double GetBaseMoveScale();
    RECT* GetEllipseRect();
    BOOL CanWalk();
    uint8_t GetPersonalSpace();
    char* GetSequenceSound();
    char* GetWalkingSound(int16_t nTerrainKind);
    BOOL CanRecolor();
    int32_t GetEffectFlag();
    BOOL IsMirrored();
    BOOL IsSequenceStart();
    BOOL IsSequenceEnd();
    int16_t GetCurrentFrame();
    void NextFrame();
    void PrevFrame();
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                uint8_t nTranslucent);
    void ResetColorEffects();
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod);
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod);
    void UpdateColorRange(uint8_t nRange, uint16_t nValue);
    void SetColorRange(uint8_t nLocation, uint8_t nValue);
    void SetColorRangeAll(uint8_t nValue);
    // Also keeps nCode as the holder's sequence code.
    int16_t SetSequence(int16_t nCode, int32_t nObjectId);
    uint8_t GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn);
    int16_t GetValueB();
    void SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange);
    BOOL IsRunning();
    CColorSetup* GetColorSetupForChange();
    BOOL HasRangePalette();
    int32_t GetWeaponColorRange();
    BOOL IsRebuilding();
    uint8_t GetDirectionKind();

    // ---- Members ---------------------------------------------------------------------------
    CGameAnimationType* m_animationType = nullptr; // owned; may be null
    int16_t m_sequenceCode = 0;                     // the last code asked for through SetSequence
    // A creature's draw (main thread) takes this lock around reading
    // m_animationType and raising that type's drawing flag; the tick thread
    // takes it around putting a new type in place of the old one. After the
    // swap no draw can reach the old type but through a drawing flag it
    // raised before the swap, so the old type may go once its flag is clear.
    CCriticalSection m_swapLock;
};

// The small visual effects on the ground of an area (animation ids 0x0000 to
// 0x0FFF): blood, smoke, markers and glyphs, stinking clouds, grease and webs.
// The kind (id & 0x0F00) and variant (id & 0x00F0) pick the cell and the
// starting cycle; the effect has no directions, ignores sequence requests and
// loops, or runs the dense cloud's random schedule, on every tick.
class CGameAnimationTypeEffect : public CGameAnimationType {
public:
    // The facing is not used; pColors are the seven colour values of the
    // recoloured kinds.
    CGameAnimationTypeEffect(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeEffect() override = default;

    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL CanMoveToBackList() override { return TRUE; }
    BOOL UsesAreaTint() override { return FALSE; }
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                uint8_t nTranslucent) override;
    // Changes nothing.
    int16_t SetSequence(int16_t /*nCode*/, int32_t /*nObjectId*/) override { return 8; }

    // The alpha of a forced-translucent draw for the caller's translucency.
    static int32_t ForcedAlpha(uint8_t nTranslucent);

    CCellImage* m_currentCell = nullptr;   // drawn and advanced; m_mainCell once built
    CCellImage* m_shadowCell = nullptr;    // drawn under it; m_secondCell or null
    CCellImage m_mainCell;
    CCellImage m_secondCell;
    CColorPalette m_palette{1};            // the colour ranges of the recoloured kinds
    uint8_t m_noTint = 0;                  // 1: the caller's tint is ignored
    uint8_t m_forcedTranslucent = 0;       // 1: always drawn at least half transparent
    uint8_t m_visible = 1;                 // nothing is drawn while 0

private:
    // The dense cloud's schedule at the last frame of a cycle.
    void StepCloud();
};

// The head with the moving arm of area "AR0501" (ids 0x3000 to 0x3FFF): the
// head steps at a changing pace, the arm swings now and then with a sound and
// throws sparks while it passes two frames, and two flame visuals burn in the
// area. The flames belong to the area; they are reached by id, so a flame the
// area has already ended is skipped.
class CGameAnimationTypeHeadScenery : public CGameAnimationType {
public:
    static constexpr int32_t CELLS = 3;

    CGameAnimationTypeHeadScenery(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    // Ends both flames that still exist.
    ~CGameAnimationTypeHeadScenery() override;

    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL IsSequenceStart() override { return TRUE; }
    BOOL IsSequenceEnd() override { return TRUE; }
    void NextFrame() override;
    void PrevFrame() override {}
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                uint8_t nTranslucent) override;
    int16_t SetSequence(int16_t nCode, int32_t /*nObjectId*/) override { return nCode; }

    CGameArea* m_area = nullptr;           // "AR0501" when built, or null
    CSoundObject m_armSound;
    CCellImage m_headCell;
    CCellImage m_armCell;
    CCellImage m_armLowerCell;             // the arm's second part: the arm sheet's cycle 1
    POINT m_cellPositions[CELLS] = {};     // head, arm, second part
    uint8_t m_headRateMask = 1;            // the head steps when (tick & mask) is 0
    uint8_t m_armCountdown = 0;            // ticks until the arm swings
    int32_t m_armMoving = 0;
    int32_t m_flameIds[2] = {-1, -1};      // the flame visuals' object ids

private:
    void ThrowSparks();
};

// The very large picture "POSMAIN" (ids 0xF000 to 0xFFFF), drawn in tiles of
// at most 160 by 160 pixels, with its shadow visual "POSSHAD" in the area.
// The shadow belongs to the area and follows the picture's frame; it is
// reached by id, so a shadow the area has already ended is skipped.
class CGameAnimationTypeLargeScenery : public CGameAnimationType {
public:
    static constexpr LONG TILE_LIMIT = 160;

    CGameAnimationTypeLargeScenery(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    // The shadow stays with its area.
    ~CGameAnimationTypeLargeScenery() override;

    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL IsSequenceStart() override { return TRUE; }
    BOOL IsSequenceEnd() override { return TRUE; }
    void NextFrame() override;
    void PrevFrame() override {}
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                uint8_t nTranslucent) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    CGameArea* m_area = nullptr;           // the current area when built, or null
    CCellImage* m_mainCell = nullptr;      // owned
    int32_t m_shadowId = -1;               // the shadow visual's object id; -1 none
};

// The gears of area "AR0502" (ids 0x2000 to 0x2FFF): two cells whose cycles
// are the tiles of a 2 by 2 and a 3 by 2 grid, all stepping together, and a
// looping sound that sequence codes switch on and off.
class CGameAnimationTypeGearScenery : public CGameAnimationType {
public:
    static constexpr int32_t GEAR_CELLS = 2;
    static constexpr int32_t TILES = 6;

    CGameAnimationTypeGearScenery(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeGearScenery() override = default;

    // Leaves both outputs as they are.
    void GetCurrentFrameBounds(RECT& /*rFrame*/, POINT& /*ptCentre*/, int32_t /*nHeight*/) override {}
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    BOOL IsSequenceStart() override { return TRUE; }
    BOOL IsSequenceEnd() override { return TRUE; }
    void NextFrame() override;
    void PrevFrame() override {}
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                uint8_t nTranslucent) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    CGameArea* m_area = nullptr;           // "AR0502" when built, or null
    CSoundObject m_gearSound;
    CCellImage m_gearCells[GEAR_CELLS];
    POINT m_tileOffsets[GEAR_CELLS][TILES] = {}; // each cycle's tile from the position
};

// The character sprite (ids 0x5000 to 0x5313 by the animation list, read from
// the low twelve bits): player-like characters drawn from pre-composed body
// images, one per race, sex, class and armour level, with a shadow image
// under the body and a helmet layer over it. The factory never builds it.
//
// Its source also holds what the layered character shares with it: the
// character sprite code ("C", race, sex and class letters) and the two size
// codes that begin the equipment file names, the armour sound and the union
// of several layers' frames.
class CGameAnimationTypeCharacterSprite : public CGameAnimationType {
public:
    // What the low twelve bits of a character id choose (class id & 0x0F00,
    // sex id & 0x00F0, race id & 0x000F) for classes 0x000 to 0x300.
    struct CSpriteKind {
        CString spriteCode;     // "CHMC" .. "CIFT"
        CString firstSizeCode;  // "WPL", "WPM" or "WPS"
        CString secondSizeCode; // the first, but "WPT" for the race 3 (halfling)
        char highestArmor = '4';
        BOOL helmetEnabled = TRUE;
        int32_t classValue = 5;
        const char* fallSound = nullptr; // null: the root's
    };
    // FALSE (after reporting it) for a race or class outside the tables,
    // among them a mage halfling.
    static BOOL GetSpriteKind(uint16_t nAnimationId, CSpriteKind& kind);
    // A new 8-byte armour sound for a level above '1': "ARM_0" + level + a
    // letter from a to f, or no letter (one chance in seven); the caller
    // frees it.
    static char* MakeArmorSound(char cArmorLevel);
    // The frame of several layers placed at their own hot spots on one
    // common centre: ppImages[0] is the body, the others (null ones left
    // out) widen the frame; the body must be given.
    static void UniteFrames(CCellImage* const* ppImages, int32_t nImages, RECT& rFrame, POINT& ptCentre);

    CGameAnimationTypeCharacterSprite(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeCharacterSprite() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    void EquipArmor(char cCode, const uint8_t* pColors) override;
    void EquipHelmet(const CString& sCode, const uint8_t* pColors) override;
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override;
    void GetPartResourceName(CString& sName, uint8_t nLocation) override;
    char* GetSequenceSound() override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_hasColorRanges != 0; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // TRUE while a helmet is worn and shown.
    BOOL IsHelmetDrawn() const { return m_helmetShown != 0 && m_currentHelmet != nullptr; }

    // ---- Members ---------------------------------------------------------------------------
    CString m_bodyStem;           // the character sprite code
    CString m_shadowStem;         // "CSHD"
    CString m_firstSizeCode;
    CString m_secondSizeCode;     // begins the helmet file names
    char m_armorLevel = '1';
    char m_highestArmorLevel = '4';
    CCellImage* m_currentBody = nullptr;
    CCellImage* m_baseBody = nullptr;
    CCellImage* m_eastBody = nullptr;
    CCellImage m_bodyImage;       // code + level + "G1"
    CCellImage m_bodyEastImage;   // + "G1E": only while Sprite Mirror is off
    CColorPalette m_bodyPalette{1};
    CString m_helmetCode;         // empty: no helmet
    CCellImage* m_currentHelmet = nullptr; // the three are null while no helmet is worn
    CCellImage* m_baseHelmet = nullptr;
    CCellImage* m_eastHelmet = nullptr;
    CCellImage m_helmetImage;
    CCellImage m_helmetEastImage;
    CColorPalette m_helmetPalette{1};
    CCellImage* m_currentShadow = nullptr;
    CCellImage* m_baseShadow = nullptr;
    CCellImage* m_eastShadow = nullptr;
    CCellImage m_shadowImage;     // "CSHDG1"
    CCellImage m_shadowEastImage; // "CSHDG1E", or "CSHDG1X" while Sprite Mirror is on
    int16_t m_resourceSequence = 2; // block of eight cycles in every image
    int16_t m_direction = 0;
    int32_t m_helmetShown = 1;    // 0 while the sequence hides the helmet
    int32_t m_helmetEnabled = 1;  // 0 for the thieves, who never show one
    int32_t m_hasColorRanges = 1;
    uint8_t m_lastStoredDirection = 9;

private:
    // The body's (and helmet's) cycle at the current direction.
    int32_t BodyCycle() const;
    // The helmet follows the body's image side, cycle and frame.
    void FaceHelmet(int16_t nFrame);
    // The body images, or the helmet images, that colour operations reach.
    template <class TVisit>
    void ForEachBodyImage(TVisit&& visit);
    template <class TVisit>
    void ForEachHelmetImage(TVisit&& visit);
};

// One image layer of the layered character: a plain image and an "E" image
// per file group, the layer's palette and appearance code, and three
// pointers: the image drawn and stepped (null while the layer is absent) and
// the pair of the file group in use.
struct CLayeredCharacterLayer {
    static constexpr int32_t GROUPS = 6;

    CCellImage& Plain(int32_t nGroup) { return m_images[2 * nGroup]; }
    CCellImage& East(int32_t nGroup) { return m_images[2 * nGroup + 1]; }
    // The group's pair becomes the layer's plain and "E" images.
    void SelectGroup(int32_t nGroup)
    {
        m_plain = &Plain(nGroup);
        m_east = &East(nGroup);
    }
    BOOL IsAtGroup(int32_t nGroup) const { return m_plain == &m_images[2 * nGroup]; }

    CString m_code;                    // the appearance code; empty: nothing worn
    CCellImage* m_current = nullptr;
    CCellImage* m_plain = nullptr;
    CCellImage* m_east = nullptr;
    // Group g's plain image at 2g, its "E" image at 2g + 1. The weapon and
    // the shield have no casting files: their "CA" pair stays unnamed.
    CCellImage m_images[2 * GROUPS];
    CColorPalette m_palette{1};        // the seven colour ranges (the shadow has none)
};

// The layered ("paper-doll") character: body, shadow, weapon, shield and
// helmet layers drawn one over another into one composed frame, in an order
// that depends on the facing. The body follows the id (class, race and sex,
// as the character sprite, plus the six fixed kinds of class 0x400) and the
// armour level; the other layers follow the equipment, the weapon also
// choosing the attack files every layer loads. The factory never builds it.
class CGameAnimationTypeLayeredCharacter : public CGameAnimationType {
public:
    // File groups: the pairs of every layer, in order.
    enum : int32_t {
        GROUP_G1 = 0,  // standing and most sequences
        GROUP_W2,      // the odd directions of the walk
        GROUP_CA,      // casting (body, shadow, helmet)
        GROUP_ATTACK1, // the three attack slots, named "A1", "A3", "A5"
        GROUP_ATTACK2, // or after the weapon's attack style
        GROUP_ATTACK3,
    };
    // Attack style: a missile style in the low two bits, or melee bits.
    static constexpr uint8_t STYLE_MISSILE_MASK = 0x03;
    static constexpr uint8_t STYLE_SLING = 3;
    static constexpr uint8_t STYLE_ONE_HANDED = 0x1C;
    static constexpr uint8_t STYLE_TWO_HANDED = 0xE0;
    // Stems of the three unique characters of kinds 0x400, 0x401 and 0x404.
    static constexpr const char* UNIQUE_STEM_FIRST = "CUN1";
    static constexpr const char* UNIQUE_STEM_SECOND = "CUN2";
    static constexpr const char* UNIQUE_STEM_THIRD = "CUN3";

    CGameAnimationTypeLayeredCharacter(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing);
    ~CGameAnimationTypeLayeredCharacter() override = default;

    // ---- Overrides of the root's operations, in slot order ----------------------------------
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override;
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override;
    void SetDirection(int16_t nDirection) override;
    void EquipArmor(char cCode, const uint8_t* pColors) override;
    void EquipHelmet(const CString& sCode, const uint8_t* pColors) override;
    void EquipShield(const CString& sCode, const uint8_t* pColors) override;
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues) override;
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override;
    void GetPartResourceName(CString& sName, uint8_t nLocation) override;
    BOOL CanMoveToBackList() override { return m_backList != 0; }
    BOOL UsesAreaTint() override { return m_darkLight != 0; }
    BOOL CanWalk() override { return TRUE; }
    char* GetSequenceSound() override;
    char* GetWalkingSound(int16_t nTerrainKind) override;
    BOOL CanRecolor() override { return m_usesColorRanges != 0; }
    int32_t GetEffectFlag() override { return m_fixedFacing; }
    BOOL IsMirrored() override;
    BOOL IsSequenceStart() override;
    BOOL IsSequenceEnd() override;
    void NextFrame() override;
    void PrevFrame() override;
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override;
    void ResetColorEffect(uint8_t nLocation) override;
    void ResetColorEffects() override;
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override;
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override;
    void SetColorRangeAll(uint8_t nValue) override;
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override;

    // TRUE when the body shows the standing-and-walking files, whose odd
    // directions come from "W2".
    BOOL IsStandingOrWalking() const;
    // The body's cycle (and every worn layer's) at the current direction.
    int32_t BodyCycle() const;

    // ---- Members ---------------------------------------------------------------------------
    CString m_bodyStem;           // e.g. "CHMC"
    CString m_shadowStem;         // "CSHD", or "SSHD" for kind 0x404
    CString m_firstSizeCode;      // begins the weapon and shield file names
    CString m_secondSizeCode;     // begins the helmet file names
    char m_armorLevel = '1';
    char m_highestArmorLevel = '4';
    CLayeredCharacterLayer m_body;   // its palette is the body's colour ranges
    CLayeredCharacterLayer m_weapon;
    CLayeredCharacterLayer m_shield;
    CLayeredCharacterLayer m_helmet;
    CLayeredCharacterLayer m_shadow;
    int16_t m_frameGroup = 2;     // block of eight cycles in every image
    int16_t m_direction = 0;
    int32_t m_weaponShieldVisible = 1;
    int32_t m_helmetVisible = 1;
    int32_t m_helmetAllowed = 1;
    int32_t m_weaponOrderSwapped = 0; // from the weapon's item flag 0x80
    int32_t m_usesColorRanges = 1;
    uint8_t m_attackStyle = STYLE_ONE_HANDED;
    uint8_t m_lastStoredDirection = 9;
    uint8_t m_darkLight = 1;
    uint8_t m_fixedFacing = 0;
    uint8_t m_backList = 1;

private:
    enum class CLayerKind : uint8_t { Body, Shadow, Weapon, Shield, Helmet };

    // Construction: the kind's constants by the id; FALSE for an id the class
    // refuses (reported).
    BOOL ApplyKind();
    BOOL ApplyUniqueKind(int32_t nIndex);

    // ---- Names and loading (CGameAnimationTypeLayeredCharacterEquip.cpp) ------------------
    CLayeredCharacterLayer& Layer(CLayerKind kind);
    // What a layer's file names begin with; sCode is the weapon, shield or
    // helmet code to name by.
    CString LayerStem(CLayerKind kind, const CString& sCode) const;
    // Names a group's plain image (stem + suffix) and its second image (+ "E"
    // while Sprite Mirror is off; the shadow's + "X" while it is on).
    void LoadPair(CLayerKind kind, int32_t nGroup, const CString& sCode, LPCSTR szSuffix);
    // Releases a group's plain image, and its second image unless Sprite
    // Mirror is on (bBoth: always).
    void ReleasePair(CLayeredCharacterLayer& layer, int32_t nGroup, BOOL bBoth);
    // The attack files of the stored style into the body, helmet or shield.
    void LoadAttackFiles(CLayerKind kind);
    // The pair of the body's group ("W2" or "G1") becomes the layer's, and
    // its current image, cycle and frame follow the body's.
    void FollowBodyGroup(CLayeredCharacterLayer& layer);
    void FaceLayer(CLayeredCharacterLayer& layer, int16_t nFrame);
    void FillPalette(CColorPalette& palette, const uint8_t* pColors);
    // Takes a helmet or shield layer off, or fills it from its code.
    void EquipWornLayer(CLayerKind kind, const CString& sCode, const uint8_t* pColors);
    // One attack slot of EquipWeapon.
    void LoadWeaponSlot(int32_t nSlot, LPCSTR szSuffix, const CString& sCode, BOOL bShield);

    // ---- Colours (CGameAnimationTypeLayeredCharacterRender.cpp) ---------------------------
    // Every image of a layer that colour operations reach: the plain ones,
    // and the "E" ones while Sprite Mirror is off.
    template <class TVisit>
    static void ForEachLayerImage(CLayeredCharacterLayer& layer, TVisit&& visit)
    {
        const bool bEast = g_bSpriteMirror.load() == 0;
        for (int32_t g = 0; g < CLayeredCharacterLayer::GROUPS; ++g) {
            visit(layer.Plain(g));
            if (bEast)
                visit(layer.East(g));
        }
    }
    // The layer a location's high nibble names; null (reported) past the
    // helmet.
    CLayeredCharacterLayer* ColorLayer(uint8_t nLocation);
    // Whether a worn layer's images take effects and its palette ranges:
    // the weapon and shield while worn, the helmet while worn and allowed.
    BOOL IsWornForColors(const CLayeredCharacterLayer& layer) const;
};
