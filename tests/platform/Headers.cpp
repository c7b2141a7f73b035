// Every umbrella header compiles on its own and together with the others.
#include "win32/Win32.h"
#include "crt/Crt.h"
#include "mfc/Afx.h"
#include "ddraw/DDraw.h"
#include "dsound/DSound.h"
#include "mmsystem/MMSystem.h"
#include "dplay/DPlay.h"

#include <gtest/gtest.h>

TEST(Headers, FixedWidths)
{
    // LONG must stay at 4 bytes even where the compiler's long has 8.
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(UINT) == 4 && sizeof(BOOL) == 4);
    // Messages carry pointers in these two.
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    static_assert(sizeof(HANDLE) == sizeof(void*));
    static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
    EXPECT_EQ(LOWORD(0x12345678u), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678u), 0x1234);
    // The low word is sign-extended, so positions left of the origin come out negative, not as
    // 65535.
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(0xFFFF, 5)), -1);
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
}
