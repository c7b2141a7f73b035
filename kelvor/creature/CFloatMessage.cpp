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
