// Saved-game files: the reader's section and image checks, and the party,
// global creatures, variables, journal and bestiary it builds from a file
// that passes them.
#include "FuzzResources.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenJournal.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFileWriter.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    if (app.m_pScreenJournal == nullptr)
        app.m_pScreenJournal = new CVtxScreenJournal;
    const std::string bytes = fuzz::Bytes(data, size);
    fuzz::RunInput([&] {
        auto game = std::make_unique<CVtxGame>();
        app.m_pVtxGame = game.get();
        game->m_buildingFlag = 1;
        // A refused file leaves what it loaded to the caller, which ends the
        // half-built game as a failed load does.
        if (!game->ReadGameFile(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), FALSE) ||
            !game->m_gameInProgress.load())
            game->DestroyGame(FALSE, FALSE);
        app.m_pVtxGame = nullptr;
    });
    app.m_pVtxGame = nullptr;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::GameFileWriter writer;
    seeds.push_back(writer.Bytes());
    writer.party.push_back({});
    writer.party.back().partyIndex = 0;
    writer.globals.push_back({});
    writer.globals.push_back({});
    writer.globals.back().resource = "NOSUCH";
    writer.globals.back().image.clear();
    writer.globalVariables.push_back({"CHAPTER", 2});
    writer.specialVariables.push_back({"KAPUTZ", 1});
    writer.journal.push_back(std::string(12, '\x02'));
    writer.reservedEntries = 1;
    seeds.push_back(writer.Bytes());

    // A dead member standing in its area, and a dead global creature
    // recorded for that area, which the member's placement loads: both are
    // placed as bodies.
    fixtures::CreatureWriter dead;
    dead.stateFlags = CComputedStats::STATE_DEAD;
    fixtures::GameFileWriter bodies;
    bodies.party.push_back({});
    bodies.party.back().partyIndex = 0;
    bodies.party.back().areaName = "AR0100";
    bodies.party.back().image = dead.Bytes();
    bodies.globals.push_back({});
    bodies.globals.back().areaName = "AR0100";
    bodies.globals.back().image = dead.Bytes();
    seeds.push_back(bodies.Bytes());
}
