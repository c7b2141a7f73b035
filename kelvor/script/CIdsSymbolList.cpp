// IDS symbol lists: reading an IDS text resource into (id, name) symbols,
// the lookups by name and by id, and the game state's cache of lists.
#include "script/CCompiledScript.h"

#include "resource/DkDimm.h"
#include "frame/Dravek.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The part of a symbol's name that lookups compare: everything before the
// first "(" (the parameter signature), without surrounding white space.
CString NameKey(const CString& name)
{
    const int bracket = name.Find('(');
    CString key = bracket >= 0 ? name.Left(bracket) : name;
    key.TrimLeft();
    key.TrimRight();
    return key;
}

// One line as "%i %s" reads it: an integer (decimal, 0x hexadecimal or octal
// with a leading 0, optionally signed), then a word of at most 255
// characters. False when the line lacks either; such lines are skipped.
bool ScanLine(const std::string& line, int32_t& id, std::string& name)
{
    const char* text = line.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text)
        return false;
    const char* p = end;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* word = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)) && p - word < 255)
        ++p;
    if (p == word)
        return false;
    id = static_cast<int32_t>(static_cast<uint32_t>(value));
    name.assign(word, p);
    return true;
}

} // namespace

CIdsSymbolList::CIdsSymbolList(const CResourceName& name)
{
    Load(name, FALSE);
}

CIdsSymbolList::~CIdsSymbolList()
{
    while (!m_symbols.IsEmpty())
        delete m_symbols.RemoveHead();
    if (m_resource.m_pResource != nullptr) {
        if (m_resource.m_requested)
            m_resource.m_pResource->CancelRequest();
        if (g_pDravek != nullptr)
            g_pDravek->m_dimm.ReleaseResourceObject(m_resource.m_pResource);
        m_resource.m_pResource = nullptr;
    }
}

void CIdsSymbolList::Load(const CResourceName& name, BOOL buildIndex)
{
    m_resource.SetResourceName(name);
    CTextResource* resource = static_cast<CTextResource*>(m_resource.m_pResource);
    if (resource == nullptr)
        return;

    resource->Request();
    resource->Fetch();
    const CString copy = resource->GetText();
    resource->Release();

    // The first line is a header.
    const std::string text(static_cast<LPCSTR>(copy), static_cast<size_t>(copy.GetLength()));
    const size_t headerEnd = text.find('\n');
    if (headerEnd != std::string::npos) {
        size_t pos = headerEnd + 1;
        while (pos < text.size()) {
            size_t lineEnd = text.find('\n', pos);
            if (lineEnd == std::string::npos)
                lineEnd = text.size();
            int32_t id = 0;
            std::string word;
            if (ScanLine(text.substr(pos, lineEnd - pos), id, word)) {
                CIdsSymbol* symbol = new CIdsSymbol;
                symbol->m_id = id;
                symbol->m_name = word.c_str();
                m_symbols.AddTail(symbol);
            }
            pos = lineEnd + 1;
        }
    }

    m_index.clear();
    m_indexSize = 0;
    m_hasIndex = FALSE;
    if (!buildIndex)
        return;
    int32_t largest = 0;
    for (POSITION p = m_symbols.GetHeadPosition(); p != nullptr;) {
        const int32_t id = m_symbols.GetNext(p)->m_id;
        if (id < 0)
            return; // a list with a negative id is never indexed
        if (id > largest)
            largest = id;
    }
    // Sparse: one entry per id present, however large the ids are.
    m_indexSize = int64_t{largest} + 1;
    for (POSITION p = m_symbols.GetHeadPosition(); p != nullptr;) {
        CIdsSymbol* symbol = m_symbols.GetNext(p);
        m_index[symbol->m_id] = symbol; // a later symbol with the same id wins
    }
    m_hasIndex = TRUE;
}

CIdsSymbol* CIdsSymbolList::FindByName(const CString& name, BOOL exact) const
{
    CString wanted = name;
    wanted.TrimLeft();
    wanted.TrimRight();
    for (POSITION p = m_symbols.GetHeadPosition(); p != nullptr;) {
        CIdsSymbol* symbol = m_symbols.GetNext(p);
        const CString key = NameKey(symbol->m_name);
        if (exact ? key == wanted : key.CompareNoCase(wanted) == 0)
            return symbol;
    }
    return nullptr;
}

CIdsSymbol* CIdsSymbolList::FindById(int32_t id) const
{
    if (m_hasIndex) {
        if (id <= 0 || id >= m_indexSize)
            return nullptr;
        const auto found = m_index.find(id);
        return found != m_index.end() ? found->second : nullptr;
    }
    for (POSITION p = m_symbols.GetHeadPosition(); p != nullptr;) {
        CIdsSymbol* symbol = m_symbols.GetNext(p);
        if (symbol->m_id == id)
            return symbol;
    }
    return nullptr;
}

CIdsCache::~CIdsCache()
{
    while (!m_entries.IsEmpty())
        delete m_entries.RemoveHead();
}

CIdsSymbolList& CIdsCache::Get(const CString& name)
{
    for (POSITION p = m_entries.GetHeadPosition(); p != nullptr;) {
        CIdsCacheEntry* entry = m_entries.GetNext(p);
        if (entry->m_name.CompareNoCase(name) == 0)
            return entry->m_symbols;
    }
    CIdsCacheEntry* entry = new CIdsCacheEntry(name);
    m_entries.AddTail(entry);
    return entry->m_symbols;
}

void CIdsCache::Remove(const CString& name)
{
    for (POSITION p = m_entries.GetHeadPosition(); p != nullptr;) {
        const POSITION current = p;
        CIdsCacheEntry* entry = m_entries.GetNext(p);
        if (entry->m_name.CompareNoCase(name) == 0) {
            m_entries.RemoveAt(current);
            delete entry;
            return;
        }
    }
}
