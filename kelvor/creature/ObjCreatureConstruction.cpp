// The creature's construction and destruction: the creation function every
// creator uses, the constructor's defaults and the creature file's values it
// takes over, the scripts, name and sound set it loads, and the equipment
// record's construction and clearing.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "area/CPathSearch.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"
#include "resource/DkDataTypes.h"
#include "projectile/NewSpellEffects.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kConstructionTicksPerDay = 108000;
constexpr uint32_t kConstructionTicksPerHour = 4500;
constexpr uint32_t kConstructionClearedFlag = 0x80000000;
// State bits that keep a creature at 0 hit points from counting as dead.
constexpr uint32_t kConstructionNotDeadStates = 0x800 | 0x40 | 0x80;
constexpr uint16_t kConstructionFadelessAnimation = 0xE02D;
constexpr int16_t kConstructionStartSequence = 7;
// A per-class body built while the game waits for the protagonist's
// wake-up starts in the held wake-up sequence.
constexpr int16_t kConstructionWakeUpSequence = 36;
// The state overlays in the order of m_stateOverlays; the two web overlays
// take the game's two palettes.
const char* const kConstructionStateOverlays[] = {"Sanctry", "WebEntD", "MinorGlb", "SpShield", "GreaseD", "WebEntD"};
constexpr int kConstructionFirstWebOverlay = 1;
constexpr int kConstructionSecondWebOverlay = 5;
// The second variation setting of the general sounds and the first turning
// sound. It is not the pitch variation: with the sample's own frequency (0)
// a pitch variation would drag playback down to the lowest rate.
constexpr int32_t kConstructionSoundVariance = 50;

// Frees the owned entries of a list of pointers.
template <class List>
void ConstructionDeleteAll(List& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

} // namespace

// Sets the creature's starting values and the creator's placement values.
// It reads nothing and registers nothing: Create does both, so that a
// refused creature is deleted by its creator, never by itself.
CGameSprite::CGameSprite(const BYTE* /*pData*/, uint32_t /*nSize*/, uint16_t nSpawnedFlag, uint32_t nExpiryTime,
                         uint16_t nWanderRange, uint16_t nHomeRange, uint32_t nScheduleHours, int32_t nHomeX,
                         int32_t nHomeY, uint16_t nFacing)
{
    m_objectType = TYPE_CREATURE;
    m_statesImage.SetResource(CResourceName("STATES"));
    m_direction = static_cast<int16_t>(nFacing & 0xF);
    m_desiredDirection = m_direction;
    m_typeAI = CAIObjectType();
    m_baseTypeAI = CAIObjectType();
    m_startTypeAI = CAIObjectType();
    m_lastTalker = CAIObjectType();

    static_assert(sizeof(kConstructionStateOverlays) / sizeof(kConstructionStateOverlays[0]) == NUM_STATE_OVERLAYS);
    for (int nOverlay = 0; nOverlay < NUM_STATE_OVERLAYS; ++nOverlay) {
        m_stateOverlays[nOverlay].m_image.SetResource(CResourceName(kConstructionStateOverlays[nOverlay]));
        m_stateOverlays[nOverlay].m_shown = 0;
    }
    if (CVtxGame* pGame = Game()) {
        m_stateOverlays[kConstructionFirstWebOverlay].m_image.SetPalette(pGame->m_colorPalettes[0]);
        m_stateOverlays[kConstructionSecondWebOverlay].m_image.SetPalette(pGame->m_colorPalettes[1]);
    }

    m_spawnedFlag = nSpawnedFlag;
    m_expiryTime = nExpiryTime;
    m_wanderRange = nWanderRange;
    m_homeRange = nHomeRange;
    m_homePoint = {nHomeX, nHomeY};
    m_scheduleHours = nScheduleHours;
    // Present by schedule during the hour of the game day the clock is in.
    const uint32_t nHour = GameTime() % kConstructionTicksPerDay / kConstructionTicksPerHour;
    m_scheduleActive = (m_scheduleHours >> nHour & 1) != 0;
    m_aiActive = TRUE;

    // The state icons hold a second request, which the destructor cancels;
    // the image's own goes with the image.
    if (CBamResource* pStates = m_statesImage.GetResourceObject())
        pStates->Request();
}

// Builds, reads and registers a creature; a refused file or a refused
// registration deletes it here and answers null, so no creator ever holds a
// creature that is gone.
CGameSprite* CGameSprite::Create(const BYTE* pData, uint32_t nSize, uint16_t nSpawnedFlag, uint32_t nExpiryTime,
                                 uint16_t nWanderRange, uint16_t nHomeRange, uint32_t nScheduleHours, int32_t nHomeX,
                                 int32_t nHomeY, uint16_t nFacing)
{
    // Held until registered, so that nothing of a refused creature stays.
    std::unique_ptr<CGameSprite> pNew(new CGameSprite(pData, nSize, nSpawnedFlag, nExpiryTime, nWanderRange,
                                                      nHomeRange, nScheduleHours, nHomeX, nHomeY, nFacing));
    if (!pNew->ReadCreatureResource(pData, nSize, nFacing)) {
        char szName[33] = {};
        std::memcpy(szName, pNew->m_scriptName, 32);
        WriteToLogFileFormat(GetErrorFile(), "Creature file refused (%u bytes, script name \"%s\")\n", nSize, szName);
        return nullptr;
    }
    int32_t nId = -1;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&nId, pNew.get(), INFINITE) != CGameObjectRegistry::kDone) {
        WriteToLogFileFormat(GetErrorFile(), "Creature not registered\n");
        return nullptr;
    }
    CGameSprite* pCreature = pNew.release();
    // The registry stamps the id into the live selector; the kept and the
    // stored selectors carry it too.
    pCreature->m_id = nId;
    pCreature->m_baseTypeAI.m_instanceId = nId;
    pCreature->m_startTypeAI.m_instanceId = nId;
    pCreature->CompleteConstruction();
    return pCreature;
}

// The construction steps that take their values from the creature file.
void CGameSprite::CompleteConstruction()
{
    LoadScripts();
    LoadName();
    PreloadSoundSetEntries();
    m_turnSoundIndex = 0;
    m_generalSounds[0].m_volumeVariance = kConstructionSoundVariance;
    m_generalSounds[1].m_volumeVariance = kConstructionSoundVariance;
    m_turnSounds[0].m_volumeVariance = kConstructionSoundVariance;

    const uint16_t nAnimationId = platform::ReadLE16(m_baseStats + (OFS_ANIMATION_ID - BASE_STATS_OFFSET));
    m_animationRunning = (nAnimationId & 0xF000) != 0;
    m_orderTargetId = -1;
    m_effectsDirty = TRUE;
    m_deathFadeDone = nAnimationId != kConstructionFadelessAnimation;
    m_deathFadeLevel = 0;
    m_deathFadeDelay = 0;
    m_attackCryDelay = 0;

    m_shownWeaponSlot = m_equipment.m_selectedWeapon;
    m_shownWeaponAbility = static_cast<uint8_t>(m_equipment.m_selectedAbility & 0xFF);

    const BOOL bProtagonist = CGameAnimationType::IsProtagonistId(nAnimationId);
    const CVtxGame* pGame = Game();
    const BOOL bWakingUp = bProtagonist && pGame != nullptr && pGame->m_startFlag == 1;
    SetSequence(bWakingUp ? kConstructionWakeUpSequence : kConstructionStartSequence);
    m_derivedStats.m_perClassProgress = bProtagonist ? 1 : 0;

    ApplyBaseStateLook();
    m_levelUpReady = FALSE;
    m_controlLockCount = 0;
    m_placed = 1;
    m_buttonRestoreTicks = 0;
    BYTE* pFlags = m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET);
    platform::WriteLE32(pFlags, platform::ReadLE32(pFlags) & ~kConstructionClearedFlag);

    ApplyConHitPointBonus();

    // The level is the least a creature's maximum hit points may be while it
    // lives; the file keeps its own value.
    const uint8_t nLevel = m_derivedStats.GetAverageLevel(m_typeAI.GetClass());
    if (m_derivedStats.m_maxHitPoints < nLevel)
        m_derivedStats.m_maxHitPoints = nLevel;

    const int16_t nHitPoints = platform::ReadLE16s(m_baseStats + (OFS_HIT_POINTS - BASE_STATS_OFFSET));
    if (nHitPoints <= 0 && (m_derivedStats.m_stateFlags & kConstructionNotDeadStates) == 0) {
        BYTE* pState = m_baseStats + (OFS_STATE_FLAGS - BASE_STATS_OFFSET);
        platform::WriteLE32(pState, platform::ReadLE32(pState) | CComputedStats::STATE_DEAD);
        m_derivedStats.m_stateFlags |= CComputedStats::STATE_DEAD;
    }

    m_alwaysVisible = nAnimationId == 0x3000 || nAnimationId == 0xF000 || nAnimationId == 0x2000;

    m_portraitImage.SetResource(CResourceName::FromField(m_baseStats + (OFS_LARGE_PORTRAIT - BASE_STATS_OFFSET)));
    m_portraitBaseTimer = std::rand() % 61;
    m_portraitAltTimer = std::rand() % 601 + 300;
    UpdatePortrait();

    const BYTE* pWards = m_baseStats + (OFS_WARD_GROUPS - BASE_STATS_OFFSET);
    m_wardGroup0 = platform::ReadLE16(pWards);
    m_wardGroup1 = pWards[2];
    m_wardGroup2 = pWards[3];
    m_wardGroup3 = pWards[4];
    m_wardGroup4 = pWards[5];
    m_wardGroup7 = platform::ReadLE16(pWards + 6);
    m_lit = TRUE;
    m_renderActive = TRUE;
    m_arrivalSoundPending = FALSE;
}

// The constitution bonus joins the maximum hit points, in the base block and
// in the derived statistics; the writer takes it out again.
void CGameSprite::ApplyConHitPointBonus()
{
    CVtxGame* pGame = Game();
    const int32_t nBonus = pGame != nullptr ? pGame->m_ruleTables.GetConHitPointBonus(
                                                  m_typeAI, m_derivedStats, m_derivedStats.m_constitution)
                                            : 0;
    const int32_t nChange = nBonus - m_conHitPointBonus;
    if (nChange != 0) {
        BYTE* pMax = m_baseStats + (OFS_MAX_HIT_POINTS - BASE_STATS_OFFSET);
        platform::WriteLE16(pMax, static_cast<uint16_t>(platform::ReadLE16(pMax) + nChange));
        m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(m_derivedStats.m_maxHitPoints + nChange);
    }
    m_conHitPointBonus = nBonus;
    m_levelStatsPending = FALSE;
}

CGameSprite::~CGameSprite()
{
    ConstructionDeleteAll(m_particleClouds);
    m_equippedEffects.Clear();
    m_effects.Clear();
    // The step list does not own its steps: those still in it, finished or
    // not, are the creature's.
    while (!m_effectTimers.IsEmpty())
        delete m_effectTimers.RemoveHead();

    ClearWaypoints();
    ClearPath();
    delete m_pathRequest;
    m_pathRequest = nullptr;

    // The casting state: the spell and its projectile are the creature's,
    // the item in use is not.
    delete m_castProjectile;
    m_castProjectile = nullptr;
    delete m_castSpell;
    m_castSpell = nullptr;
    m_useItem = nullptr;

    if (CBamResource* pStates = m_statesImage.GetResourceObject())
        pStates->CancelRequest();

    for (CSpellVisualCell*& pVisual : m_attachedEffects) {
        delete pVisual;
        pVisual = nullptr;
    }
    m_attachedEffectCount = 0;
    m_attachedEffectsMarked = 0;

    // What the creature file gave: spell lists, memorisation entries,
    // equipment (cleared without unequipping) and the base block.
    ClearCreatureData(FALSE);
}

// The five script names of the base block go to levels 0, 4, 5, 6 and 7;
// levels 1 and 2 are emptied. A script without a block is not kept.
void CGameSprite::LoadScripts()
{
    static const struct {
        int16_t level;
        uint32_t offset;
    } kScripts[] = {{0, OFS_SCRIPT_LEVEL0}, {4, OFS_SCRIPT_LEVEL4}, {5, OFS_SCRIPT_LEVEL5},
                    {6, OFS_SCRIPT_LEVEL6}, {7, OFS_SCRIPT_LEVEL7}};
    SetScript(1, nullptr);
    SetScript(2, nullptr);
    for (const auto& entry : kScripts) {
        const CResourceName name = CResourceName::FromField(m_baseStats + (entry.offset - BASE_STATS_OFFSET));
        if (name.IsEmpty()) {
            SetScript(entry.level, nullptr);
            continue;
        }
        CCompiledScript* pScript = new CCompiledScript(name);
        if (pScript->m_blocks.IsEmpty()) {
            delete pScript;
            pScript = nullptr;
        }
        SetScript(entry.level, pScript);
    }
}

// A name reference of -1 leaves the name the creature holds as text. A
// reference the talk table does not hold (the file comes from outside) is
// passed over.
void CGameSprite::LoadName()
{
    const DWORD nStrRef = platform::ReadLE32(m_baseStats + (OFS_NAME - BASE_STATS_OFFSET));
    if (g_pKelvorDravek == nullptr || nStrRef == 0xFFFFFFFF || !g_pKelvorDravek->m_cTlkTable.IsFetchable(nStrRef))
        return;
    CTalkEntry entry;
    if (g_pKelvorDravek->m_cTlkTable.Fetch(nStrRef, entry))
        m_name = entry.m_text;
}

// The sound-set entries the creature needs at once: 18, and the selection
// sounds 26..31.
void CGameSprite::PreloadSoundSetEntries()
{
    if (g_pKelvorDravek == nullptr)
        return;
    static const int kPreloaded[] = {18, 26, 27, 28, 29, 30, 31};
    for (int nIndex : kPreloaded) {
        const DWORD nStrRef = platform::ReadLE32(m_baseStats + (OFS_SOUND_SET - BASE_STATS_OFFSET) + 4 * nIndex);
        if (g_pKelvorDravek->m_cTlkTable.IsFetchable(nStrRef))
            g_pKelvorDravek->m_cTlkTable.Fetch(nStrRef, m_soundSetEntries[nIndex]);
    }
}

// Party index + 8 for a party member, 14 for any other creature.
uint8_t CGameSprite::GetSoundChannel()
{
    constexpr uint8_t kFirstPartyChannel = 8;
    constexpr uint8_t kOtherCreatureChannel = 14;
    CVtxGame* pGame = Game();
    const int16_t nIndex = pGame != nullptr ? pGame->GetCharacterIndex(m_id) : -1;
    return nIndex >= 0 ? static_cast<uint8_t>(kFirstPartyChannel + nIndex) : kOtherCreatureChannel;
}

// An action 111 counts as queued while only instant actions come before it.
BOOL CGameSprite::IsAction111Queued()
{
    constexpr int16_t kAction111 = 111;
    for (POSITION pos = m_actionQueue.GetHeadPosition(); pos != nullptr;) {
        const CScriptAction* pAction = m_actionQueue.GetNext(pos);
        if (pAction->m_id == kAction111)
            return TRUE;
        if (!IsInstantAction(pAction->m_id))
            return FALSE;
    }
    return FALSE;
}

// ---- Equipment record ----

CGameSpriteEquipment::~CGameSpriteEquipment()
{
    Clear(FALSE);
}

// With bUnequip the selected weapon and the worn items first come off the
// owner; then every item is deleted.
void CGameSpriteEquipment::Clear(BOOL bUnequip)
{
    if (bUnequip && m_owner != nullptr) {
        if (m_selectedWeapon < NUM_SLOTS && m_items[m_selectedWeapon] != nullptr)
            m_items[m_selectedWeapon]->Unequip(m_owner, FALSE, FALSE);
        for (uint8_t nSlot = SLOT_FIRST_WORN; nSlot <= SLOT_LAST_WORN; ++nSlot)
            if (m_items[nSlot] != nullptr && nSlot != m_selectedWeapon)
                m_items[nSlot]->Unequip(m_owner, FALSE, FALSE);
    }
    for (CItem*& pItem : m_items) {
        delete pItem;
        pItem = nullptr;
    }
    m_selectedWeapon = SLOT_DEFAULT_WEAPON;
    m_selectedAbility = 0;
}
