#include "VtxCursor.h"

CVtxCursor::CVtxCursor() : m_bVisible(TRUE), m_nCurrentPointer(-1), m_bPointersLoaded(FALSE) {}

CVtxCursor::~CVtxCursor() = default;

void CVtxCursor::LoadPointers()
{
    m_bPointersLoaded = TRUE;
}

void CVtxCursor::SetCursor(int32_t nPointer, BOOL /*bFlag*/, int32_t /*nFrame*/)
{
    m_nCurrentPointer = nPointer;
}

void CVtxCursor::UpdatePointer(CDisplayMode* /*pMode*/) {}
