// The fire and ice orbs. Until the sequence is built, firing it only
// deletes it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "crt/Crt.h"
#include "visual/ScreenSequence.h"

namespace fireaorbs {

constexpr int32_t kPlayOnceAndHold = 0;
constexpr int32_t kDegrees = 360;

} // namespace fireaorbs

CSpellVisualFirea::CSpellVisualFirea()
    : CSpellVisualCell(CResourceName("S056FRBL"), 0, DRAW_LUMINANCE, 0, 0, fireaorbs::kPlayOnceAndHold),
      burstCell("S056FEXP"), launchSound("FIREA02"), flightSound("FIREA03")
{
    m_arrivalSound = CResourceName("FIREA04");
    startDelay = START_DELAY;
    angle = crt::rand() % fireaorbs::kDegrees;
    m_visible = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualFirea::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
