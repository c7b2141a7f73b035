/*
 * Gives the game's screens their shared behaviour: interface sounds, switching screens through the
 * frame, and two party selections that start at -1. The item, rest and gold hooks do nothing here.
 */
#include "CGameScreen.h"

#include "DkSound.h"
#include "Dravek.h"

CGameScreen::CGameScreen() : m_nSelectedCharacter(-1), m_nSecondSelectedCharacter(-1) {}

// The interface manager is a member: it goes first, then the engine screen
// base.
CGameScreen::~CGameScreen() = default;

std::atomic<UIInterfaceSoundListener> g_pfnInterfaceSoundListener{nullptr};

void CGameScreen::PlayInterfaceSound(const char* szSound)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces it in between. The listener comes before the engine check and so is told of sounds
    // even when no engine exists.
    if (UIInterfaceSoundListener pfn = g_pfnInterfaceSoundListener.load())
        pfn(szSound);
    if (g_pDravek == nullptr)
        return;
    // Range 0 (the sound object makes it 1), channel 0, not looping.
    CSoundObject cSound(CResourceName(szSound), 0, 0, FALSE, 0x7FFFFFFF);
    cSound.SetFireAndForget(TRUE);
    cSound.SetChannel(7, nullptr);
    cSound.Play(FALSE);
}

void CGameScreen::SelectScreen(CEngineScreen* pTarget)
{
    // Without a frame the request is dropped silently.
    if (m_frame != nullptr)
        m_frame->SelectEngine(pTarget);
}

CUIManager* CGameScreen::GetUIManager()
{
    return &m_cUIManager;
}

void CGameScreen::SetSelectedMember(int32_t nIndex)
{
    m_nSelectedCharacter = nIndex;
}

void CGameScreen::SetSecondMember(int32_t nIndex)
{
    m_nSecondSelectedCharacter = nIndex;
}

void CGameScreen::SpareHook(int32_t, int32_t) {}
void CGameScreen::InvalidateItemSlot(int32_t, int32_t) {}
void CGameScreen::RefreshCharacter(int32_t) {}
void CGameScreen::RequestRest() {}
void CGameScreen::OnLeave() {}
void CGameScreen::OnPartyGoldChanged() {}

BOOL CGameScreen::KeepsAreaMusic()
{
    return 0;
}
