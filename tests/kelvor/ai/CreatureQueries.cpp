// The creature's small questions and duties: whether the player may command
// it, its ten counters (kept in the base record and saved with it), the
// death and kill variables its death counts once, and a sound played where
// it stands.
#include "creature/ObjCreature.h"

#include "game/CVariableHash.h"

#include "kelvor/area/AreaGameTest.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/SoundResourceWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCountersOffset = 0x2C8;
constexpr uint32_t kDeathVariableOffset = 0x2A4;
constexpr uint32_t kIncrementsOffset = 0x2C4;
constexpr uint32_t kFlagsOffset = 0x010;
constexpr uint32_t kDeathGlobalsDone = 0x40000000;

class CreatureAIQueriesTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        const std::string wave = fixtures::RiffWaveWriter()
                                     .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                     .AddChunk("data", std::string(2000, '\x11'))
                                     .Bytes();
        m_dir.WriteFile("override/THUD.WAV", wave);
        InstallFiles("IDS", {{"FACTION", "IDS V1.0\r\n3 BANDITS\r\n"}, {"TEAM", "IDS V1.0\r\n4 REDCAPS\r\n"}});
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        AreaGameTest::TearDown();
    }

    // A creature on the party's side that nothing holds back.
    CGameSprite& FreeCreature()
    {
        CGameSprite& creature = *Creature(MakeCreature());
        creature.m_typeAI.m_allegiance = 2;
        creature.GetDerivedStats().m_stateFlags = 0;
        return creature;
    }
    uint32_t Flags(CGameSprite& creature)
    {
        return platform::ReadLE32(creature.m_baseStats + (kFlagsOffset - CGameSprite::BASE_STATS_OFFSET));
    }
    void SetFlags(CGameSprite& creature, uint32_t flags)
    {
        platform::WriteLE32(creature.m_baseStats + (kFlagsOffset - CGameSprite::BASE_STATS_OFFSET), flags);
    }
    BYTE* Base(CGameSprite& creature, uint32_t fileOffset)
    {
        return creature.m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
    }
    // Makes a variable of that value in a table.
    static void Define(CVariableHash* table, const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        ASSERT_TRUE(table->AddVariable(variable));
    }
    static int32_t Value(CVariableHash* table, const char* name)
    {
        const CGameVariable* pVariable = table->FindVariable(name);
        return pVariable != nullptr ? pVariable->m_intValue : -9999;
    }
    static int32_t UsedSlots(CVariableHash* table)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < table->m_slotCount; ++i)
            n += table->m_slots[i].m_name[0] != '\0';
        return n;
    }
    CVariableHash* Kaputz() { return Game().GetKaputzVariables(); }
    CVariableHash* Globals() { return Game().GetVariables(); }

    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
        Mixer().SetListenPosition(400, 300, 0);
        Mixer().SetCurrentArea(m_area);
    }
    bool m_mixerStarted = false;
};

// Each case sets one condition on a free creature; the ten tests of the
// question are all here, with the two exceptions and the edges of the
// allegiance and the lock count.
TEST_F(CreatureAIQueriesTest, ControllableUnlessOneOfTheTenTestsHolds)
{
    struct Case {
        const char* what;
        uint32_t state;
        uint8_t allegiance;
        int32_t lockCount;
        BOOL outOfControl;
        int32_t enemyInSight;
        bool controllable;
    } cases[] = {
        {"free", 0, 2, 0, FALSE, 0, true},
        {"dead", 0x800, 2, 0, FALSE, 0, false},
        {"locked", 0, 2, 1, FALSE, 0, false},
        {"allegiance 30", 0, 30, 0, FALSE, 0, true},
        {"allegiance 31", 0, 31, 0, FALSE, 0, false},
        {"panicking", 0, 2, 0, TRUE, 0, false},
        {"state 0x80", 0x80, 2, 0, FALSE, 0, false},
        {"state 0x40", 0x40, 2, 0, FALSE, 0, false},
        {"state 0x20", 0x20, 2, 0, FALSE, 0, false},
        {"state 0x8", 0x8, 2, 0, FALSE, 0, false},
        {"state 0x4", 0x4, 2, 0, FALSE, 0, false},
        {"state 0x2, enemy in sight", 0x2, 2, 0, FALSE, 1, false},
        {"state 0x2, no enemy in sight", 0x2, 2, 0, FALSE, 0, true},
        {"enemy in sight alone", 0, 2, 0, FALSE, 1, true},
        {"state 0x1", 0x1, 2, 0, FALSE, 0, false},
        {"state 0x2000", 0x2000, 2, 0, FALSE, 0, false},
        {"state 0x2000, allegiance 5", 0x2000, 5, 0, FALSE, 0, true},
        {"state 0x2000, allegiance 7", 0x2000, 7, 0, FALSE, 0, true},
        {"state 0x100000", 0x100000, 2, 0, FALSE, 0, false},
        {"state 0x80000000", 0x80000000, 2, 0, FALSE, 0, false},
        {"other state bits", 0x10 | 0x200 | 0x1000 | 0x2000000, 2, 0, FALSE, 0, true},
        {"allegiance 5 while dead", 0x2000 | 0x800, 5, 0, FALSE, 0, false},
    };
    CGameSprite& creature = FreeCreature();
    for (const Case& c : cases) {
        creature.GetDerivedStats().m_stateFlags = c.state;
        creature.m_typeAI.m_allegiance = c.allegiance;
        creature.m_controlLockCount = c.lockCount;
        creature.m_outOfControl = c.outOfControl;
        creature.m_enemyInSight = c.enemyInSight;
        EXPECT_EQ(creature.IsControllable(0) != FALSE, c.controllable) << c.what;
        EXPECT_EQ(creature.IsAlive() != FALSE, (c.state & 0x800) == 0) << c.what;
    }
}

// The counters read what the creature file holds at 0x2C8 and are written
// back with it; an index outside 0..9 reads 0 and writes nothing.
TEST_F(CreatureAIQueriesTest, CountersLiveInTheBaseRecordAndAreSavedWithTheCreature)
{
    fixtures::CreatureWriter writer;
    for (uint32_t i = 0; i < 10; ++i)
        writer.Set16(kCountersOffset + 2 * i, static_cast<uint16_t>(100 * i - 300));
    // The neighbours of the counters: the last alignment increment and the
    // byte after the last counter.
    writer.Set8(kIncrementsOffset + 3, 0x5A).Set8(kCountersOffset + 20, 0xA5);
    const std::string image = writer.Bytes();
    CGameSprite* pCreature =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
    ASSERT_NE(pCreature, nullptr);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(pCreature->GetCounter(i), 100 * i - 300) << i;

    EXPECT_EQ(pCreature->GetCounter(10), 0);
    EXPECT_EQ(pCreature->GetCounter(-1), 0);
    std::vector<BYTE> before(pCreature->m_baseStats, pCreature->m_baseStats + CGameSprite::BASE_STATS_SIZE);
    pCreature->SetCounter(-1, 77);
    pCreature->SetCounter(10, 77);
    EXPECT_EQ(std::vector<BYTE>(pCreature->m_baseStats, pCreature->m_baseStats + CGameSprite::BASE_STATS_SIZE),
              before);

    // The low 16 bits are kept.
    pCreature->SetCounter(0, 70000);
    pCreature->SetCounter(9, -2);
    EXPECT_EQ(pCreature->GetCounter(0), static_cast<int16_t>(70000));
    EXPECT_EQ(pCreature->GetCounter(9), -2);

    BYTE* pData = nullptr;
    uint32_t nSize = 0;
    int16_t nFacing = 0;
    pCreature->WriteCreatureResource(&pData, &nSize, &nFacing, TRUE);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(platform::ReadLE16(pData + kCountersOffset), static_cast<uint16_t>(70000));
    EXPECT_EQ(platform::ReadLE16s(pData + kCountersOffset + 2), -200);
    EXPECT_EQ(platform::ReadLE16s(pData + kCountersOffset + 18), -2);
    EXPECT_EQ(pData[kIncrementsOffset + 3], 0x5A);
    EXPECT_EQ(pData[kCountersOffset + 20], 0xA5);
    CGameSprite* pCopy = CGameSprite::Create(pData, nSize);
    delete[] pData;
    ASSERT_NE(pCopy, nullptr);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(pCopy->GetCounter(i), pCreature->GetCounter(i)) << i;
}

// Every counting flag set: the death by script name, the death variable,
// the faction's and the team's kill, the four alignment increments; all of
// it once, however often the death effect applies.
TEST_F(CreatureAIQueriesTest, DeathGlobalsCountOnce)
{
    CGameSprite& creature = FreeCreature();
    std::memset(creature.m_scriptName, 0, sizeof creature.m_scriptName);
    std::memcpy(creature.m_scriptName, "ORC1", 4);
    std::memcpy(Base(creature, kDeathVariableOffset), "ORCCHIEF", 8);
    const int8_t increments[4] = {1, -2, 3, -128};
    std::memcpy(Base(creature, kIncrementsOffset), increments, 4);
    creature.m_typeAI.m_faction = 3;
    creature.m_typeAI.m_team = 4;
    SetFlags(creature, 0x10 | 0x20 | 0x80 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4);

    Define(Kaputz(), "ORC1_DEAD", 5);
    Define(Kaputz(), "ORCCHIEF", 0);
    Define(Kaputz(), "KILL_BANDITS", 10);
    Define(Kaputz(), "KILL_REDCAPS", 20);
    for (const char* name : {"GOOD", "LAW", "LADY", "MURDER"})
        Define(Globals(), name, 100);

    for (int pass = 0; pass < 3; ++pass) {
        creature.SetDeathGlobals();
        EXPECT_EQ(Flags(creature), 0x10u | 0x20 | 0x80 | 0x100 | 0x3C00 | 0x4 | kDeathGlobalsDone);
        EXPECT_EQ(Value(Kaputz(), "ORC1_DEAD"), 6);
        EXPECT_EQ(Value(Kaputz(), "ORCCHIEF"), 1);
        EXPECT_EQ(Value(Kaputz(), "KILL_BANDITS"), 11);
        EXPECT_EQ(Value(Kaputz(), "KILL_REDCAPS"), 21);
        EXPECT_EQ(Value(Globals(), "GOOD"), 101);
        EXPECT_EQ(Value(Globals(), "LAW"), 98);
        EXPECT_EQ(Value(Globals(), "LADY"), 103);
        EXPECT_EQ(Value(Globals(), "MURDER"), -28);
    }
}

// A variable that does not exist is not made: the "KILL_" form of the death
// variable (while the plain name exists), a dead creature's name variable, a
// faction without a symbol. Without their flags nothing is counted at all.
TEST_F(CreatureAIQueriesTest, DeathGlobalsNeverCreateAVariable)
{
    Define(Kaputz(), "ORCCHIEF", 0);
    Define(Kaputz(), "KILL_BANDITS", 0);
    Define(Kaputz(), "KILL_REDCAPS", 0);
    Define(Kaputz(), "ORC2_DEAD", 0);
    Define(Globals(), "GOOD", 0);
    const int32_t nKaputz = UsedSlots(Kaputz());
    const int32_t nGlobals = UsedSlots(Globals());

    CGameSprite& prefixed = FreeCreature();
    std::memcpy(prefixed.m_scriptName, "ORC1", 4);
    std::memcpy(Base(prefixed, kDeathVariableOffset), "ORCCHIEF", 8);
    prefixed.m_typeAI.m_faction = 9;   // no symbol
    SetFlags(prefixed, 0x10 | 0x20 | 0x40 | 0x80);
    prefixed.SetDeathGlobals();
    EXPECT_EQ(Value(Kaputz(), "ORCCHIEF"), 0);
    EXPECT_EQ(Kaputz()->FindVariable("KILL_ORCCHIEF"), nullptr);
    EXPECT_EQ(Kaputz()->FindVariable("ORC1_DEAD"), nullptr);
    EXPECT_EQ(Value(Kaputz(), "KILL_BANDITS"), 0);

    // Every value is there, but no flag asks for it.
    CGameSprite& quiet = FreeCreature();
    std::memcpy(quiet.m_scriptName, "ORC2", 4);
    std::memcpy(Base(quiet, kDeathVariableOffset), "ORCCHIEF", 8);
    *Base(quiet, kIncrementsOffset) = 5;
    quiet.m_typeAI.m_faction = 3;
    quiet.m_typeAI.m_team = 4;
    SetFlags(quiet, 0);
    quiet.SetDeathGlobals();
    EXPECT_EQ(Flags(quiet), kDeathGlobalsDone);
    EXPECT_EQ(Value(Kaputz(), "ORC2_DEAD"), 0);
    EXPECT_EQ(Value(Kaputz(), "ORCCHIEF"), 0);
    EXPECT_EQ(Value(Kaputz(), "KILL_BANDITS"), 0);
    EXPECT_EQ(Value(Kaputz(), "KILL_REDCAPS"), 0);
    EXPECT_EQ(Value(Globals(), "GOOD"), 0);

    EXPECT_EQ(UsedSlots(Kaputz()), nKaputz);
    EXPECT_EQ(UsedSlots(Globals()), nGlobals);
}

// The sound plays on channel 15 at the creature and runs on after the
// operation's own sound object is gone.
TEST_F(CreatureAIQueriesTest, ASoundPlaysOnceWhereTheCreatureStands)
{
    StartMixer();
    CGameSprite& creature = FreeCreature();
    creature.m_pArea = m_area;
    creature.m_pos = {420, 310};
    creature.PlaySoundResource(CResourceName("THUD"));
    ASSERT_EQ(Mixer().GetPlayingCount(), 1);
    const auto* pVoice = static_cast<CSoundVoice*>(Mixer().m_playing.GetHead());
    EXPECT_EQ(pVoice->m_channel, 15);
    EXPECT_FALSE(pVoice->IsLooping());

    creature.PlaySoundResource(CResourceName("NOSUCH"));
    EXPECT_EQ(Mixer().GetPlayingCount(), 1);
}

} // namespace
