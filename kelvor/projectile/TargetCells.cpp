// The cell animations shown at a target: the burst, the strike, the
// dimension door and the casting glow. None of them flies: each hands its
// effects over when it is fired and plays its cell where it stands.
#include "projectile/CProjectile.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CellPlayback.h"
#include "video/DkVidImage.h"

namespace targetcells {

// World points are divided by this to index the visibility grid, so x = 100 falls in column 3.
constexpr int32_t kFogCellSize = 32;
constexpr int32_t kStrikeRise = 13;            // the strike stands this far below its target's point
constexpr DWORD kCopyTranslucent = 1;
constexpr DWORD kCopyOpaque = 2;
constexpr DWORD kStrikeBlendFlags = 0x20008;
constexpr DWORD kStrikeFlags = 0x20000;
constexpr int kGlowChannel = 2;
constexpr int kBurstChannel = 15;
constexpr uint16_t kGlowRiseSequence = 0;
constexpr uint16_t kGlowLoopSequence = 1;
constexpr uint16_t kGlowFadeSequence = 2;

// Stages 1 to 3 have no names: Update counts through them while it repeats the middle cell, and
// kHoldLast is the fourth and last pass of that cell.
enum DoorStage : uint8_t { kOpening = 0, kHoldLast = 4, kClosing = 5 };

// A cell that cannot be read has no frames and counts as played, or the
// animation would never end.
using cellplayback::AtLastFrame;

// One viewer bit in the fog cell under the point is enough; the point is given in world units, not
// in cells.
bool Visible(CGameArea& area, int32_t x, int32_t y)
{
    return (area.visibility.GetCell(x / kFogCellSize, y / kFogCellSize) & CVisibility::ViewerBits) != 0;
}

bool Misses(const RECT& a, const RECT& b)
{
    // Right and bottom edges are exclusive, so rectangles that only touch miss each other: one
    // ending at x = 100 does not meet one starting at 100.
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Registers the projectile; false when there is no area to play in or the
// registry refuses it (the caller deletes it then).
bool Register(CProjectile& projectile, CGameArea* area)
{
    if (area == nullptr || g_pObjectRegistry == nullptr)
        return false;
    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, &projectile, INFINITE) != CGameObjectRegistry::kDone)
        return false;
    // Set only once the registry has taken the object, since later removal goes by this id.
    projectile.m_id = nId;
    return true;
}

// Takes the object for a moment: its position and area, or false.
bool Locate(int32_t id, POINT& point, CGameArea*& area)
{
    // On failure point and area keep the caller's values. On success the position is copied while
    // the share is held, and the share is given back before returning, so no caller has to release
    // anything.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    point = pObject->m_pos;
    area = pObject->GetArea();
    g_pObjectRegistry->ReleaseShareFast(id);
    return true;
}

// Prepares the sound object of a visual that plays its sound as it is
// placed: it goes when it has played unless it loops.
void PrepareSound(CProjectile& projectile, const CResourceName& sound, int channel)
{
    projectile.m_sound.SetResRef(sound);
    if (!projectile.m_sound.IsLooping())
        projectile.m_sound.SetFireAndForget(TRUE);
    projectile.m_sound.SetChannel(channel, projectile.m_area);
}

// The draw of the classes that recolour their cell with a palette bitmap.
void RenderWithBitmap(CProjectileCell& visual, CGameArea* area, int32_t surface)
{
    // Visibility is judged at the ground position, before height is applied, so a raised visual
    // disappears with the ground it stands over.
    CCellImage* pCell = visual.m_pMainCell;
    if (area == nullptr || pCell == nullptr || !Visible(*area, visual.m_pos.x, visual.m_pos.y))
        return;
    CVantorix& view = area->viewport;
    // Height is subtracted because y grows downwards: at y = 200 with an offset of -5 and a height
    // of 30 the anchor is at y = 165.
    const POINT anchor = {visual.m_pos.x,
                          visual.m_pos.y + area->GetHeightOffset(visual.m_pos, visual.m_listType) - visual.m_height};
    POINT centre = {0, 0};
    SIZE size = {0, 0};
    pCell->GetFrameCenter(centre, FALSE);
    pCell->GetFrameSize(size, FALSE);
    const RECT frame = {0, 0, size.cx, size.cy};
    // The frame's centre lies on the anchor. With the anchor at (300, 200), a centre of (20, 50)
    // and a size of 40 by 60, the rectangle runs from (280, 150) to (320, 210).
    const RECT screen = {anchor.x - centre.x, anchor.y - centre.y, anchor.x - centre.x + size.cx,
                         anchor.y - centre.y + size.cy};
    // Empty frames and those wholly outside the view leave here, before the back buffer is
    // touched.
    if (size.cx <= 0 || size.cy <= 0 || Misses(screen, view.GetWorldViewRect()))
        return;
    const DWORD flags = visual.m_drawFlags;
    // The order matters: a failed DrawCell means the lock is not tried, and a failed lock returns
    // without the unlock further down.
    if (!view.DrawCell(frame, flags != 0 ? kCopyTranslucent : kCopyOpaque, surface, anchor, centre) ||
        !view.LockBackBuffer(frame))
        return;
    // The palette has to be in the cell before the frame is rendered, and it is read only after
    // the bitmap has been demanded.
    if (visual.m_useGlowBitmap != 0) {
        CBmpResource* pBitmap = visual.m_glowBitmap.GetResource();
        if (pBitmap != nullptr && visual.m_glowBitmap.DemandResource() != nullptr)
            pCell->SetPaletteEntries(pBitmap->GetPalette(), pBitmap->GetColorCount(), 0);
        view.RenderIntoBackBufferClipped(pCell, frame, centre.x, centre.y, flags, visual.m_blendValue);
        if (pBitmap != nullptr)
            visual.m_glowBitmap.ReleaseResource();
    } else {
        view.RenderIntoBackBufferClipped(pCell, frame, centre.x, centre.y, flags, visual.m_blendValue);
    }
    // The polygon is drawn while the buffer is still locked; the finished frame goes to the
    // surface only after the unlock.
    view.DrawPolygon(anchor.x, anchor.y, 0, centre, screen, FALSE, 0);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, frame, anchor.x, anchor.y, centre.x, centre.y, 1);
}

} // namespace targetcells

// ---- Burst ------------------------------------------------------------------

CProjectileBurst::CProjectileBurst(const CResourceName& cell, const CResourceName& sound, const CResourceName& bitmap,
                                   uint32_t drawFlags, int32_t blendValue)
    : CProjectileCell(cell), m_cell(cell), m_bitmap(bitmap)
{
    if (!bitmap.IsEmpty())
        m_glowBitmap.SetResRef(bitmap);
    // An empty bitmap name turns recolouring off, and RenderWithBitmap then draws the cell with
    // the palette it has.
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    m_pMainCell->SetSequence(0);
    m_pMainCell->SetFrame(0);
    m_sound.Stop();
    // CProjectileBurst::Fire plays m_sound directly instead of going through PlaySound, so its
    // resource and channel are set up here.
    targetcells::PrepareSound(*this, sound, targetcells::kBurstChannel);
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
    SetLaunchFromHeight(1);
}

// Effects are handed over before registration, so they are delivered even when the burst itself
// cannot be shown. A false return means the object has deleted itself and the caller must drop its
// pointer.
bool CProjectileBurst::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t height, int16_t /*extra*/)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    DeliverEffects();
    if (!targetcells::Register(*this, area)) {
        delete this;
        return false;
    }
    // The aimed point is the starting value and stays in use when there is no target, which an id
    // of -1 means.
    POINT point = {x, y};
    if (targetId != -1)
        CProjectile::GetObjectPosition(targetId, &point, 0);
    m_sound.PlayAt(point.x, point.y, 0, FALSE);
    // Shifted after the sound was started, so the sound begins at the unshifted point while the
    // cell stands one lower.
    point.y += 1;
    AddToArea(area, point, height, LIST_SORTED);
    return true;
}

void CProjectileBurst::Update()
{
    // The last frame stays for one update before the burst ends: with ten frames, nine updates
    // advance to frame 9 and the tenth calls OnArrival. The return keeps the object from being
    // used after that.
    if (targetcells::AtLastFrame(*m_pMainCell)) {
        OnArrival();
        return;
    }
    m_pMainCell->NextFrame();
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

void CProjectileBurst::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr)
        return;
    targetcells::RenderWithBitmap(*this, area, surface);
}

// Unlike the plain burst this one stays at the aimed point even when there is a target; the target
// id is only recorded before the effects are delivered. Its sound goes through PlaySound, once the
// burst has its place in the area.
bool CProjectileBurstAimed::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                 int32_t height, int16_t /*extra*/)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    DeliverEffects();
    if (!targetcells::Register(*this, area)) {
        delete this;
        return false;
    }
    AddToArea(area, POINT{x, y}, height, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    return true;
}

// ---- Strike -----------------------------------------------------------------

CProjectileStrike::CProjectileStrike(const CResourceName& cell, const CResourceName& sound, uint8_t colour,
                                     int32_t blendFlag, int32_t randomFrameFlag, uint16_t life)
    : CProjectileCell(cell), m_cell(cell), m_blendFlag(blendFlag), m_randomFrameFlag(randomFrameFlag), m_life(life)
{
    // NO_COLOUR leaves the cell's colours as they are.
    if (colour != NO_COLOUR)
        SetCellColour(0, colour);
    m_pMainCell->SetFrame(0);
    SetFireSound(sound);
}

// The aimed point and height are ignored: the strike stands at its target object and cannot be
// shown without one. Its effects have already been delivered by the time that is found out.
bool CProjectileStrike::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                             int32_t /*height*/, int16_t /*extra*/)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    DeliverEffects();
    if (!targetcells::Register(*this, area)) {
        delete this;
        return false;
    }
    POINT point = {0, 0};
    CGameArea* pTargetArea = nullptr;
    if (!targetcells::Locate(targetId, point, pTargetArea)) {
        // The registry holds the strike by now, so it has to be taken out through RemoveAndDelete;
        // the plain delete above is right only before registration succeeds.
        RemoveAndDelete();
        return false;
    }
    point.y += targetcells::kStrikeRise;
    AddToArea(area, point, 0, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    // The parent counts from the moment its strike leaves.
    if (!NotifyParent())
        m_reportPending = 1;
    return true;
}

void CProjectileStrike::Update()
{
    // A report the parent could not take in Fire is tried again on each update until it gets
    // through, so that a waiting volley is armed.
    if (m_reportPending != 0 && NotifyParent())
        m_reportPending = 0;
    // Life is counted in updates and lowered before the test: a life of 30 gives 29 updates of
    // animation, and the thirtieth removes the strike.
    --m_life;
    if (m_life == 0) {
        RemoveFromArea();
        CGameObject* pSelf = nullptr;
        // The memory is freed only if the registry has given up the id, and the return follows at
        // once because no member may be touched after the delete.
        if (g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
            CGameObjectRegistry::kDone)
            delete this;
        return;
    }
    CCellImage& cell = *m_pMainCell;
    // The cell does not end the strike, its life does. The frames therefore either jump about at
    // random or start again from 0 after the last one.
    if (m_randomFrameFlag != 0)
        cell.SetFrame(static_cast<int16_t>(GetRandomInRange(cell.GetFrameCount(), 0)));
    else if (targetcells::AtLastFrame(cell))
        cell.SetFrame(0);
    else
        cell.NextFrame();

    POINT point = {0, 0};
    CGameArea* pTargetArea = nullptr;
    // The strike follows its target on each update. A target in another area has coordinates that
    // mean nothing here, so the strike ends as it does when the target is gone.
    if (!targetcells::Locate(m_targetId, point, pTargetArea) || pTargetArea != m_area) {
        RemoveAndDelete();
        return;
    }
    m_pos = {point.x, point.y + targetcells::kStrikeRise};
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

// A pillar: each sequence of the cell stands on top of the one before.
void CProjectileStrike::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace targetcells;
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr || area == nullptr || m_pMainCell == nullptr)
        return;
    CCellImage& cell = *m_pMainCell;
    CVantorix& view = area->viewport;
    const RECT shown = view.GetWorldViewRect();
    const int32_t x = m_pos.x;
    const int32_t z = m_height;
    int32_t row = m_pos.y + area->GetHeightOffset(m_pos, m_listType);
    // Keeps the foot inside the world, where the fog lookup below needs it: in a world 480 high,
    // row 485 becomes 479.
    if (row > view.worldHeight - 1)
        row = view.worldHeight - 1;
    const DWORD flags = m_blendFlag != 0 ? kStrikeBlendFlags : kStrikeFlags;
    const int nSequences = cell.GetSequenceCount();
    // The row climbs with each piece, and the pillar stops once it has passed the top edge of the
    // world.
    for (int i = 0; i < nSequences && row >= 0; ++i) {
        // Leaves the loop rather than skipping a piece, so nothing is drawn above the first hidden
        // one.
        if (!Visible(*area, x, row))
            break;
        // Centre and size below belong to the sequence chosen here. Update works on the same cell
        // object and finds it on the last sequence tried.
        cell.SetSequence(static_cast<uint16_t>(i));
        POINT centre = {0, 0};
        SIZE size = {0, 0};
        cell.GetFrameCenter(centre, FALSE);
        cell.GetFrameSize(size, FALSE);
        const RECT frame = {0, 0, size.cx, size.cy};
        const RECT screen = {x - centre.x, row - centre.y + z, x - centre.x + size.cx, row - centre.y + z + size.cy};
        if (size.cx <= 0 || size.cy <= 0 || Misses(screen, shown))
            break;
        const POINT anchor = {x, row};
        if (!view.DrawCell(frame, m_blendFlag != 0 ? kCopyTranslucent : kCopyOpaque, surface, anchor, centre))
            break;
        // If the lock fails this piece is missing, but the row still moves up, so the pieces above
        // keep their places.
        if (view.LockBackBuffer(frame)) {
            view.RenderIntoBackBufferClipped(&cell, frame, centre.x, centre.y, flags, 0);
            // The polygon gets the height as a separate argument, so it is taken out of the
            // rectangle again: with z = 10 a top of 310 becomes 300, while the anchor is moved
            // down by 10 and -10 is passed as the height.
            const RECT lowered = {screen.left, screen.top - z, screen.right, screen.bottom - z};
            view.DrawPolygon(anchor.x, anchor.y + z, -z, centre, lowered, FALSE, 0);
            view.UnlockBackBuffer(nullptr, POINT{0, 0});
            view.DrawSurface(surface, frame, anchor.x, anchor.y, centre.x, centre.y, 1);
        }
        // The next piece starts where the top of this one is, leaving height aside: from row 400 a
        // centre of 100 puts it at row 300. A centre of 0 leaves the row as it is, and the
        // sequence count still ends the loop.
        row -= centre.y;
    }
}

// ---- Dimension door -----------------------------------------------------------

CProjectileDimensionDoor::CProjectileDimensionDoor(const CResourceName& baseName, const CResourceName& sound,
                                                   const CResourceName& bitmap, uint32_t drawFlags,
                                                   int32_t blendValue)
    : CProjectileCell(baseName), m_baseName(baseName), m_cell(baseName), m_bitmap(bitmap)
{
    // The suffix picks the cell: "2" is the opening, also used for closing, and "1" is the middle
    // part. Append changes m_cell, so m_baseName keeps the plain name for the later swaps.
    m_cell.Append("2");
    ReplaceCell(m_cell);
    if (!bitmap.IsEmpty())
        m_glowBitmap.SetResRef(bitmap);
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    // Follows ReplaceCell so that the sequence and frame are set on the new cell.
    m_pMainCell->SetSequence(0);
    m_pMainCell->SetFrame(0);
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
    m_stage = targetcells::kOpening;
}

bool CProjectileDimensionDoor::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                    int32_t /*height*/, int16_t /*extra*/)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    DeliverEffects();
    if (!targetcells::Register(*this, area)) {
        delete this;
        return false;
    }
    // The aimed point is only the starting value for the lookup of the target's position. The door
    // ignores the height passed in and is placed at 0.
    POINT point = {x, y};
    CProjectile::GetObjectPosition(targetId, &point, 0);
    point.y -= 1;
    AddToArea(area, point, 0, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    return true;
}

// The door plays cell "2" forwards, cell "1" four times, then cell "2" backwards. With 8 frames in
// "2" and 5 in "1" that takes 8 + 20 + 8 = 36 updates, the last of which calls OnArrival.
void CProjectileDimensionDoor::Update()
{
    using namespace targetcells;
    // Read once, before a branch can swap the cell, so each change of stage takes an update of its
    // own and the new cell's first frame is not skipped.
    const bool bLast = AtLastFrame(*m_pMainCell);
    if (m_stage == kOpening) {
        if (bLast) {
            m_cell = m_baseName;
            m_cell.Append("1");
            ReplaceCell(m_cell);
            m_pMainCell->SetSequence(0);
            m_pMainCell->SetFrame(0);
            m_stage = 1;
        } else {
            m_pMainCell->NextFrame();
        }
    } else if (m_stage < kHoldLast) {
        if (bLast) {
            // Passes 1 to 3 only restart the cell; the third raises the stage to kHoldLast, whose
            // end brings the swap.
            ++m_stage;
            m_pMainCell->SetFrame(0);
        } else {
            m_pMainCell->NextFrame();
        }
    } else if (m_stage == kHoldLast) {
        if (bLast) {
            m_cell = m_baseName;
            m_cell.Append("2");
            ReplaceCell(m_cell);
            m_pMainCell->SetSequence(0);
            // Closing runs backwards, so it starts at the end: a sequence of 8 frames starts at
            // frame 7.
            m_pMainCell->SetFrame(static_cast<int16_t>(m_pMainCell->GetSequenceLength(0) - 1));
            m_stage = kClosing;
        } else {
            m_pMainCell->NextFrame();
        }
    } else {
        // A cell without frames stands at -1 here and closes as well.
        if (m_pMainCell->GetFrame() <= 0) {
            OnArrival();
            return;
        }
        m_pMainCell->PrevFrame();
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

void CProjectileDimensionDoor::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr)
        return;
    targetcells::RenderWithBitmap(*this, area, surface);
}

// ---- Casting glow -------------------------------------------------------------

CProjectileCastingGlow::CProjectileCastingGlow(const CResourceName& cell, const CResourceName& sound,
                                               const CResourceName& bitmap, uint32_t drawFlags, uint8_t duration,
                                               int32_t blendValue, uint8_t startDelay)
    : CProjectileCell(cell), m_cell(cell), m_bitmap(bitmap), m_duration(duration)
{
    using namespace targetcells;
    if (!bitmap.IsEmpty())
        m_glowBitmap.SetResRef(bitmap);
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    m_pMainCell->SetSequence(0);
    m_pMainCell->SetFrame(0);
    PrepareSound(*this, sound, kGlowChannel);
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
    // Rise, loop and fade together take the duration; one too short for
    // the fade alone only fades.
    m_loopCounter = duration;
    const int nFadeFrames = m_pMainCell->GetSequenceLength(kGlowFadeSequence);
    // With a duration of 50 and a fade of 12 frames, 38 updates go to rise and loop and 12 to the
    // fade, so OnArrival comes on the 51st. A duration of 10 starts in the fade and still plays
    // its 12 frames. The difference fits a byte because the duration is one.
    if (duration > nFadeFrames) {
        m_pMainCell->SetSequence(kGlowRiseSequence);
        m_loopCounter = static_cast<uint8_t>(duration - nFadeFrames);
    } else {
        m_pMainCell->SetSequence(kGlowFadeSequence);
        m_loopCounter = 0;
    }
    m_startDelay = startDelay;
    SetLaunchFromHeight(1);
}

// The glow stands at the source and keeps the target's point as its destination. Its effects are
// delivered last, so a glow without a target object, or one the registry refuses, hands nothing
// over, unlike the other visuals here.
bool CProjectileCastingGlow::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/,
                                  int32_t /*y*/, int32_t height, int16_t /*extra*/)
{
    using namespace targetcells;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    POINT targetPoint = {0, 0};
    CGameArea* pTargetArea = nullptr;
    if (!Locate(targetId, targetPoint, pTargetArea)) {
        delete this;
        return false;
    }
    // The target's point is the starting value for the lookup of the source's position.
    POINT point = targetPoint;
    CProjectile::GetObjectPosition(sourceId, &point, 1);
    m_sound.PlayAt(point.x, point.y, 0, FALSE);
    if (!Register(*this, area)) {
        delete this;
        return false;
    }
    AddToArea(area, point, height, LIST_SORTED);
    m_fixedPosition = ToFixedPoint(point);
    m_destination = targetPoint;
    DeliverEffects();
    return true;
}

void CProjectileCastingGlow::Update()
{
    using namespace targetcells;
    // The delay holds back animation and drawing alike, since Render tests the same counter; the
    // sound was already started in Fire. A delay of 5 uses up five updates, and the sixth is the
    // first to animate.
    if (m_startDelay > 0) {
        --m_startDelay;
        return;
    }
    CCellImage& cell = *m_pMainCell;
    // While the counter runs, the end of the rise leads into the loop sequence, and the end of the
    // loop sequence leads back to its own start.
    if (m_loopCounter > 0) {
        --m_loopCounter;
        if (AtLastFrame(cell)) {
            cell.SetSequence(kGlowLoopSequence);
            cell.SetFrame(0);
        } else {
            cell.NextFrame();
        }
    } else if (cell.GetSequence() == kGlowFadeSequence) {
        if (AtLastFrame(cell)) {
            OnArrival();
            return;
        }
        cell.NextFrame();
    } else {
        // The counter has run out: the fade starts at once, even if the rise or loop is in the
        // middle of its frames.
        cell.SetSequence(kGlowFadeSequence);
        cell.SetFrame(0);
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

void CProjectileCastingGlow::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    // Without the delay test the first frame would stand still on screen until the delay had
    // passed.
    if (mode == nullptr || m_startDelay > 0)
        return;
    targetcells::RenderWithBitmap(*this, area, surface);
}
