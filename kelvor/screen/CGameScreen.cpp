#include "screen/CGameScreen.h"

#include "sound/DkSound.h"
#include "frame/Dravek.h"
#include "ui/DkUI.h"

CGameScreen::CGameScreen() = default;

// The panel manager is a member: it goes first, then the engine screen base.
CGameScreen::~CGameScreen() = default;

std::atomic<UIInterfaceSoundListener> g_pfnInterfaceSoundListener{nullptr};

void CGameScreen::PlayInterfaceSound(const char* szSound)
{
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
    if (m_frame != nullptr)
        m_frame->SelectEngine(pTarget);
}

// These virtual operations stand in until the game-screen helpers are built:
// they keep the plain store and return and leave out what needs the game
// state and the panels (party size, portraits, menu buttons, the pointer).
int32_t CGameScreen::GetSelectedMember()
{
    return m_selectedMember;
}

int32_t CGameScreen::GetSecondMember()
{
    return m_secondMember;
}

void CGameScreen::SelectPartyMember(int32_t nIndex)
{
    m_selectedMember = nIndex;
}

void CGameScreen::UpdateCursor() {}
void CGameScreen::RefreshPortraits(int32_t, int32_t) {}
void CGameScreen::RefreshMenuButtons() {}
void CGameScreen::SetControlPairShown(int32_t, int32_t, BOOL) {}
void CGameScreen::InvalidatePortrait(int32_t) {}

// Least bodies: panels 0, 1 and 2 of the screen's manager, where loaded.
void CGameScreen::SetMainPanelsActive(BOOL bValue)
{
    for (uint32_t nId = 0; nId < 3; ++nId)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nId))
            pPanel->SetActive(bValue);
}

void CGameScreen::EnableMainPanels(BOOL bValue)
{
    m_mainPanelsEnabled = bValue;
    for (uint32_t nId = 0; nId < 3; ++nId)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nId))
            pPanel->SetEnabled(bValue);
}
