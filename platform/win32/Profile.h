// Private-profile files: bracketed sections of key=value lines.
//
// Every call reads the file afresh and every write rewrites it, under one
// process-wide lock, so calls from several threads never lose each other's
// changes. File names are Windows paths, mapped through the path layer; a
// bare name (no folder) is taken from the current folder.
//
// Reading: section and key names match without regard to (ASCII) case; blanks
// around section names, keys and values are trimmed; a value enclosed in a
// matching pair of double or single quotes loses them. Lines whose first
// non-blank character is ';' are comments; lines that are neither a section
// header nor hold a '=' are kept but never match. Both LF and CR LF line ends
// are read.
//
// Writing: "key=value" lines, CR LF line ends; a changed value is replaced in
// place and every other line (comments, blank and unknown lines) stays as it
// was.
#pragma once

#include "win32/WinTypes.h"

// Copies the value of key in section into out (at most size - 1 characters,
// NUL-terminated) and answers the characters copied. A missing file, section
// or key gives defaultValue (null: ""), its trailing blanks trimmed.
//
// A null key copies every key name of the section, a null section every
// section name, each NUL-terminated, with one more NUL after the last; when
// the names do not fit they are cut and the buffer still ends in two NULs,
// and the answer is size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName);

// The value of key read as an integer: optional blanks, an optional sign,
// then decimal digits up to the first other character ("12ab" is 12, "ab" is
// 0), or hexadecimal digits after "0x". An empty value or a missing key gives
// defaultValue.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets key in section to value, creating the file, the section and the key as
// needed. A null value deletes the key; a null key deletes the whole section
// (its header and every line up to the next section). Answers FALSE when the
// file cannot be read or written. All three null: nothing to flush, TRUE.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
