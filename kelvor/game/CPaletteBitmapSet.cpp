// The numbered colour palettes of the creature animations.
#include "game/CVtxGame.h"

#include "frame/Dravek.h"

int32_t CPaletteBitmapSet::Load(const CString& sPrefix)
{
    Clear();
    m_prefix = sPrefix;
    if (g_pDravek == nullptr)
        return 0;
    for (int i = 0; i < kCount; ++i) {
        CString sName;
        sName.Format("%s%d", static_cast<LPCSTR>(sPrefix), i + kFirstNumber);
        // Only a number whose plain bitmap exists; its companion is taken
        // without a test of its own.
        if (g_pDravek->m_dimm.m_keyTable.FindEntry(CResourceName(sName), 1) == nullptr)
            continue;
        m_plain[i] = new CBitmapImage;
        m_plain[i]->SetResRef(CResourceName(sName));
        m_companion[i] = new CBitmapImage;
        m_companion[i]->SetResRef(CResourceName(sName + "c"));
        ++m_count;
    }
    return m_count;
}

void CPaletteBitmapSet::Clear()
{
    for (int i = 0; i < kCount; ++i) {
        delete m_plain[i];
        delete m_companion[i];
        m_plain[i] = nullptr;
        m_companion[i] = nullptr;
    }
    m_count = 0;
}

CBitmapImage* CPaletteBitmapSet::Get(int32_t nNumber, int32_t nVariant)
{
    const int32_t i = nNumber - kFirstNumber;
    if (i < 0 || i >= kCount)
        return nullptr;
    return nVariant == 1 ? m_companion[i] : m_plain[i];
}
