// The character record screen:
//   BM_LevelUpOpenCancel    the level-up pop-up opened (every gain worked
//                           out, shown and put on the member, with the
//                           snapshots taken) and cancelled (everything taken
//                           back) for a fighter whose experience makes it
//                           jump from level 1 to level 20. `per_open_us` is
//                           one open and cancel; `lines` the gains listed,
//                           `level_shown` the level while open (20).
//   BM_RecordDualClassThief one rebuild of the record's information text for
//                           a fighter who became a thief; `lines` the lines
//                           of the text.
// The screen has its layout "GUIREC" loaded, the talk table and the rule
// tables their data, as in play; the member is the party's only one.
// Nothing is drawn.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "charscreens/VtxScreenCharacter.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace characterscreenbench {

constexpr uint32_t kExperiencePerLevel = 1000; // the fixture's level table
constexpr uint32_t kDualClassFighterToThief = 0x8;

struct RecordBench {
    RecordBench()
    {
        dir.WriteFile("override/GUIREC.chu", fixtures::CharacterLayoutBytes());
        for (const auto& cell : fixtures::CharacterLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& bitmap : fixtures::CharacterBitmaps())
            dir.WriteFile("override/" + bitmap.first + ".BMP", bitmap.second);
        // The generation screen's tables first: the record screen's share
        // some of their names and replace them.
        for (const auto& table : fixtures::CreateCharTables())
            dir.WriteFile("override/" + table.first + ".2DA", table.second);
        for (const auto& table : fixtures::CharacterTables())
            dir.WriteFile("override/" + table.first + ".2DA", table.second);
        // No experience cap stops the member.
        fixtures::TwoDaWriter cap("-1");
        cap.Columns({"VALUE"});
        for (const char* key : {"FIGHTER", "THIEF", "FIGHTER_THIEF"})
            cap.Row(key, {"1000000"});
        dir.WriteFile("override/xpcap.2DA", cap.Text());
        ok = fixtures::DemoArea::WriteAnimationData(dir.Path());
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(fixtures::CharacterTexts());
        ok = tlk.WriteTo(dir / "dialog.tlk") && ok;
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        if (!ok)
            return;
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        app->m_pScreenCharacter = new CVtxScreenCharacter;
        screen = app->m_pScreenCharacter;
        screen->m_manager.fInit(screen, CResourceName("GUIREC"));
        ok = screen->m_manager.GetPanel(CVtxScreenCharacter::PanelLevelUp) != nullptr;
    }
    ~RecordBench()
    {
        if (screen != nullptr)
            screen->m_manager.Uninit();
        if (game != nullptr)
            game->m_objectRegistry.Clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    RecordBench(const RecordBench&) = delete;
    RecordBench& operator=(const RecordBench&) = delete;

    // The party's only member, selected on the screen.
    CGameSprite* AddMember(uint8_t classId, uint32_t flags, uint8_t level, uint32_t experience)
    {
        fixtures::CreatureWriter cre;
        cre.hitPoints = 10;
        cre.maxHitPoints = 10;
        cre.animationId = fixtures::DemoArea::TownsfolkAnimation;
        cre.Set32(CGameSprite::OFS_NAME, fixtures::kRecMemberNameRef);
        cre.Set32(CGameSprite::OFS_FLAGS, flags);
        cre.Set32(CGameSprite::OFS_EXPERIENCE, experience);
        cre.Set8(CGameSprite::OFS_LEVEL1, level);
        cre.Set8(CGameSprite::OFS_LEVEL2, level);
        const uint8_t abilities[7] = {16, 0, 12, 12, 16, 15, 11};
        for (uint32_t i = 0; i < 7; ++i)
            cre.Set8(CGameSprite::OFS_STRENGTH + i, abilities[i]);
        // THAC0 and the five saves of a first-level member.
        cre.Set8(0x52, 20);
        for (uint32_t i = 0; i < 5; ++i)
            cre.Set8(CGameSprite::OFS_SAVE_VS_DEATH + i, static_cast<uint8_t>(14 + i));
        cre.Set16(0x246, CVtxScreenCharacter::kNoSchool);
        cre.Set8(0x315, 1); // humanoid
        cre.Set8(0x316, 1); // human
        cre.Set8(0x317, classId);
        cre.Set8(0x319, 1);
        cre.Set8(0x31F, 0x22);
        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        if (pCreature == nullptr)
            return nullptr;
        pCreature->m_inParty = 1;
        game->m_partyIds[0] = pCreature->GetId();
        game->m_fixedCharacterSlots[0] = pCreature->GetId();
        game->m_partyCount = 1;
        screen->m_selectedMember = 0;
        pCreature->m_effectsDirty = TRUE;
        pCreature->ProcessStateChanges();
        return pCreature;
    }
    int32_t LineCount(uint32_t panel, uint32_t control)
    {
        CUILayoutPanel* pPanel = screen->m_manager.GetPanel(panel);
        auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(control)) : nullptr;
        if (pArea == nullptr)
            return 0;
        int32_t n = 0;
        CString sLabel, sText;
        while (pArea->GetString(n, sLabel, sText))
            ++n;
        return n;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    CVtxScreenCharacter* screen = nullptr;
    bool ok = false;
};

void BM_LevelUpOpenCancel(benchmark::State& state)
{
    RecordBench bench;
    if (!bench.ok) {
        state.SkipWithError("the layout did not load");
        return;
    }
    CGameSprite* pCreature =
        bench.AddMember(CComputedStats::CLASS_FIGHTER, 0, 1, kExperiencePerLevel * 19);
    if (pCreature == nullptr) {
        state.SkipWithError("the creature was not made");
        return;
    }
    CVtxScreenCharacter& screen = *bench.screen;
    int64_t nOpened = 0;
    double seconds = 0.0;
    int32_t nLines = 0;
    int32_t nLevel = 0;
    srand(20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Through the pop-up stack when the screen has one, else the
        // level-up's own two steps.
        screen.OpenPopup(CVtxScreenCharacter::PanelLevelUp, pCreature);
        const bool bStacked = screen.GetTopPopup() != nullptr;
        if (!bStacked)
            screen.InitLevelUp(pCreature);
        nLines = bench.LineCount(CVtxScreenCharacter::PanelLevelUp, 3);
        nLevel = pCreature->GetDerivedStats().m_level1;
        if (bStacked)
            screen.OnPopupCancel();
        else
            screen.OnLevelUpCancel(pCreature);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nOpened;
        benchmark::ClobberMemory();
    }
    if (pCreature->GetDerivedStats().m_level1 != 1)
        state.SkipWithError("the cancel left the level raised");
    state.counters["per_open_us"] = seconds * 1e6 / static_cast<double>(nOpened);
    state.counters["lines"] = nLines;
    state.counters["level_shown"] = nLevel;
}
BENCHMARK(BM_LevelUpOpenCancel)->Unit(benchmark::kMicrosecond);

void BM_RecordDualClassThief(benchmark::State& state)
{
    RecordBench bench;
    if (!bench.ok) {
        state.SkipWithError("the layout did not load");
        return;
    }
    CGameSprite* pCreature = bench.AddMember(CComputedStats::CLASS_FIGHTER_THIEF, kDualClassFighterToThief, 7,
                                             kExperiencePerLevel * 6);
    if (pCreature == nullptr) {
        state.SkipWithError("the creature was not made");
        return;
    }
    for (auto _ : state) {
        bench.screen->UpdateInformation(TRUE);
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = bench.LineCount(CVtxScreenCharacter::PanelRecord, 0);
}
BENCHMARK(BM_RecordDualClassThief)->Unit(benchmark::kMicrosecond);

} // namespace characterscreenbench
