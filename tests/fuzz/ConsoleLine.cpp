// Typed console lines: the whole input is one line of the world screen's
// console, run against a game with a visible area, two party members and a
// stranger. What a line leaves behind (replies, floating texts, queued
// messages, the creatures' changed values) is cleared or reset before the
// next input, so that inputs do not pile up.
#include "FuzzResources.h"
#include "FuzzSupport.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CDebugConsole.h"

#include "fixtures/CreatureWriter.h"

#include <string>

namespace {

class ConsoleBench {
public:
    static ConsoleBench& Get()
    {
        static ConsoleBench bench;
        return bench;
    }

    // Runs the line, then takes away what it left.
    void Run(const CString& sLine)
    {
        ExecuteConsoleLine(sLine);
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
        m_app.m_cMessageQueue.RemoveAll();
        m_area->RefreshObjectLists();
        m_game->m_clock.m_gameTime = 1000;
        m_game->m_partyGold = 0;
    }

private:
    ConsoleBench() : m_app(fuzz::ResourceBench::Get().App())
    {
        m_game = new CVtxGame;
        m_app.m_pVtxGame = m_game;
        if (m_app.m_pScreenWorld == nullptr)
            m_app.m_pScreenWorld = new CZvVtxScreenWorld;
        m_area = new CGameArea(0);
        m_area->game = m_game;
        m_game->m_areaSlots[0] = m_area;
        m_game->m_visibleAreaIndex = 0;
        const std::string image = fixtures::CreatureWriter().Bytes();
        for (int i = 0; i < 3; ++i) {
            CGameSprite* pCreature =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
            if (pCreature == nullptr)
                continue;
            pCreature->m_typeAI.m_name = i == 2 ? "GUARD" : "";
            pCreature->AddToArea(m_area, {60 + 20 * i, 60}, 0, CGameObject::LIST_SORTED);
            if (i < 2) {
                m_game->m_fixedCharacterSlots[m_game->m_partyCount] = pCreature->GetId();
                m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
            }
        }
        m_area->RefreshObjectLists();
    }
    // The creatures leave the area while it is still there: the game (and
    // with it its registry) goes first, then the area.
    ~ConsoleBench()
    {
        m_game->m_areaSlots[0] = nullptr;
        m_app.m_pVtxGame = nullptr;
        delete m_game;
        delete m_area;
    }

    CKelvorDravek& m_app;
    CVtxGame* m_game = nullptr;
    CGameArea* m_area = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString line(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ConsoleBench::Get().Run(line);
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    for (const char* line : {
             "CONSOLE:cpuid()", "console: CPUID()", "setvar=1", "givepartygold(100",
             "createitem(\"potn08\",2,1)", "createitem(3,\"potn08\")", "createcreature(\"golemxyz-and-more\")",
             "shazam(\"ar0100\",\"10.20\")", "shazam()", "setvar(\"foo\",\"global\",3)", "checkvar(\"::foo\")",
             "checkvar(\"foo\",\"GLOBAL\")", "addtime(30000,0,0,0)", "addtime(-1,0,0,0)",
             "exploremapchunk(100,100,50,0)", "exploremapchunk(-2147483648,-2147483648,2147483647,0)",
             "explorearea()", "unexplorearea()", "armageddon()",
             "setwalkscale(\"1.5\")", "setrunscale()", "playsound(\"voicelongname\",50,22050)",
             "reputationinc(-3)", "givepartyexp(1000)", "changestats(2,30,10,10,10,10)", "setpickpockets(150)",
             "setmorale(\"protagonist\",300)", "setmorale(\"guard\",5)", "setmorale(\"[PC]\",1)", "heroclass(2)",
             "heroclass(3)", "aldrictalk()", "fixengineroom()", "movetopoint()", "savevars(\"x\")",
             "triggernometry()", "enablecheatkeys(1)", "queryvideomode()", "strrefon()", "strrefoff()",
             "restorevars()", "setglobal(\"a\",\"b\",-2147483648)", "x(\"a,b\",+5,\"",
         })
        seeds.emplace_back(line);
}
