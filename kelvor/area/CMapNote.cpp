/*
 * Converts a map note to and from its fixed-size record; both methods spell out the same offsets,
 * so a layout change must be made in both.
 */
#include "area/CMapNote.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE32s;
using platform::WriteLE32;

void CMapNote::ReadRecord(const uint8_t* pRecord)
{
    x = ReadLE32s(pRecord);
    y = ReadLE32s(pRecord + 4);
    const char* szText = reinterpret_cast<const char*>(pRecord + 8);
    // The bound keeps the scan within bytes 8 to 506 even when no NUL is found.
    text = CString(szText, static_cast<int>(strnlen(szText, TextSize - 1)));
    kind = ReadLE32s(pRecord + 508);
    colour = ReadLE32s(pRecord + 512);
    marker.left = ReadLE32s(pRecord + 516);
    marker.top = ReadLE32s(pRecord + 520);
    marker.right = ReadLE32s(pRecord + 524);
    marker.bottom = ReadLE32s(pRecord + 528);
}

void CMapNote::WriteRecord(uint8_t* pRecord) const
{
    // Must come before the field writes: it supplies the text's NUL and zeroes the bytes after a
    // short text.
    std::memset(pRecord, 0, RecordSize);
    WriteLE32(pRecord, static_cast<uint32_t>(x));
    WriteLE32(pRecord + 4, static_cast<uint32_t>(y));
    // A 600-character text fills bytes 8 to 506, leaving byte 507 zero.
    std::memcpy(pRecord + 8, static_cast<LPCSTR>(text), std::min<size_t>(text.GetLength(), TextSize - 1));
    WriteLE32(pRecord + 508, static_cast<uint32_t>(kind));
    WriteLE32(pRecord + 512, static_cast<uint32_t>(colour));
    WriteLE32(pRecord + 516, static_cast<uint32_t>(marker.left));
    WriteLE32(pRecord + 520, static_cast<uint32_t>(marker.top));
    WriteLE32(pRecord + 524, static_cast<uint32_t>(marker.right));
    WriteLE32(pRecord + 528, static_cast<uint32_t>(marker.bottom));
}
