// The demo road's talk and loot: the sage's dialogue with a choice that sets
// a variable, the trapped chest opened and looted, and the ground pile
// picked up, each by clicks and keys on the world screen.
//
// TalkAndChoose: a click on the sage "DEMOSAGE" walks the selected
// protagonist to it and opens the dialogue pop-up with its greeting, headed
// by the sage's name, and its replies, each drawn after its number; a click
// on the second reply ("Who are you?") runs the reply's action, which sets
// the GLOBAL variable DEMO_SAGE_ASKED to 1, and leads to the sage's answer,
// whose one reply, key '1', ends the talk: the bar comes back and the clock
// runs.
//
// OpenTrappedContainer: a click on the chest "Chest01" (its lock is left
// open) walks the protagonist there and opens it in the container pop-up,
// which springs its trap: the trap is gone. A click on the chest's first
// item takes it into the protagonist's pack; Done closes the pop-up, play
// runs again and the trap's script floats its text over the chest.
//
// PickUpPile: a click on the ground pile "Pile01" walks the protagonist
// there and opens it in the container pop-up; a click on each item's slot
// takes it into the pack; Done closes the pop-up, and the pile, empty, is no
// longer drawn on the ground.
//
// Each pop-up is captured while it is up ("NN-sage-dialogue.bmp",
// "NN-sage-answer.bmp", "NN-chest-container.bmp", "NN-pile-container.bmp")
// and must be drawn.
#pragma once

#include "kelvor/GlyphInk.h"
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSight.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CGameDialog.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "object/CGameContainer.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/controls/TextArea.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace playthrough {

namespace roadtalk {

// A walk to an object and its pop-up take at most this many ticks.
constexpr int kMostReachTicks = 1000;
// A key's or a click's answer comes within a few ticks.
constexpr int kMostAnswerTicks = 30;
// The personal slots of a creature's pack.
constexpr int kFirstPackSlot = 22;
constexpr int kLastPackSlot = 41;
// The container pop-up's item slots on its first row pair.
constexpr int kShownContainerSlots = 6;
// The sage's replies: the second asks who it is (and sets the variable),
// the answer's one reply, key '1', ends the talk.
constexpr int kAskReply = 2;
constexpr int kEndReplyKey = '1';
// The text area's scrolling towards new text comes to rest within this many
// ticks.
constexpr int kMostScrollTicks = 60;

// The items a container holds, by resource name, in slot order.
inline std::vector<std::string> Items(const CGameContainer& container)
{
    std::vector<std::string> names;
    for (int i = 0; i < container.m_items.GetSize(); ++i)
        if (container.m_items[i] != nullptr)
            names.push_back(NameOf(container.m_items[i]->m_resRef));
    return names;
}

// How many of the named item the creature's pack holds (a stack counts
// once).
inline int InPack(CGameSprite& creature, const std::string& name)
{
    int found = 0;
    for (int slot = kFirstPackSlot; slot <= kLastPackSlot; ++slot) {
        CItem* pItem = creature.m_equipment.m_items[slot];
        found += pItem != nullptr && strcasecmp(NameOf(pItem->m_resRef).c_str(), name.c_str()) == 0 ? 1 : 0;
    }
    return found;
}

// Whether one of the visible area's floating texts holds the text.
inline bool Floats(Road& road, const std::string& text)
{
    CGameArea* pArea = road.Visible();
    if (pArea == nullptr)
        return false;
    for (POSITION pos = pArea->floatingTexts.GetHeadPosition(); pos != nullptr;) {
        const CFloatMessage* pText = pArea->floatingTexts.GetNext(pos);
        if (std::string(static_cast<LPCSTR>(pText->m_text)).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Whether the dialogue pop-up's text area holds the text.
inline bool DialogueShows(Road& road, const std::string& text)
{
    CUILayoutPanel* pPanel = road.World().m_manager.GetPanel(fixtures::kDialogPanel);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(fixtures::kDialogText))
                                    : nullptr;
    for (int32_t n = 0; pArea != nullptr && n < pArea->m_nStringCount; ++n) {
        CString sLabel;
        CString sText;
        if (pArea->GetString(n, sLabel, sText) && std::string(static_cast<LPCSTR>(sText)).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// The dialogue pop-up's text area, or null.
inline CUIControlTextArea* DialogueText(Road& road)
{
    CUILayoutPanel* pPanel = road.World().m_manager.GetPanel(fixtures::kDialogPanel);
    return pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(fixtures::kDialogText)) : nullptr;
}

// The reply of the current dialogue state offered under that number, or
// null.
inline CGameDialogTransition* OfferedReply(Road& road, int number)
{
    CGameDialogState* pState = road.World().m_dialog.GetState(road.World().m_dialog.m_currentState);
    for (int32_t i = 0; pState != nullptr && i < pState->GetSize(); ++i)
        if (pState->GetAt(i)->m_number == number && pState->GetAt(i)->m_textLine != nullptr)
            return pState->GetAt(i);
    return nullptr;
}

// The last frame shows the label in the dialogue text area's label glyphs
// on the row of the line's text, left of it; "" or what went wrong.
inline std::string LabelBeside(Road& road, const std::string& label, const std::string& text)
{
    CZvVtxScreenWorld& world = road.World();
    CUIControlTextArea* pArea = DialogueText(road);
    if (pArea == nullptr)
        return "the dialogue pop-up has no text area";
    LineSeen line;
    if (std::string error = TextLegible(world.m_manager, fixtures::kDialogPanel, fixtures::kDialogText, text,
                                        "dialogue pop-up", &line);
        !error.empty())
        return error;
    const std::string font = static_cast<LPCSTR>(pArea->m_cLabelFont.GetResourceName().GetString());
    if (font.empty())
        return "the dialogue text area has no label font for \"" + label + "\"";
    RECT area{};
    Road::ControlRect(world.m_manager, fixtures::kDialogPanel, fixtures::kDialogText, area);
    area.right = line.found.x;
    area.top = line.top - 2;
    area.bottom = line.top + line.height + 2;
    glyphink::Found found;
    if (!glyphink::FindText(testhooks::CapturedFrame(), area, glyphink::TextInk(font.c_str(), label), found))
        return "the dialogue pop-up does not show \"" + label + "\" before \"" + text + "\"";
    road.NoteLegible("dialogue pop-up: \"" + label + "\" before \"" + text + "\"");
    return "";
}

// A click on the first line of the offered reply where the dialogue text
// area shows it, once its scrolling has come to rest; "" or what went
// wrong.
inline std::string ClickReply(Road& road, int number)
{
    CUIControlTextArea* pArea = DialogueText(road);
    CGameDialogTransition* pReply = OfferedReply(road, number);
    if (pArea == nullptr || pReply == nullptr)
        return "the dialogue offers no reply " + std::to_string(number);
    road.TickUntil([&] { return pArea->m_nPixelOffset == 0 && pArea->m_nScrollDownLines == 0; }, kMostScrollTicks);
    const int32_t line = pArea->GetLineIndex(pReply->m_textLine) - pArea->GetTopLineIndex();
    if (line < 0 || line >= pArea->GetVisibleLines())
        return "reply " + std::to_string(number) + " is not in view";
    RECT rect{};
    Road::ControlRect(road.World().m_manager, fixtures::kDialogPanel, fixtures::kDialogText, rect);
    road.ClickAt(rect.left + (rect.right - rect.left) / 4,
                 rect.top + line * pArea->m_nLinePitch + pArea->m_nLinePitch / 2);
    return "";
}

// A GLOBAL variable's value; 0 when the game has none of that name.
inline int32_t Global(Road& road, const char* name)
{
    const CGameVariable* pVariable = road.Game().GetVariables()->FindVariable(name);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// A click on the container; then the ticks until the protagonist has walked
// there and the container pop-up shows it.
inline std::string OpenByClick(Road& road, CGameContainer& container, const char* what)
{
    const std::string clicked = road.ClickInView(container.m_pos, what);
    if (!clicked.empty())
        return clicked;
    const int32_t id = container.GetId();
    if (!road.TickUntil(
            [&] {
                return road.Game().m_containerId == id &&
                       road.World().m_popupPanelId == int32_t(fixtures::kContainerPanel);
            },
            kMostReachTicks))
        return std::string("a click on ") + what + " did not open it in the container pop-up within " +
               std::to_string(kMostReachTicks) + " ticks";
    road.Tick();
    return "";
}

// A click on the container pop-up's slot that shows the item of container
// slot n (the first rows are shown), then a tick for the move to show.
inline std::string ClickContainerSlot(Road& road, int n)
{
    if (n < 0 || n >= kShownContainerSlots)
        return "container slot " + std::to_string(n) + " is not on the pop-up's first rows";
    if (!road.ClickControl(road.World().m_manager, fixtures::kContainerPanel, static_cast<uint32_t>(n)))
        return "the container pop-up has no slot " + std::to_string(n);
    road.Tick();
    return "";
}

// The container pop-up captured while it is up; "" when it is drawn.
inline std::string CaptureContainer(Road& road, const char* step)
{
    RECT panel{};
    if (!Road::PanelRect(road.World().m_manager, fixtures::kContainerPanel, panel))
        return "the world screen has no container pop-up";
    if (std::string error = WorldPopupHolds(road, fixtures::kContainerPanel, "container pop-up"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, road.World().m_manager, {fixtures::kContainerPanel}, step);
        !error.empty())
        return error;
    if (!road.CaptureDrawn(step, panel))
        return "the container pop-up is not drawn";
    return "";
}

// Done on the container pop-up: it closes and play runs again.
inline std::string CloseContainer(Road& road)
{
    if (!road.ClickControl(road.World().m_manager, fixtures::kContainerPanel, fixtures::kContainerDone))
        return "the container pop-up has no Done button";
    if (!road.TickUntil([&] { return road.World().m_popupPanelId != int32_t(fixtures::kContainerPanel); },
                        kMostAnswerTicks))
        return "Done did not close the container pop-up";
    road.Tick();
    if (road.Game().m_clock.m_running == 0)
        return "the clock stands after the container pop-up closed";
    return "";
}

} // namespace roadtalk

// Step 3: the sage's dialogue, the choice that sets its variable, the end
// of the talk.
inline std::string TalkAndChoose(Road& road)
{
    using namespace roadtalk;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    if (std::string error = road.SelectProtagonist(pHero); !error.empty())
        return error;
    CGameSprite* pSage = road.AreaCreature(DemoArea::Neutral);
    if (pSage == nullptr)
        return std::string("the sage ") + DemoArea::Neutral + " is not in the visible area";
    if (Global(road, DemoArea::SageAskedVariable) != 0)
        return std::string(DemoArea::SageAskedVariable) + " is set before the talk";

    if (std::string error = road.ClickCreature(*pSage, "the sage"); !error.empty())
        return error;
    CZvVtxScreenWorld& world = road.World();
    if (!road.TickUntil([&] { return world.m_popupPanelId == int32_t(fixtures::kDialogPanel); }, kMostReachTicks))
        return "a click on the sage did not open its dialogue within " + std::to_string(kMostReachTicks) + " ticks";
    road.Tick(2);
    if (world.m_dialog.m_active == 0)
        return "the dialogue pop-up is up but no dialogue runs";
    const std::map<uint32_t, std::string> texts = DemoArea::CharacterTexts();
    const std::string greeting = texts.at(DemoArea::SageDialogStrRefs[0]);
    if (!DialogueShows(road, greeting))
        return "the dialogue pop-up does not show the sage's greeting";
    // A person reads it: the panel under the shrunk view holds, the greeting
    // is drawn in the text area's glyphs, its lines one line height apart.
    if (std::string error = WorldPopupHolds(road, fixtures::kDialogPanel, "dialogue pop-up"); !error.empty())
        return error;
    if (std::string error = TextLegible(world.m_manager, fixtures::kDialogPanel, fixtures::kDialogText, greeting,
                                        "dialogue pop-up");
        !error.empty())
        return error;
    road.NoteLegible("dialogue pop-up: \"" + greeting + "\"");
    if (std::string error = LinesApart(world.m_manager, fixtures::kDialogPanel, fixtures::kDialogText,
                                       "dialogue pop-up");
        !error.empty())
        return error;
    // Who speaks heads the greeting; each reply is drawn after its number.
    if (std::string error = LabelBeside(road, texts.at(DemoArea::SageNameStrRef) + " -", greeting);
        !error.empty())
        return error;
    for (int number : {1, kAskReply}) {
        if (std::string error = LabelBeside(road, std::to_string(number) + ".",
                                            texts.at(DemoArea::SageDialogStrRefs[number]));
            !error.empty())
            return error;
    }
    RECT panel{};
    if (!Road::PanelRect(world.m_manager, fixtures::kDialogPanel, panel) || !road.CaptureDrawn("sage-dialogue", panel))
        return "the dialogue pop-up is not drawn";

    if (std::string error = ClickReply(road, kAskReply); !error.empty())
        return error;
    if (!road.TickUntil([&] { return DialogueShows(road, texts.at(DemoArea::SageDialogStrRefs[3])); },
                        kMostAnswerTicks))
        return "a click on reply 2 did not lead to the sage's answer";
    road.Tick(2);
    if (!road.CaptureDrawn("sage-answer", panel))
        return "the dialogue pop-up is not drawn with the sage's answer";
    if (Global(road, DemoArea::SageAskedVariable) != 1)
        return std::string("a click on reply 2 left ") + DemoArea::SageAskedVariable + " at " +
               std::to_string(Global(road, DemoArea::SageAskedVariable)) + ", not 1";

    road.PressKey(kEndReplyKey);
    if (!road.TickUntil(
            [&] { return world.m_dialog.m_active == 0 && world.m_popupPanelId == CZvVtxScreenWorld::PanelNone; },
                        kMostAnswerTicks))
        return "reply 1 of the answer did not end the talk";
    road.Tick();
    CUILayoutPanel* pBar = world.m_manager.GetPanel(fixtures::kWorldBarPanel);
    if (pBar == nullptr || !pBar->m_bVisible)
        return "the bar did not come back after the talk";
    if (road.Game().m_clock.m_running == 0)
        return "the clock stands after the talk";
    if (Global(road, DemoArea::SageAskedVariable) != 1)
        return std::string(DemoArea::SageAskedVariable) + " did not stay set after the talk";
    return "";
}

// Step 4, first half: the trapped chest opened, its trap sprung, an item
// taken into the pack.
inline std::string OpenTrappedContainer(Road& road)
{
    using namespace roadtalk;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    if (std::string error = road.SelectProtagonist(pHero); !error.empty())
        return error;
    CGameContainer* pChest = road.AreaObject<CGameContainer>(DemoArea::Chest);
    if (pChest == nullptr)
        return std::string("the chest ") + DemoArea::Chest + " is not in the visible area";
    if (pChest->m_trapped == 0)
        return "the chest is not trapped before it is opened";
    if ((pChest->m_flags & CGameContainer::FLAG_LOCKED) != 0)
        return "the chest is locked";
    const std::vector<std::string> before = Items(*pChest);
    if (before.empty())
        return "the chest holds nothing";
    const int16_t hitPoints = pHero->GetBaseHitPoints();

    if (std::string error = OpenByClick(road, *pChest, "the chest"); !error.empty())
        return error;
    if (road.Game().m_containerUserId != pHero->GetId())
        return "the chest was opened for another than the protagonist";
    // Opened, the trap goes off (once: the chest does not reset it); or, had
    // the protagonist found it, the trap shows as found.
    const bool sprung = pChest->m_trapped == 0;
    if (!sprung && pChest->m_trapDetected == 0)
        return "opening the chest neither sprang its trap nor found it";
    if (std::string error = CaptureContainer(road, "chest-container"); !error.empty())
        return error;

    // The first item into the pack.
    int first = 0;
    while (first < pChest->m_items.GetSize() && pChest->m_items[first] == nullptr)
        ++first;
    const std::string taken = NameOf(pChest->m_items[first]->m_resRef);
    const int packed = InPack(*pHero, taken);
    if (std::string error = ClickContainerSlot(road, first); !error.empty())
        return error;
    if (InPack(*pHero, taken) != packed + 1)
        return "a click on the chest's " + taken + " did not put it in the protagonist's pack";
    if (Items(*pChest).size() != before.size() - 1)
        return "the chest still holds its " + taken;
    if (road.World().m_popupPanelId != int32_t(fixtures::kContainerPanel))
        return "taking an item closed the container pop-up";
    if (std::string error = CloseContainer(road); !error.empty())
        return error;
    // Play stands while the pop-up is up; with the clock running again the
    // chest's trap script answers: its text floats over the chest (and
    // would hurt, had the script said so).
    if (sprung && !road.TickUntil([&] { return Floats(road, DemoArea::TrapText); }, kMostAnswerTicks) &&
        pHero->GetBaseHitPoints() >= hitPoints)
        return "the sprung trap neither floated its text nor hurt the protagonist";
    return "";
}

// Step 4, second half: the ground pile picked up into the pack.
inline std::string PickUpPile(Road& road)
{
    using namespace roadtalk;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    if (std::string error = road.SelectProtagonist(pHero); !error.empty())
        return error;
    CGameContainer* pPile = road.AreaObject<CGameContainer>(DemoArea::Pile);
    if (pPile == nullptr)
        return std::string("the pile ") + DemoArea::Pile + " is not in the visible area";
    if (!pPile->IsPile())
        return std::string(DemoArea::Pile) + " is no ground pile";
    const std::vector<std::string> items = Items(*pPile);
    if (items.empty())
        return "the pile holds nothing";
    std::vector<int> packed;
    for (const std::string& item : items)
        packed.push_back(InPack(*pHero, item));

    if (std::string error = OpenByClick(road, *pPile, "the pile"); !error.empty())
        return error;
    if (std::string error = CaptureContainer(road, "pile-container"); !error.empty())
        return error;
    // Each item from the slot that shows it (a taken item leaves its slot
    // empty while the pop-up is up).
    for (size_t n = 0; n < items.size(); ++n) {
        int slot = 0;
        while (slot < pPile->m_items.GetSize() && pPile->m_items[slot] == nullptr)
            ++slot;
        if (slot >= pPile->m_items.GetSize())
            return "the pile emptied before its " + items[n] + " was taken";
        const std::string name = NameOf(pPile->m_items[slot]->m_resRef);
        if (std::string error = ClickContainerSlot(road, slot); !error.empty())
            return error;
        if (road.World().m_popupPanelId != int32_t(fixtures::kContainerPanel))
            return "taking the pile's " + name + " closed the container pop-up";
    }
    if (std::string error = CloseContainer(road); !error.empty())
        return error;

    for (size_t n = 0; n < items.size(); ++n)
        if (InPack(*pHero, items[n]) != packed[n] + 1)
            return "the pile's " + items[n] + " is not in the protagonist's pack";
    if (!Items(*pPile).empty())
        return "the pile still holds " + Items(*pPile).front();
    if (pPile->m_iconCount != 0)
        return "the empty pile still shows " + std::to_string(pPile->m_iconCount) + " icons on the ground";
    return "";
}

} // namespace playthrough
