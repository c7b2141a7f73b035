// The creature's hit overlay: the short animation shown over it when it is
// struck (sparks, blood, a critical hit that shakes the screen, a die roll,
// an arrival flash), its countdown each tick with the end of finished
// attached visuals, its drawing, and the damage display that picks it.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <new>

namespace {

// Modes of SetHitOverlay.
constexpr uint8_t kModeKind = 0;
constexpr uint8_t kModeRetime = 1;
constexpr uint8_t kModeSparks = 2;
constexpr uint8_t kModeDice = 3;
constexpr uint8_t kModeRace = 4;
constexpr uint8_t kModeArrival = 5;

// Kinds of mode 0: 4 empties the image, 5..9 sparks and blood, 10..17 the
// critical hits of the protagonist and the seven companions.
constexpr uint8_t kFirstKind = 4;
constexpr uint8_t kFirstCriticalKind = 10;
constexpr uint8_t kLastKind = 17;
const char* const kKindOverlays[kLastKind - kFirstKind + 1] = {
    "",         "DMGSPARK", "BLOODS",   "BLOODM",   "BLOODL",   "BLOODL",   "ch01nuke",
    "critALDR", "critBRYN", "critCAEL", "critDESS", "critEDRI", "critFAYE", "critGORL",
};
// The five overlays of one creature race, picked at random.
const char* const kRaceOverlays[5] = {"GLOOM1", "GLOOM2", "GLOOM3", "GLOOM4", "GLOOM5"};

// Draws the overlay at the middle of the creature (not at its feet).
constexpr uint32_t kOverlayCentred = 8;
constexpr int32_t kShakeMagnitude = 20;

// The damage display.
constexpr int16_t kDamageCloudKind = 9;
constexpr int16_t kFirstBloodKind = 6;
constexpr int16_t kLastBloodKind = 9;

// Attached visual kinds whose end shows the shield-drop visual; kinds 3
// and 16 show it only while the kind-3 protection lasts.
bool DropsShield(uint8_t nKind)
{
    switch (nKind) {
    case 0:
    case 1:
    case 4:
    case 7:
    case 8:
    case 12:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

void PlaceShieldDrop(CGameSprite& creature)
{
    auto* pVisual = new (std::nothrow) CSpellVisualCell(CResourceName("S034DSPR"), 1, 0x40, 0, 0, 1);
    if (pVisual == nullptr)
        return;
    pVisual->m_height = creature.m_height;
    pVisual->PlaceInArea(creature.GetArea(), creature.m_pos, creature.m_height, CGameObject::LIST_FRONT,
                         CResourceName("SHIEL06"), 3, 0, 1);
}

// The protection state that ends with an attached visual of the kind.
void ClearWardOfKind(CGameSprite& creature, uint8_t nKind)
{
    switch (nKind) {
    case 0:
    case 14:
        creature.m_wardGroup0 = 0;
        break;
    case 1:
    case 15:
        creature.m_wardGroup1 = 0;
        break;
    case 2:
        creature.m_wardGroup2 = 0;
        break;
    case 3:
    case 16:
        creature.m_wardGroup3 = 0;
        break;
    case 4:
        creature.m_wardGroup4 = 0;
        break;
    case 7:
        creature.m_wardGroup7 = 0;
        creature.m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_COLORGLOW_SOLID, nullptr, -1);
        creature.m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_AC, nullptr, 16);
        creature.m_effectsDirty = TRUE;
        break;
    default:
        break;
    }
}

// Steps an attached visual; true when it has finished. A visual without an
// offset is not stepped by its creature and is finished once hidden.
bool StepAttached(CGameSprite& creature, CSpellVisualCell* pVisual)
{
    if (auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual)) {
        pOffset->UpdateAttached(&creature);
        return pOffset->finished != 0;
    }
    return pVisual->m_visible == 0;
}

// The entry at nIndex has finished: it shows the shield drop of its kind,
// ends the kind's protection, and the last entry takes its place.
void EndAttached(CGameSprite& creature, int32_t nIndex)
{
    CSpellVisualCell* pVisual = creature.m_attachedEffects[nIndex];
    auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual);
    const uint8_t nKind = pOffset != nullptr ? pOffset->kind : CSpellVisualCellOffset::NO_KIND;
    if (DropsShield(nKind) || ((nKind == 3 || nKind == 16) && creature.m_wardGroup3 > 0))
        PlaceShieldDrop(creature);
    ClearWardOfKind(creature, nKind);
    --creature.m_attachedEffectCount;
    if (pVisual->m_visible != 0 && creature.m_attachedEffectsMarked > 0)
        --creature.m_attachedEffectsMarked;
    delete pVisual;
    const int32_t nLast = creature.m_attachedEffectCount;
    creature.m_attachedEffects[nIndex] = creature.m_attachedEffects[nLast];
    creature.m_attachedEffects[nLast] = nullptr;
}

// The overlay image's anchor and the wall masking, as the viewport draws
// every object: into the back buffer, masked by the walls in front of the
// creature, then onto the surface.
void DrawAtCreature(CGameSprite& creature, CCellImage& image, DWORD dwFlags, POINT ptAnchor, int32_t nSurface,
                    BOOL bCentred)
{
    CGameArea* pArea = creature.GetArea();
    if (pArea == nullptr)
        return;
    CVantorix& view = pArea->viewport;
    const DWORD nMirror = creature.m_animation.IsMirrored() ? 4 : 0;
    CVtxGame* pGame = Game();
    const BOOL bSeeThrough = pArea->hoverObjectId == creature.GetId() ||
                             (pGame != nullptr && pGame->m_options.m_alwaysDither != 0) || IsWorldPaused();
    POINT ptHot = {0, 0};
    SIZE size = {0, 0};
    image.GetFrameCenter(ptHot, FALSE);
    image.GetFrameSize(size, FALSE);
    const RECT rFrame = {0, 0, size.cx, size.cy};
    const RECT rWorld = {ptAnchor.x - ptHot.x, ptAnchor.y - ptHot.y, ptAnchor.x - ptHot.x + size.cx,
                         ptAnchor.y - ptHot.y + size.cy};
    view.DrawCell(rFrame, nMirror + (bCentred ? 1 : 2), nSurface, ptAnchor, ptHot);
    if (!view.LockBackBuffer(rFrame))
        return;
    view.RenderIntoBackBuffer(&image, ptHot.x, ptHot.y, dwFlags, 0);
    view.DrawPolygon(creature.m_pos.x, creature.m_pos.y, creature.m_height, ptHot, rWorld, bSeeThrough, nMirror);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(nSurface, rFrame, ptAnchor.x, ptAnchor.y, ptHot.x, ptHot.y, nMirror + 1);
}

POINT FootPoint(CGameSprite& creature)
{
    POINT ptFoot = creature.m_pos;
    if (CGameArea* pArea = creature.GetArea())
        ptFoot.y += pArea->GetHeightOffset(creature.m_pos, creature.m_listType);
    return ptFoot;
}

} // namespace

// Mode 0 keeps a playing overlay of an equal or higher kind until it shows
// its last frame; every accepted request re-times the overlay from the
// frames of its image.
void CGameSprite::SetHitOverlay(uint8_t nMode, uint8_t nKind, uint8_t nExtraTicks)
{
    switch (nMode) {
    case kModeKind:
        if (m_hitOverlayKind >= nKind && !m_hitOverlay.IsLastFrame(FALSE))
            return;
        m_hitOverlayFlags = kOverlayCentred;
        m_hitOverlayKind = nKind;
        if (nKind < kFirstKind || nKind > kLastKind) {
            m_hitOverlayTicks = 0;
            return;
        }
        m_hitOverlay.SetResource(CResourceName(kKindOverlays[nKind - kFirstKind]));
        m_hitOverlay.SetSequence(0);
        if (nKind >= kFirstCriticalKind) {
            CGameScreenShake::Create(GetArea(), 0, kShakeMagnitude, m_pos.x, m_pos.y, 0, CResourceName(), 0, 100, 0);
        }
        m_hitOverlay.SetFrame(0);
        break;
    case kModeRetime:
        break;
    case kModeSparks:
    case kModeDice:
        m_hitOverlay.SetResource(CResourceName(nMode == kModeSparks ? "DMGSPARK" : "D005DICE"));
        m_hitOverlay.SetSequence(0);
        m_hitOverlay.SetFrame(0);
        m_hitOverlayFlags = kOverlayCentred;
        break;
    case kModeRace:
    case kModeArrival:
        m_hitOverlay.SetResource(
            CResourceName(nMode == kModeRace ? kRaceOverlays[GetRandomInRange(5, 0)] : "EF02TPR2"));
        m_hitOverlay.SetSequence(0);
        m_hitOverlay.SetFrame(0);
        m_hitOverlayKind = 0;
        m_hitOverlayFlags = kOverlayCentred;
        if (nMode == kModeArrival)
            m_arrivalSoundPending = TRUE;
        break;
    default:
        DK_ASSERT(!"a hit overlay mode above 5");
        return;
    }
    m_hitOverlayTicks = static_cast<uint8_t>(nExtraTicks + m_hitOverlay.GetFrameCount() - 1);
    m_animation.GetCurrentFrameBounds(m_overlayFrameRect, m_overlayFrameCenter, m_height);
}

void CGameSprite::UpdateOverlays()
{
    // A finished entry is replaced by the last one, which is stepped in the
    // same pass.
    for (int32_t i = 0; i < m_attachedEffectCount;) {
        CSpellVisualCell* pVisual = m_attachedEffects[i];
        if (pVisual == nullptr || !StepAttached(*this, pVisual)) {
            ++i;
            continue;
        }
        EndAttached(*this, i);
    }
    if (m_hitOverlayTicks == 0)
        return;
    if (!m_hitOverlay.IsLastFrame(FALSE))
        m_hitOverlay.NextFrame();
    --m_hitOverlayTicks;
}

void CGameSprite::RenderHitOverlay(CDisplayMode* pMode, int32_t nSurface)
{
    DK_ASSERT(pMode != nullptr);
    // The arrival sound plays on the first frame drawn after the arrival,
    // whether or not the overlay can be drawn.
    if (m_arrivalSoundPending) {
        m_arrivalSoundPending = FALSE;
        PlaySoundResource(CResourceName("AR_PORT"));
    }
    if (pMode == nullptr || m_hitOverlayTicks == 0 || m_hitOverlay.GetResourceObject() == nullptr)
        return;
    const POINT ptFoot = FootPoint(*this);
    const BOOL bCentred = (m_hitOverlayFlags & kOverlayCentred) != 0;
    const POINT ptAnchor =
        bCentred ? POINT{ptFoot.x, ptFoot.y + m_height - m_overlayFrameCenter.y / 2} : ptFoot;
    DrawAtCreature(*this, m_hitOverlay, m_hitOverlayFlags, ptAnchor, nSurface, bCentred);
}

// Nothing calls it yet: the hit overlay's drawing for any image, flipped or
// raised by the creature's height.
void CGameSprite::RenderImageAtFeet(CDisplayMode* pMode, int32_t nSurface, CCellImage* pImage, DWORD dwFlags,
                                    BOOL bFlip, BOOL bRaised)
{
    DK_ASSERT(pMode != nullptr && pImage != nullptr);
    if (pMode == nullptr || pImage == nullptr)
        return;
    const DWORD dwDrawFlags = dwFlags | (bFlip ? 8 : (bRaised ? 2 : 0));
    POINT ptAnchor = FootPoint(*this);
    if (bFlip || bRaised)
        ptAnchor.y += m_height;
    DrawAtCreature(*this, *pImage, dwDrawFlags, ptAnchor, nSurface, FALSE);
}

// With "Memory Level" 1 a damage of kind 9 shows as a particle cloud and
// every other kind as its hit overlay; at any other level the blood kinds
// 6..9 show nothing.
void CGameSprite::ShowDamageEffect(int32_t /*nUnused*/, uint16_t nValue, int16_t nKind)
{
    CVtxGame* pGame = Game();
    const int32_t nMemoryLevel = pGame != nullptr ? pGame->m_options.m_memoryLevel : 0;
    if (nMemoryLevel == 1) {
        if (nKind == kDamageCloudKind) {
            RECT rFrame = {0, 0, 0, 0};
            POINT ptCentre = {0, 0};
            m_animation.GetCurrentFrameBounds(rFrame, ptCentre, m_height);
            const int32_t nFrameHeight = rFrame.bottom - rFrame.top;
            if (auto* pCloud = new (std::nothrow) CParticleCloud(GetArea(), m_pos.x, m_pos.y, nFrameHeight * 5 / 10,
                                                                 nValue, nKind, nFrameHeight))
                m_particleClouds.AddTail(pCloud);
            return;
        }
    } else if (nKind >= kFirstBloodKind && nKind <= kLastBloodKind) {
        return;
    }
    SetHitOverlay(0, static_cast<uint8_t>(nKind), 0);
}
