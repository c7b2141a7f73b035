// The actions that make a creature play animation sequences: once, for a
// number of seconds, for a number of ticks, to the end of the hit sequence,
// or by the animation's pattern bitmaps. The once and repeat actions keep
// their state in m_sequenceActionStarted and m_oneShotSequence between
// ticks and leave both idle (clear, -1) when they end by themselves.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "frame/Dravek.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

// File-local helpers, named apart from the neighbours compiled in the same
// batch.
namespace sequenceactions {
namespace {

constexpr int16_t kSeqActSequenceAttack = 0;
constexpr int16_t kSeqActSequenceAwake = 1;
constexpr int16_t kSeqActSequenceHit = 4;
constexpr int16_t kSeqActSequenceHold = 6;
constexpr int16_t kSeqActSequenceReady = 8;
constexpr int16_t kSeqActSequenceDie = 10;
constexpr int16_t kSeqActSequenceWalk = 11;
// The four sequences that follow one another (lying down and getting up):
// asking for one while another of them shows ends at once.
constexpr int16_t kSeqActFirstLinkedSequence = 23;
constexpr int16_t kSeqActLastLinkedSequence = 26;

constexpr int16_t kSeqActNoSequence = -1;
constexpr int32_t kSeqActTicksPerSecond = 15;
constexpr uint8_t kSeqActSoundKindHold = 13;

// Answers of the pattern bitmap.
constexpr uint8_t kSeqActPatternReady = 0;
constexpr uint8_t kSeqActPatternAttack6 = 6;
constexpr uint8_t kSeqActPatternAttack7 = 7;
constexpr uint8_t kSeqActPatternAttack9 = 9;
constexpr uint8_t kSeqActPatternStop = 15;

// The pattern row is drawn from 2 to 7.
constexpr int32_t kSeqActPatternRowBase = 5;
constexpr int32_t kSeqActPatternRowSpread = 6;
constexpr int32_t kSeqActPatternRowShift = 3;

constexpr int16_t kSeqActRunning = 1;
constexpr int16_t kSeqActWaiting = 0;

bool SeqActIsLinkedSequence(int32_t nCode)
{
    return nCode >= kSeqActFirstLinkedSequence && nCode <= kSeqActLastLinkedSequence;
}

void SeqActPostSequence(CGameSprite& self, int16_t nSequence)
{
    PostGameMessage(new CMessageSetSequence(static_cast<uint8_t>(nSequence), self.GetId(), self.GetId()));
}

// Starts a sequence through the animation holder; the creature shows and
// remembers the code the animation accepted.
void SeqActStartOnce(CGameSprite& self, int16_t nCode)
{
    const int16_t nInEffect = self.m_animation.SetSequence(nCode, self.GetId());
    self.m_sequence = nInEffect;
    self.m_oneShotSequence = nInEffect;
    self.m_sequenceActionStarted = 1;
}

// The sequence runs again; the creature's own sequence is left as it is.
void SeqActRestartOnce(CGameSprite& self, int16_t nCode)
{
    self.m_oneShotSequence = self.m_animation.SetSequence(nCode, self.GetId());
}

void SeqActEndOnce(CGameSprite& self)
{
    self.m_sequenceActionStarted = 0;
    self.m_oneShotSequence = kSeqActNoSequence;
}

// Whether int2 seconds have passed since the start time in int3.
bool SeqActSecondsHavePassed(const CScriptAction& action)
{
    const uint32_t nElapsed = GameTime() - static_cast<uint32_t>(action.m_int3);
    return static_cast<uint32_t>(action.m_int2) <= nElapsed / kSeqActTicksPerSecond;
}

} // namespace
} // namespace sequenceactions


// The sequence a once action started has ended, or something else changed
// the creature's sequence. The getting-up sequence counts as over when it
// is back at its start; so does a short walk or a turn on the spot.
BOOL CGameSprite::IsOneShotSequenceDone()
{
    using namespace sequenceactions;
    if (m_oneShotSequence != m_sequence)
        return TRUE;
    if (m_sequence == kSeqActSequenceAwake)
        return m_animation.IsSequenceStart();
    if (m_sequence == kSeqActSequenceWalk && (m_shortPath != 0 || m_turningInPlace))
        return m_animation.IsSequenceStart();
    return m_animation.IsSequenceEnd();
}

// Starts the given sequence on the first call, then waits for its end.
int16_t CGameSprite::PlayGivenSequenceOnce(int16_t sequence)
{
    using namespace sequenceactions;
    if (m_sequenceActionStarted == 0) {
        SeqActStartOnce(*this, sequence);
        return kSeqActRunning;
    }
    if (IsOneShotSequenceDone()) {
        SeqActEndOnce(*this);
        return ACTION_DONE;
    }
    return kSeqActRunning;
}

// Action 218. One of the linked sequences is not asked for while another of
// them shows. The test guards the start only: once the action has started
// one of them itself, it waits for its end like any other.
int16_t CGameSprite::PlaySequenceOnce()
{
    using namespace sequenceactions;
    if (m_sequenceActionStarted == 0 && SeqActIsLinkedSequence(m_curAction.m_int1) &&
        SeqActIsLinkedSequence(m_sequence))
        return ACTION_DONE;
    return PlayGivenSequenceOnce(static_cast<int16_t>(m_curAction.m_int1));
}

// Action 263: sequence int1 again each time it ends, until int2 seconds of
// game time have passed since the start (kept in int3).
int16_t CGameSprite::PlaySequenceForSeconds()
{
    using namespace sequenceactions;
    CScriptAction& action = m_curAction;
    if (m_sequenceActionStarted == 0) {
        action.m_int3 = static_cast<int32_t>(GameTime());
        SeqActStartOnce(*this, static_cast<int16_t>(action.m_int1));
        return kSeqActRunning;
    }
    if (!IsOneShotSequenceDone())
        return kSeqActRunning;
    if (SeqActSecondsHavePassed(action)) {
        SeqActEndOnce(*this);
        return ACTION_DONE;
    }
    SeqActRestartOnce(*this, static_cast<int16_t>(action.m_int1));
    return kSeqActRunning;
}

// Sequence int1 again each time it ends while the script variable named by
// the first string (in the scope of the second) is not 0. Once it is 0 the
// action ends, or, with int2 not negative, becomes action 218 playing
// sequence int2 once. A missing variable counts as 0. No action id selects
// this handler.
int16_t CGameSprite::PlaySequenceWhileVariable()
{
    using namespace sequenceactions;
    CScriptAction& action = m_curAction;
    if (m_sequenceActionStarted == 0) {
        action.m_int3 = static_cast<int32_t>(GameTime());
        SeqActStartOnce(*this, static_cast<int16_t>(action.m_int1));
        return kSeqActRunning;
    }
    if (!IsOneShotSequenceDone())
        return kSeqActRunning;
    const CGameVariable* pVariable = GetScriptVariable(action.m_string2, action.m_string1);
    if (pVariable != nullptr && pVariable->m_intValue != 0) {
        SeqActRestartOnce(*this, static_cast<int16_t>(action.m_int1));
        return kSeqActRunning;
    }
    SeqActEndOnce(*this);
    if (action.m_int2 < 0)
        return ACTION_DONE;
    action.m_id = creatureai::kActionPlaySequenceOnce;
    action.m_int1 = action.m_int2;
    action.m_int2 = 0;
    return PlaySequenceOnce();
}

// Action 39: the hit sequence to its end (the sequence step raises
// m_sequenceEnded at its end while this action runs), then the ready
// sequence. A creature without hit points
// ends at once.
int16_t CGameSprite::PlaySequence4Once()
{
    using namespace sequenceactions;
    if (m_holdTicks == 0 && GetBaseHitPoints() == 0) {
        m_sequenceEnded = 0;
        m_holdTicks = 0;
        return ACTION_DONE;
    }
    if (m_sequence != kSeqActSequenceHit)
        SeqActPostSequence(*this, kSeqActSequenceHit);
    ++m_holdTicks;
    if (m_sequenceEnded != 0) {
        m_sequenceEnded = 0;
        m_holdTicks = 0;
        SeqActPostSequence(*this, kSeqActSequenceReady);
        return ACTION_DONE;
    }
    return kSeqActWaiting;
}

// Action 40: holds sequence 6 (or the dying sequence already showing) while
// int1 counts down, with a sound-set line on the first tick.
int16_t CGameSprite::PlaySequence6ForTicks()
{
    using namespace sequenceactions;
    if (m_sequence != kSeqActSequenceHold && m_sequence != kSeqActSequenceDie)
        SeqActPostSequence(*this, kSeqActSequenceHold);
    if (m_actionTicks == 0)
        PlaySoundSetEntry(kSeqActSoundKindHold, 1, FALSE, FALSE, -1);
    if (m_curAction.m_int1 < 1) {
        SeqActPostSequence(*this, kSeqActSequenceReady);
        return ACTION_DONE;
    }
    --m_curAction.m_int1;
    return kSeqActWaiting;
}

// Action 38: the animation's pattern bitmap of the creature's number of
// attacks says, step by step, whether to stand ready, attack or stop. The
// executor puts m_attackStep back to 0 before each call.
int16_t CGameSprite::RunPatternSequence()
{
    using namespace sequenceactions;
    if (m_attackStep == 0)
        m_attackRow = static_cast<int16_t>(kSeqActPatternRowBase + GetRandomInRange(kSeqActPatternRowSpread, 0) -
                                           kSeqActPatternRowShift);
    const uint8_t nAttacks = m_derivedStats.m_numberOfAttacks;
    uint8_t nPattern = kSeqActPatternReady;
    if (nAttacks != 0)
        nPattern = m_animation.GetRandomBaseValue(nAttacks, static_cast<uint8_t>(m_attackRow & 0xFF),
                                                  static_cast<uint8_t>(m_attackStep & 0xFF));
    switch (nPattern) {
    case kSeqActPatternReady:
        if (m_sequence != kSeqActSequenceReady)
            SeqActPostSequence(*this, kSeqActSequenceReady);
        return kSeqActRunning;
    case kSeqActPatternAttack6:
    case kSeqActPatternAttack7:
    case kSeqActPatternAttack9:
        if (m_sequence != kSeqActSequenceAttack)
            SeqActPostSequence(*this, kSeqActSequenceAttack);
        return kSeqActWaiting;
    case kSeqActPatternStop:
        return ACTION_DONE;
    default:
        return kSeqActWaiting;
    }
}
