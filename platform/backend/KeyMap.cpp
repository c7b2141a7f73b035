// SDL scancodes (USB usage numbers) to Windows virtual-key codes by their
// position on the US layout, with the set-1 scan code the messages carry.
#include "backend/Backend.h"

namespace backend {
namespace {

struct KeyEntry {
    int vk;
    int scan; // set 1; 0x100: extended key
};

// Indexed by SDL scancode (0..231).
struct KeyTable {
    KeyEntry keys[232] = {};

    constexpr KeyTable()
    {
        // Letters: usage 4..29 are A..Z.
        const int letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (int i = 0; i < 26; ++i)
            keys[4 + i] = {'A' + i, letterScan[i]};
        // Digits: usage 30..38 are 1..9, 39 is 0.
        for (int i = 0; i < 9; ++i)
            keys[30 + i] = {'1' + i, 0x02 + i};
        keys[39] = {'0', 0x0B};
        keys[40] = {0x0D, 0x1C};  // Return
        keys[41] = {0x1B, 0x01};  // Escape
        keys[42] = {0x08, 0x0E};  // Backspace
        keys[43] = {0x09, 0x0F};  // Tab
        keys[44] = {0x20, 0x39};  // Space
        keys[45] = {0xBD, 0x0C};  // -_
        keys[46] = {0xBB, 0x0D};  // =+
        keys[47] = {0xDB, 0x1A};  // [{
        keys[48] = {0xDD, 0x1B};  // ]}
        keys[49] = {0xDC, 0x2B};  // \|
        keys[50] = {0xDC, 0x2B};  // the key beside Return on other layouts
        keys[51] = {0xBA, 0x27};  // ;:
        keys[52] = {0xDE, 0x28};  // '"
        keys[53] = {0xC0, 0x29};  // `~
        keys[54] = {0xBC, 0x33};  // ,<
        keys[55] = {0xBE, 0x34};  // .>
        keys[56] = {0xBF, 0x35};  // /?
        keys[57] = {0x14, 0x3A};  // Caps Lock
        for (int i = 0; i < 10; ++i)
            keys[58 + i] = {0x70 + i, 0x3B + i}; // F1..F10
        keys[68] = {0x7A, 0x57};  // F11
        keys[69] = {0x7B, 0x58};  // F12
        keys[70] = {0x2C, 0x137}; // Print Screen
        keys[71] = {0x91, 0x46};  // Scroll Lock
        keys[72] = {0x13, 0x45};  // Pause
        keys[73] = {0x2D, 0x152}; // Insert
        keys[74] = {0x24, 0x147}; // Home
        keys[75] = {0x21, 0x149}; // Page Up
        keys[76] = {0x2E, 0x153}; // Delete
        keys[77] = {0x23, 0x14F}; // End
        keys[78] = {0x22, 0x151}; // Page Down
        keys[79] = {0x27, 0x14D}; // Right
        keys[80] = {0x25, 0x14B}; // Left
        keys[81] = {0x28, 0x150}; // Down
        keys[82] = {0x26, 0x148}; // Up
        keys[83] = {0x90, 0x145}; // Num Lock
        keys[84] = {0x6F, 0x135}; // keypad /
        keys[85] = {0x6A, 0x37};  // keypad *
        keys[86] = {0x6D, 0x4A};  // keypad -
        keys[87] = {0x6B, 0x4E};  // keypad +
        keys[88] = {0x0D, 0x11C}; // keypad Enter
        // Keypad 1..9, 0 with Num Lock on.
        const int padScan[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
        for (int i = 0; i < 9; ++i)
            keys[89 + i] = {0x61 + i, padScan[i]};
        keys[98] = {0x60, padScan[9]};
        keys[99] = {0x6E, 0x53};  // keypad .
        keys[100] = {0xE2, 0x56}; // the extra key left of Z
        keys[101] = {0x5D, 0x15D}; // Application
        keys[224] = {0x11, 0x1D};  // left Ctrl
        keys[225] = {0x10, 0x2A};  // left Shift
        keys[226] = {0x12, 0x38};  // left Alt
        keys[227] = {0x5B, 0x15B}; // left Windows key
        keys[228] = {0x11, 0x11D}; // right Ctrl
        keys[229] = {0x10, 0x36};  // right Shift
        keys[230] = {0x12, 0x138}; // right Alt
        keys[231] = {0x5C, 0x15C}; // right Windows key
    }
};

constexpr KeyTable kTable;

// Keypad keys with Num Lock off: 1..9, 0 and '.' are the navigation keys.
constexpr int kPadNavigation[11] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21, 0x2D, 0x2E};

} // namespace

int MapScancode(int sdlScancode, bool numLock, int* scan)
{
    if (scan != nullptr)
        *scan = 0;
    if (sdlScancode < 0 || sdlScancode >= 232)
        return 0;
    const KeyEntry& k = kTable.keys[sdlScancode];
    if (k.vk == 0)
        return 0;
    if (scan != nullptr)
        *scan = k.scan;
    if (!numLock && sdlScancode >= 89 && sdlScancode <= 99)
        return kPadNavigation[sdlScancode - 89];
    return k.vk;
}

} // namespace backend
