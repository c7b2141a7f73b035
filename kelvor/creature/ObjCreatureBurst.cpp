// The creature bursting: it is tossed up and either turns into a heap of
// chunks thrown around it (variants 0 and 1) or vanishes in an explosion
// (variant 2). Runs on the game tick.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/KvUtil.h"
#include "creature/CGameChunk.h"
#include "frame/DkAssert.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint16_t kChunkAnimation = 0x100;
constexpr uint8_t kChunkColors[2] = {71, 72};   // the colour of variants 0 and 1
constexpr int32_t kMinChunks = 10;
constexpr int32_t kExtraChunks = 16;            // 0..15 more
constexpr int32_t kChunkSpread = 3;             // velocity -3..3 on each axis
constexpr uint8_t kChunkRestTicks = 128;
constexpr uint8_t kChunkFadeThreshold = 32;
constexpr int16_t kExplosionDamageKind = 8;     // large blood

} // namespace

// The frame is measured once, before the height, colours and animation change, so both the
// creature's toss and the chunks' heights come from its old shape.
void CGameSprite::Burst(uint8_t nVariant)
{
    DK_ASSERT(nVariant <= 2);
    if (nVariant > 2)
        return;
    RECT rFrame = {0, 0, 0, 0};
    POINT ptCentre = {0, 0};
    m_animation.GetCurrentFrameBounds(rFrame, ptCentre, m_height);
    const int32_t cy = ptCentre.y;
    m_height = -cy / 2;
    // One to three times m_tossBounces: with 4 bounces the speed is 4, 8 or 12, and with 0 it
    // stays 0.
    m_tossSpeed = m_tossBounces * GetRandomInRange(3, 0) + m_tossBounces;
    m_animationRunning = TRUE;

    if (nVariant == 2) {
        m_renderActive = FALSE;
        // If the allocation fails only the visual is missing; the creature is still hidden and the
        // damage effect still shown.
        auto* pVisual = new (std::nothrow) CSpellVisualCell(CResourceName("S099EXPL"), 1, 0x40, 0, 0, 1);
        if (pVisual != nullptr) {
            pVisual->m_height = m_height;
            pVisual->PlaceInArea(GetArea(), m_pos, m_height, CGameObject::LIST_FRONT, CResourceName(), 3, 0, 1);
        }
        ShowDamageEffect(0, 0, kExplosionDamageKind);
        return;
    }

    uint8_t* pColors = m_baseStats + (OFS_COLORS - BASE_STATS_OFFSET);
    // Variant 2 has returned by now, so the index stays within the two colours. pColors points
    // into the base stats, so the new animation and every chunk below get these colours.
    std::fill(pColors, pColors + 7, kChunkColors[nVariant]);
    platform::WriteLE16(m_baseStats + (OFS_ANIMATION_ID - BASE_STATS_OFFSET), kChunkAnimation);
    delete m_animation.m_animationType;
    m_animation.m_animationType = CGameAnimationType::Create(kChunkAnimation, pColors, 0, nullptr);

    // Without an area the creature itself has still changed; only the chunks are left out.
    if (GetArea() == nullptr)
        return;
    const int32_t nChunks = kMinChunks + GetRandomInRange(kExtraChunks, 0);
    for (int32_t i = 0; i < nChunks; ++i) {
        const int32_t vx = GetRandomInRange(2 * kChunkSpread + 1, 0) - kChunkSpread;
        const int32_t vy = GetRandomInRange(2 * kChunkSpread + 1, 0) - kChunkSpread;
        // Chunks start spread over the old frame: for cy = 60 the height is -(12 + 0..35), so -12
        // to -47.
        const int32_t nHeight = -(cy / 5 + GetRandomInRange(3 * cy / 5, 0));
        const int32_t nSpeed = m_tossBounces * GetRandomInRange(3, 0) + m_tossBounces;
        CGameChunk::Create(kChunkAnimation, pColors, CResourceName(), GetArea(), m_pos, vx, vy, nHeight, nSpeed,
                           kChunkRestTicks, kChunkFadeThreshold);
    }
}
