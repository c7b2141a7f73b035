// A piece thrown up into the air that falls back, bounces a few times, rests
// and disappears: the pieces of a creature that bursts. Updated on the game
// tick, drawn on the main thread in the area's render; the registry owns it
// once it is registered, and it deletes itself when it leaves the area.
#pragma once

#include "animation/ObjAnimation.h"
#include "object/CGameObject.h"
#include "resource/DkDataTypes.h"
#include "sound/SoundObject.h"

#include <cstdint>

class CGameChunk : public CGameObject {
public:
    static constexpr uint8_t START_BOUNCES = 3;
    // Landing on this terrain code ends the chunk at once.
    static constexpr uint8_t SWALLOWING_TERRAIN = 12;

    // A registered chunk standing in the area at the point and height, or
    // null when the animation type or the registration could not be had
    // (then nothing of it is left).
    static CGameChunk* Create(uint16_t nAnimationId, const uint8_t* pColors, const CResourceName& sound,
                              CGameArea* pArea, const POINT& point, int32_t nVelocityX, int32_t nVelocityY,
                              int32_t nHeight, int32_t nVerticalSpeed, uint8_t nRestTicks, uint8_t nFadeThreshold);
    ~CGameChunk() override = default;

    void Update() override;
    // A chunk does not stop the game being saved.
    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = CANNOT_SAVE_STRREF;
        return TRUE;
    }
    // Leaves the area, unregisters (waiting out the drawing thread's hold)
    // and deletes the object.
    void RemoveFromArea() override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface) override;

    CGameAnimation m_animation;
    BOOL m_moving = TRUE;             // 0 once it rests
    int32_t m_velocityX = 0;          // pixels per tick
    int32_t m_velocityY = 0;
    int32_t m_verticalSpeed = 0;      // upward positive; taken off the height each tick
    uint8_t m_bouncesLeft = START_BOUNCES;
    uint8_t m_restTicks = 0;          // ticks it stays once it stops moving
    uint8_t m_fadeThreshold = 0;      // drawn fading while the rest ticks are below it
    CSoundObject m_sound;

private:
    CGameChunk() = default;
};
