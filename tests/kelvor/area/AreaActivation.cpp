// The area becoming the visible one and leaving it, the time of day with its
// background sounds and the song change at mid-dawn and mid-dusk, the
// listener, the reverb and the list of every object id.
#include "AreaGameTest.h"

#include "ui/VtxCursor.h"

#include <cstring>
#include <string>

namespace {

// Drives an area through activation, deactivation and the hours of the day, and checks what it
// leaves in its own fields, the game clock and the mixer. The time of day picks the day call, the
// night call or a dawn or dusk level; these set the background sounds and volumes, and passing the
// middle of dusk changes the song. The tests write names, volumes and the reverb straight into the
// area's song bytes, so those offsets must match what the area reads. Fixture set-up gives a 640 x
// 480 view over a grid with no explored cell.
class AreaActivation : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_area->viewport.viewRect = {0, 0, 640, 480};
        m_area->visibility.width = 40;
        m_area->visibility.height = 30;
        // The trailing parentheses zero the cells, so nothing is explored until a test sets a bit.
        m_area->visibility.cells = new uint8_t[40 * 30]();
    }
    // Names the day sounds DAYA/DAYB and the night sounds NIGHTA/NIGHTB, with
    // volumes 80 and 60.
    void SetBackgroundSounds()
    {
        // Each name fills eight bytes, padded with zeros: the day pair lies at 40 and 48 with its
        // volume at 56, the night pair at 60 and 68 with its volume at 76.
        std::memcpy(m_area->songs + 40, "DAYA\0\0\0\0DAYB\0\0\0\0", 16);
        platform::WriteLE32(m_area->songs + 56, 80);
        std::memcpy(m_area->songs + 60, "NIGHTA\0\0NIGHTB\0\0", 16);
        platform::WriteLE32(m_area->songs + 76, 60);
    }
    // Sets the physical memory so that the resource manager reports the level.
    void SetLowMemoryLevel(int level)
    {
        // Tries sizes until the manager itself reports the wanted level, so its thresholds are not
        // repeated here. The size that matched stays set for the caller.
        for (uint32_t mb : {1u, 20u, 28u, 1024u}) {
            m_app->m_dimm.m_physicalMemory = mb * 1024 * 1024;
            if (m_app->m_dimm.GetLowMemoryLevel() == level)
                return;
        }
        FAIL() << "no memory size gives level " << level;
    }
    CTimerWorld& Clock() { return Game().m_clock; }
};

TEST_F(AreaActivation, ActivationAtDawnStopsTheClockAndCrossFadesWithoutChangingTheSongType)
{
    m_area->viewport.areaTypeFlags = 0x400;
    SetSongSlot(m_area, 1, 5);
    m_area->songType = 1;
    m_area->musicStarted = 1;
    m_area->musicDelay = 0;
    m_area->edgeScrollState = 3;
    m_app->m_mouseX = 300;
    m_app->m_mouseY = 200;
    // One tick past 30000 on the second day, a day being 108000 ticks. Activation steps back to
    // 30000 and applies that tick, which lies in the dawn: (30000 - 27000) * 256 / 4500 gives
    // level 170.
    Clock().m_gameTime = 108000 + 30001;
    Clock().m_running = 1;

    m_area->OnActivate();
    EXPECT_EQ(m_area->lastDawnLevel, 170);           // replays tick 30000
    // Level 170 is past the middle of the dawn, yet the night type stays: activation replays the
    // level without changing the song type.
    EXPECT_EQ(m_area->songType, 1);
    EXPECT_EQ(m_area->musicStarted, 0);              // song 5 does not play
    EXPECT_EQ(m_area->musicDelay, 10u);
    EXPECT_EQ(m_area->settleTicks, 8);
    EXPECT_EQ(Clock().m_running, 0);
    EXPECT_EQ(Clock().m_gameTime, 108000u + 30000u);
    EXPECT_EQ(Clock().m_lightLevel, 255);
    EXPECT_EQ(m_area->pointerPos.x, 300);
    EXPECT_EQ(m_area->pointerPos.y, 200);
    EXPECT_EQ(m_area->edgeScrollState, 0);
    EXPECT_EQ(m_area->viewport.scrollEaseTicks, 15);
    EXPECT_EQ(m_area->viewport.relayoutPending, 1);
    EXPECT_EQ(Mixer().m_pCurrentArea, m_area);

    // A paused world screen leaves the clock alone.
    m_app->m_pScreenWorld->m_paused = 1;
    Clock().m_running = 1;
    m_area->OnActivate();
    EXPECT_EQ(Clock().m_running, 1);
    EXPECT_EQ(Clock().m_gameTime, 108000u + 30000u);
}

TEST_F(AreaActivation, TheDayOrNightSongFollowsTheTimeOfDay)
{
    // Type 0 is the day song and 1 the night song. Full day or night corrects them, while 28000
    // (dawn) and 96000 (dusk) leave the type as it was, and other types such as 3 and -1 are not
    // touched.
    struct Case {
        uint32_t t;
        int16_t before;
        int16_t after;
    };
    const Case cases[] = {{50000, 1, 0}, {100000, 0, 1}, {1000, 0, 1}, {28000, 0, 0},
                          {96000, 1, 1}, {50000, 3, 3}, {50000, -1, -1}};
    for (const Case& c : cases) {
        // Activation applies the tick before the current one, so the clock is set one ahead of the
        // tick under test.
        Clock().m_gameTime = c.t + 1;
        m_area->songType = c.before;
        m_area->OnActivate();
        EXPECT_EQ(m_area->songType, c.after) << c.t << " " << c.before;
    }
}

TEST_F(AreaActivation, DeactivationDropsTheDragAndTheSoundState)
{
    m_area->OnActivate();
    m_area->dragRect = {1, 2, 3, 4};
    m_area->formationDrag = 1;
    Game().areaPointer = 0;
    m_area->OnDeactivate();
    EXPECT_EQ(m_area->dragRect.left, -1);
    EXPECT_EQ(m_area->dragRect.bottom, -1);
    EXPECT_EQ(m_area->formationDrag, 0);
    EXPECT_EQ(Game().areaPointer, 4);
    EXPECT_EQ(m_area->settleTicks, 0);
    EXPECT_EQ(Mixer().m_pCurrentArea, nullptr);

    // In a cut scene the pointer stays.
    Game().cutSceneMode = 1;
    Game().areaPointer = 0;
    m_area->OnDeactivate();
    EXPECT_EQ(Game().areaPointer, 0);
}

TEST_F(AreaActivation, TimeOfDayCallsAndLevels)
{
    // The cases sit on the borders: dawn runs from 27000 to 31499, day to 94499, dusk to 98999,
    // and night from 99000 over midnight to 26999. Dawn rises from 0 to 255 and dusk falls from
    // 255 to 0; at 29250 half of the 4500 ticks are gone, giving 128.
    struct Case {
        uint32_t t;
        int days;
        int nights;
        int dawn;
        int dusk;
    };
    const Case cases[] = {{31500, 1, 0, -1, -1}, {94499, 1, 0, -1, -1}, {94500, 0, 0, -1, 255},
                          {98999, 0, 0, -1, 0},  {99000, 0, 1, -1, -1}, {26999, 0, 1, -1, -1},
                          {27000, 0, 0, 0, -1},  {29250, 0, 0, 128, -1}, {31499, 0, 0, 255, -1}};
    for (const Case& c : cases) {
        m_area->dayCount = m_area->nightCount = 0;
        // No level is negative, so -1 left standing shows that the dawn or dusk call was not made.
        m_area->lastDawnLevel = m_area->lastDuskLevel = -1;
        m_area->ApplyTimeOfDay(c.t, FALSE);
        EXPECT_EQ(m_area->dayCount, c.days) << c.t;
        EXPECT_EQ(m_area->nightCount, c.nights) << c.t;
        EXPECT_EQ(m_area->lastDawnLevel, c.dawn) << c.t;
        EXPECT_EQ(m_area->lastDuskLevel, c.dusk) << c.t;
    }
}

TEST_F(AreaActivation, TheMemoryLevelChoosesTheBackgroundSoundOfEachPair)
{
    InstallFiles("WAV", {{"DAYA", "RIFF"}, {"DAYB", "RIFF"}, {"NIGHTA", "RIFF"}, {"NIGHTB", "RIFF"}});
    SetBackgroundSounds();
    struct Case {
        int level;
        const char* day;
        const char* night;
    };
    // Only level 1 takes the first name of each pair; levels 0 and 2 take the second.
    for (const Case& c : {Case{1, "DAYA", "NIGHTA"}, Case{0, "DAYB", "NIGHTB"}, Case{2, "DAYB", "NIGHTB"}}) {
        SetLowMemoryLevel(c.level);
        m_area->SetDay();
        m_area->SetNight();
        EXPECT_EQ(std::string(m_area->ambientSound1.GetResRef().GetString()), c.day) << c.level;
        EXPECT_EQ(std::string(m_area->ambientSound2.GetResRef().GetString()), c.night) << c.level;
    }
    EXPECT_EQ(m_area->ambientVolume1, 80);
    EXPECT_EQ(m_area->ambientVolume2, 60);

    // The cross-fade scales both volumes; a silent sound at volume 0 is not
    // started.
    m_area->ambientSound1.SetResRef(CResourceName());
    m_area->SetDawnLevel(0, TRUE);
    EXPECT_EQ(m_area->ambientVolume1, 0);
    EXPECT_EQ(m_area->ambientVolume2, 60);
    EXPECT_TRUE(m_area->ambientSound1.GetResRef().IsEmpty());
    // The day volume becomes 80 * 192 / 256 = 60 and the night volume 60 - 45 = 15.
    m_area->SetDuskLevel(192, TRUE);
    EXPECT_EQ(m_area->ambientVolume1, 80 * 192 / 256);
    EXPECT_EQ(m_area->ambientVolume2, 60 - 60 * 192 / 256);
    EXPECT_FALSE(m_area->ambientSound1.GetResRef().IsEmpty());

    // An unknown name leaves the sound without a resource.
    std::memcpy(m_area->songs + 48, "NONE\0\0\0\0", 8);
    SetLowMemoryLevel(0);
    m_area->SetDay();
    EXPECT_TRUE(m_area->ambientSound1.GetResRef().IsEmpty());
}

TEST_F(AreaActivation, MidDuskStartsTheNightSongFromItsBeginning)
{
    if (!StartMusic())
        GTEST_SKIP() << "the music system does not start on this machine";
    SetSongSlot(m_area, 0, 4);
    SetSongSlot(m_area, 1, 6);
    m_area->PlaySong(0, 1);
    ASSERT_EQ(Mixer().GetCurrentSong(), 4);
    // A stored position for the night song, which the change must discard; otherwise it would
    // resume in section 1 instead of starting at section 0.
    m_app->StoreMusicPosition(m_area->resourceName, 6, 1, 100);

    // The change comes exactly at 128: 129 still keeps the day song.
    m_area->SetDuskLevel(129, TRUE);
    EXPECT_EQ(m_area->songType, 0);
    m_area->SetDuskLevel(128, TRUE);
    EXPECT_EQ(m_area->songType, 1);
    int32_t section = 0;
    int32_t position = 0;
    EXPECT_FALSE(m_app->GetMusicPosition(m_area->resourceName, 6, section, position));
    EXPECT_TRUE(m_app->GetMusicPosition(m_area->resourceName, 4, section, position));   // the day song's
    EXPECT_TRUE(Mixer().IsMusicFading());
    // The new song is checked only after the fade of the old one has run out.
    RunFades();
    EXPECT_EQ(Mixer().GetCurrentSong(), 6);
    EXPECT_EQ(Mixer().GetCurrentSection(), 0);
}

TEST_F(AreaActivation, TheListenerNeedsAnExploredCellOnTheViewsCentreLines)
{
    // View (0, 0) of 640 x 480: the centre (320, 240) is cell (10, 7).
    m_area->UpdateListenPosition();
    EXPECT_EQ(Mixer().m_listenX, -1);
    EXPECT_EQ(Mixer().m_listenY, -1);

    // A cell off both centre lines does not count.
    *m_area->visibility.CellAt(2, 2) |= CVisibility::ExploredBit;
    m_area->UpdateListenPosition();
    EXPECT_EQ(Mixer().m_listenX, -1);

    // A cell on the centre row does; the listener still goes to the centre.
    *m_area->visibility.CellAt(19, 7) |= CVisibility::ExploredBit;
    m_area->UpdateListenPosition();
    EXPECT_EQ(Mixer().m_listenX, 320);
    EXPECT_EQ(Mixer().m_listenY, 240);
}

TEST_F(AreaActivation, ReverbAndObjectIds)
{
    m_area->songs[80] = 7;
    m_area->ApplyReverb();
    EXPECT_EQ(Mixer().GetReverbEnvironment(), 7);

    // The lists hold ids in place of pointers, so plain numbers will do. They are added back list
    // first, yet the expected order is sorted, back, front.
    auto item = [](intptr_t id) { return reinterpret_cast<void*>(id); };
    m_area->objectsBack.AddTail(item(3));
    m_area->objectsSorted.AddTail(item(1));
    m_area->objectsSorted.AddTail(item(2));
    m_area->objectsFront.AddTail(item(4));
    CPtrList ids;
    m_area->GetAllObjectIds(ids);
    std::vector<intptr_t> order;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;)
        order.push_back(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
    EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3, 4}));
    // These numbers stand for no objects made here, so they are taken out before the fixture ends.
    m_area->objectsBack.RemoveAll();
    m_area->objectsSorted.RemoveAll();
    m_area->objectsFront.RemoveAll();
    EXPECT_EQ(m_area->GetViewport(), &m_area->viewport);
}

TEST_F(AreaActivation, TheTimeOfDayFirstTakesTheWeathersShareOfTheBackgroundVolume)
{
    SetBackgroundSounds();
    // Had the share of 40 percent still applied, the day volume would be 32 instead of 80, so it
    // must be reset before the day sound is set.
    m_area->ambientVolumePercent = 40;
    m_area->ApplyTimeOfDay(50000, FALSE);
    EXPECT_EQ(m_area->ambientVolumePercent, 100);
    EXPECT_EQ(m_area->ambientVolume1, 80);
}

} // namespace
