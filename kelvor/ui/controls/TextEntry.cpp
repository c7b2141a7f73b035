/*
 * A single-line text field built from a binary control record: it maps key codes to characters,
 * scrolls sideways, recalls earlier lines and draws itself into the display surface. SetFocus
 * saves the text and places the caret, OnKeyDown edits only until KillFocus sets the caret back to
 * -1, and Leave chooses how editing ends. Text, caret, first visible character and history are
 * guarded by m_lock, which is taken again in nested calls and so must be recursive. Changes call
 * Invalidate, whose counter Render works down. Measuring and drawing need the font demanded first
 * and released afterwards.
 */
#include "ui/controls/TextEntry.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"
#include "win32/Win32.h"

#include <cstring>

namespace {

// Record offsets of the type-specific part.
constexpr int kOffBackground = 0x0E;
// The four picture and caret names lie 8 bytes apart, from 0x0E to 0x26.
constexpr int kOffEditing = 0x16;
constexpr int kOffIdle = 0x1E;
constexpr int kOffCaret = 0x26;
constexpr int kOffCaretSequence = 0x2E;
constexpr int kOffCaretFrame = 0x30;
constexpr int kOffFieldX = 0x32;
constexpr int kOffFieldY = 0x34;
constexpr int kOffSecondX = 0x36;
constexpr int kOffSecondY = 0x38;
constexpr int kOffFont = 0x3A;
constexpr int kOffText = 0x44;
// Follows directly on the initial text, whose 32 bytes run from 0x44 to 0x63.
constexpr int kOffMaxLength = 0x64;
constexpr int kOffLetterCase = 0x66;
constexpr int kOffInputMode = 0x68;

constexpr uint16_t kCellType = 1000;
constexpr uint16_t kMosaicType = 1004;

// Virtual-key codes the field handles.
enum : uint16_t {
    KeyBackspace = 0x08,
    KeyEnter = 0x0D,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyInsert = 0x2D,
    KeyDelete = 0x2E,
    KeyC = 0x43,
    KeyV = 0x56,
};

// The digit row and the numeric pad: plain and with Shift.
constexpr char kDigitPlain[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
constexpr char kDigitShifted[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

// Punctuation keys: code, plain character, character with Shift. The table
// ends with an entry of key 0.
struct PunctuationKey {
    uint8_t key;
    char plain;
    char shifted;
};
// The characters are those of the US keyboard layout, whatever layout Windows has active, because
// the mapping uses these tables alone.
constexpr PunctuationKey kPunctuation[12] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},  {0xBE, '.', '>'}, {0xBF, '/', '?'},
    {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0, 0, 0},
};

// Binds an image to a resource of type nType by name without queueing it for
// a background load. An empty or unknown name, or a resource of another
// kind, leaves the image without a resource.
template <class Resource, class Image>
void BindResource(Image& image, const CResourceName& name, uint16_t nType)
{
    if (name.IsEmpty() || g_pDravek == nullptr)
        return;
    // The lookup may return an object of another class than the image needs, so it is kept only
    // after the cast below has succeeded.
    CResource* pObject = g_pDravek->m_dimm.GetResourceObject(name, nType);
    if (pObject == nullptr)
        return;
    auto* pTyped = dynamic_cast<Resource*>(pObject);
    if (pTyped == nullptr) {
        // The image will not hold this object, so it is handed back before leaving.
        g_pDravek->m_dimm.ReleaseResourceObject(pObject);
        return;
    }
    image.m_resource.m_pResource = pTyped;
    image.m_resource.m_name = name;
    image.m_resource.m_requested = FALSE;
}

void BindMosaic(CMosaicImage& image, const CResourceName& name)
{
    BindResource<CMosResource>(image, name, kMosaicType);
}

// The caret and the font.
void BindCells(CCellImage& image, const CResourceName& name)
{
    BindResource<CBamResource>(image, name, kCellType);
}

// Exact byte comparison of two texts.
bool SameText(const CString& a, const CString& b)
{
    // Lengths are compared first, so memcmp stays within both texts. Upper and lower case count as
    // different, and a zero byte inside a text does not end the comparison.
    const int n = a.GetLength();
    return n == b.GetLength() && std::memcmp(static_cast<LPCSTR>(a), static_cast<LPCSTR>(b), size_t(n)) == 0;
}

const RECT kScreenClip{0, 0, ScreenWidth, ScreenHeight};

} // namespace

// ---- Construction --------------------------------------------------------------------------

CUIControlTextEntry::CUIControlTextEntry(CUILayoutPanel* pPanel, const uint8_t* pRecord, BOOL bRevert)
    : CUIControl(pPanel, pRecord, FALSE), m_nFieldX(0), m_nFieldY(0), m_nSecondX(0), m_nSecondY(0),
      m_nMaxLength(0), m_nLetterCase(0), m_nInputMode(0), m_nRedrawCounter(0), m_bEditing(FALSE), m_nCaret(-1),
      m_nFirstVisible(0), m_nHistoryPosition(1), m_nHistorySize(1), m_bRevert(bRevert), m_bEndOnEnter(1)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    // Without a record the field keeps the zeros of the initializer list and has no pictures and
    // no font; the drawing and measuring code copes with both.
    if (pRecord == nullptr)
        return;

    m_nFieldX = platform::ReadLE16(pRecord + kOffFieldX);
    m_nFieldY = platform::ReadLE16(pRecord + kOffFieldY);
    m_nSecondX = platform::ReadLE16(pRecord + kOffSecondX);
    m_nSecondY = platform::ReadLE16(pRecord + kOffSecondY);
    m_nMaxLength = platform::ReadLE16(pRecord + kOffMaxLength);
    m_nLetterCase = platform::ReadLE16s(pRecord + kOffLetterCase);
    m_nInputMode = platform::ReadLE16s(pRecord + kOffInputMode);

    // The initial text: up to its terminating zero, never past its 32 bytes.
    const char* pText = reinterpret_cast<const char*>(pRecord + kOffText);
    m_sText = CString(pText, int(strnlen(pText, kInitialTextSize)));

    BindMosaic(m_mosBackground, CResourceName::FromField(pRecord + kOffBackground));
    BindMosaic(m_mosEditing, CResourceName::FromField(pRecord + kOffEditing));
    BindMosaic(m_mosIdle, CResourceName::FromField(pRecord + kOffIdle));
    BindCells(m_caret, CResourceName::FromField(pRecord + kOffCaret));
    BindCells(m_font, CResourceName::FromField(pRecord + kOffFont));
    // The sequence and frame belong to the caret image, not to the shared resource, so they are
    // set even if the name could not be bound.
    m_caret.SetSequence(platform::ReadLE16(pRecord + kOffCaretSequence));
    m_caret.SetFrame(platform::ReadLE16s(pRecord + kOffCaretFrame));
    m_font.SetColors(kFontColor, kFontBackColor);

    // The panel redraws its background under the field whenever the field is
    // drawn on its own.
    m_bBackgroundRedraw = 1;
}

CUIControlTextEntry::~CUIControlTextEntry() = default;

// ---- Helpers ------------------------------------------------------------------------------------

CEngineScreen* CUIControlTextEntry::GetScreen() const
{
    // The owner of the panel's manager is preferred to the current screen. The result can be null,
    // which the callers test.
    if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr && m_pPanel->m_pManager->m_pOwner != nullptr)
        return m_pPanel->m_pManager->m_pOwner;
    return g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
}

void CUIControlTextEntry::GetPictureSize(CMosaicImage& image, int32_t& nWidth, int32_t& nHeight)
{
    nWidth = 0;
    nHeight = 0;
    // A field without its picture measures 0 x 0 instead of stopping the
    // program in the mosaic's size query.
    if (image.GetResource() != nullptr)
        image.GetSize(nWidth, nHeight);
}

void CUIControlTextEntry::GetFieldSize(int32_t& nWidth, int32_t& nHeight)
{
    // The mouse tests use the picture that is showing, so the clickable area can change size when
    // editing starts or ends.
    GetPictureSize(m_bEditing ? m_mosEditing : m_mosIdle, nWidth, nHeight);
}

BOOL CUIControlTextEntry::DemandFont()
{
    // After TRUE the caller must call ReleaseFont on every way out, early returns included. After
    // FALSE there is nothing to release.
    return DemandCellResource(m_font);
}

void CUIControlTextEntry::ReleaseFont()
{
    ReleaseCellResource(m_font);
}

int32_t CUIControlTextEntry::CharWidth(unsigned char c)
{
    const char ch = static_cast<char>(c);
    // The caller must hold the font demanded. A negative width counts as 0, so a missing glyph
    // cannot make the running sums in ScrollToCaret or the click search go backwards.
    const int32_t nWidth = m_font.GetStringWidth(CString(&ch, 1), TRUE);
    return nWidth > 0 ? nWidth : 0;
}

// A maximum of 0 leaves an empty field unable to take typed characters.
BOOL CUIControlTextEntry::HasRoom() const { return m_sText.GetLength() != int(m_nMaxLength); }

void CUIControlTextEntry::InsertCharacter(char c)
{
    CSingleLock lock(&m_lock, TRUE);
    // The caret splits the text: "abcd" with the caret at 2 and 'X' typed becomes "abXcd" with the
    // caret at 3. The caret must not be negative, which OnKeyDown checks before it gets here.
    m_sText = m_sText.Left(m_nCaret) + CString(c) + m_sText.Mid(m_nCaret);
    ++m_nCaret;
    ScrollToCaret();
}

void CUIControlTextEntry::Leave()
{
    // While a control holds the capture, editing ends through the manager so that the capture is
    // given up too. The direct call below is the counterpart of the direct SetFocus in
    // OnLButtonDown.
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    CUIControl* pHolder = pManager != nullptr ? pManager->GetCaptureControl() : nullptr;
    if (pHolder != nullptr) {
        pManager->EndCapture();
    } else if (m_bEditing) {
        // A field that was given the focus without a manager ends by itself.
        KillFocus();
    }
}

char CUIControlTextEntry::MapKeyToCharacter(uint16_t nKey, BOOL bShift)
{
    // The key code less the first code of its row is the table index: 0x32 gives 2, so '2', or '@'
    // with Shift. The numeric pad shares both tables.
    if (nKey >= 0x30 && nKey <= 0x39)
        return bShift ? kDigitShifted[nKey - 0x30] : kDigitPlain[nKey - 0x30];
    if (nKey >= 0x60 && nKey <= 0x69)
        return bShift ? kDigitShifted[nKey - 0x60] : kDigitPlain[nKey - 0x60];
    // The pad's operator keys give the same character with and without Shift.
    switch (nKey) {
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    default: break;
    }
    // The punctuation table compares the key's low byte; its closing entry
    // of key 0 never inserts anything.
    const uint8_t nLow = static_cast<uint8_t>(nKey & 0xFF);
    for (const PunctuationKey& p : kPunctuation) {
        if (p.key == 0)
            break;
        if (p.key == nLow)
            return bShift ? p.shifted : p.plain;
    }
    // Zero means that the key has no character; OnKeyDown then inserts nothing.
    return 0;
}

// ---- Editing start and end ---------------------------------------------------------------

void CUIControlTextEntry::SetFocus()
{
    {
        // The inner block releases the lock before Invalidate and before the screen is told, so
        // the screen's code does not run under it.
        CSingleLock lock(&m_lock, TRUE);
        m_bEditing = TRUE;
        // Kept for Escape, and for a click outside the field when m_bRevert is set.
        m_sSavedText = m_sText;
        m_nCaret = m_sText.GetLength();
        // ScrollToCaret only moves the view to the right, so it starts from 0 and drops just
        // enough characters to show the end of the text.
        m_nFirstVisible = 0;
        ScrollToCaret();
    }
    Invalidate();
    // The cast through int32_t keeps the sign of the mode: -1 arrives as 0xFFFFFFFF.
    if (CEngineScreen* pScreen = GetScreen())
        pScreen->OnTextInputBegin(static_cast<DWORD>(static_cast<int32_t>(m_nInputMode)));
}

void CUIControlTextEntry::KillFocus()
{
    if (CEngineScreen* pScreen = GetScreen())
        pScreen->OnTextInputEnd();
    {
        CSingleLock lock(&m_lock, TRUE);
        m_bEditing = FALSE;
        // A caret of -1 marks the field as not editing, and resetting the first visible character
        // shows the text from its start again. The text itself stays as edited.
        m_nCaret = -1;
        m_nFirstVisible = 0;
    }
    Invalidate();
}

// ---- Mouse ---------------------------------------------------------------------------------------

void CUIControlTextEntry::OnLButtonDown(int32_t x, int32_t y)
{
    if (!m_bActive)
        return;
    // Turns the panel-relative point into one relative to the field picture: x 130 with the
    // control at 100 and the field at 10 gives 20.
    int32_t px = x - m_nX - m_nFieldX;
    const int32_t py = y - m_nY - m_nFieldY;
    int32_t nWidth = 0, nHeight = 0;
    GetFieldSize(nWidth, nHeight);
    const bool bInside = px >= 0 && px < nWidth && py >= 0 && py < nHeight;

    if (bInside) {
        // The first click only starts editing; a click places the caret only when the field is
        // already being edited.
        if (!m_bEditing) {
            CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
            if (pManager != nullptr)
                pManager->SetCapture(this, CUIManager::CaptureKeyboard);
            else
                SetFocus();
            return;
        }
        {
            CSingleLock lock(&m_lock, TRUE);
            // The caret goes before the character under the point, or to the
            // end of the text.
            int32_t i = m_nFirstVisible;
            const int32_t nLength = m_sText.GetLength();
            if (DemandFont()) {
                LPCSTR pText = m_sText;
                // Each width is taken off the distance until it turns negative. With characters 8
                // pixels wide, 20 goes to 12, 4 and -4, so the caret lands before the third
                // visible character.
                while (i < nLength) {
                    px -= CharWidth(static_cast<unsigned char>(pText[i]));
                    if (px < 0)
                        break;
                    ++i;
                }
                ReleaseFont();
            } else {
                // Without the font no widths are known, so the caret goes to the end.
                i = nLength;
            }
            m_nCaret = i;
        }
        Invalidate();
        return;
    }

    if (m_bEditing) {
        // The saved text has to be back before Leave ends the editing, and the lock is released
        // again before Leave is called.
        if (m_bRevert) {
            CSingleLock lock(&m_lock, TRUE);
            m_sText = m_sSavedText;
        }
        Leave();
    }
}

void CUIControlTextEntry::OnRButtonDown(int32_t x, int32_t y)
{
    if (!m_bActive)
        return;
    const int32_t px = x - m_nX - m_nFieldX;
    const int32_t py = y - m_nY - m_nFieldY;
    int32_t nWidth = 0, nHeight = 0;
    GetFieldSize(nWidth, nHeight);
    // A right click inside the field is ignored and leaves the caret alone; outside it ends
    // editing just as the left button does.
    if (px >= 0 && px < nWidth && py >= 0 && py < nHeight)
        return;
    if (m_bEditing) {
        if (m_bRevert) {
            CSingleLock lock(&m_lock, TRUE);
            m_sText = m_sSavedText;
        }
        Leave();
    }
}

// ---- Keys ----------------------------------------------------------------------------------------

void CUIControlTextEntry::OnKeyDown(uint16_t nKey)
{
    // Keys reach the field only while it edits; one that arrives otherwise
    // (caret -1) would index the text before its start.
    if (!m_bEditing || m_nCaret < 0)
        return;
    // Without a screen all modifier keys count as released.
    CEngineScreen* pScreen = GetScreen();
    const BOOL bAlt = pScreen != nullptr && pScreen->GetAltKey();
    const BOOL bCtrl = pScreen != nullptr && pScreen->GetCtrlKey();
    const BOOL bShift = pScreen != nullptr && pScreen->GetShiftKey();
    const BOOL bToggle = pScreen != nullptr && pScreen->GetToggleKey();

    if (bAlt)
        return;
    // Ctrl combinations are handled completely here. Falling through to the switch would let Ctrl
    // with a letter type that letter.
    if (bCtrl) {
        if (bShift)
            return;
        if (nKey == KeyC || nKey == KeyInsert)
            CopyToClipboard();
        else if (nKey == KeyV)
            PasteFromClipboard();
        else
            return;
        Invalidate();
        return;
    }

    bool bRedraw = true;
    // The switch runs under the lock, so Enter and leaving are only noted there and acted on after
    // the lock is released.
    bool bEntered = false;
    bool bLeave = false;
    CString sEntered;
    {
        CSingleLock lock(&m_lock, TRUE);
        const int32_t nLength = m_sText.GetLength();
        switch (nKey) {
        case KeyBackspace:
            if (m_nCaret == 0) {
                bRedraw = false;
                break;
            }
            // The caret steps back first and then marks the character to delete: "abc" with the
            // caret at 3 becomes "ab" with the caret at 2. The view follows when the caret passes
            // its left edge.
            --m_nCaret;
            if (m_nCaret < m_nFirstVisible)
                m_nFirstVisible = m_nCaret;
            m_sText.Delete(m_nCaret, 1);
            break;
        case KeyEnter:
            m_nHistoryPosition = 1;
            // Entering the newest history line again does not store it twice.
            if (!SameText(m_sText, m_sHistory[0])) {
                // Runs from the oldest entry down so that each line is copied before it is
                // overwritten: with a size of 4 it copies 2 to 3, 1 to 2 and 0 to 1. The inner
                // test keeps a larger size within the array.
                for (int k = int(m_nHistorySize) - 1; k >= 1; --k) {
                    if (k < kHistoryLines)
                        m_sHistory[k] = m_sHistory[k - 1];
                }
                m_sHistory[0] = m_sText;
            }
            // A copy is passed on because OnTextEntered runs after the lock has been released.
            sEntered = m_sText;
            bEntered = true;
            bLeave = m_bEndOnEnter != 0;
            break;
        case KeyEscape:
            m_sText = m_sSavedText;
            m_nHistoryPosition = 1;
            bLeave = true;
            break;
        case KeySpace:
            // A field without letters refuses the space as well.
            if (m_nInputMode != InputNoLetters && HasRoom())
                InsertCharacter(' ');
            else
                bRedraw = false;
            break;
        case KeyEnd:
            m_nCaret = nLength;
            ScrollToCaret();
            break;
        case KeyHome:
            m_nFirstVisible = 0;
            m_nCaret = 0;
            break;
        case KeyLeft:
            if (m_nCaret == 0) {
                bRedraw = false;
                break;
            }
            --m_nCaret;
            if (m_nCaret < m_nFirstVisible)
                m_nFirstVisible = m_nCaret;
            break;
        case KeyUp:
            // The position is the index of the next older line. With a size of 5 and position 1,
            // Up shows entry 1 and moves to 2. An empty entry ends the walk.
            if (m_nHistoryPosition != m_nHistorySize && m_nHistoryPosition < kHistoryLines &&
                !m_sHistory[m_nHistoryPosition].IsEmpty()) {
                m_sText = m_sHistory[m_nHistoryPosition];
                ++m_nHistoryPosition;
                m_nCaret = m_sText.GetLength();
                ScrollToCaret();
            } else {
                bRedraw = false;
            }
            break;
        case KeyRight:
            if (m_nCaret >= nLength) {
                bRedraw = false;
                break;
            }
            ++m_nCaret;
            ScrollToCaret();
            break;
        case KeyDown:
            // The line before the one on show has index position - 2: from position 2, Down shows
            // entry 0 and moves back to 1. At position 1 there is nothing newer.
            if (m_nHistoryPosition >= 2 && m_nHistoryPosition - 2 < kHistoryLines &&
                !m_sHistory[m_nHistoryPosition - 2].IsEmpty()) {
                m_sText = m_sHistory[m_nHistoryPosition - 2];
                --m_nHistoryPosition;
                m_nCaret = m_sText.GetLength();
                ScrollToCaret();
            } else {
                bRedraw = false;
            }
            break;
        case KeyInsert:
            // Shift+Insert pastes; Ctrl+Insert was already handled as a copy above.
            if (bShift)
                PasteFromClipboard();
            break;
        case KeyDelete:
            if (m_nCaret >= nLength) {
                bRedraw = false;
                break;
            }
            // The caret stays where it is, as the following characters move up to it.
            m_sText.Delete(m_nCaret, 1);
            break;
        default:
            // Letter keys have the codes of the capital letters, 0x41 to 0x5A.
            if (nKey >= 0x41 && nKey <= 0x5A) {
                if (!HasRoom()) {
                    bRedraw = false;
                    break;
                }
                if (m_nInputMode == InputNoLetters)
                    break;
                bool bLower;
                // Shift and the toggle key cancel each other: both or neither give a small letter,
                // just one of them a capital. The fixed letter cases ignore both keys.
                if (m_nLetterCase == CaseAsTyped)
                    bLower = (bShift != 0) == (bToggle != 0);
                else
                    bLower = m_nLetterCase == CaseLower;
                // Small letters lie 32 above the key code: 0x41 becomes 0x61, 'a'.
                const char c = static_cast<char>(bLower ? nKey + ('a' - 'A') : nKey);
                InsertCharacter(c);
                break;
            }
            // Digits and punctuation do not depend on the input mode, so they are also accepted
            // where letters are not.
            if (const char c = MapKeyToCharacter(nKey, bShift)) {
                if (!HasRoom()) {
                    bRedraw = false;
                    break;
                }
                InsertCharacter(c);
            }
            break;
        }
    }

    // The hook runs while the field is still editing and comes before Leave. When m_bEndOnEnter is
    // 0, editing goes on after it.
    if (bEntered)
        OnTextEntered(sEntered);
    if (bLeave)
        Leave();
    if (bRedraw)
        Invalidate();
}

void CUIControlTextEntry::ScrollToCaret()
{
    CSingleLock lock(&m_lock, TRUE);
    int32_t nWidth = 0, nHeight = 0;
    // The editing picture sets the width even if the idle one is showing, since the view only has
    // to follow a caret while editing.
    GetPictureSize(m_mosEditing, nWidth, nHeight);
    int32_t nRoom = nWidth - 2;
    if (!DemandFont())
        return;
    LPCSTR pText = m_sText;
    const int32_t nLength = m_sText.GetLength();
    // Adds up the characters from the first visible one to the caret. With a picture 32 wide there
    // is room for 30: three characters of 10 leave 0, so the first is dropped and 10 is free
    // again. With a caret of -1 nothing moves.
    for (int32_t i = m_nFirstVisible; i < nLength && i < m_nCaret; ++i) {
        nRoom -= CharWidth(static_cast<unsigned char>(pText[i]));
        // Drop characters from the left until the caret fits, but never past
        // the character just measured: a field narrower than 3 pixels (or one
        // without its picture) would otherwise walk off the text's end.
        while (nRoom < 1 && m_nFirstVisible <= i) {
            nRoom += CharWidth(static_cast<unsigned char>(pText[m_nFirstVisible]));
            ++m_nFirstVisible;
        }
    }
    ReleaseFont();
}

// ---- Clipboard ------------------------------------------------------------------------------

void CUIControlTextEntry::CopyToClipboard()
{
    if (!OpenClipboard(nullptr))
        return;
    CString sText;
    {
        // The text is copied under the lock, so the clipboard calls below work on a text that
        // cannot change.
        CSingleLock lock(&m_lock, TRUE);
        sText = m_sText;
    }
    const int nLength = sText.GetLength();
    // The clipboard takes movable memory, and CF_TEXT ends with a zero, hence the extra byte.
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, SIZE_T(nLength) + 1);
    if (hBlock != nullptr) {
        if (void* pMemory = GlobalLock(hBlock)) {
            std::memcpy(pMemory, static_cast<LPCSTR>(sText), size_t(nLength) + 1);
            GlobalUnlock(hBlock);
            // On success the block belongs to the system and must not be freed; after a failure it
            // is still ours.
            if (SetClipboardData(CF_TEXT, hBlock) == nullptr)
                GlobalFree(hBlock);
        } else {
            GlobalFree(hBlock);
        }
    }
    CloseClipboard();
}

void CUIControlTextEntry::PasteFromClipboard()
{
    if (!OpenClipboard(nullptr))
        return;
    // The block stays the property of the clipboard: it is locked for reading and unlocked again,
    // but not freed.
    HANDLE hData = GetClipboardData(CF_TEXT);
    if (hData != nullptr) {
        if (const char* pData = static_cast<const char*>(GlobalLock(hData))) {
            // Up to the terminating zero, never past the block's end.
            const size_t nSize = GlobalSize(hData);
            const int nLength = int(strnlen(pData, nSize));
            CSingleLock lock(&m_lock, TRUE);
            // A field that is not editing has a caret of -1; the text is then put in at the start.
            const int32_t nCaret = m_nCaret < 0 ? 0 : m_nCaret;
            m_sText = m_sText.Left(nCaret) + CString(pData, nLength) + m_sText.Mid(nCaret);
            GlobalUnlock(hData);
        }
    }
    CloseClipboard();
}

// ---- Text ----------------------------------------------------------------------------------------

void CUIControlTextEntry::OnTextEntered(CString) {}

CString CUIControlTextEntry::GetText()
{
    // The copy is made under the lock, so the caller can use the result without it.
    CSingleLock lock(&m_lock, TRUE);
    return m_sText;
}

void CUIControlTextEntry::SetText(const CString& sText)
{
    {
        CSingleLock lock(&m_lock, TRUE);
        // The same text again changes nothing: caret and view stay in place and no redraw is asked
        // for.
        if (SameText(sText, m_sText))
            return;
        m_sText = sText;
        // An idle field keeps its caret of -1, which also makes the ScrollToCaret call below leave
        // the view at 0.
        if (m_bEditing)
            m_nCaret = m_sText.GetLength();
        m_nFirstVisible = 0;
        ScrollToCaret();
    }
    Invalidate();
}

// ---- History in the settings file ------------------------------------------------------

void CUIControlTextEntry::LoadHistory(LPCSTR szSection)
{
    if (g_pDravek == nullptr)
        return;
    const CString sIni = g_pDravek->GetIniFileName();
    char szKey[] = "String0";
    CSingleLock lock(&m_lock, TRUE);
    for (int i = 0; i < kHistoryLines; ++i) {
        // Replaces the digit before the terminating zero, giving String0, String1 and so on. With
        // one digit the scheme allows at most ten lines.
        szKey[sizeof(szKey) - 2] = static_cast<char>('0' + i);
        char szLine[128] = {};
        // A missing key gives an empty line, at which Up and Down stop. A line longer than 127
        // characters is cut to fit the buffer.
        GetPrivateProfileStringA(szSection, szKey, "", szLine, sizeof(szLine), sIni);
        m_sHistory[i] = szLine;
    }
}

void CUIControlTextEntry::SaveHistory(LPCSTR szSection)
{
    if (g_pDravek == nullptr)
        return;
    const CString sIni = g_pDravek->GetIniFileName();
    char szKey[] = "String0";
    CSingleLock lock(&m_lock, TRUE);
    for (int i = 0; i < kHistoryLines; ++i) {
        szKey[sizeof(szKey) - 2] = static_cast<char>('0' + i);
        // Unused history lines are written as empty values, so they replace older ones and load as
        // empty again.
        WritePrivateProfileStringA(szSection, szKey, m_sHistory[i], sIni);
    }
}

// ---- Drawing -------------------------------------------------------------------------------------

void CUIControlTextEntry::Invalidate()
{
    // Two makes the next two Render calls draw the field. A field that is switched off and not
    // drawn while inactive gets no request.
    if (m_bActive || m_bInactiveRender)
        m_nRedrawCounter.store(2);
}

BOOL CUIControlTextEntry::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedrawCounter.load() > 0;
}

void CUIControlTextEntry::Render(BOOL bForce)
{
    if (!m_bActive && !m_bInactiveRender)
        return;
    int16_t nCounter = m_nRedrawCounter.load();
    if (nCounter == 0 && !bForce)
        return;
    // Counts down without going below 0, even for a forced draw. If Invalidate stores 2 in
    // between, the exchange fails and starts over from the new value. Counting before drawing
    // means a request made during the drawing is kept for the next pass.
    while (nCounter > 0 && !m_nRedrawCounter.compare_exchange_weak(nCounter, int16_t(nCounter - 1))) {
    }

    const int32_t nPanelX = m_pPanel != nullptr ? m_pPanel->m_nX : 0;
    const int32_t nPanelY = m_pPanel != nullptr ? m_pPanel->m_nY : 0;
    const int32_t nOriginX = nPanelX + m_nX;
    const int32_t nOriginY = nPanelY + m_nY;

    // The order matters: background, then field picture, then text and caret, each over the one
    // before.
    if (m_mosBackground.GetResource() != nullptr) {
        const RECT rSource{0, 0, GetWidth(), GetHeight()};
        m_mosBackground.RenderToSurface(0, nOriginX, nOriginY, rSource, kScreenClip, 0, FALSE);
    }

    // Held until the end, so that picture, text, first visible character and caret belong to the
    // same state.
    CSingleLock lock(&m_lock, TRUE);
    const int32_t nFieldX = nOriginX + m_nFieldX;
    const int32_t nFieldY = nOriginY + m_nFieldY;
    CMosaicImage& picture = m_bEditing ? m_mosEditing : m_mosIdle;
    int32_t nWidth = 0, nHeight = 0;
    GetPictureSize(picture, nWidth, nHeight);
    if (picture.GetResource() != nullptr) {
        const RECT rSource{0, 0, nWidth, nHeight};
        picture.RenderToSurface(0, nFieldX, nFieldY, rSource, kScreenClip, 0, FALSE);
    }

    if (!DemandFont())
        return;
    const int32_t nAscent = m_font.GetLineHeight(TRUE);

    // The text box, inside the field picture's frame.
    const int32_t nBoxWidth = nWidth - 3;
    const int32_t nBoxHeight = nHeight - 3;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    // A field without a picture measures 0 by 0 and so has a box of -3; it leaves here, before a
    // surface is locked.
    if (nBoxWidth <= 0 || nBoxHeight <= 0 || pMode == nullptr) {
        ReleaseFont();
        return;
    }
    RECT rBox{nFieldX + 1, nFieldY + 1, nFieldX + 1 + nBoxWidth, nFieldY + 1 + nBoxHeight};
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    // Only the box is locked, so from here on the coordinates count from its top left corner, as
    // rClip does.
    if (!pMode->LockSurface(0, &desc, &rBox)) {
        ReleaseFont();
        return;
    }
    DK_ASSERT(desc.lpSurface != nullptr);
    const RECT rClip{0, 0, nBoxWidth, nBoxHeight};
    // Centres the text by halves: a box 17 high and a baseline of 9 give 8 - 4 = 4.
    const int32_t y = (nBoxHeight >> 1) - (m_font.GetBaseline(TRUE) >> 1);

    const int32_t nFirst = m_nFirstVisible;
    m_font.DrawText(m_sText.Mid(nFirst), desc.lpSurface, desc.lPitch, 0, y + nAscent, rClip, 0, -1, TRUE);

    if (m_bEditing && m_nCaret != -1) {
        // A caret left of the first visible character is drawn at the left edge. Otherwise the
        // width of the visible text before it gives its x.
        const int32_t nCount = m_nCaret > nFirst ? m_nCaret - nFirst : 0;
        int32_t w = m_font.GetStringWidth(m_sText.Mid(nFirst, nCount), TRUE);
        if (w < 0)
            w = 0;
        CBamResource* pCaret = m_caret.GetResourceObject();
        if (pCaret != nullptr) {
            if (pCaret->Demand() != nullptr) {
                POINT ptCenter{0, 0};
                m_caret.GetFrameCenter(ptCenter, TRUE);
                m_caret.PreparePalette(0);
                // Clipped to the box: a caret at the field's right edge never
                // reaches past the locked rectangle.
                m_caret.RenderToBufferAt(desc.lpSurface, desc.lPitch, w + ptCenter.x, y + ptCenter.y, rClip, TRUE,
                                         0, -1);
            }
            pCaret->Release();
        }
    }

    ReleaseFont();
    // Nothing returns between the successful lock and this line; a new early exit would have to
    // release the font and unlock the surface itself.
    pMode->UnlockSurface(0, desc.lpSurface);
}
