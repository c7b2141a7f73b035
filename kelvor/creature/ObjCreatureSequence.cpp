// The step of the creature's current animation sequence, while the game runs
// and while it is paused.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"

namespace {

constexpr int16_t kSequenceReady = 8;
constexpr int16_t kSequenceWalk = 11;

} // namespace

// Least body: stands for the sequence step; walking moves the creature (the
// scripted move first), and every sequence advances its frame.
void CGameSprite::StepSequence()
{
    if (m_sequence == kSequenceWalk)
        StepOrbitMove();
    if (m_sequence == kSequenceReady || m_sequence == kSequenceWalk)
        FollowPath();
    m_animation.NextFrame();
}

// Least body: stands for the paused step; no sequence plays on.
void CGameSprite::StepSequencePaused() {}
