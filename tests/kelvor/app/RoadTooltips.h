// The demo road's look at the bar's tooltips, as a player reads them: the
// pointer rests on each command and menu button of the world screen's bar
// until the button shows its tooltip; the tooltip's text names what the
// button does and is drawn in the glyphs of the tooltip's font around the
// pointer. The world's own button, inactive on the world screen, shows none.
// The last tooltip is captured ("NN-bar-tooltip.bmp").
#pragma once

#include "kelvor/GlyphInk.h"
#include "kelvor/app/PlayThroughRoad.h"

#include "ui/VtxCursor.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "fixtures/WorldLayoutWriter.h"

#include <string>
#include <vector>

namespace playthrough {

namespace roadtooltips {

// A tooltip shows once the pointer has rested the game's delay (45 ticks by
// default) on its button.
constexpr int kMostTooltipTicks = 120;
// The tooltip's box is looked at this far around, for a glyph that leans
// out of it.
constexpr int32_t kBoxMargin = 4;

struct BarButton {
    uint32_t panel;
    uint32_t id;
    std::string tooltip;   // "" for none
};

// The bar's command and menu buttons with the tooltip each shows on the
// world screen; follow and partyAI are what the two switches show as they
// stand (the follow button's and the party AI button's).
inline std::vector<BarButton> BarButtons(const std::string& follow, const std::string& partyAI)
{
    return {
        {fixtures::kWorldBarPanel, 1, "Select all"},
        {fixtures::kWorldBarPanel, 2, ""},
        {fixtures::kWorldBarPanel, 3, "Stop"},
        {fixtures::kWorldBarPanel, 4, "Formation"},
        {fixtures::kWorldMenuPanel, 0, follow},
        {fixtures::kWorldMenuPanel, 1, "Inventory"},
        {fixtures::kWorldMenuPanel, 2, "Area map"},
        {fixtures::kWorldMenuPanel, 3, "Mage spells"},
        {fixtures::kWorldMenuPanel, 4, partyAI},
        {fixtures::kWorldMenuPanel, 5, "Character record"},
        {fixtures::kWorldMenuPanel, 6, "Journal"},
        {fixtures::kWorldMenuPanel, 7, "Priest spells"},
        {fixtures::kWorldMenuPanel, 8, "Options"},
        {fixtures::kWorldMenuPanel, 9, "Rest"},
        {fixtures::kWorldMenuPanel, 10, "Open Dialogue Window"},
    };
}

// The tooltip shown after resting the pointer on the button; "" when it
// shows none within kMostTooltipTicks. shown is whether one came up.
inline std::string Hover(Road& road, uint32_t panel, uint32_t id, bool& shown)
{
    shown = false;
    CUIManager& manager = road.World().m_manager;
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(id) : nullptr;
    RECT rect{};
    if (pControl == nullptr || !Road::ControlRect(manager, panel, id, rect))
        return "";
    road.MovePointer((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    CVtxCursor* pCursor = road.App().m_pVtxCursor;
    if (!road.TickUntil([&] { return pControl->m_bTooltipShown && pCursor->m_pTooltipOwner == pControl; },
                        kMostTooltipTicks))
        return "";
    shown = true;
    // The frame after the tooltip came up draws it.
    road.Tick();
    return static_cast<LPCSTR>(pCursor->m_tooltip.m_sFirstLine);
}

} // namespace roadtooltips

// Every bar button's tooltip; "" or what went wrong.
inline std::string BarTooltips(Road& road)
{
    using namespace roadtooltips;
    if (road.Current() != road.App().m_pScreenWorld)
        return "the world screen is not current";
    const std::string partyAI = road.Game().m_partyScriptsSwitch ? "Turn party AI off" : "Turn party AI on";
    const std::string follow = road.World().m_followId == -1 ? "Follow the party leader"
                                                             : "Stop following the party leader";
    CVtxCursor* pCursor = road.App().m_pVtxCursor;
    for (const BarButton& button : BarButtons(follow, partyAI)) {
        const std::string what = "the bar's button " + std::to_string(button.id) + " on panel " +
                                 std::to_string(button.panel);
        bool shown = false;
        const std::string tooltip = Hover(road, button.panel, button.id, shown);
        if (tooltip != button.tooltip)
            return what + " shows the tooltip \"" + tooltip + "\", not \"" + button.tooltip + "\"";
        if (!shown)
            continue;
        // A person reads it where it is drawn, by the pointer.
        RECT box{};
        pCursor->GetTooltipRect(box);
        InflateRect(&box, kBoxMargin, kBoxMargin);
        glyphink::Found found;
        const std::string font = static_cast<LPCSTR>(pCursor->m_tooltip.m_font.GetResourceName().GetString());
        if (!glyphink::FindText(testhooks::CapturedFrame(), box, glyphink::TextInk(font.c_str(), tooltip), found))
            return what + "'s tooltip \"" + tooltip + "\" is not drawn in its font's glyphs";
        road.NoteLegible("bar tooltip: \"" + tooltip + "\"");
    }
    road.CaptureDrawn("bar-tooltip", RECT{0, 0, 1, 1});
    // The pointer leaves the bar for the view.
    const RECT view = road.ViewRect();
    road.MovePointer((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    return "";
}

} // namespace playthrough
