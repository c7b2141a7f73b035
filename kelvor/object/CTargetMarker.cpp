// The ground marker: its colour from the creature's state, its image or
// ellipse, and the pulse.
#include "object/CTargetMarker.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVidImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Image resources for the two marker sizes; Render picks between them by the creature's personal
// space.
const char kRegularImage[] = "WMPICKR";
const char kLargeImage[] = "WMPICKL";

constexpr uint32_t kStateHelpless = 0x4;
constexpr uint32_t kStatePanic = 0x2;

// Reads 0 while there is no application object, which holds the pulses at their first step.
uint32_t TickCounter()
{
    return g_pDravek != nullptr ? static_cast<uint32_t>(g_pDravek->m_tickCount.load()) : 0;
}

// The caller owns the returned image. Sequence 0 is only a starting value, since Render sets the
// sequence for the current colour before each draw.
CCellImage* NewImage(BOOL bLarge)
{
    auto* pImage = new CCellImage(CResourceName(bLarge ? kLargeImage : kRegularImage));
    pImage->SetSequence(0);
    pImage->SetFrame(0);
    return pImage;
}

// Redraws the creature's party portrait.
void InvalidatePortrait(CGameSprite& creature)
{
    if (CVtxGame* pGame = Game())
        pGame->InvalidatePortrait(pGame->GetCharacterIndex(creature.GetId()), 1);
}

// In the two dialogue modes, the creature standing at the centre of the view counts as the
// speaker. With the view at x 300 and a viewport 640 wide the centre is 620, so x from 605 to 635
// qualifies; vertically the reach is 11 either way.
bool IsDialogueFocus(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = creature.GetArea();
    if (pGame == nullptr || pArea == nullptr ||
        (pGame->m_gameMode != CVtxGame::kGameModeDialog && pGame->m_gameMode != CVtxGame::kGameModeDialogLocked))
        return false;
    int32_t viewX = 0, viewY = 0;
    pArea->viewport.GetViewPosition(viewX, viewY);
    const RECT& rect = pArea->viewport.viewRect;
    const POINT at = creature.GetPos();
    return std::abs(at.x - (viewX + ((rect.right - rect.left) >> 1))) < 16 &&
           std::abs(at.y - (viewY + ((rect.bottom - rect.top) >> 1))) < 12;
}

bool IsUnderPointer(CGameSprite& creature)
{
    CGameArea* pArea = creature.GetArea();
    return pArea != nullptr && (pArea->hoverObjectId == creature.GetId() || pArea->hoverTargetId == creature.GetId());
}

// Shared edges count as inside.
bool IsInside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

CTargetMarker::CTargetMarker() : m_pImage(NewImage(FALSE)) {}

CTargetMarker::~CTargetMarker()
{
    delete m_pImage;
    m_pImage = nullptr;
}

// Takes m_lock, which is not recursive, so code already holding it must call SetStateLocked
// instead.
uint8_t CTargetMarker::SetState(uint8_t nState, BOOL bLarge)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return SetStateLocked(nState, bLarge);
}

// Needs m_lock held, because the image it deletes may otherwise be in use by a draw or a frame
// step. Returns the mode in force afterwards, which can differ from the one asked for while pulse
// holds remain.
uint8_t CTargetMarker::SetStateLocked(uint8_t nState, BOOL bLarge)
{
    switch (nState) {
    case MODE_PULSING_ELLIPSE:
        delete m_pImage;
        m_pImage = nullptr;
        m_mode = MODE_PULSING_ELLIPSE;
        // Each request to pulse adds one hold, so several requesters can overlap.
        ++m_pulseHoldCount;
        break;
    case MODE_ELLIPSE:
        // Gives back one hold, and the plain ellipse returns only when the last is gone. With two
        // holds the first call leaves 1 and the marker keeps pulsing; the second reaches 0 and
        // switches. Every pulse request therefore needs exactly one matching call.
        if (--m_pulseHoldCount == 0) {
            m_mode = MODE_ELLIPSE;
            delete m_pImage;
            m_pImage = nullptr;
        }
        break;
    case MODE_IMAGE:
        delete m_pImage;
        m_mode = MODE_IMAGE;
        m_pImage = NewImage(bLarge);
        m_large = bLarge;
        break;
    default:
        DK_ASSERT(!"unknown marker state");
        break;
    }
    return m_mode;
}

// The order of the tests is the priority: speech hides loss of control, and loss of control hides
// allegiance. A panicked creature that is talking is white, and a selected one out of control is
// yellow.
COLORREF CTargetMarker::StandingColor(CGameSprite& creature, bool& bHighlight)
{
    bHighlight = false;
    if (creature.m_talkTicks > 0 || IsDialogueFocus(creature)) {
        bHighlight = true;
        return COLOR_WHITE;
    }
    const uint32_t state = creature.GetDerivedStats().m_stateFlags;
    // Panic counts only with an enemy in sight; the helpless state counts by itself.
    const bool outOfControl = creature.m_outOfControl || (state & kStateHelpless) ||
                              ((state & kStatePanic) && creature.m_enemyInSight);
    if (outOfControl)
        return COLOR_YELLOW;
    const uint8_t allegiance = creature.m_baseTypeAI.m_allegiance;
    // Up to 30 the colour depends on selection and control locks, 31 to 199 is cyan, and 200
    // upwards is red.
    if (allegiance <= 30) {
        if (creature.m_selected)
            return COLOR_BRIGHT_GREEN;
        return creature.m_controlLockCount == 0 ? COLOR_DARK_GREEN : COLOR_LILAC;
    }
    return allegiance <= 199 ? COLOR_CYAN : COLOR_RED;
}

// Yellow and lilac share the last sequence, as would any blended colour, so image markers must be
// given unpulsed colours.
uint16_t CTargetMarker::SequenceOf(COLORREF color)
{
    switch (color) {
    case COLOR_DARK_GREEN: return 0;
    case COLOR_RED: return 1;
    case COLOR_CYAN: return 2;
    case COLOR_BRIGHT_GREEN: return 3;
    case COLOR_WHITE: return 4;
    default: return 5;
    }
}

// Moves each colour channel from black to its own value, to full, back to its value and towards
// black, in four legs of 5 ticks. For a channel of 100, steps 0, 5, 10, 15 and 19 give 0, 100,
// 255, 100 and 20. Multiplying before dividing by 5 keeps the small steps from being rounded away.
COLORREF CTargetMarker::PulseColor(COLORREF color, uint32_t t)
{
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t c = static_cast<int32_t>((color >> shift) & 0xFF);
        const auto k = static_cast<int32_t>(t % 20);
        int32_t v;
        if (k < 5)
            v = c * k / 5;
        else if (k < 10)
            v = c + (k - 5) * (255 - c) / 5;
        else if (k < 15)
            v = 255 - (k - 10) * (255 - c) / 5;
        else
            v = c - (k - 15) * c / 5;
        result |= static_cast<COLORREF>(v & 0xFF) << shift;
    }
    return result;
}

// A triangle wave that moves every second tick: 0, 1, 2, 3, 4, 3, 2, 1, repeating after 16 ticks.
// Tick 13 gives p = 6 and so an offset of 2.
int32_t CTargetMarker::PulseOffset(uint32_t tick)
{
    const int32_t p = static_cast<int32_t>(tick >> 1) % 8;
    return p > 4 ? 8 - p : p;
}

void CTargetMarker::Update(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    // The test for zero keeps the unsigned byte from wrapping to 255.
    for (std::atomic<uint8_t>* pCountdown : {&m_firstShowCountdown, &m_secondShowCountdown})
        if (pCountdown->load() > 0)
            pCountdown->fetch_sub(1);
    m_highlight = 0;

    bool highlight = false;
    COLORREF color = StandingColor(*pCreature, highlight);
    if (highlight) {
        // Makes RenderEllipse swell the plain ellipse of a speaking creature.
        m_highlight = 1;
        if (pCreature->IsControllable(0)) {
            InvalidatePortrait(*pCreature);
            pCreature->m_portraitRefreshTicks = 2;
        }
    }
    // The portrait frame shows the talking colour; once the speech ends the
    // portrait is redrawn for two more ticks so that the frame drops it.
    if (pCreature->m_talkTicks <= 0 && pCreature->m_portraitRefreshTicks > 0) {
        --pCreature->m_portraitRefreshTicks;
        InvalidatePortrait(*pCreature);
    }

    const uint32_t tick = TickCounter();
    uint8_t mode;
    {
        // The lock covers both the mode and the frame step, since Render may replace the image.
        // The mode is copied so that the colour work below runs without the lock.
        std::lock_guard<std::mutex> hold(m_lock);
        mode = m_mode;
        if (mode == MODE_IMAGE && m_pImage != nullptr && tick % 15 == 0)
            m_pImage->NextFrame();
    }
    // Image markers are left out because a blended colour has no sequence of its own in
    // SequenceOf.
    if (IsUnderPointer(*pCreature) && mode != MODE_IMAGE)
        color = PulseColor(color, tick % 20);
    // Stored once, after any pulse, so that a draw during this update does not pick up the
    // unpulsed colour.
    m_color = color;
}

void CTargetMarker::Render(CDisplayMode* pMode, int32_t nSurface, CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    CGameArea* pArea = pCreature != nullptr ? pCreature->GetArea() : nullptr;
    if (pArea == nullptr)
        return;
    int32_t viewX = 0, viewY = 0;
    pArea->viewport.GetViewPosition(viewX, viewY);
    const POINT view = {viewX, viewY};
    CGameAnimation& animation = pCreature->GetAnimation();
    if (animation.m_animationType == nullptr) {
        DK_ASSERT(!"a marker's creature has no animation");
        return;
    }
    uint8_t mode;
    SIZE size = {0, 0};
    {
        std::lock_guard<std::mutex> hold(m_lock);
        mode = m_mode;
        if (mode == MODE_IMAGE) {
            // A personal space of 4 keeps whichever size is in use; only 5 and above or 3 and
            // below switch it. The lock is already held here, hence SetStateLocked.
            const uint8_t space = animation.GetPersonalSpace();
            if (space >= 5 && !m_large)
                SetStateLocked(MODE_IMAGE, TRUE);
            else if (space <= 3 && m_large)
                SetStateLocked(MODE_IMAGE, FALSE);
            m_pImage->SetSequence(SequenceOf(m_color));
            m_pImage->GetFrameSize(size, FALSE);
        }
    }
    if (mode == MODE_IMAGE) {
        RenderAt(pMode, nSurface, view, pCreature->GetPos(), size.cx, size.cy, 128);
        return;
    }
    // The right and bottom of this rectangle serve as the half width and half height; a zero in
    // either means there is nothing to draw.
    const RECT* pEllipse = animation.GetEllipseRect();
    if (pEllipse == nullptr || pEllipse->right == 0 || pEllipse->bottom == 0)
        return;
    // The creature under hoverTargetId pulses for this one draw, by a hold taken before it and
    // given back after it. Holds taken elsewhere survive, as the count merely goes up and down by
    // one. No return may be put between the two calls, or the hold would stay.
    const bool pulse = pArea->hoverTargetId == pCreature->GetId();
    if (pulse)
        SetState(MODE_PULSING_ELLIPSE, FALSE);
    RenderAt(pMode, nSurface, view, pCreature->GetPos(), pEllipse->right, pEllipse->bottom, 128);
    if (pulse)
        SetState(MODE_ELLIPSE, FALSE);
}

// Must be called without m_lock, which it takes itself. The half sizes matter only to the ellipse;
// an image is placed by its frame centre.
void CTargetMarker::RenderAt(CDisplayMode* pMode, int32_t nSurface, const POINT& ptView, const POINT& pt,
                             int32_t nHalfWidth, int32_t nHalfHeight, int32_t /*nUnused*/)
{
    CGameArea* pVisible = VisibleArea();
    if (pMode == nullptr || pVisible == nullptr)
        return;
    const RECT viewport = pVisible->viewport.viewRect;
    // World to screen: a creature at x 500 in a view starting at 300, with the viewport's left
    // edge at 20, lands at 220.
    const POINT screen = {pt.x - ptView.x + viewport.left, pt.y - ptView.y + viewport.top};

    std::lock_guard<std::mutex> hold(m_lock);
    if (m_mode != MODE_IMAGE) {
        RenderEllipse(pMode, nSurface, viewport, screen, nHalfWidth, nHalfHeight);
        return;
    }
    if (m_pImage == nullptr)
        return;
    POINT centre = {0, 0};
    m_pImage->GetFrameCenter(centre, FALSE);
    // An image marker is drawn whole or not at all.
    RECT rect = {screen.x - centre.x - 1, screen.y - centre.y - 1, screen.x + centre.x + 1, screen.y + centre.y + 1};
    if (!IsInside(rect, viewport))
        return;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // DirectDraw expects the structure's size to be filled in before a lock.
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(nSurface, &desc, &rect))
        return;
    m_pImage->RenderToLocked(desc.lpSurface, desc.lPitch, centre.x, centre.y, 1, -1);
    pMode->UnlockSurface(nSurface, desc.lpSurface);
}

// Called with m_lock held.
void CTargetMarker::RenderEllipse(CDisplayMode* pMode, int32_t nSurface, const RECT& viewport, POINT screen,
                                  int32_t w, int32_t h)
{
    const int32_t p = PulseOffset(TickCounter());
    RECT rect;
    if (m_mode == MODE_PULSING_ELLIPSE) {
        // The rectangle below must grow by the same push as the ellipse, or the moving parts would
        // leave the locked area. With w 20, h 15 and p 4 the centre is (24, 18), and the rectangle
        // reaches 25 to each side and 19 up and down.
        m_ellipse.x = w + p;
        m_ellipse.y = h + p * 3 / 4;
        m_ellipse.radiusX = static_cast<int16_t>(w);
        m_ellipse.radiusY = static_cast<int16_t>(h);
        m_ellipse.notchX = static_cast<int16_t>(w - 2);
        m_ellipse.notchY = static_cast<int16_t>((w - 2) * 3 / 4);
        m_ellipse.pushX = static_cast<int16_t>(p);
        m_ellipse.pushY = static_cast<int16_t>(p * 3 / 4);
        m_ellipse.trimHorizontal = 4;
        m_ellipse.trimVertical = 2;
        rect = {screen.x - p - w - 1, screen.y - p * 3 / 4 - h - 1, screen.x + p + w + 1, screen.y + p * 3 / 4 + h + 1};
    } else if (m_mode == MODE_ELLIPSE) {
        if (m_highlight) {
            // Changes w and h themselves, so that the rectangle and the later DrawEllipse call
            // both use the swollen size.
            w += p;
            h += p * 3 / 4;
        }
        rect = {screen.x - w - 1, screen.y - h - 1, screen.x + w + 1, screen.y + h + 1};
    } else {
        DK_ASSERT(!"an ellipse marker in image mode");
        return;
    }
    // Unlike an image, an ellipse may be cut by the viewport edge; only the visible part is
    // locked.
    RECT clipped = {std::max(rect.left, viewport.left), std::max(rect.top, viewport.top),
                    std::min(rect.right, viewport.right), std::min(rect.bottom, viewport.bottom)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(nSurface, &desc, &clipped))
        return;
    const bool wasClipped = std::memcmp(&clipped, &rect, sizeof(RECT)) != 0;
    // The visible part measured from the full rectangle's corner. A rectangle from -10 to 40 in a
    // viewport starting at 0 gives a clip from 10 to 50. An uncut ellipse passes null instead.
    const RECT clip = {clipped.left - rect.left, clipped.top - rect.top, clipped.right - rect.left,
                       clipped.bottom - rect.top};
    const RECT* pClip = wasClipped ? &clip : nullptr;
    if (m_mode == MODE_PULSING_ELLIPSE)
        pMode->DrawNotchedEllipse(m_ellipse, desc, pClip, m_color);
    else
        pMode->DrawEllipse(POINT{w, h}, SIZE{w, h}, desc, pClip, m_color);
    pMode->UnlockSurface(nSurface, desc.lpSurface);
}
