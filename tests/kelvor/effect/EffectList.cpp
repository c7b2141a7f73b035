// The effect list's stored form against the game clock, removal by opcode during a pass, and the immunity test.
#include "effect/CGameEffect.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A game whose clock the test sets.
class EffectListTest : public ::testing::Test {
protected:
    void SetUp() override { m_app->m_pVtxGame = m_game.get(); }
    void TearDown() override { m_app->m_pVtxGame = nullptr; }

    void SetClock(uint32_t nTicks) { m_game->m_clock.m_gameTime = nTicks; }

    static CGameEffect* Effect(uint16_t opcode, int32_t param2, uint32_t duration)
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode, 5, param2, CGameEffect::TIMING_RUNNING, static_cast<int32_t>(duration));
        return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    }
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> opcodes;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            opcodes.push_back(list.GetNext(pos)->opcode);
        return opcodes;
    }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game = std::make_unique<CVtxGame>();
};

TEST_F(EffectListTest, StoredDurationsAreRelativeToTheClockAndComeBackAgainstTheNewOne)
{
    SetClock(1000);
    CEffectList list;
    list.AddTail(Effect(12, 0, 1500)); // ends in 500 ticks
    list.AddTail(Effect(20, 0, 900));  // a time already past
    list.AddTail(Effect(195, 0, 2000)); // a screen tint: not read back

    uint8_t* pData = nullptr;
    const uint32_t nSize = list.Marshal(&pData);
    ASSERT_EQ(nSize, 3 * CGameEffectRecord::RECORD_SIZE);
    std::unique_ptr<uint8_t[]> owned(pData);
    CGameEffectRecord stored;
    ReadEffectRecord(pData, stored);
    EXPECT_EQ(stored.duration, 500);
    EXPECT_EQ(stored.param1, 5);
    ReadEffectRecord(pData + CGameEffectRecord::RECORD_SIZE, stored);
    EXPECT_EQ(stored.duration, -100);

    SetClock(5000);
    CEffectList read;
    read.AddTail(Effect(99, 0, 7)); // already there: kept, first
    read.Unmarshal(pData, nSize);
    EXPECT_EQ(Opcodes(read), (std::vector<uint16_t>{99, 12, 20}));
    POSITION pos = read.GetHeadPosition();
    read.GetNext(pos);
    const CGameEffect* pFirst = read.GetNext(pos);
    const CGameEffect* pSecond = read.GetNext(pos);
    EXPECT_EQ(pFirst->duration, 5500u);
    EXPECT_EQ(pFirst->durationSeconds, 500);
    EXPECT_EQ(pFirst->timing, CGameEffect::TIMING_RUNNING);
    EXPECT_EQ(pSecond->duration, 4900u);
    EXPECT_EQ(pFirst->sourceId, -1);
}

TEST_F(EffectListTest, EmptyAndDamagedStoredForms)
{
    CEffectList list;
    uint8_t dummy = 0;
    uint8_t* pData = &dummy;
    EXPECT_EQ(list.Marshal(&pData), 0u);
    EXPECT_EQ(pData, nullptr);

    list.Unmarshal(nullptr, 0);
    EXPECT_TRUE(list.IsEmpty());
    // A size that is no multiple of the record size reads nothing, not even
    // the whole first record; the buffer is exactly that long.
    const uint32_t nDamaged = CGameEffectRecord::RECORD_SIZE + 2;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[nDamaged]());
    list.Unmarshal(exact.get(), nDamaged);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(EffectListTest, RemoveAllOfOpcodeKeepsThePositionAndThePassValid)
{
    struct Case {
        int32_t param2;
        std::vector<uint16_t> left;
    };
    // Opcodes 5, 8(p 16), 5(p 3), 8(p 0), 8(p 16) with the first opcode 8
    // kept.
    const Case cases[] = {
        {-1, {5, 8, 5}},
        {16, {5, 8, 5, 8}},
        {7, {5, 8, 5, 8, 8}},
    };
    for (const Case& c : cases) {
        CEffectList list;
        list.AddTail(Effect(5, 0, 0));
        const POSITION kept = list.AddTail(Effect(8, 16, 0));
        list.AddTail(Effect(5, 3, 0));
        const POSITION next = list.AddTail(Effect(8, 0, 0));
        list.AddTail(Effect(8, 16, 0));
        // As during a pass whose current element is the kept one and whose
        // next element is about to go.
        list.currentPosition = kept;
        list.nextPosition = next;
        list.RemoveAllOfOpcode(8, kept, c.param2);
        EXPECT_EQ(Opcodes(list), c.left) << c.param2;
        POSITION after = kept;
        list.GetNext(after);
        EXPECT_EQ(list.nextPosition, after) << c.param2;
    }

    // Outside a pass nothing is kept.
    CEffectList list;
    list.AddTail(Effect(8, 0, 0));
    list.AddTail(Effect(8, 1, 0));
    list.RemoveAllOfOpcode(8, nullptr, -1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.nextPosition, nullptr);
}

TEST_F(EffectListTest, ImmunityByEqualityOpcodeOrOpcodeAndSecondParameter)
{
    CEffectList immunities;
    CGameEffect* pExact = Effect(12, 4, 30);
    immunities.AddTail(pExact);
    CGameEffect* pByOpcode = Effect(40, 0, 0);
    pByOpcode->matchOpcode = 1;
    immunities.AddTail(pByOpcode);
    CGameEffect* pByParam = Effect(142, 9, 0);
    pByParam->matchOpcodeParam2 = 1;
    immunities.AddTail(pByParam);

    struct Case {
        uint16_t opcode;
        int32_t param2;
        uint32_t duration;
        int32_t immune;
    };
    const Case cases[] = {
        {12, 4, 30, 1},  // equal
        {12, 4, 31, 0},  // another duration, no match flag
        {40, 77, 5, 1},  // any effect of the opcode
        {142, 9, 5, 1},  // opcode and second parameter
        {142, 8, 5, 0},
        {41, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGameEffect> effect(Effect(c.opcode, c.param2, c.duration));
        EXPECT_EQ(immunities.IsImmune(effect.get()), c.immune) << c.opcode << " " << c.param2;
    }
}

} // namespace
