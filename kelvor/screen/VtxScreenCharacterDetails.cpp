/*
 * Lets the player pick a sound set from a list and carries sound-set and script choices over to
 * the creature. Setting up the pop-up fills a list owned by the screen, whose row numbers serve as
 * the selection index; Done turns the index back into a name and stores it, while Cancel discards
 * the list. The customize pop-up closes over both choices, either sending the member to the other
 * players or restoring what it had. Each list pointer is nulled after deletion.
 */
#include "screen/VtxScreenCharacter.h"

#include "creature/ObjCreature.h"

// ---- details and biography ----
void CVtxScreenCharacter::RefreshDetailsPopup(CGameSprite*) {}
void CVtxScreenCharacter::GetPartyStatTotals(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {}
void CVtxScreenCharacter::InitBiographyPopup(CGameSprite*) {}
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
// COLORREF keeps red in the lowest byte, so 0xB7FF is red 255, green 183, blue 0: an orange.
constexpr COLORREF kListHoverColour = 0xB7FF;
constexpr uint16_t kSoundSetListLimit = 32767;
constexpr const char* kDefaultSoundSet = "Default";
constexpr int16_t kLevelFourScript = 4;

CVtxGame* Game()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    DK_ASSERT(pGame != nullptr);
    return pGame;
}

// Points into the creature's own header block, so writing through it changes the creature. The
// subtraction turns a creature-file offset into an index, as m_baseStats starts at
// BASE_STATS_OFFSET.
uint8_t* SoundSetField(CGameSprite* pCreature)
{
    return pCreature->m_baseStats + (CGameSprite::OFS_SOUND_SET - CGameSprite::BASE_STATS_OFFSET);
}

} // namespace charactersoundsets

// Row 0 is "Default" (the voice of the member's gender), row n the n-th set
// of the sound-set folder.
void CVtxScreenCharacter::InitSoundSetPopup(CUILayoutPanel* pPanel, CGameSprite* /*pCreature*/)
{
    CVtxGame* pGame = charactersoundsets::Game();
    // Frees a list left from an earlier opening; deleting null does nothing.
    delete m_soundSetList;
    m_soundSetList = pGame->GetSoundSetList();
    DK_ASSERT(m_soundSetList != nullptr);
    // Shifts the folder's sets down by one, which is why row and list index agree.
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

    // -1 means nothing is chosen; OnSoundSetDone asserts that this has changed.
    m_selectedSoundSet = -1;
    ResetSoundSample();
    ShowDescription(pPanel->m_nID, charactersoundsets::kSoundSetDescription, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
}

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
    CVtxGame* pGame = charactersoundsets::Game();
    g_pKelvorDravek->GetMessageLayer()->SendCharacters(0, pGame->GetCharacterSlotOfId(pCreature->GetId()), 0);
}

// Both are restored because OnSoundSetDone and OnScriptDone have already written their choices to
// the creature.
void CVtxScreenCharacter::OnCustomizeCancel(CGameSprite* pCreature)
{
    RestoreSoundSet(pCreature);
    RestoreScript(pCreature);
    ClosePopup(pCreature);
}

void CVtxScreenCharacter::OnSoundSetDone(CGameSprite* pCreature)
{
    DK_ASSERT(m_selectedSoundSet >= 0);
    DK_ASSERT(m_soundSetList != nullptr);
    CResourceName cName;
    // Row 3 finds the third folder set, since index 0 is "Default"; row 0 keeps the name as
    // constructed.
    if (m_selectedSoundSet > 0)
        if (POSITION pos = m_soundSetList->FindIndex(m_selectedSoundSet))
            cName = CResourceName(m_soundSetList->GetAt(pos));
    cName.CopyTo(charactersoundsets::SoundSetField(pCreature));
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
    // A negative selection never reaches FindIndex; it becomes a null position and meets the
    // assert.
    const POSITION pos = m_selectedScript >= 0 ? m_scriptList->FindIndex(m_selectedScript) : nullptr;
    DK_ASSERT(pos != nullptr);
    CCompiledScript* pScript = new CCompiledScript;
    pScript->LoadFromResource(CResourceName(m_scriptList->GetAt(pos)), TRUE);
    pCreature->SetScript(charactersoundsets::kLevelFourScript, pScript);
    ClosePopup(pCreature);
    delete m_scriptList;
    m_scriptList = nullptr;
}

// Restores nothing, unlike OnSoundSetCancel: the script is handed to the creature only in
// OnScriptDone.
void CVtxScreenCharacter::OnScriptCancel(CGameSprite* pCreature)
{
    ClosePopup(pCreature);
    delete m_scriptList;
    m_scriptList = nullptr;
}
// (end of the ends of the sound-set and script pop-ups)
