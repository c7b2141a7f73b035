// Clipboard text and the global memory blocks it is exchanged in.
//
// An HGLOBAL names an entry of a table of live blocks and is never reused,
// so a freed block is refused (ERROR_INVALID_HANDLE) rather than touched.
// A block handed to SetClipboardData belongs to the clipboard from then on:
// the caller must not free it (GlobalFree refuses it). The block that
// GetClipboardData answers belongs to the clipboard too and stays valid until
// the clipboard's contents change.
#pragma once

#include "win32/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

constexpr UINT CF_TEXT = 1;

// Blocks are zero-filled whatever the flags. Sizes above 0x7FFFFFFF fail.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Answers the block's memory and counts a lock; null for a dead handle.
LPVOID GlobalLock(HGLOBAL block);
// Drops one lock; TRUE while locks remain. FALSE with ERROR_SUCCESS when the
// last lock went, FALSE with ERROR_NOT_LOCKED when none was held.
BOOL GlobalUnlock(HGLOBAL block);
// Null on success; the handle itself when it is dead or the clipboard's.
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Resizes the block keeping its contents (new bytes zeroed); answers the same
// handle, or null when the handle is dead. GMEM_MODIFY changes nothing here.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);

// Fails (ERROR_ACCESS_DENIED) while the clipboard is open.
BOOL OpenClipboard(HWND owner);
// Fails when the clipboard is not open or another thread opened it.
BOOL CloseClipboard();
BOOL EmptyClipboard();
// CF_TEXT only: the block's text up to its terminating zero (or the block's
// end) becomes the clipboard's text, and the block the clipboard's. Answers
// the block, or null on failure (the block stays the caller's).
HANDLE SetClipboardData(UINT format, HANDLE data);
// CF_TEXT only: a block holding the clipboard's text; null when there is none.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
