// The spell visual cell: one cell animation placed at a point or launched
// between objects, with its start delay, following, play modes, end time,
// fade-out and the tiled drawing of frames larger than the work surface.
// Everything but Render runs on the game tick; Render inside the area's draw.
#include "projectile/NewSpellEffects.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/DkCpuInfo.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CellPlayback.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

namespace spellvisualcell {

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kDrawTranslucent = 0x2;
constexpr uint32_t kDrawAreaLight = 0x10000;
constexpr uint32_t kDrawOverrideTint = 0x20000;
constexpr DWORD kBlitCopyView = 1;
constexpr DWORD kBlitMirror = 4;
// Compared with m_sparkleColour in the phased branch of Update. A visual carrying this value plays
// an extra sound when its counted loop gives way to the end phase.
constexpr int16_t kEndPhaseSparkleMark = 0x7FFF;
// Search-map cells, for the neighbourhood of a launch from a creature.
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
// The rectangle a creature stands in when its animation cannot be read.
constexpr RECT kFallbackCreatureRect = {0, 0, 150, 150};

// Works on squares so that no root is needed. The sum is formed in 64 bits and capped: 40000
// across and 30000 down give 2500000000, which comes back as 2147483647 instead of wrapping to a
// negative number.
int32_t SquaredDistance(const POINT& a, const POINT& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return static_cast<int32_t>(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX));
}

// True for the same cell and for the eight around it, since a diagonal step gives 1 + 1 = 2. From
// (100, 100), cell (6, 8), the point (120, 110) in cell (7, 9) counts as near, while (140, 100) in
// cell (8, 8) gives 4 and does not.
bool NeighbouringCells(const POINT& a, const POINT& b)
{
    const int32_t dx = a.x / kCellWidth - b.x / kCellWidth;
    const int32_t dy = a.y / kCellHeight - b.y / kCellHeight;
    return dx * dx + dy * dy <= 2;
}

using cellplayback::AtLastFrame;

bool Intersect(RECT& out, const RECT& a, const RECT& b)
{
    // The braces build a complete rectangle before it is assigned, so out may be the same object
    // as a or b. RenderUntiled relies on this when it narrows its clip in place.
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Strict comparisons: rectangles that only share an edge have nothing to draw. out is written
    // even when the answer is false.
    return out.left < out.right && out.top < out.bottom;
}

// The creature's animation rectangle (the frame last measured for its draw)
// under a shared hold; the fixed rectangle when the hold is refused.
RECT CreatureRect(int32_t creatureId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShare(creatureId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return kFallbackCreatureRect;
    SIZE size = {0, 0};
    POINT centre = {0, 0};
    // The cast is unchecked, so the caller must already know that the id names a creature. Fire
    // tests the object type before it calls here.
    static_cast<CGameSprite*>(pObject)->m_animation.GetFrameSizeAndCentre(size, centre);
    g_pObjectRegistry->ReleaseShare(creatureId, CGameObjectRegistry::kGameThread, INFINITE);
    return RECT{0, 0, size.cx, size.cy};
}

// The draw flags and tint of one draw: the area light at the point when the
// visual is lit by its area, then the view's override colour when it takes
// the global tint; each adds its draw flag and tints the cell image.
uint32_t TintForDraw(CSpellVisualCell& visual, CGameArea* area, CVantorix& view, POINT at, COLORREF& tint)
{
    // Leaves tint untouched when neither source applies, so callers set it to NoLight first. When
    // both apply, the override comes second and its colour wins, though both draw flags stay set.
    uint32_t flags = visual.m_drawFlags;
    if (visual.m_litByArea != 0 && area != nullptr) {
        tint = area->GetLightColor(at, visual.m_listType);
        flags |= kDrawAreaLight;
        visual.m_pMainCell->m_imageState.SetTintColor(tint);
    }
    if (visual.useGlobalTint != 0 && view.lightingOverride != CVantorix::NoLight) {
        tint = view.lightingOverride;
        flags |= kDrawOverrideTint;
        visual.m_pMainCell->m_imageState.SetTintColor(tint);
    }
    return flags;
}

} // namespace spellvisualcell

// The base class is built with a fixed cell name, and SetCell below replaces that cell with the
// one asked for. The sequence and frame are set only after that, because they belong to the new
// image.
CSpellVisualCell::CSpellVisualCell(const CResourceName& cell, int32_t nWallOcclusion, int32_t drawFlags,
                                   int32_t nBlitFlags, int32_t blendValue, int32_t nPlayMode)
    : CProjectileCell(CResourceName("TRAVEL")), m_cell(cell)
{
    // As IsUpdateDue tests it, this mask makes updates due on frame counts 2, 3, 6, 7 and so on,
    // two out of every four.
    m_updateMask = 2;
    m_speed = 0;
    m_directionCount = 1;
    m_mirrorFlag = 0;
    m_extraFlag = 0;
    m_drift = {0, 0};
    m_driftingFlag = 0;
    m_driftDecay = 0;
    m_launchHeight = 0;
    m_remainingHeight = 0;
    m_launchFromHeightFlag = 0;
    m_visible = 1;
    m_litByArea = 0;
    m_heightMapOffset = 0;
    m_groundGlow = 0;
    m_glowHalfWidth = 32;
    m_glowHalfHeight = 24;
    m_glowLevel = 255;
    m_secondCellFlag = 0;
    m_blendValue = blendValue;

    wallOcclusion = nWallOcclusion;
    blitFlags = nBlitFlags;
    playMode = nPlayMode;

    SetCell(cell, static_cast<uint32_t>(drawFlags));
    m_pMainCell->SetSequence(0);
    m_pMainCell->SetFrame(0);
    // For play mode 3 the sequences are split into three equal groups: start, loop and end. With 9
    // sequences the length is 3, so Update loops on sequence 3 and ends on sequence 6. Fewer than
    // three sequences give 0, and then all phases share sequence 0.
    phaseLength = static_cast<uint8_t>(m_pMainCell->GetSequenceCount() / 3);
    phaseBase = 0;
    hasMmx = GetSystemInfo().m_cpuInfo.HasMmx() ? 1 : 0;
}

// Swaps in a new main cell and keeps the flags for later draws. The luminance bit decides the
// class of the image, so changing that bit in m_drawFlags alone would not change the kind of cell.
// The caller chooses sequence and frame afterwards, as the constructor does.
void CSpellVisualCell::SetCell(const CResourceName& cell, uint32_t drawFlags)
{
    m_drawFlags = drawFlags;
    delete m_pMainCell;
    if ((drawFlags & DRAW_LUMINANCE) != 0)
        m_pMainCell = new LuminanceCell(cell);
    else
        m_pMainCell = new CCellImage(cell);
}

void CSpellVisualCell::SetCellResource(const CResourceName& name)
{
    CProjectileCell::SetCellResource(name);
}

// Takes over the object: when it returns false the visual has been deleted, and the caller must
// not touch any member. On success it resets the ids, launch heights and start distance, so Fire
// and FireBetween write their own values after this call, not before.
bool CSpellVisualCell::PlaceInArea(CGameArea* area, const POINT& point, int32_t height, uint8_t listType,
                                   const CResourceName& sound, int32_t channel, int32_t looping, int32_t /*unused*/)
{
    if (area == nullptr) {
        area = VisibleArea();
    }
    if (area == nullptr || g_pObjectRegistry == nullptr) {
        delete this;
        return false;
    }
    // An area whose map has no size yet (none loaded) only loses negative
    // coordinates.
    const int32_t nWidth = area->viewport.worldWidth;
    const int32_t nHeight = area->viewport.worldHeight;
    // With a map 1000 wide, x = 1200 becomes 999 and x = -5 becomes 0. With width 0 an upper limit
    // of -1 would make the clamp range invalid, so only the lower limit is applied.
    const POINT at = {nWidth > 0 ? std::clamp<int32_t>(point.x, 0, nWidth - 1) : std::max<int32_t>(point.x, 0),
                      nHeight > 0 ? std::clamp<int32_t>(point.y, 0, nHeight - 1) : std::max<int32_t>(point.y, 0)};
    m_destination = at;
    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_id = nId;
    AddToArea(area, at, height, listType);
    // Render draws nothing while this pointer is null, so a visual stays undrawn until it has been
    // placed.
    viewport = &area->viewport;
    m_sourceId = -1;
    m_targetId = -1;
    m_area = area;
    m_startDistanceSquared = 1;
    m_launchHeight = 0;
    m_remainingHeight = 0;
    m_fixedPosition = ToFixedPoint(at);
    // An empty name leaves the stored fire sound and its looping flag as they were. Fire and
    // FireBetween pass one when the sound must wait or is played by the caller.
    if (!sound.IsEmpty()) {
        SetFireSound(sound);
        m_fireSoundLooping = looping;
        // With a start delay the sound is only stored here. Update plays it when the delay runs
        // out.
        if (startDelay == 0)
            PlaySound(m_fireSound, looping, 0, channel, 1, spellvisualcell::kSoundRange);
    }
    return true;
}

// Launches from a registered source towards a target object or, with a negative targetId, towards
// the point x, y. Like PlaceInArea it consumes the object on failure: each false return comes
// after the visual was deleted.
bool CSpellVisualCell::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t listType)
{
    using namespace spellvisualcell;
    POINT end = {x, y};
    RECT targetRect = {0, 0, 0, 0};
    bool targetIsCreature = false;
    if (targetId >= 0) {
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(targetId, &pTarget) !=
                                                CGameObjectRegistry::kDone) {
            delete this;
            return false;
        }
        end = pTarget->m_pos;
        if (pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
            targetIsCreature = true;
            targetRect = CreatureRect(targetId);
        }
        // The target's hold ends before the source's begins. The end point and rectangle have been
        // copied by now, so pTarget is not needed again.
        g_pObjectRegistry->ReleaseShareFast(targetId);
    }

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }

    POINT start = {0, 0};
    int32_t nLaunchHeight = 0;
    // A launched visual starts from the position worked out for the source, but goes back to the
    // creature's own point when the target is in the same or a neighbouring cell. A following
    // visual starts on its target, or on the source when there is no target id.
    if (followTarget == 0) {
        nLaunchHeight = GetLaunchHeight(pSource);
        start = pSource->m_pos;
        CProjectile::GetObjectPosition(sourceId, &start, 1);
        if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE && NeighbouringCells(start, end))
            start = pSource->m_pos;
    } else {
        start = targetId >= 0 ? end : pSource->m_pos;
    }

    int32_t nStartDistance = 1;
    int32_t nHeight = 0;
    // Only a launch at a creature gets an arc, aimed at the middle of its frame. A launch height
    // of 60 against a frame 80 high gives 60 - 40 = 20. With the fallback rectangle the amount
    // taken off is 75.
    if (targetIsCreature && followTarget == 0) {
        nStartDistance = SquaredDistance(start, end);
        nHeight = nLaunchHeight - (targetRect.bottom - targetRect.top) / 2;
    }

    // The offset moves only the starting point. The destination stored below is the target point
    // without it.
    const POINT placeAt = {start.x, start.y + offsetY};
    const bool bPlaced =
        startDelay == 0
            ? PlaceInArea(area, placeAt, nHeight + offsetHeight, static_cast<uint8_t>(listType), m_fireSound,
                          kSoundChannel, m_fireSoundLooping, 1)
            : PlaceInArea(area, placeAt, nHeight + offsetHeight, static_cast<uint8_t>(listType), CResourceName(),
                          kSoundChannel, 0, 1);
    // PlaceInArea has already deleted the visual, so only locals and parameters may be used here.
    // The source's hold still has to be given back.
    if (!bPlaced) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        return false;
    }
    // Placing starts every visual level; a launched one keeps its arc.
    m_startDistanceSquared = nStartDistance;
    m_launchHeight = static_cast<int16_t>(nHeight);
    m_remainingHeight = static_cast<int16_t>(nHeight);
    m_targetId = targetId;
    m_sourceId = sourceId;
    // Read from the object and not from the parameter, because a null parameter makes PlaceInArea
    // fall back to the visible area.
    m_area = m_pArea;
    m_fixedPosition = ToFixedPoint(m_pos);
    // Replaces the destination that PlaceInArea set to the starting point.
    m_destination = end;
    // A creature aiming at itself gives no useful direction between two points, so the visual
    // takes the creature's own facing. This read is why the source is held until the end.
    if (sourceId == targetId && pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
        SetFacing(static_cast<CGameSprite*>(pSource)->m_direction);
    else
        SetFacing(GetDirection(end.x, end.y));
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return true;
}

// Launches between two ends that are each an object or a bare point. It needs no source object,
// unlike Fire, and plays the fire sound itself once the visual is placed. On failure the visual
// has been deleted.
bool CSpellVisualCell::FireBetween(CGameArea* area, int32_t sourceId, int32_t sourceX, int32_t sourceY,
                                   int32_t targetId, int32_t targetX, int32_t targetY, int32_t /*height*/,
                                   uint8_t listType)
{
    using namespace spellvisualcell;
    // The point and height of one end: the object's when the id names one.
    auto readEnd = [](int32_t id, POINT& point, int32_t& endHeight) {
        endHeight = 0;
        // A negative id keeps the caller's point and counts as height 0. An id that is given but
        // cannot be found makes the whole launch fail.
        if (id < 0)
            return true;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        point = pObject->m_pos;
        endHeight = pObject->m_height;
        g_pObjectRegistry->ReleaseShareFast(id);
        return true;
    };
    POINT start = {sourceX, sourceY};
    POINT end = {targetX, targetY};
    int32_t nStartHeight = 0;
    int32_t nEndHeight = 0;
    if (!readEnd(sourceId, start, nStartHeight) || !readEnd(targetId, end, nEndHeight)) {
        delete this;
        return false;
    }
    const int32_t nStartDistance = SquaredDistance(start, end);
    const int32_t nHeight = nEndHeight - nStartHeight;
    SetDrift(POINT{0, 0}, 0);

    // Placed with an empty sound name, so PlaceInArea starts nothing. On failure it has also
    // deleted the visual, so there is nothing left to clean up.
    if (!PlaceInArea(area, POINT{start.x, start.y + offsetY}, nHeight + offsetHeight, listType, CResourceName(),
                     kSoundChannel, 0, 1))
        return false;
    // Must follow placing, since PlaySound reads the area and position that placing sets. A
    // delayed visual is left to Update.
    if (startDelay == 0)
        PlaySound(m_fireSound, m_fireSoundLooping, 0, kSoundChannel, 1, kSoundRange);
    m_startDistanceSquared = nStartDistance;
    m_launchHeight = static_cast<int16_t>(nHeight);
    m_remainingHeight = static_cast<int16_t>(nHeight);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = m_pArea;
    m_fixedPosition = ToFixedPoint(m_pos);
    m_destination = end;
    SetFacing(GetDirection(end.x, end.y));
    return true;
}

void CSpellVisualCell::PlaySound(const CResourceName& name, int32_t looping, int32_t /*unused*/, int32_t channel,
                                 int32_t positioned, int32_t range)
{
    // Returns before Stop, so an empty name leaves a sound that is already running alone.
    if (name.IsEmpty())
        return;
    m_sound.Stop();
    if (m_sound.GetResRef() != name)
        m_sound.SetResRef(name);
    m_sound.SetRange(range);
    m_sound.SetChannel(channel, m_area);
    // A looping sound is not made fire-and-forget, because it would then go on after its visual is
    // gone. A single play may outlast the visual.
    if (looping != 0) {
        m_sound.SetFireAndForget(FALSE);
        m_sound.SetLooping(TRUE);
    } else {
        m_sound.SetFireAndForget(TRUE);
        m_sound.SetLooping(FALSE);
    }
    if (positioned != 0)
        m_sound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
    else
        m_sound.Play(FALSE);
}

// Due only when all bits of the mask are set in the counter. A mask of 0 would make each frame
// due.
BOOL CSpellVisualCell::IsUpdateDue(BOOL active, uint32_t frameCounter)
{
    return active && (frameCounter & m_updateMask) == m_updateMask;
}

// With a fade step set, this only starts the fade and the object lives on; without one it goes to
// the base removal at once. Callers cannot tell which happened, so they must not use the object
// afterwards. Calling it again during a fade changes nothing.
void CSpellVisualCell::RemoveAndDelete()
{
    if (fadeStep != 0) {
        fading = 1;
        m_drawFlags |= spellvisualcell::kDrawTranslucent;
        return;
    }
    CProjectile::RemoveAndDelete();
}

void CSpellVisualCell::UpdateCellSequence(CCellImage* image)
{
    CCellImage* pImage = image != nullptr ? image : m_pMainCell;
    if (pImage != nullptr) {
        // The cell holds facings 0 to 8 when mirrored, and the others borrow from the opposite
        // side: facing 12 shows sequence 16 - 12 = 4, which Render then flips.
        if (m_directionCount == 16) {
            pImage->SetSequence(static_cast<uint16_t>(m_mirrorFlag != 0 && m_facing > 8 ? 16 - m_facing : m_facing));
        } else if (m_directionCount == 8) {
            // Two facings share one sequence. Mirrored, facing 12 halves to 6 and shows 8 - 6 = 2.
            // Facing 9 halves to 4, where 8 - 4 is 4 again, so the test can begin at 10.
            const int16_t s = static_cast<int16_t>(m_facing >> 1);
            pImage->SetSequence(static_cast<uint16_t>(m_mirrorFlag != 0 && m_facing >= 10 ? 8 - s : s));
        }
    }
    // Only the main cell decides which facing counts as shown. Render compares the two facings to
    // see whether the sequence is out of date, and uses the shown one to decide on mirroring.
    if (pImage == m_pMainCell)
        m_shownFacing = m_facing;
}

// The order of the checks matters: start delay, then following or travelling, then fade, end time
// and animation. A following visual therefore keeps up with its target while it fades, but its
// frames stand still.
void CSpellVisualCell::Update()
{
    using namespace spellvisualcell;
    if (startDelay > 0) {
        // The update that reaches zero still returns. With a delay of 3, the third update shows
        // the visual and starts its sound, and the fourth is the first that can advance the
        // animation.
        if (--startDelay == 0) {
            m_visible = 1;
            PlaySound(m_fireSound, m_fireSoundLooping, 0, kSoundChannel, 1, kSoundRange);
        }
        return;
    }

    if (followTarget != 0) {
        CGameObject* pTarget = nullptr;
        // A target that cannot be found does not end the visual. It stays where it last was and
        // goes on with its animation and end time.
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
            auto* pCreature = pTarget->GetObjectType() == CGameObject::TYPE_CREATURE
                                  ? static_cast<CGameSprite*>(pTarget)
                                  : nullptr;
            if (pCreature != nullptr && (pCreature->GetDerivedStats().m_stateFlags & kStateDead) != 0) {
                // A body lying down: the middle of its drawn frame's bottom.
                SIZE size = {0, 0};
                POINT centre = {0, 0};
                pCreature->m_animation.GetFrameSizeAndCentre(size, centre);
                RECT frame = {0, 0, size.cx, size.cy};
                pCreature->m_animation.CalculateFrameRect(frame, pCreature->m_pos, centre, pCreature->m_height,
                                                          size.cx, size.cy);
                m_pos = {(frame.left + frame.right) / 2, frame.bottom};
            } else {
                m_pos = pTarget->m_pos;
            }
            // Added to a position just read afresh from the target, so the offset does not build
            // up from tick to tick.
            m_pos.y += offsetY;
            m_height = pTarget->m_height + offsetHeight;
            m_fixedPosition = ToFixedPoint(m_pos);
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
        }
    } else if (m_speed > 0) {
        // Travelling: only its arrival ends it.
        CProjectileCell::Update();
        return;
    }

    if (fading != 0) {
        // Without a step the blend value would not reach its limit, so the visual goes at once.
        if (fadeStep == 0) {
            CProjectile::RemoveAndDelete();
            return;
        }
        m_blendValue += fadeStep;
        // From a blend value of 0 with a step of 51, the fifth update reaches 255 and removes the
        // visual. The base method is called by name because this class's own version would merely
        // start the fade again.
        if (m_blendValue >= 255)
            CProjectile::RemoveAndDelete();
        return;
    }

    // An end time of 0 means no time limit. This goes through the class's own RemoveAndDelete, so
    // a visual with a fade step fades out first.
    if (endTime != 0 && GameTime() >= endTime) {
        RemoveAndDelete();
        return;
    }

    // Modes 0 and 4 clear this flag when they finish. Such a visual still follows its target and
    // can still be ended by its end time, as those checks come earlier.
    if (animating == 0)
        return;

    CCellImage& cell = *m_pMainCell;
    if (playMode != 3) {
        cell.NextFrame();
        // Tested right after the step, so the mode's action falls in the same update that reaches
        // the last frame.
        if (!AtLastFrame(cell))
            return;
        switch (playMode) {
        // Plays once and holds the last frame on screen.
        case 0:
            animating = 0;
            break;
        // Plays once and then hides, but the object remains in the area and registry.
        case 4:
            m_visible = 0;
            animating = 0;
            break;
        case 1:
            // Area light is switched on for the frames drawn during the fade, since TintForDraw
            // reads this flag on each draw.
            if (fadeStep != 0)
                m_litByArea = 1;
            RemoveAndDelete();
            break;
        case 2:
            // A count of 0 repeats without limit, and testing it first keeps it from being
            // decremented. A count of 3 restarts twice and ends on the third pass. The break
            // matters because the cell may be gone after removal.
            if (repeatCount != 0 && --repeatCount == 0) {
                RemoveAndDelete();
                break;
            }
            cell.SetFrame(0);
            break;
        default:
            break;
        }
        return;
    }

    // Start, loop and end phases.
    const uint16_t loopSequence = phaseLength;
    const uint16_t endSequence = static_cast<uint16_t>(2 * phaseLength);
    // Timed loop: only updates spent in the loop sequence count, not the start phase. A value of
    // 10 gives nine updates in the loop, and the next one moves to the end phase, even in the
    // middle of a pass.
    if (loopTicks > 1) {
        if (cell.GetSequence() == loopSequence)
            --loopTicks;
        if (AtLastFrame(cell)) {
            cell.SetSequence(loopSequence);
            cell.SetFrame(0);
        } else {
            cell.NextFrame();
        }
    } else if (loopTicks == 1 || repeatCount == 0) {
        // Also reached at once when neither a loop time nor a repeat count is set. The sequence
        // test makes the switch, and the sound below it, happen only once.
        if (cell.GetSequence() != endSequence) {
            cell.SetSequence(endSequence);
            cell.SetFrame(0);
            if (loopTicks == 1 && m_sparkleColour == kEndPhaseSparkleMark)
                PlaySound(CResourceName("AURA_11B"), 0, 0, kSoundChannel, 1, kSoundRange);
        } else if (AtLastFrame(cell)) {
            RemoveAndDelete();
        } else {
            cell.NextFrame();
        }
    } else {
        // Counted loop: whole passes count here, not updates. The start phase finishes without
        // using up a repeat, so a count of 2 plays the start, then the loop twice, and then lets
        // the branch above begin the end phase.
        if (AtLastFrame(cell)) {
            if (cell.GetSequence() == loopSequence)
                --repeatCount;
            cell.SetSequence(loopSequence);
            cell.SetFrame(0);
        } else {
            cell.NextFrame();
        }
    }
}

void CSpellVisualCell::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace spellvisualcell;
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0 || viewport == nullptr || m_pMainCell == nullptr)
        return;
    CVantorix& view = *viewport;
    RECT clip = view.GetWorldViewRect();
    // A change of facing reaches the cell only here, when it is drawn. It has to come before the
    // frame is measured, as another sequence can have another size.
    if (m_shownFacing != m_facing && m_directionCount > 1)
        UpdateCellSequence(m_pMainCell);
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    GetCellFrameRect(&frame, &centre, m_pMainCell);
    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    // A frame that fits the work surface both ways is drawn in one piece. clip is passed by
    // reference and comes back narrowed, which does no harm as Render returns straight away.
    if (w <= TILE_SIDE && h <= TILE_SIDE) {
        RenderUntiled(area, mode, surface, frame, centre, clip);
        return;
    }

    // The position and screen rectangle as for one piece.
    POINT at = m_pos;
    if (m_groundGlow == 0 && m_secondCellFlag == 0)
        at.y -= m_height;
    if (m_heightMapOffset != 0 && area != nullptr)
        at.y += area->GetHeightOffset(at, m_listType);
    DWORD dwBlit = static_cast<DWORD>(blitFlags);
    const bool bMirrored = m_mirrorFlag != 0 && m_shownFacing > 8;
    RECT screen;
    // Mirroring swaps the sides of the centre. For a frame 100 wide with its centre at 30, the
    // left edge lies 30 left of the point normally and 70 left of it when mirrored.
    screen.left = bMirrored ? at.x - (w - centre.x) : at.x - centre.x;
    screen.top = at.y - centre.y;
    screen.right = screen.left + w;
    screen.bottom = screen.top + h;
    if (bMirrored)
        dwBlit |= kBlitMirror;
    RECT visible;
    // Leaves before the resource is demanded when nothing would show. It also turns away empty
    // frames, so w and h are at least 1 in the tile arithmetic below.
    if (!Intersect(visible, screen, clip))
        return;
    COLORREF tint = CVantorix::NoLight;
    const uint32_t dwFlags = TintForDraw(*this, area, view, at, tint);

    // Rounds up: a width of exactly TILE_SIDE needs one column and one pixel more needs two. No
    // piece is then wider than the work surface allows.
    const uint8_t columns = static_cast<uint8_t>((w - 1) / TILE_SIDE + 1);
    const uint8_t rows = static_cast<uint8_t>((h - 1) / TILE_SIDE + 1);
    const int32_t tileWidth = w / columns;
    const int32_t tileHeight = h / rows;
    CBamResource* pResource = m_pMainCell->GetResourceObject();
    if (pResource == nullptr)
        return;
    // From here on, both ways out release the resource. An early return added below would have to
    // do the same.
    if (pResource->Demand() == nullptr) {
        pResource->Release();
        return;
    }
    // Has to follow TintForDraw, which puts the tint into the cell and works out the flags used
    // here.
    m_pMainCell->RealizePaletteForDraw(dwFlags);
    const RECT tileRect = {0, 0, tileWidth, tileHeight};
    POINT position = at;
    POINT reference = centre;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const BOOL bReady = m_groundGlow != 0
                                    ? view.DrawCellEffect(tileRect, surface, position, reference,
                                                          SIZE{m_glowHalfWidth, m_glowHalfHeight},
                                                          RGB(m_glowLevel, m_glowLevel, m_glowLevel), tint, dwBlit)
                                    : view.DrawCell(tileRect, dwBlit | kBlitCopyView, surface, position,
                                                    reference) &&
                                          view.LockBackBuffer(tileRect);
            // A piece that could not be prepared is left out, but the position below still
            // advances, so the remaining pieces keep their places.
            if (bReady) {
                // Picks the piece out of the whole frame. With pieces of 200 by 150, row 1 and
                // column 1 cover 200 to 400 across and 150 to 300 down, and they are drawn at the
                // corner of the work surface.
                const RECT part = {c * tileWidth, r * tileHeight, (c + 1) * tileWidth, (r + 1) * tileHeight};
                m_pMainCell->RenderToBuffer(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, 0, 0, part, TRUE,
                                            dwFlags, m_blendValue);
                if (wallOcclusion != 0)
                    view.DrawPolygon(position.x, position.y, 0, reference, visible,
                                     static_cast<uint8_t>(wallMode), dwBlit);
                view.UnlockBackBuffer(nullptr, POINT{0, 0});
                view.DrawSurface(surface, tileRect, position.x, position.y, reference.x, reference.y, dwBlit);
            }
            position.x += tileWidth;
            // Mirrored columns must run from right to left. The position has just gone right by
            // one piece, so taking two pieces off the reference gives a net step of one piece to
            // the left: with pieces 100 wide, 100 - 200 = -100.
            if (bMirrored)
                reference.x -= 2 * tileWidth;
        }
        position.x = at.x;
        position.y += tileHeight;
        // Each row begins again from the frame's own centre, undoing the shifts made for mirrored
        // columns.
        reference = centre;
    }
    pResource->Release();
    // (hasMmx: the portable blitters leave no processor state to end.)
}

// Draws a frame that fits the work surface in one go. clip is both input and output: it arrives as
// the view's rectangle and is cut down to the part the frame covers, which then bounds the wall
// polygons.
void CSpellVisualCell::RenderUntiled(CGameArea* area, CDisplayMode* /*mode*/, int32_t surface, const RECT& frame,
                                     const POINT& centre, RECT& clip)
{
    using namespace spellvisualcell;
    if (viewport == nullptr)
        return;
    CVantorix& view = *viewport;
    POINT at = m_pos;
    int32_t nHandedHeight = 0;
    // The height is applied in one of two ways. With a ground glow or second cell the point stays
    // on the ground and the cell is raised inside the work surface; otherwise the point itself
    // moves up. Doing both would lift it twice.
    if (m_groundGlow != 0 || m_secondCellFlag != 0)
        nHandedHeight = m_height;
    else
        at.y -= m_height;
    if (m_heightMapOffset != 0 && area != nullptr)
        at.y += area->GetHeightOffset(at, m_listType);

    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    DWORD dwBlit = static_cast<DWORD>(blitFlags);
    RECT screen;
    if (m_mirrorFlag != 0 && m_shownFacing > 8) {
        dwBlit |= kBlitMirror;
        screen.left = at.x - (w - centre.x);
    } else {
        screen.left = at.x - centre.x;
    }
    screen.top = at.y - centre.y;
    screen.right = screen.left + w;
    screen.bottom = screen.top + h;
    if (!Intersect(clip, screen, clip))
        return;

    COLORREF tint = CVantorix::NoLight;
    const uint32_t dwFlags = TintForDraw(*this, area, view, at, tint);

    // The lock is tried only when DrawCell succeeded. The glow path has no separate lock call, yet
    // it ends in the same unlock below.
    const BOOL bReady = m_groundGlow != 0
                            ? view.DrawCellEffect(frame, surface, at, centre, SIZE{m_glowHalfWidth, m_glowHalfHeight},
                                                  RGB(m_glowLevel, m_glowLevel, m_glowLevel), tint, dwBlit)
                            : view.DrawCell(frame, dwBlit | kBlitCopyView, surface, at, centre) &&
                                  view.LockBackBuffer(frame);
    // Nothing is locked when the preparation failed: nothing to give back.
    if (!bReady)
        return;
    // Lifted by its height, the frame can reach above the work surface.
    view.RenderIntoBackBufferClipped(m_pMainCell, frame, centre.x, centre.y - nHandedHeight, dwFlags, m_blendValue);
    if (wallOcclusion != 0)
        view.DrawPolygon(at.x, at.y, 0, centre, clip, static_cast<uint8_t>(wallMode), dwBlit);
    // The work surface is unlocked before it is drawn to the target surface, in the same order as
    // for each piece in Render.
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, frame, at.x, at.y, centre.x, centre.y, dwBlit);
}

CSpellVisualCellVariant::CSpellVisualCellVariant(const CResourceName& cell, int32_t nWallOcclusion,
                                                 int32_t drawFlags, int32_t nBlitFlags, int32_t blendValue,
                                                 int32_t nPlayMode)
    : CSpellVisualCell(cell, nWallOcclusion, drawFlags, nBlitFlags, blendValue, nPlayMode)
{
}

// This variant does not hold up saving: it answers TRUE and sets the string reference to -1, so no
// message is named.
BOOL CSpellVisualCellVariant::CanSaveGame(DWORD& strRef)
{
    strRef = static_cast<DWORD>(-1);
    return TRUE;
}
