// The network transport without a session: every query answers "none".

#include "network/DkNetwork.h"

#include <gtest/gtest.h>

namespace {

TEST(CNetwork, NeverHasASession)
{
    CNetwork network;
    EXPECT_LT(network.ThreadTick(), 0);
    EXPECT_FALSE(network.IsSessionActive());
    EXPECT_FALSE(network.IsHost());
    EXPECT_EQ(network.m_pSession, nullptr);
    EXPECT_EQ(network.GetSlotOfPlayer(1, FALSE), -1);
    EXPECT_EQ(network.GetHostPlayerId(), 0xFFFFFFFFu);
}

} // namespace
