// The colour lists of a creature's computed statistics: the colour ranges its
// animation has been given (a palette colour per range) and the colour
// effects laid over it (tint, glow, light; steady or pulsing). Effects apply a
// change to the animation at once and record it here, so that it can be
// copied with the statistics, cleared when they are rebuilt, sent in a
// message and applied again to an animation.
//
// Both lists own their entries, keep them in the order they were added and
// free them in Clear and in the destructor. Their marshalled form is the plain
// concatenation of the entries, written field by field, with no count.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CGameSprite;

// One colour range of an animation and the palette colour it was given.
class CColorRangeEntry {
public:
    static constexpr int32_t SIZE = 2; // bytes in the marshalled form

    uint8_t m_range = 0;      // colour range of the animation
    uint8_t m_colorIndex = 0; // palette colour index given to that range
};

// One colour effect on a colour range.
class CColorEffectEntry {
public:
    static constexpr int32_t SIZE = 8; // bytes in the marshalled form (the last is padding)

    enum : uint8_t { KIND_TINT = 0, KIND_GLOW = 1, KIND_LIGHT = 2 };

    uint8_t m_kind = 0;   // KIND_TINT, KIND_GLOW or KIND_LIGHT
    uint8_t m_range = 0;  // colour range the effect applies to
    uint32_t m_color = 0; // RGB colour, 0x00BBGGRR
    uint8_t m_period = 0; // 1 steady; the pulse period of a pulsing glow
};

class CColorRangeList : public CTypedPtrList<CPtrList, CColorRangeEntry*> {
public:
    CColorRangeList() = default;
    ~CColorRangeList() override;

    // Frees every entry and empties the list.
    void Clear();
    // Allocates count x 2 bytes (the caller frees them) and writes the entries
    // in order; an empty list sets pBuffer to null. Returns the byte count.
    int32_t Marshal(uint8_t*& pBuffer) const;
    // Appends nByteCount / 2 entries read from pBuffer, after those already
    // held; a count that is not a multiple of 2 is an assertion failure.
    void Unmarshal(const uint8_t* pBuffer, int32_t nByteCount);
    // Clears the list, then appends a copy of every entry of other, in order.
    CColorRangeList& operator=(const CColorRangeList& other);
    // Gives each range its colour on the creature's animation type, in list
    // order (a later entry for the same range wins).
    void Apply(CGameSprite* pSprite) const;
};

class CColorEffectList : public CTypedPtrList<CPtrList, CColorEffectEntry*> {
public:
    CColorEffectList() = default;
    ~CColorEffectList() override;

    // Frees every entry and empties the list.
    void Clear();
    // As CColorRangeList::Marshal, 8 bytes an entry.
    int32_t Marshal(uint8_t*& pBuffer) const;
    // As CColorRangeList::Unmarshal, 8 bytes an entry.
    void Unmarshal(const uint8_t* pBuffer, int32_t nByteCount);
    CColorEffectList& operator=(const CColorEffectList& other);
    // Sets each effect on the creature's animation type, in list order.
    void Apply(CGameSprite* pSprite) const;
};
