// An ambient sound of an area (object type 16): up to ten sound resources
// played at a point, at intervals and in the hours of its schedule. Runs on
// the game-tick thread.
//
// Keeps its whole 212-byte area-file record and writes it back as it stands.
// All its work is done in its turn test, which always answers false: the
// area never calls its update.
#pragma once

#include <cstdint>

#include "object/CGameObject.h"
#include "sound/SoundObject.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameSound : public CGameObject {
public:
    static constexpr uint32_t RecordSize = 212;
    static constexpr uint32_t FLAG_ACTIVE = 0x1;
    static constexpr uint32_t FLAG_LOOPING = 0x2;
    static constexpr uint32_t FLAG_EVERYWHERE = 0x4;      // played without position and range
    static constexpr uint32_t FLAG_RANDOM_ORDER = 0x8;
    static constexpr uint32_t FLAG_SKIP_LOW_MEMORY = 0x10;
    static constexpr uint16_t MaxNames = 10;
    static constexpr int LoopChannel = 16;
    static constexpr int IntervalChannel = 17;

    CGameSound() { m_objectType = TYPE_AMBIENT_SOUND; }
    // Keeps the record with the volume lowered to 100, the interval's
    // variation to half the interval, and the looping flag kept only for a
    // sound of exactly one name. A record without names is an assertion.
    explicit CGameSound(const uint8_t* pRecord);
    // Stops the looping sound if it plays.
    ~CGameSound() override;

    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    // Skipped time neither plays sounds nor moves the countdown.
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }
    // Leaves the area, unregisters and deletes the object.
    void RemoveFromArea() override;
    // The sound's turn: starts and stops the looping sound by the hours, or
    // counts towards the next random-interval sound. Always false.
    BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter) override;

    // 0 switches the sound off (a playing looping sound stops at once), 1
    // switches it on again.
    void SetEnabled(BOOL enabled);

    // A sound built from its record, registered and added to the area's
    // back list at its position; null when the registry refuses it.
    static CGameSound* Create(CGameArea* pArea, const uint8_t* pRecord);
    void Marshal(areafile::CAreaObjectRecord& out);

    // The number of names a play picks from: the record's count, at most 10.
    uint16_t GetNameCount() const;
    uint32_t GetFlags() const;
    // Whether bit (hour of the game day) of the active hours is set.
    bool IsActiveHour() const;

    uint8_t m_record[RecordSize] = {};
    CSoundObject m_sound;                 // the looping sound
    BOOL m_playing = FALSE;               // the looping sound was started and not stopped
    int32_t m_countdownTarget = 0;        // turns from one random-interval sound to the next
    int32_t m_turnCounter = 0;
    uint8_t m_currentSound = 0;           // the sound last played in order

private:
    // Draws the turns to the next random-interval sound.
    void DrawCountdown();
    // Gives the sound object the record's channel settings.
    void Configure(CSoundObject& sound, int channel);
    // Plays the sound object at the object's position, or everywhere.
    void Start(CSoundObject& sound);
    // Plays the next random-interval sound.
    void PlayNext();
};
