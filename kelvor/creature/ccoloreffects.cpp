// The creature's colour-range and colour-effect lists: they own their
// entries, copy, marshal and apply them to the creature's animation.
#include "creature/ccoloreffects.h"

#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"

CColorRangeList::~CColorRangeList()
{
    // The base list frees only its nodes, not the entries they point to, so without this call they
    // would leak.
    Clear();
}

void CColorRangeList::Clear()
{
    // Each entry leaves the list before it is deleted, so the list never holds a pointer to freed
    // memory. An empty list passes straight through.
    while (!IsEmpty())
        delete RemoveHead();
}

CColorEffectList::~CColorEffectList()
{
    Clear();
}

void CColorEffectList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// ---- Copy, marshalled form and applying ------------------------------------

int32_t CColorRangeList::Marshal(uint8_t*& pBuffer) const
{
    // Set before the size test, so that an empty list also leaves the caller a pointer that
    // delete[] accepts.
    pBuffer = nullptr;
    const int32_t nSize = static_cast<int32_t>(GetCount()) * CColorRangeEntry::SIZE;
    if (nSize == 0)
        return 0;
    pBuffer = new uint8_t[nSize];
    uint8_t* p = pBuffer;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CColorRangeEntry* pEntry = GetNext(pos);
        *p++ = pEntry->m_range;
        *p++ = pEntry->m_colorIndex;
    }
    return nSize;
}

void CColorRangeList::Unmarshal(const uint8_t* pBuffer, int32_t nByteCount)
{
    DK_ASSERT(nByteCount % CColorRangeEntry::SIZE == 0);
    // The bound is on the whole entry, so a stray last byte is not read: 5 bytes give entries at 0
    // and 2 and stop at 4.
    for (int32_t i = 0; i + CColorRangeEntry::SIZE <= nByteCount; i += CColorRangeEntry::SIZE) {
        CColorRangeEntry* pEntry = new CColorRangeEntry;
        pEntry->m_range = pBuffer[i];
        pEntry->m_colorIndex = pBuffer[i + 1];
        AddTail(pEntry);
    }
}

CColorRangeList& CColorRangeList::operator=(const CColorRangeList& other)
{
    // Assigning a list to itself would otherwise free the entries before they are copied.
    if (this == &other)
        return *this;
    Clear();
    // New entries are made instead of sharing pointers, because both lists delete what they hold.
    for (POSITION pos = other.GetHeadPosition(); pos != nullptr;)
        AddTail(new CColorRangeEntry(*other.GetNext(pos)));
    return *this;
}

// The creature must have an animation type, even for an empty list.
void CColorRangeList::Apply(CGameSprite* pSprite) const
{
    DK_ASSERT(pSprite != nullptr && pSprite->m_animation.m_animationType != nullptr);
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CColorRangeEntry* pEntry = GetNext(pos);
        pSprite->m_animation.SetColorRange(pEntry->m_range, pEntry->m_colorIndex);
    }
}

// An entry: kind, range, colour (4 bytes, little-endian), period, padding.
int32_t CColorEffectList::Marshal(uint8_t*& pBuffer) const
{
    pBuffer = nullptr;
    const int32_t nSize = static_cast<int32_t>(GetCount()) * CColorEffectEntry::SIZE;
    if (nSize == 0)
        return 0;
    pBuffer = new uint8_t[nSize];
    uint8_t* p = pBuffer;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CColorEffectEntry* pEntry = GetNext(pos);
        p[0] = pEntry->m_kind;
        p[1] = pEntry->m_range;
        // The lowest byte goes first whatever the machine's byte order: 0x00112233 is stored as 33
        // 22 11 00.
        for (int32_t b = 0; b < 4; ++b)
            p[2 + b] = static_cast<uint8_t>(pEntry->m_color >> (8 * b));
        p[6] = pEntry->m_period;
        // new[] leaves the bytes unset, so the padding is written too and equal lists give equal
        // bytes.
        p[7] = 0;
        p += CColorEffectEntry::SIZE;
    }
    return nSize;
}

void CColorEffectList::Unmarshal(const uint8_t* pBuffer, int32_t nByteCount)
{
    DK_ASSERT(nByteCount % CColorEffectEntry::SIZE == 0);
    for (int32_t i = 0; i + CColorEffectEntry::SIZE <= nByteCount; i += CColorEffectEntry::SIZE) {
        const uint8_t* p = pBuffer + i;
        CColorEffectEntry* pEntry = new CColorEffectEntry;
        pEntry->m_kind = p[0];
        pEntry->m_range = p[1];
        // Each byte is widened to unsigned before its shift; as a plain int, a byte of 0x80 or
        // more shifted by 24 would reach the sign bit. The padding at p[7] is not read.
        pEntry->m_color = static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[3]) << 8) |
                          (static_cast<uint32_t>(p[4]) << 16) | (static_cast<uint32_t>(p[5]) << 24);
        pEntry->m_period = p[6];
        // Appending at the tail keeps the marshalled order, which Apply later follows.
        AddTail(pEntry);
    }
}

CColorEffectList& CColorEffectList::operator=(const CColorEffectList& other)
{
    if (this == &other)
        return *this;
    Clear();
    for (POSITION pos = other.GetHeadPosition(); pos != nullptr;)
        AddTail(new CColorEffectEntry(*other.GetNext(pos)));
    return *this;
}

void CColorEffectList::Apply(CGameSprite* pSprite) const
{
    DK_ASSERT(pSprite != nullptr && pSprite->m_animation.m_animationType != nullptr);
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CColorEffectEntry* pEntry = GetNext(pos);
        pSprite->m_animation.SetColorEffect(pEntry->m_kind, pEntry->m_range, pEntry->m_color, pEntry->m_period);
    }
}
