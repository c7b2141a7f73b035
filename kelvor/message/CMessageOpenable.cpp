#include "message/CMessage.h"

// Door, container, region and view messages. Their payloads and runs come
// with the second half of the family; until then each gives size 0 when
// marshalled, refuses a frame and does nothing when run.

void CMessageSetHighlightTimer::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetHighlightTimer::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetHighlightTimer::Run()
{
}

void CMessageSetOpenableFlags::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetOpenableFlags::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetOpenableFlags::Run()
{
}

void CMessageSetTrapState::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetTrapState::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetTrapState::Run()
{
}

void CMessageChangeArea::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageChangeArea::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageChangeArea::Run()
{
}
