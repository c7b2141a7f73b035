// The creature's per-tick update: first placement, expiry and schedule, the
// AI pass, removal, the pointer highlight and markers, the infravision
// count, the hit flash, the party's sight check, the toss, turning towards
// the desired direction and the scripted orbit or straight move.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "screen/CGameScreen.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int16_t kSequenceReady = 8;

// A day is 108000 ticks; night runs from 99000 to 27000 of the next day.
constexpr uint32_t kTicksPerDay = 108000;
constexpr uint32_t kNightEnd = 27000;
constexpr uint32_t kNightStart = 99000;

constexpr uint16_t kAreaDayNight = 0x400;      // area type flag: day and night light
constexpr uint32_t kStateSleeping = 0x1;
constexpr uint32_t kStateInfravision = 0x20000;
constexpr uint32_t kWhite = 0xFFFFFF;

constexpr int16_t kPortraitFlashStep = 5;

// The hit pulse over 20 ticks: black to red with a little green and blue,
// up to pale red, back down and to black. Green always equals blue.
uint32_t HitPulseColor(uint32_t v)
{
    int32_t red = 255;
    int32_t green = 0;
    if (v < 5) {
        red = static_cast<int32_t>(v) * 255 / 5;
        green = static_cast<int32_t>(v) * 30 / 5;
    } else if (v < 10) {
        green = (static_cast<int32_t>(v) - 5) * 225 / 5 + 30;
    } else if (v < 15) {
        green = 255 - (static_cast<int32_t>(v) - 10) * 225 / 5;
    } else {
        red = 255 - (static_cast<int32_t>(v) - 15) * 255 / 5;
        green = 30 - (static_cast<int32_t>(v) - 15) * 30 / 5;
    }
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(green) << 16;
}

// Action-button modes during which the buttons are not given back.
bool KeepsButtonMode(int32_t nMode)
{
    return nMode == 101 || nMode == 102 || nMode == 104 || nMode == 3 || nMode == 4 || nMode == 5;
}

COLORREF DisplayTint()
{
    CDisplayMode* pMode = CurrentDisplayMode();
    return pMode != nullptr ? pMode->m_tintColor : kWhite;
}

} // namespace

void CGameSprite::Update()
{
    DK_ASSERT_MSG(m_animation.m_animationType != nullptr, "creature without animation type");
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (m_placed != 1) {
        JumpToPoint(m_pos.x, m_pos.y, TRUE);
        m_placed = 1;
    }
    const BOOL bRunning = pGame->m_clock.m_running != 0;
    if (bRunning && !UpdateWhileClockRuns())
        return;
    if (m_reducedPhase != 0)
        return;
    AIUpdate();
    if (m_talkTicks > 0)
        --m_talkTicks;
    // A failed hide may be tried again (its button shows) once this runs out.
    if (m_hideRetryTicks > 0)
        --m_hideRetryTicks;
    if (m_removePending) {
        if (m_selected) {
            Unselect();
            pGame->UpdateActionBarForSelection();
        }
        // A creature outside the party is deleted here: touch nothing after.
        RemoveFromArea();
        return;
    }
    if (m_pArea == nullptr)
        return;
    UpdateHover();
    m_marker.Update(this);
    if (IsControllable(0) && (m_selected || m_hovered) && m_target.m_point.x != -1)
        m_targetMarker.Update(this);
    UpdateInfravisionCount();
    if (!bRunning && m_pArea == pGame->GetVisibleArea()) {
        UpdatePaused();
        return;
    }
    UpdateFull();
}

// The countdowns, expiry and schedule steps of a running clock; FALSE when
// the creature has left its area (and may be deleted).
BOOL CGameSprite::UpdateWhileClockRuns()
{
    CVtxGame* pGame = Game();
    if (m_buttonRestoreTicks > 0) {
        --m_buttonRestoreTicks;
        CEngineScreen* pCurrent = g_pKelvorDravek->GetCurrentScreen();
        CGameScreen* pScreen = dynamic_cast<CGameScreen*>(pCurrent);
        const int16_t nIndex = pGame->GetCharacterIndex(GetId());
        if (pScreen != nullptr && nIndex != -1 && pScreen->GetSelectedMember() == nIndex &&
            !KeepsButtonMode(pGame->m_actionButtons.m_mode))
            pGame->m_actionButtons.RestorePreviousMode();
    }
    if (m_attackCryDelay > 0)
        --m_attackCryDelay;
    if (m_expiryTime < pGame->m_clock.m_gameTime && (!m_scheduleActive || m_visibleCountdown < 1)) {
        RemoveFromArea();
        return FALSE;
    }
    UpdateSchedule();
    return TRUE;
}

// The portrait of a creature under the pointer is redrawn on every tick,
// and once more when the pointer leaves it.
void CGameSprite::UpdateHover()
{
    CVtxGame* pGame = Game();
    const int16_t nIndex = pGame->GetCharacterIndex(GetId());
    if (m_pArea->hoverObjectId == GetId()) {
        m_hovered = TRUE;
        pGame->InvalidatePortrait(nIndex, 1);
    } else if (m_hovered) {
        m_hovered = FALSE;
        pGame->InvalidatePortrait(nIndex, 1);
    }
}

// Steps 12 to 19 of the tick: hit flash, sight check, overlays, the toss,
// and in the visible area turning and the sequence step.
void CGameSprite::UpdateFull()
{
    CVtxGame* pGame = Game();
    if (m_portraitFlash > 0) {
        m_portraitFlash = static_cast<int16_t>(std::max(0, m_portraitFlash - kPortraitFlashStep));
        pGame->InvalidatePortrait(pGame->GetCharacterIndex(GetId()), 1);
    }
    if (m_hitPulseTicks > 0) {
        m_hitPulseColor = HitPulseColor(g_pDravek->m_tickCount.load() % 20);
        --m_hitPulseTicks;
    }
    // The sight check casts lines to every party member: each creature takes
    // its turn one tick in 8 (in 16 when it updates every fourth tick),
    // staggered by id, or at once when the party in the area changes.
    if (IsPresentBySchedule()) {
        const uint32_t time = pGame->m_clock.m_gameTime;
        const uint32_t id = static_cast<uint32_t>(GetId());
        const bool bTurn = m_updateMask == 3 ? ((time >> 1) & 7) == ((id / 2) & 7) : (time & 7) == (id & 7);
        if (bTurn || m_pArea->partyCount != m_lastAreaPartyCount)
            CheckSeenByParty();
    }
    m_lastAreaPartyCount = m_pArea->partyCount;
    if (m_visibleCountdown > 0)
        --m_visibleCountdown;
    UpdateOverlays();
    if (!m_animationRunning)
        return;
    UpdateToss();
    if (IsPresentBySchedule() && m_pArea == pGame->GetVisibleArea()) {
        UpdateTurn();
        StepSequence();
    }
}

// The game is paused and the creature is in the visible area: a changed
// party still gets its sight check, and a few sequences play on.
void CGameSprite::UpdatePaused()
{
    if (IsPresentBySchedule() && m_pArea->partyCount != m_lastAreaPartyCount)
        CheckSeenByParty();
    m_lastAreaPartyCount = m_pArea->partyCount;
    StepSequencePaused();
}

// A tossed creature rises and falls a pixel a tick slower each tick, and
// bounces while it has bounces left.
void CGameSprite::UpdateToss()
{
    if (m_height >= 0)
        return;
    m_height -= m_tossSpeed;
    --m_tossSpeed;
    if (m_height < 0)
        return;
    m_height = 0;
    if (m_tossBounces > 0) {
        m_height = -1;
        m_tossSpeed = m_tossBounces * GetRandomInRange(3, 0) + m_tossBounces;
        --m_tossBounces;
    } else {
        m_animationRunning = FALSE;
    }
}

// A selected party member that sees in the dark counts in its area while
// it stands on a dark spot at night; the render reads the count.
void CGameSprite::UpdateInfravisionCount()
{
    const BOOL bCounted = SeesInDarkHere();
    if (bCounted && m_infravisionCounted == 0) {
        m_infravisionCounted = 1;
        ++m_pArea->darkCreatureCount;
    } else if (!bCounted && m_infravisionCounted == 1) {
        m_infravisionCounted = 0;
        --m_pArea->darkCreatureCount;
    }
}

BOOL CGameSprite::SeesInDarkHere()
{
    CVtxGame* pGame = Game();
    const BOOL bDayNight = (m_pArea->viewport.areaTypeFlags & kAreaDayNight) != 0;
    const uint32_t timeOfDay = pGame->m_clock.m_gameTime % kTicksPerDay;
    const uint32_t stateFlags = m_derivedStats.m_stateFlags;
    const uint8_t race = m_typeAI.m_race;
    if (!bDayNight || (timeOfDay >= kNightEnd && timeOfDay < kNightStart) || !m_selected ||
        pGame->GetCharacterIndex(GetId()) == -1)
        return FALSE;
    if (pGame->m_options.m_infravision == 0 && pGame->selectionGroup.GetCount() != 1)
        return FALSE;
    if ((stateFlags & kStateSleeping) != 0)
        return FALSE;
    if (race != 2 && race != 3 && race != 4 && race != 6 && (stateFlags & kStateInfravision) == 0)
        return FALSE;
    const POINT spot = {m_pos.x, m_pos.y + m_pArea->GetHeightOffset(m_pos, m_listType) + m_height};
    const COLORREF light = m_pArea->GetLightColor(spot, m_listType);
    return IsDarkLight(light, bDayNight ? DisplayTint() : kWhite);
}

// Two directions a tick the short way round; a half turn pauses first and
// then makes up for it with an extra double step.
void CGameSprite::UpdateTurn()
{
    if (m_direction == m_desiredDirection)
        return;
    if (m_turnPause > 0) {
        m_turnPause = static_cast<int16_t>(m_turnPause - 2);
        if (m_turnPause < 2)
            m_direction = static_cast<int16_t>((m_direction + 16 + 2 * m_turnStep) % 16);
    }
    m_direction = static_cast<int16_t>((m_direction + 16 + m_turnStep) % 16);
    if (m_direction != m_desiredDirection)
        m_direction = static_cast<int16_t>((m_direction + 16 + m_turnStep) % 16);
    m_animation.SetDirection(m_direction);
    // The turning sound is the sequence switch's sound under the same rules;
    // a code that is never current passes the switch's own test.
    constexpr int16_t kNoSequence = -2;
    PlaySequenceSound(kNoSequence);
}

void CGameSprite::StepOrbitMove()
{
    if (m_orbitStepsDone >= m_orbitStepCount)
        return;
    const double s = m_orbitStepsDone + 1 <= m_orbitStepCount ? m_orbitStepsDone + 1 : m_orbitStepCount;
    const double radius = m_orbitRadius;
    if (m_orbitSense != 0) {
        const double angle = m_orbitSense * s * m_animation.GetMoveScale() / radius + m_orbitStartAngle;
        m_pos.x = m_motionAnchor.x + static_cast<int32_t>(std::cos(angle) * radius);
        m_pos.y = m_motionAnchor.y - static_cast<int32_t>(std::sin(angle) * radius * 3 / 4);
        const int16_t d = GetDirectionTo(m_motionAnchor);
        TurnTo(static_cast<int16_t>(m_orbitSense == 1 ? (d + 4) % 16 : (d + 12) % 16));
    } else {
        const double along = s * radius / m_orbitStepCount;
        switch (m_direction) {
        case 0: m_pos.y = m_motionAnchor.y + static_cast<int32_t>(along * 3 / 4); break;
        case 4: m_pos.x = m_motionAnchor.x - static_cast<int32_t>(along); break;
        case 8: m_pos.y = m_motionAnchor.y - static_cast<int32_t>(along * 3 / 4); break;
        case 12: m_pos.x = m_motionAnchor.x + static_cast<int32_t>(along); break;
        default: DK_ASSERT_MSG(false, "straight scripted move in a diagonal facing"); break;
        }
    }
    m_orbitStepsDone += 1;
    if (m_orbitStepsDone + 1 >= m_orbitStepCount)
        SetSequence(kSequenceReady);
}
