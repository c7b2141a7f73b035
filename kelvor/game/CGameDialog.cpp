#include "game/CGameDialog.h"

void CGameDialogState::EchoResponse(int32_t chosen, int32_t colour, const CString& name)
{
    m_echoedChosen = chosen;
    m_echoedColour = colour;
    m_echoedName = name;
}

CGameDialog::~CGameDialog()
{
    for (int i = 0; i < m_states.GetSize(); ++i)
        delete m_states[i];
}

void CGameDialog::LoadDialog(const CString& name, int32_t initiatorId, int32_t speakerId)
{
    m_name = name;
    m_initiatorId = initiatorId;
    m_speakerId = speakerId;
}

BOOL CGameDialog::SetState(int32_t index, CGameObject* /*speaker*/)
{
    if (GetState(index) == nullptr) {
        m_currentState = 0;
        return FALSE;
    }
    m_currentState = index;
    m_active = 1;
    m_chosen = -1;
    return TRUE;
}

CGameDialogState* CGameDialog::GetState(int32_t index) const
{
    if (index < 0 || index >= m_states.GetSize())
        return nullptr;
    return m_states[index];
}
