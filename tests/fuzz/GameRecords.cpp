// The game state's small records from outside: journal records and the
// statistics block of a saved game, and the control-change buffer another
// machine sends. The first byte picks the reader; the rest is its input.
#include "FuzzSupport.h"

#include "game/CGameJournal.h"
#include "game/CGameObjectRegistry.h"
#include "game/CGameStatsSprite.h"
#include "object/CGameObject.h"

#include "fixtures/GameRecordWriter.h"

#include <memory>

namespace {

// The saved journal: as many whole records as the bytes hold, as the
// saved-game reader hands them over.
void Journal(const std::string& bytes)
{
    CGameJournal journal;
    const int32_t nRecords = static_cast<int32_t>(bytes.size() / CGameJournal::RecordSize);
    std::unique_ptr<BYTE[]> pCopy(new BYTE[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), pCopy.get());
    journal.Unmarshal(pCopy.get(), nRecords);
    std::unique_ptr<BYTE[]> pOut(new BYTE[static_cast<size_t>(journal.GetCount()) * CGameJournal::RecordSize + 1]);
    journal.Marshal(pOut.get());
}

void Stats(const std::string& bytes)
{
    CGameStatsSprite stats;
    std::unique_ptr<BYTE[]> pCopy(new BYTE[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), pCopy.get());
    if (stats.Unmarshal(pCopy.get(), static_cast<uint32_t>(bytes.size()))) {
        BYTE out[CGameStatsSprite::SAVED_SIZE];
        stats.Marshal(out);
    }
}

// The registry a change stamps its object in, holding one object.
int32_t RegisteredObject()
{
    static CGameObjectRegistry registry(10, 10);
    static const int32_t nId = [] {
        g_pObjectRegistry = &registry;
        int32_t id = -1;
        registry.Add(&id, new CGameObject, INFINITE);
        return id;
    }();
    return nId;
}

// A received control-change buffer (message header included), against an
// array that knows one pair, so that a change can apply.
void ControlChanges(const std::string& bytes)
{
    if (bytes.empty())
        return;
    CGameRemoteObjectArray array(16);
    array.Add(7, 0x00010002, RegisteredObject(), FALSE);
    // Exactly the bytes given, so that the sanitizer sees a read past the end.
    std::unique_ptr<BYTE[]> pCopy(new BYTE[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), pCopy.get());
    fuzz::RunInput([&] { array.UnmarshalControlChanges(pCopy.get(), static_cast<DWORD>(bytes.size())); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A buffer that disagrees with its own counts ends the program.
        fuzz::AllowDataAssertion("CGameRemoteObjectArray.cpp", nullptr);
        return true;
    }();
    (void)allowed;
    if (size == 0)
        return 0;
    const std::string bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        Journal(bytes);
        break;
    case 1:
        Stats(bytes);
        break;
    default:
        ControlChanges(bytes);
        break;
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(std::string(1, '\0') + fixtures::JournalRecord(100, 7200, 1) + fixtures::JournalRecord(101, 9000, 9) + "xyz");
    fixtures::StatsBlock block;
    block.bestKillName = 0;
    block.bestKillValue = 650;
    block.inParty = 1;
    block.spells[0] = "SPWI112";
    block.spellCounts[0] = 3;
    seeds.push_back("\x01" + block.Bytes());
    // One area entry "AR01" and one change of the known pair.
    const uint8_t changes[] = {2,    0xFF, 'N', 'B', 1, 0, 4, 'A', 'R', '0', '1', 7, 0, 0, 0, 1, 0, 1, 0,
                               7,    0,    0,   0,   2, 0, 1, 0, 9,   0,   0,   0, 4, 0, 3, 0, 0};
    seeds.push_back(std::string(reinterpret_cast<const char*>(changes), sizeof changes));
}
