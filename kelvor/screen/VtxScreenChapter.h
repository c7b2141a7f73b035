// The chapter and dream text screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CVtxScreenChapter : public CGameScreen {
public:
    CVtxScreenChapter();
    ~CVtxScreenChapter() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    void OnGameStart() override;
    void OnGameEnd() override {}
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t nIndex) override;
    void OnLeave() override;
    BOOL KeepsAreaMusic() override { return 1; }

    // Loads a chapter or dream text table; the caller switches here.
    void LoadChapterText(const CResourceName& cTableName);
    // Sets "CHAPTER", pauses play, tells the other machines, loads the text
    // and switches here.
    void StartChapter(int32_t nChapter, const CResourceName& cTableName);
    // Prepares the dream of "DREAM"; false when its text cannot be loaded.
    BOOL ShowDreamText(BOOL bFromStore);
    // The next dream number above the given one that has a text, not beyond
    // "CHAPTER"; -1 when there is none.
    void FindNextDream(int32_t& nDream);
    // Replays the narration of a loaded text (the sound set-up calls it while
    // this screen is current).
    void RestartVoice();
    // Whether a text with its narration is loaded.
    BOOL HasNarration() const { return m_bHasNarration; }

    // Stand in for the loaded text list until the screen's own members exist:
    // whether a narration is loaded, and the count of RestartVoice calls.
    BOOL m_bHasNarration = FALSE;
    int32_t m_nNarrationRestarts = 0;
    // The dream ShowDreamText prepared last, -1 none.
    int32_t m_nShownDream = -1;
    // The chapter or dream text LoadChapterText was given last.
    CResourceName m_textName;
};
