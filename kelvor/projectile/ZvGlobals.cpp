#include "projectile/ZvGlobals.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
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

namespace zvglobals {

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

// The companion index of the script name of an object held with a deny
// hold for the game tick; -1 when it cannot be taken.
int32_t CompanionIndexOfHeld(int32_t id)
{
    if (g_pObjectRegistry == nullptr || id == -1)
        return -1;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return -1;
    const int32_t nIndex =
        pObject->GetObjectType() & 1 ? GetCompanionIndex(CString(static_cast<CGameAIBase*>(pObject)->GetScriptName()))
                                     : -1;
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return nIndex;
}

// A creature not marked dead.
bool IsAlive(CGameObject* pObject)
{
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

// The living character of the id fits the selector (taken on the fast
// path; false when it cannot be).
bool IsLivingMatch(int32_t id, const CAIObjectType& selector)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    const bool bMatch = pObject->GetAIType().MatchSelector(selector, FALSE, FALSE) && IsAlive(pObject);
    g_pObjectRegistry->ReleaseShareFast(id);
    return bMatch;
}

// Whether the object's area is one of the names; false for a null object
// or one in no area.
bool StandsInOneOf(CGameObject* pObject, std::initializer_list<const char*> areas)
{
    if (pObject == nullptr || pObject->GetArea() == nullptr)
        return false;
    const CResourceName& area = pObject->GetArea()->resourceName;
    for (const char* szArea : areas)
        if (area == szArea)
            return true;
    return false;
}

// Stands in the group and is not spared: anything but a creature is never
// spared; a creature is when it carries the group's item.
BOOL IsInGroupUnspared(CGameObject* pObject, std::initializer_list<const char*> areas, const char* ward)
{
    if (!StandsInOneOf(pObject, areas))
        return FALSE;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return TRUE;
    return static_cast<CGameSprite*>(pObject)->FindItemSlot(CResourceName(ward), 0) < 0 ? TRUE : FALSE;
}

} // namespace zvglobals

int32_t GetCompanionIndexById(int32_t id)
{
    return zvglobals::CompanionIndexOfHeld(id);
}

// Empty slots and slots past the party count are skipped.
BOOL IsCompanionInParty(int32_t index)
{
    CVtxGame* pGame = zvglobals::Game();
    if (pGame == nullptr)
        return FALSE;
    for (int16_t slot = 0; slot < 6; ++slot) {
        const int32_t id = slot < pGame->m_partyCount ? pGame->m_partyIds[slot] : -1;
        if (id != -1 && zvglobals::CompanionIndexOfHeld(id) == index)
            return TRUE;
    }
    return FALSE;
}

// A selector naming a party member answers for that member alone; one
// naming anybody else is looked for among the waiting characters only.
BOOL IsLivingPartyMember(const CAIObjectType& selector)
{
    using namespace zvglobals;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return FALSE;
    const int32_t nNamed = selector.m_instanceId;
    if (nNamed != -1 && pGame->GetCharacterIndex(nNamed) != -1) {
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nNamed, &pObject) != CGameObjectRegistry::kDone)
            return FALSE;
        const bool bAlive = IsAlive(pObject);
        g_pObjectRegistry->ReleaseShareFast(nNamed);
        return bAlive ? TRUE : FALSE;
    }
    if (nNamed == -1) {
        for (int16_t i = 0; i < pGame->m_partyCount; ++i)
            if (IsLivingMatch(pGame->m_partyIds[i], selector))
                return TRUE;
    }
    for (INT_PTR i = 0; i < pGame->waitingList.GetSize(); ++i)
        if (IsLivingMatch(static_cast<int32_t>(pGame->waitingList[i]), selector))
            return TRUE;
    return FALSE;
}

BOOL IsAreaGroupAr0201(CResourceName areaName)
{
    for (const char* szArea : {"AR0201", "AR0202", "AR0203"})
        if (areaName == szArea)
            return TRUE;
    return FALSE;
}

BOOL IsAreaGroupAr0900(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"},
                                        story::kAr0900Ward);
}

BOOL IsAreaGroupAr1000(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR1000", "AR1001"}, story::kAr1000Ward);
}

BOOL IsAreaGroupAr1200(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"},
                                        story::kAr1200Ward);
}

// The hit triggers go out from the source: "hit by" (32) and "attacked
// by" (2), each carrying the source's selector. Nothing in a cut scene, and
// nothing when the source cannot be taken.
void CSpellVisualMode::SendSourceTriggers(int32_t sourceId, int32_t targetId, int32_t /*unused*/)
{
    constexpr int16_t kTriggerHitBy = 32;
    constexpr int16_t kTriggerAttackedBy = 2;
    CVtxGame* pGame = zvglobals::Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr || pGame->cutSceneMode != 0 ||
        pGame->m_gameMode == CVtxGame::kGameModeCutScene)
        return;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    for (int16_t nTrigger : {kTriggerHitBy, kTriggerAttackedBy})
        PostGameMessage(new CMessageAddTrigger(CScriptTrigger(nTrigger, pSource->GetAIType(), 0), sourceId, targetId));
    g_pObjectRegistry->ReleaseShareFast(sourceId);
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
