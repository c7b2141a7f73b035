/*
 * Lets the player page through lists of game operations and give each a new key, working on a copy
 * of the key map that reaches the game only through OnDone. Constant tables tie a page's rows to
 * key-map entries and labels. A press on a row selects it, and OnKey then binds the next usable
 * key, or opens the question panel when another entry holds that key; the answer returns through
 * the button control to OnMessageButtonClick. The selected row and the popup stack decide what
 * input means, and LoadKeyMap must fill the working keys before a page is drawn.
 */
#include "menuscreens/VtxScreenKeyMaps.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenOptions.h"
#include "sound/DkSound.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVideo.h"

#include <array>
#include <utility>

// The layers build in unity batches: the helpers' names are the screen's own.
namespace keymapscreen {

constexpr const char* kKeyMapsLayoutName = "GUIKEYS";

// ---- The row table ----------------------------------------------------------------------

// The rows a page lists (the others are blank): row, entry, label.
struct KeyMapListedRow {
    // Row is the line on the page, entry the index into the key map and the working keys, and
    // label the string reference of the operation's name.
    int16_t row;
    int16_t entry;
    int32_t label;
};
// A heading has a label but no entry, so hovering, selecting and the search for a key's holder
// pass over it just as they do over a blank row.
constexpr int16_t kKeyMapHeading = KeyMapRow::kNoEntry;

// Entries 0 to 48 appear here once each, in display order and not in entry order. Rows 12, 32, 33,
// 39 and 53 are not listed and stay blank.
constexpr KeyMapListedRow kKeyMapPage0[] = {
    {0, kKeyMapHeading, 48395}, {1, 12, 48869}, {2, 13, 48870}, {3, 14, 48871}, {4, 15, 48872}, {5, 16, 48873},
    {6, 17, 48874}, {7, 18, 48875}, {8, 21, 48876}, {9, 45, 48878}, {10, 46, 48879}, {11, 47, 48880},
    {13, kKeyMapHeading, 48881}, {14, 22, 48882}, {15, 20, 48883}, {16, 48, 41660}, {17, 19, 48877},
    {18, 43, 48957}, {19, 24, 48947}, {20, kKeyMapHeading, 48884}, {21, 23, 48885}, {22, 26, 48886},
    {23, 31, 48887}, {24, 37, 48888}, {25, 36, 48895}, {26, 32, 48889}, {27, 44, 48890}, {28, 25, 48891},
    {29, 33, 48892}, {30, 34, 48893}, {31, 35, 48894}, {34, kKeyMapHeading, 49055}, {35, 27, 48948},
    {36, 28, 48949}, {37, 29, 48950}, {38, 30, 48951}, {40, kKeyMapHeading, 49057}, {41, 0, 48941}, {42, 1, 48942},
    {43, 2, 48943}, {44, 3, 48944}, {45, 4, 48945}, {46, 5, 48946}, {47, 6, 48897}, {48, 7, 48898}, {49, 8, 48899},
    {50, 9, 48900}, {51, 10, 48903}, {52, 11, 48904}, {54, kKeyMapHeading, 49056}, {55, 38, 48952}, {56, 39, 48953},
    {57, 40, 48954}, {58, 41, 48955}, {59, 42, 48956},
};

// Entries 55 to 111 in order, with rows 20 and 40 blank. Each gap shifts the offset between row
// and entry by one: row 19 is entry 73, and row 21 is entry 74.
constexpr KeyMapListedRow kKeyMapPage1[] = {
    {0, kKeyMapHeading, 48872}, {1, 55, 8611}, {2, 56, 8612}, {3, 57, 8613}, {4, 58, 8614}, {5, 59, 8615},
    {6, 60, 8617}, {7, 61, 8618}, {8, 62, 8621}, {9, 63, 8623}, {10, 64, 29157}, {11, 65, 29158}, {12, 66, 49625},
    {13, 67, 49626}, {14, 68, 49633}, {15, 69, 49634}, {16, 70, 49635}, {17, 71, 49636}, {18, 72, 8624},
    {19, 73, 8625}, {21, 74, 8626}, {22, 75, 8627}, {23, 76, 8628}, {24, 77, 8630}, {25, 78, 8632}, {26, 79, 8634},
    {27, 80, 8635}, {28, 81, 29162}, {29, 82, 29163}, {30, 83, 29165}, {31, 84, 29166}, {32, 85, 49627},
    {33, 86, 49628}, {34, 87, 49637}, {35, 88, 8636}, {36, 89, 8639}, {37, 90, 8640}, {38, 91, 8642},
    {39, 92, 49104}, {41, 93, 8644}, {42, 94, 8645}, {43, 95, 29164}, {44, 96, 49629}, {45, 97, 49630},
    {46, 98, 49638}, {47, 99, 8646}, {48, 100, 8647}, {49, 101, 8650}, {50, 102, 8651}, {51, 103, 8653},
    {52, 104, 29160}, {53, 105, 49631}, {54, 106, 8654}, {55, 107, 8655}, {56, 108, 8657}, {57, 109, 8809},
    {58, 110, 8663}, {59, 111, 8658},
};

// Entries 112 to 147, then 49 to 54, which complete the range the other two pages leave open. Over
// the three pages an entry has exactly one row; with two, OnKey could report the selected entry's
// own key as held by another operation.
constexpr KeyMapListedRow kKeyMapPage2[] = {
    {0, kKeyMapHeading, 48872}, {1, 112, 8659}, {2, 113, 8660}, {3, 114, 8818}, {4, 115, 8661}, {5, 116, 8662},
    {6, 117, 8664}, {7, 118, 8816}, {8, 119, 8802}, {9, 120, 8803}, {10, 121, 8804}, {11, 122, 8805},
    {12, 123, 8813}, {13, 124, 8807}, {14, 125, 8808}, {15, 126, 497}, {16, 127, 8814}, {17, 128, 8817},
    {18, 129, 8819}, {20, kKeyMapHeading, 48873}, {21, 130, 8820}, {22, 131, 8821}, {23, 132, 8822},
    {24, 133, 8823}, {25, 134, 8824}, {26, 135, 8619}, {27, 136, 8825}, {28, 137, 8826}, {29, 138, 8828},
    {30, 139, 8829}, {31, 140, 8830}, {32, 141, 8831}, {33, 142, 8832}, {34, 143, 29160}, {35, 144, 8834},
    {36, 145, 8835}, {37, 146, 29161}, {38, 147, 8836}, {40, kKeyMapHeading, 48895}, {41, 49, 4713}, {42, 50, 8607},
    {43, 51, 8609}, {44, 52, 8608}, {45, 53, 49054}, {46, 54, 29161},
};

using KeyMapPage = std::array<KeyMapRow, CVtxScreenKeyMaps::kRowsPerPage>;

// Expands a sparse list into a full page at compile time. A row number beyond the page fails to
// compile, while a row listed twice would silently keep its later item.
template <size_t N>
constexpr KeyMapPage MakeKeyMapPage(const KeyMapListedRow (&listed)[N])
{
    KeyMapPage page{};
    // Zeroed rows would not be blank, since 0 is a real entry (page 0 shows it on row 41), so each
    // row is first marked as having neither entry nor label.
    for (KeyMapRow& row : page)
        row = KeyMapRow{KeyMapRow::kNoEntry, KeyMapRow::kNoLabel};
    for (const KeyMapListedRow& item : listed)
        page[static_cast<size_t>(item.row)] = KeyMapRow{item.entry, item.label};
    return page;
}

// The position in this array is the page number that m_page and GetRow use.
constexpr std::array<KeyMapPage, CVtxScreenKeyMaps::kPageCount> kKeyMapRows = {
    MakeKeyMapPage(kKeyMapPage0), MakeKeyMapPage(kKeyMapPage1), MakeKeyMapPage(kKeyMapPage2)};

// ---- Keys -------------------------------------------------------------------------------

// The keys the screen watches, in the order they are handled: Esc, the
// digits 1..9, the letters, 0, Backspace, Left, Right, Print Screen, Delete,
// Enter, the eleven punctuation keys, Tab, Page Down, Page Up. Keys marked
// 255 do not repeat; the others take the frame's default.
void FillKeyMapsKeyTable(CKeyInfo* pKeys)
{
    // n is both the write position and the final count. pKeys needs room for kKeyCount items, so a
    // key added here needs that constant raised with it: 1 + 9 + 26 + 1 + 6 + 11 + 3 gives 57.
    int n = 0;
    auto add = [&](int key, BYTE delay) { pKeys[n++] = CKeyInfo(static_cast<BYTE>(key), delay, 0); };
    add(VK_ESCAPE, 255);
    for (int c = '1'; c <= '9'; ++c)
        add(c, 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        add(c, 0);
    add('0', 0);
    add(VK_BACK, 0);
    add(VK_LEFT, 0);
    add(VK_RIGHT, 0);
    add(VK_SNAPSHOT, 255);
    add(VK_DELETE, 0);
    add(VK_RETURN, 255);
    for (int k : {192, 189, 187, 219, 221, 220, 186, 222, 188, 190, 191})
        add(k, 0);
    add(VK_TAB, 255);
    add(VK_NEXT, 0);
    add(VK_PRIOR, 0);
    DK_ASSERT(n == CVtxScreenKeyMaps::kKeyCount);
}

// Letters are matched in upper case only, because the virtual-key codes of letters and digits
// equal their upper-case ASCII characters.
bool IsKeyMapLetterOrDigit(BYTE nKey)
{
    return (nKey >= 'A' && nKey <= 'Z') || (nKey >= '0' && nKey <= '9');
}

// ---- Reaching the application -------------------------------------------------------------

CVtxScreenKeyMaps* KeyMapsScreen()
{
    // The result can be null when the application or its screen does not exist, so callers have to
    // test it.
    CVtxScreenKeyMaps* pScreen = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenKeyMaps : nullptr;
    DK_ASSERT(pScreen != nullptr);
    return pScreen;
}

// Tokens are stored in the application's string table, so they must be set before the text that
// uses them is fetched. Without an application the call does nothing.
void SetKeyMapsToken(const char* szToken, const CString& sValue)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt(szToken, sValue);
}

} // namespace keymapscreen

using namespace keymapscreen;

// ---- The screen's control -----------------------------------------------------------------

CUIControlButtonKeyMaps::CUIControlButtonKeyMaps(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // Starts without a label. OnStartup gives text to Default, Done and Cancel, InitMessagePanel
    // to the two answers, and the page buttons stay empty.
    SetText(CString());
}

// One class serves both panels' buttons, told apart by panel and control id. OnKey calls this too
// for its shortcut keys, so mouse and keyboard take the same path.
void CUIControlButtonKeyMaps::OnLButtonClick(int32_t, int32_t)
{
    CVtxScreenKeyMaps* pScreen = KeyMapsScreen();
    if (pScreen == nullptr || m_pPanel == nullptr)
        return;
    // Several of the handlers called below take this lock again, so it must be one that its owning
    // thread can enter more than once.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    if (m_pPanel->m_nID == CVtxScreenKeyMaps::kMainPanel) {
        switch (m_nID) {
        case CVtxScreenKeyMaps::kPreviousPageId: pScreen->ChangePage(-1); return;
        case CVtxScreenKeyMaps::kNextPageId: pScreen->ChangePage(1); return;
        case CVtxScreenKeyMaps::kDefaultId: pScreen->OnDefault(); return;
        case CVtxScreenKeyMaps::kDoneId: pScreen->OnDone(); return;
        case CVtxScreenKeyMaps::kCancelId: pScreen->OnCancel(); return;
        default: break;
        }
    } else if (m_pPanel->m_nID == CVtxScreenKeyMaps::kQuestionPanel) {
        if (m_nID == CVtxScreenKeyMaps::kYesId || m_nID == CVtxScreenKeyMaps::kNoId) {
            // Control ids on the question panel start at 1 and answers at 0, so button 1 gives
            // answer 0 (yes) and button 2 gives answer 1 (no). InitMessagePanel uses the same
            // offset for the labels.
            pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID) - 1);
            return;
        }
    }
    DK_ASSERT(FALSE);
}

// ---- The row table ----------------------------------------------------------------------

const KeyMapRow& CVtxScreenKeyMaps::GetRow(int32_t nPage, int32_t nRow)
{
    // Both arguments index the table directly; the range is checked by this assertion alone.
    DK_ASSERT(nPage >= 0 && nPage < kPageCount && nRow >= 0 && nRow < kRowsPerPage);
    return kKeyMapRows[static_cast<size_t>(nPage)][static_cast<size_t>(nRow)];
}

CVtxScreenKeyMaps::CVtxScreenKeyMaps()
{
    SelectVideoMode(0);
    FillKeyMapsKeyTable(m_keyMap);
}

CVtxScreenKeyMaps::~CVtxScreenKeyMaps()
{
    m_popupStack.RemoveAll();
}

// ---- Screen operations --------------------------------------------------------------------

// The frame starts every screen, shown or not: without its layout the screen
// loads nothing more; a loaded layout must hold the labelled buttons.
void CVtxScreenKeyMaps::OnStartup()
{
    m_manager.fInit(this, CResourceName(kKeyMapsLayoutName));
    if (!m_manager.m_bLoaded)
        return;
    CUILayoutPanel* pQuestion = m_manager.GetPanel(kQuestionPanel);
    DK_ASSERT(pQuestion != nullptr);
    // The question takes no part in input until OpenPopup brings it up.
    pQuestion->SetEnabled(FALSE);
    const std::pair<uint32_t, DWORD> labels[] = {{kDefaultId, kDefaultRef}, {kDoneId, kDoneRef},
                                                 {kCancelId, kCancelRef}};
    for (const auto& [nId, dwRef] : labels) {
        CUIControlPushButton* pButton = GetButton(kMainPanel, nId);
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(dwRef));
    }
}

void CVtxScreenKeyMaps::OnShutdown()
{
    m_manager.Uninit();
}

// The page and the selection stay as the last visit left them.
void CVtxScreenKeyMaps::OnActivate()
{
    const std::pair<uint32_t, uint32_t> buttons[] = {{kMainPanel, kDefaultId}, {kMainPanel, kDoneId},
                                                     {kMainPanel, kCancelId},  {kQuestionPanel, kYesId},
                                                     {kQuestionPanel, kNoId}};
    for (const auto& [nPanel, nId] : buttons) {
        CUIControlPushButton* pButton = GetButton(nPanel, nId);
        DK_ASSERT(pButton != nullptr);
        pButton->m_font.SetColors(kButtonTextColor, kButtonTextShade);
    }
    // Draws from m_workingKeys and does not load them, so LoadKeyMap has to run before the screen
    // is activated.
    UpdatePage();
    UpdateCursor();
    m_manager.InvalidateAll();
}

void CVtxScreenKeyMaps::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
}

void CVtxScreenKeyMaps::SetCtrlKey(BOOL bDown) { m_ctrlKey = bDown ? 1 : 0; }
BOOL CVtxScreenKeyMaps::GetCtrlKey() { return m_ctrlKey; }

void CVtxScreenKeyMaps::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
    UpdateHover(POINT{x, y});
}

void CVtxScreenKeyMaps::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

// A press on a row's captions, with nothing selected and no popup, starts
// capturing that row's key.
void CVtxScreenKeyMaps::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    // The controls see the press first, and the popup and selection are tested afterwards, so a
    // popup opened by the press itself also blocks the row search.
    m_manager.OnLButtonDown(x, y);
    // While a row waits for its key, pressing another row does not move the selection; it has to
    // end first through a key, Enter, Esc or a button.
    if (!m_popupStack.IsEmpty() || m_selectedRow != -1)
        return;
    const POINT pt{x, y};
    for (int32_t r = 0; r < kRowsPerPage; ++r) {
        if (GetRow(m_page, r).entry != KeyMapRow::kNoEntry && RowContains(r, pt)) {
            SelectRow(r);
            return;
        }
    }
}

void CVtxScreenKeyMaps::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenKeyMaps::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenKeyMaps::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

// The keys of one tick in key-list order; a key that clicked a control or
// left the screen drops the others.
void CVtxScreenKeyMaps::OnKeysPressed(SHORT nKeys)
{
    // The count is also limited to kKeyCount, so a larger nKeys cannot read past that many buffer
    // items.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i)
        if (OnKey(m_keyBuffer[i]))
            return;
}

// The selected row's key caption pulses: a triangle wave of 512 ms between
// black and 0x00FFFF, held at the selection colour while the question is up.
void CVtxScreenKeyMaps::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
    if (m_selectedRow == -1)
        return;
    COLORREF rgb = kSelectedColor;
    if (m_popupStack.IsEmpty()) {
        const DWORD t = GetTickCount();
        // Bit 8 picks the falling half of the wave. At t = 0x40 v is 64 on the way up, and at t =
        // 0x140 it is 255 - 64 = 191 on the way down.
        const DWORD v = (t & 0x100) != 0 ? 255 - (t & 0xFF) : (t & 0xFF);
        // Multiplying by 257 copies v into the red and green bytes and leaves blue at 0: 64
        // becomes 0x4040.
        rgb = v * 257;
    }
    GetKeyCaption(m_selectedRow)->SetForeColor(rgb);
}

void CVtxScreenKeyMaps::Render()
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr)
        g_pKelvorDravek->m_pVtxGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

void CVtxScreenKeyMaps::OnLeave()
{
    // A screen left with the question still up would come back with rows that ignore the mouse, so
    // the stack is emptied here. The lock is taken afresh for each popup closed.
    while (!m_popupStack.IsEmpty()) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
}

void CVtxScreenKeyMaps::LoadKeyMap()
{
    CVtxGame& game = RequiredGame();
    // The game rereads its map before the copy is made, so unsaved edits from an earlier visit are
    // overwritten.
    game.ReadKeyMap();
    for (int32_t e = 0; e < kEntryCount; ++e)
        m_workingKeys[e] = game.m_keyMap[e];
}

// ---- The page -----------------------------------------------------------------------------

void CVtxScreenKeyMaps::UpdatePage()
{
    CString sNumber;
    sNumber.Format("%d", m_page + 1);
    // Both page tokens are set before the title is fetched, so a title that names them shows the
    // current numbers. Pages count from 0 inside and from 1 on screen: m_page 0 gives "1".
    SetKeyMapsToken("PAGE", sNumber);
    sNumber.Format("%d", kPageCount);
    SetKeyMapsToken("NUMPAGES", sNumber);
    CUILayoutPanel* pMain = m_manager.GetPanel(kMainPanel);
    DK_ASSERT(pMain != nullptr);
    auto* pTitle = dynamic_cast<CUIControlCaption*>(pMain->GetControl(kTitleId));
    DK_ASSERT(pTitle != nullptr);
    pTitle->SetText(FetchString(kTitleRef));
    for (int32_t r = 0; r < kRowsPerPage; ++r) {
        const KeyMapRow& row = GetRow(m_page, r);
        GetOperationCaption(r)->SetText(row.label != KeyMapRow::kNoLabel ? FetchString(static_cast<DWORD>(row.label))
                                                                         : CString());
        ShowRowKey(r);
    }
    // The captions now belong to another page's rows, so colours and the hovered row are worked
    // out again from where the pointer is.
    SetHover(GetPointerPosition());
}

// Recolours the whole page, unlike UpdateHover, which touches only the rows that change. It is
// needed after a page change or the end of a selection, and does nothing while a popup is open.
void CVtxScreenKeyMaps::SetHover(const POINT& pt)
{
    if (!m_popupStack.IsEmpty())
        return;
    m_hoverRow = -1;
    for (int32_t r = 0; r < kRowsPerPage; ++r) {
        if (GetRow(m_page, r).entry == KeyMapRow::kNoEntry)
            SetRowColor(r, kHeadingColor);
        else if (r == m_selectedRow)
            GetOperationCaption(r)->SetForeColor(kSelectedColor);
        else if (m_selectedRow == -1 && m_hoverRow == -1 && RowContains(r, pt)) {
            SetRowColor(r, kHoverColor);
            m_hoverRow = r;
        } else
            SetRowColor(r, kNormalColor);
    }
}

void CVtxScreenKeyMaps::UpdateHover(const POINT& pt)
{
    if (!m_popupStack.IsEmpty())
        return;
    // A row just pressed is both hovered and selected. Resetting it to the normal colour would
    // disturb its selection colours, so it is left out.
    if (m_hoverRow != -1 && m_hoverRow != m_selectedRow)
        SetRowColor(m_hoverRow, kNormalColor);
    m_hoverRow = -1;
    for (int32_t r = 0; r < kRowsPerPage; ++r) {
        if (GetRow(m_page, r).entry == KeyMapRow::kNoEntry)
            continue;
        if (r == m_selectedRow) {
            GetOperationCaption(r)->SetForeColor(kSelectedColor);
        } else if (m_selectedRow == -1 && RowContains(r, pt)) {
            SetRowColor(r, kHoverColor);
            m_hoverRow = r;
            return;
        }
    }
}

// Pass -1 to end the selection. This changes only the key texts, and the old row's key caption
// keeps its last pulse colour, so callers that clear the selection follow with SetHover.
void CVtxScreenKeyMaps::SelectRow(int32_t nRow)
{
    DK_ASSERT(nRow >= -1 && nRow < kRowsPerPage);
    const int32_t nPrevious = m_selectedRow;
    // The new selection is stored before either row is redrawn, since ShowRowKey reads it: an
    // unbound old row loses its "_" and an unbound new one gains it.
    m_selectedRow = nRow;
    if (nPrevious != -1)
        ShowRowKey(nPrevious);
    if (nRow != -1)
        ShowRowKey(nRow);
}

// Writes the key without looking for other holders; callers settle that first. The caption belongs
// to the page on display, so nPage has to be m_page, as it is in both calls.
void CVtxScreenKeyMaps::SetBinding(int32_t nPage, int32_t nRow, BYTE nKey)
{
    const KeyMapRow& row = GetRow(nPage, nRow);
    DK_ASSERT(row.entry != KeyMapRow::kNoEntry);
    m_workingKeys[row.entry] = nKey;
    GetKeyCaption(nRow)->SetText(KeyText(nKey));
}

// Handles one key by state: popup first, then a selected row, then the shortcuts. TRUE tells
// OnKeysPressed to drop the tick's remaining keys, because a button was clicked or the screen was
// left.
BOOL CVtxScreenKeyMaps::OnKey(BYTE nKey)
{
    if (nKey == VK_ESCAPE) {
        if (!m_popupStack.IsEmpty()) {
            // Esc drops the question but not the selection, so after a taken key the row goes on
            // waiting for another one. Answering no, by contrast, ends the selection.
            CancelPopup();
        } else if (m_selectedRow != -1) {
            SelectRow(-1);
            SetHover(GetPointerPosition());
        } else {
            OnCancel();
            return TRUE;
        }
        return FALSE;
    }
    if (nKey == VK_RETURN) {
        if (!m_popupStack.IsEmpty())
            return FALSE;
        if (m_selectedRow != -1) {
            SelectRow(-1);
            SetHover(GetPointerPosition());
            return FALSE;
        }
        OnDone();
        return TRUE;
    }
    // Esc and Enter are handled above this line, so a control holding the keyboard never receives
    // them from here.
    if (m_manager.OnKeyDown(nKey))
        return FALSE;
    if (m_ctrlKey) {
        if (nKey == VK_TAB) {
            m_manager.ForceTooltip();
        } else if (nKey == VK_SNAPSHOT) {
            CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
            if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
                pCurrent->m_videoMode->RequestScreenshot();
        }
    }
    if (!m_popupStack.IsEmpty()) {
        // Y and N answer by clicking the real buttons; other keys are ignored while the question
        // is up.
        CUIControlPushButton* pAnswer = nKey == 'Y'   ? GetButton(kQuestionPanel, kYesId)
                                        : nKey == 'N' ? GetButton(kQuestionPanel, kNoId)
                                                      : nullptr;
        if (pAnswer == nullptr)
            return FALSE;
        pAnswer->OnLButtonClick(0, 0);
        return TRUE;
    }
    // This comes before the shortcuts, so with a row selected C and D are bound as keys and do not
    // cancel or finish.
    if (m_selectedRow != -1) {
        CVtxGame& game = RequiredGame();
        // Key 0 is what Default offers an entry without a default key.
        int32_t nNew = -1;
        // Key 0, Backspace and Delete unbind the row. Letters and digits are stored as they are,
        // and other keys go to a character and back, so the stored code is the one the game gives
        // for that character.
        if (nKey == 0 || nKey == VK_BACK || nKey == VK_DELETE)
            nNew = 0;
        else if (IsKeyMapLetterOrDigit(nKey))
            nNew = nKey;
        else if (const int32_t nChar = game.KeyToChar(nKey); nChar >= 0)
            nNew = game.CharToKey(static_cast<char>(nChar));
        // A key without a usable character is ignored, and the row stays selected.
        if (nNew < 0)
            return FALSE;
        // Page and row are folded into one number, so a single loop covers the three pages; g /
        // kRowsPerPage gives back the page and g % kRowsPerPage the row.
        const int32_t nSelected = m_page * kRowsPerPage + m_selectedRow;
        // The search is skipped for 0, since any number of entries may be unbound at once. It
        // stops at the first holder, so the question names only that one.
        for (int32_t g = 0; nNew > 0 && g < kPageCount * kRowsPerPage; ++g) {
            const KeyMapRow& row = GetRow(g / kRowsPerPage, g % kRowsPerPage);
            if (g == nSelected || row.entry == KeyMapRow::kNoEntry || m_workingKeys[row.entry] != nNew)
                continue;
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            // The key is held here until the answer. It, the tokens, the message and the button
            // labels are set before OpenPopup, whose setup step reads the message and labels to
            // build the question.
            m_pendingKey = static_cast<BYTE>(nNew);
            CString sKey;
            sKey.Format("%c", game.KeyToChar(m_pendingKey));
            SetKeyMapsToken("KEY", sKey);
            SetKeyMapsToken("OPERATION", FetchString(static_cast<DWORD>(row.label)));
            m_message = kKeyTakenRef;
            SetButtonStrref(0, kYesRef);
            SetButtonStrref(1, kNoRef);
            OpenPopup(kQuestionPanel);
            return FALSE;
        }
        SetBinding(m_page, m_selectedRow, static_cast<BYTE>(nNew));
        SelectRow(-1);
        SetHover(GetPointerPosition());
        return FALSE;
    }
    uint32_t nButton = 0;
    if (nKey == 'C')
        nButton = kCancelId;
    else if (nKey == 'D')
        nButton = kDoneId;
    else if (nKey == VK_PRIOR || nKey == VK_LEFT)
        nButton = kPreviousPageId;
    else if (nKey == VK_NEXT || nKey == VK_RIGHT)
        nButton = kNextPageId;
    else
        return FALSE;
    CUIControlPushButton* pButton = GetButton(kMainPanel, nButton);
    DK_ASSERT(pButton != nullptr);
    pButton->OnLButtonClick(0, 0);
    return TRUE;
}

void CVtxScreenKeyMaps::ChangePage(int32_t nDirection)
{
    // The remainder of a negative number is negative in C++, so the page count is added before the
    // second remainder: from page 0 with three pages, -1 becomes -1 + 3 = 2.
    m_page = ((m_page + nDirection) % kPageCount + kPageCount) % kPageCount;
    // Cleared directly and not through SelectRow, because UpdatePage redraws each row's key
    // anyway.
    m_selectedRow = -1;
    UpdatePage();
}

// ---- Actions of the buttons --------------------------------------------------------------

// With a row selected its default key is handled as a pressed key (0, for an
// entry without a default, unbinds it); else the restore-all question.
void CVtxScreenKeyMaps::OnDefault()
{
    if (m_selectedRow != -1) {
        const KeyMapRow& row = GetRow(m_page, m_selectedRow);
        // Going through OnKey gives a default key the same treatment as a typed one, so the
        // question also appears when another entry already holds it.
        OnKey(RequiredGame().GetDefaultKey(row.entry));
        return;
    }
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_message = kRestoreAllRef;
    SetButtonStrref(0, kYesRef);
    SetButtonStrref(1, kNoRef);
    OpenPopup(kQuestionPanel);
}

// The game's key map and ".\Keymap.ini" change only here.
void CVtxScreenKeyMaps::OnDone()
{
    m_selectedRow = -1;
    SelectScreen(App().m_pScreenOptions);
    CVtxGame& game = RequiredGame();
    for (int32_t e = 0; e < kEntryCount; ++e)
        game.SetKey(e, m_workingKeys[e]);
}

// The working keys are dropped: the next visit reloads them.
void CVtxScreenKeyMaps::OnCancel()
{
    m_selectedRow = -1;
    SelectScreen(App().m_pScreenOptions);
}

void CVtxScreenKeyMaps::OnMessageButtonClick(int32_t nAnswer)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(nAnswer == 0 || nAnswer == 1);
    if (m_message == kKeyTakenRef) {
        // The popup closes before the rows are updated, because SetHover, which UpdatePage ends
        // with, returns early while one is open.
        ClosePopup();
        if (nAnswer == 0) {
            // The key leaves every other holder before the selected row takes it.
            for (int32_t g = 0; g < kPageCount * kRowsPerPage; ++g) {
                const KeyMapRow& row = GetRow(g / kRowsPerPage, g % kRowsPerPage);
                if (row.entry != KeyMapRow::kNoEntry && m_workingKeys[row.entry] == m_pendingKey)
                    m_workingKeys[row.entry] = 0;
            }
            // m_selectedRow must still be set here, which is why the selection is ended only at
            // the bottom of the method.
            SetBinding(m_page, m_selectedRow, m_pendingKey);
            UpdatePage();
        }
    } else if (m_message == kRestoreAllRef) {
        m_selectedRow = -1;
        ClosePopup();
        if (nAnswer == 0) {
            CVtxGame& game = RequiredGame();
            // Replaces only the working copy, so Cancel can still discard the restored defaults.
            // Defaults are taken as they are, with no search for shared keys.
            for (int16_t e = 0; e < kEntryCount; ++e)
                m_workingKeys[e] = game.GetDefaultKey(e);
            UpdatePage();
        }
    } else {
        DK_ASSERT(FALSE);
    }
    SelectRow(-1);
    SetHover(GetPointerPosition());
}

void CVtxScreenKeyMaps::CancelPopup()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(GetTopPopup() != nullptr && GetTopPopup() == m_manager.GetPanel(kQuestionPanel));
    ClosePopup();
}

// ---- Popups ---------------------------------------------------------------------------

CUILayoutPanel* CVtxScreenKeyMaps::GetTopPopup()
{
    return m_popupStack.GetTop();
}

// The question is redrawn whole once it is shown.
void CVtxScreenKeyMaps::OpenPopup(uint32_t nPanel)
{
    DK_ASSERT(nPanel == kQuestionPanel);
    // Ends any keyboard capture in the panel below, so typed keys reach OnKey's popup branch.
    OnDeactivate();
    m_popupStack.Open(
        nPanel, [this](CUILayoutPanel*) { InitMessagePanel(); },
        [](CUILayoutPanel* pPanel) { pPanel->InvalidateRect(nullptr); });
}

// Closing with none open does nothing.
void CVtxScreenKeyMaps::ClosePopup()
{
    OnDeactivate();
    // The panel's area is invalidated to uncover what lay beneath it, and the page is refreshed
    // from the working keys.
    m_popupStack.Close([](CUILayoutPanel* pTop) { pTop->InvalidateRect(nullptr); }, [this] { UpdatePage(); });
}

// The question's text (its voice played once on channel 0) and its two
// buttons' labels.
void CVtxScreenKeyMaps::InitMessagePanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(kQuestionPanel);
    DK_ASSERT(pPanel != nullptr);
    // The answers use strrefs 0 and 1 on controls 1 and 2; the array behind SetButtonStrref has a
    // third place that this question leaves alone.
    m_buttonCount = 2;
    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_message, cEntry);
    ShowMessageEntry(cEntry, dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kQuestionTextId)));
    for (int32_t i = 0; i < m_buttonCount; ++i) {
        CUIControlPushButton* pButton = GetButton(kQuestionPanel, static_cast<uint32_t>(i + 1));
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(GetButtonStrref(i)));
    }
}

void CVtxScreenKeyMaps::SetButtonStrref(int32_t nButton, DWORD dwStrref)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    m_buttonStrrefs[nButton] = dwStrref;
}

DWORD CVtxScreenKeyMaps::GetButtonStrref(int32_t nButton)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    return m_buttonStrrefs[nButton];
}

// ---- Helpers ----------------------------------------------------------------------------

CUIControlPushButton* CVtxScreenKeyMaps::GetButton(uint32_t nPanel, uint32_t nId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    return pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId)) : nullptr;
}

// The captions of a row sit at consecutive ids from a base: row 5 is control kKeyCaptionId + 5.
// GetOperationCaption works the same way from its own base.
CUIControlCaption* CVtxScreenKeyMaps::GetKeyCaption(int32_t nRow)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(kMainPanel);
    DK_ASSERT(pMain != nullptr);
    auto* pCaption = dynamic_cast<CUIControlCaption*>(pMain->GetControl(kKeyCaptionId + static_cast<uint32_t>(nRow)));
    DK_ASSERT(pCaption != nullptr);
    return pCaption;
}

CUIControlCaption* CVtxScreenKeyMaps::GetOperationCaption(int32_t nRow)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(kMainPanel);
    DK_ASSERT(pMain != nullptr);
    auto* pCaption =
        dynamic_cast<CUIControlCaption*>(pMain->GetControl(kOperationCaptionId + static_cast<uint32_t>(nRow)));
    DK_ASSERT(pCaption != nullptr);
    return pCaption;
}

BOOL CVtxScreenKeyMaps::RowContains(int32_t nRow, const POINT& pt)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(kMainPanel);
    DK_ASSERT(pMain != nullptr);
    // Captions are placed relative to their panel, so the screen point is shifted by the panel's
    // origin: x 110 on a panel at 100 becomes 10.
    const POINT ptPanel{pt.x - pMain->m_nX, pt.y - pMain->m_nY};
    return GetOperationCaption(nRow)->IsOver(ptPanel) || GetKeyCaption(nRow)->IsOver(ptPanel);
}

void CVtxScreenKeyMaps::SetRowColor(int32_t nRow, COLORREF rgb)
{
    GetOperationCaption(nRow)->SetForeColor(rgb);
    GetKeyCaption(nRow)->SetForeColor(rgb);
}

// Empty for key 0 (unbound) and for a key that has no character.
CString CVtxScreenKeyMaps::KeyText(BYTE nKey)
{
    CString sText;
    const int32_t nChar = nKey != 0 ? RequiredGame().KeyToChar(nKey) : -1;
    if (nChar >= 0)
        sText.Format("%c", nChar);
    return sText;
}

void CVtxScreenKeyMaps::ShowRowKey(int32_t nRow)
{
    const KeyMapRow& row = GetRow(m_page, nRow);
    CString sText;
    if (row.entry != KeyMapRow::kNoEntry)
        sText = KeyText(m_workingKeys[row.entry]);
    // An unbound row shows "_" only while selected, which gives the pulsing colour something to
    // show; a bound one keeps its key on display until it is replaced.
    if (sText.IsEmpty() && nRow == m_selectedRow)
        sText = "_";
    GetKeyCaption(nRow)->SetText(sText);
}

// ---- The control factory's labels ---------------------------------------------------------

CUIControl* CVtxScreenKeyMaps::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    // The layout's single label stands for the buttons of both panels. Other labels yield null, so
    // the caller has to expect no control.
    case 1:
        return MakeSized<CUIControlButtonKeyMaps>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
