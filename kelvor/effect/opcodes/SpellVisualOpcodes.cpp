// The spell visual opcodes: a cell animation shown on a creature, attached to
// it or placed in its area. The effect only starts the visual; the visual
// lives and ends by its own rules.
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

#include <algorithm>
#include <cstdlib>

namespace spellvisualopcodes {

constexpr uint32_t kStateDead = 0x800;
// A creature this far below 0 hit points is past saving: it gets no visual.
constexpr int32_t kHitPointsGone = -10;

constexpr int32_t kPlayOnce = 1;
constexpr int32_t kPlayRepeated = 2;
constexpr int32_t kPlayPhases = 3;
// Updates the loop phase of a phased cell runs before its end phase.
constexpr uint32_t kPhasedLoopTicks = 45;

constexpr uint32_t kLuminanceCell = 0x40;
constexpr int32_t kOwnCellOptions = 1;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kPlaceAnywhere = 1;

// Opcode 187's options.
constexpr int32_t kTwoLayerCell = 0x1;
constexpr int32_t kPlaceInArea = 0x2;

// Opcodes 188 to 191: the cell flags of each colour mode, and the object
// list of each value of the list bits below the two-layer one.
constexpr uint32_t kCellFlagsByColourMode[4] = {0x1, 0x2, 0x8, 0x40};
constexpr uint8_t kListByLayer[3] = {CGameObject::LIST_SORTED, CGameObject::LIST_BACK, CGameObject::LIST_FRONT};

// The after-images these opcodes ask for: one image, spaced by a quarter
// step, the visual's own default level, 16 levels apart.
constexpr uint8_t kAfterImageCount = 1;
constexpr uint8_t kAfterImageSpacingShift = 2;
constexpr uint8_t kAfterImageLevelStep = 16;

// What every visual an effect makes is given before it is shown.
struct Look {
    bool tinted = false;
    COLORREF tint = 0;
    bool fades = false;
    uint8_t fadeStep = 0;
    int32_t twoLayers = 0;
    bool permanent = false;
    uint32_t endTime = 0;
    int16_t facing = 0;
};

// The work common to both classes before a visual is made: the effect works
// once, and not on a creature that is dead or past saving. False when there
// is nothing to show; the effect has ended then.
bool Begins(CGameEffect& effect, CGameSprite* target)
{
    if (effect.firstApply == 0 || target == nullptr) {
        effect.done = 1;
        return false;
    }
    effect.firstApply = 0;
    const BYTE* pBase = target->m_baseStats;
    const int32_t nHitPoints =
        platform::ReadLE16s(pBase + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
    const uint32_t nState = platform::ReadLE32(pBase + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    if (nHitPoints <= kHitPointsGone || (nState & kStateDead) != 0) {
        effect.done = 1;
        return false;
    }
    return true;
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & ~CGameEffect::TIMING_DISPELLABLE) == CGameEffect::TIMING_PERMANENT;
}

// A permanent effect's visual plays once; any other repeats until the end
// time it is given.
Look LookOf(const CGameEffect& effect, const CGameSprite& target, int32_t twoLayers)
{
    Look look;
    look.twoLayers = twoLayers;
    look.permanent = IsPermanent(effect);
    look.endTime = effect.duration;
    look.facing = target.m_direction;
    return look;
}

int32_t PlayMode(const CGameEffect& effect)
{
    return IsPermanent(effect) ? kPlayOnce : kPlayRepeated;
}

// A random point of the creature's current frame, about its position: x
// across the frame's width, y up to its height above. A frame of no height
// gives no vertical offset.
POINT RandomOffset(CGameSprite& target)
{
    RECT rFrame = {0, 0, 0, 0};
    POINT ptCentre = {0, 0};
    target.m_animation.GetCurrentFrameBounds(rFrame, ptCentre, target.m_height);
    const int32_t nWidth = std::max<int32_t>(0, rFrame.right - rFrame.left);
    const int32_t nHeight = std::max<int32_t>(0, rFrame.bottom - rFrame.top);
    const int32_t nHalf = nWidth / 2;
    POINT offset = {0, 0};
    offset.x = std::rand() % (2 * nHalf + 1) - nHalf;
    if (nHeight > 0)
        offset.y = -(std::rand() % nHeight);
    return offset;
}

// Tint, fade, play mode, end time and facings of a new visual; a placed
// visual of a two-layer cell shows the layer's sequence (layer -1 for none).
void Prepare(CSpellVisualCell& visual, const Look& look, int32_t nLayer)
{
    CCellImage* pCell = visual.m_pMainCell;
    if (look.tinted) {
        if (pCell != nullptr) {
            pCell->m_imageState.SetTintColor(look.tint);
            pCell->SetEffect(0, look.tint, 1);
        }
    }
    if (look.fades)
        visual.fadeStep = look.fadeStep;

    int32_t nSequences = pCell != nullptr ? pCell->GetSequenceCount() : 0;
    if (look.twoLayers != 0)
        nSequences >>= 1;
    // Sequences in threes are a start, a loop and an end.
    if (nSequences % 3 == 0) {
        visual.playMode = kPlayPhases;
        visual.loopTicks = kPhasedLoopTicks;
    }
    if (!look.permanent)
        visual.endTime = look.endTime;

    int16_t nFacings = 1;
    int32_t bMirrored = 0;
    switch (nSequences) {
    case 5: nFacings = 8; bMirrored = 1; break;
    case 8: nFacings = 8; break;
    case 9: nFacings = 16; bMirrored = 1; break;
    case 16: nFacings = 16; break;
    default: break;
    }
    visual.SetDirectionCount(nFacings);
    visual.SetMirrorFarDirections(bMirrored);

    if (nLayer >= 0 && pCell != nullptr)
        pCell->SetSequence(static_cast<uint16_t>(nLayer));
    visual.SetFacing(look.facing);
}

// The visual goes into the creature's area at its position plus the offset,
// at its height; one the area does not take is deleted.
void Place(CSpellVisualCell* pVisual, CGameSprite& target, const POINT& offset, uint8_t nList)
{
    const POINT at = {target.m_pos.x + offset.x, target.m_pos.y + offset.y};
    pVisual->PlaceInArea(target.GetArea(), at, target.GetPosZ(), nList, CResourceName(), kSoundChannel, 0,
                         kPlaceAnywhere);
}

} // namespace spellvisualopcodes

CGameEffect* CGameEffectSpellVisual::Copy()
{
    return CopyAs<CGameEffectSpellVisual>();
}

int32_t CGameEffectSpellVisual::ApplyEffect(CGameSprite* target)
{
    using namespace spellvisualopcodes;
    if (!Begins(*this, target))
        return 1;
    const int32_t nPlayMode = PlayMode(*this);
    const int32_t bTwoLayers = (param2 & kTwoLayerCell) != 0 ? 1 : 0;
    const bool bPlaced = (param2 & kPlaceInArea) != 0;
    const POINT offset = bPlaced ? RandomOffset(*target) : POINT{0, 0};

    Look look = LookOf(*this, *target, bTwoLayers);
    look.tinted = param1 != 0;
    look.tint = static_cast<COLORREF>(param1);

    if (!bPlaced) {
        auto* pVisual = new CSpellVisualCellOffset(resource, kLuminanceCell, 0, nPlayMode,
                                                   CSpellVisualCellOffset::NO_KIND, bTwoLayers);
        Prepare(*pVisual, look, -1);
        target->AttachVisualEffect(pVisual);
    } else {
        // The back layer of a two-layer cell goes behind the creature.
        for (int32_t i = 0; i <= bTwoLayers; ++i) {
            auto* pVisual = new CSpellVisualCell(resource, 1, kLuminanceCell, kOwnCellOptions, 0, nPlayMode);
            Prepare(*pVisual, look, bTwoLayers != 0 ? i : -1);
            Place(pVisual, *target, offset, i == 0 ? CGameObject::LIST_FRONT : CGameObject::LIST_BACK);
        }
    }
    done = 1;
    return 1;
}

CGameEffect* CGameEffectSpellVisualFlags::Copy()
{
    return CopyAs<CGameEffectSpellVisualFlags>();
}

int32_t CGameEffectSpellVisualFlags::ApplyEffect(CGameSprite* target)
{
    using namespace spellvisualopcodes;
    if (!Begins(*this, target))
        return 1;
    const int32_t nPlayMode = PlayMode(*this);
    const POINT offset = (param2 & RANDOM_OFFSET) != 0 ? RandomOffset(*target) : POINT{0, 0};
    const int32_t nColourMode = (param2 >> COLOUR_MODE_SHIFT) & 3;
    const int32_t nLayerBits = (param2 >> LIST_SHIFT) & 3;
    const int32_t bTwoLayers = nLayerBits == TWO_LAYERS ? 1 : 0;
    const uint32_t nCellFlags = kCellFlagsByColourMode[nColourMode];

    Look look = LookOf(*this, *target, bTwoLayers);
    int32_t nTransparency = 0;
    if (nColourMode == COLOUR_MODE_TRANSLUCENT) {
        nTransparency = param1;
        look.fades = true;
        look.fadeStep = static_cast<uint8_t>(diceSides & 0xFF);
    } else {
        look.tinted = param1 != 0;
        look.tint = static_cast<COLORREF>(param1);
    }

    if ((param2 & ATTACHED) != 0) {
        auto* pVisual = new CSpellVisualCellOffset(resource, nCellFlags, nTransparency, nPlayMode,
                                                   CSpellVisualCellOffset::NO_KIND, bTwoLayers);
        Prepare(*pVisual, look, -1);
        target->AttachVisualEffect(pVisual);
    } else {
        const int32_t nWallOcclusion = (param2 & WALL_OCCLUSION) != 0 ? 1 : 0;
        for (int32_t i = 0; i <= bTwoLayers; ++i) {
            CSpellVisualCell* pVisual = nullptr;
            if ((param2 & AFTER_IMAGES) != 0)
                pVisual = new CSpellVisualCellPulse(resource, nWallOcclusion, static_cast<int32_t>(nCellFlags),
                                                    kOwnCellOptions, nTransparency, nPlayMode, kAfterImageCount,
                                                    kAfterImageSpacingShift, CSpellVisualCellPulse::DEFAULT_LEVEL,
                                                    kAfterImageLevelStep);
            else
                pVisual = new CSpellVisualCell(resource, nWallOcclusion, static_cast<int32_t>(nCellFlags),
                                               kOwnCellOptions, nTransparency, nPlayMode);
            Prepare(*pVisual, look, bTwoLayers != 0 ? i : -1);
            // Of a two-layer cell the front layer (sequence 0) goes in front
            // of the creature, the back layer behind it.
            const uint8_t nList = bTwoLayers != 0 ? static_cast<uint8_t>(CGameObject::LIST_FRONT - i)
                                                  : kListByLayer[nLayerBits];
            Place(pVisual, *target, offset, nList);
        }
    }
    done = 1;
    return 1;
}
