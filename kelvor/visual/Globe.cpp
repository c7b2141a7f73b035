// The globe: a cell on a creature that strikes everything its selector
// matches around it at a steady pace for a time that grows with the level.
// Game tick only (registry thread 0); drawn as any spell visual.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace globevisual {

constexpr int32_t kTicksPerSecond = 15;
constexpr int32_t kSecondsPerLevel = 5;
constexpr uint16_t kInstantType = 1;
constexpr int32_t kStrikeHeight = 45;
constexpr uint8_t kListFront = 2;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int16_t kFirstSoundFrame = 7;
constexpr int16_t kSecondSoundFrame = 38;
constexpr int16_t kThirdSoundFrame = 60;

} // namespace globevisual

CSpellVisualGlobe::CSpellVisualGlobe(int16_t level, const CResourceName& cell)
    : CSpellVisualCell(cell, 1, DRAW_LUMINANCE, 0, 0, 0)
{
    using namespace globevisual;
    // The end is fixed at construction, not at Fire. Level 10 lasts 10 * 5 * 15 = 750 ticks, which
    // is 50 seconds. The sum is worked out in 64 bits and then cut to 32.
    endTime = static_cast<uint32_t>(static_cast<int64_t>(GameTime()) +
                                    int64_t{level} * kSecondsPerLevel * kTicksPerSecond);
}

// Position and height come from the target, and the coordinates passed in are ignored. If the
// target cannot be shared the globe deletes itself, so the caller must not use it after that
// false.
bool CSpellVisualGlobe::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                             int32_t /*height*/, int16_t /*listType*/)
{
    using namespace globevisual;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT point = pTarget->m_pos;
    const int32_t nHeight = pTarget->m_height;
    const bool bAlive = CSpellVisualCell::Fire(area, sourceId, targetId, point.x, point.y, nHeight, kListFront);
    // Only the parameter and the local result are used after the base call, so no member is read
    // if the globe did not survive it.
    g_pObjectRegistry->ReleaseShareFast(targetId);
    return bAlive;
}

void CSpellVisualGlobe::Strike()
{
    using namespace globevisual;
    if (m_pArea == nullptr)
        return;
    CPtrList ids(10);
    m_pArea->GetAllInRange(m_pos, m_includeSelector, STRIKE_RADIUS, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // Each match is struck by its own child projectile, which is given the globe's effects and
        // trigger flag before it is fired. The share is held until after Fire because the aim is
        // read from pObject.
        if (CProjectile* pChild = CProjectile::CreateProjectile(kInstantType, this, 1, nullptr)) {
            pChild->AddEffects(m_effectList);
            pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
            pChild->Fire(m_pArea, m_sourceId, nId, pObject->m_pos.x, pObject->m_pos.y, kStrikeHeight, 0);
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}

void CSpellVisualGlobe::Update()
{
    using namespace globevisual;
    // The countdown is refilled after a strike and loses one per update, so strikes come
    // PULSE_UPDATES + 1 updates apart: a value of 3 would pass three updates and strike on the
    // fourth.
    if (pulseCountdown != 0) {
        --pulseCountdown;
    } else {
        Strike();
        pulseCountdown = PULSE_UPDATES;
    }

    if (animating != 0 && m_pMainCell != nullptr) {
        m_pMainCell->NextFrame();
        const int16_t nFrame = m_pMainCell->GetFrame();
        // Frames are matched exactly, so a sound depends on the animation landing on that very
        // frame. At the last frame animating is cleared, which holds the picture while the strikes
        // go on.
        if (nFrame == kFirstSoundFrame) {
            PlaySound(CResourceName("GLOBE03"), 0, 0, kSoundChannel, 1, kSoundRange);
        } else if (nFrame == kSecondSoundFrame) {
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->PlaySoundAt(CResourceName("GLOBE04"), m_pArea, m_pos.x, m_pos.y, m_height, 0,
                                                kSoundChannel, kSoundRange);
        } else if (nFrame == kThirdSoundFrame) {
            PlaySound(CResourceName("GLOBE05"), 0, 0, kSoundChannel, 1, kSoundRange);
        } else if (m_pMainCell->IsLastFrame(FALSE)) {
            animating = 0;
        }
    }

    // Tested after the strike, so the final update can still strike. The closing visual takes the
    // globe's area, position and height and is therefore placed before the globe removes itself.
    if (GameTime() >= endTime) {
        auto* pLast = new CSpellVisualCell(CResourceName("S034DSPR"), 1, DRAW_LUMINANCE, 0, 0, 1);
        pLast->PlaceInArea(m_pArea, m_pos, m_height, kListFront, CResourceName("SHIEL06"), kSoundChannel, 0, 1);
        RemoveAndDelete();
    }
}
