/*
 * Reads the save folders into a list of slots and shows a scrolling window of that list in the
 * controls of a menu screen. ScanSaveFolders drops the old slots and builds one per folder from
 * its game file and bitmaps, whose buffers belong to the slot. The scroll methods change only the
 * top index, so UpdateSlots has to run after a scan or a move to bring texts, buttons and scroll
 * bar in line. Slot indexes count from the start of the list, rows from the top slot.
 */
#include "menuscreens/CSaveGameSlot.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "screen/CGameScreen.h"
#include "ui/DkUIControls.h"
#include "video/DkVidBitmap.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The files of a save folder that the list reads.
constexpr const char* kSlotGameFile = "VESHARN.GAM";
constexpr const char* kSlotScreenshotFile = "VESHARN.BMP";
constexpr const char* kSlotPortraitFiles[CSaveGameSlot::kPortraitCount] = {
    "PORTRT0.BMP", "PORTRT1.BMP", "PORTRT2.BMP", "PORTRT3.BMP", "PORTRT4.BMP", "PORTRT5.BMP",
};
// The picture a save without its own screenshot shows.
constexpr const char* kSlotDefaultScreenshot = "VESHARN";
// A folder of this exact name is never listed.
constexpr const char* kSlotHiddenFolder = "default";

// Whether n bytes at the offset lie inside a buffer of nSize bytes (the sum
// taken in 64 bits, so a large offset never wraps).
bool FieldInside(uint64_t nOffset, uint64_t n, uint32_t nSize)
{
    // The end may touch the buffer's end: with 100 bytes, 4 bytes at offset 96 fit and 4 bytes at
    // 97 do not.
    return nOffset + n <= nSize;
}

// Releases through the resource manager while the application object exists, otherwise directly. A
// resource without data is left alone, so this can also follow a load that attached no buffer.
void FreeSlotData(CResource& cResource)
{
    if (cResource.m_pData == nullptr)
        return;
    if (g_pDravek != nullptr) {
        g_pDravek->m_dimm.FreeData(&cResource);
    } else {
        delete[] cResource.m_pData;
        cResource.m_pData = nullptr;
    }
    cResource.m_flags &= ~CResource::FlagResident;
}

// Reads the file into the bitmap object; on failure it holds no data.
void ReadSlotPicture(CBmpResource& cPicture, uint32_t& nBytes, const CString& sPath)
{
    // Set before the test below, because without the application object no load is tried and
    // nothing else would set the count.
    nBytes = 0;
    if (g_pDravek == nullptr || !g_pDravek->m_dimm.LoadFromFile(&cPicture, sPath, &nBytes))
        FreeSlotData(cPicture);
}

} // namespace

// ---- CSaveGameSlot ----------------------------------------------------------------------

CSaveGameSlot::CSaveGameSlot() : timePlayed(0), screenshotBytes(0), portraitBytes{}
{
}

CSaveGameSlot::~CSaveGameSlot()
{
    FreePictures();
}

// Cuts a leading "digits-" from the folder name and reports the digits as the save's number.
// "12-Camp" gives "Camp" and 12; "Camp" and the all-digit "12" come back whole with -1; "-Camp"
// gives "Camp" with -1.
CString CSaveGameSlot::GetDisplayName(const CString& sFolderName, int32_t& nNumber)
{
    nNumber = -1;
    const char* szName = static_cast<LPCSTR>(sFolderName);
    const size_t nDigits = std::strspn(szName, "0123456789");
    if (szName[nDigits] != '-')
        return sFolderName;
    // A run of digits longer than kMaxNumberDigits yields no number, yet the prefix is still cut
    // from the name.
    if (nDigits > 0 && nDigits <= static_cast<size_t>(kMaxNumberDigits)) {
        int32_t nValue = 0;
        for (size_t i = 0; i < nDigits; ++i)
            nValue = nValue * 10 + (szName[i] - '0');
        nNumber = nValue;
    }
    return CString(szName + nDigits + 1);
}

// Answers the number as written, leading zeros included: "007-Camp" gives "007". Unlike
// GetDisplayName it sets no limit on the digits; a name without the prefix gives an empty text.
CString CSaveGameSlot::GetNumberText(const CString& sFolderName)
{
    const char* szName = static_cast<LPCSTR>(sFolderName);
    const size_t nDigits = std::strspn(szName, "0123456789");
    if (nDigits == 0 || szName[nDigits] != '-')
        return CString();
    return sFolderName.Left(static_cast<int>(nDigits));
}

// Takes the time played and the area name from a loaded game file. Both results are reset first,
// so a FALSE answer leaves 0 and a default name, which is why ReadSlot can ignore the answer.
BOOL CSaveGameSlot::ReadGameFile(const BYTE* pData, uint32_t nSize, uint32_t& nTimePlayed, CResourceName& cAreaName)
{
    nTimePlayed = 0;
    cAreaName = CResourceName();
    if (pData == nullptr || !FieldInside(kGameTimeAt, 4, nSize) || !FieldInside(kPartyOffsetAt, 4, nSize)
        || !FieldInside(kAreaNameAt, 8, nSize))
        return FALSE;
    // This offset comes from the file itself, so the place it leads to needs its own check. Adding
    // in 64 bits keeps an offset near 0xFFFFFFFF from wrapping round to a small one that would
    // pass.
    const uint64_t nJoinAt = uint64_t(platform::ReadLE32(pData + kPartyOffsetAt)) + kJoinTimeInRecord;
    if (!FieldInside(nJoinAt, 4, nSize))
        return FALSE;
    // The game time is stored in units of 15 ticks; the product wraps in 32
    // bits as the clock's own arithmetic does.
    const uint32_t nTime = platform::ReadLE32(pData + kGameTimeAt) * kTicksPerGameTimeUnit;
    const uint32_t nJoined = platform::ReadLE32(pData + nJoinAt);
    // A stored time of 100 is 1500 ticks; with a join time of 600 that leaves 900. A join time
    // later than the clock gives 0, as the unsigned difference would wrap to a huge value.
    nTimePlayed = nTime > nJoined ? nTime - nJoined : 0;
    cAreaName.SetFromField(pData + kAreaNameAt);
    return TRUE;
}

// Maps a picture number to its bitmap and byte count: -1 is the screenshot, 0 up to kPortraitCount
// - 1 the portraits. Other numbers set both results to null, so callers test the bitmap before
// they use the count.
CBmpResource* CSaveGameSlot::Picture(int32_t nPicture, uint32_t*& pnBytes)
{
    if (nPicture == -1) {
        pnBytes = &screenshotBytes;
        return &screenshot;
    }
    if (nPicture < 0 || nPicture >= kPortraitCount) {
        pnBytes = nullptr;
        return nullptr;
    }
    pnBytes = &portraitBytes[nPicture];
    return &portraits[nPicture];
}

void CSaveGameSlot::FreePictures()
{
    FreeScreenshot();
    for (int32_t k = 0; k < kPortraitCount; ++k) {
        FreeSlotData(portraits[k]);
        portraitBytes[k] = 0;
    }
}

void CSaveGameSlot::FreeScreenshot()
{
    FreeSlotData(screenshot);
    screenshotBytes = 0;
}

BOOL CSaveGameSlot::HasPicture(int32_t nPicture) const
{
    uint32_t* pnBytes = nullptr;
    // Picture hands out writable pointers and so is not const; the cast is sound here because the
    // result is only read.
    const CBmpResource* pPicture = const_cast<CSaveGameSlot*>(this)->Picture(nPicture, pnBytes);
    return pPicture != nullptr && pPicture->m_pData != nullptr;
}

// The buffer's size is handed to the bitmap reader only for the draw: the
// resource manager counts a buffer by its size when it frees it, and these
// were never counted.
BOOL CSaveGameSlot::DrawPicture(int32_t nPicture, int32_t x, int32_t y, const RECT& rClip)
{
    uint32_t* pnBytes = nullptr;
    CBmpResource* pPicture = Picture(nPicture, pnBytes);
    if (pPicture == nullptr || pPicture->m_pData == nullptr)
        return FALSE;
    pPicture->m_size = *pnBytes;
    BOOL bDrawn = FALSE;
    if (pPicture->ParseOwnData()) {
        CBitmapImage cImage;
        cImage.SetResource(pPicture);
        bDrawn = cImage.RenderToSurface(0, x, y, rClip, 0, TRUE);
        // Detached before the parsed state is cleared, so the image does not keep pointing at a
        // resource that is being reset.
        cImage.SetResource(nullptr);
    }
    // Reached after a failed parse as well, so the size is back at 0 before FreeSlotData can see
    // this bitmap.
    pPicture->ClearParsed();
    pPicture->m_size = 0;
    return bDrawn;
}

// ---- CSaveGameSlotList ------------------------------------------------------------------

CSaveGameSlotList::CSaveGameSlotList(BOOL bEmptySlot, DWORD dwEmptySlotName)
    : m_bEmptySlot(bEmptySlot), m_dwEmptySlotName(dwEmptySlotName)
{
}

CSaveGameSlotList::~CSaveGameSlotList()
{
    FreeSlots();
}

// The list owns its slots, so pointers obtained from GetSlot are dead after this. The top index
// and the highest number are kept; ScanSaveFolders resets or clamps them itself.
void CSaveGameSlotList::FreeSlots()
{
    for (int i = 0; i < m_slots.GetSize(); ++i)
        delete static_cast<CSaveGameSlot*>(m_slots[i]);
    m_slots.RemoveAll();
    m_slotCount = 0;
}

// The slots go even without a manager; only the end of the keyboard capture depends on it.
void CSaveGameSlotList::ClearSlots(CUIManager* pManager)
{
    FreeSlots();
    if (pManager == nullptr)
        return;
    pManager->EndKeyboardCapture();
}

// Builds the slot for one folder; null means only that the slot could not be allocated. Unreadable
// files do not drop the folder: it stays listed with a time of 0 or without the picture concerned.
CSaveGameSlot* CSaveGameSlotList::ReadSlot(const CString& sRoot, const CString& sFolderName)
{
    CSaveGameSlot* pSlot = new (std::nothrow) CSaveGameSlot;
    if (pSlot == nullptr)
        return nullptr;
    pSlot->folderName = sFolderName;
    int32_t nNumber = -1;
    pSlot->displayName = CSaveGameSlot::GetDisplayName(sFolderName, nNumber);
    // Collects the highest number over a whole scan, which ScanSaveFolders starts at -1; that
    // value remains when no folder carries a number.
    if (nNumber > m_highestNumber)
        m_highestNumber = nNumber;

    // Root and folder name are joined as they are, so the root has to end in its own separator.
    const CString sFolder = sRoot + sFolderName + "\\";
    CGamResource cGame;
    uint32_t nBytes = 0;
    if (g_pDravek != nullptr && g_pDravek->m_dimm.LoadFromFile(&cGame, sFolder + kSlotGameFile, &nBytes))
        CSaveGameSlot::ReadGameFile(cGame.m_pData, nBytes, pSlot->timePlayed, pSlot->areaName);
    FreeSlotData(cGame);

    ReadSlotPicture(pSlot->screenshot, pSlot->screenshotBytes, sFolder + kSlotScreenshotFile);
    for (int32_t k = 0; k < CSaveGameSlot::kPortraitCount; ++k)
        ReadSlotPicture(pSlot->portraits[k], pSlot->portraitBytes[k], sFolder + kSlotPortraitFiles[k]);
    return pSlot;
}

// Rebuilds the whole list. Without a game it returns early and leaves the old slots in place.
void CSaveGameSlotList::ScanSaveFolders()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CStringList* pNames = pGame->GetSaveFolderList();
    // Called here and after each folder, since every slot reads a game file and several bitmaps
    // and the music would otherwise go unserviced for the whole scan.
    ServiceFrameMusic();
    FreeSlots();
    m_highestNumber = -1;
    if (pNames != nullptr) {
        m_slots.SetSize(0);
        // The save root, not the current save's folder: the list reads every
        // save under it.
        const CString sRoot = pGame->GetSaveRootFolder();
        POSITION pos = pNames->GetHeadPosition();
        while (pos != nullptr) {
            const CString sName = pNames->GetNext(pos);
            if (std::strcmp(sName, kSlotHiddenFolder) == 0)
                continue;
            if (CSaveGameSlot* pSlot = ReadSlot(sRoot, sName))
                m_slots.Add(pSlot);
            ServiceFrameMusic();
        }
    }
    // Added after the folders, so the empty slot is the last entry, and it is there even when no
    // folder list was returned.
    if (m_bEmptySlot) {
        if (CSaveGameSlot* pEmpty = new (std::nothrow) CSaveGameSlot)
            m_slots.Add(pEmpty);
    }
    // The count has to be set before SetTopSlot, which derives its limit from it. The old top is
    // kept if it still fits, so a rescan after a deletion does not jump to the start.
    m_slotCount = m_slots.GetSize();
    SetTopSlot(m_topSlot);
    // The name list was handed over by GetSaveFolderList and is released here; a null list is
    // harmless to delete.
    delete pNames;
}

void CSaveGameSlotList::ScanAndShowLast()
{
    ScanSaveFolders();
    // Brings the end of the list into view: with kVisibleRows + 3 slots the top becomes 3, with
    // fewer slots than rows it is 0.
    m_topSlot = GetMaxTopSlot();
}

BOOL CSaveGameSlotList::IsSlotInList(int32_t nRow) const
{
    DK_ASSERT(nRow >= 0 && nRow < kVisibleRows);
    return m_topSlot + nRow < m_slotCount;
}

// Takes a list index, not a row, and answers null outside the list. UpdateSlots relies on this for
// rows below the last slot.
CSaveGameSlot* CSaveGameSlotList::GetSlot(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= m_slotCount || nIndex >= m_slots.GetSize())
        return nullptr;
    return static_cast<CSaveGameSlot*>(m_slots[nIndex]);
}

int32_t CSaveGameSlotList::GetMaxTopSlot() const
{
    return std::max<int32_t>(0, m_slotCount - kVisibleRows);
}

void CSaveGameSlotList::SetTopSlot(int32_t nTop)
{
    // The upper limit is applied first and 0 last, so a negative request ends at 0.
    m_topSlot = std::max<int32_t>(0, std::min(nTop, GetMaxTopSlot()));
}

// ---- Rows -----------------------------------------------------------------------------

CString CSaveGameSlotList::GetTimeText(uint32_t nTimePlayed)
{
    CString sText;
    if (CVtxGame* pGame = Game())
        pGame->m_clock.FormatTimeLong(nTimePlayed, kTimeTextRef, sText);
    return sText;
}

CString CSaveGameSlotList::GetAreaTitle(const CResourceName& cAreaName)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return CString();
    // The table holds a text reference for the area, not the title itself.
    const CString sCell = pGame->m_ruleTables.mapname.GetAtByName(CString("STRING"), cAreaName.GetString());
    // Only a plain decimal reference names a text; anything else (or a value
    // too long for a reference) shows no title.
    const char* szCell = static_cast<LPCSTR>(sCell);
    const size_t nDigits = std::strspn(szCell, "0123456789");
    // Ten digits are enough for the largest 32-bit value, 4294967295, and keep the conversion
    // below from overflowing. The range test after it still has to turn away ten-digit values such
    // as 4294967296.
    if (nDigits == 0 || szCell[nDigits] != '\0' || nDigits > 10)
        return CString();
    const unsigned long long nRef = std::strtoull(szCell, nullptr, 10);
    if (nRef > 0xFFFFFFFFull)
        return CString();
    return CGameScreen::FetchString(static_cast<DWORD>(nRef));
}

CString CSaveGameSlotList::FormatInformation(uint32_t nTimePlayed, const CResourceName& cAreaName)
{
    const CString sTime = GetTimeText(nTimePlayed);
    const CString sTitle = GetAreaTitle(cAreaName);
    char szText[kInformationBufferSize];
    // A text longer than the buffer is cut at its end, so the title loses characters before the
    // time does. A formatting error gives an empty text.
    if (std::snprintf(szText, sizeof szText, "%s   %s", static_cast<LPCSTR>(sTime), static_cast<LPCSTR>(sTitle)) < 0)
        szText[0] = '\0';
    return CString(szText);
}

// Copies the current window of the list into the controls of panel 0. Control ids are a base plus
// the row, so the layout has to number each family of controls in row order.
void CSaveGameSlotList::UpdateSlots(CGameScreen* pScreen)
{
    DK_ASSERT(pScreen != nullptr);
    CUILayoutPanel* pPanel = pScreen != nullptr ? pScreen->GetUIManager()->GetPanel(0) : nullptr;
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    auto* pScroller = dynamic_cast<CUIControlScroller*>(pPanel->GetControl(kScrollerId));
    DK_ASSERT(pScroller != nullptr);
    pScroller->UpdateKnob(static_cast<int16_t>(m_topSlot), static_cast<int16_t>(m_slotCount),
                          static_cast<int16_t>(kVisibleRows));

    for (int32_t r = 0; r < kVisibleRows; ++r) {
        const uint32_t nRow = static_cast<uint32_t>(r);
        CSaveGameSlot* pSlot = GetSlot(m_topSlot + r);
        auto* pAction = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kActionId + nRow));
        auto* pDelete = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kDeleteId + nRow));
        DK_ASSERT(pAction != nullptr && pDelete != nullptr);
        // The empty slot counts as a slot here, so its action button stays enabled; only rows past
        // the end of the list are disabled.
        pAction->SetEnabled(pSlot != nullptr);
        // Only a slot that holds a save can be deleted (the empty slot cannot).
        pDelete->SetEnabled(pSlot != nullptr && pSlot->HoldsSave());

        CUIControl* pPicture = pPanel->GetControl(kPictureId + nRow);
        DK_ASSERT(pPicture != nullptr);
        pPicture->Invalidate();
        for (uint32_t k = 0; k < static_cast<uint32_t>(CSaveGameSlot::kPortraitCount); ++k) {
            // Portrait ids run six to a row: portrait 3 of row 2 is kPortraitId + 15.
            CUIControl* pPortrait = pPanel->GetControl(kPortraitId + 6 * nRow + k);
            DK_ASSERT(pPortrait != nullptr);
            pPortrait->Invalidate();
        }

        if (pSlot == nullptr) {
            pScreen->SetLabelText(pPanel, kInformationCaptionId + nRow, "");
            pScreen->SetLabelText(pPanel, kNameCaptionId + nRow, "");
        } else if (!pSlot->HoldsSave()) {
            pScreen->SetLabelText(pPanel, kInformationCaptionId + nRow, "");
            pScreen->SetLabelText(pPanel, kNameCaptionId + nRow, "%s",
                                  static_cast<LPCSTR>(CGameScreen::FetchString(m_dwEmptySlotName)));
        } else {
            const CString sInformation = FormatInformation(pSlot->timePlayed, pSlot->areaName);
            pScreen->SetLabelText(pPanel, kInformationCaptionId + nRow, "%s", static_cast<LPCSTR>(sInformation));
            // SetLabelText takes a format, so the name goes in as an argument; a percent sign in a
            // folder name then stays plain text.
            pScreen->SetLabelText(pPanel, kNameCaptionId + nRow, "%s", static_cast<LPCSTR>(pSlot->displayName));
        }
    }
}

// ---- Pictures ---------------------------------------------------------------------------

BOOL CSaveGameSlotList::DrawScreenshot(int32_t nSlot, int32_t x, int32_t y, const RECT& rClip)
{
    CSaveGameSlot* pSlot = GetSlot(nSlot);
    if (pSlot == nullptr)
        return FALSE;
    // The shared picture stands in only when the slot has no screenshot data, which includes the
    // empty slot. A screenshot that is present but fails to draw answers FALSE without falling
    // back.
    if (pSlot->HasPicture(-1))
        return pSlot->DrawPicture(-1, x, y, rClip);
    // The renderer demands and releases the shared picture itself.
    CBitmapImage cDefault{CResourceName(kSlotDefaultScreenshot)};
    return cDefault.RenderToSurface(0, x, y, rClip, 0, FALSE);
}

BOOL CSaveGameSlotList::DrawPortrait(int32_t nPortrait, int32_t nSlot, int32_t x, int32_t y, const RECT& rClip)
{
    CSaveGameSlot* pSlot = GetSlot(nSlot);
    if (pSlot == nullptr || nPortrait < 0 || nPortrait >= CSaveGameSlot::kPortraitCount)
        return FALSE;
    return pSlot->DrawPicture(nPortrait, x, y, rClip);
}

// Turns the control's place in its panel into screen coordinates. A portrait's clip is one pixel
// larger to the right and below: a panel at 100, a control at 20 and a width of 40 give left 120
// and right 161.
RECT CSaveGameSlotList::GetPictureClip(const CUIControl& cControl, BOOL bPortrait)
{
    const int32_t nPanelX = cControl.m_pPanel != nullptr ? cControl.m_pPanel->m_nX : 0;
    const int32_t nPanelY = cControl.m_pPanel != nullptr ? cControl.m_pPanel->m_nY : 0;
    const int32_t nGrow = bPortrait ? 1 : 0;
    RECT r;
    r.left = nPanelX + cControl.m_nX;
    r.top = nPanelY + cControl.m_nY;
    r.right = r.left + cControl.GetWidth() + nGrow;
    r.bottom = r.top + cControl.GetHeight() + nGrow;
    return r;
}

// ---- Scrolling --------------------------------------------------------------------------

BOOL CSaveGameSlotList::MoveTopTo(int32_t nTop)
{
    // Does not clamp, so callers pass a top already in range. TRUE tells them the window moved and
    // the controls need UpdateSlots; at either end of the list the answer is FALSE.
    if (nTop == m_topSlot)
        return FALSE;
    m_topSlot = nTop;
    return TRUE;
}

BOOL CSaveGameSlotList::LineUp()
{
    return MoveTopTo(std::max<int32_t>(0, m_topSlot - 1));
}

BOOL CSaveGameSlotList::LineDown()
{
    return MoveTopTo(std::min(m_topSlot + 1, GetMaxTopSlot()));
}

BOOL CSaveGameSlotList::PageUp()
{
    return MoveTopTo(std::max<int32_t>(0, m_topSlot - kVisibleRows));
}

// Near the end it moves by less than a page: with a last top of 6, a step from 5 goes to 6 however
// many rows are visible.
BOOL CSaveGameSlotList::PageDown()
{
    return MoveTopTo(std::min(m_topSlot + kVisibleRows, GetMaxTopSlot()));
}

void CSaveGameSlotList::KnobMoved(int32_t nPosition, int32_t nTrackLength)
{
    // Without a track there is no proportion to take, and the division below would be by zero.
    if (nTrackLength <= 0) {
        m_topSlot = 0;
        return;
    }
    // Scales the knob's place to the range of tops, rounding down: position 50 on a track of 200
    // with a last top of 10 gives 2. The product is taken in 64 bits so it cannot overflow, and
    // SetTopSlot then clamps positions beyond the track.
    m_topSlot = static_cast<int32_t>(int64_t(GetMaxTopSlot()) * nPosition / nTrackLength);
    SetTopSlot(m_topSlot);
}
