// The creature's appearance: the colour set-up its animation is built with,
// the look of its base state, the item and colour values of the base block,
// and the large portrait's sequence.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/KvUtil.h"
#include "crt/Crt.h"
#include "util/ByteOrder.h"

#include <utility>

namespace {

constexpr int kColorEntries = 7;
constexpr uint8_t kEntryInUse = 0x80;
constexpr uint8_t kEntryFixed = 0x01;  // the entry's flag that SetColorFlag may not change
constexpr uint8_t kEntryFlag = 0x02;
constexpr uint8_t kSlotInUse = 0x08;
constexpr uint32_t kColorLeadThird = 0x2F3;
constexpr uint32_t kColorLeadSecond = 0x2F4;

// The look of the base state bits.
constexpr uint32_t kStateGrey = 0x200;
constexpr uint32_t kStateStone = 0x80;
constexpr uint32_t kStateFrozen = 0x40;
constexpr uint32_t kGreyTint = 0x4B4B4B;
constexpr uint8_t kStoneColor = 72;
constexpr uint8_t kFrozenColor = 71;
constexpr int16_t kSequenceLying = 10;

// Portrait sequences by condition.
constexpr int kPortraitDead = 9;
constexpr int kPortraitAltTimerBase = 300;
constexpr int kPortraitAltTimerSpread = 601;
constexpr int kPortraitBaseTimerSpread = 61;

// The run-time generator taken modulo the range size.
int32_t Roll(int32_t nSize)
{
    return nSize > 0 ? crt::rand() % nSize : 0;
}

// A byte of the base block by its creature-file offset.
uint8_t& BaseByte(CGameSprite& creature, uint32_t nFileOffset)
{
    return creature.m_baseStats[nFileOffset - CGameSprite::BASE_STATS_OFFSET];
}

// The portrait's sequence range [first, last] for the creature's condition;
// the first rule that holds decides.
void GetPortraitRange(CGameSprite& creature, int& nFirst, int& nLast)
{
    const CComputedStats& stats = creature.GetDerivedStats();
    const uint32_t state = stats.m_stateFlags;
    const int32_t hitPoints = platform::ReadLE16s(&BaseByte(creature, CGameSprite::OFS_HIT_POINTS));
    if ((platform::ReadLE32(&BaseByte(creature, CGameSprite::OFS_STATE_FLAGS)) & CComputedStats::STATE_DEAD) != 0)
        nFirst = nLast = kPortraitDead;
    else if ((state & 0x88) != 0)
        nFirst = nLast = 7;
    else if ((state & 0x1) != 0)
        nFirst = nLast = 8;
    else if (stats.m_held != 0 || (state & 0x4) != 0)
        nFirst = nLast = 6;
    else if ((state & 0x84000) != 0)
        nFirst = 2, nLast = 3;
    else if (hitPoints < stats.m_maxHitPoints / 4)
        nFirst = 4, nLast = 5;
    else
        nFirst = 0, nLast = 1;
}

} // namespace

// The leading values and the in-use entries by their colour slot. The count
// cut to 7 and the second leading value raised to the first are written back
// to the base block.
void CGameSprite::GetColorSetup(CColorSetup& setup)
{
    setup.m_levelA = BaseByte(*this, OFS_COLOR_LEADS);
    if (BaseByte(*this, kColorLeadSecond) < BaseByte(*this, OFS_COLOR_LEADS))
        BaseByte(*this, kColorLeadSecond) = BaseByte(*this, OFS_COLOR_LEADS);
    setup.m_levelB = BaseByte(*this, kColorLeadSecond);
    setup.m_levelC = BaseByte(*this, kColorLeadThird);
    for (int i = 0; i < kColorEntries; ++i) {
        setup.m_rangeFlags[i] = 0;
        setup.m_rangeColors[i] = 0;
    }
    if (BaseByte(*this, OFS_COLOR_COUNT) > kColorEntries - 1)
        BaseByte(*this, OFS_COLOR_COUNT) = kColorEntries;
    for (int i = 0; i < BaseByte(*this, OFS_COLOR_COUNT); ++i) {
        const uint8_t entry = BaseByte(*this, OFS_COLOR_ENTRIES + i);
        if ((entry & kEntryInUse) == 0)
            continue;
        const int slot = (entry >> 4) & 7;
        if (slot >= kColorEntries)
            continue; // no eighth slot in the set-up
        setup.m_rangeFlags[slot] = static_cast<uint8_t>((i << 4) | kSlotInUse | (entry & (kEntryFixed | kEntryFlag)));
        setup.m_rangeColors[slot] = platform::ReadLE16(&BaseByte(*this, OFS_COLOR_VALUES + 2 * i));
    }
}

// By the state bits of the creature file (not the computed ones), in this
// order: dead lies down, grey is tinted, stone and frozen stop and recolour
// every range.
void CGameSprite::ApplyBaseStateLook()
{
    const uint32_t state = platform::ReadLE32(&BaseByte(*this, OFS_STATE_FLAGS));
    if (state == 0)
        return;
    if ((state & CComputedStats::STATE_DEAD) != 0)
        SetSequence(kSequenceLying);
    if ((state & kStateGrey) != 0)
        m_animation.SetColorEffectAll(CColorEffectEntry::KIND_TINT, kGreyTint, 1);
    for (const auto& look : {std::pair{kStateStone, kStoneColor}, std::pair{kStateFrozen, kFrozenColor}}) {
        if ((state & look.first) == 0)
            continue;
        m_animationRunning = FALSE;
        if (!m_animation.CanRecolor())
            continue;
        m_colorRangesChanged = TRUE;
        for (uint8_t range = 0; range < kColorEntries; ++range) {
            m_derivedStats.m_colorRanges.AddTail(new CColorRangeEntry{range, look.second});
            m_animation.SetColorRange(range, look.second);
        }
    }
}

// The expression changes with the condition; within it the base sequence
// and, now and then, an alternative one are played out under two timers
// (-1 while a sequence plays out).
BOOL CGameSprite::UpdatePortrait()
{
    const uint16_t nOldSequence = m_portraitImage.GetSequence();
    const int16_t nOldFrame = m_portraitImage.GetFrame();
    int c = 0;
    int d = 0;
    GetPortraitRange(*this, c, d);

    if (m_portraitAltTimer < 0) {
        m_portraitImage.NextFrame();
        if (m_portraitImage.IsLastFrame(FALSE))
            m_portraitAltTimer = kPortraitAltTimerBase + Roll(kPortraitAltTimerSpread);
    } else if (m_portraitBaseTimer < 0) {
        m_portraitImage.NextFrame();
        if (m_portraitImage.IsLastFrame(FALSE))
            m_portraitBaseTimer = Roll(kPortraitBaseTimerSpread);
    }
    if (m_portraitAltTimer > 0 && m_portraitBaseTimer > 0) {
        --m_portraitBaseTimer;
        if (m_portraitBaseTimer > 0)
            --m_portraitAltTimer;
    }

    const int nSequence = m_portraitImage.GetSequence();
    if (nSequence < c || nSequence > d) {
        m_portraitImage.SetSequence(static_cast<uint16_t>(c + Roll(d - c + 1)));
        m_portraitImage.SetFrame(0);
        m_portraitBaseTimer = Roll(kPortraitBaseTimerSpread);
        m_portraitAltTimer = kPortraitAltTimerBase + Roll(kPortraitAltTimerSpread);
    } else if (m_portraitAltTimer == 0 && c < d) {
        m_portraitImage.SetSequence(static_cast<uint16_t>(c + 1 + Roll(d - c)));
        m_portraitImage.SetFrame(0);
        m_portraitAltTimer = -1;
    } else if (m_portraitBaseTimer == 0) {
        m_portraitImage.SetSequence(static_cast<uint16_t>(c));
        m_portraitImage.SetFrame(0);
        m_portraitBaseTimer = -1;
    }
    return m_portraitImage.GetSequence() != nOldSequence || m_portraitImage.GetFrame() != nOldFrame;
}

void CGameSprite::SetItemColor(uint16_t nColor)
{
    const int32_t nSlot = m_animation.GetWeaponColorRange();
    if (nSlot >= 0 && nSlot < kColorEntries)
        SetColorValue(static_cast<uint8_t>(nSlot), nColor);
}

void CGameSprite::SetItemColorFlag(uint32_t nFlag)
{
    const int32_t nSlot = m_animation.GetWeaponColorRange();
    if (nSlot >= 0 && nSlot < kColorEntries)
        SetColorFlag(static_cast<uint8_t>(nSlot), nFlag);
}

void CGameSprite::SetColorValue(uint8_t nSlot, uint16_t nValue)
{
    if (nSlot >= kColorEntries)
        return;
    platform::WriteLE16(&BaseByte(*this, OFS_COLOR_VALUES + 2 * nSlot), nValue);
    if (m_animation.HasRangePalette())
        m_animation.UpdateColorRange(nSlot, nValue);
}

// An entry whose first flag is set keeps its second one. On an animation with
// colour ranges the range's flag follows and its cached colour starts again.
void CGameSprite::SetColorFlag(uint8_t nSlot, uint32_t nFlag)
{
    if (nSlot >= kColorEntries)
        return;
    uint8_t& entry = BaseByte(*this, OFS_COLOR_ENTRIES + nSlot);
    if ((entry & kEntryFixed) != 0)
        return;
    entry = static_cast<uint8_t>(nFlag != 0 ? entry | kEntryFlag : entry & ~kEntryFlag);
    if (!m_animation.HasRangePalette())
        return;
    if (CColorSetup* pSetup = m_animation.GetColorSetupForChange()) {
        uint8_t& flags = pSetup->m_rangeFlags[nSlot];
        flags = static_cast<uint8_t>(nFlag != 0 ? flags | kEntryFlag : flags & ~kEntryFlag);
    }
    if (CSevenSlotArrays* pTables = m_animation.GetAnimationType()->GetRangeColorTables())
        pTables->m_values[nSlot] = 0;
}
