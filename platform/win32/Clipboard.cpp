/*
 * Keeps global memory blocks and a text clipboard in one process-wide state behind a single mutex.
 * A handle is a number that indexes a table of heap buffers, so a call looks its block up before
 * it touches the memory. Clipboard work runs in the order open, then empty, set or get, then
 * close, and those middle calls are refused on a thread other than the opener. Text goes to the
 * backend and is read back from it; when the backend refuses the text, a local copy answers
 * instead.
 */
#include "win32/Clipboard.h"

#include "backend/Backend.h"
#include "win32/Threads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

// Erasing a table entry frees its buffer, because the entry is the buffer's sole owner.
struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    SIZE_T size = 0;
    UINT flags = 0;
    // Feeds GlobalUnlock's answer; freeing and resizing do not consult it.
    int locks = 0;
    bool clipboards = false; // owned by the clipboard: GlobalFree refuses it
};

// The block table and the clipboard. The one lock guards every field.
struct ClipState {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> blocks;
    uintptr_t nextId = 0x20000; // never reused; spaced like aligned pointers

    bool open = false;
    std::thread::id opener;
    HWND openWindow = nullptr; // the window that opened it
    HWND owner = nullptr;      // the window that last emptied it
    uintptr_t given = 0;  // the block SetClipboardData took
    uintptr_t lent = 0;   // the block GetClipboardData answered
    // When the backend refused the text (no clipboard service), the text
    // lives here so that copy and paste inside the program still work.
    bool backendHoldsText = true;
    std::string localText;
};

ClipState& State()
{
    // Because it is never destroyed, a call made during static destruction still finds a live
    // mutex and table.
    static ClipState* state = new ClipState; // never destroyed
    return *state;
}

constexpr SIZE_T MaxBlock = 0x7FFFFFFF;

// The trailing () zero-fills the buffer, and nothrow turns exhausted memory into a null that
// callers report as ERROR_NOT_ENOUGH_MEMORY.
std::unique_ptr<uint8_t[]> NewBytes(SIZE_T bytes)
{
    // At least one byte, so that a zero-sized block still has an address.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[std::max<SIZE_T>(bytes, 1)]());
}

// The caller holds the lock. Ids rise by 16: the first block is 0x20000, the next 0x20010.
uintptr_t AddBlock(ClipState& s, std::unique_ptr<uint8_t[]> bytes, SIZE_T size, UINT flags)
{
    uintptr_t id = s.nextId;
    s.nextId += 16;
    Block b;
    b.bytes = std::move(bytes);
    b.size = size;
    b.flags = flags;
    s.blocks.emplace(id, std::move(b));
    return id;
}

// The caller holds the lock. The returned pointer stays good until the entry is erased, as adding
// other entries to an unordered_map does not move it.
Block* Find(ClipState& s, HGLOBAL h)
{
    auto it = s.blocks.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Zeroes the caller's id along with the block, so dropping twice does nothing the second time.
void DropOwned(ClipState& s, uintptr_t& id)
{
    if (id != 0)
        s.blocks.erase(id);
    id = 0;
}

bool OpenedHere(const ClipState& s)
{
    return s.open && s.opener == std::this_thread::get_id();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > MaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The memory is made before the lock is taken, so zeroing a large block does not hold up other
    // threads.
    auto mem = NewBytes(bytes);
    if (!mem) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return reinterpret_cast<HGLOBAL>(AddBlock(s, std::move(mem), bytes, flags));
}

LPVOID GlobalLock(HGLOBAL h)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Block* b = Find(s, h);
    if (b == nullptr)
        return nullptr;
    if (b->locks < 0xFF) // the lock count saturates, as the original's does
        ++b->locks;
    return b->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL h)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Block* b = Find(s, h);
    if (b == nullptr)
        return FALSE;
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h)
{
    if (h == nullptr)
        return nullptr;
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Block* b = Find(s, h);
    if (b == nullptr)
        return h;
    if (b->clipboards) {
        SetLastError(ERROR_ACCESS_DENIED);
        return h;
    }
    s.blocks.erase(reinterpret_cast<uintptr_t>(h));
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL h)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Block* b = Find(s, h);
    return b == nullptr ? 0 : b->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Block* b = Find(s, h);
    if (b == nullptr)
        return nullptr;
    // Answered before bytes is looked at, so the size passed with GMEM_MODIFY has no effect.
    if (flags & GMEM_MODIFY)
        return h;
    if (bytes > MaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto mem = NewBytes(bytes);
    if (!mem) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Growing 10 bytes to 30 copies 10 and leaves 20 zeros from NewBytes; shrinking 30 to 10
    // copies the first 10.
    std::memcpy(mem.get(), b->bytes.get(), std::min(bytes, b->size));
    // The old buffer is freed here: the handle stays, but pointers from earlier GlobalLock calls
    // end.
    b->bytes = std::move(mem);
    b->size = bytes;
    return h;
}

BOOL OpenClipboard(HWND owner)
{
    platform::ThreadCheckpoint();
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A second open fails even on the thread that already has the clipboard open.
    if (s.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.opener = std::this_thread::get_id();
    s.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.open = false;
    s.opener = std::thread::id();
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    DropOwned(s, s.given);
    DropOwned(s, s.lent);
    // Ownership passes to the window given to OpenClipboard, so a null window there leaves no
    // owner.
    s.owner = s.openWindow;
    s.localText.clear();
    s.backendHoldsText = backend::SetClipboardText("");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format != CF_TEXT || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Block* b = Find(s, data);
    if (b == nullptr || b->clipboards)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(b->bytes.get());
    // The length stops at the block's end when there is no zero: five bytes "ab", 0, "cd" give
    // "ab", while five letters give all five.
    std::string copy(text, strnlen(text, b->size));
    DropOwned(s, s.given);
    DropOwned(s, s.lent);
    b = Find(s, data); // still there: only the clipboard's blocks were dropped
    b->clipboards = true;
    s.given = reinterpret_cast<uintptr_t>(data);
    s.backendHoldsText = backend::SetClipboardText(copy.c_str());
    // The text is held in one place at a time, either by the backend or here.
    s.localText = s.backendHoldsText ? std::string() : copy;
    return data;
}

namespace {

// The caller holds the lock. A null from the backend counts as empty text.
std::string CurrentText(ClipState& s)
{
    if (!s.backendHoldsText)
        return s.localText;
    const char* text = backend::GetClipboardText();
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

HANDLE GetClipboardData(UINT format)
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenedHere(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format != CF_TEXT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string text = CurrentText(s);
    if (text.empty())
        return nullptr;
    // The same contents answer the same block, as long as it lives.
    if (s.lent != 0) {
        // A non-zero lent id names a live block, since GlobalFree refuses it and DropOwned zeroes
        // the id as it erases. So the lookup adds no empty entry.
        Block& lent = s.blocks[s.lent];
        // Size and bytes are both compared, so a block the program has resized or written into is
        // not answered again.
        if (lent.size == text.size() + 1 && std::memcmp(lent.bytes.get(), text.c_str(), lent.size) == 0)
            return reinterpret_cast<HANDLE>(s.lent);
    }
    auto mem = NewBytes(text.size() + 1);
    if (!mem) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(mem.get(), text.c_str(), text.size() + 1);
    // The old block goes after the new memory is in hand, so a failed allocation leaves the
    // earlier handle valid.
    DropOwned(s, s.lent);
    s.lent = AddBlock(s, std::move(mem), text.size() + 1, GMEM_MOVEABLE);
    s.blocks[s.lent].clipboards = true;
    return reinterpret_cast<HANDLE>(s.lent);
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT)
        return FALSE;
    // Unlike GetClipboardData, this works without the clipboard being open.
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return CurrentText(s).empty() ? FALSE : TRUE;
}

HWND GetClipboardOwner()
{
    ClipState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.owner;
}
