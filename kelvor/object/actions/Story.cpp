// The story and maze actions of the scriptable object: the maze's generation
// at the stored difficulty (226), raising and lowering that difficulty (283,
// 284) and leaving the maze (285); the records of the protagonist's death
// (288, 289); the end of the game with its end movies (309); and a companion
// placed from the fortress layout file (311). The story's names (variables,
// companions, files) are kept in game/StoryNames.h.
#include "object/CGameAIBase.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameMaze.h"
#include "creature/ObjCreature.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "object/actions/ActionFamilies.h"
#include "util/ByteOrder.h"
#include "win32/Profile.h"

namespace {

// A variable of the game's GLOBAL table, or null.
CGameVariable* GlobalVariable(const char* szName)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetVariables()->FindVariable(szName) : nullptr;
}

// Ids 283 and 284: one step towards 0 or 2; a value outside stays outside
// but moves one step (only these actions hold it within 0..2). Without the
// variable nothing changes.
int16_t StepMazeDifficulty(int32_t step)
{
    if (CGameVariable* pDifficulty = GlobalVariable(story::kMazeDifficulty)) {
        if (step < 0 && pDifficulty->m_intValue > 0)
            --pDifficulty->m_intValue;
        else if (step > 0 && pDifficulty->m_intValue < 2)
            ++pDifficulty->m_intValue;
    }
    return CGameAIBase::ACTION_DONE;
}

int16_t LeaveMaze()
{
    GetGameMaze()->LeaveMaze();
    return CGameAIBase::ACTION_DONE;
}

// Sets each of the GLOBAL variables that exists; a missing one is skipped.
void SetEachPresent(CGameAIBase& self, std::initializer_list<std::pair<const char*, int32_t>> values)
{
    for (const auto& value : values)
        if (CGameVariable* pVariable = self.GetScriptVariable("GLOBAL", value.first))
            pVariable->m_intValue = value.second;
}

// Ids 288 and 289.
int16_t RecordProtagonistDeath(CGameAIBase& self)
{
    const CScriptAction& action = self.m_curAction;
    SetEachPresent(self, {{story::kDeathX, action.m_point.x},
                          {story::kDeathY, action.m_point.y},
                          {story::kDeathArea, action.m_int1},
                          {story::kDeathState, action.m_int2}});
    return CGameAIBase::ACTION_DONE;
}

int16_t RecordPartyAtDeath(CGameAIBase& self)
{
    SetEachPresent(self, {{story::kDeathPartyX, self.m_curAction.m_point.x},
                          {story::kDeathPartyY, self.m_curAction.m_point.y}});
    return CGameAIBase::ACTION_DONE;
}

// Id 309: the four variables belong to the game's variable set; when one is
// missing none is written.
int16_t EndGameWithMovies(CGameAIBase& self)
{
    CGameVariable* pGameOver = self.GetScriptVariable("GLOBAL", story::kGameOver);
    CGameVariable* pMovies[3] = {};
    BOOL complete = pGameOver != nullptr;
    for (int i = 0; i < 3; ++i) {
        pMovies[i] = self.GetScriptVariable("GLOBAL", story::kEndMovies[i]);
        complete = complete && pMovies[i] != nullptr;
    }
    if (!complete)
        return CGameAIBase::ACTION_DONE;
    const CScriptAction& action = self.m_curAction;
    pGameOver->m_intValue = story::kGameOverValue;
    pMovies[0]->m_intValue = action.m_int1;
    pMovies[1]->m_intValue = action.m_int2;
    pMovies[2]->m_intValue = action.m_int3;
    return CGameAIBase::ACTION_DONE;
}

// ---- A companion from the fortress layout (id 311) ---------------------------

// A layout value names a file inside the override folder: nothing that
// climbs out of it, no folder and no drive.
BOOL IsBareFileName(const char* szName)
{
    return szName[0] != '\0' && std::strstr(szName, "..") == nullptr && std::strpbrk(szName, "\\/:") == nullptr;
}

// The whole file, or false when it cannot be opened or read.
BOOL ReadWholeFile(const CString& sPath, std::vector<BYTE>& bytes)
{
    CFile file;
    if (!file.Open(sPath, CFile::modeRead))
        return FALSE;
    BOOL read = FALSE;
    try {
        bytes.resize(file.GetLength());
        read = file.Read(bytes.data(), static_cast<UINT>(bytes.size())) == bytes.size();
    } catch (CFileException* pError) {
        pError->Delete();
    }
    file.Abort();
    return read;
}

// The companion's creature built from the override file the layout names:
// -1 when the layout has no entry, -2 when the name is refused, the file
// cannot be read or no creature results.
int16_t BuildFortressCompanion(const char* szSection, int32_t nCompanion, POINT point, CGameSprite*& pCreature)
{
    const CString sResource(story::kFortressCompanions[nCompanion]);
    const CString sKey = sResource + ".CRE";
    constexpr const char* kNoEntry = "XXXXXXXX";
    char value[128] = {};
    GetPrivateProfileStringA(szSection, sKey, kNoEntry, value, sizeof value, story::kFortressLayoutFile);
    if (std::strcmp(value, kNoEntry) == 0)
        return CGameAIBase::ACTION_DONE;
    if (!IsBareFileName(value))
        return CGameAIBase::ACTION_ERROR;
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(CString(story::kFortressCreatureFolder) + value, bytes))
        return CGameAIBase::ACTION_ERROR;
    pCreature = CGameSprite::Create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF,
                                    point.x, point.y);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_ERROR;
    pCreature->SetResourceName(CResourceName(sResource));
    return CGameAIBase::ACTION_NORMAL;
}

// The creature stands at the open cell nearest to P and is filed in the
// area's name table under its script name.
void PlaceFortressCompanion(CGameAIBase& self, CGameArea& area, CGameSprite& creature)
{
    const POINT& point = self.m_curAction.m_point;
    const POINT cell = PointToSearchCell(point.x, point.y);
    CGameAnimation& animation = creature.GetAnimation();
    const POINT open =
        area.searchMap.GetNearestOpenSquare(cell.x, cell.y, self.GetVisibleTerrainTable(), animation.GetPersonalSpace(), -1);
    creature.AddToArea(&area, SearchCellToPoint(open.x, open.y), 0, animation.GetMovementKind());

    char szName[CGameVariable::NameLength + 1] = {};
    std::strncpy(szName, creature.GetScriptName(), CGameVariable::NameLength);
    CGameVariable entry;
    entry.SetName(szName);
    entry.m_intValue = creature.GetId();
    area.nameTable.AddVariable(entry);
}

int16_t PlaceCompanionFromLayout(CGameAIBase& self)
{
    CGameVariable* pDescriptor = GlobalVariable(story::kFortDescriptor);
    if (pDescriptor == nullptr)
        return CGameAIBase::ACTION_DONE;
    CString sSection;
    sSection.Format("%d", pDescriptor->m_intValue);
    const int32_t nCompanion = self.m_curAction.m_int1 - story::kFirstFortressCompanion;
    if (nCompanion < 0 || nCompanion >= story::kFortressCompanionCount)
        return CGameAIBase::ACTION_DONE;
    CGameArea* pArea = self.GetArea();
    if (pArea == nullptr)
        return CGameAIBase::ACTION_ERROR;
    CGameSprite* pCreature = nullptr;
    const int16_t nBuilt = BuildFortressCompanion(sSection, nCompanion, self.m_curAction.m_point, pCreature);
    if (pCreature == nullptr)
        return nBuilt;
    PlaceFortressCompanion(self, *pArea, *pCreature);
    return CGameAIBase::ACTION_DONE;
}

} // namespace

// Id 226. Without the difficulty variable no maze is made.
int16_t CGameAIBase::GenerateMaze()
{
    CGameMaze* pMaze = GetGameMaze();
    if (CGameVariable* pDifficulty = GlobalVariable(story::kMazeDifficulty))
        pMaze->Generate(pDifficulty->m_intValue);
    return ACTION_DONE;
}

int16_t RunStoryAction(CGameAIBase& self, CGameObject* /*target*/)
{
    switch (self.m_curAction.m_id) {
    case 283:
        return StepMazeDifficulty(-1);
    case 284:
        return StepMazeDifficulty(1);
    case 285:
        return LeaveMaze();
    case 288:
        return RecordProtagonistDeath(self);
    case 289:
        return RecordPartyAtDeath(self);
    case 309:
        return EndGameWithMovies(self);
    case 311:
        return PlaceCompanionFromLayout(self);
    default:
        return CGameAIBase::ACTION_ERROR;
    }
}
