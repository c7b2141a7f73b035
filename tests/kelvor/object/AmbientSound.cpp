// Ambient sounds: the record as loaded and written back, the random
// interval and its countdown, the order of the sounds, the looping sound by
// the hours and by switching it off and on, and skipped time.
#include "kelvor/area/AreaFileTest.h"

#include "object/CGameSound.h"

#include <set>

namespace {

using fixtures::AreaFileWriter;

constexpr size_t kSoundsOffset = 132;   // the header field of the ambient-sound block

// Each test loads an area holding one sound and steers it by hand: the clock through SetHour, the
// turns through Turn. m_pArea stays set so that SavedRecord can save the same area the sound lives
// in.
class AmbientSoundTest : public AreaFileTest {
protected:
    // The sound belongs to the loaded area, so the reference holds only as long as that area does.
    // With an empty list at(0) throws, which ends the test instead of going on with a bad
    // reference.
    CGameSound& LoadSound(const AreaFileWriter::Sound& sound)
    {
        AreaFileWriter w;
        w.sounds.push_back(sound);
        m_pArea = &Load(w.Bytes());
        auto sounds = Objects<CGameSound>(*m_pArea, CGameObject::TYPE_AMBIENT_SOUND);
        EXPECT_EQ(sounds.size(), 1u);
        return *sounds.at(0);
    }
    // Saves the area anew on each call, so it shows the state of the moment. The 32-bit value at
    // 132 leads to the block; the 212 bytes from there are the first record, and offsets such as
    // 0x90 count from its start.
    std::string SavedRecord() { const std::string image = Save(*m_pArea); return image.substr(U32(image, kSoundsOffset), 212); }
    // Three whole days of 108000 ticks, then 4500 ticks an hour and 17 more to stand off the exact
    // hour: hour 5 gives 324000 + 22500 + 17 = 346517.
    void SetHour(uint32_t hour) { m_game->m_clock.m_gameTime = 3 * 108000 + hour * 4500 + 17; }
    // One turn of the object (the tick counter matching its id).
    static void Turn(CGameSound& s) { EXPECT_FALSE(s.IsUpdateDue(TRUE, static_cast<uint32_t>(s.GetId()))); }
    // The schedule has one bit per hour, bit 0 for hour 0; the default sets all 24.
    static AreaFileWriter::Sound Looping(uint32_t schedule = 0xFFFFFF)
    {
        AreaFileWriter::Sound s;
        s.sounds = {"LOOP"};
        s.flags = 0x3;
        s.range = 400;
        s.schedule = schedule;
        return s;
    }

    CGameArea* m_pArea = nullptr;
};

TEST_F(AmbientSoundTest, SeveralSoundsLoseTheLoopingBitAndTheDeviationIsHalfTheIntervalAtMost)
{
    AreaFileWriter::Sound s;
    s.sounds = {"S1", "S2", "S3"};
    s.flags = 0x3;
    s.interval = 10;
    s.variation = 8;
    CGameSound& sound = LoadSound(s);
    EXPECT_EQ(sound.GetListType(), CGameObject::LIST_BACK);
    EXPECT_EQ(sound.GetFlags(), 0x1u);
    const std::string record = SavedRecord();
    EXPECT_EQ(platform::ReadLE32(record.data() + 0x90), 0x1u);
    // The deviation of 8 is more than half of the interval 10, so 5 is kept and saved.
    EXPECT_EQ(platform::ReadLE32(record.data() + 0x88), 5u);
    // Targets (r + 10 - 5) x 15 for r from 0 to 10, each one drawn.
    std::set<int32_t> targets;
    // With 11 equally likely targets, 300 draws miss a given one with a chance of about
    // (10/11)^300, far below one in a billion.
    for (int n = 0; n < 300; ++n) {
        targets.insert(sound.m_countdownTarget);
        // Puts the countdown at its end, so that one turn resets the counter and draws the next
        // target instead of up to 225 turns.
        sound.m_turnCounter = sound.m_countdownTarget;
        Turn(sound);
        EXPECT_EQ(sound.m_turnCounter, 0);
    }
    std::set<int32_t> expected;
    for (int r = 0; r <= 10; ++r)
        expected.insert((r + 5) * 15);
    EXPECT_EQ(targets, expected);
}

// An interval from the file far beyond what the countdown counts is held to
// its largest count.
TEST_F(AmbientSoundTest, AHugeIntervalIsHeldToTheLargestCountdown)
{
    AreaFileWriter::Sound s;
    s.sounds = {"S1", "S2"};
    // Times 15 this is 16106127360, which does not fit in 32 bits.
    s.interval = 0x40000000;
    CGameSound& sound = LoadSound(s);
    EXPECT_EQ(sound.m_countdownTarget, INT32_MAX);
}

TEST_F(AmbientSoundTest, SoundsInOrderStartWithTheSecondAndTheCountdownWaitsForItsTarget)
{
    AreaFileWriter::Sound s;
    s.sounds = {"S1", "S2", "S3"};
    // Half of 1 rounds down to 0, so there is no deviation and the target is exactly 15.
    s.interval = 1;
    CGameSound& sound = LoadSound(s);
    EXPECT_EQ(sound.m_countdownTarget, 15);
    // One past the last index: no sound has been played yet.
    EXPECT_EQ(sound.m_currentSound, 3);
    // Fifteen turns bring the counter up to the target but do not fire; that takes one more turn.
    for (int n = 0; n < 15; ++n)
        Turn(sound);
    EXPECT_EQ(sound.m_turnCounter, 15);
    EXPECT_EQ(sound.m_currentSound, 3);
    // The next index is (current + 1) % 3, so the start value 3 gives 4 % 3 = 1.
    const uint8_t order[] = {1, 2, 0, 1};
    for (uint8_t expected : order) {
        sound.m_turnCounter = sound.m_countdownTarget;
        Turn(sound);
        EXPECT_EQ(sound.m_currentSound, expected);
    }
    // Off the object's turn, or with the clock stopped, nothing counts.
    EXPECT_FALSE(sound.IsUpdateDue(TRUE, static_cast<uint32_t>(sound.GetId()) + 1));
    EXPECT_FALSE(sound.IsUpdateDue(FALSE, static_cast<uint32_t>(sound.GetId())));
    EXPECT_EQ(sound.m_turnCounter, 0);
}

TEST_F(AmbientSoundTest, SkippedTimeAndInactiveHoursLeaveTheCountdown)
{
    AreaFileWriter::Sound s;
    s.sounds = {"S1", "S2"};
    s.interval = 4;
    s.schedule = 1u << 5;
    CGameSound& sound = LoadSound(s);
    SetHour(5);
    Turn(sound);
    Turn(sound);
    const int32_t target = sound.m_countdownTarget;
    EXPECT_TRUE(sound.SkipTime(108000));
    EXPECT_EQ(sound.m_turnCounter, 2);
    EXPECT_EQ(sound.m_countdownTarget, target);
    // Only bit 5 is set in the schedule, so a turn in hour 6 leaves the counter at 2.
    SetHour(6);
    Turn(sound);
    EXPECT_EQ(sound.m_turnCounter, 2);
    DWORD strRef = 0;
    EXPECT_TRUE(sound.CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));
}

TEST_F(AmbientSoundTest, ALoopingSoundFollowsItsHours)
{
    CGameSound& sound = LoadSound(Looping(1u << 3));
    EXPECT_TRUE(sound.m_sound.IsLooping());
    EXPECT_EQ(sound.m_sound.GetChannel(), CGameSound::LoopChannel);
    EXPECT_EQ(sound.m_sound.GetRange(), 400);
    SetHour(3);
    // Moving the clock alone starts nothing; the hours are looked at in the object's turn.
    EXPECT_FALSE(sound.m_playing);
    Turn(sound);
    EXPECT_TRUE(sound.m_playing);
    SetHour(4);
    Turn(sound);
    EXPECT_FALSE(sound.m_playing);
    SetHour(3);
    Turn(sound);
    EXPECT_TRUE(sound.m_playing);
}

TEST_F(AmbientSoundTest, SwitchingOffStopsAtOnceAndSwitchingOnPlaysOnTheNextTurn)
{
    CGameSound& sound = LoadSound(Looping());
    Turn(sound);
    ASSERT_TRUE(sound.m_playing);
    sound.SetEnabled(FALSE);
    EXPECT_FALSE(sound.m_playing);
    EXPECT_EQ(sound.GetFlags() & CGameSound::FLAG_ACTIVE, 0u);
    Turn(sound);
    EXPECT_FALSE(sound.m_playing);
    sound.SetEnabled(TRUE);
    EXPECT_FALSE(sound.m_playing);
    Turn(sound);
    EXPECT_TRUE(sound.m_playing);
    // The enabled bit is saved.
    sound.SetEnabled(FALSE);
    EXPECT_EQ(platform::ReadLE32(SavedRecord().data() + 0x90) & 1u, 0u);
}

TEST_F(AmbientSoundTest, AVolumeAbove100PlaysAndIsSavedAs100)
{
    AreaFileWriter::Sound s = Looping();
    s.volume = 150;
    CGameSound& sound = LoadSound(s);
    EXPECT_EQ(sound.m_sound.GetVolume(), 100);
    EXPECT_EQ(platform::ReadLE16(SavedRecord().data() + 0x2E), 100u);
}

} // namespace
