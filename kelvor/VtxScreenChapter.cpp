#include "VtxScreenChapter.h"

CVtxScreenChapter::CVtxScreenChapter() : m_nNarrationRestarts(0)
{
    SelectVideoMode(0);
}

CVtxScreenChapter::~CVtxScreenChapter() = default;

void CVtxScreenChapter::RestartNarration()
{
    ++m_nNarrationRestarts;
}
