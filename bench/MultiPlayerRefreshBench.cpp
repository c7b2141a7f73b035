// The multiplayer session screen's per-tick refresh:
//   BM_RefreshMainPanel  one RefreshMainPanel of panel 0 in mode 1 with all
//                        six character slots filled: each row reads its
//                        slot, shares its creature through the object
//                        registry for the name (a talk-table text) and the
//                        small portrait, and sets its toggle, buttons,
//                        captions and portrait; then the chat display and
//                        the buttons 28, 29 and 43. `per_refresh_us` is one
//                        refresh (it runs every tick while no popup is
//                        open), `named` the rows whose character button or
//                        caption shows the creature's name (must be 6).
// The screen has its layout "GUIMP" loaded; there is no session, so no
// player owns a row. Nothing is drawn.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "ui/DkUI.h"
#include "ui/controls/Caption.h"
#include "util/ByteOrder.h"

#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace multiplayerrefreshbench {

constexpr int kSlots = 6;
constexpr uint32_t kFirstNameRef = 700;

std::string CharacterName(int slot) { return "Character " + std::to_string(slot + 1); }

struct RefreshBench {
    RefreshBench()
    {
        for (const fixtures::DemoScreens::File& f : fixtures::MultiPlayerLayoutFiles())
            dir.WriteFile("override/" + f.file, f.bytes);
        dir.WriteFile("override/PORTBN.BMP", fixtures::MultiPlayerPortraitBitmap(0x203040, 0x506070));
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm);
        std::map<uint32_t, std::string> texts = fixtures::MultiPlayerTexts();
        for (int slot = 0; slot < kSlots; ++slot)
            texts[kFirstNameRef + static_cast<uint32_t>(slot)] = CharacterName(slot);
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ok = tlk.WriteTo(dir / "dialog.tlk") && ok;
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        if (!ok)
            return;
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        screen = std::make_unique<CVtxScreenMultiPlayer>();
        app->m_pScreenMultiPlayer = screen.get();
        screen->OnStartup();
        ok = screen->m_manager.m_bLoaded != FALSE;
        screen->m_entryMode = 1;
        CMultiplayerSettings& settings = *game->GetMultiplayerSettings();
        for (int slot = 0; slot < kSlots; ++slot) {
            const int32_t nId = AddCharacter(kFirstNameRef + static_cast<uint32_t>(slot));
            ok = ok && nId != -1;
            game->m_fixedCharacterSlots[slot] = nId;
            settings.characterStatus[slot] = 1;
            settings.characterReady[slot] = static_cast<uint8_t>(slot % 2);
        }
    }
    ~RefreshBench()
    {
        if (screen != nullptr)
            screen->OnShutdown();
        app->m_pScreenMultiPlayer = nullptr;
        if (game != nullptr)
            game->m_objectRegistry.Clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    RefreshBench(const RefreshBench&) = delete;
    RefreshBench& operator=(const RefreshBench&) = delete;

    // A bare creature with a name reference and a small portrait, in the
    // registry; -1 when it is refused.
    int32_t AddCharacter(uint32_t nameRef)
    {
        auto* pCreature = new CGameSprite(nullptr, 0);
        if (pCreature->m_animation.m_animationType == nullptr)
            pCreature->m_animation.m_animationType = new CGameAnimationType;
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), nameRef);
        CResourceName("PORTBN").CopyTo(pCreature->m_baseStats +
                                       (CGameSprite::OFS_SMALL_PORTRAIT - CGameSprite::BASE_STATS_OFFSET));
        int32_t nId = -1;
        if (game->m_objectRegistry.Add(&nId, pCreature, INFINITE) != CGameObjectRegistry::kDone) {
            delete pCreature;
            return -1;
        }
        pCreature->m_id = nId;
        return nId;
    }

    // The rows whose character button or caption shows the creature's name.
    int Named()
    {
        CUILayoutPanel* pPanel = screen->m_manager.GetPanel(CVtxScreenMultiPlayer::MainPanel);
        int n = 0;
        for (int slot = 0; slot < kSlots; ++slot) {
            const uint32_t row = static_cast<uint32_t>(slot);
            auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(CVtxScreenMultiPlayer::CharacterButton + row));
            auto* pCaption = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(CVtxScreenMultiPlayer::kCharacterCaption + row));
            CString sCaption;
            if (pCaption != nullptr)
                pCaption->GetText(sCaption);
            const CString sName(CharacterName(slot).c_str());
            if ((pButton != nullptr && pButton->GetText() == sName) || sCaption == sName)
                ++n;
        }
        return n;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CVtxScreenMultiPlayer> screen;
    bool ok = false;
};

void BM_RefreshMainPanel(benchmark::State& state)
{
    RefreshBench bench;
    if (!bench.ok) {
        state.SkipWithError("the layout, the talk table or the characters were not made");
        return;
    }
    int64_t nRefreshes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.screen->RefreshMainPanel();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nRefreshes;
        benchmark::ClobberMemory();
    }
    state.counters["per_refresh_us"] = seconds * 1e6 / static_cast<double>(nRefreshes);
    state.counters["named"] = bench.Named();
}
BENCHMARK(BM_RefreshMainPanel)->Unit(benchmark::kMicrosecond);

} // namespace multiplayerrefreshbench
