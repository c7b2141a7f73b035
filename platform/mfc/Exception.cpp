#include "mfc/File.h"

#include <cstdlib>
#include <new>

namespace {

// The block that CException::operator new handed out last on this thread and
// that no exception's constructor has claimed yet.
thread_local void* t_newException = nullptr;

} // namespace

void* CException::operator new(size_t size)
{
    void* p = std::malloc(size);
    if (p == nullptr)
        throw std::bad_alloc();
    t_newException = p;
    return p;
}

void CException::operator delete(void* p)
{
    std::free(p);
}

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete), m_bOnHeap(t_newException == this)
{
    t_newException = nullptr;
}

void CException::Delete()
{
    if (m_bAutoDelete && m_bOnHeap)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}
