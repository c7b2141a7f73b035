// The action menu's five buttons:
//   BM_ButtonArrayPage/<mode>  UpdateButtons (1, mode) then RebuildButtons
//                              once more, as a click that changes the
//                              highlight does. /3 a mage leader with 60
//                              memorised spells (the spell list is freed
//                              and built anew each time), /5 the
//                              protagonist's ability page with its three
//                              innate abilities. `entries` is the spell
//                              list's length (60) or the ability count (6).
//   BM_ButtonArrayDraw         the five buttons of the main page drawn with
//                              their counts into a 32-bit back buffer.
// The spells, pictures and digits are loose files found by the resource
// manager; the leader is the selection group's only member.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets three things at once: how many mage spell files the rig writes, how many spells the leader
// memorises, and the list length the page benchmark insists on. Changing it alone keeps them in
// step while 100 + n stays within three digits.
constexpr int kSpellCount = 60;
// The two kSpell values go into a spell file's header as its type; the two kOn values go into its
// ability as the location. Mage spells pair 1 with 2, innate ones 4 with 4, so the equal numbers
// of the second pair belong to different fields.
constexpr uint16_t kSpellMage = 1;
constexpr uint16_t kSpellInnate = 4;
constexpr uint16_t kOnSpells = 2;
constexpr uint16_t kOnInnate = 4;

std::string SpellName(int n)
{
    // Room for eight characters and the terminator. The names in use take seven: n = 0 gives
    // SPWI100 and n = 59 gives SPWI159. The file writing and the memorising both call this, so a
    // memorised name has a file behind it.
    char szName[9] = {};
    std::snprintf(szName, sizeof(szName), "SPWI%03d", 100 + n);
    return szName;
}

std::string SpellFile(uint16_t type, uint16_t location, const char* icon)
{
    // One header and a single ability are enough here. The icon is a resource name without
    // extension and has to be one of the pictures that the rig writes.
    fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.name = 1000;
    header.spellType = type;
    spell.SetSpellHeader(header);
    fixtures::AbilityFileWriter::SpellAbility ability;
    ability.location = location;
    ability.icon = icon;
    spell.AddSpellAbility(ability);
    return spell.Bytes();
}

// A 32 x 32 picture in two sequences of two frames (normal and pressed).
std::string Picture()
{
    fixtures::CellAnimWriter cells;
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0x808080;
    palette[2] = 0xC0C0C0;
    cells.SetPalette(palette);
    std::vector<uint8_t> pixels(32 * 32, 1);
    const int a = cells.AddFrame(32, 32, 0, 0, pixels, true);
    // The same buffer is refilled with index 2 for the second frame, so the two differ only in
    // shade: 0x808080 for the first, 0xC0C0C0 for the second.
    std::fill(pixels.begin(), pixels.end(), 2);
    const int b = cells.AddFrame(32, 32, 0, 0, pixels, true);
    // Both sequences point at the same two frames, so a button looks alike whichever sequence it
    // is drawn from.
    cells.AddCycle({static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
    cells.AddCycle({static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
    return cells.Bytes();
}

// The digits 0 to 9 as 4 x 7 frames of sequence 0.
std::string Digits()
{
    fixtures::CellAnimWriter cells;
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0xFFFFFF;
    cells.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int d = 0; d < 10; ++d)
        frames.push_back(static_cast<uint16_t>(cells.AddFrame(4, 7, 0, 0, std::vector<uint8_t>(28, 1), true)));
    // The frames were added in rising order, so a digit's place in the sequence is the digit
    // itself. All ten are the same solid block of 4 x 7 = 28 pixels.
    cells.AddCycle(frames);
    return cells.Bytes();
}

// A game with one creature selected, the files it needs in the override
// folder.
struct Rig {
    Rig()
    {
        // One picture serves all eleven names; the resources differ in name only, not in size or
        // content.
        const std::string picture = Picture();
        for (const char* szName : {"AMGENB1", "AMHILITE", "AMMAP", "AMJRNL", "AMINVNT", "AMSTAT", "AMSPLL", "SP085",
                                   "SP086", "SP087", "SPICON"})
            dir.WriteFile(std::string("override/") + szName + ".bam", picture);
        dir.WriteFile("override/NUMBER.bam", Digits());
        const std::string mageSpell = SpellFile(kSpellMage, kOnSpells, "SPICON");
        for (int n = 0; n < kSpellCount; ++n)
            dir.WriteFile("override/" + SpellName(n) + ".spl", mageSpell);
        const std::string innate = SpellFile(kSpellInnate, kOnInnate, "SPICON");
        for (const char* szName : {"SPIN103", "SPIN104", "SPIN108"})
            dir.WriteFile(std::string("override/") + szName + ".spl", innate);
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        // The relative paths resolve because the temporary folder was entered as the working
        // directory. The key table is not tried if the folder fails. The result is only recorded,
        // so the rest of the rig is still built and the destructor has a whole object to take
        // down.
        ok = app->m_dimm.AddIndexedFolder(".\\override\\", FALSE) && app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);

        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        area = std::make_unique<CGameArea>(0);
        game->m_areaSlots[0] = area.get();
    }
    ~Rig()
    {
        // Null when no leader was asked for or its creation failed; then no spell was memorised
        // and there is nothing to free.
        if (pLeader != nullptr) {
            for (auto& list : pLeader->m_memorizedMage)
                while (!list.IsEmpty())
                    delete list.RemoveHead();
            while (!pLeader->m_memorizedInnate.IsEmpty())
                delete pLeader->m_memorizedInnate.RemoveHead();
        }
        // The spell list is a static member of the button array, so it would outlive this game and
        // be found by the next rig.
        game->m_actionButtons.FreeSpellButtonList();
        game->GetSelectionGroup()->Clear();
        // The area belongs to the rig's own pointer, so the game has to let go of its slot before
        // it is destroyed.
        game->m_areaSlots[0] = nullptr;
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The selected leader of the class, a companion of the index or -1.
    bool AddLeader(uint8_t nClass, int32_t nCompanion)
    {
        const std::string file = fixtures::CreatureWriter().Bytes();
        pLeader = CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        if (pLeader == nullptr)
            return false;
        // The selector carries the sprite's own id, so it can only be built once the sprite
        // exists.
        const CAIObjectType selector(2, 1, 1, nClass, 0, 1, 0, pLeader->GetId());
        pLeader->SetSelectors(selector, TRUE, TRUE);
        CComputedStats& stats = pLeader->m_derivedStats;
        stats.m_level1 = stats.m_level2 = stats.m_level3 = 20;
        pLeader->m_inParty = 1;
        // With -1 the script name stays as created; 0 takes the first name in the companion table.
        if (nCompanion >= 0)
            std::strncpy(pLeader->m_scriptName, COMPANION_SCRIPT_NAMES[nCompanion], sizeof(pLeader->m_scriptName) - 1);
        game->GetSelectionGroup()->AddMember(pLeader);
        return true;
    }
    static void Memorise(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const std::string& name)
    {
        // The list holds a bare pointer; the rig's destructor deletes the copies left in the
        // leader's mage and innate lists.
        auto* pCopy = new CMemorizedSpell;
        pCopy->m_resRef = CResourceName(name.c_str());
        pCopy->m_flags = CMemorizedSpell::FLAG_READY;
        list.AddTail(pCopy);
    }

    // Declared first so that it is made before the application and removed after it: members are
    // destroyed in reverse order.
    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    CGameSprite* pLeader = nullptr;
    bool ok = false;
};

void BM_ButtonArrayPage(benchmark::State& state)
{
    Rig rig;
    const int32_t nMode = static_cast<int32_t>(state.range(0));
    const bool bSpells = nMode == 3;
    if (!rig.ok || !rig.AddLeader(bSpells ? CComputedStats::CLASS_MAGE : CComputedStats::CLASS_THIEF,
                                  bSpells ? -1 : 0)) {
        state.SkipWithError("no game");
        return;
    }
    if (bSpells) {
        // Deals the spells out in turn over the level lists: spell 0 to the first, spell 1 to the
        // second, and round again after the last.
        for (int n = 0; n < kSpellCount; ++n)
            Rig::Memorise(rig.pLeader->m_memorizedMage[n % CGameSprite::NUM_MAGE_LEVELS], SpellName(n));
    } else {
        for (const char* szName : {"SPIN103", "SPIN104", "SPIN108"})
            Rig::Memorise(rig.pLeader->m_memorizedInnate, szName);
    }
    CZvVtxButtonArray& buttons = rig.game->m_actionButtons;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buttons.UpdateButtons(1, nMode));
        benchmark::DoNotOptimize(buttons.RebuildButtons());
    }
    // A null list counts as 0 entries, which then fails the check below instead of being
    // dereferenced.
    const int32_t nEntries = bSpells ? (CZvVtxButtonArray::m_spellButtonList != nullptr
                                            ? CZvVtxButtonArray::m_spellButtonList->GetCount()
                                            : 0)
                                     : buttons.m_abilityCount;
    state.counters["entries"] = static_cast<double>(nEntries);
    // Checked after the loop, so a run that timed a half-empty page ends as an error and not as a
    // fast result. The ability page must show 6 entries although only three innate spells were
    // memorised.
    if (nEntries != (bSpells ? kSpellCount : 6))
        state.SkipWithError("the page did not fill");
}
BENCHMARK(BM_ButtonArrayPage)->ArgName("mode")->Arg(3)->Arg(5);

void BM_ButtonArrayDraw(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok || !rig.AddLeader(CComputedStats::CLASS_MAGE, -1)) {
        state.SkipWithError("no game");
        return;
    }
    benchsupport::BenchMode mode(32, false);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    // The depth has to agree with the 32-bit surfaces made above.
    rig.app->m_display.m_currentBitDepth = 32;
    rig.app->m_display.SetCurrentDisplayMode(&mode);
    CZvVtxButtonArray& buttons = rig.game->m_actionButtons;
    // Filled once, outside the loop, so that only drawing is timed.
    buttons.UpdateButtons(1, 0);
    // Counts of one to three digits, one button selected and one greyed.
    for (int i = 0; i < CZvVtxButtonArray::ButtonCount; ++i)
        buttons.m_buttons[i].count = i == 0 ? 0 : i * 47;
    buttons.m_buttons[1].selected = 1;
    buttons.m_buttons[3].disabled = 1;
    int32_t nDrawn = 0;
    for (auto _ : state) {
        // Reset on each pass, so the final figure is the count of one pass and not a running
        // total.
        nDrawn = 0;
        for (int i = 0; i < CZvVtxButtonArray::ButtonCount; ++i) {
            // Buttons stand 40 pixels apart from x = 100 (100, 140, 180 ...), which leaves 8
            // pixels between pictures 32 wide.
            POINT at{100 + 40 * i, 600};
            // A return of 0 counts as drawn; the result of drawing the count is not looked at.
            nDrawn += buttons.RenderButtonPicture(&at, 0, i, 0) == 0 ? 1 : 0;
            buttons.RenderButtonCount(&at, 0, i, 0);
        }
        benchmark::DoNotOptimize(nDrawn);
    }
    // The mode was declared after the rig and is destroyed before it, so the display must drop its
    // pointer here, while both still exist.
    rig.app->m_display.SetCurrentDisplayMode(nullptr);
    state.counters["drawn"] = static_cast<double>(nDrawn);
    if (nDrawn != CZvVtxButtonArray::ButtonCount)
        state.SkipWithError("a picture was not drawn");
}
BENCHMARK(BM_ButtonArrayDraw);

} // namespace
