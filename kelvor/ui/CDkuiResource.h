// Type 1002, the interface layout of a screen: a list of panels, each with a
// run of control records, read by the panel manager once while it builds a
// screen's panels.
//
// Layout of the data (little-endian; offsets from the start of the data):
//   header   0 "DKUI", 4 "V1  ", 8 u32 panel count, 12 u32 offset of the
//            control table, 16 u32 offset of the panel table (20 bytes read)
//   panel    28 bytes each: 0 u32 id, 4 u16 x, 6 u16 y, 8 u16 width,
//            10 u16 height, 12 u16 background flag (1 = has one),
//            14 u16 control count, 16 8-byte mosaic name, 24 u32 index of the
//            panel's first control-table entry
//   control table  8 bytes an entry: 0 u32 offset of the record, 4 u32 its
//            length (not read)
//   control record  common part of 14 bytes: 0 u32 id, 4 u16 x, 6 u16 y
//            (panel-relative), 8 u16 width, 10 u16 height, 12 u8 kind (not
//            read), 13 u8 flags (bit 0 mouse tracking); the rest depends on
//            the class the control factory builds.
//
// Nothing in the data is trusted: the parse fails when the header, the panel
// table or the control-table run of any panel runs past the end of the data
// (the offset of an empty table is not looked at), and
// a control record whose common part runs past the end is absent (null).
// Each class reads the rest of its record's type-specific part only when the
// record is at least as long as that class's layout: GetControl(i, j, size)
// answers null when fewer than size bytes are left from the record's offset.
//
// Concurrency: demanded, read and released on the thread that loads the
// panels (the panel manager's fInit); the parsed flag and table pointers are
// changed only by the typed demand and release, like the demand count. The
// data, counts and lists are the resource manager's (its resource-list lock).
//
// Demand and Release hide CResource::Demand/Release (not virtual): call them
// through this class.
#pragma once

#include "resource/DkDataTypes.h"

#include <cstdint>

class CDkuiResource : public CResource {
public:
    // ---- Sizes and field offsets -----------------------------------------------
    static constexpr uint32_t HeaderSize = 20;
    static constexpr uint32_t PanelRecordSize = 28;
    static constexpr uint32_t ControlEntrySize = 8;
    static constexpr uint32_t ControlCommonSize = 14;

    // Header.
    static constexpr uint32_t HeaderPanelCount = 0x08;
    static constexpr uint32_t HeaderControlTable = 0x0C;
    static constexpr uint32_t HeaderPanelTable = 0x10;

    // Panel record.
    static constexpr uint32_t PanelId = 0x00;
    static constexpr uint32_t PanelX = 0x04;
    static constexpr uint32_t PanelY = 0x06;
    static constexpr uint32_t PanelWidth = 0x08;
    static constexpr uint32_t PanelHeight = 0x0A;
    static constexpr uint32_t PanelBackgroundFlag = 0x0C;
    static constexpr uint32_t PanelControlCount = 0x0E;
    static constexpr uint32_t PanelBackground = 0x10;
    static constexpr uint32_t PanelFirstControl = 0x18;

    // Control record, common part. The flags byte is bit 8 (0x100) of the
    // 16-bit word at ControlKind.
    static constexpr uint32_t ControlId = 0x00;
    static constexpr uint32_t ControlX = 0x04;
    static constexpr uint32_t ControlY = 0x06;
    static constexpr uint32_t ControlWidth = 0x08;
    static constexpr uint32_t ControlHeight = 0x0A;
    static constexpr uint32_t ControlKind = 0x0C;
    static constexpr uint32_t ControlFlags = 0x0D;
    static constexpr uint16_t ControlMouseTrackingBit = 0x100;

    // Full record sizes of the six control layouts.
    static constexpr uint32_t PushButtonRecordSize = 32;
    static constexpr uint32_t SliderRecordSize = 52;
    static constexpr uint32_t TextEntryRecordSize = 106;
    static constexpr uint32_t TextAreaRecordSize = 46;
    static constexpr uint32_t CaptionRecordSize = 36;
    static constexpr uint32_t ScrollerRecordSize = 40;

    // No data, null tables, not parsed.
    CDkuiResource();
    // The same with a locator for the base.
    explicit CDkuiResource(uint32_t locator);
    ~CDkuiResource() override;

    // The base demand; the data at once when parsed and demanded more than
    // once; otherwise the data is parsed: the data when that succeeds, null
    // when it fails or the data cannot be made resident (the demand stays
    // counted: one Release balances it).
    void* Demand();
    // The base release; when no demand is left, forgets the data pointer, both
    // table pointers and the parsed flag. Returns 0.
    int Release();
    // With null: the parsed flag, nothing changed. Otherwise pData must be
    // this resource's data (GetSize() bytes): stores it; FALSE and unparsed
    // when the signature, the version, the header or a table does not fit;
    // else sets the table pointers and the parsed flag and returns TRUE.
    BOOL Parse(void* pData);

    // The header's panel count; 0 when not parsed.
    uint32_t GetPanelCount() const;
    // The i-th 28-byte panel record; null when not parsed or i >= count.
    BYTE* GetPanel(uint32_t i) const;
    // Panel i's control count; 0 when not parsed or i out of range.
    uint32_t GetControlCount(uint32_t i) const;
    // The j-th control record of panel i; null when not parsed, i or j out of
    // range, or fewer than nMinSize bytes (at least the 14-byte common part)
    // are left from the record's offset to the end of the data.
    BYTE* GetControl(uint32_t i, uint32_t j, uint32_t nMinSize = ControlCommonSize) const;
    // The number of bytes of the data from p to its end; 0 when p lies
    // outside the data or nothing is demanded.
    uint32_t GetBytesAfter(const void* p) const;

    // ---- Members, after the base's ----------------------------------------------
    // The demanded bytes (the base's data while demanded); null otherwise.
    BYTE* m_pLayoutData;
    BYTE* m_pPanelTable;
    BYTE* m_pControlTable;
    BOOL m_bParsed;

private:
    void Clear();
};
