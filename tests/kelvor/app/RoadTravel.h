// The road's journey to the second demo area and back, made as a player
// makes it: the protagonist selected by its portrait, the view scrolled with
// the arrow keys until the first area's travel region "ToWest" (its west
// edge) shows, a click on the region walks the party there and takes it into
// "AR0200" at that area's entrance "FromEast"; there a click on the region
// "ToEast" brings it back to "AR0100" at the entrance "FromWest". A journey
// through a region costs no game time of its own: the clock runs on through
// the walk and the change of area, and jumps neither forward nor back.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/CWorldMap.h"
#include "game/CItem.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "win32/Input.h"

#include "fixtures/DemoAreaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace playthrough {

namespace roadtravel {

// Ticks enough for a walk across the demo area and the change of area.
constexpr int kMostJourneyTicks = 3000;
// Ticks enough for a held arrow key to scroll the view from one side of the
// demo area to the other.
constexpr int kMostScrollTicks = 300;
// How far from its entrance a member may be placed (the formation's cells
// around it).
constexpr int32_t kNearEntranceX = 48;
constexpr int32_t kNearEntranceY = 36;

// What a player would find again in an area left and entered anew: each
// creature but the party's (by script name, alive or dead), each container
// with its items and counts, its lock and trap, and each door, open or
// closed, and the area's variables with their values. Positions are left
// out: creatures wander. The area's objects get
// new ids when it is read back from the image saved as the party left.
inline std::multiset<std::string> AreaContents(Road& road, CGameArea& area)
{
    std::multiset<std::string> contents;
    CVtxGame& game = road.Game();
    for (int32_t id : Road::ObjectIds(area)) {
        CGameObject* pObject = road.Object(id);
        if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject)) {
            if (game.GetCharacterIndex(id) == -1)
                contents.insert(std::string("creature ") + pCreature->GetScriptName() +
                                (pCreature->IsAlive() ? " alive" : " dead"));
        } else if (auto* pContainer = dynamic_cast<CGameContainer*>(pObject)) {
            std::string entry = std::string("container ") + pContainer->GetScriptName() + " lock " +
                                std::to_string(pContainer->m_flags & CGameContainer::FLAG_LOCKED) + " trap " +
                                std::to_string(pContainer->m_trapped);
            for (int16_t slot = 0; slot < pContainer->GetItemCount(); ++slot)
                if (CItem* pItem = pContainer->GetItem(slot))
                    entry += " " + NameOf(pItem->m_resRef) + "x" + std::to_string(pItem->GetUsageCount(0));
            contents.insert(entry);
        } else if (auto* pDoor = dynamic_cast<CGameDoor*>(pObject)) {
            contents.insert(std::string("door ") + pDoor->GetScriptName() + (pDoor->IsOpen() ? " open" : " closed") +
                            (pDoor->IsLocked() ? " locked" : ""));
        }
    }
    CGameVariable* pVariables = nullptr;
    uint16_t count = 0;
    area.variables.Marshal(pVariables, count);
    for (uint16_t n = 0; n < count; ++n)
        contents.insert("variable " + std::string(pVariables[n].m_name, strnlen(pVariables[n].m_name,
                                                                               CGameVariable::NameLength)) +
                        " " + std::to_string(pVariables[n].m_intValue));
    delete[] pVariables;
    return contents;
}

// An area point brought into the view as a player does: the arrow key
// towards it held, across and then up or down, until the point lies in the
// view clear of its edges; "" or what went wrong.
inline std::string ScrollUntilShown(Road& road, POINT areaPoint)
{
    CGameArea* pArea = road.Visible();
    const RECT view = pArea->viewport.viewRect;
    const auto shown = [&] { return PtInRect(&view, road.OnScreen(areaPoint.x, areaPoint.y)); };
    for (int axis = 0; axis < 2 && !shown(); ++axis) {
        const POINT at = road.OnScreen(areaPoint.x, areaPoint.y);
        const int32_t coordinate = axis == 0 ? at.x : at.y;
        const int32_t low = axis == 0 ? view.left : view.top;
        const int32_t high = axis == 0 ? view.right : view.bottom;
        if (coordinate >= low && coordinate < high)
            continue;
        const int key = axis == 0 ? (coordinate < low ? VK_LEFT : VK_RIGHT) : (coordinate < low ? VK_UP : VK_DOWN);
        testhooks::InjectKey(key, true);
        road.TickUntil(
            [&] {
                const POINT now = road.OnScreen(areaPoint.x, areaPoint.y);
                const int32_t c = axis == 0 ? now.x : now.y;
                return c >= low + 16 && c < high - 16;
            },
            kMostScrollTicks);
        testhooks::InjectKey(key, false);
        road.Tick();
    }
    if (!shown())
        return "the arrow keys did not bring area point " + At(areaPoint) + " into the view";
    return "";
}

// The party's first member selected by a click on its portrait (where the
// other steps click its body).
inline std::string SelectByPortrait(Road& road)
{
    CGameSprite* pMember = road.Member();
    if (pMember == nullptr)
        return "no party member";
    if (!pMember->m_selected &&
        !road.ClickControl(road.World().m_manager, fixtures::kWorldPortraitPanel, 0))
        return "the world screen has no first portrait";
    if (!road.Member()->m_selected)
        return "a click on the first portrait did not select the protagonist";
    return "";
}

// The state after one journey: the visible area, every member in it near the
// entrance and facing its way, the view showing the first, the world map's
// current area, and the clock, which ran on through the journey (on every
// second tick) without a jump.
inline std::string CheckArrival(Road& road, const char* area, const char* entrance, int32_t x, int32_t y,
                                uint32_t timeBefore, uint64_t ticksBefore)
{
    const std::string where = std::string(" in ") + area;
    CGameArea* pVisible = road.Visible();
    if (pVisible == nullptr || !(pVisible->resourceName == CResourceName(area)))
        return std::string("the party did not arrive") + where + " (visible: " +
               (pVisible != nullptr ? NameOf(pVisible->resourceName) : "none") + ")";
    POINT at = {0, 0};
    int16_t facing = 0;
    if (!pVisible->GetEntrance(entrance, at, facing) || at.x != x || at.y != y)
        return std::string("the area has no entrance ") + entrance + " at " + std::to_string(x) + "," +
               std::to_string(y) + where;
    CVtxGame& game = road.Game();
    for (int n = 0; n < game.m_partyCount; ++n) {
        CGameSprite* pMember = road.Member(n);
        if (pMember == nullptr || pMember->m_pArea != pVisible)
            return "party member " + std::to_string(n) + " is not" + where;
        const POINT pos = pMember->GetPos();
        if (std::abs(pos.x - x) > kNearEntranceX || std::abs(pos.y - y) > kNearEntranceY)
            return "party member " + std::to_string(n) + " stands at " + At(pos) + ", not at the entrance " +
                   entrance + where;
        if (pMember->m_direction != (facing & 0xF))
            return "party member " + std::to_string(n) + " faces " + std::to_string(pMember->m_direction) +
                   ", not the entrance's " + std::to_string(facing) + where;
    }
    const POINT first = road.Member()->GetPos();
    const RECT view = road.ViewRect();
    if (!PtInRect(&view, road.OnScreen(first.x, first.y)))
        return "the view does not show the protagonist" + where;
    if (!(game.m_worldMapPosition.m_currentArea == CResourceName(area)))
        return "the world map does not place the party" + where;
    const uint32_t moved = game.m_clock.m_gameTime - timeBefore;
    const uint64_t most = (road.Ticks() - ticksBefore) / 2 + 1;
    if (game.m_clock.m_gameTime <= timeBefore || moved > most)
        return "the game time moved by " + std::to_string(int64_t(game.m_clock.m_gameTime) - int64_t(timeBefore)) +
               " ticks over a journey of " + std::to_string(road.Ticks() - ticksBefore) + " frames" + where;
    return "";
}

// One journey: the region shown and clicked, then ticks until the party is
// in the destination area and the loading is over.
inline std::string TakeRegion(Road& road, const char* region, const char* destination, const char* entrance,
                              int32_t x, int32_t y)
{
    CGameTrigger* pRegion = road.AreaObject<CGameTrigger>(region);
    if (pRegion == nullptr)
        return std::string("no travel region ") + region;
    if (pRegion->m_regionType != CGameTrigger::TYPE_TRAVEL ||
        !(pRegion->m_destinationArea == CResourceName(destination)))
        return std::string("the region ") + region + " does not lead to " + destination;
    POINT point = {0, 0};
    pRegion->GetTravelPoint(point);
    if (std::string error = ScrollUntilShown(road, point); !error.empty())
        return error;
    if (std::string error = SelectByPortrait(road); !error.empty())
        return error;

    const uint32_t timeBefore = road.Game().m_clock.m_gameTime;
    const uint64_t ticksBefore = road.Ticks();
    // Aimed where the region is drawn once the scrolled view has come to rest.
    if (std::string error = road.ClickInView(point, std::string("the region ") + region); !error.empty())
        return error;
    CVtxGame& game = road.Game();
    const bool arrived = road.TickUntil(
        [&] {
            CGameArea* pVisible = game.GetVisibleArea();
            CGameSprite* pMember = road.Member();
            return pVisible != nullptr && pVisible->resourceName == CResourceName(destination) &&
                   pMember != nullptr && pMember->m_pArea == pVisible &&
                   road.Current() == &road.World();
        },
        kMostJourneyTicks);
    if (!arrived) {
        CGameSprite* pMember = road.Member();
        return std::string("a click on the region ") + region + " did not take the party to " + destination +
               (pMember != nullptr ? " (the protagonist stands at " + At(pMember->GetPos()) + ")" : "");
    }
    // The frame after the loading screen.
    road.Tick(2);
    return CheckArrival(road, destination, entrance, x, y, timeBefore, ticksBefore);
}

} // namespace roadtravel

// From "AR0100" through its west region to "AR0200" and back through that
// area's east region. The second area's screen is captured and must show
// the area. Back in the first area the creatures that stood there before
// the journey (the sage and the bandit among them) stand there still, and
// its containers, doors and variables are as the party left them.
inline std::string TravelThereAndBack(Road& road)
{
    using fixtures::DemoArea;
    using namespace roadtravel;
    if (road.Current() != &road.World() || road.Visible() == nullptr ||
        !(road.Visible()->resourceName == CResourceName(DemoArea::Name)))
        return std::string("the journey does not start on the world screen in ") + DemoArea::Name;
    const std::multiset<std::string> before = AreaContents(road, *road.Visible());

    if (std::string error = TakeRegion(road, DemoArea::TravelRegion, DemoArea::SecondArea, DemoArea::SecondEntrance,
                                       DemoArea::SecondEntranceX, DemoArea::SecondEntranceY);
        !error.empty())
        return error;
    // The second area, smaller than the view, drawn where it lies on the
    // screen.
    {
        CGameArea& second = *road.Visible();
        const RECT view = second.viewport.viewRect;
        const POINT topLeft = road.OnScreen(0, 0);
        const POINT bottomRight =
            road.OnScreen(DemoArea::SecondWidthInTiles * 64, DemoArea::SecondHeightInTiles * 64);
        const RECT shown = {std::max(topLeft.x, view.left), std::max(topLeft.y, view.top),
                            std::min(bottomRight.x, view.right), std::min(bottomRight.y, view.bottom)};
        if (shown.right - shown.left < 64 || shown.bottom - shown.top < 64)
            return "the view does not show the second area";
        if (!road.CaptureDrawn("second-area", shown))
            return "the second area's screen is not drawn";
    }

    if (std::string error = TakeRegion(road, DemoArea::SecondTravelRegion, DemoArea::Name, DemoArea::FirstEntrance,
                                       DemoArea::FirstEntranceX, DemoArea::FirstEntranceY);
        !error.empty())
        return error;
    // What the party left behind is there again (an enter spawn may add).
    std::multiset<std::string> after = AreaContents(road, *road.Visible());
    for (const std::string& thing : before) {
        const auto found = after.find(thing);
        if (found == after.end())
            return "after the journey the first area lacks its " + thing;
        after.erase(found);
    }
    return "";
}

} // namespace playthrough
