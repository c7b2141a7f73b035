#include "projectile/ZvGlobals.h"

CSpellVisualMode* g_pSpellVisualMode = nullptr;

// Least bodies until the spell visuals are built: the mode publishes itself
// and starts off; the tables stay empty until then.
CSpellVisualMode::CSpellVisualMode() : m_sineTable{}, m_scaledSineTable{}, m_cosineTable{}, m_scaledCosineTable{}
{
    g_pSpellVisualMode = this;
    Reset();
}

void CSpellVisualMode::Reset()
{
    m_modeValue = 0;
    m_ownerId = -1;
    m_activeFlag = 0;
    activeTint = nullptr;
    m_savedActions.RemoveAll();
}

const char* const COMPANION_SCRIPT_NAMES[8] = {"HERO", "ALDRIC", "BRYNNE", "CAEL", "DESSA", "EDRIK", "FAYE", "GORLAN"};

int32_t GetCompanionIndex(const CString& name)
{
    for (int32_t i = 0; i < 8; ++i)
        if (name.CompareNoCase(COMPANION_SCRIPT_NAMES[i]) == 0)
            return i;
    return -1;
}

BOOL IsAreaGroupAr0201(const CString& sAreaName)
{
    for (const char* szArea : {"AR0201", "AR0202", "AR0203"})
        if (sAreaName.CompareNoCase(szArea) == 0)
            return TRUE;
    return FALSE;
}
