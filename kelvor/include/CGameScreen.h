#pragma once

#include "DkEngineScreen.h"
#include "DkUI.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

// The game layer's screen base. It keeps the 46 operations of the engine
// screen in their order and adds its own behind them (slots 46 to 65 of the
// class); those with a default body here exist so far. Used like
// CEngineScreen: input and update on the timer thread, Render on the main
// thread.
// Receives the name of every interface sound a screen is asked to play; null
// by default. Set by diagnostics and tests.
using UIInterfaceSoundListener = void (*)(const char* szSound);
extern std::atomic<UIInterfaceSoundListener> g_pfnInterfaceSoundListener;

class CGameScreen : public CEngineScreen {
public:
    CGameScreen();
    // Destroys the interface manager, then the engine screen base.
    ~CGameScreen() override;

    // Switches from the current screen to the target through the frame's
    // SelectEngine.
    void SelectScreen(CEngineScreen* pTarget) override;

    // 46: the screen's interface manager.
    virtual CUIManager* GetUIManager();

    // Plays an interface sound ("INT_10" and the like) on channel 7 as a
    // fire-and-forget sound of the highest priority; it plays on after the
    // call. It uses nothing of the screen, so buttons of any panel call it.
    static void PlayInterfaceSound(const char* szSound);
    // 49, 50: store the selected and the second selected party index.
    virtual void SetSelectedMember(int32_t nIndex);
    virtual void SetSecondMember(int32_t nIndex);
    // 52: nothing; no screen gives it a body.
    virtual void SpareHook(int32_t nValue1, int32_t nValue2);
    // 53: nothing here; screens with item slots redraw that character's slot
    // (-1: all).
    virtual void InvalidateItemSlot(int32_t nObjectId, int32_t nSlot);
    // 54: nothing here; the inventory screen redraws its character.
    virtual void RefreshCharacter(int32_t nObjectId);
    // 55: nothing here; screens that offer resting show their rest prompt.
    virtual void RequestRest();
    // 60: nothing here; called on the screen that is left.
    virtual void OnLeave();
    // 62: nothing here; screens with a gold display refresh it.
    virtual void OnPartyGoldChanged();
    // 65: 0; screens that keep the area's music playing answer 1.
    virtual BOOL KeepsAreaMusic();

    CUIManager m_cUIManager;
    int32_t m_nSelectedCharacter;        // party index, -1 none
    int32_t m_nSecondSelectedCharacter;  // party index, -1 none
};
