// The spell panel's buttons:
//   BM_SpellButtons/<depth>  the 32 spell buttons of a spell panel (12
//                            memorised slots with their "IVSLOT" frame and
//                            20 known spells, 40 x 40 each, every one with a
//                            32 x 32 icon) redrawn at 16 or 32 bits, every
//                            second one drawn as a spell that is not ready
//                            (its icon at half density). Each button copies
//                            the back buffer under it into the scratch
//                            surface, draws there and copies back keyed.
//                            `per_button_us` is one button; `drawn` the
//                            buttons whose pixels changed in a check frame
//                            (must be 32).
// The spells and pictures are loose files found by the resource manager;
// the buttons stand on one panel of a screen that only shows them.
#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "screen/CGameScreen.h"
#include "gamescreens/VtxScreenSpell.h"
#include "ui/DkUI.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kButtons = 32;
constexpr int kSide = 40;
constexpr int kIconSide = 32;
constexpr uint32_t kPanel = 3;

std::string SpellName(int n)
{
    char szName[9] = {};
    std::snprintf(szName, sizeof(szName), "SPWI%03d", 100 + n);
    return szName;
}

std::string IconName(int n)
{
    char szName[9] = {};
    std::snprintf(szName, sizeof(szName), "SPWI%03dC", 100 + n);
    return szName;
}

std::string SpellFile(const std::string& icon)
{
    fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.name = 1000;
    header.spellType = 1;
    header.level = 1;
    header.icon = icon;
    spell.SetSpellHeader(header);
    fixtures::AbilityFileWriter::SpellAbility ability;
    ability.location = 2;
    spell.AddSpellAbility(ability);
    return spell.Bytes();
}

// A run-length coded picture of a side with a transparent one-pixel border
// and coloured rows inside.
std::string Picture(int side, uint32_t colour)
{
    fixtures::CellAnimWriter cells;
    std::vector<uint32_t> palette(256, 0);
    palette[1] = colour;
    palette[2] = colour ^ 0x404040;
    cells.SetPalette(palette);
    std::vector<uint8_t> pixels(static_cast<size_t>(side * side), 0);
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x)
            pixels[static_cast<size_t>(y * side + x)] = static_cast<uint8_t>(1 + (y & 1));
    cells.AddCycle({static_cast<uint16_t>(cells.AddFrame(static_cast<uint16_t>(side), static_cast<uint16_t>(side), 0,
                                                         0, pixels, true))});
    return cells.Bytes();
}

// A screen that only shows its panel in the bench's display mode.
class BenchScreen : public CGameScreen {
public:
    explicit BenchScreen(CDisplayMode* pMode) { m_videoMode = pMode; }
};

struct Rig {
    explicit Rig(int depth) : mode(depth, false)
    {
        for (int n = 0; n < kButtons; ++n) {
            dir.WriteFile("override/" + SpellName(n) + ".spl", SpellFile(IconName(n)));
            dir.WriteFile("override/" + IconName(n) + ".bam", Picture(kIconSide, 0x206080 + 0x030405 * uint32_t(n)));
        }
        dir.WriteFile("override/IVSLOT.bam", Picture(kSide, 0x808080));
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        ok = mode.m_ok && app->m_dimm.AddIndexedFolder(".\\override\\", FALSE) &&
             app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        app->m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        app->m_display.m_requestedBitDepth = static_cast<uint16_t>(depth);
        app->m_display.SetCurrentDisplayMode(&mode);
        screen = std::make_unique<BenchScreen>(&mode);
        app->m_pCurrentScreen.store(screen.get());

        CUIManager& manager = screen->m_manager;
        manager.m_pOwner = screen.get();
        manager.m_bLoaded = TRUE;
        const std::string panel = fixtures::LayoutPanel(kPanel, 100, 100, 8 * (kSide + 8), 4 * (kSide + 8)).Bytes(0, 0);
        pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(panel.data()));
        manager.AddPanel(pPanel);
        pPanel->SetVisible(TRUE);
        for (int n = 0; n < kButtons; ++n) {
            const uint16_t x = static_cast<uint16_t>((n % 8) * (kSide + 8));
            const uint16_t y = static_cast<uint16_t>((n / 8) * (kSide + 8));
            const std::string record = fixtures::PushButtonRecord(2 + uint32_t(n), x, y, kSide, kSide).Bytes();
            auto* pButton = new CUIControlButtonSpellSlot(pPanel, reinterpret_cast<const uint8_t*>(record.data()));
            pPanel->AppendControl(pButton);
            pButton->m_bVisible = 1;
            pButton->SetActive(TRUE);
            // The first twelve are memorised slots, the rest known spells;
            // every second one is drawn as not ready.
            pButton->SetSpell(CResourceName(SpellName(n).c_str()));
            pButton->SetSlotShown(n < 12);
            pButton->SetReady(n % 2 == 0);
            buttons.push_back(pButton);
        }
        notReady = 0;
        for (auto* pButton : buttons)
            notReady += pButton->m_bReady ? 0 : 1;
    }
    ~Rig()
    {
        app->m_pCurrentScreen.store(nullptr);
        app->m_display.SetCurrentDisplayMode(nullptr);
        screen.reset();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A back buffer of one grey.
    void ClearBack(DWORD value)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (mode.m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return;
        const int bytes = mode.GetBitDepth() / 8;
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * DWORD(bytes), &value,
                            static_cast<size_t>(bytes));
        mode.m_table[0]->Unlock(desc.lpSurface);
    }
    // Whether any pixel of the button differs from the value.
    bool Changed(CUIControlButtonSpellSlot& button, DWORD value)
    {
        const RECT r = button.GetScreenRect();
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (mode.m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return false;
        const int bytes = mode.GetBitDepth() / 8;
        bool bChanged = false;
        for (LONG y = r.top; y < r.bottom && !bChanged; ++y)
            for (LONG x = r.left; x < r.right && !bChanged; ++x) {
                DWORD v = 0;
                std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes,
                            static_cast<size_t>(bytes));
                bChanged = v != value;
            }
        mode.m_table[0]->Unlock(desc.lpSurface);
        return bChanged;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    benchsupport::BenchMode mode;
    std::unique_ptr<BenchScreen> screen;
    CUILayoutPanel* pPanel = nullptr;
    std::vector<CUIControlButtonSpellSlot*> buttons;
    int notReady = 0;
    bool ok = false;
};

void BM_SpellButtons(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("no resources or surfaces");
        return;
    }
    // One check frame over a plain background: every button draws.
    const DWORD background = 0x1;
    rig.ClearBack(background);
    for (auto* pButton : rig.buttons)
        pButton->Render(TRUE);
    int nDrawn = 0;
    for (auto* pButton : rig.buttons)
        nDrawn += rig.Changed(*pButton, background) ? 1 : 0;

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto* pButton : rig.buttons)
            pButton->Render(TRUE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_button_us"] =
        state.iterations() > 0 ? seconds * 1e6 / (double(state.iterations()) * kButtons) : 0.0;
    state.counters["drawn"] = static_cast<double>(nDrawn);
    state.counters["not_ready"] = static_cast<double>(rig.notReady);
    if (nDrawn != kButtons)
        state.SkipWithError("a button was not drawn");
}
BENCHMARK(BM_SpellButtons)->ArgName("depth")->Arg(16)->Arg(32);

} // namespace
