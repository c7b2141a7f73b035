// The rest on the demo road: the world screen's rest button (control 9 of
// the menu panel) asks "Rest until healed?" in the two-button box, and R
// answers it as the box's Rest button does. Eight game hours pass, the
// party is healed (the protagonist fully, the others by ten points) and play
// goes on in the world screen. The question is seen holding 30 ticks on,
// its text read in its font's glyphs, and captured ("NN-rest-question"). When the rest brings a dream, it shows on the
// chapter screen and Enter ends it, as a player ends it.
//
// The button answers with a one-button notice instead while the area may
// not be rested in: with a hostile creature alive and in the party's sight
// (the bandit until it is dead, 34600), and for a while as long as a spell
// visual or a casting glow plays in the area (34601: the sage's ward just
// after the area is entered, or the party's own spell). A player closes the
// notice with Enter and tries again a little later; the step does the same,
// at most kMostTries times, kRetryTicks apart.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSight.h"

#include "menuscreens/VtxScreenChapter.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include "fixtures/WorldLayoutWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace playthrough {

namespace roadrest {

// The menu panel's rest button.
constexpr uint32_t kRestButton = 9;
// The question and its answer's text, and the feedback's time.
constexpr DWORD kRestQuestion = 4241;
constexpr DWORD kRestAnswer = 4242;
constexpr uint32_t kRestTicks = 36000;   // eight game hours
// Every stop of the clock (the question's box, the world screen's
// reactivation after the rest) takes one game tick back.
constexpr uint32_t kClockStopSlack = 4;
// A member other than the protagonist is healed by this much.
constexpr int32_t kMemberHeal = 10;
// Refusals are tried again this often, this many ticks apart: long enough
// for the demo's glows and spell visuals to have played.
constexpr int kMostTries = 10;
constexpr int kRetryTicks = 150;
// The healing and the dream follow the answer within this many ticks.
constexpr int kMostRestTicks = 300;

inline int32_t HitPoints(CGameSprite& creature)
{
    return platform::ReadLE16s(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
}

inline int32_t MaxHitPoints(CGameSprite& creature)
{
    return creature.GetDerivedStats().m_maxHitPoints;
}

} // namespace roadrest

// Step 6, first half: the party rests in the world screen.
inline std::string Rest(Road& road)
{
    using namespace roadrest;
    CZvVtxScreenWorld* pWorld = &road.World();
    if (road.Current() != pWorld)
        return "the world screen is not current";
    if (pWorld->m_popupPanelId != CZvVtxScreenWorld::PanelNone)
        return "a pop-up (" + std::to_string(pWorld->m_popupPanelId) + ") is open on the world screen";

    // The rest button until the question comes; each refusal closed.
    DWORD lastRefusal = 0;
    for (int tries = 0;; ++tries) {
        if (!road.ClickControl(pWorld->m_manager, fixtures::kWorldMenuPanel, kRestButton))
            return "the world screen has no rest button";
        road.TickUntil([&] { return pWorld->m_popupPanelId != CZvVtxScreenWorld::PanelNone; }, Road::kMostSwitchTicks);
        if (pWorld->m_popupPanelId == CZvVtxScreenWorld::PanelMessageBox2 &&
            pWorld->m_partySelect.m_messageText == kRestQuestion)
            break;
        if (pWorld->m_popupPanelId != CZvVtxScreenWorld::PanelMessageBox1)
            return "the rest button opened neither the question nor a notice (pop-up " +
                   std::to_string(pWorld->m_popupPanelId) + ")";
        lastRefusal = pWorld->m_partySelect.m_messageText;
        road.PressKey(VK_RETURN);
        if (pWorld->m_popupPanelId != CZvVtxScreenWorld::PanelNone)
            return "Enter did not close the refusal " + std::to_string(lastRefusal);
        if (tries + 1 == kMostTries)
            return "resting was refused " + std::to_string(kMostTries) + " times, last with " +
                   std::to_string(lastRefusal);
        road.Tick(kRetryTicks);
    }
    RECT box{};
    if (!Road::PanelRect(pWorld->m_manager, fixtures::kMessageBox2Panel, box))
        return "the question's box has no panel";
    road.Tick();
    if (!Road::Drawn(box))
        return "the rest question is not drawn";
    if (std::string error = WorldPopupHolds(road, fixtures::kMessageBox2Panel, "rest question"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pWorld->m_manager, {fixtures::kMessageBox2Panel}, "rest question");
        !error.empty())
        return error;
    road.CaptureDrawn("rest-question", box);
    if (pWorld->GetMessageBoxButton(0) != kRestAnswer)
        return "the question's first button is not Rest";

    CVtxGame& game = road.Game();
    const uint32_t before = game.m_clock.m_gameTime;
    std::vector<int32_t> hitPoints;
    for (int n = 0; n < game.m_partyCount; ++n)
        hitPoints.push_back(road.Member(n) != nullptr ? HitPoints(*road.Member(n)) : 0);

    // R answers as the Rest button; a dream, if one comes, is ended by Enter.
    road.PressKey('R');
    CEngineScreen* pChapter = road.App().m_pScreenChapter;
    const auto healed = [&] {
        for (int n = 0; n < game.m_partyCount; ++n) {
            CGameSprite* pMember = road.Member(n);
            if (pMember == nullptr)
                return false;
            const bool protagonist = pMember->GetId() == game.m_fixedCharacterSlots[0];
            const int32_t want = protagonist ? MaxHitPoints(*pMember)
                                             : std::min(hitPoints[size_t(n)] + kMemberHeal, MaxHitPoints(*pMember));
            if (HitPoints(*pMember) < want)
                return false;
        }
        return true;
    };
    bool dreamt = false;
    bool back = false;
    for (int t = 0; t < kMostRestTicks && !back; ++t) {
        if (pChapter != nullptr && road.Current() == pChapter) {
            dreamt = true;
            road.Tick(Road::kMostSwitchTicks);
            road.PressKey(VK_RETURN);
        }
        back = road.Current() == pWorld && healed();
        if (!back)
            road.Tick();
    }
    if (road.Current() != pWorld)
        return std::string(dreamt ? "the dream did not end" : "the rest did not come back") +
               " to the world screen";
    if (!back) {
        CGameSprite* pHero = road.Member();
        return "the party was not healed: the protagonist has " +
               std::to_string(pHero != nullptr ? HitPoints(*pHero) : 0) + " of " +
               std::to_string(pHero != nullptr ? MaxHitPoints(*pHero) : 0) + " hit points";
    }

    // Play goes on where it was, eight hours later.
    road.Tick(2);
    const uint32_t now = game.m_clock.m_gameTime;
    if (now + kClockStopSlack < before + kRestTicks)
        return "the rest passed " + std::to_string(now - before) + " game ticks, not eight hours (" +
               std::to_string(kRestTicks) + ")";
    if (pWorld->m_popupPanelId != CZvVtxScreenWorld::PanelNone)
        return "a pop-up (" + std::to_string(pWorld->m_popupPanelId) + ") is open after the rest";
    if (!pWorld->IsPlayInputAllowed())
        return "the world screen takes no play input after the rest";
    if (game.m_clock.m_running == 0)
        return "the clock stands after the rest";
    if (!Road::Drawn(road.ViewRect()))
        return "the area's view is not drawn after the rest";
    return "";
}

} // namespace playthrough
