/*
 * Puts the CVtxScreenCreateChar screen in video mode 0 on construction.
 */
#include "VtxScreenCreateChar.h"

CVtxScreenCreateChar::CVtxScreenCreateChar()
{
    SelectVideoMode(0);
}

CVtxScreenCreateChar::~CVtxScreenCreateChar() = default;
