/*
 * Moves the game clock and keeps the visible area's light in step with it. Ordinary ticks go from
 * Tick through ScheduleStep, which reacts to exact tick values. Jumps go from AddTime or
 * AdvanceToTimeOfDay through Skip to ApplyTimeOfDay, which tests ranges because a jump can pass
 * over those values. Both routes share ApplyTwilight and m_lightLevel, the last level recorded.
 * The formatting half leaves the clock alone and turns a time passed in into talk-table tokens
 * before fetching the text that uses them.
 */
#include "game/CTimerWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// Bit of the viewport's area-type flags: the area has day and night light.
constexpr uint16_t kDayNightArea = 0x400;
constexpr uint32_t kGameTicksPerSecond = 15;

// The visible area when it follows day and night, else null.
CGameArea* DayNightArea()
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr || (pArea->viewport.areaTypeFlags & kDayNightArea) == 0)
        return nullptr;
    return pArea;
}

BOOL IsSessionClient()
{
    // Without an active session this is false, so a single-player game moves its own clock.
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && !g_pDravek->m_network.IsHost();
}

uint8_t DawnLevel(uint32_t t)
{
    // Valid only inside the dawn window, where it rises from 0 to 255: t = 29250 gives 2250 * 256
    // / 4500 = 128, and the last tick, 31499, gives 255, so the cast loses nothing.
    return static_cast<uint8_t>(((t - CTimerWorld::kDawnStart) * 256) / CTimerWorld::kTicksPerHour);
}

uint8_t DuskLevel(uint32_t t)
{
    // Mirrors dawn, falling from 255 at 94500 to 0 at 98999; t = 96750 gives 255 - 128 = 127.
    return static_cast<uint8_t>(255 - ((t - CTimerWorld::kDuskStart) * 256) / CTimerWorld::kTicksPerHour);
}

} // namespace

void CTimerWorld::Tick(BYTE bForce)
{
    // Forcing overrides only the stopped state; a forced call on an odd application tick still
    // changes nothing.
    if (!m_running && !bForce)
        return;
    // Game time moves on every second application tick.
    if (g_pDravek != nullptr && (g_pDravek->m_tickCount.load() & 1) != 0)
        return;
    ++m_gameTime;
    ScheduleStep();
}

void CTimerWorld::ScheduleStep()
{
    CGameArea* pArea = DayNightArea();
    if (pArea == nullptr)
        return;
    const uint32_t t = m_gameTime % kTicksPerDay;
    // The equality tests rely on time arriving here one tick at a time; each event then fires once
    // a day.
    if (t == kDayStart) {
        pArea->SetDay();
        m_lightLevel = 255;
    } else if (t == kNightStart) {
        pArea->SetNight();
        m_lightLevel = 255;
    } else if (t == kPreDawnNotice) {
        pArea->OnDawn();
    } else if (t == kPreDuskNotice) {
        pArea->OnDusk();
    }
    // Does nothing at the four event ticks above, since they all lie outside the half-open
    // twilight windows.
    ApplyTwilight(pArea, t);
}

// The dawn or dusk level of a time of day, given to the area only when it
// differs from the last one given.
void CTimerWorld::ApplyTwilight(CGameArea* pArea, uint32_t t)
{
    if (t >= kDawnStart && t < kDayStart) {
        const uint8_t nLevel = DawnLevel(t);
        if (nLevel != m_lightLevel) {
            pArea->SetDawnLevel(nLevel, FALSE);
            m_lightLevel = nLevel;
        }
    } else if (t >= kDuskStart && t < kNightStart) {
        const uint8_t nLevel = DuskLevel(t);
        // Dusk opens at 255, the value daytime leaves in m_lightLevel, so in normal running the
        // first call comes 18 ticks in, when the level reaches 254.
        if (nLevel != m_lightLevel) {
            pArea->SetDuskLevel(nLevel, FALSE);
            m_lightLevel = nLevel;
        }
    }
}

void CTimerWorld::ApplyTimeOfDay()
{
    CGameArea* pArea = DayNightArea();
    if (pArea == nullptr)
        return;
    const uint32_t t = m_gameTime % kTicksPerDay;
    if (t >= kDayStart && t < kDuskStart) {
        pArea->SetDay();
        m_lightLevel = 255;
        // A skip may land past the notice tick itself, so the notice is given anywhere from 94050
        // up to dusk.
        if (t >= kPreDuskNotice)
            pArea->OnDusk();
    } else if (t >= kNightStart || t < kDawnStart) {
        // Night spans midnight, hence the "or" of its two ends.
        pArea->SetNight();
        m_lightLevel = 255;
        // The upper bound keeps the evening part of the night out: 100000 is also above
        // kPreDawnNotice.
        if (t >= kPreDawnNotice && t < kDawnStart)
            pArea->OnDawn();
    } else {
        ApplyTwilight(pArea, t);
    }
}

// Moves the clock on by a skip. A client asks the host for the jump and keeps
// its clock until the host's time comes back; otherwise the host tells the
// other machines (when asked to) and the world screen shows the skip.
void CTimerWorld::Skip(uint32_t nTicks, BYTE bNotify)
{
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    if (IsSessionClient()) {
        if (pLayer != nullptr)
            pLayer->RequestAdvanceTime(nTicks);
        // Returns before m_gameTime changes, whatever bNotify says.
        return;
    }
    m_gameTime += nTicks;
    if (bNotify && pLayer != nullptr)
        pLayer->SendGameTime(m_gameTime, 1);
    ApplyTimeOfDay();
    if (bNotify && WorldScreen() != nullptr)
        WorldScreen()->m_skipTicks = nTicks;
}

void CTimerWorld::AdvanceToTimeOfDay(uint32_t nTargetTime)
{
    const uint32_t nNow = m_gameTime % kTicksPerDay;
    // The unsigned difference may wrap, and adding a day wraps it back: from 99000 to 27000 the
    // step is 36000, eight hours.
    uint32_t nStep = nTargetTime - nNow;
    if (nTargetTime < nNow)
        nStep += kTicksPerDay;
    // A target equal to the current time gives a step of 0 and is ignored, not taken as a full
    // day.
    if (nStep <= kSmallestSkip)
        return;
    Skip(nStep, TRUE);
}

void CTimerWorld::AddTime(uint32_t nTicks, BYTE bNotify)
{
    if (nTicks <= kSmallestSkip)
        return;
    Skip(nTicks, bNotify);
}

void CTimerWorld::FormatTimeShort(uint32_t nTime, DWORD dwStrref, CString& sOut)
{
    FormatTime(nTime, dwStrref, sOut, FALSE);
}

void CTimerWorld::FormatTimeLong(uint32_t nTime, DWORD dwStrref, CString& sOut)
{
    FormatTime(nTime, dwStrref, sOut, TRUE);
}

void CTimerWorld::FormatTime(uint32_t nTime, DWORD dwStrref, CString& sOut, BOOL bLongUnits)
{
    if (Game() == nullptr)
        return;
    CRuleTables& cRules = Game()->m_ruleTables;
    CTalkTable& cTalk = g_pKelvorDravek->m_cTlkTable;
    auto fetch = [&cTalk](DWORD dwRef) {
        CTalkEntry cEntry;
        cTalk.Fetch(dwRef, cEntry);
        return cEntry.m_text;
    };
    auto number = [](const CString& sCell) { return static_cast<uint32_t>(atoi(sCell)); };

    // The calendar: months from row "0" until one of 0 days.
    CDWordArray cMonthDays;
    uint32_t nYearLength = 0;
    for (int nRow = 0;; ++nRow) {
        CString sRow;
        sRow.Format("%d", nRow);
        const uint32_t nDays = number(cRules.MONTHS.GetAtByName(CString("DAYS"), sRow));
        // atoi yields 0 for text that is not a number, so such a cell ends the calendar too.
        if (nDays == 0)
            break;
        cMonthDays.Add(nDays);
        nYearLength += nDays;
    }
    DK_ASSERT(cMonthDays.GetSize() > 0 && nYearLength != 0);
    // Guards the modulo and divisions by the year length below; sOut keeps its old text.
    if (nYearLength == 0)
        return;

    // The start offset shifts only the calendar tokens, which use h; the elapsed-time tokens use
    // nTime unshifted.
    const uint32_t h = nTime + number(cRules.YEARS.GetAtByName(CString("VALUE"), CString("STARTTIME"))) * kGameTicksPerSecond;
    const uint32_t d = h / kTicksPerDay;
    uint32_t nDay = d % nYearLength;
    INT_PTR nMonth = 0;
    // Ends inside the array because nDay is below the sum of all months. With months of 30, 1 and
    // 30 days, day 30 becomes day 0 of month index 1, shown as day 1 of month 2.
    while (nDay >= cMonthDays[nMonth]) {
        nDay -= cMonthDays[nMonth];
        ++nMonth;
        DK_ASSERT(nMonth < cMonthDays.GetSize());
    }
    // Short units make the minute tokens run 00 to 04, long units 00 to 59.
    const uint32_t nMinuteTicks = bLongUnits ? kLongMinuteTicks : kShortMinuteTicks;
    CMapStringToString& cTokens = cTalk.m_tokens;
    CString s;
    s.Format("%02d", static_cast<int>((h % kTicksPerHour) / nMinuteTicks));
    cTokens.SetAt("MINUTE", s);
    s.Format("%d", static_cast<int>((h % kTicksPerDay) / kTicksPerHour));
    cTokens.SetAt("HOUR", s);
    s.Format("%d", static_cast<int>(nDay + 1));
    cTokens.SetAt("DAY", s);
    s.Format("%d", static_cast<int>(nMonth + 1));
    cTokens.SetAt("MONTH", s);
    CString sMonthRow;
    sMonthRow.Format("%d", static_cast<int>(nMonth));
    s.Format("%d", static_cast<int>(h / kTicksPerDay / nYearLength +
                                    number(cRules.YEARS.GetAtByName(CString("VALUE"), CString("STARTYEAR")))));
    cTokens.SetAt("YEAR", s);
    cTokens.SetAt("MONTHNAME", fetch(number(cRules.MONTHS.GetAtByName(CString("NAME"), sMonthRow))));
    s.Format("%d", static_cast<int>(nTime / kTicksPerDay + 1));
    cTokens.SetAt("GAMEDAY", s);
    s.Format("%d", static_cast<int>(nTime / kTicksPerDay));
    cTokens.SetAt("GAMEDAYS", s);
    // A one-day month is treated as a special day with a date format of its own.
    const CString sFormatRow = cMonthDays[nMonth] == 1 ? CString("SPECIALDAYMONTHFORMAT") : CString("NORMALDAYMONTHFORMAT");
    cTokens.SetAt("DAYANDMONTH", fetch(number(cRules.YEARS.GetAtByName(CString("VALUE"), sFormatRow))));

    // The elapsed days and hours.
    const uint32_t nDays = nTime / kTicksPerDay;
    // For nTime = 121500 this gives 1 day and 3 hours, while GAMEDAY is 2 and HOURS_ELAPSED is 27.
    const uint32_t nHour = (nTime % kTicksPerDay) / kTicksPerHour;
    CString sDuration;
    CString sDurationNoAnd;
    if (nDays > 1)
        sDuration = sDurationNoAnd = fetch(8200);
    else if (nDays == 1)
        sDuration = sDurationNoAnd = fetch(19310);
    if (nDays != 0) {
        // The joining text goes only into DURATION; under one day both strings hold just the
        // hours.
        sDuration += CString(" ") + fetch(19311) + CString(" ");
        sDurationNoAnd += CString(" ");
    }
    // Zero hours takes the same text as several.
    const CString sHours = fetch(nHour == 1 ? 19312 : 19313);
    sDuration += sHours;
    sDurationNoAnd += sHours;
    cTokens.SetAt("DURATION", sDuration);
    cTokens.SetAt("DURATIONNOAND", sDurationNoAnd);
    s.Format("%02d", static_cast<int>((nTime % kTicksPerHour) / nMinuteTicks));
    cTokens.SetAt("MINUTES_ELAPSED", s);
    s.Format("%d", static_cast<int>(nTime / kTicksPerHour));
    cTokens.SetAt("HOURS_ELAPSED", s);

    // Must stay last, as the text is fetched with the tokens set above.
    sOut = fetch(dwStrref);
}

// Stops the clock and steps it back one tick; the state byte goes to 255.
void CTimerWorld::Stop()
{
    m_running = 0;
    --m_gameTime;
    // Forgets the level last given, so a later twilight step passes its level on again unless that
    // is itself 255.
    m_lightLevel = 255;
}
