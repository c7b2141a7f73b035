/*
 * Sets the journal screen up in video mode 0 on construction.
 */
#include "VtxScreenJournal.h"

CVtxScreenJournal::CVtxScreenJournal()
{
    SelectVideoMode(0);
}

CVtxScreenJournal::~CVtxScreenJournal() = default;
