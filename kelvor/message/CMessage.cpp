#include "message/CMessage.h"

#include "frame/DkAssert.h"

// The base's tag operations and run are never meant to be reached: every
// class of the family overrides them.

int16_t CMessage::GetCommType()
{
    ReportAssertionFailure(__LINE__, __FILE__, nullptr);
    return NO_COMM_TYPE;
}

uint8_t CMessage::GetMsgType()
{
    ReportAssertionFailure(__LINE__, __FILE__, nullptr);
    return NO_LETTER;
}

uint8_t CMessage::GetMsgSubType()
{
    ReportAssertionFailure(__LINE__, __FILE__, nullptr);
    return NO_LETTER;
}

void CMessage::Run()
{
    ReportAssertionFailure(__LINE__, __FILE__, nullptr);
}
