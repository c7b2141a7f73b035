/*
 * Sets the chapter screen up in video mode 0 and counts narration restarts.
 */
#include "VtxScreenChapter.h"

CVtxScreenChapter::CVtxScreenChapter() : m_bHasNarration(FALSE), m_nNarrationRestarts(0)
{
    SelectVideoMode(0);
}

CVtxScreenChapter::~CVtxScreenChapter() = default;

void CVtxScreenChapter::RestartNarration()
{
    ++m_nNarrationRestarts;
}
