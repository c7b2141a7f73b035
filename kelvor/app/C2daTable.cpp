// The 2DA table: load, parse, lookups and searches.
#include "app/C2daTable.h"

#include "resource/DkDimm.h"
#include "frame/Dravek.h"

#include <cstdlib>
#include <vector>

namespace {

// A piece of the loaded text: never beyond the copy's end, NUL bytes are
// ordinary characters.
struct Span {
    const char* p;
    size_t n;
};

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

Span Trim(Span s)
{
    while (s.n > 0 && IsBlank(s.p[0])) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && IsBlank(s.p[s.n - 1]))
        --s.n;
    return s;
}

// Splits s at the first ch: the text before it (all of s when ch is absent)
// and the text after it (empty when absent).
Span Before(Span s, char ch)
{
    for (size_t i = 0; i < s.n; ++i)
        if (s.p[i] == ch)
            return Span{s.p, i};
    return s;
}

Span After(Span s, char ch)
{
    for (size_t i = 0; i < s.n; ++i)
        if (s.p[i] == ch)
            return Span{s.p + i + 1, s.n - i - 1};
    return Span{s.p + s.n, 0};
}

CString ToString(Span s)
{
    return CString(s.p, static_cast<int>(s.n));
}

// The space-separated tokens of a line, at most nMax of them: the line is
// trimmed, each token ends at the next space, and what follows that space is
// trimmed again, so runs of blanks separate like one space. A tab inside a
// token stays part of it.
std::vector<Span> Tokens(Span line, size_t nMax)
{
    std::vector<Span> tokens;
    Span rest = Trim(line);
    while (rest.n > 0 && tokens.size() < nMax) {
        tokens.push_back(Before(rest, ' '));
        rest = Trim(After(rest, ' '));
    }
    return tokens;
}

constexpr size_t kMaxCount = 0xFFFF; // width and height are 16-bit

} // namespace

C2daTable::C2daTable()
    : m_bRequested(FALSE),
      m_pResource(nullptr),
      m_pColumnNames(nullptr),
      m_pRowNames(nullptr),
      m_pCells(nullptr),
      m_pRowFirstCell(nullptr),
      m_width(0),
      m_height(0)
{
}

C2daTable::~C2daTable()
{
    FreeArrays();
    if (m_pResource != nullptr) {
        if (m_bRequested)
            m_pResource->CancelRequest();
        if (g_pDravek != nullptr)
            g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
        m_pResource = nullptr;
    }
}

void C2daTable::FreeArrays()
{
    delete[] m_pColumnNames;
    delete[] m_pRowNames;
    delete[] m_pCells;
    delete[] m_pRowFirstCell;
    m_pColumnNames = nullptr;
    m_pRowNames = nullptr;
    m_pCells = nullptr;
    m_pRowFirstCell = nullptr;
    m_width = 0;
    m_height = 0;
}

void C2daTable::Load(const CResourceName& name)
{
    if (name != m_name) {
        if (m_pResource != nullptr) {
            if (m_bRequested)
                m_pResource->CancelRequest();
            if (g_pDravek != nullptr)
                g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
        }
        m_pResource = nullptr;
        m_bRequested = FALSE;
        m_name = name;
        if (!name.IsEmpty() && g_pDravek != nullptr) {
            m_pResource = static_cast<CTextResource*>(g_pDravek->m_dimm.GetResourceObject(name, ResourceType));
            if (m_pResource != nullptr) {
                m_bRequested = TRUE;
                m_pResource->Request();
            }
        }
    }

    CString sText;
    if (m_pResource != nullptr) {
        m_pResource->Request();
        FetchText(sText);
        ReleaseText();
    }
    // Without a resource the table is empty: every lookup answers the
    // (empty) default value.
    Parse(sText);
}

BOOL C2daTable::FetchText(CString& sText)
{
    if (m_pResource == nullptr || m_name.IsEmpty())
        return FALSE;
    m_pResource->Fetch();
    sText = m_pResource->GetText();
    return TRUE;
}

BOOL C2daTable::ReleaseText()
{
    if (m_pResource == nullptr)
        return FALSE;
    m_pResource->Release();
    return TRUE;
}

void C2daTable::Parse(const CString& sText)
{
    FreeArrays();
    m_default.Empty();

    const Span text{static_cast<LPCSTR>(sText), static_cast<size_t>(sText.GetLength())};
    // Line 1 is skipped unchecked; line 2 is the default value.
    Span rest = After(text, '\n');
    m_default = ToString(Trim(Before(rest, '\n')));
    rest = After(rest, '\n');
    const Span columnLine = Before(rest, '\n');
    rest = After(rest, '\n');

    const std::vector<Span> columns = Tokens(columnLine, kMaxCount);
    std::vector<Span> rows;
    while (rest.n > 0 && rows.size() < kMaxCount) {
        const Span line = Before(rest, '\n');
        if (line.n > 0)
            rows.push_back(line);
        rest = After(rest, '\n');
    }

    m_width = static_cast<uint16_t>(columns.size());
    m_height = static_cast<uint16_t>(rows.size());
    if (m_width > 0) {
        m_pColumnNames = new CString[m_width];
        for (uint16_t c = 0; c < m_width; ++c) {
            m_pColumnNames[c] = ToString(columns[c]);
            m_pColumnNames[c].MakeUpper();
        }
    }

    // Each row keeps only the cells it holds (at most the width); the ones it
    // lacks read as empty text. The cells stay in row order, row r's first at
    // m_pRowFirstCell[r], so memory follows the text's size rather than
    // width x height.
    m_pRowFirstCell = new uint32_t[static_cast<size_t>(m_height) + 1];
    std::vector<std::vector<Span>> rowCells(m_height);
    uint32_t nCells = 0;
    if (m_height > 0)
        m_pRowNames = new CString[m_height];
    for (uint16_t r = 0; r < m_height; ++r) {
        // The row name is the text before the first space, untrimmed.
        m_pRowNames[r] = ToString(Before(rows[r], ' '));
        m_pRowNames[r].MakeUpper();
        rowCells[r] = Tokens(After(rows[r], ' '), m_width);
        m_pRowFirstCell[r] = nCells;
        nCells += static_cast<uint32_t>(rowCells[r].size());
    }
    m_pRowFirstCell[m_height] = nCells;
    if (nCells > 0) {
        m_pCells = new CString[nCells];
        for (uint16_t r = 0; r < m_height; ++r)
            for (size_t c = 0; c < rowCells[r].size(); ++c)
                m_pCells[m_pRowFirstCell[r] + c] = ToString(rowCells[r][c]);
    }
}

const CString* C2daTable::CellAt(int32_t nColumn, int32_t nRow) const
{
    if (nColumn < 0 || nRow < 0 || nColumn >= m_width || nRow >= m_height)
        return nullptr;
    static const CString kEmpty;
    const uint32_t first = m_pRowFirstCell[nRow];
    const uint32_t count = m_pRowFirstCell[nRow + 1] - first;
    return static_cast<uint32_t>(nColumn) < count ? &m_pCells[first + static_cast<uint32_t>(nColumn)] : &kEmpty;
}

CString C2daTable::GetAt(const C2daPosition& cell) const
{
    const CString* pCell = CellAt(cell.x, cell.y);
    return pCell != nullptr ? *pCell : m_default;
}

int32_t C2daTable::GetAtInt(const C2daPosition& cell) const
{
    const CString sCell = GetAt(cell);
    return static_cast<int32_t>(std::atoi(static_cast<LPCSTR>(sCell)));
}

CString C2daTable::GetAtByName(const CString& sColumn, const CString& sRow) const
{
    CString sColumnUpper = sColumn;
    CString sRowUpper = sRow;
    sColumnUpper.MakeUpper();
    sRowUpper.MakeUpper();
    int32_t nColumn = -1;
    for (uint16_t c = 0; c < m_width && nColumn < 0; ++c)
        if (m_pColumnNames[c] == sColumnUpper)
            nColumn = c;
    int32_t nRow = -1;
    for (uint16_t r = 0; r < m_height && nRow < 0; ++r)
        if (m_pRowNames[r] == sRowUpper)
            nRow = r;
    return GetAt(C2daPosition{nColumn, nRow});
}

CString C2daTable::GetColumnName(int32_t nColumn) const
{
    return nColumn >= 0 && nColumn < m_width ? m_pColumnNames[nColumn] : CString();
}

CString C2daTable::GetRowName(int32_t nRow) const
{
    return nRow >= 0 && nRow < m_height ? m_pRowNames[nRow] : CString();
}

BOOL C2daTable::Find(const CString& sText, C2daPosition& cell, BOOL bNames) const
{
    CString sUpper = sText;
    sUpper.MakeUpper();
    for (int32_t c = 0; c < m_width; ++c) {
        if (bNames == TRUE && m_pColumnNames[c] == sUpper) {
            cell = C2daPosition{c, -1};
            return TRUE;
        }
        for (int32_t r = 0; r < m_height; ++r) {
            if (bNames == TRUE && c == 0 && m_pRowNames[r] == sUpper) {
                cell = C2daPosition{-1, r};
                return TRUE;
            }
            if (*CellAt(c, r) == sUpper) {
                cell = C2daPosition{c, r};
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL C2daTable::FindNames(const CString& sText, CString& sColumn, CString& sRow, BOOL bNames) const
{
    C2daPosition cell{-1, -1};
    if (!Find(sText, cell, bNames))
        return FALSE;
    sColumn = GetColumnName(cell.x);
    sRow = GetRowName(cell.y);
    return TRUE;
}
