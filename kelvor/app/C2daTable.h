// A 2DA table: a text resource of type 1012 holding a grid of text cells with
// named columns and named rows, a default value answered for every lookup
// outside the grid, number conversion and searches.
//
// Text as read (lines end at a line feed; a carriage return before it goes
// wherever the line is trimmed):
//   line 1       skipped;
//   line 2       the default value, trimmed at both ends;
//   line 3       the column names, separated by spaces;
//   further      a row each: the row name, then its cells from column 0 on.
// Column and row names are upper-cased; cells keep their case. A row with
// fewer cells than columns leaves the rest empty (not the default value);
// cells beyond the last column are ignored.
//
// Not shared between threads: the owner uses a table on its own thread.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"

#include <cstdint>

// A cell position: (column, row).
struct C2daPosition {
    int32_t x; // column
    int32_t y; // row
};

class C2daTable {
public:
    // The resource type of 2DA text.
    static constexpr uint16_t ResourceType = 1012;

    // No resource, empty name, empty default, no arrays, 0 x 0.
    C2daTable();
    // Frees the arrays, cancels a pending request and hands the resource
    // object back to the manager.
    ~C2daTable();
    C2daTable(const C2daTable&) = delete;
    C2daTable& operator=(const C2daTable&) = delete;

    // Binds the table to the text resource of the name and parses its text.
    // An empty name or a name the manager does not know leaves the table
    // empty. Loading another name replaces the grid.
    void Load(const CResourceName& name);
    void Load(LPCSTR szName) { Load(CResourceName(szName)); }

    // The cell's text; the default value when the column or the row is
    // negative or not below width or height.
    CString GetAt(const C2daPosition& cell) const;
    CString GetAt(int32_t nColumn, int32_t nRow) const { return GetAt(C2daPosition{nColumn, nRow}); }
    // The cell of the first column and first row of these names (case
    // ignored); the default value when either is missing.
    CString GetAtByName(const CString& sColumn, const CString& sRow) const;
    // GetAt converted as atoi does (leading blanks and a sign accepted,
    // stopping at the first non-digit, 0 when there is none).
    int32_t GetAtInt(const C2daPosition& cell) const;
    int32_t GetAtInt(int32_t nColumn, int32_t nRow) const { return GetAtInt(C2daPosition{nColumn, nRow}); }

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    CString GetDefault() const { return m_default; }

    // Searches the upper-cased text, column by column: with bNames set a
    // column's name is tried before its cells, and row names are tried while
    // column 0 is searched. Cells match exactly (case included). Found: true
    // and the position: (c, -1) for a column name, (-1, r) for a row name,
    // (c, r) for a cell.
    BOOL Find(const CString& sText, C2daPosition& cell, BOOL bNames) const;
    // As Find, answering names: the cell's column and row names; a column
    // name and an empty row name; an empty column name and a row name.
    BOOL FindNames(const CString& sText, CString& sColumn, CString& sRow, BOOL bNames) const;

    // The column and row names (for readers that walk the table).
    CString GetColumnName(int32_t nColumn) const;
    CString GetRowName(int32_t nRow) const;

    // Fetches the held resource's text into sText (unscrambled); false
    // without a resource or with an empty name.
    BOOL FetchText(CString& sText);
    // Lets the fetched resource go again; false without a resource.
    BOOL ReleaseText();

    // Parses 2DA text into the table (replacing what was there). Used by Load;
    // readers that hold 2DA text themselves may call it directly.
    void Parse(const CString& sText);

private:
    void FreeArrays();
    // The cell, an empty text for a cell its row lacks, null outside the grid.
    const CString* CellAt(int32_t nColumn, int32_t nRow) const;

    // ---- Members, in order ----
    BOOL m_bRequested;
    CTextResource* m_pResource;
    CResourceName m_name;
    CString* m_pColumnNames; // m_width entries
    CString* m_pRowNames;    // m_height entries
    // The cells each row holds (at most m_width), row after row; row r's
    // first is m_pCells[m_pRowFirstCell[r]], and m_pRowFirstCell[m_height]
    // is the number of cells. A cell a row lacks reads as empty text.
    CString* m_pCells;
    uint32_t* m_pRowFirstCell; // m_height + 1 entries
    CString m_default;
    uint16_t m_width;
    uint16_t m_height;
};
