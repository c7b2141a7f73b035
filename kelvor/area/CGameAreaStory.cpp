// The area's fixed story rules: the first-visit checks of a freshly loaded
// area and where the protagonist goes when it dies. The story names are
// shared with the game data (game/StoryNames.h).
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "projectile/ZvGlobals.h"
#include "screen/ckelvorprojector.h"
#include "ui/VtxCursor.h"

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t kTravelAction = 110;
constexpr int32_t kPartyTravelMark = 1234567;
constexpr int32_t kDefaultDeathState = 35;
constexpr int32_t kSlabState = 36;

CGameVariable* FindGlobal(LPCSTR szName)
{
    return CGameAIBase::FindScriptVariable("GLOBAL", szName, nullptr);
}

// The protagonist held exclusively for the tick thread, given back when the
// holder goes.
class CProtagonistHold {
public:
    explicit CProtagonistHold(CVtxGame* pGame) : m_id(pGame != nullptr ? pGame->GetCharacterId(0) : -1)
    {
        CGameObject* pObject = nullptr;
        if (m_id != -1 && g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetDenyWait(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                CGameObjectRegistry::kDone) {
            m_pObject = pObject;
        }
    }
    ~CProtagonistHold()
    {
        if (m_pObject != nullptr)
            g_pObjectRegistry->ReleaseDeny(m_id, CGameObjectRegistry::kGameThread);
    }
    CProtagonistHold(const CProtagonistHold&) = delete;
    CProtagonistHold& operator=(const CProtagonistHold&) = delete;

    CGameSprite* Get() const
    {
        return m_pObject != nullptr && m_pObject->GetObjectType() == CGameObject::TYPE_CREATURE
                   ? static_cast<CGameSprite*>(m_pObject)
                   : nullptr;
    }
    int32_t GetId() const { return m_id; }

private:
    int32_t m_id;
    CGameObject* m_pObject = nullptr;
};

// The opening movie of the city, once.
void PlayOpeningMovie(CGameVariable* pMovieFlag)
{
    if (pMovieFlag == nullptr || pMovieFlag->m_intValue != 0)
        return;
    if (g_pKelvorDravek != nullptr) {
        if (CVtxCursor* pCursor = Cursor())
            pCursor->m_bLoaded = FALSE;
        if (g_pKelvorDravek->m_pKelvorProjector != nullptr)
            g_pKelvorDravek->m_pKelvorProjector->PlayMovie(CResourceName(story::kOpeningMovie), TRUE, FALSE, TRUE);
    }
    pMovieFlag->m_intValue = 1;
}

// The protagonist wakes on the slab facing direction 2, once.
void PoseOnSlab(CVtxGame* pGame, CGameVariable* pSlab)
{
    if (pSlab == nullptr || pSlab->m_intValue != 0)
        return;
    pSlab->m_intValue = 1;
    CProtagonistHold hold(pGame);
    CGameSprite* pProtagonist = hold.Get();
    if (pProtagonist == nullptr)
        return;
    pProtagonist->TurnTo(2);
    pProtagonist->SetDirection(2);
    PostGameMessage(new CMessageSetSequence(kSlabState, hold.GetId(), hold.GetId()));
}

// An area name from INI text: upper case, with "AR" in front unless it
// begins with "A".
CString DeathAreaName(const CString& sValue)
{
    CString sName = sValue;
    sName.MakeUpper();
    if (sName.IsEmpty() || sName[0] != 'A')
        sName = "AR" + sName;
    return sName;
}

CString FormatAreaNumber(int32_t nValue)
{
    char szName[32];
    std::snprintf(szName, sizeof szName, "AR%4.4d", nValue);
    return CString(szName);
}

// Reads a variable that must exist and be above 0 (and at most nMax), and
// clears it.
BOOL TakePositive(LPCSTR szName, int32_t nMax, int32_t& nValue)
{
    CGameVariable* pVariable = FindGlobal(szName);
    if (pVariable == nullptr)
        return FALSE;
    nValue = pVariable->m_intValue;
    pVariable->m_intValue = 0;
    return nValue > 0 && nValue <= nMax;
}

// Where the protagonist and the party go when the protagonist dies.
struct ProtagonistDeath {
    CString area;
    POINT point = {-1, -1};
    CString partyArea;
    POINT partyPoint = {-1, -1};
    int32_t state = kDefaultDeathState;
};

// The fixed story character leaves the area's queries and scripts.
void HideStoryCharacter(CGameArea& area)
{
    for (POSITION pos = area.objectsSorted.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(area.objectsSorted.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (nId == area.areaScriptObjectId ||
            g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
            const CString sScriptName(pCreature->m_scriptName,
                                      static_cast<int>(strnlen(pCreature->m_scriptName, sizeof pCreature->m_scriptName)));
            if (sScriptName.CompareNoCase(story::kHiddenCharacterScriptName) == 0)
                pCreature->m_renderActive = FALSE;
        }
        g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
}

BOOL ReadDeathRule(CIniFile& iniFile, ProtagonistDeath& death)
{
    const auto value = [&iniFile](LPCSTR szKey) -> const CIniEntry* {
        return iniFile.FindEntry(story::kDeathSection, szKey);
    };
    const CIniEntry* pArea = value("destare");
    const CIniEntry* pPoint = value("point");
    if (pArea == nullptr || pPoint == nullptr)
        return FALSE;
    death.area = DeathAreaName(pArea->m_value);
    death.point = CSpellVisualMode::ParsePoint(pPoint->m_value);
    if (pArea->m_value.IsEmpty() || death.point.x < 0 || death.point.y < 0)
        return FALSE;
    const CIniEntry* pPartyArea = value("partyarea");
    death.partyArea = pPartyArea != nullptr ? DeathAreaName(pPartyArea->m_value) : death.area;
    death.partyPoint = death.point;
    if (const CIniEntry* pPartyPoint = value("partypoint")) {
        const POINT point = CSpellVisualMode::ParsePoint(pPartyPoint->m_value);
        if (point.x >= 0 && point.y >= 0)
            death.partyPoint = point;
    }
    const CIniEntry* pState = value("state");
    death.state = pState != nullptr && !pState->m_value.IsEmpty() ? std::atoi(pState->m_value) : kDefaultDeathState;
    return TRUE;
}

BOOL ReadDeathVariables(ProtagonistDeath& death)
{
    int32_t nArea = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!TakePositive(story::kDeathArea, INT32_MAX, nArea) || !TakePositive(story::kDeathState, 43, death.state))
        return FALSE;
    const BOOL bX = TakePositive(story::kDeathX, INT32_MAX, nX);
    const BOOL bY = TakePositive(story::kDeathY, INT32_MAX, nY);
    if (!bX || !bY)
        return FALSE;
    death.area = FormatAreaNumber(nArea);
    death.point = {nX, nY};
    int32_t nPartyX = 0;
    int32_t nPartyY = 0;
    const BOOL bPartyX = TakePositive(story::kDeathPartyX, INT32_MAX, nPartyX);
    const BOOL bPartyY = TakePositive(story::kDeathPartyY, INT32_MAX, nPartyY);
    death.partyPoint = bPartyX && bPartyY ? POINT{nPartyX, nPartyY} : death.point;
    int32_t nPartyArea = 0;
    death.partyArea = TakePositive(story::kDeathPartyArea, INT32_MAX, nPartyArea) ? FormatAreaNumber(nPartyArea)
                                                                                   : death.area;
    return TRUE;
}

// An area-travel action: the area name, the point, both integers 0.
CScriptAction MakeTravelAction(const CString& sArea, const POINT& point)
{
    CScriptAction action(kTravelAction, point, 0, 0);
    action.m_string1 = sArea;
    return action;
}

// Travel actions for the party and the protagonist, the protagonist's pose,
// and the three actions that play out its death (they run as 205, 49, 218).
void SendProtagonistAway(CVtxGame* pGame, CGameSprite* pProtagonist, const ProtagonistDeath& death)
{
    CScriptAction protagonistTravel = MakeTravelAction(death.area, death.point);
    CScriptAction partyTravel = MakeTravelAction(death.partyArea, death.partyPoint);
    partyTravel.m_int3 = kPartyTravelMark;
    if (pGame != nullptr)
        pGame->GiveActionToAllCharacters(partyTravel, TRUE, &protagonistTravel);
    // On the slab the creature's held wake-up keeps its first frame for a
    // tick, as at a new game's start.
    if (death.state == kSlabState) {
        if (pGame != nullptr)
            pGame->m_startFlag = 1;
        pProtagonist->SetDirection(2);
        pProtagonist->SetSequence(kSlabState);
    } else {
        pProtagonist->SetDirection(0);
        pProtagonist->SetSequence(static_cast<int16_t>(death.state));
    }
    pProtagonist->InsertAction(CScriptAction(218, POINT{-1, -1}, death.state, -1));
    pProtagonist->InsertAction(CScriptAction(49, death.point, 0, -1));
    pProtagonist->InsertAction(CScriptAction(205, POINT{-1, -1}, 1, -1));
}

} // namespace

// Runs on every settling update; the flags the checks set make each happen
// once.
void CGameArea::RunFirstVisitChecks()
{
    CGameObject* pScriptObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(areaScriptObjectId, CGameObjectRegistry::kGameThread, &pScriptObject,
                                       INFINITE) != CGameObjectRegistry::kDone)
        return;
    CGameVariable* pMovieFlag = FindGlobal(story::kOpeningMovieFlag);
    CGameVariable* pSlab = FindGlobal(story::kSlabVariable);
    CGameVariable* pVisited = FindGlobal(story::kCityVisited);
    const CString sArea = resourceName.GetString();
    if (sArea.CompareNoCase(story::kCityArea) == 0)
        PlayOpeningMovie(pMovieFlag);
    else if (sArea.CompareNoCase(story::kSlabArea) == 0)
        PoseOnSlab(GetGame(), pSlab);
    else if (sArea.CompareNoCase(story::kHiddenCharacterArea) == 0 && pVisited != nullptr && pVisited->m_intValue > 0)
        HideStoryCharacter(*this);
    g_pObjectRegistry->ReleaseDeny(areaScriptObjectId, CGameObjectRegistry::kGameThread);
}

// The rule of the area's INI text, or else of the global variables the
// game's scripts prepare; 0 when neither gives a destination.
BOOL CGameArea::HandleProtagonistDeath(CGameSprite* pProtagonist)
{
    if (pProtagonist == nullptr)
        return FALSE;
    if (CIniSection* pVariables = iniFile.FindSection(story::kDeathVariablesSection))
        for (POSITION pos = pVariables->GetHeadPosition(); pos != nullptr;) {
            const CIniEntry* pEntry = static_cast<const CIniEntry*>(pVariables->GetNext(pos));
            if (CGameVariable* pVariable = FindGlobal(pEntry->m_key))
                pVariable->m_intValue = std::atoi(pEntry->m_value);
        }
    ProtagonistDeath death;
    if (iniFile.FindSection(story::kDeathSection) != nullptr) {
        if (!ReadDeathRule(iniFile, death))
            return FALSE;
    } else if (!ReadDeathVariables(death)) {
        return FALSE;
    }
    SendProtagonistAway(GetGame(), pProtagonist, death);
    return TRUE;
}

