// The sparkle colour table "SPRKLCLR" (2DA text, resource type 1012): the
// game's rule table loaded from the text through the resource manager, and
// the five "RGB(r,g,b)" cells of every colour set read by the sparkle
// emitter, known sets and unknown ones alike.
#include "FuzzResources.h"

#include "app/C2daTable.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"

#include "fixtures/TextResourceWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace sparklecolourfuzz {

// One game for every input, owned by the application: only its colour
// table is loaded anew.
CVtxGame& Game()
{
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    if (app.m_pVtxGame == nullptr)
        app.m_pVtxGame = new CVtxGame;
    return *app.m_pVtxGame;
}

// A colour is 0x00BBGGRR whatever the cell held.
void CheckColours(const COLORREF (&colours)[5])
{
    for (COLORREF colour : colours)
        if ((colour & 0xFF000000u) != 0)
            std::abort();
}

std::string Cell(unsigned r, unsigned g, unsigned b)
{
    return "RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

} // namespace sparklecolourfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    CVtxGame& game = sparklecolourfuzz::Game();
    bench.WriteResource(C2daTable::ResourceType, fuzz::Bytes(data, size));
    fuzz::RunInput([&game] {
        C2daTable& table = game.m_ruleTables.SPRKLCLR;
        // Unbound first, so that the text is read again from the file.
        table.Load("");
        table.Load("FUZZ");
        for (uint16_t set = 0; set <= 13; ++set) {
            CGameSparkle sparkle(set, CGameSparkle::ModeShower, 25, 15, 1000, 10, 10);
            sparklecolourfuzz::CheckColours(sparkle.m_colours);
        }
        COLORREF colours[5];
        CGameSparkle::ReadColours(0xFFFF, colours);
        sparklecolourfuzz::CheckColours(colours);
        table.Load("");
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using sparklecolourfuzz::Cell;
    // Twelve rows of five colours; the last row's middle cell does not parse.
    fixtures::TwoDaWriter full("RGB(0,0,0)");
    full.Columns({"C0", "C1", "C2", "C3", "C4"});
    for (unsigned r = 0; r < 12; ++r) {
        std::vector<std::string> cells;
        for (unsigned i = 0; i < 5; ++i)
            cells.push_back(r == 11 && i == 2 ? "GREY" : Cell(r * 20, i * 50, 255 - r));
        full.Row("ROW" + std::to_string(r), cells);
    }
    const std::string text = full.Text();
    seeds.push_back(text);
    seeds.push_back(fixtures::ScrambledText(text));

    // Short rows, values past a byte, signs, blanks and a missing bracket.
    fixtures::TwoDaWriter odd("*");
    odd.Columns({"C0", "C1", "C2", "C3", "C4"})
        .Row("R0", {"RGB(300,256,4294967295)", "RGB(-1,2,3)"})
        .Row("R1", {"RGB(1,2)", "RGB(,,)", "rgb(1,2,3)", "RGB(1,2,3", "RGB(01,0x2,3)"})
        .Row("R2", {})
        .Row("R3", {"RGB(99999999999999999999,1,1)", "RGB(1,2,3)extra", "RGB( 7 , 8 , 9 )"});
    seeds.push_back(odd.Text("\n"));
    seeds.push_back(fixtures::TwoDaWriter().Columns({"C0"}).Text("\n"));
}
