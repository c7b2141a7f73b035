// The interface-manager framework: the panel manager of a game screen and its
// panels. Only what the frame and the disc prompt use exists so far; the
// layout reader, the control factory and the panel drawing come with the
// interface framework itself.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CUIManager;

// One panel built from a 28-byte layout record:
//   0  u32 id
//   4  i16 x, 6 i16 y, 8 u16 width, 10 u16 height
//   12 u16 background flag
//   14 8 bytes background mosaic name (NUL-padded)
//   22 6 bytes reserved
// Fields are read one by one, little-endian, from the bytes given.
class CUILayoutPanel {
public:
    static constexpr int kRecordSize = 28;

    CUILayoutPanel(CUIManager* pManager, const uint8_t* pRecord);
    virtual ~CUILayoutPanel();
    CUILayoutPanel(const CUILayoutPanel&) = delete;
    CUILayoutPanel& operator=(const CUILayoutPanel&) = delete;

    // Adds a control the panel then owns (deleted with the panel).
    void AddControl(CObject* pControl);

    CUIManager* m_pManager;
    uint32_t m_nID;
    POINT m_ptOrigin;
    int32_t m_nWidth;
    int32_t m_nHeight;
    uint16_t m_wBackgroundFlag;
    char m_szMosaic[9];      // background mosaic name, NUL-terminated copy
    BOOL m_bNeedsRedraw;     // set by CUIManager::InvalidateAll
    CPtrList m_lControls;    // owned controls (CObject*)
};

// A screen's interface manager. Members are used on the thread that drives
// the screen (timer thread for input, main thread for drawing); the disc
// prompt and the frame only touch it from the main thread.
class CUIManager {
public:
    CUIManager();
    virtual ~CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // Marks every panel for a full redraw when the manager is loaded and enabled.
    void InvalidateAll();

    // Adds a panel the manager then owns.
    void AddPanel(CUILayoutPanel* pPanel);

    BOOL m_bLoaded;          // a layout has been loaded
    BOOL m_bEnabled;         // the manager takes input and draws
    CPtrList m_lPanels;      // owned panels (CUILayoutPanel*)
};
