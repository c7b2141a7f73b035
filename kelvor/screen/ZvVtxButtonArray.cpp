#include "screen/ZvVtxButtonArray.h"

CZvVtxButtonArray::CZvVtxButtonArray()
    : m_pictureImage(CResourceName("AMGENB1")), m_digitImage(CResourceName("NUMBER"))
{
    m_digitImage.SetSequence(0);
    SetMode(0);
}

CZvVtxButtonArray::~CZvVtxButtonArray()
{
    FreeSpellButtonList();
}

int32_t CZvVtxButtonArray::SetMode(int32_t mode)
{
    m_previousMode = m_mode;
    m_mode = mode;
    return 1;
}

void CZvVtxButtonArray::FreeSpellButtonList()
{
    if (m_spellButtonList == nullptr)
        return;
    while (!m_spellButtonList->IsEmpty())
        delete m_spellButtonList->RemoveHead();
    delete m_spellButtonList;
    m_spellButtonList = nullptr;
}
