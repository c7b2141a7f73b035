/*
 * Gives the journal screen its input, drawing and activation behaviour by handing the operations
 * to CGameScreen, and keeps a table of one-byte bestiary flags. SetBeastKnown sets the flags one
 * at a time, while the write, read and clear operations treat the table as one block, so it can be
 * saved and restored whole. CreateLayoutControl uses none of this state: it is static and turns a
 * layout label into a push button, a text area or null.
 */
#include "screen/VtxScreenJournal.h"

#include "ui/DkUIControls.h"

#include <cstring>

CVtxScreenJournal::CVtxScreenJournal()
{
    // Runs after the CGameScreen part and the member initialisers, so the flags and m_chapter are
    // already zero at this call.
    SelectVideoMode(0);
}

CVtxScreenJournal::~CVtxScreenJournal() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenJournal::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenJournal::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenJournal::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenJournal::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenJournal::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenJournal::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenJournal::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenJournal::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenJournal::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenJournal::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenJournal::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// The count and the map both come from the base and belong together: replacing just one could
// leave a count that does not fit the map.
SHORT CVtxScreenJournal::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenJournal::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenJournal::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenJournal::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenJournal::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenJournal::Render() { CGameScreen::Render(); }
void CVtxScreenJournal::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenJournal::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        // BYTE{1} fixes the argument's type as well as its value; a bare 1 would go into the
        // template as an int.
        return MakeSized<CUIControlTextArea>(nAvailable, pPanel, pRecord, BYTE{1});
    case 6:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 7:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 8:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 9:
        return MakeSized<CUIControlTextArea>(nAvailable, pPanel, pRecord, BYTE{1});
    case 10:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 11:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}

// ---- The bestiary flags of the saved game ----

void CVtxScreenJournal::WriteBeastKnown(uint8_t* pBuffer)
{
    // Copies exactly 256 bytes with no length or terminator, so the caller must provide that much
    // room.
    std::memcpy(pBuffer, m_beastKnown, kBeastCount);
}

void CVtxScreenJournal::ReadBeastKnown(const uint8_t* pBuffer)
{
    // Replaces the whole table, so flags set before the call are lost, not merged; pBuffer must
    // hold 256 readable bytes.
    std::memcpy(m_beastKnown, pBuffer, kBeastCount);
}

void CVtxScreenJournal::ClearBeastKnown()
{
    std::memset(m_beastKnown, 0, kBeastCount);
}

// The index comes from the animation data, so it is checked here.
void CVtxScreenJournal::SetBeastKnown(int32_t nIndex)
{
    // 255 is the last index let through: 256 and -1 both return before the write, which would
    // otherwise land outside the array.
    if (nIndex < 0 || nIndex >= kBeastCount)
        return;
    // Marking an entry a second time changes nothing.
    m_beastKnown[nIndex] = 1;
}
