// Questions about the creature and its surroundings: its name, the light it
// stands in, its chances and its money; the object queries it overrides, the
// auto-pause request, the walking sound and the exported-character holder.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace {

constexpr int32_t kNoNameRef = -1;
constexpr uint32_t kDayLength = 108000;
constexpr uint32_t kNightStart = 99000;
constexpr uint32_t kNightEnd = 27000;
constexpr uint16_t kDayNightArea = 0x400;
constexpr int32_t kAutoPauseSuppressedMode = 0x502;
constexpr int32_t kAutoPauseColor = 0xFF00;
constexpr COLORREF kWhiteTint = 0xFFFFFF;
constexpr uint8_t kSpeechChannel = 15;
constexpr uint8_t kSearchingModalState = 2;
constexpr uint8_t kModalStateWithFeedback = 3;
constexpr int16_t kModalStateEndedFeedback = 23;

// The text of a talk-table reference; empty when the table cannot give it.
CString TalkText(DWORD nRef, CTalkEntry& entry)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_cTlkTable.IsFetchable(nRef))
        g_pKelvorDravek->m_cTlkTable.Fetch(nRef, entry);
    return entry.m_text;
}

// The reason shown with an auto-pause: kinds 1, 32 and 64 tell the
// protagonist and the second companion apart from everyone else.
DWORD AutoPauseText(uint32_t nKind, int32_t nCompanion)
{
    const bool bNamed = nCompanion == 0 || nCompanion == 2;
    switch (nKind) {
    case 1: return bNamed ? 66291 : 43162;
    case 2: return 42518;
    case 4: return 43156;
    case 8: return 43158;
    case 16: return 43159;
    case 32: return bNamed ? 66290 : 43161;
    case 64: return bNamed ? 65516 : 43164;
    default: return 17324;
    }
}

} // namespace

// ---- Names and speech ----

// A name reference of -1 keeps the creature's own text; any other is fetched
// again on every call (a reference the talk table cannot give keeps the text).
const CString& CGameSprite::GetName()
{
    const DWORD nRef = platform::ReadLE32(m_baseStats + (OFS_NAME - BASE_STATS_OFFSET));
    if (static_cast<int32_t>(nRef) != kNoNameRef) {
        CTalkEntry entry;
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_cTlkTable.IsFetchable(nRef) &&
            g_pKelvorDravek->m_cTlkTable.Fetch(nRef, entry))
            m_name = entry.m_text;
    }
    return m_name;
}

// Without a name reference: -2 - the character slot (-2 also outside the
// slots).
int32_t CGameSprite::GetNameStrref()
{
    const int32_t nRef = static_cast<int32_t>(platform::ReadLE32(m_baseStats + (OFS_NAME - BASE_STATS_OFFSET)));
    if (nRef != kNoNameRef)
        return nRef;
    CVtxGame* pGame = Game();
    const int16_t nSlot = pGame != nullptr ? pGame->GetCharacterSlotOfId(m_id) : -1;
    return -2 - (nSlot == -1 ? 0 : nSlot);
}

// A speaker of -7..-2 is the party member of character slot -2 - speaker;
// its name stays empty when the registry refuses it.
void CGameSprite::DisplaySpeech(int32_t nSpeaker, int32_t nText, COLORREF nameColor, COLORREF textColor)
{
    CVtxGame* pGame = Game();
    CString sName;
    if (nSpeaker >= -7 && nSpeaker <= -2) {
        const int32_t nId = pGame != nullptr ? pGame->GetCharacterSlot(static_cast<int16_t>(-2 - nSpeaker)) : -1;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry != nullptr && g_pObjectRegistry->GetShareFast(nId, &pObject) == 0) {
            if (pObject->GetObjectType() == TYPE_CREATURE)
                sName = static_cast<CGameSprite*>(pObject)->GetName();
            g_pObjectRegistry->ReleaseShareFast(nId);
        }
    } else {
        CTalkEntry speaker;
        sName = TalkText(static_cast<DWORD>(nSpeaker), speaker);
    }
    CTalkEntry line;
    CString sText = TalkText(static_cast<DWORD>(nText), line);
    if (line.m_sound.GetResRef().IsValid()) {
        if (!line.m_sound.IsLooping())
            line.m_sound.SetFireAndForget(TRUE);
        line.m_sound.SetChannel(kSpeechChannel, m_pArea);
        line.m_sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    }
    sText.TrimLeft();
    sText.TrimRight();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (sText.IsEmpty() || pWorld == nullptr)
        return;
    if (pWorld->m_messageText != nullptr && pWorld->IsMessageTextShown()) {
        pWorld->DisplayDialogText(sName, sText, nameColor, textColor, -1, 0);
        return;
    }
    pWorld->KeepMessageLine(sName, sText, nameColor, textColor);
    pWorld->ShowObjectText(m_id, sText, textColor);
}

// Kind 1 for a creature never talked to, else 20; in a network game the
// request goes by message.
void CGameSprite::PlayTargetSelectionSound(CGameSprite* pOther)
{
    if (pOther == nullptr)
        return;
    const uint8_t nKind = pOther->m_talkCount == 0 ? 1 : 20;
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive())
        pOther->PlaySoundSetEntry(nKind, 1, 1, 0, -1);
    else
        PostGameMessage(new CMessagePlaySoundSetEntry(nKind, 1, 1, -1, m_id, pOther->m_id));
}

// ---- Auto-pause ----

// Writes the world screen's one pending pause for a party member or a
// controlled creature; the world screen pauses on its next update.
void CGameSprite::OnAutoPauseEvent(uint32_t eventBit)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->m_gameMode == kAutoPauseSuppressedMode || pGame->cutSceneMode != 0)
        return;
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_activeFlag != 0)
        return;
    if ((eventBit & static_cast<uint32_t>(pGame->m_options.m_autoPauseState)) == 0)
        return;
    if (pGame->GetCharacterIndex(m_id) == -1 && pGame->m_controlledCreatures.Find(m_id) == nullptr)
        return;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    pWorld->m_autoPauseId = m_id;
    pWorld->m_autoPauseText = AutoPauseText(eventBit, GetCompanionIndex(CString(GetScriptName())));
    pWorld->m_autoPauseColor = kAutoPauseColor;
    pWorld->m_autoPauseSound = GetNameStrref();
}

// ---- Darkness, search chance, walking sound ----

// At night, in an area with day and night, where the light at the
// creature's feet under the display's tint is dark.
bool CGameSprite::IsInDarkness()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || m_pArea == nullptr || (m_pArea->viewport.areaTypeFlags & kDayNightArea) == 0)
        return false;
    const uint32_t nTime = pGame->m_clock.m_gameTime % kDayLength;
    if (nTime < kNightStart && nTime >= kNightEnd)
        return false;
    const POINT feet = {m_pos.x, m_pos.y + m_pArea->GetHeightOffset(m_pos, m_listType) + m_height};
    const COLORREF light = m_pArea->GetLightColor(feet, m_listType);
    CDisplayMode* pMode = CurrentDisplayMode();
    return IsDarkLight(light, pMode != nullptr ? pMode->m_tintColor : kWhiteTint) != FALSE;
}

BOOL CGameSprite::IsDarkLight(COLORREF light, COLORREF tint)
{
    return GetRValue(light) * GetRValue(tint) / 255 <= 100 && GetGValue(light) * GetGValue(tint) / 255 <= 100 &&
           GetBValue(light) * GetBValue(tint) / 255 <= 200;
}

// In percent: by class, plus the race's bonus; searching (modal state 2)
// always finds.
int32_t CGameSprite::GetSearchChance()
{
    if (m_modalState == kSearchingModalState)
        return 100;
    int32_t nChance = 10;
    switch (m_typeAI.m_class) {
    case CComputedStats::CLASS_THIEF:
    case CComputedStats::CLASS_BARD:
    case CComputedStats::CLASS_FIGHTER_THIEF:
    case CComputedStats::CLASS_FIGHTER_MAGE_THIEF:
    case CComputedStats::CLASS_MAGE_THIEF:
    case CComputedStats::CLASS_CLERIC_THIEF:
        nChance = 15;
        break;
    case 0:
    case CComputedStats::CLASS_MAGE:
        nChance = 5;
        break;
    default:
        if (m_typeAI.m_class >= 19)
            nChance = 5;
        break;
    }
    switch (m_typeAI.m_race) {
    case 2: nChance += 20; break;
    case 4: nChance += 10; break;
    case 5: nChance += 5; break;
    default: break;
    }
    return nChance;
}

// The first general sound takes the animation's walking sound for the
// terrain under the creature (none for a terrain without one).
void CGameSprite::SetWalkingSound()
{
    m_generalSoundIndex = 0;
    const int16_t nTerrain =
        m_pArea != nullptr ? m_pArea->searchMap.GetTerrain(m_pos.x / 16, m_pos.y / 12) : static_cast<int16_t>(0);
    // A name of the animation's own is ours to free; the shared empty one is not.
    char* pName = m_animation.GetWalkingSound(nTerrain);
    CResourceName name;
    if (pName != nullptr && pName != CGameAnimationType::s_emptySoundName) {
        name = CResourceName::FromField(reinterpret_cast<const uint8_t*>(pName));
        delete[] pName;
    }
    m_generalSounds[0].SetResRef(name);
}

// ---- Experience, modal state, travel ----

// Under per-class progress the field follows the base class: mage, fighter
// and thief have one each, every other class none.
uint32_t* CGameSprite::GetExperiencePtr()
{
    auto field = [this](uint32_t nOffset) { return reinterpret_cast<uint32_t*>(m_baseStats + (nOffset - BASE_STATS_OFFSET)); };
    if (m_derivedStats.m_perClassProgress != 1)
        return field(OFS_EXPERIENCE);
    switch (m_baseTypeAI.m_class) {
    case CComputedStats::CLASS_MAGE: return field(OFS_EXPERIENCE_MAGE);
    case CComputedStats::CLASS_FIGHTER: return field(OFS_EXPERIENCE);
    case CComputedStats::CLASS_THIEF: return field(OFS_EXPERIENCE_THIEF);
    default: return nullptr;
    }
}

// Every change forgets the pending button's ability; leaving state 3 says so.
void CGameSprite::SetModalState(uint8_t nState)
{
    m_pendingButton.m_key.m_resRef = CResourceName();
    if (nState != m_modalState && m_modalState == kModalStateWithFeedback)
        ShowEventFeedback(kModalStateEndedFeedback, 0, 0, 0, 0xFFFFFFFF);
    m_modalState = nState;
}

// Walking (action 23) with the area travel (action 93) queued next.
BOOL CGameSprite::IsTravelPending()
{
    return m_curAction.m_id == 23 && !m_actionQueue.IsEmpty() && m_actionQueue.GetHead()->m_id == 93;
}

// ---- Object queries ----

int32_t CGameSprite::GetTargetId()
{
    return m_target.m_id;
}

// Absent, dead, and invisible non-allies (allegiance above 30) are never
// under the pointer; otherwise the animation's selection rectangle decides.
BOOL CGameSprite::IsOver(const POINT& point)
{
    if (!m_scheduleActive || !m_aiActive || !IsAlive() || (m_typeAI.m_allegiance > 30 && m_invisible != 0))
        return FALSE;
    const POINT relative = {point.x - m_pos.x, point.y - m_pos.y};
    return PtInRect(m_animation.GetEllipseRect(), relative) ? TRUE : FALSE;
}

// The rectangle's right and bottom edges count as inside; the animation's
// selection rectangle stands at the creature's position.
BOOL CGameSprite::IsInRect(const RECT& rect)
{
    const RECT* pSelect = m_animation.GetEllipseRect();
    const RECT grown = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    const RECT placed = {pSelect->left + m_pos.x, pSelect->top + m_pos.y, pSelect->right + m_pos.x,
                         pSelect->bottom + m_pos.y};
    RECT both;
    return IntersectRect(&both, &grown, &placed) ? TRUE : FALSE;
}

// Off the sorted list a creature counts as placed only while state bit 0x1
// is set.
BOOL CGameSprite::IsPlaced()
{
    if (m_listType != LIST_SORTED && (m_derivedStats.m_stateFlags & 0x1) == 0)
        return FALSE;
    return m_pArea != nullptr && m_pos.x >= 0 && m_pos.y >= 0;
}

const uint8_t* CGameSprite::GetTerrainTable()
{
    return m_sightTerrainTable;
}

const uint8_t* CGameSprite::GetVisibleTerrainTable()
{
    return m_terrainTable;
}

// ---- Exported-character holder ----

CChrResourceHolder::CChrResourceHolder(const CResourceName& name) : m_name(name)
{
    if (g_pDravek == nullptr || m_name.IsEmpty())
        return;
    m_pResource = static_cast<CChrResource*>(g_pDravek->m_dimm.GetResourceObject(m_name, 1016));
    if (m_pResource != nullptr) {
        m_pResource->Request();
        m_requested = TRUE;
    }
}

CChrResourceHolder::~CChrResourceHolder()
{
    if (m_pResource == nullptr)
        return;
    if (m_requested)
        m_pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
    m_pResource = nullptr;
}

// The typed demand checks the signature; a failed demand is still balanced
// by the caller's Release.
BYTE* CChrResourceHolder::Demand()
{
    return m_pResource != nullptr ? static_cast<BYTE*>(m_pResource->Demand()) : nullptr;
}

uint32_t CChrResourceHolder::GetDataSize()
{
    if (m_pResource == nullptr)
        return 0;
    const uint32_t nSize = m_pResource->Demand() != nullptr ? m_pResource->GetSize() : 0;
    m_pResource->Release();
    return nSize;
}

void CChrResourceHolder::Release()
{
    if (m_pResource != nullptr)
        m_pResource->Release();
}
