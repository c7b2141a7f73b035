// The last step of the demo road: a save to a named slot through the save
// screen, back to the start menu, and the slot loaded through the load
// screen into the state it was saved in.
//
// SaveLoadAndCompare, from play on the world screen: the bar's options
// button opens the options screen, whose Save button (refused with a notice
// while the game cannot be saved) opens the save screen; the first row
// without a save (the empty slot) opens the name panel, the name kSlotName
// is typed key by key and the panel's Save button saves. The state is
// noted just before that click: the visible area, each party member's area
// and position, the items of every equipment slot with their three counts
// and flags, the party's gold, the global and the area's variables, the
// journal's entries and the game time (which the saved game keeps in whole
// seconds, and the load's area activation stops one tick back). The save returns to play with the
// slot's folder "save/<number>-<name>" on disc. Esc opens the options screen
// again; Q quits and the confirmation (with or without the offer to save
// first) is answered with Q: the game ends on the start menu. R opens the
// load screen, which lists the new slot; its Load button loads it, and the
// world screen shows the state noted, as noted.
//
// The options screen, the save screen, the quit question and the load
// screen are each seen holding 30 ticks after they opened, their labels
// read in their fonts' glyphs (RoadSight.h), and captured ("NN-options",
// "NN-save", "NN-quit-question", "NN-load"); the rows' buttons read "Save"
// on the one screen and "Load" on the other, never the other word.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSight.h"

#include "game/CGameJournal.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "menuscreens/CSaveGameSlot.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenOptions.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/controls/TextEntry.h"

#include "fixtures/OptionsLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace playthrough {

namespace roadsave {

// The name the game is saved under, typed key by key.
constexpr const char* kSlotName = "ROAD";
// The world screen's options button (menu panel).
constexpr uint32_t kOptionsMenuButton = 8;
// The save screen's name panel: the name and its Save button.
constexpr uint32_t kNameEntry = 1;
constexpr uint32_t kNameSave = 4;
// Game time ticks in a second of the saved game's clock.
constexpr uint32_t kTicksPerSecond = 15;

// One item of an equipment slot, as the saved game keeps it.
struct ItemState {
    int slot = 0;
    std::string name;
    int16_t counts[3] = {};
    uint32_t flags = 0;
    bool operator==(const ItemState& o) const
    {
        return slot == o.slot && name == o.name && std::memcmp(counts, o.counts, sizeof(counts)) == 0 &&
               flags == o.flags;
    }
};

struct MemberState {
    std::string area;
    POINT pos{};
    std::vector<ItemState> items;
};

// A variable's stored fields, by name.
struct VariableState {
    int16_t type = 0;
    int16_t secondType = 0;
    int32_t values[4] = {};
    std::string scriptName;
    bool operator==(const VariableState& o) const
    {
        return type == o.type && secondType == o.secondType && std::memcmp(values, o.values, sizeof(values)) == 0 &&
               scriptName == o.scriptName;
    }
};
using Variables = std::map<std::string, VariableState>;

// What the save must bring back.
struct GameState {
    std::string area;
    std::vector<MemberState> members;
    int32_t gold = 0;
    uint32_t gameTime = 0;
    Variables globals;
    Variables areaVariables;
    std::vector<uint8_t> journal; // the saved-game records, chapter by chapter
};

inline Variables ReadVariables(const CVariableHash& table)
{
    Variables variables;
    for (int32_t i = 0; i < table.m_slotCount; ++i) {
        const CGameVariable& v = table.m_slots[i];
        if (v.m_name[0] == '\0')
            continue;
        VariableState state;
        state.type = v.m_type;
        state.secondType = v.m_secondTypeWord;
        state.values[0] = v.m_firstExtraValue;
        state.values[1] = v.m_intValue;
        state.values[2] = v.m_secondExtraValue;
        state.values[3] = v.m_thirdExtraValue;
        state.scriptName.assign(v.m_scriptName, strnlen(v.m_scriptName, CGameVariable::NameLength));
        variables[std::string(v.m_name, strnlen(v.m_name, CGameVariable::NameLength))] = state;
    }
    return variables;
}

inline GameState ReadState(Road& road)
{
    GameState state;
    CVtxGame& game = road.Game();
    CGameArea* pArea = road.Visible();
    state.area = pArea != nullptr ? NameOf(pArea->resourceName) : std::string();
    for (int n = 0; n < game.m_partyCount; ++n) {
        MemberState member;
        if (CGameSprite* pMember = road.Member(n)) {
            member.area = pMember->m_pArea != nullptr ? NameOf(pMember->m_pArea->resourceName) : std::string();
            member.pos = pMember->m_pos;
            for (int slot = 0; slot < CGameSpriteEquipment::NUM_SLOTS; ++slot) {
                const CItem* pItem = pMember->m_equipment.m_items[slot];
                if (pItem == nullptr)
                    continue;
                ItemState item;
                item.slot = slot;
                item.name = NameOf(pItem->m_resRef);
                item.counts[0] = pItem->m_usageCount1;
                item.counts[1] = pItem->m_usageCount2;
                item.counts[2] = pItem->m_usageCount3;
                item.flags = pItem->m_flags;
                member.items.push_back(item);
            }
        }
        state.members.push_back(member);
    }
    state.gold = game.GetPartyGold();
    state.gameTime = game.m_clock.m_gameTime;
    state.globals = ReadVariables(game.m_globalVariables);
    if (pArea != nullptr)
        state.areaVariables = ReadVariables(pArea->variables);
    state.journal.resize(size_t(game.m_journal.GetCount()) * CGameJournal::RecordSize);
    if (!state.journal.empty())
        game.m_journal.Marshal(state.journal.data());
    return state;
}

inline void CompareVariables(const char* scope, const Variables& saved, const Variables& loaded,
                             std::ostringstream& out)
{
    for (const auto& [name, value] : saved) {
        auto it = loaded.find(name);
        if (it == loaded.end())
            out << scope << " variable " << name << " is gone; ";
        else if (!(it->second == value))
            out << scope << " variable " << name << " is " << it->second.values[1] << ", not " << value.values[1]
                << " (or its other fields differ); ";
    }
    for (const auto& entry : loaded)
        if (saved.find(entry.first) == saved.end())
            out << scope << " variable " << entry.first << " is new; ";
}

// What differs between the state saved and the state loaded; empty when
// nothing does.
inline std::string Compare(const GameState& saved, const GameState& loaded)
{
    std::ostringstream out;
    if (loaded.area != saved.area)
        out << "the visible area is " << loaded.area << ", not " << saved.area << "; ";
    if (loaded.members.size() != saved.members.size())
        out << "the party has " << loaded.members.size() << " members, not " << saved.members.size() << "; ";
    for (size_t n = 0; n < saved.members.size() && n < loaded.members.size(); ++n) {
        const MemberState& s = saved.members[n];
        const MemberState& l = loaded.members[n];
        if (l.area != s.area || l.pos.x != s.pos.x || l.pos.y != s.pos.y)
            out << "member " << n << " stands in " << l.area << " at (" << l.pos.x << ", " << l.pos.y << "), not in "
                << s.area << " at (" << s.pos.x << ", " << s.pos.y << "); ";
        if (l.items != s.items) {
            out << "member " << n << "'s items differ:";
            for (const ItemState& item : s.items)
                out << " " << item.slot << ":" << item.name << "x" << item.counts[0];
            out << " saved, ";
            for (const ItemState& item : l.items)
                out << " " << item.slot << ":" << item.name << "x" << item.counts[0];
            out << " loaded; ";
        }
    }
    if (loaded.gold != saved.gold)
        out << "the gold is " << loaded.gold << ", not " << saved.gold << "; ";
    // The saved game keeps the time in whole seconds of kTicksPerSecond
    // ticks, and the area's activation stops the clock one tick back.
    const uint32_t second = saved.gameTime / kTicksPerSecond * kTicksPerSecond;
    if (loaded.gameTime != second && loaded.gameTime + 1 != second)
        out << "the game time is " << loaded.gameTime << ", not " << second << " (or one tick less) as saved at "
            << saved.gameTime << "; ";
    CompareVariables("global", saved.globals, loaded.globals, out);
    CompareVariables("area", saved.areaVariables, loaded.areaVariables, out);
    if (loaded.journal != saved.journal)
        out << "the journal holds " << loaded.journal.size() / CGameJournal::RecordSize << " entries, "
            << saved.journal.size() / CGameJournal::RecordSize << " saved, or they differ; ";
    return out.str();
}

// The options screen's open pop-up, or -1.
inline int64_t OptionsPopup(CVtxScreenOptions& options)
{
    CUILayoutPanel* pTop = options.GetTopPopup();
    return pTop != nullptr ? int64_t{pTop->m_nID} : -1;
}

} // namespace roadsave

// The save of step 7, from play on the world screen back to play: the
// state just before the save's click and the slot's folder are given back;
// "" or what went wrong.
inline std::string SaveToSlot(Road& road, roadsave::GameState& saved, std::string& folder)
{
    using namespace roadsave;
    CKelvorDravek& app = road.App();
    CZvVtxScreenWorld* pWorld = app.m_pScreenWorld;
    CVtxScreenOptions* pOptions = app.m_pScreenOptions;
    CVtxScreenSave* pSave = app.m_pScreenSave;
    if (road.Current() != pWorld)
        return "the world screen is not current";

    // The options screen's Save button.
    if (!road.ClickControl(pWorld->m_manager, fixtures::kWorldMenuPanel, kOptionsMenuButton))
        return "the world screen has no options button";
    if (!road.TickUntil([&] { return road.Current() == pOptions; }, Road::kMostSwitchTicks))
        return "the options button did not open the options screen";
    road.Tick();
    if (std::string error = ScreenHolds(road, pOptions->m_manager, {fixtures::kOptionsMainPanel}, "options");
        !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pOptions->m_manager, {fixtures::kOptionsMainPanel}, "options");
        !error.empty())
        return error;
    road.CaptureDrawn("options", RECT{0, 0, 1, 1});
    road.ClickControl(pOptions->m_manager, fixtures::kOptionsMainPanel, fixtures::kOptionsSaveButton);
    road.Tick();
    if (road.Current() == pOptions && OptionsPopup(*pOptions) == fixtures::kOptionsMessagePanel1)
        return "saving was refused with string " + std::to_string(pOptions->m_message);
    if (!road.TickUntil([&] { return road.Current() == pSave; }, Road::kMostSwitchTicks))
        return "the options screen's Save button did not open the save screen";
    road.Tick();
    if (std::string error = ScreenHolds(road, pSave->m_manager, {CVtxScreenSave::MainPanel}, "save"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pSave->m_manager, {CVtxScreenSave::MainPanel}, "save");
        !error.empty())
        return error;
    // The glyphs decide: the first row's button, read as "Save", is not
    // read as "Load".
    if (TextLegible(pSave->m_manager, CVtxScreenSave::MainPanel, CSaveGameSlotList::kActionId, "Load", "save")
            .empty())
        return "the save screen's Save button reads \"Load\" as well";
    road.CaptureDrawn("save", RECT{0, 0, 1, 1});

    // The first row without a save, its name panel and the typed name.
    int32_t row = -1;
    for (int32_t r = 0; r < CVtxScreenSave::kVisibleRows && row < 0; ++r) {
        CSaveGameSlot* pSlot = pSave->GetSlot(pSave->GetTopSlot() + r);
        if (pSlot != nullptr && !pSlot->HoldsSave())
            row = r;
    }
    if (row < 0)
        return "the save screen shows no empty slot";
    if (!road.ClickControl(pSave->m_manager, CVtxScreenSave::MainPanel, CSaveGameSlotList::kActionId + row))
        return "the save screen has no button for row " + std::to_string(row);
    CUILayoutPanel* pTop = pSave->GetTopPopup();
    if (pTop == nullptr || pTop->m_nID != CVtxScreenSave::NamePanel)
        return "the empty slot's button did not open the name panel";
    for (const char* c = kSlotName; *c != '\0'; ++c)
        road.PressKey(*c);
    auto* pEntry = dynamic_cast<CUIControlTextEntry*>(pTop->GetControl(kNameEntry));
    if (pEntry == nullptr)
        return "the name panel has no name entry";
    const std::string typed = static_cast<LPCSTR>(pEntry->GetText());
    if (strcasecmp(typed.c_str(), kSlotName) != 0)
        return "the name entry holds \"" + typed + "\" after " + kSlotName + " was typed";

    saved = ReadState(road);
    if (saved.members.empty())
        return "there is no party to save";
    road.ClickControl(pSave->m_manager, CVtxScreenSave::NamePanel, kNameSave);
    if (!road.TickUntil([&] { return road.Current() == pWorld; }, Road::kMostSwitchTicks))
        return "saving did not return to play (current " + std::string(road.Current() == pSave ? "save" : road.Current() == pOptions ? "options" : "other") + ", top " + std::to_string(pSave->GetTopPopup() ? int(pSave->GetTopPopup()->m_nID) : -1) + ", message " + std::to_string(pSave->m_message) + ", save name " + static_cast<LPCSTR>(road.Game().m_currentSaveName) + ")";
    folder = std::string(static_cast<LPCSTR>(road.Game().m_currentSaveName));
    if (folder.size() < typed.size() || folder.compare(folder.size() - typed.size(), typed.size(), typed) != 0 ||
        !std::filesystem::is_directory(road.Folder() + "/save/" + folder))
        return "no save folder \"save/" + folder + "\" holds the slot " + typed;
    road.Tick();
    return "";
}

// Step 7: saved to a named slot, quit to the start menu, loaded back, and
// found as saved.
inline std::string SaveLoadAndCompare(Road& road)
{
    using namespace roadsave;
    CKelvorDravek& app = road.App();
    CZvVtxScreenWorld* pWorld = app.m_pScreenWorld;
    CVtxScreenOptions* pOptions = app.m_pScreenOptions;
    CVtxScreenStart* pStart = app.m_pScreenStart;
    CVtxScreenLoad* pLoad = app.m_pScreenLoad;
    GameState saved;
    std::string folder;
    if (std::string error = SaveToSlot(road, saved, folder); !error.empty())
        return error;

    // Back to the start menu: Esc opens the options screen, Q asks to quit,
    // and Q answers the question.
    road.PressKey(VK_ESCAPE);
    if (!road.TickUntil([&] { return road.Current() == pOptions; }, Road::kMostSwitchTicks))
        return "Esc did not open the options screen";
    road.PressKey('Q');
    const int64_t question = OptionsPopup(*pOptions);
    if (question != fixtures::kOptionsMessagePanel2 && question != fixtures::kOptionsMessagePanel3)
        return "Q did not ask whether to quit";
    if (std::string error = ScreenHolds(road, pOptions->m_manager, {uint32_t(question)}, "quit question");
        !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pOptions->m_manager, {uint32_t(question)}, "quit question");
        !error.empty())
        return error;
    road.CaptureDrawn("quit-question", RECT{0, 0, 1, 1});
    road.PressKey('Q');
    if (!road.TickUntil([&] { return road.Current() == pStart; }, Road::kMostSwitchTicks))
        return "quitting did not lead to the start menu";
    road.Tick();

    // R opens the load screen, which lists the slot; its Load button loads it.
    road.PressKey('R');
    if (!road.TickUntil([&] { return road.Current() == pLoad; }, Road::kMostSwitchTicks))
        return "R did not open the load screen";
    road.Tick();
    if (std::string error = ScreenHolds(road, pLoad->m_manager, {0}, "load"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pLoad->m_manager, {0}, "load"); !error.empty())
        return error;
    if (TextLegible(pLoad->m_manager, 0, CSaveGameSlotList::kActionId, "Save", "load").empty())
        return "the load screen's Load button reads \"Save\" as well";
    road.CaptureDrawn("load", RECT{0, 0, 1, 1});
    CSaveGameSlotList& slots = pLoad->m_slotList;
    int32_t loadRow = -1;
    for (int32_t r = 0; r < CVtxScreenSave::kVisibleRows && loadRow < 0; ++r) {
        CSaveGameSlot* pSlot = slots.GetSlot(slots.GetTopSlot() + r);
        if (pSlot != nullptr && folder == static_cast<LPCSTR>(pSlot->folderName))
            loadRow = r;
    }
    if (loadRow < 0)
        return "the load screen does not list the slot " + folder;
    if (!road.ClickControl(pLoad->m_manager, 0, CSaveGameSlotList::kActionId + loadRow))
        return "the load screen has no button for row " + std::to_string(loadRow);
    if (!road.TickUntil([&] { return road.Current() == pWorld; }, Road::kMostSwitchTicks))
        return "loading the slot did not lead to play";
    const std::string differences = Compare(saved, ReadState(road));
    if (!differences.empty())
        return "the loaded game differs from the saved one: " + differences;
    road.Tick();
    return "";
}

} // namespace playthrough
