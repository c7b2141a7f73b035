// The DirectPlay stand-in: creation fails and hands out nothing; the result
// codes and flags are the values the transport compares against.
#include "dplay/DPlay.h"

#include <gtest/gtest.h>

namespace {

// Each out pointer starts at the non-null value 1, so the null checks pass only if the failing
// call itself wrote null. A null out pointer is a separate failure with its own code, and it has
// to be noticed before anything is written through it.
TEST(DPlay, CreationFailsAndNullsTheObject)
{
    IDirectPlay* dp = reinterpret_cast<IDirectPlay*>(1);
    GUID provider = GUID_NULL;
    EXPECT_TRUE(FAILED(DirectPlayCreate(&provider, &dp, nullptr)));
    EXPECT_EQ(dp, nullptr);

    IDirectPlayLobbyA* lobby = reinterpret_cast<IDirectPlayLobbyA*>(1);
    EXPECT_TRUE(FAILED(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0)));
    EXPECT_EQ(lobby, nullptr);

    EXPECT_EQ(DirectPlayCreate(nullptr, nullptr, nullptr), DPERR_INVALIDPARAMS);
    EXPECT_EQ(DirectPlayLobbyCreateA(nullptr, nullptr, nullptr, nullptr, 0), DPERR_INVALIDPARAMS);
}

TEST(DPlay, ResultCodesTheTransportTestsFor)
{
    // HRESULT is signed and failure codes are negative, hence the cast before comparing with an
    // unsigned literal.
    EXPECT_EQ(static_cast<uint32_t>(DPERR_BUFFERTOOSMALL), 0x8877001Eu);
    EXPECT_EQ(static_cast<uint32_t>(DPERR_CONNECTING), 0x8877015Eu);
    EXPECT_EQ(static_cast<uint32_t>(DPERR_INVALIDPASSWORD), 0x88770154u);
    EXPECT_EQ(static_cast<uint32_t>(DPERR_NOCONNECTION), 0x887700AAu);
    EXPECT_EQ(static_cast<uint32_t>(DPERR_GENERIC), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(DPERR_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(DPSESSION_NEWPLAYERSDISABLED | DPSESSION_JOINDISABLED, 0x21u);
    EXPECT_EQ(DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED, 0x41u);
    // Padding or a wider member would change this size.
    EXPECT_EQ(sizeof(DPCOMPORTADDRESS), 20u);
}

TEST(DPlay, ProviderAndAddressGuidsAreDistinct)
{
    const GUID* guids[] = {&DPSPGUID_IPX, &DPSPGUID_TCPIP, &DPSPGUID_SERIAL, &DPSPGUID_MODEM,
                           &DPAID_TotalSize, &DPAID_ServiceProvider, &DPAID_INet, &DPAID_Phone,
                           &DPAID_Modem, &DPAID_ComPort, &IID_IDirectPlay2A, &IID_IDirectPlay3A,
                           &IID_IDirectPlayLobbyA, &IID_IDirectPlayLobby2A};
    for (size_t i = 0; i < std::size(guids); ++i) {
        EXPECT_NE(*guids[i], GUID_NULL);
        // Starting at i + 1 compares each pair once and never an id with itself: 14 ids give 91
        // pairs. The streamed indices say which two collided.
        for (size_t j = i + 1; j < std::size(guids); ++j)
            EXPECT_NE(*guids[i], *guids[j]) << i << " and " << j;
    }
}

} // namespace
