// Messages of the old message layer received from another machine: the
// first byte picks the receive half, the second whether this machine hosts
// (bit 0) and which slot sent it (bits 1 to 3); the rest is the whole
// message, head included. The application believes itself in a session
// whose player table holds three players, the host in slot 0; nothing is
// sent, since there is no session object. A game is attached for the
// settings messages, with a loaded area "FUZZ", a character in slot 0 known
// as (0x101, 1), a known container, the creature resource "FUZZ" for the
// character and remote-object messages and the item "FUZZ" for the item
// messages, a talk table of three lines and settings naming a companion
// voice line longer than a resource name; the game ends when the program
// does.
#include "FuzzResources.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "network/DkNetwork.h"
#include "object/CGameContainer.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenChapter.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/PayloadBuilder.h"
#include "fixtures/TalkTableWriter.h"

#include "backend/TestHooks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// The player table of the pretended session.
void PretendSession(CNetwork& net, BOOL bHost)
{
    static const char* const kNames[] = {"Ho", "Me", "Cy"};
    CNetworkLockHold hold(&net.playerLock);
    for (int i = 0; i < 3; ++i) {
        net.playerId[i] = 0x100 + i;
        net.playerName[i] = kNames[i];
        net.playerVisible[i] = 1;
    }
    net.hostSlot = 0;
    net.m_hostPlayerId = net.playerId[0];
    net.localSlot = bHost ? 0 : 1;
    net.localPlayerName = kNames[net.localSlot];
    net.localPlayerId.store(net.playerId[net.localSlot]);
    // A removal of an earlier input is forgotten.
    std::fill(std::begin(net.kickedId), std::end(net.kickedId), 0);
    net.m_isHost = bHost;
    net.m_sessionActive = TRUE;
}

using Half = BOOL (*)(CGameMessageLayer&, int32_t, const BYTE*, DWORD);

template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD)>
BOOL Member(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    return (layer.*F)(nSlot, pMessage, nSize);
}

// Runs a half with a world screen of its own, which holds the skipped time
// and the weather and releases areas; the application's is put back after.
template <class F>
BOOL WithWorldScreen(F half)
{
    static CZvVtxScreenWorld world;
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    CZvVtxScreenWorld* pKept = app.m_pScreenWorld;
    app.m_pScreenWorld = &world;
    const BOOL bOk = half();
    app.m_pScreenWorld = pKept;
    return bOk;
}

// The objects the game's registry holds.
int RegisteredObjects(CVtxGame& game)
{
    const CGameObjectRegistry& registry = game.m_objectRegistry;
    int count = 0;
    for (int i = 0; i <= registry.m_highestIndex; ++i)
        count += registry.m_entries[i].m_check != -1 ? 1 : 0;
    return count;
}

// A character record answers this machine's demands of slot 0 (the
// character's, taken) and slot 2. A creature it puts into a slot is a party
// member in that one slot; a record it refuses leaves no creature behind.
BOOL ReceiveDemandedRecord(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame& game = *g_pKelvorDravek->m_pVtxGame;
    const int registered = RegisteredObjects(game);
    int32_t before[CVtxGame::kCharacterSlotCount];
    for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i)
        before[i] = game.GetCharacterSlot(i);
    layer.DemandCharacterRecord(0, 0, 0);   // nothing is sent: there is no session object
    layer.DemandCharacterRecord(2, 0, 0);
    const BOOL bOk = layer.ReceiveCharacterRecord(nSlot, pMessage, nSize);
    layer.m_characterRecordsDemanded = 0;
    DK_ASSERT(bOk || RegisteredObjects(game) == registered);
    for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
        const int32_t nId = game.GetCharacterSlot(i);
        if (nId == -1 || nId == before[i])
            continue;
        DK_ASSERT(game.GetCharacterIndex(nId) != -1 && game.GetCharacterSlotOfId(nId) == i);
        for (int16_t j = i + 1; j < CVtxGame::kCharacterSlotCount; ++j)
            DK_ASSERT(game.GetCharacterSlot(j) != nId);
    }
    return bOk;
}

const Half kHalves[] = {
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.OnVersion(s, p, n); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.OnHostSignal(s, p, n); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.FileSignal(s, p, n); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        return l.ApplyProgress(static_cast<int16_t>(s), p, n);
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.OnChatLine(s, p, n); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.SendDemandedResource(s, p, n); },
    [](CGameMessageLayer& l, int32_t, const BYTE* p, DWORD n) { return l.ReceiveDemandedResource(p, n, 1); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.OnLoadArea(s, p, n); },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) { return l.OnChangedResource(s, p, n); },
    &Member<&CGameMessageLayer::OnPermissionRequest>,
    &Member<&CGameMessageLayer::OnPlayerReadyRequest>,
    &Member<&CGameMessageLayer::OnCharacterReadyRequest>,
    &Member<&CGameMessageLayer::OnCharacterControllerRequest>,
    &Member<&CGameMessageLayer::OnImportCharactersRequest>,
    &Member<&CGameMessageLayer::OnSessionFlagARequest>,
    &Member<&CGameMessageLayer::OnCharacterStatusRequest>,
    &Member<&CGameMessageLayer::OnSessionFlagB>,
    &Member<&CGameMessageLayer::OnSessionFlagC>,
    &Member<&CGameMessageLayer::OnSessionFlagBRequest>,
    &Member<&CGameMessageLayer::OnMemoryLevel>,
    &Member<&CGameMessageLayer::OnRestrictStoresRequest>,
    &Member<&CGameMessageLayer::AnswerCharacterRecordDemand>,
    &ReceiveDemandedRecord,
    &Member<&CGameMessageLayer::AnswerCharacterDemand>,
    &Member<&CGameMessageLayer::ReceiveCharacter>,
    &Member<&CGameMessageLayer::OnNewObject>,
    &Member<&CGameMessageLayer::OnControlChanges>,
    &Member<&CGameMessageLayer::OnRequestControl>,
    &Member<&CGameMessageLayer::OnGiveControl>,
    &Member<&CGameMessageLayer::OnObjectRemovalRequest>,
    &Member<&CGameMessageLayer::OnObjectRemoved>,
    &Member<&CGameMessageLayer::AnswerDialogueRequest>,
    [](CGameMessageLayer& l, int32_t, const BYTE* p, DWORD n) { return BOOL(l.OnDialogueReply(p, n)); },
    &Member<&CGameMessageLayer::OnDialogueRevoked>,
    &Member<&CGameMessageLayer::OnDialogueEnded>,
    &Member<&CGameMessageLayer::AnswerItemExchange>,
    [](CGameMessageLayer& l, int32_t, const BYTE* p, DWORD n) {
        CItem* pItem = nullptr;
        DWORD dwResult = 0;
        const BOOL bOk = l.ReceiveItemExchangeAnswer(p, n, pItem, dwResult);
        delete pItem;
        return bOk;
    },
    // The transition requests are read with play held by a cut-scene, where
    // nothing moves (a move waits on the other machines); the orders share
    // their records' readers.
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        CVtxGame& game = *g_pKelvorDravek->m_pVtxGame;
        const auto mode = game.m_gameMode;
        game.m_gameMode = CVtxGame::kGameModeDialog;
        l.m_bInBlockingService = 1;
        const BOOL bOk = l.AnswerAreaTransitionRequest(s, p, n);
        l.m_bInBlockingService = 0;
        game.m_gameMode = mode;
        return bOk;
    },
    [](CGameMessageLayer& l, int32_t, const BYTE* p, DWORD n) { return l.OnAreaTransitionReply(p, n); },
    &Member<&CGameMessageLayer::OnDelayedTransitionRequest>,
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        l.m_bInBlockingService = 1;
        const BOOL bOk = l.AnswerObjectTransitionRequest(s, p, n);
        l.m_bInBlockingService = 0;
        return bOk;
    },
    [](CGameMessageLayer& l, int32_t, const BYTE* p, DWORD n) { return l.OnObjectTransitionReply(p, n); },
};

// Further halves by topic: a first byte of 128 + 16 g + i picks entry i (mod
// the table's size) of table g, so that one topic's halves and seeds keep
// their numbers when another topic grows. A null entry is no half yet.

// Player removal, party arrangement and listing replies. The removal's
// half-second wait passes at once here.
const Half kRemovalHalves[] = {
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        testhooks::SetSleepHook([](DWORD) {});
        const BOOL bOk = l.OnKickRequest(s, p, n);
        testhooks::SetSleepHook(nullptr);
        return bOk;
    },
    &Member<&CGameMessageLayer::OnPlayerRemoved>,
    [](CGameMessageLayer& l, int32_t s, const BYTE*, DWORD) { return l.OnRemovedFromSession(s); },
    &Member<&CGameMessageLayer::OnPartyArrangementRequest>,
    &Member<&CGameMessageLayer::OnPartyArrangement>,
    &Member<&CGameMessageLayer::OnClosePartyPanel>,
};

// Chapter, journal, movie and pause requests, read with a world screen
// attached; a chapter request is read with play held by a cut-scene, so
// that no chapter starts.
CZvVtxScreenWorld& FuzzWorld()
{
    static CZvVtxScreenWorld world;
    return world;
}

template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD), bool bHoldPlay = false>
BOOL WithWorld(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CKelvorDravek& app = *g_pKelvorDravek;
    CVtxGame& game = *app.m_pVtxGame;
    const auto mode = game.m_gameMode;
    if (bHoldPlay)
        game.m_gameMode = CVtxGame::kGameModeDialog;
    app.m_pScreenWorld = &FuzzWorld();
    const BOOL bOk = (layer.*F)(nSlot, pMessage, nSize);
    app.m_pScreenWorld = nullptr;
    game.m_gameMode = mode;
    return bOk;
}

// A client's chapter order is read with a chapter screen too (without its
// layout: the bench holds no chapter text, so every text named is one this
// machine lacks).
template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD)>
BOOL WithChapter(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    static CVtxScreenChapter chapter;
    CKelvorDravek& app = *g_pKelvorDravek;
    app.m_pScreenChapter = &chapter;
    const BOOL bOk = WithWorld<F>(layer, nSlot, pMessage, nSize);
    app.m_pScreenChapter = nullptr;
    return bOk;
}

const Half kHostRequestHalves[] = {
    &WithWorld<&CGameMessageLayer::OnChapterRequest, true>,
    &WithChapter<&CGameMessageLayer::OnChapter>,
    &Member<&CGameMessageLayer::OnJournalEntryRequest>,
    &Member<&CGameMessageLayer::OnJournalEntry>,
    &WithWorld<&CGameMessageLayer::OnMovieRequest>,
    &WithWorld<&CGameMessageLayer::OnMovie>,
    &WithWorld<&CGameMessageLayer::OnPauseRequest>,
    &WithWorld<&CGameMessageLayer::OnPauseState>,
};

// World-map travel, party selection and rest. The host's requests are read
// with play held by a cut-scene, where they are only kept; the halves that
// would save, travel or rest are read without a game, so that nothing is
// carried out.
template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD)>
BOOL HeldPlay(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame& game = *g_pKelvorDravek->m_pVtxGame;
    const auto mode = game.m_gameMode;
    game.m_gameMode = CVtxGame::kGameModeDialog;
    const BOOL bOk = (layer.*F)(nSlot, pMessage, nSize);
    game.m_gameMode = mode;
    return bOk;
}

template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD)>
BOOL WithoutGame(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = g_pKelvorDravek->m_pVtxGame;
    g_pKelvorDravek->m_pVtxGame = nullptr;
    const BOOL bOk = (layer.*F)(nSlot, pMessage, nSize);
    g_pKelvorDravek->m_pVtxGame = pGame;
    return bOk;
}

const Half kTravelRestHalves[] = {
    &HeldPlay<&CGameMessageLayer::OnWorldMapRequest>,
    &Member<&CGameMessageLayer::OnCloseWorldMapRequest>,
    &Member<&CGameMessageLayer::OnWorldMapStatus>,
    &WithoutGame<&CGameMessageLayer::OnTravelRequest>,
    &WithoutGame<&CGameMessageLayer::OnTravel>,
    &Member<&CGameMessageLayer::OnRevealArea>,
    &HeldPlay<&CGameMessageLayer::OnPartySelectRequest>,
    &Member<&CGameMessageLayer::OnPartySelect>,
    &HeldPlay<&CGameMessageLayer::OnRestRequest>,
    &WithoutGame<&CGameMessageLayer::OnRest>,
};

// The area release query. The answer is read by a running query, and the
// decision by a world screen that can release the area.
const Half kAreaQueryHalves[] = {
    &Member<&CGameMessageLayer::OnAreaQuery>,
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        l.SendAreaQuery("FUZZ", 0);
        const BOOL bOk = l.OnAreaQueryAnswer(s, p, n);
        l.IsAreaQueryAnswered();
        l.IsAreaQueryAgreed();
        l.ResetAreaQuery();
        return bOk;
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        return WithWorldScreen([&] { return l.OnAreaQueryResult(s, p, n); });
    },
};

// Synchronisation point, game time and weather. The exchange a request
// starts is only recorded; nothing waits for the other machines.
const Half kTimeSyncHalves[] = {
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        const BOOL bOk = l.OnSyncRequest(s, p, n);
        l.SendSyncRelease();
        l.m_bSyncRunning = 0;
        l.m_bSyncComplete = 0;
        l.m_syncRequester = 255;
        return bOk;
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        const BOOL bOk = l.OnSyncRelease(s, p, n);
        l.m_bSyncReleased = 0;
        return bOk;
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        return WithWorldScreen([&] { return l.OnGameTime(s, p, n); });
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        return WithWorldScreen([&] { return l.OnAdvanceTimeRequest(s, p, n); });
    },
    [](CGameMessageLayer& l, int32_t s, const BYTE* p, DWORD n) {
        return WithWorldScreen([&] { return l.OnWeather(s, p, n); });
    },
};

// Game-state messages ("C") received from another machine: each half takes
// the frames of one subtype letter and runs them as the receiving side does,
// with a world screen attached: texts naming talk-table lines, a container's
// slot and contents, a view change with its scroll target, a voice line (the
// receiving side refuses the letters whose kinds no machine sends).
template <char kLetter>
BOOL RunGameMessage(CGameMessageLayer&, int32_t, const BYTE* pMessage, DWORD nSize)
{
    if (nSize < CMessage::HEADER_SIZE || pMessage[1] != CMessage::MSG_TYPE || pMessage[2] != BYTE(kLetter))
        return FALSE;
    return WithWorldScreen([&] { return CMessage::RunReceivedFrame(pMessage, nSize); });
}

// A store start is read with a store screen (without its layout: the bench
// holds no store, so every store named is one this machine lacks).
BOOL RunStoreStart(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    static CVtxScreenStore store;
    CKelvorDravek& app = *g_pKelvorDravek;
    app.m_pScreenStore = &store;
    const BOOL bOk = RunGameMessage<'X'>(layer, nSlot, pMessage, nSize);
    app.m_pScreenStore = nullptr;
    return bOk;
}

// A game-state frame of any letter whose class is of a kind no machine sends,
// as the receiving side takes it. (Frames of the sent kinds run through
// their own halves above, with the parts of the world screen they need.)
BOOL RunUnsentGameMessage(CGameMessageLayer&, int32_t, const BYTE* pMessage, DWORD nSize)
{
    if (nSize < CMessage::HEADER_SIZE)
        return FALSE;
    const std::unique_ptr<CMessage> pClass(CMessage::CreateMessage(pMessage[2]));
    if (pClass == nullptr || pClass->GetCommType() > CMessage::COMM_NONE)
        return FALSE;
    return WithWorldScreen([&] { return CMessage::RunReceivedFrame(pMessage, nSize); });
}

const Half kGameMessageHalves[] = {
    &RunGameMessage<'R'>, &RunGameMessage<'M'>, &RunGameMessage<'N'>, &RunGameMessage<'8'>, &RunGameMessage<'%'>,
    &RunStoreStart,       &RunGameMessage<'p'>, &RunUnsentGameMessage,
};

struct HalfTable {
    const Half* halves;
    size_t count;
};

template <size_t N>
constexpr HalfTable Table(const Half (&halves)[N])
{
    return {halves, N};
}

const HalfTable kTopicTables[] = {
    Table(kRemovalHalves), Table(kHostRequestHalves), Table(kTravelRestHalves), Table(kAreaQueryHalves),
    Table(kTimeSyncHalves), Table(kGameMessageHalves),
};

// The half a first byte picks; null for a topic table with no such half.
Half PickHalf(uint8_t nPick)
{
    if (nPick < 128)
        return kHalves[nPick % (sizeof kHalves / sizeof kHalves[0])];
    const size_t nTable = (nPick - 128u) / 16u;
    if (nTable >= sizeof kTopicTables / sizeof kTopicTables[0])
        return nullptr;
    const HalfTable& table = kTopicTables[nTable];
    return table.halves[((nPick - 128u) % 16u) % table.count];
}

// The known container's and character's pairs.
constexpr uint32_t kContainerOwner = 0x102;
constexpr int32_t kContainerRemote = 2;
constexpr uint32_t kCharacterOwner = 0x101;
constexpr int32_t kCharacterRemote = 1;

// Ends the game while the application still stands, so that its areas and
// objects go with it.
struct GameEnd {
    CKelvorDravek& app;
    ~GameEnd()
    {
        if (app.m_pVtxGame != nullptr)
            app.m_pVtxGame->DestroyGame(FALSE, FALSE);
    }
};

CVtxGame& StartGame(CKelvorDravek& app)
{
    fuzz::ResourceBench::Get().WriteResource(1009, fixtures::CreatureWriter().Bytes());
    // Items named "FUZZ" read as a plain item, not as data that cannot be had
    // (which the item takes for a fatal error).
    fuzz::ResourceBench::Get().WriteResource(1005, fixtures::AbilityFileWriter::Item().AddAbility(0, 0).Bytes());
    const fixtures::TempFolder& folder = fuzz::ResourceBench::Get().Folder();
    fixtures::TalkTableWriter lines;
    for (const char* line : {"zero", "Speaker", "Spoken line"})
        lines.AddEntry(line);
    folder.WriteFile("dialog.tlk", lines.Bytes());
    app.m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE);
    folder.WriteFile("Vesharn.ini", "[Game Options]\nCompanion Voice Line=COMPANION61\n");
    app.m_pVtxGame = new CVtxGame;
    auto* pArea = new CGameArea(0);
    pArea->resourceName = "FUZZ";
    app.m_pVtxGame->m_areaSlots[0] = pArea;
    return *app.m_pVtxGame;
}

// What an earlier input removed comes back: the character in slot 0 and
// the known container.
void RefillGame(CVtxGame& game)
{
    if (game.GetCharacterSlot(0) == -1) {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        if (CGameSprite* pCreature =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()))) {
            game.SetCharacterSlot(0, pCreature->m_id);
            // Its known pair, unless an earlier input gave that to another
            // object.
            int32_t nTaken = -1;
            if (!game.m_remoteObjectArray.Find(kCharacterOwner, kCharacterRemote, nTaken)) {
                game.m_remoteObjectArray.RemoveLocalId(pCreature->m_id);
                pCreature->m_controllingPlayer = static_cast<int32_t>(kCharacterOwner);
                pCreature->m_remoteId = kCharacterRemote;
                game.m_remoteObjectArray.Add(kCharacterOwner, kCharacterRemote, pCreature->m_id, 1);
            }
        }
    }
    int32_t nId = -1;
    if (!game.m_remoteObjectArray.Find(kContainerOwner, kContainerRemote, nId)) {
        auto* pContainer = new CGameContainer;
        if (game.m_objectRegistry.Add(&pContainer->m_id, pContainer, INFINITE) == CGameObjectRegistry::kDone)
            game.m_remoteObjectArray.Add(kContainerOwner, kContainerRemote, pContainer->m_id, 1);
        else
            delete pContainer;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    static CVtxGame& game = StartGame(app);
    static GameEnd end{app};
    RefillGame(game);
    CGameMessageLayer& layer = *app.GetMessageLayer();
    PretendSession(app.m_network, data[1] & 1);
    const int32_t nSlot = (data[1] >> 1) & 7;   // 6 and 7 are no slot
    // The message in a buffer of its own size, so that a read past it is seen.
    const size_t nSize = size - 2;
    std::unique_ptr<BYTE[]> message(new BYTE[nSize + (nSize == 0 ? 1 : 0)]);
    std::memcpy(message.get(), data + 2, nSize);
    const Half half = PickHalf(data[0]);
    if (half != nullptr)
        fuzz::RunInput([&] { half(layer, nSlot, message.get(), static_cast<DWORD>(nSize)); });
    layer.m_bVersionMismatch = 0;
    layer.m_bSessionClosing = 0;
    layer.ConsumeSignal(0, 0);
    // The host's control changes would pile up unsent. The messages a half
    // queued run as the next tick would run them (an exchange with a
    // container leaves the slot to its queued message).
    game.m_remoteObjectArray.ClearControlChanges();
    fuzz::RunInput([&] { WithWorldScreen([&] { app.m_cMessageQueue.RunMessages(); return TRUE; }); });
    app.m_network.m_sessionActive = FALSE;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    const auto seed = [&](uint8_t half, uint8_t flags, const std::string& head, const std::string& payload) {
        seeds.push_back(std::string(1, static_cast<char>(half)) + static_cast<char>(flags) + head + payload);
    };
    fixtures::PayloadBuilder version;
    version.U8(3).ResourceName("v0.0.").U8(0).U32(31);
    seed(0, 2 * 0, "\xFF" "YA", version.Bytes());
    seed(1, 2 * 0, "\xFF" "UB", "E");
    seed(2, 2 * 2 | 1, "\xFF" "UA", "DG");
    fixtures::PayloadBuilder progress;
    progress.U32(5).U32(9).U8(1).U32(2).U8(1).U32(300);
    seed(3, 2 * 0, "\xFF" "BA", progress.Bytes());
    seed(4, 2 * 2, "", "\x07[Cy]:  x");
    fixtures::PayloadBuilder demand;
    demand.U32(1014).Raw("FUZZ");
    seed(5, 2 * 2 | 1, "\xFF" "SA", demand.Bytes());
    fixtures::PayloadBuilder record;
    record.ResourceName("FUZZ").U32(1014).U32(3).Raw("abc");
    seed(6, 2 * 0, "\xFF" "SB", record.Bytes());
    fixtures::PayloadBuilder load;
    load.U32(1014).U32(0x101).Raw("AR0100");
    seed(7, 2 * 2, "\xFF" "SC", load.Bytes());
    // An order to load an area that has no resource here.
    fixtures::PayloadBuilder loadUnknown;
    loadUnknown.U32(1010).U32(0).Raw("NOSUCH");
    seed(7, 2 * 2 | 1, "\xFF" "SC", loadUnknown.Bytes());
    seed(8, 2 * 2 | 1, "\xFF" "SD", record.Bytes());
    fixtures::PayloadBuilder permission;
    permission.U32(0).U32(3).U8(1);
    seed(9, 2 * 2 | 1, "\xFF" "KC", permission.Bytes());
    seed(16, 2 * 0, "\xFF" "KJ", std::string(1, '\x01'));
    fixtures::PayloadBuilder memory;
    memory.U32(1).U32(1);
    seed(19, 2 * 2 | 1, "\xFF" "KM", memory.Bytes());
    seed(21, 2 * 2 | 1, "\xFF" "OC", std::string("\x02\x00", 2));
    // A character record of slot 2: the party record points at the creature
    // behind it.
    const std::string creature = fixtures::CreatureWriter().Bytes();
    std::string partyRecord(360, '\0');
    partyRecord[1] = static_cast<char>(0x80);   // in no area
    partyRecord[4] = static_cast<char>(363 & 0xFF);
    partyRecord[5] = static_cast<char>(363 >> 8);
    partyRecord[8] = static_cast<char>(creature.size() & 0xFF);
    partyRecord[9] = static_cast<char>(creature.size() >> 8);
    seed(22, 2 * 0, "\xFF" "OD", std::string("\x02\x00\x01", 3) + partyRecord + creature);
    seed(22, 2 * 0, "\xFF" "OD", std::string("\x02\x00\x00", 3));
    // The same record for the character's slot, which is taken, and for
    // slot 3, which was not demanded: neither builds a creature.
    seed(22, 2 * 0, "\xFF" "OD", std::string("\x00\x00\x01", 3) + partyRecord + creature);
    seed(22, 2 * 0, "\xFF" "OD", std::string("\x03\x00\x01", 3) + partyRecord + creature);
    seed(23, 2 * 2 | 1, "\xFF" "OA", std::string("\x00\x00", 2));
    // The character of slot 0: statistics, animation, one code, the record
    // and the creature behind it.
    fixtures::PayloadBuilder character;
    character.U16(0).U8(1).Raw(std::string(150, '\0')).U16(0x6000).U16(1).U32(39);
    std::string characterRecord = partyRecord;
    const uint32_t nDataOffset = 157 + 4 + 360;
    characterRecord[4] = static_cast<char>(nDataOffset & 0xFF);
    characterRecord[5] = static_cast<char>(nDataOffset >> 8);
    seed(24, 2 * 2, "\xFF" "OB", character.Bytes() + characterRecord + creature);
    // A container and a creature announced for the loaded area.
    fixtures::PayloadBuilder container;
    container.ResourceName("FUZZ").U16(1).U16(1).Raw(std::string(192, '\0')).U32(0x00100010).Raw(std::string(20, '\0'));
    fixtures::PayloadBuilder newContainer;
    newContainer.U32(0x102).U32(7).U8(0x11).U32(static_cast<uint32_t>(container.Size())).Raw(container.Bytes());
    seed(25, 2 * 2, "\xFF" "NA", newContainer.Bytes());
    fixtures::PayloadBuilder creatureData;
    creatureData.ResourceName("FUZZ").ResourceName("FUZZ").U32(160).U32(120).U8(2);
    fixtures::PayloadBuilder newCreature;
    newCreature.U32(0x102).U32(8).U8(0x31).U32(static_cast<uint32_t>(creatureData.Size())).Raw(creatureData.Bytes());
    seed(25, 2 * 2 | 1, "\xFF" "NA", newCreature.Bytes());
    fixtures::PayloadBuilder changes;
    changes.U16(1).ResourceName("FUZZ").U32(0x102).U16(4).U16(1).U32(0x102).U32(2).U32(0x101).U32(9).U8(1);
    seed(26, 2 * 0, "\xFF" "NB", changes.Bytes());
    fixtures::PayloadBuilder request;
    request.U32(0x102).U32(2).U32(0x102).U32(5);
    seed(27, 2 * 2 | 1, "\xFF" "NC", request.Bytes());
    fixtures::PayloadBuilder pair;
    pair.U32(0x102).U32(2);
    seed(28, 2 * 0, "\xFF" "ND", pair.Bytes());
    seed(29, 2 * 2 | 1, "\xFF" "NF", pair.Bytes());
    seed(30, 2 * 0, "\xFF" "NE", pair.Bytes());
    // The dialogue token: a request on the host, the reply on a client, the
    // host taking the token back and a client giving it up.
    seed(31, 2 * 2 | 1, "\xFF" "DA", std::string(1, '\x01'));
    seed(32, 2 * 0, "\xFF" "DB", std::string(1, '\x02'));
    seed(33, 2 * 0, "\xFF" "DD", "");
    seed(34, 2 * 2 | 1, "\xFF" "DC", "");
    // An item offered for the known container's first slot, and the answers.
    fixtures::ItemFields item;
    item.name = "SWORD";
    item.counts[0] = 2;
    fixtures::PayloadBuilder exchange;
    exchange.U8('C').U32(kContainerOwner).I32(kContainerRemote).I16(0).I16(1).U8(1).Item(item);
    seed(35, 2 * 2, "\xFF" "EA", exchange.Bytes());
    fixtures::PayloadBuilder toCharacter;
    toCharacter.U8('E').U32(0x101).I32(1).I16(3).I16(1).U8(0);
    seed(35, 2 * 0 | 1, "\xFF" "EA", toCharacter.Bytes());
    fixtures::PayloadBuilder answer;
    answer.U8(1).U8(1).Item(item).U32(0);
    seed(36, 2 * 0, "\xFF" "EB", answer.Bytes());
    seed(36, 2 * 0, "\xFF" "EB", std::string("\x00\xff\xff\xff\xff", 5));
    // Transition requests and answers.
    fixtures::PayloadBuilder transition;
    transition.U32(kContainerOwner).I32(kContainerRemote).I32(300).I32(200).I16(4).U8(5).Raw("ENTRY").U8(6).Raw(
        "AR0200");
    seed(37, 2 * 2 | 1, "\xFF" "aA", transition.Bytes());
    seed(38, 2 * 0, "\xFF" "aB", std::string(1, '\x01'));
    fixtures::PayloadBuilder delayed;
    delayed.I32(640).I32(480).I16(2).U8(5).Raw("DOOR1").U8(6).Raw("AR0300");
    seed(39, 2 * 2 | 1, "\xFF" "aC", delayed.Bytes());
    fixtures::PayloadBuilder objects;
    objects.U32(kContainerOwner).I32(kContainerRemote).U32(kContainerOwner).I32(kContainerRemote).U8(4).Raw("EXIT");
    seed(40, 2 * 2 | 1, "\xFF" "bA", objects.Bytes());
    seed(41, 2 * 0, "\xFF" "bB", std::string(1, '\x00'));

    // Player removal, party arrangement and listing replies. (first byte 128 + entry)
    [[maybe_unused]] constexpr uint8_t kRemovalHalvesBase = 128;
    // A removal request for "Cy" on the host, the host's notices to a
    // client, an arrangement of the slot-0 character and the known
    // container (no creature) with one familiar, and the pop-up's close.
    seed(kRemovalHalvesBase + 0, 2 * 1 | 1, "\xFF" "HA", std::string("\x02" "Cy", 3));
    seed(kRemovalHalvesBase + 1, 2 * 0, "\xFF" "HB", std::string("\x02\x01\x00\x00", 4));
    seed(kRemovalHalvesBase + 2, 2 * 0, "\xFF" "HC", "");
    fixtures::PayloadBuilder arrangement;
    arrangement.U32(0x101).I32(1).U32(kContainerOwner).I32(kContainerRemote);
    for (int i = 2; i < 6; ++i)
        arrangement.U32(0).I32(-1);
    arrangement.U8(1).U32(0x102).I32(9);
    seed(kRemovalHalvesBase + 3, 2 * 2 | 1, "\xFF" "PA", arrangement.Bytes());
    seed(kRemovalHalvesBase + 4, 2 * 0, "\xFF" "PB", arrangement.Bytes());
    seed(kRemovalHalvesBase + 5, 2 * 0, "\xFF" "PC", std::string(1, '\0'));

    // Chapter, journal, movie and pause requests. (first byte 144 + entry)
    [[maybe_unused]] constexpr uint8_t kHostRequestHalvesBase = 144;
    const std::string chapter = std::string("\x03\x07", 2) + "CHPTXT3";
    seed(kHostRequestHalvesBase + 0, 2 * 2 | 1, "\xFF" "FA", chapter);
    seed(kHostRequestHalvesBase + 1, 2 * 0, "\xFF" "FB", chapter);
    // An order naming a chapter text this machine lacks.
    seed(kHostRequestHalvesBase + 1, 2 * 0, "\xFF" "FB", std::string("\x04\x06", 2) + "NOSUCH");
    // A journal entry naming a line of the talk table, and one past them.
    fixtures::PayloadBuilder entry;
    entry.U32(2).I32(2).U32(700);
    fixtures::PayloadBuilder noLine;
    noLine.U32(500).I32(2).U32(700);
    seed(kHostRequestHalvesBase + 2, 2 * 2 | 1, "\xFF" "GA", entry.Bytes());
    seed(kHostRequestHalvesBase + 3, 2 * 0, "\xFF" "GB", entry.Bytes());
    seed(kHostRequestHalvesBase + 3, 2 * 0, "\xFF" "GB", noLine.Bytes());
    seed(kHostRequestHalvesBase + 4, 2 * 2 | 1, "\xFF" "MA", "\x04RUNE");
    seed(kHostRequestHalvesBase + 5, 2 * 0, "\xFF" "MB", "\x0A" "CANNONBALL");
    seed(kHostRequestHalvesBase + 6, 2 * 2 | 1, "\xFF" "QA", std::string("\x00\x01", 2));
    seed(kHostRequestHalvesBase + 7, 2 * 0, "\xFF" "QB", std::string("\x01\x01\x00\x01\x00\x00", 6));

    // World-map travel, party selection and rest. (first byte 160 + entry)
    [[maybe_unused]] constexpr uint8_t kTravelRestHalvesBase = 160;
    fixtures::PayloadBuilder travelSource;
    travelSource.U32(0x12345);
    seed(kTravelRestHalvesBase + 0, 2 * 2 | 1, "\xFF" "LA", travelSource.Bytes());
    seed(kTravelRestHalvesBase + 1, 2 * 2 | 1, "\xFF" "LB", "");
    fixtures::PayloadBuilder worldMapStatus;
    worldMapStatus.U8(1).U32(0x101).U32(8);
    seed(kTravelRestHalvesBase + 2, 2 * 0, "\xFF" "LC", worldMapStatus.Bytes());
    fixtures::PayloadBuilder travel;
    travel.U8(6).Raw("AR0200").I32(3).U8(5).Raw("ENTRY").I16(4).U8(0).U32(36000);
    seed(kTravelRestHalvesBase + 3, 2 * 2 | 1, "\xFF" "LD", travel.Bytes());
    seed(kTravelRestHalvesBase + 4, 2 * 0, "\xFF" "LE", travel.Bytes());
    seed(kTravelRestHalvesBase + 5, 2 * 2, "\xFF" "LF", "\x06" "AR0200");
    seed(kTravelRestHalvesBase + 6, 2 * 2 | 1, "\xFF" "RA", "");
    seed(kTravelRestHalvesBase + 7, 2 * 0, "\xFF" "RB", "\x01");
    fixtures::PayloadBuilder restRequest;
    restRequest.I32(8).U8(0);
    seed(kTravelRestHalvesBase + 8, 2 * 2 | 1, "\xFF" "TA", restRequest.Bytes());
    fixtures::PayloadBuilder restOrder;
    restOrder.U8(255).I32(8).U8(0);
    seed(kTravelRestHalvesBase + 9, 2 * 0, "\xFF" "TB", restOrder.Bytes());

    // The area release query. (first byte 176 + entry)
    [[maybe_unused]] constexpr uint8_t kAreaQueryHalvesBase = 176;
    seed(kAreaQueryHalvesBase + 0, 2 * 0, "\xFF" "IA", "\x04" "FUZZ");
    seed(kAreaQueryHalvesBase + 1, 2 * 2 | 1, "\xFF" "IB", "\x04" "FUZZB");
    seed(kAreaQueryHalvesBase + 2, 2 * 0, "\xFF" "IC", std::string("\x04" "FUZZ\x00", 6));
    seed(kAreaQueryHalvesBase + 2, 2 * 0, "\xFF" "IC", "\x06" "AR0200\x01");

    // Synchronisation point, game time and weather. (first byte 192 + entry)
    [[maybe_unused]] constexpr uint8_t kTimeSyncHalvesBase = 192;
    seed(kTimeSyncHalvesBase + 0, 2 * 2 | 1, "\xFF" "WA", "");
    seed(kTimeSyncHalvesBase + 1, 2 * 0, "\xFF" "WB", "");
    fixtures::PayloadBuilder hostTime;
    hostTime.U32(5000).U8(1);
    seed(kTimeSyncHalvesBase + 2, 2 * 0, "\xFF" "XA", hostTime.Bytes());
    fixtures::PayloadBuilder advance;
    advance.U32(2000);
    seed(kTimeSyncHalvesBase + 3, 2 * 2 | 1, "\xFF" "XB", advance.Bytes());
    seed(kTimeSyncHalvesBase + 4, 2 * 0, "\xFF" "ZA", std::string("\x05\x01", 2));

    // Game-state messages. (first byte 208 + entry)
    [[maybe_unused]] constexpr uint8_t kGameMessageHalvesBase = 208;
    const auto text = [](uint32_t nameRef, uint32_t textRef) {
        return fixtures::PayloadBuilder().Null().U32(nameRef).U32(textRef).U32(0).U32(0).I32(-1).U8(0).Bytes();
    };
    seed(kGameMessageHalvesBase + 0, 2 * 0, "\xFF" "CR", text(1, 2));
    seed(kGameMessageHalvesBase + 0, 2 * 0, "\xFF" "CR", text(0xFFFFFFFEu, 3));        // past the lines
    seed(kGameMessageHalvesBase + 0, 2 * 0, "\xFF" "CR", text(0x01000001u, 0xFFFFFFFFu));   // no such table
    const auto slot = [&](int16_t n) {
        fixtures::PayloadBuilder b;
        b.Reference(kContainerOwner, kContainerRemote).I16(n).U8(0).Item(item);
        return b.Bytes();
    };
    seed(kGameMessageHalvesBase + 1, 2 * 0, "\xFF" "CM", slot(0));
    seed(kGameMessageHalvesBase + 1, 2 * 0, "\xFF" "CM", slot(-1));
    seed(kGameMessageHalvesBase + 1, 2 * 0, "\xFF" "CM", slot(0x7FFE));
    fixtures::PayloadBuilder contents;
    contents.Reference(kContainerOwner, kContainerRemote).I16(28757).I16(0);
    seed(kGameMessageHalvesBase + 2, 2 * 0, "\xFF" "CN", contents.Bytes());
    const auto view = [](const std::string& area, int32_t x, int32_t y) {
        return fixtures::PayloadBuilder()
            .Reference(kCharacterOwner, kCharacterRemote)
            .ResourceName(area)
            .I32(0)
            .I32(0)
            .I32(x)
            .I32(y)
            .U8(10)
            .Bytes();
    };
    seed(kGameMessageHalvesBase + 3, 2 * 0, "\xFF" "C8", view("FUZZ", 300000, -300000));
    seed(kGameMessageHalvesBase + 3, 2 * 0, "\xFF" "C8", view("", 0x7FFFFFFF, 20));
    fixtures::PayloadBuilder voice;
    voice.Reference(kCharacterOwner, kCharacterRemote).I32(61);
    seed(kGameMessageHalvesBase + 4, 2 * 0, "\xFF" "C%", voice.Bytes());
    // A store start naming a store this machine does not have, on the host
    // and on a client.
    fixtures::SelectorFields nobody;
    fixtures::PayloadBuilder store;
    store.Null().ResourceName("NOSTORE").Selector(nobody).Selector(nobody);
    seed(kGameMessageHalvesBase + 5, 2 * 2 | 1, "\xFF" "CX", store.Bytes());
    seed(kGameMessageHalvesBase + 5, 2 * 0, "\xFF" "CX", store.Bytes());
    // The character turning towards points near 2^30 and at the ends of the
    // 32-bit range.
    const auto turn = [](int32_t x, int32_t y) {
        return fixtures::PayloadBuilder().Reference(kCharacterOwner, kCharacterRemote).I32(x).I32(y).Bytes();
    };
    seed(kGameMessageHalvesBase + 6, 2 * 0, "\xFF" "Cp", turn(300, 0x40000000));
    seed(kGameMessageHalvesBase + 6, 2 * 0, "\xFF" "Cp", turn(INT32_MIN, INT32_MAX));
    // Frames of the kinds no machine sends, each well formed for the
    // character: an effect added, an animation and a sequence set, the
    // character made a viewer of its area, its inventory replaced. Each is
    // refused unread.
    const std::string characterRef = fixtures::PayloadBuilder().Reference(kCharacterOwner, kCharacterRemote).Bytes();
    seed(kGameMessageHalvesBase + 7, 2 * 0, "\xFF" "CB", characterRef + std::string(72, '\0'));
    seed(kGameMessageHalvesBase + 7, 2 * 0, "\xFF" "CD", characterRef + std::string("\x00\x70", 2));
    seed(kGameMessageHalvesBase + 7, 2 * 0, "\xFF" "Cy", characterRef + "\x09");
    seed(kGameMessageHalvesBase + 7, 2 * 0, "\xFF" "C^", characterRef + "\x01");
    seed(kGameMessageHalvesBase + 7, 2 * 0, "\xFF" "C4", characterRef + std::string(5, '\0'));
}
