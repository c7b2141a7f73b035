// An animation that drifts through an area at a constant speed (1/1024 pixel
// per tick) and ends after its life in ticks, or at the end of its sequence
// when it has no life: the wave front and trail of an explosion and the
// particles of projectiles and spell visuals. Updated on the game tick,
// drawn on the main thread in the area's render; the registry owns it once
// it is registered, and it deletes itself when it leaves the area.
//
// Also the pieces the visual objects of this folder share: their terrain
// costs and the drawing of an animation type at a foot point.
#pragma once

#include "animation/ObjAnimation.h"
#include "object/CGameObject.h"
#include "resource/DkDataTypes.h"
#include "sound/SoundObject.h"

#include <cstdint>

namespace visualobject {

constexpr int32_t kColorCount = 7;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr uint8_t kImpassable = 255;
// Terrain codes 0, 10 and 13 stop a visual object.
extern const uint8_t kTerrainTable[16];

// The search-map cell under an area point.
POINT SearchCell(const POINT& point);
// The cost of a search-map cell for a visual object (255 impassable).
uint8_t CellCost(CGameArea* pArea, const POINT& cell);
// Draws an object's animation at its position and height when its cell is
// visible and its placement meets the view.
void RenderAnimation(CGameObject& object, CGameAnimation& animation, CGameArea* pArea, CDisplayMode* pMode,
                     int32_t nSurface, BOOL bSeeThrough, BOOL bFading);
// The first steps of making a visual object: its animation type and its
// sound on the visual objects' channel. FALSE when the animation type could
// not be made.
BOOL SetUpAnimation(CGameAnimation& animation, CSoundObject& sound, uint16_t nAnimationId, const uint8_t* pColors,
                    const CResourceName& soundName, CGameArea* pArea);
// The last steps: registers the object and stands it in the area. FALSE when
// the registry refuses it; its creator then deletes it.
BOOL RegisterAndPlace(CGameObject& object, CGameArea* pArea, const POINT& point, int32_t nHeight);

} // namespace visualobject

class CGameMovingAnimation : public CGameObject {
public:
    // What entering an impassable cell does (any other value hides the
    // object until it reaches a passable cell).
    static constexpr uint8_t WALL_BOUNCE = 0;
    static constexpr uint8_t WALL_END = 1;

    // A registered moving animation standing in the area at the position
    // shifted right by 10, or null when the animation type or the
    // registration could not be had (then nothing of it is left).
    static CGameMovingAnimation* Create(uint16_t nAnimationId, const uint8_t* pColors, const CResourceName& sound,
                                        CGameArea* pArea, int32_t nX, int32_t nY, int32_t nHeight, int32_t nVelocityX,
                                        int32_t nVelocityY, int16_t nLife, uint8_t nFadeThreshold, uint8_t nWallRule);
    ~CGameMovingAnimation() override = default;

    void Update() override;
    // Leaves the area, unregisters (waiting out the drawing thread's hold)
    // and deletes the object.
    void RemoveFromArea() override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface) override;

    CGameAnimation m_animation;
    BOOL m_shown = TRUE;          // 0 while inside a wall under a hiding wall rule
    int32_t m_fixedX = 0;         // 1/1024 pixel
    int32_t m_fixedY = 0;
    int32_t m_velocityX = 0;      // 1/1024 pixel per tick
    int32_t m_velocityY = 0;
    int16_t m_life = 0;           // ticks left; 0 lasts until the sequence ends
    uint8_t m_fadeThreshold = 0;  // drawn fading while the life is below it
    uint8_t m_wallRule = WALL_BOUNCE;
    CSoundObject m_sound;

protected:
    CGameMovingAnimation() = default;
};
