// Loss of the three special classes: a creature subject to it that falls
// below the threshold becomes a plain class and forgets the class-bound
// innate abilities.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "screen/CGameScreen.h"
#include "util/ByteOrder.h"

namespace creatureclassloss {

// Flag-word bits: subject to class loss, and which loss happened.
constexpr uint32_t kFlagSubjectToLoss = 0x800;
constexpr uint32_t kFlagLostClass6 = 0x200;
constexpr uint32_t kFlagLostClass12Or18 = 0x400;
// The loss happens while the threshold value is below this.
constexpr uint16_t kThreshold = 70;

constexpr uint8_t kClassPlain = 2;
constexpr uint8_t kClassSix = 6;
constexpr uint8_t kClassTwelve = 12;
constexpr uint8_t kClassEighteen = 18;
constexpr uint8_t kClassAfterEighteen = 8;
constexpr int16_t kEventClassLost = 16;

// The byte the saving-throw lookup takes, at creature-file offset 0x23D.
constexpr uint32_t kOfsSaveLookupByte = 0x23D;

// Removes every copy of an innate ability: all known entries of the name,
// then all memorised copies.
void ForgetInnateAbility(CGameSprite& self, const char* pName)
{
    const CResourceName name(pName);
    while (self.RemoveKnownInnateAbility(name, 0)) {
    }
    for (int32_t n = 0; self.GetMemorizedInnateAbility(0, n) != nullptr;) {
        if (self.GetMemorizedInnateAbility(0, n)->m_resRef == name && self.UnmemorizeInnateAbility(0, n))
            continue;
        ++n;
    }
}

} // namespace creatureclassloss

void CGameSprite::UpdateClassInnateAbilities()
{
    using namespace creatureclassloss;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    BYTE* pFlags = m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET);
    uint32_t nFlags = platform::ReadLE32(pFlags);
    if ((nFlags & kFlagSubjectToLoss) == 0)
        return;
    const uint8_t nClass = m_typeAI.m_class;
    if ((nClass != kClassSix && nClass != kClassTwelve && nClass != kClassEighteen) ||
        m_derivedStats.m_reputation >= kThreshold)
        return;

    const uint8_t nLevel = m_derivedStats.m_level1;
    uint32_t nExperience = pGame->m_ruleTables.GetExperienceForLevel(kClassPlain, nLevel);
    uint8_t nNewClass = kClassPlain;
    if (nClass == kClassSix) {
        ForgetInnateAbility(*this, "SPIN109");
        ForgetInnateAbility(*this, "SPIN120");
        ForgetInnateAbility(*this, "SPIN121");
        nFlags |= kFlagLostClass6;
    } else {
        ForgetInnateAbility(*this, "SPIN108");
        nFlags |= kFlagLostClass12Or18;
        if (nClass == kClassEighteen) {
            nExperience *= 2;
            nNewClass = kClassAfterEighteen;
            BYTE* pLevels = m_baseStats + (OFS_LEVEL1 - BASE_STATS_OFFSET);
            pLevels[0] = pLevels[1];
            pLevels[1] = nLevel;
        }
    }
    if (uint32_t* pExperience = GetExperiencePtr(); pExperience != nullptr)
        *pExperience = nExperience;
    m_typeAI.m_class = nNewClass;
    m_baseTypeAI.m_class = nNewClass;
    m_startTypeAI.m_class = nNewClass;
    ShowEventFeedback(kEventClassLost, 0, 0, 0, 0);
    platform::WriteLE32(pFlags, nFlags);

    // The saving throws follow the new class.
    static const char* const kSaveNames[5] = {CRuleTables::DEATH, CRuleTables::WANDS, CRuleTables::POLY,
                                              CRuleTables::BREATH, CRuleTables::SPELL};
    BYTE* pSaves = m_baseStats + (OFS_SAVE_VS_DEATH - BASE_STATS_OFFSET);
    const int32_t nLookup = m_baseStats[kOfsSaveLookupByte - BASE_STATS_OFFSET];
    for (int i = 0; i < 5; ++i)
        pSaves[i] = static_cast<BYTE>(
            pGame->m_ruleTables.GetSavingThrow(m_baseTypeAI, m_derivedStats, nLookup, CString(kSaveNames[i])));

    m_forceStateEvaluation = 1;
    ProcessStateChanges();

    if (pGame->GetCharacterIndex(m_id) == -1)
        return;
    if (CGameScreen* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen()))
        pScreen->InvalidatePortrait(m_id);
    if (!IsLayerSessionOpen())
        return;
    for (int16_t nSlot = 0; nSlot < 6; ++nSlot)
        if (pGame->GetCharacterId(nSlot) == m_id)
            g_pKelvorDravek->GetMessageLayer()->SendCharacters(0, nSlot, 0);
}
