/*
 * Fills the pop-ups of the character screen with a member's record details, biography, name lists
 * and sound sets, and carries out what happens when the sound-set, script and customizing pop-ups
 * end. Controls are looked up by number and type, and texts come from string references. The
 * details figures compare the member's own tallies with party totals, which are summed through
 * shared access to each party member. Sound sets and scripts depend on state kept in the screen, a
 * list and a selected row: the list has to exist before a Done or Cancel handler runs, and that
 * handler frees it and clears the pointer.
 */
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

#include <cstring>
#include <iterator>

// ---- details and biography ----
namespace recorddetails {

// Captions of the details pop-up (panel 5).
constexpr uint32_t kNameCaption = 0x10000001;
constexpr uint32_t kBestKillCaption = 0x10000002;
constexpr uint32_t kTimeCaption = 0x10000003;
constexpr uint32_t kSpellCaption = 0x10000004;
constexpr uint32_t kWeaponCaption = 0x10000005;
constexpr uint32_t kExperienceShareCaption = 0x10000006;
constexpr uint32_t kCountShareCaption = 0x10000007;
constexpr uint32_t kExperienceCaption = 0x10000008;
constexpr uint32_t kCountCaption = 0x10000009;
constexpr uint32_t kClassCaption = 0x1000000A;
constexpr uint32_t kDetailsDone = 0;
constexpr uint32_t kBiographyText = 0;
constexpr uint32_t kTitleCaption = 0x10000014;
constexpr DWORD kProtagonistTitle = 19746;
// The list's highlight colour and a highlighted row's text colour.
constexpr DWORD kListColour = 0xB7FF;
constexpr DWORD kHighlightColour = 0x66FF;

// Base-block offsets (file offset less 8).
constexpr uint32_t kName = 0x00;
constexpr uint32_t kKit = 0x23E;

// Text shown for the best kill when the record holds 0xFFFFFFFF, the value for no reference.
constexpr DWORD kNone = 41275;
constexpr DWORD kTimeText = 41277;
constexpr DWORD kWeaponText = 31219;

// The biography of the protagonist (0) and of each companion (1 to 7).
constexpr DWORD kBiographies[8] = {38787, 39424, 39427, 39426, 39428, 39429, 39423, 39425};


// The member's share of a party total in whole percent; unsigned 32-bit, as
// the totals are.
uint32_t Share(uint32_t nValue, uint32_t nTotal)
{
    // Whole percents are cut off, not rounded: 2 of 3 gives 200 / 3 = 66, so the shares of a party
    // need not add up to 100. A total of 0 gives 0 instead of a division by zero. The product fits
    // 32 bits for values up to 42,949,672.
    return nTotal != 0 ? nValue * 100u / nTotal : 0u;
}

} // namespace recorddetails

// Rewrites each caption of the pop-up from the member's record. Both early returns come before the
// first label is written, so a null member or an absent panel leaves the old texts standing.
void CVtxScreenCharacter::RefreshDetailsPopup(CGameSprite* pCreature)
{
    using namespace recorddetails;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    uint32_t nExperienceA = 0;
    uint32_t nCountA = 0;
    uint32_t nExperienceB = 0;
    uint32_t nCountB = 0;
    // The totals cover the whole party and are the divisors of the two share captions at the end.
    GetPartyStatTotals(&nExperienceA, &nCountA, &nExperienceB, &nCountB);
    CGameStatsSprite& record = pCreature->m_stats;
    const uint32_t nTime = record.GetTimeInParty();
    const DWORD nBestKill = record.GetBestKill();
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelDetails);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;

    const DWORD nName = platform::ReadLE32(pCreature->m_baseStats + kName);
    // A name reference of 0xFFFFFFFF means the member has no name in the string table, so the name
    // the creature itself carries is used.
    const CString sName = nName == 0xFFFFFFFF ? pCreature->GetName() : FetchString(nName);
    SetLabelText(pPanel, kNameCaption, "%s", static_cast<LPCSTR>(sName));

    CString sClass;
    // Without a game the text stays empty, and the caption is still written, which clears the
    // class of the member shown before.
    if (CVtxGame* pGame = Game())
        pGame->m_ruleTables.GetClassText(pCreature->m_typeAI.m_class,
                                         platform::ReadLE16(pCreature->m_baseStats + kKit), sClass);
    SetLabelText(pPanel, kClassCaption, "%s", static_cast<LPCSTR>(sClass));

    SetLabelText(pPanel, kBestKillCaption, "%s",
                 static_cast<LPCSTR>(FetchString(nBestKill == 0xFFFFFFFF ? kNone : nBestKill)));

    CString sTime;
    if (CVtxGame* pGame = Game())
        pGame->m_clock.FormatTime(nTime, kTimeText, sTime, FALSE);
    SetLabelText(pPanel, kTimeCaption, "%s", static_cast<LPCSTR>(sTime));

    CString sSpell;
    const CResourceName cSpell = record.GetFavouriteSpell();
    // A member without a favourite spell skips the lookup and gets an empty caption, so the spell
    // of an earlier member does not stay on screen.
    if (!cSpell.IsEmpty()) {
        CSpell spell;
        spell.SetResRef(cSpell, TRUE);
        // A successful Demand is paired with Release, and the name is read between the two while
        // the spell's data is held. A failed Demand has nothing to release and shows a fixed text
        // instead.
        if (spell.Demand()) {
            sSpell = FetchString(spell.GetName());
            spell.Release();
        } else {
            sSpell = "Bad spell resref";
        }
    }
    SetLabelText(pPanel, kSpellCaption, "%s", static_cast<LPCSTR>(sSpell));

    CString sWeapon;
    const CResourceName cWeapon = record.GetFavouriteWeapon();
    if (!cWeapon.IsEmpty()) {
        CItem item(cWeapon, 0, 0, 0, 0, 0);
        // An item whose resource was not found leaves the caption empty; its name is not asked
        // for.
        if (item.m_pResource != nullptr) {
            // The token has to be set before the weapon text is fetched, because the fetch puts
            // the current token values into the text.
            g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("WEAPONNAME", FetchString(item.GetName()));
            sWeapon = FetchString(kWeaponText);
        }
    }
    SetLabelText(pPanel, kWeaponCaption, "%s", static_cast<LPCSTR>(sWeapon));

    // The tallies are unsigned; the casts give the "%d" of the variable argument list the signed
    // int it expects.
    SetLabelText(pPanel, kExperienceCaption, "%d", static_cast<int32_t>(record.m_secondTallyExperience));
    SetLabelText(pPanel, kCountCaption, "%d", static_cast<int32_t>(record.m_secondTallyCount));
    // The doubled percent sign prints one: 250 of a party total of 1000 shows "25%".
    SetLabelText(pPanel, kExperienceShareCaption, "%d%%",
                 static_cast<int32_t>(Share(record.m_secondTallyExperience, nExperienceB)));
    SetLabelText(pPanel, kCountShareCaption, "%d%%", static_cast<int32_t>(Share(record.m_secondTallyCount, nCountB)));

    if (auto* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kDetailsDone)))
        pDone->SetEnabled(IsPopupDoneEnabled(pCreature));
}

// Sums both pairs of tallies over the party. The four results are set to 0 first, so a caller
// without a game gets defined zeros, which Share turns into 0 percent.
void CVtxScreenCharacter::GetPartyStatTotals(uint32_t* pExperienceA, uint32_t* pCountA, uint32_t* pExperienceB,
                                             uint32_t* pCountB)
{
    using namespace recorddetails;
    *pExperienceA = 0;
    *pCountA = 0;
    *pExperienceB = 0;
    *pCountB = 0;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    for (int16_t nIndex = 0; nIndex < pGame->m_partyCount; ++nIndex) {
        const int32_t nId = pGame->GetCharacterId(nIndex);
        CGameObject* pObject = nullptr;
        // A share that was not granted must not be released, so this path skips the release at the
        // foot of the loop; such a member adds nothing to the totals.
        if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // The type is checked before the cast, since the registry hands out plain game objects.
        // The release stands outside this block so that a share on another kind of object is given
        // back too.
        if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            const CGameStatsSprite& record = static_cast<CGameSprite*>(pObject)->m_stats;
            *pExperienceA += record.m_firstTallyExperience;
            *pCountA += record.m_firstTallyCount;
            *pExperienceB += record.m_secondTallyExperience;
            *pCountB += record.m_secondTallyCount;
        }
        // A fast share is given back by its own release.
        pGame->m_objectRegistry.ReleaseShareFast(nId);
    }
}

// A member that is neither the protagonist nor a companion has no
// biography: the area stays empty.
void CVtxScreenCharacter::InitBiographyPopup(CGameSprite* pCreature)
{
    using namespace recorddetails;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelBiography);
    DK_ASSERT(pPanel != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kBiographyText)) : nullptr;
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;
    // The area is cleared before the member is looked at, so a null member or one without a
    // biography does not show the text of the member before.
    pArea->RemoveAll();
    if (pCreature == nullptr)
        return;
    // The companion index is found by script name and is used directly as the index into the
    // biographies, hence the check at both ends.
    const int32_t nCompanion = GetCompanionIndex(CString(pCreature->GetScriptName()));
    if (nCompanion < 0 || nCompanion >= static_cast<int32_t>(std::size(kBiographies)))
        return;
    pArea->AddString(CString(), FetchString(kBiographies[nCompanion]), pArea->m_rgbLabel, pArea->m_rgbText, -1,
                     FALSE);
}

// Type 1 shows the protagonist's title. The other types from 0 to 6 pass 0xFFFFFFFF, the value for
// no reference; a type outside that range leaves the label alone.
void CVtxScreenCharacter::SetTitleLabelByType(CUILayoutPanel* pPanel, int32_t nType)
{
    using namespace recorddetails;
    DK_ASSERT(nType >= 0 && nType <= 6);
    if (nType < 0 || nType > 6)
        return;
    SetLabelText(pPanel, kTitleCaption, "%s",
                 static_cast<LPCSTR>(FetchString(nType == 1 ? kProtagonistTitle : 0xFFFFFFFF)));
}

// Shows the names of m_nameList in list order, with the row number as each line's value. The row
// equal to nHighlighted gets its own text colour; a number that matches no row, such as -1, marks
// none.
void CVtxScreenCharacter::ShowNameList(CUILayoutPanel* pPanel, uint32_t nControlId, int32_t nHighlighted)
{
    using namespace recorddetails;
    DK_ASSERT(m_nameList != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControlId)) : nullptr;
    DK_ASSERT(pArea != nullptr);
    if (m_nameList == nullptr || pArea == nullptr)
        return;
    pArea->RemoveAll();
    pArea->m_rgbHighlight = kListColour;
    pArea->m_nMaxStrings = 32767;
    int32_t nRow = 0;
    // GetNext moves pos on by itself, so the loop header advances only the row number.
    for (POSITION pos = m_nameList->GetHeadPosition(); pos != nullptr; ++nRow) {
        const CString& sName = m_nameList->GetNext(pos);
        pArea->AddString(CString(), sName, pArea->m_rgbLabel, nRow == nHighlighted ? kHighlightColour : pArea->m_rgbText,
                         nRow, FALSE);
    }
    // Row 0 is brought to the top once the rows exist and have a position.
    pArea->SetTopLine(pArea->GetLinePosition(0));
}

// The destination must have room for the whole m_startProficiencies array; its length is not
// passed or checked here.
void CVtxScreenCharacter::CopyStartProficiencies(uint8_t* pDestination)
{
    DK_ASSERT(pDestination != nullptr);
    if (pDestination != nullptr)
        memcpy(pDestination, m_startProficiencies, sizeof m_startProficiencies);
}
// The tables are the generation screen's picture names; a gender other than
// 1 or 2 is an assertion there.
CString CVtxScreenCharacter::GetSoundSetName(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    return CVtxScreenCreateChar::GetPictureNameEntry(pCreature->m_baseTypeAI.m_gender, m_fixedSoundSetIndex);
}

void CVtxScreenCharacter::NextSoundSet(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    const int32_t nCount = CVtxScreenCreateChar::GetPictureNameCount(pCreature->m_baseTypeAI.m_gender);
    // Steps round in a ring: with 5 sets, index 4 goes on to 5 % 5 = 0. The test keeps an empty
    // table from causing a remainder by zero.
    if (nCount > 0)
        m_fixedSoundSetIndex = (m_fixedSoundSetIndex + 1) % nCount;
}

void CVtxScreenCharacter::PreviousSoundSet(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    const int32_t nCount = CVtxScreenCreateChar::GetPictureNameCount(pCreature->m_baseTypeAI.m_gender);
    // The count is added before 1 is taken off so that the remainder is never formed from a
    // negative number: with 5 sets, index 0 gives 4 % 5 = 4, the last one.
    if (nCount > 0)
        m_fixedSoundSetIndex = (m_fixedSoundSetIndex + nCount - 1) % nCount;
}
// (end of details and biography)


// ---- the ends of the sound-set and script pop-ups ----
#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "script/CCompiledScript.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

namespace charactersoundsets {

constexpr uint32_t kSoundSetList = 5;
constexpr uint32_t kSoundSetDone = 0;
constexpr uint32_t kSoundSetPlay = 2;
constexpr uint32_t kSoundSetDescription = 3;
constexpr COLORREF kListHoverColour = 0xB7FF;
constexpr uint16_t kSoundSetListLimit = 32767;
// Caption of row 0. OnSoundSetDone does not store this word; it stores an empty name for that row.
constexpr const char* kDefaultSoundSet = "Default";
constexpr int16_t kLevelFourScript = 4;

} // namespace charactersoundsets

// Row 0 is "Default" (the voice of the member's gender), row n the n-th set
// of the sound-set folder.
void CVtxScreenCharacter::InitSoundSetPopup(CUILayoutPanel* pPanel, CGameSprite* /*pCreature*/)
{
    CVtxGame& game = RequiredGame();
    // The screen owns the list. One left from an earlier opening is freed before the pointer is
    // replaced; deleting a null pointer does nothing.
    delete m_soundSetList;
    m_soundSetList = game.GetSoundSetList();
    DK_ASSERT(m_soundSetList != nullptr);
    // Putting this entry at the head makes the row number equal to the list index, which
    // OnSoundSetDone relies on when it looks up the chosen row.
    m_soundSetList->AddHead(CString(charactersoundsets::kDefaultSoundSet));

    DK_ASSERT(pPanel != nullptr);
    CUIControlTextArea* pList = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(charactersoundsets::kSoundSetList));
    DK_ASSERT(pList != nullptr);
    pList->RemoveAll();
    pList->m_rgbHighlight = charactersoundsets::kListHoverColour;
    pList->m_nMaxStrings = charactersoundsets::kSoundSetListLimit;
    int32_t nRow = 0;
    for (POSITION pos = m_soundSetList->GetHeadPosition(); pos != nullptr; ++nRow)
        pList->AddString(CString(), m_soundSetList->GetNext(pos), pList->m_rgbLabel, pList->m_rgbText, nRow, FALSE);
    pList->SetTopLine(pList->GetLinePosition(0));

    // -1 stands for no choice, so a row chosen at an earlier opening is not carried over.
    m_selectedSoundSet = -1;
    ResetSoundSample();
    ShowDescription(pPanel->m_nID, charactersoundsets::kSoundSetDescription, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
}

// Brings the Play and Done buttons in line with the current choice; a control that is absent or of
// another type is skipped.
void CVtxScreenCharacter::RefreshSoundSetPopup(CGameSprite* pCreature)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelSoundSet);
    if (pPanel == nullptr)
        return;
    if (auto* pPlay = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(charactersoundsets::kSoundSetPlay)))
        pPlay->SetEnabled(IsSoundSetSelected());
    if (auto* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(charactersoundsets::kSoundSetDone)))
        pDone->SetEnabled(IsPopupDoneEnabled(pCreature));
}

// In a network game the other players get the changed member.
void CVtxScreenCharacter::OnCustomizeDone(CGameSprite* pCreature)
{
    ClosePopup(pCreature);
    CVtxGame& game = RequiredGame();
    g_pKelvorDravek->GetMessageLayer()->SendCharacters(0, game.GetCharacterSlotOfId(pCreature->GetId()), 0);
}

void CVtxScreenCharacter::OnCustomizeCancel(CGameSprite* pCreature)
{
    // The sound set and the script are put back before the pop-up closes.
    RestoreSoundSet(pCreature);
    RestoreScript(pCreature);
    ClosePopup(pCreature);
}

void CVtxScreenCharacter::OnSoundSetDone(CGameSprite* pCreature)
{
    DK_ASSERT(m_selectedSoundSet >= 0);
    DK_ASSERT(m_soundSetList != nullptr);
    CResourceName cName;
    // With the rows "Default", A, B and C, row 3 finds C. Row 0 skips the lookup and leaves the
    // name empty, which is how the default voice is stored.
    if (m_selectedSoundSet > 0)
        if (POSITION pos = m_soundSetList->FindIndex(m_selectedSoundSet))
            cName = CResourceName(m_soundSetList->GetAt(pos));
    pCreature->m_voiceSet = cName;
    // The name has been copied out by now, so the list can go. The pointer is cleared because
    // InitSoundSetPopup deletes whatever it finds there.
    delete m_soundSetList;
    m_soundSetList = nullptr;
    ClosePopup(pCreature);
}

void CVtxScreenCharacter::OnSoundSetCancel(CGameSprite* pCreature)
{
    DK_ASSERT(m_soundSetList != nullptr);
    delete m_soundSetList;
    m_soundSetList = nullptr;
    RestoreSoundSet(pCreature);
    ClosePopup(pCreature);
}

// The creature owns the new script from then on.
void CVtxScreenCharacter::OnScriptDone(CGameSprite* pCreature)
{
    DK_ASSERT(m_scriptList != nullptr);
    // The row number is turned into a list position; the -1 of no selection is caught before it
    // reaches FindIndex.
    const POSITION pos = m_selectedScript >= 0 ? m_scriptList->FindIndex(m_selectedScript) : nullptr;
    DK_ASSERT(pos != nullptr);
    CCompiledScript* pScript = new CCompiledScript;
    pScript->LoadFromResource(CResourceName(m_scriptList->GetAt(pos)), TRUE);
    pCreature->SetScript(charactersoundsets::kLevelFourScript, pScript);
    ClosePopup(pCreature);
    // The list is freed only after the script's name has been read from it, as the position points
    // into the list.
    delete m_scriptList;
    m_scriptList = nullptr;
}

void CVtxScreenCharacter::OnScriptCancel(CGameSprite* pCreature)
{
    // No script is restored here, because this pop-up changes the creature only in OnScriptDone.
    ClosePopup(pCreature);
    delete m_scriptList;
    m_scriptList = nullptr;
}
// (end of the ends of the sound-set and script pop-ups)
