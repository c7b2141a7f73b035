// The area's activation and deactivation as the visible area, its time of
// day (background sounds, light, the song change in the middle of dawn and
// dusk), its reverb and a few small services. All of it runs on the game
// tick.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "area/CWeather.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace {

constexpr int32_t FogCellSize = 32;

// The background-sound part of the song block.
constexpr int DayNameOffset = 40;      // two names of 8 characters
constexpr int DayVolumeOffset = 56;
constexpr int NightNameOffset = 60;
constexpr int NightVolumeOffset = 76;
constexpr int ReverbOffset = 80;

constexpr uint32_t DawnStart = 27000;
constexpr uint32_t DayStart = 31500;
constexpr uint32_t DuskStart = 94500;
constexpr uint32_t NightStart = 99000;
constexpr uint32_t TwilightTicks = 4500;

BOOL IsDay(uint32_t t)
{
    return t >= DayStart && t < DuskStart;
}

BOOL IsNight(uint32_t t)
{
    return t >= NightStart || t < DawnStart;
}

} // namespace

// Places the sound listener at the view's centre when the party has explored
// the centre's fog cell, or any cell on the view's middle row or column;
// otherwise there is no listener in the area.
void CGameArea::UpdateListenPosition()
{
    const RECT& rect = viewport.viewRect;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    const POINT c = {viewport.viewX + (width >> 1), viewport.viewY + (height >> 1)};
    auto explored = [this](int32_t x, int32_t y) {
        return (visibility.GetCell(x / FogCellSize, y / FogCellSize) & CVisibility::ExploredBit) != 0;
    };
    BOOL heard = explored(c.x, c.y);
    for (int32_t k = 0; !heard && k < width / FogCellSize; ++k)
        heard = explored(viewport.viewX + 16 + FogCellSize * k, c.y);
    for (int32_t k = 0; !heard && k < height / FogCellSize; ++k)
        heard = explored(c.x, viewport.viewY + 16 + FogCellSize * k);
    if (g_pDravek == nullptr)
        return;
    if (heard)
        g_pDravek->m_audioMixer.SetListenPosition(c.x, c.y, 0);
    else
        g_pDravek->m_audioMixer.SetListenPosition(-1, -1, 0);
}

// The area becomes the visible one: listener, pointer state, a stopped clock
// that its first drawn frame restarts, the sounds and light of the time of
// day, reverb, weather sounds and the music of the time of day.
void CGameArea::OnActivate()
{
    CVtxGame* pGame = GetGame();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    UpdateListenPosition();
    if (g_pDravek != nullptr)
        pointerPos = {g_pDravek->m_mouseX, g_pDravek->m_mouseY};
    edgeScrollState = 0;
    viewport.scrollEaseTicks = 15;
    viewport.relayoutPending = 1;
    if (pGame != nullptr && (pWorld == nullptr || !pWorld->m_paused)) {
        pGame->m_clock.m_running = 0;
        --pGame->m_clock.m_gameTime;
        pGame->m_clock.m_lightLevel = 255;
    }
    if (g_pDravek != nullptr) {
        CAudioMixer& mixer = g_pDravek->m_audioMixer;
        mixer.UpdateMusic();
        mixer.SetCurrentArea(this);
        mixer.UpdatePlayingSounds();
    }
    const uint32_t t = pGame != nullptr ? pGame->m_clock.m_gameTime % CTimerWorld::kTicksPerDay : 0;
    ApplyTimeOfDay(t, FALSE);
    viewport.ApplyGlobalLighting();
    ApplyReverb();
    if (pWorld != nullptr)
        pWorld->m_weather.RefreshSounds(FALSE);
    settleTicks = 8;
    StartTimeOfDaySong(t);
    const CString sName = resourceName.GetString();
    if (pGame != nullptr && pGame->GetAppearance() != 0 && sName.CompareNoCase("AR0201") != 0 &&
        sName.CompareNoCase("AR0202") != 0 && sName.CompareNoCase("AR0203") != 0)
        pGame->SetProtagonistAppearance(0, 1);
}

// The day or night song follows the time of day; when it is not what plays,
// the music stops and the area update starts the song after a short delay.
void CGameArea::StartTimeOfDaySong(uint32_t t)
{
    if (songType == 0 || songType == 1) {
        if (IsDay(t))
            songType = 0;
        else if (IsNight(t))
            songType = 1;
    }
    if (g_pDravek == nullptr)
        return;
    CAudioMixer& mixer = g_pDravek->m_audioMixer;
    if (GetSongNumber(songType) == mixer.GetCurrentSong())
        return;
    musicStarted = 0;
    musicDelay = 10;
    if (mixer.GetCurrentSong() == -1)
        mixer.StartSong(0, 1);
    mixer.StartSong(-1, 1);
}

// The area stops being the visible one.
void CGameArea::OnDeactivate()
{
    CVtxGame* pGame = GetGame();
    dragRect = {-1, -1, -1, -1};
    formationDrag = 0;
    if (pGame != nullptr && !pGame->cutSceneMode)
        pGame->areaPointer = 4;
    if (g_pDravek != nullptr) {
        g_pDravek->m_audioMixer.SetCurrentArea(nullptr);
        g_pDravek->m_audioMixer.UpdatePlayingSounds();
    }
    settleTicks = 0;
}

// Day, dusk, night or dawn for a time of day in ticks (0..107999), the
// background sounds first turned to the weather's share of their volume.
void CGameArea::ApplyTimeOfDay(uint32_t t, BOOL flag)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr)
        SetAmbientVolume(pWorld->m_weather.GetAmbientVolumePercent());
    if (t >= DayStart && t < DuskStart)
        SetDay();
    else if (t >= DuskStart && t < NightStart)
        SetDuskLevel(static_cast<uint8_t>(255 - (t - DuskStart) * 256 / TwilightTicks), flag);
    else if (IsNight(t))
        SetNight();
    else
        SetDawnLevel(static_cast<uint8_t>((t - DawnStart) * 256 / TwilightTicks), flag);
}

// The name of the day or night background sound for the resource manager's
// memory level: the first of the pair at level 1, the second otherwise.
CResourceName CGameArea::GetBackgroundSoundName(BOOL night) const
{
    const int offset = night ? NightNameOffset : DayNameOffset;
    const int level = g_pDravek != nullptr ? g_pDravek->m_dimm.GetLowMemoryLevel() : 0;
    return CResourceName::FromField(songs + offset + (level == 1 ? 0 : 8));
}

uint16_t CGameArea::GetBackgroundVolume(BOOL night) const
{
    return static_cast<uint16_t>(platform::ReadLE32(songs + (night ? NightVolumeOffset : DayVolumeOffset)));
}

// Plays a background sound looping on channel 1 at its scaled volume; with
// the name already held nothing is reloaded.
void CGameArea::StartBackgroundSound(CSoundObject& sound, const CResourceName& name, uint16_t volume)
{
    sound.SetResRef(name);
    if (sound.GetResRef().IsEmpty())
        return;
    sound.SetLooping(1);
    sound.SetChannel(1, this);
    sound.SetVolume(volume * ambientVolumePercent / 100);
    sound.Play(FALSE);
}

// Sets a background sound's stored volume: a playing sound takes the scaled
// volume, a silent one starts when the scaled volume is positive (or always,
// for the full day or night sound).
void CGameArea::FadeBackgroundSound(BOOL night, uint16_t volume, BOOL startWhenSilent)
{
    CSoundObject& sound = night ? ambientSound2 : ambientSound1;
    (night ? ambientVolume2 : ambientVolume1) = volume;
    if (sound.IsPlaying())
        sound.SetVolume(volume * ambientVolumePercent / 100);
    else if (startWhenSilent || volume * ambientVolumePercent / 100 > 0)
        StartBackgroundSound(sound, GetBackgroundSoundName(night), volume);
}

void CGameArea::SetDay()
{
    ++dayCount;
    ambientSound2.Stop();
    FadeBackgroundSound(FALSE, GetBackgroundVolume(FALSE), TRUE);
    if (viewport.areaTypeFlags & 0x400)
        viewport.SetDay();
}

void CGameArea::SetNight()
{
    ++nightCount;
    ambientSound1.Stop();
    FadeBackgroundSound(TRUE, GetBackgroundVolume(TRUE), TRUE);
    if (viewport.areaTypeFlags & 0x400)
        viewport.SetNight();
}

// The two background sounds cross-fade with the level (0 night .. 255 day);
// in the middle of the change the song of the coming time of day starts from
// its beginning.
void CGameArea::CrossFadeBackgroundSounds(uint8_t level, int16_t songAtMiddle)
{
    const uint32_t day = GetBackgroundVolume(FALSE);
    const uint32_t night = GetBackgroundVolume(TRUE);
    FadeBackgroundSound(FALSE, static_cast<uint16_t>(day * level / 256), FALSE);
    FadeBackgroundSound(TRUE, static_cast<uint16_t>(night - night * level / 256), FALSE);
    if (level == 128) {
        SaveMusicPosition();
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->RemoveMusicPosition(resourceName, GetSongNumber(songAtMiddle));
        PlaySong(songAtMiddle, 6);
    }
}

void CGameArea::SetDawnLevel(uint8_t level, BOOL /*flag*/)
{
    lastDawnLevel = level;
    CrossFadeBackgroundSounds(level, 0);
    if (viewport.areaTypeFlags & 0x400)
        viewport.SetDawnLight(level);
}

void CGameArea::SetDuskLevel(uint8_t level, BOOL /*flag*/)
{
    lastDuskLevel = level;
    CrossFadeBackgroundSounds(level, 1);
    if (viewport.areaTypeFlags & 0x400)
        viewport.SetDuskLight(level);
}

// The viewport's hooks before dawn and dusk.
void CGameArea::OnDawn()
{
    ++preDawnNoticeCount;
    viewport.OnDawn();
}

void CGameArea::OnDusk()
{
    ++preDuskNoticeCount;
    viewport.OnDusk();
}

// The mixer's reverb takes the area's environment number.
void CGameArea::ApplyReverb()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.SetReverbEnvironment(songs[ReverbOffset]);
}

// The ids of the sorted, back and front lists, in that order.
void CGameArea::GetAllObjectIds(CPtrList& ids)
{
    for (CPtrList* pList : {&objectsSorted, &objectsBack, &objectsFront})
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            ids.AddTail(pList->GetNext(pos));
}

CVantorix* CGameArea::GetViewport()
{
    return &viewport;
}
