/*
 * Drives one ambient sound from a copy of its area record, read through byte offsets. The
 * constructor settles the mode: one looping resource held in m_sound, or a set of names played
 * singly after random waits. On its turns IsUpdateDue either starts and stops the loop as the
 * hours change, or counts m_turnCounter up to m_countdownTarget and calls PlayNext, which draws
 * the next wait. SetEnabled edits the active flag in the record itself, so Marshal carries the
 * switch along.
 */
#include "object/CGameSound.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kRange = 36;
constexpr uint32_t kPitchVariation = 40;
constexpr uint32_t kExtra = 44;
constexpr uint32_t kVolume = 46;
constexpr uint32_t kNames = 48;
constexpr uint32_t kNameCount = 128;
constexpr uint32_t kInterval = 132;
constexpr uint32_t kVariation = 136;
constexpr uint32_t kHours = 140;
constexpr uint32_t kFlags = 144;

bool MemoryIsLow()
{
    return g_pDravek != nullptr && g_pDravek->m_dimm.GetLowMemoryLevel() == 1;
}

} // namespace

CGameSound::CGameSound(const uint8_t* pRecord) : CGameSound()
{
    DK_ASSERT(pRecord != nullptr);
    std::memcpy(m_record, pRecord, RecordSize);
    DK_ASSERT(ReadLE16(m_record + kNameCount) != 0);
    if (ReadLE16(m_record + kVolume) > 100)
        WriteLE16(m_record + kVolume, 100);
    if (ReadLE16(m_record + kNameCount) == 1 && (GetFlags() & FLAG_LOOPING)) {
        if (!(GetFlags() & FLAG_SKIP_LOW_MEMORY) || !MemoryIsLow())
            m_sound.SetResRef(CResourceName::FromField(m_record + kNames));
        // m_pArea is still null here, because Create adds the object to its area only after
        // construction; IsUpdateDue therefore sets the channel again before starting.
        Configure(m_sound, LoopChannel);
        m_sound.SetLooping(TRUE);
        m_playing = FALSE;
        return;
    }
    WriteLE32(m_record + kFlags, GetFlags() & ~FLAG_LOOPING);
    const uint32_t interval = ReadLE32(m_record + kInterval);
    // With an interval of 10, a variation of 8 is cut to 5, so the waits run from 5 to 15 seconds
    // instead of 2 to 18.
    if (ReadLE32(m_record + kVariation) > interval / 2)
        WriteLE32(m_record + kVariation, interval / 2);
    DrawCountdown();
    m_turnCounter = 0;
    // The first sound played in order is sound 1.
    m_currentSound = static_cast<uint8_t>(ReadLE16(m_record + kNameCount));
}

CGameSound::~CGameSound()
{
    if (m_playing)
        m_sound.Stop();
}

CGameSound* CGameSound::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pSound = static_cast<CGameSound*>(areaobject::Register(new CGameSound(pRecord)));
    if (pSound != nullptr)
        pSound->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)}, 0,
                          LIST_BACK);
    return pSound;
}

void CGameSound::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_AMBIENT_SOUND;
    out.record.assign(m_record, m_record + RecordSize);
}

uint16_t CGameSound::GetNameCount() const
{
    return std::min<uint16_t>(ReadLE16(m_record + kNameCount), MaxNames);
}

uint32_t CGameSound::GetFlags() const
{
    return ReadLE32(m_record + kFlags);
}

bool CGameSound::IsActiveHour() const
{
    const uint32_t time = GameTime();
    const uint32_t hour = (time % CTimerWorld::kTicksPerDay) / CTimerWorld::kTicksPerHour;
    // Bit 0 is the first hour of the game day; a mask of 0x2000 allows just hour 13.
    return (ReadLE32(m_record + kHours) >> hour) & 1;
}

void CGameSound::DrawCountdown()
{
    // The record's seconds are taken as they come from the area file; the
    // arithmetic is done wide so that no value of it overflows, and the
    // turns are held to what the countdown can count.
    const int64_t interval = static_cast<int32_t>(ReadLE32(m_record + kInterval));
    const int64_t deviation = static_cast<int32_t>(ReadLE32(m_record + kVariation));
    // The span of 2 * deviation + 1 values lets both ends come up. Interval 10 and deviation 5
    // draw 0 to 10, hence 5 to 15 seconds, or a target of 75 to 225 turns.
    const int64_t span = std::clamp<int64_t>(2 * deviation + 1, INT32_MIN, INT32_MAX);
    const int64_t turns = (GetRandomInRange(static_cast<int32_t>(span), 0) + interval - deviation) * 15;
    m_countdownTarget = static_cast<int32_t>(std::clamp<int64_t>(turns, INT32_MIN, INT32_MAX));
}

void CGameSound::Configure(CSoundObject& sound, int channel)
{
    sound.SetChannel(channel, m_pArea);
    if (!(GetFlags() & FLAG_EVERYWHERE))
        sound.SetRange(ReadLE16(m_record + kRange));
    sound.m_pitchVariance = static_cast<int32_t>(ReadLE32(m_record + kPitchVariation));
    sound.SetVolume(ReadLE16(m_record + kVolume));
    sound.m_volumeVariance = ReadLE16(m_record + kExtra);
}

void CGameSound::Start(CSoundObject& sound)
{
    if (GetFlags() & FLAG_EVERYWHERE)
        sound.Play(FALSE);
    else
        sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
}

BOOL CGameSound::IsUpdateDue(BOOL clockRunning, uint32_t tickCounter)
{
    // Turns refused here or spent outside the active hours do not advance the counter, so an
    // interval countdown pauses and resumes where it stood.
    if (!CGameObject::IsUpdateDue(clockRunning, tickCounter) || !(GetFlags() & FLAG_ACTIVE))
        return FALSE;
    const bool memoryPermits = !(GetFlags() & FLAG_SKIP_LOW_MEMORY) || !MemoryIsLow();
    const bool active = IsActiveHour();
    if (GetFlags() & FLAG_LOOPING) {
        if (active && !m_playing) {
            if (memoryPermits) {
                // The area may have been set after construction.
                m_sound.SetChannel(LoopChannel, m_pArea);
                Start(m_sound);
            }
            // Set even when low memory prevented the start, so it is not tried again on each turn
            // of the same active stretch.
            m_playing = TRUE;
        } else if (!active && m_playing) {
            if (memoryPermits)
                m_sound.Stop();
            m_playing = FALSE;
        }
    } else if (active) {
        // The comparison comes before the increment: a target of 75 plays on the 76th counted
        // turn, a target of 0 on the first.
        if (m_turnCounter++ == m_countdownTarget)
            PlayNext();
    }
    return FALSE;
}

void CGameSound::PlayNext()
{
    const bool memoryPermits = !(GetFlags() & FLAG_SKIP_LOW_MEMORY) || !MemoryIsLow();
    // A count above the ten names of the record picks among the ten.
    const uint16_t count = GetNameCount();
    CSoundObject sound;
    int chosen = -1;
    if (GetFlags() & FLAG_RANDOM_ORDER) {
        if (memoryPermits)
            chosen = GetRandomInRange(count, 0);
    } else {
        // The order moves on even when low memory forbids playing, so that name loses its turn.
        // With three names the constructor's starting value of 3 gives 1, then 2, 0 and 1 again.
        m_currentSound = static_cast<uint8_t>((m_currentSound + 1) % count);
        if (memoryPermits)
            chosen = m_currentSound;
    }
    if (chosen >= 0)
        sound.SetResRef(CResourceName::FromField(m_record + kNames + 8 * chosen));
    sound.SetFireAndForget(TRUE);
    Configure(sound, IntervalChannel);
    if (memoryPermits)
        Start(sound);
    // A new wait is drawn whether or not anything played. The counter must restart with it, since
    // the equality test in IsUpdateDue would miss a target already passed.
    DrawCountdown();
    m_turnCounter = 0;
}

void CGameSound::SetEnabled(BOOL enabled)
{
    const uint32_t flags = GetFlags();
    if (!enabled && (flags & FLAG_ACTIVE)) {
        if (m_playing && (!(flags & FLAG_SKIP_LOW_MEMORY) || !MemoryIsLow()))
            m_sound.Stop();
        m_playing = FALSE;
        WriteLE32(m_record + kFlags, flags & ~FLAG_ACTIVE);
    } else if (enabled == TRUE && !(flags & FLAG_ACTIVE)) {
        WriteLE32(m_record + kFlags, flags | FLAG_ACTIVE);
    }
}

void CGameSound::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    CGameObject* pObject = nullptr;
    // The registry entry has to go before the memory, or the id would lead to a deleted object; on
    // refusal the object stays allocated for that reason.
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone) {
        DK_ASSERT(!"the registry refused to delete an ambient sound");
        return;
    }
    delete this;
}
