// Messages of the old message layer received from another machine: the
// first byte picks the receive half, the second whether this machine hosts
// (bit 0) and which slot sent it (bits 1 to 3); the rest is the whole
// message, head included. The application believes itself in a session
// whose player table holds three players, the host in slot 0; nothing is
// sent, since there is no session object. A game is attached for the
// settings messages.
#include "FuzzResources.h"

#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "network/DkNetwork.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/PayloadBuilder.h"

#include <cstring>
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
    net.localSlot = bHost ? 0 : 1;
    net.localPlayerName = kNames[net.localSlot];
    net.m_isHost = bHost;
    net.m_sessionActive = TRUE;
}

using Half = BOOL (*)(CGameMessageLayer&, int32_t, const BYTE*, DWORD);

template <BOOL (CGameMessageLayer::*F)(int32_t, const BYTE*, DWORD)>
BOOL Member(CGameMessageLayer& layer, int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    return (layer.*F)(nSlot, pMessage, nSize);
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
    &Member<&CGameMessageLayer::ReceiveCharacterRecord>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    CKelvorDravek& app = fuzz::ResourceBench::Get().App();
    // A game whose settings the "K" messages change.
    static CVtxGame* const pGame = [&app] {
        app.m_pVtxGame = new CVtxGame;
        return app.m_pVtxGame;
    }();
    (void)pGame;
    CGameMessageLayer& layer = *app.GetMessageLayer();
    PretendSession(app.m_network, data[1] & 1);
    const int32_t nSlot = (data[1] >> 1) & 7;   // 6 and 7 are no slot
    // The message in a buffer of its own size, so that a read past it is seen.
    const size_t nSize = size - 2;
    std::unique_ptr<BYTE[]> message(new BYTE[nSize + (nSize == 0 ? 1 : 0)]);
    std::memcpy(message.get(), data + 2, nSize);
    const Half half = kHalves[data[0] % (sizeof kHalves / sizeof kHalves[0])];
    fuzz::RunInput([&] { half(layer, nSlot, message.get(), static_cast<DWORD>(nSize)); });
    layer.m_bVersionMismatch = 0;
    layer.ConsumeSignal(0, 0);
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
}
