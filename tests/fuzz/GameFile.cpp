// Saved-game files: the reader's section and image checks, and the party,
// global creatures, variables, journal and bestiary it builds from a file
// that passes them. Each file is read twice: as a nested read does, without
// progress, and as the load screen does, with the progress shown (its waits
// pass at once here).
#include "FuzzResources.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "gamescreens/VtxScreenJournal.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/GameFormatWriter.h"

#include "backend/TestHooks.h"

#include <memory>

namespace {

void ReadGame(CKelvorDravek& app, const std::string& bytes, BOOL bShowProgress)
{
    fuzz::RunInput([&] {
        auto game = std::make_unique<CVtxGame>();
        app.m_pVtxGame = game.get();
        game->m_buildingFlag = 1;
        // A refused file leaves what it loaded to the caller, which ends the
        // half-built game as a failed load does.
        if (!game->ReadGameFile(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                bShowProgress) ||
            !game->m_gameInProgress.load())
            game->DestroyGame(FALSE, FALSE);
        app.m_pVtxGame = nullptr;
    });
    app.m_pVtxGame = nullptr;
}

// The load screen's progress display: the total of a game load, nothing
// done yet.
void OpenLoadProgress(CKelvorDravek& app)
{
    CProgressStatus& status = app.m_progressStatus;
    status.Reset();
    status.m_total = 30000000;
    status.m_showing = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // The animation types end the program on an animation id whose kind
        // or variant they do not know.
        fuzz::AllowDataAssertion("ObjAnimation", nullptr);
        return true;
    }();
    (void)allowed;
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    if (app.m_pScreenJournal == nullptr)
        app.m_pScreenJournal = new CVtxScreenJournal;
    const std::string bytes = fuzz::Bytes(data, size);
    ReadGame(app, bytes, FALSE);
    OpenLoadProgress(app);
    testhooks::SetSleepHook([](DWORD) {});
    ReadGame(app, bytes, TRUE);
    testhooks::SetSleepHook(nullptr);
    // The frame that would draw the progress lets the resource service go on.
    app.m_dimm.m_stop.store(0);
    app.m_progressStatus.Reset();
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

    // A selected member in no area whose record carries every field the
    // reader restores: a facing beyond 15, quick buttons of slots and spells
    // it does not hold, a best kill stored as 0, a name text that fills its
    // 32 bytes with no end, and coordinates of 0xFFFF; and a global creature
    // with favourites and a voice set.
    fixtures::CreatureWriter nameless;
    nameless.Set32(0x08, 0xFFFFFFFF);
    fixtures::GameFileWriter full;
    full.party.push_back({});
    fixtures::GameFileWriter::Record& member = full.party.back();
    member.flags = 0x8001;
    member.partyIndex = 0;
    member.direction = 0x12345;
    member.x = 0xFFFF;
    member.y = 0xFFFF;
    member.modalState = 0x1FF;
    member.mood = -300;
    member.localValues.fill(-1);
    member.weaponSlots = {43, 44, 0xFFFF, 99};
    member.weaponAbilities = {0, 1, 0xFFFF, 7};
    member.spells = {"SPWI112", "", "NOSPELLX"};
    member.itemSlots = {17, 18, 19, 20, 46};
    member.itemAbilities = {0, 0, 2, 0xFFFF, 0};
    member.nameText = std::string(32, 'K');
    member.talkCount = 0xFFFFFFFF;
    member.bestKillName = 0;
    member.voiceSet = "VOICE1";
    member.image = nameless.Bytes();
    full.globals.push_back({});
    fixtures::GameFileWriter::Record& global = full.globals.back();
    global.bestKillName = 1234;
    global.inParty = 1;
    global.favouriteSpells = {{{"SPWI112", 4}, {"SPPR101", 0xFFFF}, {}, {"SPWI304", 1}}};
    global.favouriteWeapons = {{{"SW1H01", 30}, {}, {}, {}}};
    global.voiceSet = "VOICE2";
    seeds.push_back(full.Bytes());

    // Party counts the file cannot hold: a thousand members, whose progress
    // share passes 2^31, and seven, one past the character slots.
    for (uint32_t count : {1000u, 7u}) {
        std::string bytes = writer.Bytes();
        fixtures::PatchLE32(bytes, 0x24, count);
        seeds.push_back(bytes);
    }
}
