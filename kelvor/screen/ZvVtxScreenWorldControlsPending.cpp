// Weak stand-ins of the pop-up and dialogue operations that the world
// screen's buttons call, so that the buttons link while those operations'
// bodies are not in the tree yet. A body defined in the pop-up or dialogue
// code replaces its stand-in without a clash; this file is compiled on its
// own (never in a unity batch beside those bodies) and goes once they are
// all in.
#include "screen/ZvVtxScreenWorld.h"

__attribute__((weak)) void CZvVtxScreenWorld::ChooseDialogResponse() {}
__attribute__((weak)) void CZvVtxScreenWorld::CloseGameOverPanel() {}
__attribute__((weak)) void CZvVtxScreenWorld::OnMessageBoxButton(int32_t /*nButton*/) {}
__attribute__((weak)) void CZvVtxScreenWorld::OnPartySelectDone() {}
__attribute__((weak)) void CZvVtxScreenWorld::OnPartySelectPortrait(int32_t /*nIndex*/) {}
__attribute__((weak)) void CZvVtxScreenWorld::OnPartySelectRemove() {}
__attribute__((weak)) int32_t CZvVtxScreenWorld::GetPartySelectCandidate(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partySelect.m_candidateCount || nIndex >= CPartySelectRecord::MaxCandidates)
        return -1;
    return m_partySelect.m_candidateIds[nIndex];
}
