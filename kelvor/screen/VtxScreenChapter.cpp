#include "screen/VtxScreenChapter.h"

#include "app/C2daTable.h"
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

CVtxScreenChapter::CVtxScreenChapter()
{
    SelectVideoMode(0);
}

CVtxScreenChapter::~CVtxScreenChapter() = default;

void CVtxScreenChapter::RestartVoice()
{
    ++m_nNarrationRestarts;
}

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenChapter::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenChapter::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenChapter::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenChapter::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenChapter::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenChapter::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenChapter::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenChapter::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenChapter::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenChapter::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenChapter::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenChapter::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenChapter::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenChapter::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenChapter::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenChapter::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenChapter::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenChapter::Render() { CGameScreen::Render(); }
void CVtxScreenChapter::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenChapter::OnLeave() { CGameScreen::OnLeave(); }

namespace {

// A global variable's value, 0 when it is missing.
int32_t GlobalValue(LPCSTR szName)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    CGameVariable* pVariable = pGame != nullptr ? pGame->GetVariables()->FindVariable(szName) : nullptr;
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// Whether the 2DA text of dream n exists.
BOOL DreamTextExists(int32_t nDream)
{
    if (g_pDravek == nullptr)
        return FALSE;
    CString sName;
    sName.Format("DRMTXT%d", nDream);
    return g_pDravek->m_dimm.GetResourceLocator(CResourceName(sName), C2daTable::ResourceType) != 0xFFFFFFFF;
}

} // namespace

void CVtxScreenChapter::FindNextDream(int32_t& nDream)
{
    const int32_t nChapter = GlobalValue("CHAPTER");
    for (int32_t n = nDream + 1; n <= nChapter; ++n)
        if (DreamTextExists(n)) {
            nDream = n;
            return;
        }
    nDream = -1;
}

// Least body: the dream's text is only looked for; loading and showing it
// come with the screen's own work.
BOOL CVtxScreenChapter::ShowDreamText(BOOL /*bFromStore*/)
{
    const int32_t nDream = GlobalValue("DREAM");
    if (!DreamTextExists(nDream))
        return FALSE;
    m_nShownDream = nDream;
    return TRUE;
}

// Least body: the text is named for the screen; reading its lines and the
// chapter panel come with the screen's own work.
void CVtxScreenChapter::LoadChapterText(const CResourceName& cTableName)
{
    m_textName = cTableName;
}

// Least body: the chapter is set, the other machines are told (on the host)
// and its text shown. Pausing play comes with the screen's own work.
void CVtxScreenChapter::StartChapter(int32_t nChapter, const CResourceName& cTableName)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (CGameVariable* pVariable = pGame != nullptr ? pGame->GetVariables()->FindVariable("CHAPTER") : nullptr)
        pVariable->m_intValue = nChapter;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendChapter(static_cast<BYTE>(nChapter), cTableName);
    LoadChapterText(cTableName);
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->GetCurrentScreen() != this)
        g_pKelvorDravek->SelectEngine(this);
}
