// Datagrams from another machine: each goes through the sliding window's
// receiving side (headers, sequence numbers, packed frames), then every
// message that is complete is taken out, specific ones by type first, and
// compressed ones are uncompressed. The input is a run of datagrams, each
// a 16-bit little-endian length (cut to what follows) and its bytes.
#include "FuzzSupport.h"

#include "network/DkNetwork.h"

#include "fixtures/NetworkFrameWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Takes out and uncompresses every complete message of the window.
void DrainWindow(CNetwork& network, CNetworkWindow& window)
{
    CNetworkLockHold hold(&network.queueLock);
    BYTE bCompressed = 0;
    DWORD dwLength = 0;
    if (window.IsSpecificComplete('C', '6'))
        delete[] window.TakeSpecific('C', '6', bCompressed, dwLength);
    while (window.IsHeadComplete()) {
        DWORD dwSender = 0;
        DWORD dwReceiver = 0;
        // Owned here, so that a refused uncompression (it ends the input
        // by throwing) still frees it.
        std::unique_ptr<BYTE[]> pMessage(window.TakeHead(dwSender, dwReceiver, bCompressed, dwLength));
        if (pMessage == nullptr)
            break;
        if (bCompressed) {
            DWORD dwPlain = dwLength;
            network.FreeMessage(network.UncompressMessage(pMessage.get(), dwPlain));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A compressed message that does not uncompress, and pieces out of
        // order, end the program.
        fuzz::AllowDataAssertion("DkNetworkMessages.cpp", "Uncompress in network layer failed.");
        fuzz::AllowDataAssertion("DkNetworkMessages.cpp", "Messages have been misordered.");
        return true;
    }();
    (void)allowed;
    CNetwork network;
    CNetworkWindow& window = network.window[0];
    window.Init(0);
    size_t offset = 0;
    fuzz::RunInput([&] {
        while (offset + 2 <= size) {
            const size_t nLength = std::min<size_t>(data[offset] | (data[offset + 1] << 8), size - offset - 2);
            offset += 2;
            // The datagram in a buffer of its own size, owned by the window.
            BYTE* pFrame = new BYTE[nLength == 0 ? 1 : nLength];
            std::memcpy(pFrame, data + offset, nLength);
            offset += nLength;
            window.ReceiveFrame(pFrame, static_cast<DWORD>(nLength));
        }
        DrainWindow(network, window);
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::Bytes;
    const auto datagrams = [](const std::vector<Bytes>& frames) {
        std::string input;
        for (const Bytes& frame : frames) {
            input.push_back(static_cast<char>(frame.size() & 0xFF));
            input.push_back(static_cast<char>(frame.size() >> 8));
            input.append(frame.begin(), frame.end());
        }
        return input;
    };
    const Bytes small = fixtures::SpecificMessage('C', '6', {1, 2, 3});
    const Bytes large = fixtures::SpecificMessage('C', 'n', Bytes(1500, 7));
    seeds.push_back(datagrams({fixtures::WithWindowHeader(fixtures::JmPiece(1, small), 0, 0, 0xFFFF)}));
    // A message of two pieces, the second arriving first.
    const Bytes first(large.begin(), large.begin() + 1024);
    const Bytes second(large.begin() + 1024, large.end());
    seeds.push_back(datagrams({fixtures::WithWindowHeader(fixtures::JbPiece(second), 0, 1, 0xFFFF),
                               fixtures::WithWindowHeader(fixtures::JmPiece(2, first), 0, 0, 0xFFFF)}));
    // A packed frame, a compressed message and a notice.
    const Bytes packed = fixtures::Packed({fixtures::JmPiece(1, small), fixtures::JmPiece(1, small)});
    seeds.push_back(datagrams({fixtures::WithWindowHeader(packed, 0, 0, 0xFFFF)}));
    const Bytes compressed = fixtures::CompressedSpecific('C', '6', fixtures::NoiseBytes(300, 5));
    seeds.push_back(datagrams({fixtures::WithWindowHeader(fixtures::JmPiece(1, compressed, true), 0, 0, 0xFFFF)}));
    seeds.push_back(datagrams({fixtures::WithWindowHeader(fixtures::MgNotice("Bo joined"), 3, 0, 0),
                               fixtures::ControlFrame(1, 0), fixtures::ControlFrame(2, 0)}));
}
