// Fills numbers into a text that comes from outside the program (a talk-table
// string). Such a text is never handed to printf as a format: only its first
// two integer conversions are filled, and everything else stays literal.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// The longest result, in characters; a longer one is cut.
constexpr int32_t kFormattedTextMax = 1023;

// sText with its first two integer conversions ("%d" or "%i", with any flags
// "-+ #0" and a decimal width) replaced by nFirst and nSecond, in that order,
// and every "%%" by one percent sign. Any other conversion, a third integer
// conversion and a lone '%' are copied as they stand. The result holds at
// most kFormattedTextMax characters.
CString FormatTextWithNumbers(const CString& sText, int32_t nFirst, int32_t nSecond);
