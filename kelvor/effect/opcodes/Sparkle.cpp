// The sparkle opcode: it only makes sparkle emitters in the creature's area
// and ends; the emitters live and land by their own rules.
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include <cstdlib>

namespace sparkleopcode {

constexpr uint32_t kStateDead = 0x800;
// A creature this far below 0 hit points is past saving: no sparkles.
constexpr int32_t kHitPointsGone = -10;

// The shapes (param2's low half).
constexpr int32_t kTowardCaster = 1;
constexpr int32_t kOnBody = 2;
constexpr int32_t kRing = 3;

// Emitter modes.
constexpr uint16_t kModeShower = 1;
constexpr uint16_t kModeRing = 2;
constexpr uint16_t kModeDirected = 4;

// Cell emitters and the colour-set emitter aimed at the source run for this fixed span; the
// colour-set shapes on the body and in a ring use the effect's remaining time instead.
constexpr uint16_t kEmissionTicks = 25;
constexpr uint16_t kSpeed = 1000;
constexpr uint8_t kSmallCount = 15;
constexpr uint8_t kBodyCount = 30;
constexpr int16_t kSmallSpread = 10;
constexpr int32_t kCellFlag = 1;

// The colour sets the particle system knows; an emitter of any other set is
// not made.
constexpr int32_t kFirstColourSet = 1;
constexpr int32_t kLastColourSet = 12;

// Reads the base statistics rather than the derived ones. The offsets count from the start of the
// creature record, while m_baseStats begins at BASE_STATS_OFFSET, hence the subtraction. Hit
// points are read as signed 16 bits: -10 counts as gone, -9 does not.
bool IsGone(CGameSprite& target)
{
    const BYTE* pBase = target.m_baseStats;
    const int32_t nHitPoints =
        platform::ReadLE16s(pBase + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
    const uint32_t nState = platform::ReadLE32(pBase + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    return nHitPoints <= kHitPointsGone || (nState & kStateDead) != 0;
}

bool IsColourSet(int32_t value)
{
    return value >= kFirstColourSet && value <= kLastColourSet;
}

// Puts a finished emitter into the target's own area. The caller must have ruled out a null area,
// and neither keeps nor deletes the pointer afterwards.
void Place(CGameSparkle* pSparkle, CGameSprite& target, const POINT& at, int32_t height, uint8_t listType)
{
    pSparkle->AddToArea(target.GetArea(), at, height, listType);
}

} // namespace sparkleopcode

CGameEffect* CGameEffectSparkle::Copy()
{
    return CopyAs<CGameEffectSparkle>();
}

int32_t CGameEffectSparkle::ApplyEffect(CGameSprite* target)
{
    using namespace sparkleopcode;
    // Set before the checks, so the effect ends even when it makes nothing. The order of the tests
    // matters too: IsGone dereferences the target.
    done = 1;
    if (target == nullptr || target->GetArea() == nullptr || IsGone(*target))
        return 1;

    // The current frame's box; a frame that answers nothing counts as empty.
    RECT rFrame = {0, 0, 0, 0};
    POINT ptFrameCentre = {0, 0};
    target->m_animation.GetCurrentFrameBounds(rFrame, ptFrameCentre, target->GetPosZ());
    const int32_t nWidth = rFrame.right - rFrame.left;
    const int32_t nHeight = rFrame.bottom - rFrame.top;
    const POINT ptPos = target->GetPos();
    // Half the frame height above the creature's position: at y 400 with a frame 60 high, the
    // centre is at 370. With an empty frame it is the position itself.
    const POINT ptCentre = {ptPos.x, ptPos.y - (nHeight >> 1)};
    const int32_t nTicksLeft = static_cast<int32_t>(duration - GameTime());
    // A resource name selects cell emitters, which take param1 as it is; without one, param1 must
    // be a colour set from 1 to 12 or no emitter is made.
    const bool bCells = !resource.IsEmpty();

    // The high half of param2 is ignored: 0x10002 still selects the body shape.
    switch (param2 & 0xFFFF) {
    case kTowardCaster:
        if (bCells) {
            for (int i = 0; i < 4; ++i) {
                // Each of the four gets its own speed, from 1000 to 2000.
                const int32_t nSpeed = kSpeed + rand() % 1001;
                auto* pSparkle = new CGameSparkleCells(resource, kModeDirected, kEmissionTicks, nSpeed, param1,
                                                       kCellFlag);
                // The signs give each emitter its own quadrant around the source: i = 0 goes to -x
                // -y, 1 to +x -y, 2 to -x +y and 3 to +x +y, by up to 3 across and 2 down.
                int32_t dx = rand() % 4;
                if (i == 0 || i == 2)
                    dx = -dx;
                int32_t dy = rand() % 3;
                if (i == 0 || i == 1)
                    dy = -dy;
                // The aim is set before the emitter joins the area. The two with a negative y
                // offset go to the back list, the others to the front.
                pSparkle->SetTarget(source.x + dx, source.y + dy);
                Place(pSparkle, *target, ptPos, target->GetPosZ(),
                      i < 2 ? CGameObject::LIST_BACK : CGameObject::LIST_FRONT);
            }
        } else if (IsColourSet(param1)) {
            auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(param1), kModeDirected, kEmissionTicks,
                                              kSmallCount, kSpeed, kSmallSpread, kSmallSpread);
            pSparkle->SetTarget(source.x, source.y);
            Place(pSparkle, *target, ptCentre, nHeight, CGameObject::LIST_SORTED);
        }
        break;
    case kOnBody:
        if (bCells) {
            Place(new CGameSparkleCells(resource, kModeShower, kEmissionTicks, kSpeed, param1, kCellFlag), *target,
                  ptCentre, nHeight, CGameObject::LIST_SORTED);
        } else if (IsColourSet(param1)) {
            // One emitter behind the creature and one in front, each with the full count, so the
            // sparkles surround the body. A frame of 40 by 60 gives a spread of 40 by 30.
            for (uint8_t nList : {CGameObject::LIST_BACK, CGameObject::LIST_FRONT})
                Place(new CGameSparkle(static_cast<uint16_t>(param1), kModeShower, static_cast<uint16_t>(nTicksLeft),
                                       kBodyCount, kSpeed, static_cast<int16_t>(nWidth),
                                       static_cast<int16_t>(nHeight / 2)),
                      *target, ptCentre, nHeight, nList);
        }
        break;
    case kRing:
        if (bCells) {
            Place(new CGameSparkleCells(resource, kModeRing, kEmissionTicks, kSpeed, param1, kCellFlag), *target,
                  ptCentre, nHeight, CGameObject::LIST_SORTED);
        } else if (IsColourSet(param1)) {
            Place(new CGameSparkle(static_cast<uint16_t>(param1), kModeRing, static_cast<uint16_t>(nTicksLeft),
                                   kSmallCount, kSpeed, kSmallSpread, kSmallSpread),
                  *target, ptCentre, nHeight, CGameObject::LIST_SORTED);
        }
        break;
    // An unknown shape makes no emitter, yet the effect has already ended.
    default:
        break;
    }
    return 1;
}
