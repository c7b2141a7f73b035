// An animation type for the creature tests: every answer a creature asks of
// its animation is a plain member the test sets, so a test can give a
// creature a shape, a speed and a facing rule without animation resources.
#pragma once

#include "animation/ObjAnimation.h"

#include <array>
#include <cstdint>

namespace creaturetest {

class TestAnimationType : public CGameAnimationType {
public:
    static constexpr int32_t SEQUENCES = 20;

    TestAnimationType()
    {
        framesPerSequence.fill(1);
        m_baseMoveScale = 1.0;
        m_currentMoveScale = 1.0;
    }

    // Frame rectangle (0, 0, width, height) and its centre.
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/) override
    {
        rFrame = RECT{0, 0, frameSize.cx, frameSize.cy};
        ptCentre = frameCentre;
        m_frameSize = frameSize;
        m_frameCentre = frameCentre;
    }
    BOOL GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre) override
    {
        size = frameSize;
        ptCentre = frameCentre;
        return TRUE;
    }
    void SetDirection(int16_t nDirection) override { direction = nDirection; }
    uint8_t GetMovementKind() override { return movementKind; }
    BOOL CanWalk() override { return TRUE; }

    // A sequence starts at frame 0 and ends at its last frame; an unknown
    // code has one frame.
    int16_t SetSequence(int16_t nCode, int32_t /*nObjectId*/) override
    {
        sequence = nCode;
        frame = 0;
        ++sequenceSwitches;
        return nCode;
    }
    BOOL IsSequenceStart() override { return frame == 0; }
    BOOL IsSequenceEnd() override { return frame + 1 >= FrameCount(); }
    int16_t GetCurrentFrame() override { return frame; }
    void NextFrame() override { frame = static_cast<int16_t>(IsSequenceEnd() ? 0 : frame + 1); }
    void PrevFrame() override { frame = static_cast<int16_t>(frame == 0 ? FrameCount() - 1 : frame - 1); }

    int32_t GetWeaponColorRange() override { return -1; }
    uint8_t GetDirectionKind() override { return directionKind; }

    int16_t FrameCount() const
    {
        return sequence >= 0 && sequence < SEQUENCES ? framesPerSequence[sequence] : 1;
    }

    // ---- Set by the test ----
    std::array<int16_t, SEQUENCES> framesPerSequence; // at least 1 each
    SIZE frameSize = {32, 64};
    POINT frameCentre = {16, 60};
    uint8_t movementKind = 0;
    uint8_t directionKind = DIRECTION_KIND_ALL; // DIRECTION_KIND_FOUR for four directions
    // The personal space is m_personalSpace, the movement scale
    // m_baseMoveScale and m_currentMoveScale (1.0 to begin with).

    // ---- Recorded for the test ----
    int16_t sequence = 0;
    int16_t frame = 0;
    int16_t direction = 0;
    int32_t sequenceSwitches = 0;
};

} // namespace creaturetest
