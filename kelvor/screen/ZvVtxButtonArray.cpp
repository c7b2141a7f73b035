#include "screen/ZvVtxButtonArray.h"

// The target kind and the tooltip only describe the button; they take no
// part in which ability the key names.
bool CAbilityKey::operator==(const CAbilityKey& other) const
{
    return m_type == other.m_type && m_slot == other.m_slot && m_ability == other.m_ability &&
           m_resRef == other.m_resRef;
}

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

// The buttons go back to the mode before the last SetMode; no rebuild.
int32_t CZvVtxButtonArray::RestorePreviousMode()
{
    m_mode = m_previousMode;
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

// Least bodies until the action buttons are built: the action panel's
// buttons forward to these. With no buttons filled there is nothing to
// activate, draw or page.
int32_t CZvVtxButtonArray::OnButtonClick(int32_t /*index*/)
{
    return 0;
}

int32_t CZvVtxButtonArray::RenderButtonPicture(POINT* /*pWhere*/, int32_t /*pressed*/, int32_t /*index*/,
                                               int32_t /*unused*/)
{
    return 0;
}

int32_t CZvVtxButtonArray::RenderButtonCount(POINT* /*pWhere*/, int32_t /*unused1*/, int32_t /*index*/,
                                             int32_t /*unused2*/)
{
    return 0;
}

int32_t CZvVtxButtonArray::UpdateButtons(int32_t /*keepMode*/, int32_t newMode)
{
    m_mode = newMode;
    return 1;
}

void CZvVtxButtonArray::ReapplyMode() {}

void CZvVtxButtonArray::OnPageButton(int32_t /*controlId*/) {}
