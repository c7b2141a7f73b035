// A floating text. Least bodies: construction and the setters keep their
// values; breaking into lines, placing, fading and drawing come with the
// floating-text code.
#include "creature/CFloatMessage.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

namespace {

uint32_t GameTime()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

} // namespace

CFloatMessage::CFloatMessage(const CString& sText, int32_t x, int32_t y, int32_t nObjectId, COLORREF rgbColour,
                             int32_t nFlags, int32_t nKind)
    : m_text(sText), m_x(x), m_y(y), m_objectId(nObjectId), m_colour(rgbColour), m_flags(nFlags), m_kind(nKind)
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

void CFloatMessage::SetFontName(const CString& sName)
{
    m_pendingFontName = sName;
}

void CFloatMessage::SetFlags(int32_t nFlags)
{
    m_flags = nFlags;
}

CString CFloatMessage::GetText() const
{
    return m_text;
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
// next draw.
void CFloatMessage::SetText(const CString& sText)
{
    m_text = sText;
    m_pendingFontName = DEFAULT_FONT;
    for (int32_t& width : m_lineWidths)
        width = -1;
    m_textWidth = -1;
    m_lineCount = 0;
}

// Least body of the per-tick step: the text is finished once the game time
// reaches its expiry. Placing, following and fading come with the
// floating-text code.
void CFloatMessage::Update()
{
    if (GameTime() >= m_expiryTime)
        m_finished = TRUE;
}

// Least body: drawing comes with the floating-text code.
void CFloatMessage::Render() {}
