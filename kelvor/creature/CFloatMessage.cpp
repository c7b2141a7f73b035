// A floating text: construction, the per-tick step (placing, stacking,
// following its object, fading), line breaking and drawing.
#include "creature/CFloatMessage.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include <cstring>

namespace {

// The text's box as the stacking test sees it: centred on the anchor, the
// last line's top at the anchor, 3 pixels of room below.
RECT StackBox(int32_t x, int32_t y, int32_t width, int32_t lineCount)
{
    RECT box;
    box.left = x - width / 2;
    box.top = y - (lineCount - 1) * CFloatMessage::LINE_HEIGHT;
    box.right = box.left + width;
    box.bottom = box.top + lineCount * CFloatMessage::LINE_HEIGHT + 3;
    return box;
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The followed object, shared for the tick thread; release with
// ReleaseObject.
CGameObject* ShareObject(int32_t nId)
{
    CVtxGame* pGame = Game();
    CGameObject* pObject = nullptr;
    if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return nullptr;
    return pObject;
}

void ReleaseObject(int32_t nId)
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->m_objectRegistry.ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
}

bool Holds(const CGameArea* pArea, const CFloatMessage* pText)
{
    if (pArea == nullptr)
        return false;
    for (POSITION pos = pArea->floatingTexts.GetHeadPosition(); pos != nullptr;)
        if (pArea->floatingTexts.GetNext(pos) == pText)
            return true;
    return false;
}

} // namespace

CFloatMessage::CFloatMessage(const CString& sText, int32_t x, int32_t y, int32_t nObjectId, COLORREF rgbColour,
                             int32_t nFlags, int32_t nKind)
    : m_text(sText), m_x(x), m_y(y), m_objectId(nObjectId), m_colour(rgbColour), m_flags(nFlags), m_kind(nKind)
{
    m_pendingFontName = DEFAULT_FONT;
    SetDuration(-1);
}

CFloatMessage::CFloatMessage(const char* szText, int32_t x, int32_t y, int32_t nObjectId, COLORREF rgbColour,
                             int32_t nFlags, int32_t nKind)
    : CFloatMessage(CString(szText), x, y, nObjectId, rgbColour, nFlags, nKind)
{
}

CFloatMessage::CFloatMessage() : m_colour(RGB(255, 255, 255)), m_kind(1)
{
    m_pendingFontName = DEFAULT_FONT;
    m_expiryTime = GameTime() + DEFAULT_TICKS;
}

// The font base is not copied: the copy loads its font at its first draw.
CFloatMessage::CFloatMessage(const CFloatMessage& other)
    : CCellFont(), m_text(other.m_text), m_x(other.m_x), m_y(other.m_y), m_objectId(other.m_objectId),
      m_colour(other.m_colour), m_flags(other.m_flags), m_kind(other.m_kind)
{
    m_pendingFontName = DEFAULT_FONT;
    SetDuration(-1);
}

CFloatMessage::~CFloatMessage() = default;

// A negative count takes the text's length, at least 15 ticks.
void CFloatMessage::SetDuration(int32_t nTicks)
{
    if (nTicks < 0) {
        nTicks = m_text.GetLength();
        if (nTicks < MIN_DURATION)
            nTicks = MIN_DURATION;
    }
    m_expiryTime = GameTime() + static_cast<uint32_t>(nTicks);
}

void CFloatMessage::ForgetWidths()
{
    for (int32_t& width : m_lineWidths)
        width = -1;
    m_textWidth = -1;
}

void CFloatMessage::SetFontName(const CString& sName)
{
    m_pendingFontName = sName;
    ForgetWidths();
}

void CFloatMessage::SetFlags(int32_t nFlags)
{
    m_flags = nFlags;
}

void CFloatMessage::SetColour(COLORREF rgbColour)
{
    m_colour = rgbColour;
    m_colourPending = TRUE;
}

void CFloatMessage::SetX(int32_t x)
{
    m_x = x;
}

void CFloatMessage::SetY(int32_t y)
{
    m_y = y;
}

void CFloatMessage::SetObjectId(int32_t nObjectId)
{
    m_objectId = nObjectId;
}

void CFloatMessage::SetKind(int32_t nKind)
{
    m_kind = nKind;
}

CString CFloatMessage::GetText() const
{
    return m_text;
}

int32_t CFloatMessage::GetX() const
{
    return m_x;
}

int32_t CFloatMessage::GetY() const
{
    return m_y;
}

uint32_t CFloatMessage::GetExpiryTime() const
{
    return m_expiryTime;
}

int32_t CFloatMessage::GetObjectId() const
{
    return m_objectId;
}

COLORREF CFloatMessage::GetColour() const
{
    return m_colour;
}

int32_t CFloatMessage::GetFlags() const
{
    return m_flags;
}

int32_t CFloatMessage::GetKind() const
{
    return m_kind;
}

BOOL CFloatMessage::IsFinished() const
{
    return m_finished;
}

// The new string is measured and broken again with the default font at the
// next draw; a placed text stays placed.
void CFloatMessage::SetText(const CString& sText)
{
    m_text = sText;
    m_pendingFontName = DEFAULT_FONT;
    ForgetWidths();
}

void CFloatMessage::SetText(const char* szText)
{
    SetText(CString(szText));
}

BOOL CFloatMessage::HasFont() const
{
    return GetResourceObject() != nullptr;
}

int32_t CFloatMessage::MeasureText()
{
    if (m_textWidth == -1 && HasFont())
        m_textWidth = GetStringWidth(m_text, FALSE);
    return m_textWidth;
}

// Whether an older stacking text of the area still stands where this one
// would go (or has no place itself yet, so nothing is known).
BOOL CFloatMessage::IsBlockedByOlderText(const CGameArea& area, const RECT& box) const
{
    for (POSITION pos = area.floatingTexts.GetHeadPosition(); pos != nullptr;) {
        CFloatMessage* pOlder = area.floatingTexts.GetNext(pos);
        if (pOlder == this)
            break;
        if ((pOlder->m_flags & FLAG_STACK) == 0)
            continue;
        if (!pOlder->HasFont() || pOlder->m_x == -1 || pOlder->m_y == -1)
            return TRUE;
        if (Overlap(box, StackBox(pOlder->m_x, pOlder->m_y, pOlder->MeasureText(), pOlder->m_lineCount)))
            return TRUE;
    }
    return FALSE;
}

// Finds the place of a text that follows an object: above the object, once
// the font is known and no older stacking text stands in the way. FALSE when
// the step ends here (the object cannot be reached or the font is not set).
BOOL CFloatMessage::Place()
{
    if (m_objectId == -1) {
        m_placed = TRUE;
        return TRUE;
    }
    CGameObject* pObject = ShareObject(m_objectId);
    if (pObject == nullptr)
        return FALSE;
    m_x = pObject->GetPos().x;
    m_y = pObject->GetPos().y - OBJECT_OFFSET;
    // The area that holds the text: the object's, else the one in view.
    const CGameArea* pArea = pObject->GetArea();
    ReleaseObject(m_objectId);
    if (!HasFont())
        return FALSE;

    m_placed = TRUE;
    const RECT box = StackBox(m_x, m_y, MeasureText(), m_lineCount);
    if (!Holds(pArea, this)) {
        pArea = VisibleArea();
    }
    if (pArea != nullptr && IsBlockedByOlderText(*pArea, box))
        m_placed = FALSE;
    return TRUE;
}

void CFloatMessage::StepFade()
{
    if ((m_flags & FLAG_FADE_IN) && m_fadingIn) {
        m_fadeLevel -= FADE_STEP;
        if (m_fadeLevel <= 0) {
            m_fadeLevel = 0;
            m_fadingIn = FALSE;
        }
        return;
    }
    if ((m_flags & FLAG_FADE_OUT) && m_fadingOut) {
        m_fadeLevel += FADE_STEP;
        if (m_fadeLevel >= 255) {
            m_fadeLevel = 255;
            m_fadingOut = FALSE;
            m_fadedOut = TRUE;
        }
        return;
    }
    // Without a fade-in the fading-in mark keeps its first value.
    const BOOL fadeInOver = (m_flags & FLAG_FADE_IN) ? !m_fadingIn : m_fadingIn == 1;
    if ((m_flags & FLAG_FADE_OUT) && !m_fadedOut && m_fadeLevel == 0 && fadeInOver &&
        m_expiryTime - GameTime() <= static_cast<uint32_t>(FADE_OUT_TICKS))
        m_fadingOut = TRUE;
}

void CFloatMessage::Update()
{
    if (!m_placed && !Place())
        return;
    // Time spent waiting for a place does not count.
    if (!m_placed)
        ++m_expiryTime;
    if (m_kind != KIND_POINTER && GameTime() >= m_expiryTime) {
        m_finished = TRUE;
        return;
    }
    if (m_kind == KIND_POINTER) {
        const CGameArea* pArea = VisibleArea();
        if (pArea == nullptr || pArea->hoverObjectId != m_objectId) {
            m_finished = TRUE;
            return;
        }
    }
    // A text at a fixed point never moves and never fades.
    if (m_objectId == -1)
        return;
    CGameObject* pObject = ShareObject(m_objectId);
    if (pObject == nullptr)
        return;
    m_x = pObject->GetPos().x;
    if ((m_flags & FLAG_STACK) && m_placed) {
        m_y = pObject->GetPos().y - OBJECT_OFFSET - m_rise;
        ++m_rise;
    } else {
        m_y = pObject->GetPos().y - OBJECT_OFFSET;
    }
    StepFade();
    ReleaseObject(m_objectId);
}

// Lines of at most 250 pixels, broken after a space; a word that does not
// fit on a line of its own ends the breaking, and so does the tenth line.
void CFloatMessage::BreakLines()
{
    m_lineCount = 0;
    if (!HasFont())
        return;
    const int32_t length = m_text.GetLength();
    if (MeasureText() <= MAX_LINE_WIDTH) {
        m_lineLengths[0] = length;
        m_lineCount = 1;
        return;
    }
    for (int32_t start = 0; start < length;) {
        // The width of the n characters from start grows by one glyph at a
        // time (a string's width is the sum of its glyphs').
        int32_t n = 0;
        int32_t width = 0;
        BOOL splitsWord = FALSE;
        for (;;) {
            const int32_t glyph = GetStringWidth(m_text.Mid(start + n, 1), FALSE);
            if (glyph < 0)
                return;
            width += glyph;
            ++n;
            if (width < MAX_LINE_WIDTH) {
                if (start + n >= length)
                    break;
                continue;
            }
            if (width > MAX_LINE_WIDTH) {
                --n;
            } else if (start + n < length && m_text[start + n] != ' ') {
                splitsWord = TRUE;
            }
            break;
        }
        if (width > MAX_LINE_WIDTH || splitsWord)
            while (n > 0 && m_text[start + n - 1] != ' ')
                --n;
        // The line table holds ten lines: the rest of a longer text is not
        // shown.
        if (n == 0 || m_lineCount == MAX_LINES)
            return;
        m_lineLengths[m_lineCount++] = n;
        start += n;
    }
}

// The view of the visible area: V in area pixels, R on the screen.
void CFloatMessage::Render()
{
    if (m_finished)
        return;
    if (!m_pendingFontName.IsEmpty()) {
        SetResource(CResourceName(m_pendingFontName));
        BreakLines();
        m_pendingFontName.Empty();
    }
    if (!m_placed)
        return;
    if (m_colourPending) {
        SetColors(m_colour, RGB(0, 0, 0));
        m_colourPending = FALSE;
    }
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr || pArea->viewport.displayMode == nullptr)
        return;
    CVantorix& view = pArea->viewport;
    int32_t vx = 0, vy = 0;
    view.GetViewPosition(vx, vy);
    const RECT& R = view.viewRect;
    const RECT V = {vx, vy, vx + (R.right - R.left), vy + (R.bottom - R.top)};

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!view.displayMode->LockSurface(0, &desc, &R))
        return;
    const RECT clip = {0, 0, R.right - R.left, R.bottom - R.top};
    // Fading texts are drawn translucent at their fade level.
    const BOOL fading = (m_flags & (FLAG_FADE_IN | FLAG_FADE_OUT)) != 0;
    const DWORD translucent = CellFlagTranslucent;
    int32_t start = 0;
    for (int32_t i = 0; i < m_lineCount; ++i) {
        CString line = m_text.Mid(start, m_lineLengths[i]);
        start += m_lineLengths[i];
        line.TrimLeft();
        line.TrimRight();
        if (!HasFont())
            continue;
        if (m_lineWidths[i] == -1)
            m_lineWidths[i] = GetStringWidth(line, FALSE);
        const int32_t w = m_lineWidths[i];
        int32_t left = m_x - w / 2;
        const int32_t top = m_y - (m_lineCount - 1) * LINE_HEIGHT + LINE_HEIGHT * i;
        const RECT box = {left, top, left + w, top + (m_lineCount - i) * LINE_HEIGHT};
        if (!Overlap(box, V))
            break;
        if (m_kind == 0 || m_kind == 1) {
            if (box.left <= V.left)
                left = V.left;
            else if (box.right >= V.right)
                left = V.right - w;
        }
        DrawText(line, desc.lpSurface, desc.lPitch, left - vx, top - vy, clip, fading ? translucent : DWORD{0},
                 fading ? m_fadeLevel : -1, FALSE);
    }
    view.displayMode->UnlockSurface(0, desc.lpSurface);
}
