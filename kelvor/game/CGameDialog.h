// The running dialogue: the states, responses and scripts of one dialogue
// resource between a speaker and the creature it talks to. The world screen
// owns the one instance and updates it every tick.
//
// Only the operations the dialogue messages call are here yet, with least
// bodies; the states' contents, the responses, the scripts and the per-tick
// update come with the dialogue's own code.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

class CGameObject;

// One state of a loaded dialogue.
class CGameDialogState {
public:
    // Shows the chosen response as the initiator (name, colour) said it.
    // Least body: records the three values.
    void EchoResponse(int32_t chosen, int32_t colour, const CString& name);

    int32_t m_echoedChosen = -1;
    int32_t m_echoedColour = 0;
    CString m_echoedName;
};

class CGameDialog {
public:
    CGameDialog() = default;
    ~CGameDialog();
    CGameDialog(const CGameDialog&) = delete;
    CGameDialog& operator=(const CGameDialog&) = delete;

    // Loads the named dialogue between the two objects. Least body: keeps
    // the name and the two ids.
    void LoadDialog(const CString& name, int32_t initiatorId, int32_t speakerId);
    // Shows the state of that index spoken by the speaker; FALSE (and state
    // 0) when there is no such state.
    BOOL SetState(int32_t index, CGameObject* speaker);
    // The state of that index, or null.
    CGameDialogState* GetState(int32_t index) const;

    CString m_name;
    int32_t m_initiatorId = -1;
    int32_t m_speakerId = -1;
    CTypedPtrArray<CPtrArray, CGameDialogState*> m_states;   // owned, in state-index order
    int32_t m_currentState = 0;
    int32_t m_active = 0;
    int32_t m_chosen = -1;
};
