// The rest on the demo road: the world screen's rest button (control 9 of
// the menu panel) asks "Rest until healed?" in the two-button box, and R
// answers it as the box's Rest button does. Eight game hours pass, the
// party is healed (the protagonist fully, the others by ten points) and play
// goes on in the world screen. The question is seen holding 30 ticks on,
// its text read in its font's glyphs, and captured ("NN-rest-question").
//
// The rest brings the first dream: the chapter is 1 and no dream has been
// seen, so the chapter's own dream comes one rest in three; the dice are
// seeded just before the answer (kDreamSeed), and their draw picks it. The
// dream is walked through as a player sees it (WalkThroughDream): its panel
// shows its own picture, its
// title, Done and the word painted on Replay are read in their glyphs, the
// text scrolls into the view and is read there, and the scrolled frame is
// what a whole redraw of the screen draws, so that the moving text leaves no
// trace behind; it is captured ("NN-dream") and a click on Done ends it.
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

#include "crt/Crt.h"

#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/FontRasteriser.h"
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
// The dice's seed for the rest: its draw picks the chapter's own dream.
constexpr unsigned int kDreamSeed = 1;

inline int32_t HitPoints(CGameSprite& creature)
{
    return platform::ReadLE16s(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
}

inline int32_t MaxHitPoints(CGameSprite& creature)
{
    return creature.GetDerivedStats().m_maxHitPoints;
}

// The dream's text has scrolled far enough when this many lines have gone
// by: its first lines then stand in the upper half of the view, the gaps and
// lines below them in the lower half. The line time is at least 833 ms, 25
// ticks; the bound leaves room for that.
constexpr int kDreamLinesScrolled = 16;
constexpr int kMostDreamTicks = 30 * (kDreamLinesScrolled + 4);

// The pixels of a rectangle in which two frames differ.
inline long DifferentPixels(const testhooks::Frame& a, const testhooks::Frame& b, const RECT& rect)
{
    if (a.width != b.width || a.height != b.height)
        return long(rect.right - rect.left) * long(rect.bottom - rect.top);
    long differ = 0;
    for (int32_t y = std::max<int32_t>(rect.top, 0); y < std::min<int32_t>(rect.bottom, a.height); ++y)
        for (int32_t x = std::max<int32_t>(rect.left, 0); x < std::min<int32_t>(rect.right, a.width); ++x) {
            const size_t at = size_t(y) * size_t(a.width) + size_t(x);
            if ((a.pixels[at] & 0xFFFFFF) != (b.pixels[at] & 0xFFFFFF))
                ++differ;
        }
    return differ;
}

// The first visible line of a text area that holds text, or "".
inline std::string FirstShownLine(CUIControlTextArea& area)
{
    POSITION pos = area.m_pLines != nullptr ? area.m_posTopLine : nullptr;
    for (int16_t n = 0; pos != nullptr && n < area.GetVisibleLines(); ++n) {
        const std::string line = TrimmedLine(static_cast<LPCSTR>(area.m_pLines->GetNext(pos)->m_sText));
        if (!line.empty())
            return line;
    }
    return "";
}

} // namespace roadrest

// The dream on the chapter screen, from its first frame to Done; "" or what
// went wrong.
inline std::string WalkThroughDream(Road& road)
{
    using namespace roadrest;
    CVtxScreenChapter* pChapter = road.App().m_pScreenChapter;
    if (pChapter == nullptr || road.Current() != pChapter)
        return "the chapter screen is not current";
    const uint32_t panel = fixtures::kChapterDreamPanel + 1;
    if (pChapter->m_pCurrentPanel == nullptr || pChapter->m_pCurrentPanel->m_nID != panel)
        return "the dream is not on its panel " + std::to_string(panel);
    CUIManager& manager = pChapter->m_manager;

    // The screen whole on its own picture, its title and buttons worded.
    if (std::string error = ScreenHolds(road, manager, {panel}, "dream"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, manager, {panel}, "dream"); !error.empty())
        return error;
    if (std::string error = TextLegible(manager, panel, fixtures::kChapterTitle,
                                        fixtures::ChapterTexts().at(fixtures::kChapterDreamTitle), "dream's title");
        !error.empty())
        return error;
    if (std::string error = PaintedLabelLegible(road, manager, panel, fixtures::kChapterReplay, "Replay",
                                                fixtures::Typeface::SansBold,
                                                fixtures::DemoScreens::ButtonFontSize, "dream");
        !error.empty())
        return error;

    // The text scrolls up into the view and is read there.
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pChapter->m_pCurrentPanel->GetControl(fixtures::kChapterText));
    if (pArea == nullptr)
        return "the dream's panel has no text area";
    road.TickUntil([&] { return pChapter->m_scrolledLines > kDreamLinesScrolled; }, kMostDreamTicks);
    if (pChapter->m_scrolledLines <= kDreamLinesScrolled)
        return "the dream's text scrolled " + std::to_string(pChapter->m_scrolledLines - 1) + " lines in " +
               std::to_string(kMostDreamTicks) + " ticks";
    const std::string line = FirstShownLine(*pArea);
    if (line.empty())
        return "the dream's text is not in the view after " + std::to_string(kDreamLinesScrolled) + " lines";
    if (std::string error = TextLegible(manager, panel, fixtures::kChapterText, line, "dream's text"); !error.empty())
        return error;
    road.NoteLegible("dream: \"" + line + "\"");

    // What the scrolled frame shows is what a whole redraw of the screen
    // draws: the text has left nothing where it was drawn before.
    RECT screen{0, 0, ScreenWidth, ScreenHeight};
    const testhooks::Frame scrolled = testhooks::CapturedFrame();
    road.CaptureDrawn("dream", screen);
    manager.InvalidateAll();
    road.App().m_frameDue.store(1);
    if (!road.App().DrawDueFrame())
        return "the chapter screen could not be drawn again";
    const long traces = DifferentPixels(scrolled, testhooks::CapturedFrame(), screen);
    if (traces != 0)
        return "the scrolled dream leaves " + std::to_string(traces) +
               " pixels that a whole redraw of the screen does not draw";

    // Done ends it, as a player ends it.
    if (!road.ClickControl(manager, panel, fixtures::kChapterDone))
        return "the dream's panel has no Done button";
    road.TickUntil([&] { return road.Current() != pChapter; }, Road::kMostSwitchTicks);
    if (road.Current() == pChapter)
        return "a click on Done did not end the dream";
    return "";
}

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

    // R answers as the Rest button; the dream comes, and is walked through.
    // The dice are seeded afresh just before, so that the rest's draw does
    // not hang on every draw the road made before it.
    crt::srand(kDreamSeed);
    road.PressKey('R');
    CEngineScreen* pChapter = road.App().m_pScreenChapter;
    if (pChapter == nullptr || !road.TickUntil([&] { return road.Current() == pChapter; }, kMostRestTicks))
        return "the rest brought no dream";
    if (std::string error = WalkThroughDream(road); !error.empty())
        return error;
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
    bool back = false;
    for (int t = 0; t < kMostRestTicks && !back; ++t) {
        back = road.Current() == pWorld && healed();
        if (!back)
            road.Tick();
    }
    if (road.Current() != pWorld)
        return "the dream did not end in the world screen";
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
