/*
 * Throws a small animated object into the air, lets it fall and bounce, then leaves it lying until
 * its rest ticks run out. Create returns a registered object or null; Update steps the flight and,
 * once m_moving is cleared, only counts m_restTicks down. Heights are negative above the ground,
 * so a landing is the height reaching 0 or more. Update can end in RemoveFromArea, which may
 * delete the object, so nothing of it may be used afterwards.
 */
#include "creature/CGameChunk.h"

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/CGameMovingAnimation.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <new>

namespace {

constexpr int32_t kHeightListMode = 1;

} // namespace

CGameChunk* CGameChunk::Create(uint16_t nAnimationId, const uint8_t* pColors, const CResourceName& sound,
                               CGameArea* pArea, const POINT& point, int32_t nVelocityX, int32_t nVelocityY,
                               int32_t nHeight, int32_t nVerticalSpeed, uint8_t nRestTicks, uint8_t nFadeThreshold)
{
    DK_ASSERT(pArea != nullptr && pColors != nullptr);
    if (pArea == nullptr || pColors == nullptr || g_pObjectRegistry == nullptr)
        return nullptr;
    auto* pChunk = new (std::nothrow) CGameChunk;
    if (pChunk == nullptr)
        return nullptr;
    if (!visualobject::SetUpAnimation(pChunk->m_animation, pChunk->m_sound, nAnimationId, pColors, sound, pArea)) {
        delete pChunk;
        return nullptr;
    }
    pChunk->m_velocityX = nVelocityX;
    pChunk->m_velocityY = nVelocityY;
    pChunk->m_verticalSpeed = nVerticalSpeed;
    pChunk->m_restTicks = nRestTicks;
    pChunk->m_fadeThreshold = nFadeThreshold;
    if (!visualobject::RegisterAndPlace(*pChunk, pArea, point, nHeight)) {
        delete pChunk;
        return nullptr;
    }
    return pChunk;
}

void CGameChunk::Update()
{
    if (!m_moving) {
        // Rest ticks of 0 wrap to 255 first, so they last 256 ticks.
        if (--m_restTicks == 0)
            RemoveFromArea();
        return;
    }
    CGameArea* pArea = m_pArea;
    if (pArea == nullptr)
        return;
    const POINT oldCell = visualobject::SearchCell(m_pos);
    // The speed comes off the height before it drops by one: from height 0 at speed 3 the height
    // runs -3, -5, -6, -6, -5, -3, 0, a landing on the seventh tick.
    m_height -= m_verticalSpeed;
    --m_verticalSpeed;
    BOOL bSound = FALSE;
    if (m_height >= 0) {
        m_height = 0;
        if (pArea->searchMap.GetTerrain(oldCell.x, oldCell.y) == SWALLOWING_TERRAIN) {
            RemoveFromArea();
            return;
        }
        // A bounce's speed shrinks with the bounces left.
        if (m_bouncesLeft != 0) {
            // With r as the random number, the bounces get speeds 3r + 3, 2r + 2 and r + 1; the
            // fourth landing finds none left and stops the chunk.
            m_verticalSpeed = m_bouncesLeft * GetRandomInRange(3, 0) + m_bouncesLeft;
            --m_bouncesLeft;
            bSound = TRUE;
        } else {
            m_moving = FALSE;
        }
    }

    const int32_t nOffsetBefore = pArea->GetHeightOffset(m_pos, kHeightListMode);
    m_pos.x += m_velocityX;
    m_pos.y += m_velocityY;
    const int32_t nOffsetAfter = pArea->GetHeightOffset(m_pos, kHeightListMode);
    const POINT newCell = visualobject::SearchCell(m_pos);
    if (newCell.x != oldCell.x || newCell.y != oldCell.y) {
        if (visualobject::CellCost(pArea, newCell) == visualobject::kImpassable) {
            if (newCell.x != oldCell.x) {
                // Taking off twice the velocity undoes the step and makes it the other way: from x
                // 100 at 5 a tick, 105 becomes 95. A diagonal crossing turns both axes.
                m_pos.x -= 2 * m_velocityX;
                m_velocityX = -m_velocityX;
            }
            if (newCell.y != oldCell.y) {
                m_pos.y -= 2 * m_velocityY;
                m_velocityY = -m_velocityY;
            }
            bSound = TRUE;
        } else {
            m_height += nOffsetAfter - nOffsetBefore;
        }
    }
    m_animation.NextFrame();
    if (bSound && !m_sound.IsPlaying())
        m_sound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
}

void CGameChunk::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    // Deleting waits for the registry to let go of the id, so that it never keeps a pointer to a
    // dead object; if unregistering fails, the object stays allocated.
    if (g_pObjectRegistry == nullptr || !UnregisterWhenReleased(*g_pObjectRegistry, m_id))
        return;
    delete this;
}

void CGameChunk::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface)
{
    DK_ASSERT(pMode != nullptr);
    if (pMode == nullptr || pArea == nullptr)
        return;
    CVtxGame* pGame = Game();
    const BOOL bSeeThrough =
        pArea->hoverObjectId == m_id || (pGame != nullptr && pGame->m_options.m_alwaysDither != 0) || IsWorldPaused();
    // Rest ticks do not change in flight, so a starting value below the threshold fades the chunk
    // from its first draw.
    visualobject::RenderAnimation(*this, m_animation, pArea, pMode, nSurface, bSeeThrough,
                                  m_restTicks < m_fadeThreshold);
}
