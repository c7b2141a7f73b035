// CWnd: the framework's window object, a thin holder of a window handle.
#pragma once

#include "mfc/Object.h"
#include "win32/WinTypes.h"

class CWnd : public CObject {
public:
    CWnd() = default;
    ~CWnd() override = default;

    // The original also answered NULL through a null CWnd pointer; here the
    // caller checks the pointer (calling through null is undefined in C++).
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Attach takes a handle into an empty object (FALSE when it already holds
    // one or hWnd is null); Detach gives it back and empties the object. The
    // window itself is neither created nor destroyed here.
    BOOL Attach(HWND hWnd);
    HWND Detach();

    HWND m_hWnd = nullptr;
};
