// The shared start and end of the screen-taking sequences.
#include "visual/ScreenSequence.h"

#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/ZvGlobals.h"
#include "visual/SequenceSupport.h"

namespace screensequence {


int32_t CutSceneFlag()
{
    const CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->cutSceneMode : 0;
}

bool HoldsMode(const CProjectile& sequence)
{
    // The owner id is tested along with the mode value, so a mode that another sequence holds does
    // not count as this one's.
    return g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue != 0 &&
           g_pSpellVisualMode->m_ownerId == sequence.GetId();
}

bool MayRun(CProjectile& sequence)
{
    if (HoldsMode(sequence) || sequencesupport::CutSceneRuns()) {
        sequence.m_updateMask = RUN_MASK;
        return true;
    }
    // The answer is false even if the request is granted at once; the next call finds out through
    // HoldsMode, and until then each call asks again.
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SetMode(sequence.GetArea(), 1, 0, sequence.GetId());
    sequence.m_updateMask = WAIT_MASK;
    return false;
}

bool MustAbort(int32_t cutSceneAtStart)
{
    const CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return false;
    // Any change of the flag counts, so a cut scene that starts aborts the sequence just as one
    // that ends does.
    return pGame->m_countdownWords[0] > 0 || pGame->cutSceneMode != cutSceneAtStart;
}

void LeaveModeIfHeld(CProjectile& sequence)
{
    if (HoldsMode(sequence))
        g_pSpellVisualMode->SetMode(sequence.GetArea(), 0, 0, sequence.GetId());
}

} // namespace screensequence
