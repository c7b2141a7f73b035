/*
 * Shows the movies the player has already seen and replays a chosen one, or the credits, through
 * the projector. SetupList takes the list of names from the application, drops those without a
 * description and fills the text area, giving every line its list index. A click brings that index
 * back to SelectMovie, which keeps it in m_selected; the Play button's state and PlaySelected both
 * depend on it. Buttons and shortcut keys end in the same screen methods. Done frees the list and
 * returns to the options screen, so it has to run before SetupList is called again.
 */
#include "menuscreens/VtxScreenMovies.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenOptions.h"
#include "screen/ckelvorprojector.h"
#include "sound/AudioMixer.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

// The screen's constants and helpers.
namespace moviesscreen {

// The music fades out over 200 ms before a movie.
constexpr int kNoSong = -1;
constexpr int kFadeOutTransition = 5;
constexpr const char* kCreditsMovie = "CREDITS";

// Null while there is no application object; the controls below test the result before they call
// the screen.
CVtxScreenMovies* TheMoviesScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenMovies : nullptr;
}

void FadeOutMusicForMovie()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(kNoSong, kFadeOutTransition);
}

// Plays a movie through the projector as a movie shown again from the list:
// the screen is cleared, it does not end the game, and the area's music
// (if any) waits for it.
void PlayMovieFromList(const CResourceName& cName)
{
    CKelvorProjector* pProjector = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pKelvorProjector : nullptr;
    DK_ASSERT(pProjector != nullptr);
    if (pProjector != nullptr)
        pProjector->PlayMovie(cName, TRUE, FALSE, TRUE);
}

} // namespace moviesscreen

using namespace moviesscreen;

// ---- The screen's controls ----------------------------------------------------------------

CUIControlTextAreaMovieList::CUIControlTextAreaMovieList(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
    // The line under the pointer takes the area's hover colour.
    EnableMouseTracking();
}

// nData is the item value SetupList passed to AddString, the movie's index in m_pSeenMovies, so it
// can go to SelectMovie unchanged.
void CUIControlTextAreaMovieList::OnStringClicked(int32_t nData)
{
    if (CVtxScreenMovies* pScreen = TheMoviesScreen())
        pScreen->SelectMovie(nData);
}

CUIControlButtonMoviePlay::CUIControlButtonMoviePlay(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenMovies::kPlayRef));
}

void CUIControlButtonMoviePlay::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenMovies* pScreen = TheMoviesScreen())
        pScreen->PlaySelected();
}

CUIControlButtonMovieCredits::CUIControlButtonMovieCredits(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenMovies::kCreditsRef));
}

void CUIControlButtonMovieCredits::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenMovies* pScreen = TheMoviesScreen())
        pScreen->PlayCredits();
}

CUIControlButtonMovieDone::CUIControlButtonMovieDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenMovies::kDoneRef));
}

void CUIControlButtonMovieDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenMovies* pScreen = TheMoviesScreen())
        pScreen->Done();
}

// ---- The screen ---------------------------------------------------------------------------

// The watched keys in the order they are handled; Esc, Tab and Print Screen
// do not repeat while held.
CVtxScreenMovies::CVtxScreenMovies()
{
    SelectVideoMode(0);
    // The two arrays are paired by position: VK_ESCAPE at index 1 goes with delay 255, the value
    // for keys that do not repeat, and 'D' at index 2 with 0. A new key needs an entry at the same
    // place in both, and a larger KeyCount.
    const BYTE keys[KeyCount] = {VK_RETURN, VK_ESCAPE, 'D', VK_TAB, VK_SNAPSHOT, 'P', 'C'};
    const BYTE delays[KeyCount] = {0, 255, 0, 255, 255, 0, 0};
    for (int32_t i = 0; i < KeyCount; ++i)
        m_keyMap[i] = CKeyInfo(keys[i], delays[i], 0);
}

CVtxScreenMovies::~CVtxScreenMovies()
{
    // Frees the list if the screen is destroyed while it is still open. After Done the pointer is
    // null and the delete does nothing.
    delete m_pSeenMovies;
}

void CVtxScreenMovies::OnStartup()
{
    m_manager.fInit(this, CResourceName("GUIMOVIE"));
}

void CVtxScreenMovies::OnActivate()
{
    for (uint32_t nId : {kPlayId, kCreditsId, kDoneId})
        if (CUIControlPushButton* pButton = GetButton(nId))
            pButton->m_font.SetColors(kButtonTextColor, kButtonTextShade);
    // The button must follow m_selected on each activation: after PlaySelected it is -1 and Play
    // is disabled, while a selection kept through the credits leaves Play enabled.
    RefreshPlayButton();
    m_manager.InvalidateAll();
    if (CVtxCursor* pCursor = Cursor()) {
        pCursor->SetCursor(0, FALSE);
        pCursor->m_bLoaded = TRUE;
    }
    // Render counts this down, one per frame. Storing the value, not adding to it, restarts the
    // full count if the screen is activated again before the last one ran out.
    m_clearsPending.store(kClearedFrames);
}

void CVtxScreenMovies::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
}

void CVtxScreenMovies::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenMovies::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenMovies::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

// The keys of one tick in the order of the key map, each offered first to
// the control holding the keyboard. A shortcut that clicks a button, and
// leaving the screen, end the tick's keys: a second Done in the same tick
// would find the list already freed.
void CVtxScreenMovies::OnKeysPressed(SHORT nKeys)
{
    // The second bound keeps the index below KeyCount even if a larger nKeys is passed; with nKeys
    // 0 nothing happens.
    for (SHORT i = 0; i < nKeys && i < KeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        switch (nKey) {
        case VK_RETURN:
        case VK_ESCAPE:
        case 'D':
            Done();
            return;
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case VK_SNAPSHOT:
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            break;
        case 'P':
        case 'C':
            // The click handler is called directly, with no test here of whether the button is
            // enabled. P with nothing selected therefore still reaches PlaySelected, which returns
            // at once on -1. The handlers ignore the coordinates, so 0, 0 will do.
            if (CUIControlPushButton* pButton = GetButton(nKey == 'P' ? kPlayId : kCreditsId)) {
                pButton->OnLButtonClick(0, 0);
                return;
            }
            break;
        default:
            break;
        }
    }
}

void CVtxScreenMovies::UpdateAsync()
{
    UpdateCursor();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
    m_manager.UpdateHoverTime();
}

void CVtxScreenMovies::Render()
{
    // The fill has to come before the panels are drawn, or it would wipe them. A count of 2, for
    // example, fills two frames (2 to 1, 1 to 0); later frames draw over what is there.
    if (m_clearsPending.load() > 0) {
        if (m_videoMode != nullptr)
            m_videoMode->FillSurface(0, 0);
        m_clearsPending.fetch_sub(1);
    }
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- The list -----------------------------------------------------------------------------

CUIControlTextArea* CVtxScreenMovies::GetList()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(kMainPanel);
    // The cast gives null both for a missing control and for one of another type, so callers need
    // a single test.
    return pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kListId)) : nullptr;
}

CUIControlPushButton* CVtxScreenMovies::GetButton(uint32_t nId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(kMainPanel);
    return pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId)) : nullptr;
}

// An index of -1 means no line, which lets SelectMovie and PlaySelected call this without checking
// for a selection first.
void CVtxScreenMovies::ColourLine(CUIControlTextArea* pList, int32_t nIndex, COLORREF rgb)
{
    if (nIndex == -1)
        return;
    if (POSITION posFirst = pList->GetStringPosition(nIndex))
        pList->SetStringColor(posFirst, rgb);
}

// A movie whose description is empty (no row, or an empty text) leaves the
// list for this showing, so that a line's item value stays its list index.
void CVtxScreenMovies::SetupList(int32_t /*nEntryMode*/)
{
    DK_ASSERT_MSG(m_pSeenMovies == nullptr, "vtxscreenmovies: the movie list exists already");
    CKelvorDravek* pApp = g_pKelvorDravek;
    DK_ASSERT(pApp != nullptr && pApp->m_pVtxGame != nullptr);
    if (pApp == nullptr || pApp->m_pVtxGame == nullptr)
        return;
    // From here the screen owns the list: the loop below removes entries from it, and Done or the
    // destructor deletes it.
    m_pSeenMovies = pApp->GetPlayedMovies();
    DK_ASSERT(m_pSeenMovies != nullptr);
    m_selected = -1;
    CUIControlTextArea* pList = GetList();
    DK_ASSERT_MSG(pList != nullptr, "vtxscreenmovies: panel 0 has no movie list");
    if (m_pSeenMovies == nullptr || pList == nullptr)
        return;
    pList->RemoveAll();
    pList->m_rgbHighlight = kHoverColor;

    // The descriptions come from the game object's rule tables, which is why the method gives up
    // earlier when there is no game.
    CRuleTables& rules = pApp->m_pVtxGame->m_ruleTables;
    int32_t nIndex = 0;
    for (POSITION pos = m_pSeenMovies->GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following entry, so the current position is kept for
        // RemoveAt; removing it leaves pos valid.
        const POSITION posThis = pos;
        const CString sName = m_pSeenMovies->GetNext(pos);
        const CString sDescription = rules.GetMovieDescription(CResourceName(sName));
        if (sDescription.IsEmpty()) {
            m_pSeenMovies->RemoveAt(posThis);
            continue;
        }
        // nIndex grows only for lines that are added. With A, B and C where B has no description,
        // A gets 0, B is removed and C gets 1, which is also C's place in the shortened list,
        // where FindIndex(1) finds it.
        pList->AddString(CString(), sDescription, pList->m_rgbLabel, pList->m_rgbText, nIndex, FALSE);
        ++nIndex;
    }
    pList->SetTopLine(pList->GetLinePosition(0));
}

void CVtxScreenMovies::SelectMovie(int32_t nIndex)
{
    // Clicking the selected line again changes nothing; it does not clear the selection.
    if (nIndex == m_selected)
        return;
    DK_ASSERT(m_pSeenMovies != nullptr);
    CUIControlTextArea* pList = GetList();
    DK_ASSERT_MSG(pList != nullptr, "vtxscreenmovies: panel 0 has no movie list");
    if (pList == nullptr)
        return;
    ColourLine(pList, m_selected, pList->m_rgbText);
    m_selected = nIndex;
    ColourLine(pList, m_selected, kSelectedColor);
    RefreshPlayButton();
}

void CVtxScreenMovies::RefreshPlayButton()
{
    CUIControlPushButton* pPlay = GetButton(kPlayId);
    DK_ASSERT_MSG(pPlay != nullptr, "vtxscreenmovies: panel 0 has no Play button");
    if (pPlay != nullptr)
        pPlay->SetEnabled(m_selected != -1);
}

// The selection is forgotten once the projector has the movie; coming back
// activates the screen again, which disables Play.
void CVtxScreenMovies::PlaySelected()
{
    if (m_selected == -1)
        return;
    FadeOutMusicForMovie();
    DK_ASSERT(m_pSeenMovies != nullptr);
    // FindIndex counts from 0 like the item values, and gives null for an index past the end, in
    // which case no movie is played and the selection stays.
    const POSITION pos = m_pSeenMovies != nullptr ? m_pSeenMovies->FindIndex(m_selected) : nullptr;
    DK_ASSERT_MSG(pos != nullptr, "vtxscreenmovies: the selected movie is not in the list");
    if (pos == nullptr)
        return;
    PlayMovieFromList(CResourceName(m_pSeenMovies->GetAt(pos)));
    if (CUIControlTextArea* pList = GetList())
        ColourLine(pList, m_selected, pList->m_rgbText);
    // Cleared only after the line has its normal colour back; with -1 set first, ColourLine would
    // return without touching it.
    m_selected = -1;
}

// Needs neither a selection nor the list, and leaves m_selected alone, so a chosen line is still
// chosen afterwards.
void CVtxScreenMovies::PlayCredits()
{
    FadeOutMusicForMovie();
    PlayMovieFromList(CResourceName(kCreditsMovie));
}

void CVtxScreenMovies::Done()
{
    DK_ASSERT_MSG(m_pSeenMovies != nullptr, "vtxscreenmovies: Done without a movie list");
    delete m_pSeenMovies;
    // SetupList asserts that this is null, and the destructor deletes whatever it holds, so the
    // freed pointer must not stay here. The selection is reset by the next SetupList.
    m_pSeenMovies = nullptr;
    CVtxScreenOptions* pOptions = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenOptions : nullptr;
    DK_ASSERT_MSG(pOptions != nullptr, "vtxscreenmovies: no options screen");
    if (pOptions != nullptr)
        SelectScreen(pOptions);
}

// ---- The control factory's labels ---------------------------------------------------------

CUIControl* CVtxScreenMovies::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The label decides the class built, and GetList and GetButton rely on it through their casts:
    // a Play control built under label 1 would be a text area, and GetButton would return null for
    // it.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlTextAreaMovieList>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonMoviePlay>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonMovieCredits>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonMovieDone>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
