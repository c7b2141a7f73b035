#include "projectile/ZvGlobals.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "script/CAIObjectType.h"

#include <cmath>
#include <initializer_list>

CSpellVisualMode* g_pSpellVisualMode = nullptr;

// The mode publishes itself and starts off. The tables hold whole degrees;
// the scaled ones give the vertical part of a circle on the playfield,
// whose vertical distances count 3/4 of horizontal ones.
CSpellVisualMode::CSpellVisualMode()
{
    // The degree factor is kept in this form, not as pi / 180.
    constexpr double kRadiansPerDegree = 0.017453292519444445;
    for (int d = 0; d < TABLE_SIZE; ++d) {
        const double r = d * kRadiansPerDegree;
        m_sineTable[d] = std::sin(r);
        m_scaledSineTable[d] = std::sin(r) * 3.0 / 4.0;
        m_cosineTable[d] = std::cos(r);
        m_scaledCosineTable[d] = std::cos(r) * 3.0 / 4.0;
    }
    g_pSpellVisualMode = this;
    Reset();
}

void CSpellVisualMode::Reset()
{
    m_modeValue = 0;
    m_ownerId = -1;
    m_activeFlag = 0;
    activeTint = nullptr;
    m_musicPaused = 0;
    m_savedActions.RemoveAll();
}

// Least body until the spell visuals are built: entering keeps the value and
// the owner and turns the mode on, leaving turns it off and forgets them; no
// object is frozen or given back; the music pause is only noted.
void CSpellVisualMode::SetMode(CGameArea* /*area*/, int32_t value, int32_t pauseMusic, int32_t ownerId)
{
    ++m_setModeCalls;
    if (value != 0) {
        m_modeValue = value;
        m_ownerId = ownerId;
        m_activeFlag = 1;
        if (pauseMusic != 0)
            m_musicPaused = 1;
        return;
    }
    m_modeValue = 0;
    m_ownerId = -1;
    m_activeFlag = 0;
    if (pauseMusic != 0)
        m_musicPaused = 0;
}

const char* const COMPANION_SCRIPT_NAMES[8] = {"HERO", "ALDRIC", "BRYNNE", "CAEL", "DESSA", "EDRIK", "FAYE", "GORLAN"};

int32_t GetCompanionIndex(const CString& name)
{
    for (int32_t i = 0; i < 8; ++i)
        if (name.CompareNoCase(COMPANION_SCRIPT_NAMES[i]) == 0)
            return i;
    return -1;
}

BOOL IsLivingPartyMember(const CAIObjectType& selector)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return FALSE;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        const int32_t id = pGame->m_partyIds[i];
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        BOOL living = FALSE;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pSprite = static_cast<CGameSprite*>(pObject);
            living = (pSprite->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0 &&
                     pSprite->GetAIType().MatchSelector(selector, FALSE, FALSE);
        }
        g_pObjectRegistry->ReleaseShareFast(id);
        if (living)
            return TRUE;
    }
    return FALSE;
}

BOOL IsAreaGroupAr0201(const CString& sAreaName)
{
    for (const char* szArea : {"AR0201", "AR0202", "AR0203"})
        if (sAreaName.CompareNoCase(szArea) == 0)
            return TRUE;
    return FALSE;
}

namespace zvglobals {

// Whether the object's area is one of the names (without regard to case);
// false for a null object or one in no area.
BOOL StandsInOneOf(CGameObject* pObject, std::initializer_list<const char*> areas)
{
    if (pObject == nullptr || pObject->GetArea() == nullptr)
        return FALSE;
    const CString sArea = pObject->GetArea()->resourceName.GetString();
    for (const char* szArea : areas)
        if (sArea.CompareNoCase(szArea) == 0)
            return TRUE;
    return FALSE;
}

} // namespace zvglobals

BOOL IsAreaGroupAr0900(CGameObject* pObject)
{
    return zvglobals::StandsInOneOf(pObject, {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"});
}

BOOL IsAreaGroupAr1000(CGameObject* pObject)
{
    return zvglobals::StandsInOneOf(pObject, {"AR1000", "AR1001"});
}

BOOL IsAreaGroupAr1200(CGameObject* pObject)
{
    return zvglobals::StandsInOneOf(pObject, {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"});
}

// Two decimal numbers separated by a full stop or a comma, optionally in
// square brackets; the trimmed text is at least five characters long.
// The flash goes to the front of the visible area; null when it cannot be
// placed there (it is deleted then).
CGameScreenFlash* CSpellVisualMode::MakeScreenFlash(int32_t /*unused*/, uint8_t r, uint8_t g, uint8_t b)
{
    auto* pFlash = new CGameScreenFlash(r, g, b, CGameObject::LIST_FRONT, CResourceName(), 0, 100);
    if (!pFlash->PlaceInArea()) {
        delete pFlash;
        return nullptr;
    }
    return pFlash;
}

POINT CSpellVisualMode::ParsePoint(const char* text)
{
    const POINT none = {-1, -1};
    if (text == nullptr)
        return none;
    CString sText(text);
    sText.TrimLeft();
    sText.TrimRight();
    if (sText.GetLength() < 5)
        return none;
    if (sText[0] == '[' && sText[sText.GetLength() - 1] == ']')
        sText = sText.Mid(1, sText.GetLength() - 2);
    int nSeparator = sText.Find('.');
    if (nSeparator < 0)
        nSeparator = sText.Find(',');
    if (nSeparator <= 0 || nSeparator + 1 >= sText.GetLength())
        return none;
    const auto parse = [](const CString& sNumber, LONG& value) {
        const CString sTrimmed = sNumber;
        if (sTrimmed.IsEmpty() || sTrimmed.GetLength() > 9)
            return false;
        LONG nValue = 0;
        for (int i = 0; i < sTrimmed.GetLength(); ++i) {
            const char c = sTrimmed[i];
            if (c < '0' || c > '9')
                return false;
            nValue = nValue * 10 + (c - '0');
        }
        value = nValue;
        return true;
    };
    POINT point;
    if (!parse(sText.Left(nSeparator), point.x) || !parse(sText.Mid(nSeparator + 1), point.y))
        return none;
    return point;
}
