// A floating text broken into lines of at most 250 pixels:
//   BM_FloatBreakLines  a 600-character text of words of 3 to 9 letters,
//                       measured afresh and broken each time (what the first
//                       draw after a text or font change does). range(0) is
//                       the font: 0 the 8-pixel block font of the demo
//                       screens, 1 the same glyphs 5 pixels wide (twice as
//                       many characters a line).
// The font is a loose cell-animation file found by the resource manager.
#include "creature/CFloatMessage.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The printable characters as solid boxes of the width (the space empty).
std::string NarrowFont(uint16_t width)
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int c = 32; c < 127; ++c) {
        fixtures::CellAnimWriter::Glyph g;
        g.code = static_cast<uint8_t>(c);
        g.width = width;
        g.height = 11;
        g.centerX = 0;
        g.centerY = 0;
        g.pixels.assign(size_t(width) * 11, c == ' ' ? 0 : 255);
        glyphs.push_back(g);
    }
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

// 600 characters of words of 3 to 9 letters, one space between them.
std::string Words()
{
    std::string text;
    for (int n = 0; text.size() < 600; ++n) {
        if (!text.empty())
            text += ' ';
        text.append(static_cast<size_t>(3 + (n * 5) % 7), static_cast<char>('a' + n % 26));
    }
    text.resize(600);
    return text;
}

void BM_FloatBreakLines(benchmark::State& state)
{
    fixtures::TempFolder dir(true);
    dir.WriteFile(std::string("override/") + CFloatMessage::DEFAULT_FONT + ".bam",
                  state.range(0) == 0 ? fixtures::DemoScreens::BlockFont() : NarrowFont(5));
    dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                    .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                    .Bytes());
    auto app = std::make_unique<CKelvorDravek>();
    if (!app->m_dimm.AddIndexedFolder(".\\override\\", FALSE) || !app->m_dimm.LoadKeyTable(".\\Dravek.key")) {
        state.SkipWithError("no resource folder");
        return;
    }
    app->m_dimm.SetMemoryBudget(100000000);

    const CString text = Words().c_str();
    auto message = std::make_unique<CFloatMessage>(text, 0, 0, -1, RGB(255, 255, 255), 0, 0);
    // The first draw loads the font (no area is in view, so nothing is drawn).
    message->Render();
    if (!message->HasFont()) {
        state.SkipWithError("font not found");
        return;
    }
    for (auto _ : state) {
        message->SetText(text);
        message->BreakLines();
        benchmark::DoNotOptimize(message->m_lineCount);
    }
    state.counters["lines"] = message->m_lineCount;
    state.SetItemsProcessed(state.iterations());
    message.reset();
    app.reset();
}
BENCHMARK(BM_FloatBreakLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
