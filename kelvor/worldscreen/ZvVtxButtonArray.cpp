/*
 * Turns the selected leader's state into the buttons of the world screen's action panel and turns
 * clicks on them back into orders. UpdateButtons chooses a mode and fills m_kinds, RebuildButtons
 * derives picture, tooltip, count and flags in m_buttons from those kinds, and the two render
 * methods draw from m_buttons. A click passes through OnButtonClick to ActivateButton, which
 * changes the leader or the game's targeting and then rebuilds. The page offsets, the spell list
 * and the ability records are shared between filling, drawing and clicking, so a kind is
 * meaningful only together with the offset it was filled for. The leader is shared through
 * LeaderHold for the length of a block and given back before a method that takes its own hold is
 * called.
 */
#include "worldscreen/ZvVtxButtonArray.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"
#include "ui/DkUI.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVidImage.h"

#include <algorithm>

namespace buttonarray {

constexpr uint32_t kActionPanel = 3;
constexpr uint32_t kSpellTab = 3;
constexpr uint32_t kPreviousPage = 13;
constexpr uint32_t kNextPage = 14;
// Button index i is panel control 6 + i, so the five buttons use controls 6 to 10, after the tabs
// at 1 to 5.
constexpr uint32_t kFirstButtonControl = 6;

constexpr int16_t kInteractionNormal = 0;
constexpr int16_t kInteractionTarget = 2;
constexpr int16_t kInteractionGuard = 3;
constexpr uint8_t kCursorAttack = 12;
constexpr uint8_t kCursorGuard = 16;
constexpr uint8_t kCursorTalk = 18;
constexpr uint8_t kCursorClassAbility = 36;
constexpr uint8_t kCursorClassAbilityAlt = 40;

// Use code of an ability the leader was told to use on itself at once.
constexpr int16_t kUseAtOnce = 5;
constexpr int32_t kButtonCell = 32;
// The script action that hides its creature.
constexpr int16_t kActionHide = 18;

// The companion that pages its thrown and shot weapons: its buttons show the
// slots from 11 on, shifted by one while the page toggle is set, and the
// last of them decides the page.
constexpr int32_t kFirstPagedWeaponSlot = 11;
constexpr int32_t kToggledWeaponSlot = 15;
constexpr int32_t kPagedWeaponCompanion = 4;
// The launcher of the quick weapon button n sits in slot 43 + n; quick
// weapon kind k keeps its weapon in slot k + 30.
constexpr int32_t kFirstLauncherSlot = 43;
constexpr int32_t kWeaponSlotOfKind = 30;
constexpr int16_t kFeedbackCannotPutAway = 12;
constexpr int32_t kNoWeaponName = 4262;

const char* const kEmptyPicture = "AMGENB1";
const char* const kHighlight = "AMHILITE";

// Looked up afresh by each caller. The result is null while the application or the world screen
// does not exist, and SetControlActive accepts that null.
CUILayoutPanel* ActionPanel()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return nullptr;
    return g_pKelvorDravek->m_pScreenWorld->m_manager.GetPanel(kActionPanel);
}

void SetControlActive(CUILayoutPanel* pPanel, uint32_t nId, BOOL bActive)
{
    if (pPanel == nullptr)
        return;
    if (CUIControl* pControl = pPanel->GetControl(nId))
        pControl->SetActive(bActive);
}

void CloseMenu()
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->CloseActionMenu();
}

// The leader held for reading on the game thread; gives it back when it
// goes out of scope.
class LeaderHold {
public:
    LeaderHold()
    {
        // The id is stored before the share is tried, so Id() can name a creature while Get() is
        // null. Callers must test Get().
        CVtxGame* pGame = Game();
        if (pGame == nullptr || pGame->GetSelectionGroup()->IsEmpty())
            return;
        m_id = pGame->GetSelectionGroup()->GetLeaderId();
        m_pLeader = vtxgame::ShareCreature(m_id);
    }
    ~LeaderHold()
    {
        // A share is released only if it was obtained; a failed ShareCreature leaves nothing to
        // give back.
        if (m_pLeader != nullptr)
            vtxgame::ReleaseShare(m_id);
    }
    // A copy would release the same share a second time when it goes out of scope.
    LeaderHold(const LeaderHold&) = delete;
    LeaderHold& operator=(const LeaderHold&) = delete;

    CGameSprite* Get() const { return m_pLeader; }
    int32_t Id() const { return m_id; }

private:
    int32_t m_id = -1;
    CGameSprite* m_pLeader = nullptr;
};

int32_t CompanionIndex(CGameSprite& leader)
{
    return GetCompanionIndex(CString(leader.GetScriptName()));
}

// The item a quick weapon button with a second resource stands for: its
// picture, name and stack count, as the inventory shows them.
void ShowWeaponSlotItem(CActionButtonState& button, CGameSprite& leader, int32_t nSlot)
{
    // A slot outside the equipment array is treated like an empty one: no picture, the default
    // name and no count. RebuildButtons then disables the button because its picture is empty.
    CItem* pItem = nSlot >= 0 && nSlot < CGameSpriteEquipment::NUM_SLOTS ? leader.m_equipment.m_items[nSlot] : nullptr;
    button.picture.m_name = pItem != nullptr ? pItem->GetIcon() : CResourceName();
    button.tooltipRef = pItem != nullptr && pItem->GetName() != 0xFFFFFFFF ? static_cast<int32_t>(pItem->GetName())
                                                                            : kNoWeaponName;
    button.count = pItem != nullptr && pItem->GetMaxStackAmount() > 1 ? pItem->GetUsageCount(0) : 0;
    button.selected = leader.m_equipment.m_selectedWeapon == nSlot ? 1 : 0;
}

// The class of the member the current screen shows, or -1.
int32_t SelectedMemberClass(CVtxGame& game, CGameSprite* pLeader, int32_t nLeaderId)
{
    CGameScreen* pScreen = CurrentGameScreen();
    if (pScreen == nullptr)
        return -1;
    const int32_t nId = game.GetCharacterId(static_cast<int16_t>(pScreen->GetSelectedMember()));
    if (nId == -1)
        return -1;
    // The caller already holds the leader, so its class is read through that pointer instead of
    // taking a second share. Other members are shared just long enough to copy the class.
    if (nId == nLeaderId)
        return pLeader != nullptr ? pLeader->m_typeAI.m_class : -1;
    CGameSprite* pMember = vtxgame::ShareCreature(nId);
    if (pMember == nullptr)
        return -1;
    const int32_t nClass = pMember->m_typeAI.m_class;
    vtxgame::ReleaseShare(nId);
    return nClass;
}

// The companion that pages its weapons takes the weapon of the clicked
// slot with its first ability; what it shoots from a launcher becomes that
// launcher's quick weapon button.
void TakePagedWeapon(CGameSprite& leader, CVtxGame& game, int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    // A launcher in slot 44 gives quick weapon 1. No launcher, or the default weapon slot, gives
    // -1, and then no quick weapon record is overwritten below.
    const int32_t nLauncher = leader.GetLauncherSlot(nSlot, 0);
    const int32_t nQuiver = nLauncher >= 0 && nLauncher != CGameSpriteEquipment::SLOT_DEFAULT_WEAPON
                                ? nLauncher - kFirstLauncherSlot
                                : -1;
    leader.SelectWeaponAbility(static_cast<uint8_t>(nSlot), 0, 1, 1);
    CAbilityButtonList* pList = leader.BuildItemAbilityButtonList(nSlot, 1, -1);
    if (pList != nullptr) {
        DK_ASSERT(pList->GetCount() <= 1);
        if (!pList->IsEmpty() && nQuiver >= 0) {
            DK_ASSERT(nQuiver < CGameSprite::NUM_QUICK_WEAPONS);
            leader.m_quickWeapons[nQuiver] = *pList->GetHead();
        }
        // The list and its entries belong to this function. The head was copied by value above, so
        // the entries can be deleted here, and they must go before the list itself.
        while (!pList->IsEmpty())
            delete pList->RemoveHead();
        delete pList;
    }
    // Taking a weapon leaves the game in attack targeting, so the next click on a creature can be
    // the attack order.
    game.targetKind = kCursorAttack;
    game.m_inputResource = CResourceName();
    game.SetInteractionMode(kInteractionTarget);
}

// Turns a targeting command on, or off when exactly it is on already.
void ToggleCommand(CVtxGame& game, int16_t nMode, uint8_t nCursor, int32_t nKind, int32_t& highlight)
{
    // Mode and cursor must both match. Talk and attack share mode 2 and differ in the cursor (18
    // and 12), so choosing attack while talk is on switches to attack instead of turning targeting
    // off.
    if (game.interactionMode == nMode && game.targetKind == nCursor) {
        game.SetInteractionMode(kInteractionNormal);
        highlight = CZvVtxButtonArray::NoKind;
        return;
    }
    game.targetKind = nCursor;
    game.m_inputResource = CResourceName();
    game.SetInteractionMode(nMode);
    highlight = nKind;
}

bool NamesEqual(const CResourceName& a, const CResourceName& b)
{
    return a == b;
}

void SetPicture(CActionButtonState& button, const CResourceName& name)
{
    button.picture.m_name = name;
}

void SetPicture(CActionButtonState& button, const char* szName)
{
    button.picture.m_name = CResourceName(szName);
}

// A record that does not show its count yields 0. For the ability kinds RebuildButtons also takes
// 0 as a reason to disable the button, and ActivateButton refuses it.
int32_t ShownCount(const CActionButtonRecord& record)
{
    return record.m_showCount != 0 ? record.m_count : 0;
}

// A button that uses an ability record is selected while the leader's
// pending record names the same ability. A pending ability that is not used
// at once and no longer targets is forgotten.
int32_t SelectedByPending(CGameSprite* pLeader, const CActionButtonRecord& record, CVtxGame& game)
{
    if (pLeader == nullptr)
        return 0;
    CActionButtonRecord& pending = pLeader->m_pendingButton;
    if (!NamesEqual(pending.m_key.m_resRef, record.m_key.m_resRef))
        return 0;
    // Tested before the interaction mode, because an ability used at once counts as selected even
    // when no targeting is on.
    if (pending.m_key.m_target == kUseAtOnce)
        return 1;
    if (game.interactionMode == kInteractionNormal) {
        pending.m_key.m_resRef = CResourceName();
        return 0;
    }
    return 1;
}

// The leader stops what it does and what it was told to do next.
void CancelOrder(CGameSprite& leader, CVtxGame& game, int32_t& highlight, bool bModalState)
{
    // The running action is replaced by action 0 first, and then the queued ones are cleared. With
    // bModalState false a modal state such as hiding survives the cancel.
    leader.SetCurrentAction(CScriptAction(0, POINT{-1, -1}, 0, 0));
    leader.ClearActions(FALSE);
    if (bModalState)
        leader.SetModalState(0);
    game.SetInteractionMode(kInteractionNormal);
    highlight = CZvVtxButtonArray::NoKind;
}

void ClearAtOnceOrder(CGameSprite& leader)
{
    // Drops a waiting order only if it is of the at-once kind. Callers run this before they give
    // the leader a new ability.
    if (!leader.m_pendingButton.m_key.m_resRef.IsEmpty() && leader.m_pendingButton.m_key.m_target == kUseAtOnce)
        leader.ClearActions(FALSE);
}

// The leader uses the ability a button record names: a spell or innate
// ability, or an item's ability.
bool UseLeaderAbility(CGameSprite& leader, const CActionButtonRecord& record)
{
    if (record.m_key.m_type == 1) {
        leader.CastSpellButton(record, FALSE);
        return true;
    }
    if (record.m_key.m_type == 2) {
        leader.UseItemButton(record, FALSE);
        return true;
    }
    // No other record type starts anything. The false lets ActivateButton take back the highlight
    // it has already set for a spell button.
    return false;
}

// Kinds 27 to 31: the screen shows the member and becomes current.
int32_t SwitchScreen(int32_t kind, int32_t nMember)
{
    if (g_pKelvorDravek == nullptr)
        return 0;
    CKelvorDravek& app = *g_pKelvorDravek;
    CGameScreen* pTarget = nullptr;
    switch (kind) {
    case 27:
        pTarget = app.m_pScreenMap;
        break;
    case 28:
        pTarget = app.m_pScreenJournal;
        break;
    case 29:
        pTarget = app.m_pScreenInventory;
        break;
    case 30:
        pTarget = app.m_pScreenCharacter;
        break;
    default: {
        bool bMage = false;
        {
            // The inner block gives the leader back before the screens are switched below.
            LeaderHold leader;
            bMage = leader.Get() != nullptr && leader.Get()->m_typeAI.m_class == CComputedStats::CLASS_MAGE;
        }
        if (bMage)
            pTarget = app.m_pScreenWizSpell;
        else
            pTarget = app.m_pScreenPriestSpell;
        break;
    }
    }
    if (pTarget == nullptr)
        return 0;
    // The member is set before the screen becomes current, so the screen already knows whom to
    // show when it is entered.
    pTarget->SelectPartyMember(nMember);
    app.SelectEngine(pTarget);
    return 1;
}

// The ability page: the leader's class abilities and innate spells by its
// companion index. A page offset of 1 or more only leaves out kind 5.
void FillAbilityPage(CZvVtxButtonArray& array, CGameSprite& leader)
{
    // n is the next free button, while m_abilityCount counts all abilities, including one that
    // finds no room. A thief of index 0 with all three innate spells has six: at offset 0 the
    // buttons hold kinds 5, 6, 7, 1 and 0, and kind 33 is merely counted. At offset 1 kind 5 is
    // left out and kind 33 takes the last button.
    array.m_abilityCount = 0;
    int32_t n = 0;
    auto innate = [&](const char* szSpell, int32_t nKind, int32_t nAt) {
        CActionButtonRecord record;
        // The count starts at -1 as a mark for "not known": if GetQuickSpellButton leaves it
        // negative, the leader gets no button. A count of 0 still gets one, which RebuildButtons
        // shows disabled.
        record.m_count = -1;
        leader.GetQuickSpellButton(CResourceName(szSpell), record);
        if (record.m_count < 0 || nAt < 0 || nAt >= CZvVtxButtonArray::ButtonCount)
            return false;
        // Kind and record go to the same index, because RebuildButtons and ActivateButton read the
        // record by button index and not by kind.
        array.m_kinds[nAt] = nKind;
        array.m_records[nAt] = record;
        return true;
    };
    switch (CompanionIndex(leader)) {
    case 0:
        if (leader.m_typeAI.m_class == CComputedStats::CLASS_THIEF) {
            if (array.m_abilityPageOffset < 1)
                array.m_kinds[n++] = 5;
            array.m_kinds[n++] = 6;
            array.m_kinds[n++] = 7;
            array.m_abilityCount += 3;
        }
        if (innate("SPIN104", 1, n)) {
            ++n;
            ++array.m_abilityCount;
        }
        if (innate("SPIN103", 0, n)) {
            ++n;
            ++array.m_abilityCount;
        }
        if (n < CZvVtxButtonArray::ButtonCount) {
            if (innate("SPIN108", 33, n)) {
                ++n;
                ++array.m_abilityCount;
            }
        } else {
            // No button is left, but the spell must still be counted. With a total of six, the
            // next-page test below, offset < 6 - 5, is true at offset 0 and so makes the spell
            // reachable.
            CActionButtonRecord record;
            record.m_count = -1;
            leader.GetQuickSpellButton(CResourceName("SPIN108"), record);
            if (record.m_count >= 0)
                ++array.m_abilityCount;
        }
        break;
    case 6:
        // In the cases without a page offset the running count is also the index of the next free
        // button.
        if (innate("SPIN101", 2, array.m_abilityCount))
            ++array.m_abilityCount;
        if (innate("SPIN102", 3, array.m_abilityCount))
            ++array.m_abilityCount;
        break;
    case 1:
        for (int32_t i = 0; i < 3; ++i)
            array.m_kinds[array.m_abilityCount + i] = 5 + i;
        array.m_abilityCount += 3;
        break;
    case 3:
        if (innate("SPIN104", 1, array.m_abilityCount))
            ++array.m_abilityCount;
        if (innate("SPIN107", 32, array.m_abilityCount))
            ++array.m_abilityCount;
        break;
    default:
        break;
    }
    CUILayoutPanel* pPanel = array.m_panelPointer;
    SetControlActive(pPanel, kPreviousPage, array.m_abilityPageOffset > 0);
    SetControlActive(pPanel, kNextPage, array.m_abilityPageOffset < array.m_abilityCount - 5);
}

} // namespace buttonarray

// The target kind and the tooltip only describe the button; they take no
// part in which ability the key names.
bool CAbilityKey::operator==(const CAbilityKey& other) const
{
    return m_type == other.m_type && m_slot == other.m_slot && m_ability == other.m_ability &&
           m_resRef == other.m_resRef;
}

CZvVtxButtonArray::CZvVtxButtonArray()
    : m_pictureImage(CResourceName("AMGENB1")), m_digitImage(CResourceName("NUMBER"))
{
    m_digitImage.SetSequence(0);
    SetMode(0);
}

// A game can end with the action menu open, its saved selection still held.
CZvVtxButtonArray::~CZvVtxButtonArray()
{
    FreeSpellButtonList();
    delete[] m_savedSelection;
}

int32_t CZvVtxButtonArray::SetMode(int32_t mode)
{
    // Only the two mode fields change here; the buttons stay as they are until UpdateButtons or
    // RebuildButtons runs. Setting the current mode again makes both fields equal.
    m_previousMode = m_mode;
    m_mode = mode;
    return 1;
}

// The buttons go back to the mode before the last SetMode; no rebuild. A
// previous mode of 0 keeps the current one.
int32_t CZvVtxButtonArray::RestorePreviousMode()
{
    // The two modes change places: with mode 3 and previous mode 1 the result is mode 1 and
    // previous mode 3, so a second call leads back to 3.
    return SetMode(m_previousMode != 0 ? m_previousMode : m_mode);
}

void CZvVtxButtonArray::ReapplyMode()
{
    // SetMode would overwrite the previous mode with the current one. Saving it keeps, for
    // example, mode 3 with previous mode 2 from becoming 3 and 3, and RestorePreviousMode can
    // still return to 2.
    const int32_t nPrevious = m_previousMode;
    SetMode(m_mode);
    m_previousMode = nPrevious;
}

void CZvVtxButtonArray::FreeSpellButtonList()
{
    if (m_spellButtonList == nullptr)
        return;
    // The array owns the records as well as the list, so the records are deleted first. The
    // pointer is cleared at the end, which makes a repeated call harmless and lets other methods
    // test for a missing list.
    while (!m_spellButtonList->IsEmpty())
        delete m_spellButtonList->RemoveHead();
    delete m_spellButtonList;
    m_spellButtonList = nullptr;
}

// Chooses the mode, refills m_kinds for it and hands over to RebuildButtons. The result is 0 if
// there is no game or no leader, and otherwise what RebuildButtons returns. Some modes also toggle
// a targeting command, so a call is more than a redraw.
int32_t CZvVtxButtonArray::UpdateButtons(int32_t keepMode, int32_t newMode)
{
    using namespace buttonarray;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return 0;
    m_panelPointer = ActionPanel();
    if (m_panelPointer != nullptr) {
        // Tab controls 1 to 5 carry the same numbers as the modes they open, so newMode can be
        // compared with the control id directly.
        for (uint32_t nTab = 1; nTab <= 5; ++nTab) {
            if (auto* pTab = dynamic_cast<CUIControlShapedButton*>(m_panelPointer->GetControl(nTab)))
                pTab->SetSelected(newMode == static_cast<int32_t>(nTab) ? 1 : 0);
        }
    }

    // With nobody selected the first party member is taken when it can be.
    if (pGame->GetSelectionGroup()->IsEmpty() && pGame->GetCharacterId(0) != -1)
        pGame->SelectCharacterByPortrait(0, 1);
    {
        // The block ends before RebuildButtons is called, so this share is released before that
        // method takes its own.
        LeaderHold leader;
        CGameSprite* pLeader = leader.Get();
        if (pLeader == nullptr) {
            m_panelPointer = nullptr;
            CloseMenu();
            return 0;
        }

        // A mode fills only the buttons it needs. Those left at NoKind become blank and disabled
        // in RebuildButtons.
        for (int32_t& kind : m_kinds)
            kind = NoKind;
        // Spell and weapon pages start again from the front on each call. m_abilityPageOffset is
        // deliberately not reset here, since OnPageButton changes it and then calls this method to
        // refill the page.
        m_listOffset = 0;
        SetControlActive(m_panelPointer, kPreviousPage, FALSE);
        SetControlActive(m_panelPointer, kNextPage, FALSE);
        const uint8_t nClass = pLeader->m_typeAI.m_class;
        SetControlActive(m_panelPointer, kSpellTab,
                         nClass == CComputedStats::CLASS_MAGE || nClass == CComputedStats::CLASS_CLERIC);

        // newMode counts only if keepMode is not 0, and even then mode 6 stays in force: with
        // m_mode 6 a call of UpdateButtons(1, 5) fills mode 6 again.
        const int32_t nMode = (keepMode == 0 || m_mode == 6) ? m_mode : newMode;
        switch (nMode) {
        case 0:
            for (int32_t i = 0; i < ButtonCount; ++i)
                m_kinds[i] = 27 + i;
            m_mode = 0;
            // Clearing the previous mode too makes RestorePreviousMode stay at mode 0 instead of
            // returning to an older page.
            m_previousMode = 0;
            break;
        case 1:
            // This toggles, so opening mode 1 while talk targeting is already on turns the
            // targeting off.
            ToggleCommand(*pGame, kInteractionTarget, kCursorTalk, 9, m_highlightKind);
            pLeader->SetModalState(0);
            break;
        case 2: {
            const int32_t nSlots = pLeader->GetQuickWeaponSlotCount();
            // At most four weapons are shown because the fifth button is given to guard below. The
            // first weapon button is present even without an icon, and the others need one.
            for (int32_t n = 0; n < nSlots && n < 4; ++n) {
                CActionButtonRecord record;
                pLeader->GetQuickWeaponButton(n, record);
                if (n == 0 || !record.m_icon.IsEmpty())
                    m_kinds[n] = 13 + n;
            }
            m_kinds[4] = 8;
            ToggleCommand(*pGame, kInteractionTarget, kCursorAttack, 10, m_highlightKind);
            if (HasWeaponPageToggle(pLeader)) {
                // If the leader wields the weapon in slot 15, the page opens shifted by one, so
                // the four buttons stand for slots 12 to 15 instead of 11 to 14 and the wielded
                // weapon is visible.
                if (pLeader->m_equipment.m_selectedWeapon == kToggledWeaponSlot) {
                    m_listOffset = 1;
                    SetControlActive(m_panelPointer, kPreviousPage, TRUE);
                } else {
                    SetControlActive(m_panelPointer, kNextPage, TRUE);
                }
            }
            break;
        }
        case 3: {
            // The old list must go before its pointer is replaced, or its records would be lost.
            // The new list stays alive after this call, because the buttons refer to it by
            // position.
            FreeSpellButtonList();
            m_spellButtonList = pLeader->BuildAbilityButtonList(2, FALSE);
            const int32_t nCount = m_spellButtonList != nullptr ? m_spellButtonList->GetCount() : 0;
            for (int32_t i = 0; i < nCount && i < ButtonCount; ++i)
                m_kinds[i] = 17 + i;
            SetControlActive(m_panelPointer, kNextPage, nCount > ButtonCount);
            break;
        }
        case 4:
            for (int32_t j = 0; j < ButtonCount; ++j) {
                // An empty quick item slot leaves a gap instead of moving later items forward, so
                // kind 22 + j stands for slot j whatever else is filled.
                if (!pLeader->m_quickItems[j].m_icon.IsEmpty())
                    m_kinds[j] = 22 + j;
            }
            break;
        case 5:
            FillAbilityPage(*this, *pLeader);
            break;
        case 6:
            for (int32_t i = 0; i < 4; ++i)
                m_kinds[i] = 8 + i;
            break;
        default:
            break;
        }
        // Mode 0 has set both fields itself, and an unknown mode must not be recorded. Filling the
        // current mode again makes the previous mode equal to it.
        if (nMode >= 1 && nMode <= 6) {
            m_previousMode = m_mode;
            m_mode = nMode;
        }
    }
    m_panelPointer = nullptr;
    return RebuildButtons();
}

// Derives the whole display state from m_kinds without changing mode, kinds or offsets, so clicks
// and paging can call it alone. A missing leader or game leads to default records and plain
// pictures instead of a failure.
int32_t CZvVtxButtonArray::RebuildButtons()
{
    using namespace buttonarray;
    CVtxGame* pGame = Game();
    m_panelPointer = ActionPanel();
    LeaderHold leader;
    CGameSprite* pLeader = leader.Get();
    CActionButtonRecord currentWeapon;
    if (pLeader != nullptr && pGame != nullptr)
        pLeader->GetSelectedWeaponButton(currentWeapon);
    // Lives across the loop, because whether a fist is shown depends on the weapon buttons before
    // it.
    bool bEmptyWeaponShown = false;

    for (int32_t i = 0; i < ButtonCount; ++i) {
        CActionButtonState& button = m_buttons[i];
        const int32_t nKind = m_kinds[i];
        // The highlight is only a starting value. Many branches below replace it with what the
        // leader or the game really does, so a stale highlight does not stay visible there.
        button.selected = m_highlightKind == nKind ? 1 : 0;
        button.disabled = 0;
        auto abilityRecord = [&](const CActionButtonRecord& record, const char* szEmpty, int32_t nTooltip) {
            SetPicture(button, record.m_icon.IsEmpty() ? CResourceName(szEmpty) : record.m_icon);
            button.tooltipRef = record.m_name != 0xFFFFFFFF ? static_cast<int32_t>(record.m_name) : nTooltip;
            button.count = ShownCount(record);
        };
        if ((nKind >= 0 && nKind <= 3) || nKind == 32 || nKind == 33) {
            const CActionButtonRecord& record = m_records[i];
            abilityRecord(record, kEmptyPicture, 41657);
            button.enabled = button.count > 0 ? 1 : 0;
            if (pGame != nullptr)
                button.selected = SelectedByPending(pLeader, record, *pGame);
        } else if (nKind >= 5 && nKind <= 7) {
            static const char* const kPictures[3] = {"SP085", "SP087", "SP086"};
            // The tables start at the first kind of the branch: kind 6 takes picture index 1 and
            // tooltip 41650.
            SetPicture(button, kPictures[nKind - 5]);
            button.tooltipRef = 41649 + (nKind - 5);
            button.enabled = 1;
            button.count = 0;
            // Kinds 5 and 7 are selected by modal states 2 and 3, the same values ActivateButton
            // sets for them. Kind 6 has no modal state and keeps the highlight test.
            if (pLeader != nullptr && nKind == 5)
                button.selected = pLeader->m_modalState == 2 ? 1 : 0;
            // A failed attempt to hide keeps the button greyed for a while.
            if (pLeader != nullptr && nKind == 7) {
                button.selected = pLeader->m_modalState == 3 ? 1 : 0;
                button.disabled = pLeader->m_hideRetryTicks > 0 ? 1 : 0;
            }
        } else if (nKind >= 8 && nKind <= 11) {
            static const char* const kPictures[4] = {"AMGUARD", "AMTLK", "AMATTCK", "AMALLSTP"};
            SetPicture(button, kPictures[nKind - 8]);
            button.tooltipRef = 41652 + (nKind - 8);
            button.enabled = 1;
            button.count = 0;
            if (pGame != nullptr) {
                const int16_t nMode = pGame->interactionMode;
                const uint8_t nCursor = pGame->targetKind;
                // The commands show the game's real targeting, so a command that was ended
                // elsewhere loses its frame at the next rebuild. Kind 11 is selected while no
                // targeting is on.
                switch (nKind) {
                case 8:
                    button.selected = nMode == kInteractionGuard && nCursor == kCursorGuard;
                    break;
                case 9:
                    button.selected = nMode == kInteractionTarget && nCursor == kCursorTalk;
                    break;
                case 10:
                    button.selected = nMode == kInteractionTarget && nCursor == kCursorAttack;
                    break;
                default:
                    button.selected = nMode == kInteractionNormal;
                    break;
                }
            }
        } else if (nKind >= 13 && nKind <= 16) {
            button.enabled = 1;
            CActionButtonRecord record;
            if (pLeader != nullptr)
                pLeader->GetQuickWeaponButton(nKind - 13, record);
            SetPicture(button, record.m_icon);
            button.tooltipRef = record.m_name != 0xFFFFFFFF ? static_cast<int32_t>(record.m_name) : 4261;
            // Of the slots that hold no weapon only the first shows the fist.
            if (record.m_isDefaultWeapon) {
                // With two unarmed slots the first may show the fist, and the second is blanked
                // here and then disabled by the picture test below. A first slot without an icon
                // is blanked as well but still uses up the one display.
                if (bEmptyWeaponShown || record.m_icon.IsEmpty()) {
                    SetPicture(button, CResourceName());
                    button.tooltipRef = 4261;
                }
                bEmptyWeaponShown = true;
            }
            button.count = record.m_count;
            // Slot and ability are both compared, because two buttons may offer different
            // abilities of the same weapon.
            button.selected = record.m_key.m_slot == currentWeapon.m_key.m_slot &&
                              record.m_key.m_ability == currentWeapon.m_key.m_ability;
            // Ammunition shot from a launcher is shown as the item itself.
            if (!record.m_secondIcon.IsEmpty() && pLeader != nullptr)
                ShowWeaponSlotItem(button, *pLeader, kFirstPagedWeaponSlot + i + m_listOffset);
            // This comes last because ShowWeaponSlotItem may have replaced the picture. A slot it
            // found empty is disabled here.
            if (button.picture.m_name.IsEmpty())
                button.enabled = 0;
        } else if (nKind >= 17 && nKind <= 21) {
            CActionButtonRecord* pEntry = nullptr;
            if (m_spellButtonList != nullptr) {
                // The list position is page offset plus button index: with offset 5 the second
                // button shows entry 6. Positions past the end give null, and the button is
                // blanked.
                POSITION pos = m_spellButtonList->FindIndex(m_listOffset + i);
                if (pos != nullptr)
                    pEntry = m_spellButtonList->GetAt(pos);
            }
            if (pEntry == nullptr) {
                button.enabled = 0;
                SetPicture(button, CResourceName());
                button.tooltipRef = -1;
                button.count = 0;
            } else {
                abilityRecord(*pEntry, kEmptyPicture, 41658);
                // An entry the record marks as disabled keeps enabled at 1, so it is still drawn,
                // but greyed, and OnButtonClick ignores it.
                button.disabled = pEntry->m_disabled;
                button.enabled = 1;
                if (pGame != nullptr)
                    button.selected = SelectedByPending(pLeader, *pEntry, *pGame);
            }
        } else if (nKind >= 22 && nKind <= 26) {
            button.enabled = 1;
            CActionButtonRecord record;
            if (pLeader != nullptr)
                record = pLeader->m_quickItems[nKind - 22];
            abilityRecord(record, kEmptyPicture, 4274);
            // The pending ability can only take the selection away here. Two slots with the same
            // item would match the same pending name, and the highlight decides which of them is
            // framed.
            if (button.selected && pGame != nullptr)
                button.selected = SelectedByPending(pLeader, record, *pGame);
        } else if (nKind >= 27 && nKind <= 31) {
            static const char* const kPictures[5] = {"AMMAP", "AMJRNL", "AMINVNT", "AMSTAT", "AMSPLL"};
            static const int32_t kTooltips[5] = {41625, 41623, 41601, 4707, 4709};
            SetPicture(button, kPictures[nKind - 27]);
            button.tooltipRef = kTooltips[nKind - 27];
            if (nKind == 31 && pGame != nullptr &&
                SelectedMemberClass(*pGame, pLeader, leader.Id()) == CComputedStats::CLASS_MAGE)
                button.tooltipRef = 41624;
            button.enabled = 1;
            button.count = 0;
            button.selected = 0;
        } else {
            // Reached for NoKind and for kinds without a branch. All fields are reset, since the
            // button may still hold the values of the page before.
            button.enabled = 0;
            SetPicture(button, CResourceName());
            button.tooltipRef = -1;
            button.count = 0;
            button.selected = 0;
            button.disabled = 1;
        }
    }

    if (m_panelPointer != nullptr) {
        for (int32_t i = 0; i < ButtonCount; ++i) {
            // The tooltips belong to the panel's controls and must be copied to them after each
            // rebuild; the pictures are read from m_buttons when drawn.
            if (CUIControl* pControl = m_panelPointer->GetControl(kFirstButtonControl + i))
                pControl->SetTooltipRef(m_buttons[i].tooltipRef);
        }
        m_panelPointer->InvalidateRect(nullptr);
    }
    m_panelPointer = nullptr;
    return 1;
}

int32_t CZvVtxButtonArray::OnButtonClick(int32_t index)
{
    if (index < 0 || index >= ButtonCount)
        return 0;
    const CActionButtonState& button = m_buttons[index];
    // A greyed or blank button returns 1 like a handled click, although nothing happens. The 0
    // above is for an index that is no button at all.
    if (button.disabled != 0 || button.enabled == 0)
        return 1;
    return ActivateButton(m_kinds[index], index);
}

int32_t CZvVtxButtonArray::FindButton(int32_t kind)
{
    for (int32_t i = 0; i < ButtonCount; ++i) {
        // Disabled buttons are passed over, so a kind that is shown but greyed counts as not
        // found. The answer reflects the last RebuildButtons.
        if (m_kinds[i] == kind && m_buttons[i].disabled == 0)
            return i;
    }
    return NoButton;
}

int32_t CZvVtxButtonArray::ActivateButton(int32_t kind, int32_t index)
{
    using namespace buttonarray;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return 0;
    // A negative index means that the order did not come from a button. With the menu open the
    // kind must be on show and usable, or the order is refused. With the menu closed the index
    // stays negative: most kinds still work, but those that need a stored record are refused
    // below.
    if (index < 0 && m_actionMenuOpen != 0) {
        const int32_t nFound = FindButton(kind);
        if (nFound == NoButton)
            return 0;
        index = nFound;
    }
    if (index >= ButtonCount)
        return 0;

    // The menu's screen switches give the selection back first.
    if (kind >= 27 && kind <= 31) {
        CGameScreen* pScreen = CurrentGameScreen();
        int32_t nMember = 0;
        // Closing the menu may change which member the screen has selected. For kinds 29 to 31 the
        // member is therefore read before CloseMenu, and for 27 and 28 after it.
        if (kind >= 29 && pScreen != nullptr)
            nMember = pScreen->GetSelectedMember();
        CloseMenu();
        if (kind < 29 && pScreen != nullptr)
            nMember = pScreen->GetSelectedMember();
        return SwitchScreen(kind, nMember);
    }

    // The branches only note that a rebuild is due. It runs after the block below, when the
    // leader's share has been given back, because RebuildButtons takes its own.
    bool bRebuild = false;
    int32_t nResult = 1;
    {
        LeaderHold leader;
        CGameSprite* pLeader = leader.Get();
        if (pLeader == nullptr)
            return 0;
        const CResourceName& pendingName = pLeader->m_pendingButton.m_key.m_resRef;

        if ((kind >= 0 && kind <= 3) || kind == 32 || kind == 33) {
            // The record is found by button index, so this branch needs a real one. An ability
            // with no uses left is refused.
            if (index < 0 || m_buttons[index].count <= 0)
                return 0;
            CActionButtonRecord record = m_records[index];
            // Choosing the ability that is already pending cancels it, with the modal state. Any
            // other ability replaces the pending one.
            if (pendingName == record.m_key.m_resRef) {
                CancelOrder(*pLeader, *pGame, m_highlightKind, true);
                bRebuild = true;
            } else {
                ClearAtOnceOrder(*pLeader);
                // Targeting is reset before the ability is used, so that an old command is gone
                // and whatever targeting the new ability starts is not undone afterwards.
                pGame->SetInteractionMode(kInteractionNormal);
                m_highlightKind = kind;
                pLeader->SetModalState(0);
                UseLeaderAbility(*pLeader, record);
                // Setting the mode to itself makes the previous mode equal to it, so a later
                // RestorePreviousMode stays on this page.
                SetMode(m_mode);
                bRebuild = true;
            }
        } else if (kind >= 5 && kind <= 7) {
            if (!IsClassAbilityUser(pLeader))
                return 0;
            if (kind == 5 || kind == 7) {
                const uint8_t nState = kind == 5 ? 2 : 3;
                // The leader holds one modal state at a time, so turning on state 3 replaces state
                // 2 and the reverse. Choosing the active one sets it back to 0.
                if (pLeader->m_modalState != nState) {
                    pLeader->SetModalState(nState);
                    m_highlightKind = kind;
                    // Hiding is an action of its own that the leader takes next.
                    if (kind == 7)
                        PostGameMessage(new CMessageInsertAction(CScriptAction(kActionHide, POINT{-1, -1}, 0, 0),
                                                                 leader.Id(), leader.Id()));
                } else {
                    pLeader->SetModalState(0);
                    m_highlightKind = NoKind;
                }
                pGame->SetInteractionMode(kInteractionNormal);
            } else {
                // Either of the two class ability cursors counts as this command being on,
                // although only the first is set here. A second click therefore also ends
                // targeting while the alternative cursor is shown.
                if (pGame->interactionMode == kInteractionTarget &&
                    (pGame->targetKind == kCursorClassAbility || pGame->targetKind == kCursorClassAbilityAlt)) {
                    pGame->SetInteractionMode(kInteractionNormal);
                    m_highlightKind = NoKind;
                } else {
                    pGame->targetKind = kCursorClassAbility;
                    pGame->m_inputResource = CResourceName();
                    pGame->SetInteractionMode(kInteractionTarget);
                    m_highlightKind = kind;
                }
                // Using kind 6 ends the modal state of kinds 5 and 7, whether its targeting was
                // just turned on or off.
                pLeader->SetModalState(0);
            }
            bRebuild = true;
        } else if (kind == 8) {
            ToggleCommand(*pGame, kInteractionGuard, kCursorGuard, kind, m_highlightKind);
            bRebuild = true;
        } else if (kind == 9) {
            ToggleCommand(*pGame, kInteractionTarget, kCursorTalk, kind, m_highlightKind);
            bRebuild = true;
        } else if (kind == 10) {
            ToggleCommand(*pGame, kInteractionTarget, kCursorAttack, kind, m_highlightKind);
            bRebuild = true;
        } else if (kind == 11) {
            pGame->SetInteractionMode(kInteractionNormal);
            m_highlightKind = NoKind;
            CSelectionGroup* pGroup = pGame->GetSelectionGroup();
            const uint8_t nCount = pGroup->GetCount();
            const int32_t* pIds = pGroup->GetMemberIds();
            for (uint8_t i = 0; pIds != nullptr && i < nCount; ++i) {
                // The leader is already held by this block and is used directly. The other members
                // are shared one at a time and released at once, and one that cannot be shared is
                // skipped.
                if (CGameSprite* pMember = pIds[i] == leader.Id() ? pLeader : nullptr) {
                    CancelOrder(*pMember, *pGame, m_highlightKind, false);
                } else if (CGameSprite* pOther = vtxgame::ShareCreature(pIds[i])) {
                    CancelOrder(*pOther, *pGame, m_highlightKind, false);
                    vtxgame::ReleaseShare(pIds[i]);
                }
            }
            // The id array is handed over by GetMemberIds and has to be freed here. Deleting it is
            // also fine if it is null.
            delete[] pIds;
            bRebuild = true;
        } else if (kind >= 13 && kind <= 16 && CompanionIndex(*pLeader) == kPagedWeaponCompanion) {
            // The slot matches the one RebuildButtons shows, 11 + button + offset, because the
            // button is kind - 13. Kind 15 with offset 1 gives slot 14 in both places.
            TakePagedWeapon(*pLeader, *pGame, kind + m_listOffset - 2);
            bRebuild = true;
        } else if (kind >= 13 && kind <= 16) {
            const int32_t n = kind - 13;
            CActionButtonRecord record;
            pLeader->GetQuickWeaponButton(n, record);
            // A weapon that cannot be switched away from produces a message and no change. This is
            // tested first, so it also blocks putting the current weapon away.
            if (pLeader->CheckWeaponSwitchable() == 0) {
                pLeader->ShowEventFeedback(kFeedbackCannotPutAway, 0, 0, 0, 0xFFFFFFFF);
            } else if (record.m_key.m_slot != -1 && record.m_key.m_slot == pLeader->m_equipment.m_selectedWeapon) {
                m_highlightKind = NoKind;
                pLeader->UnequipSlot(kind + kWeaponSlotOfKind);
                pLeader->SelectQuickWeapon(-1);
            } else {
                m_highlightKind = kind;
                pLeader->SetModalState(0);
                pLeader->SelectQuickWeapon(n);
                // The highlight lasts only if selecting the weapon left a targeting mode on.
                // Otherwise there is no command for it to mark.
                if (pGame->interactionMode == kInteractionNormal)
                    m_highlightKind = NoKind;
                SetMode(m_mode);
            }
            bRebuild = true;
        } else if (kind >= 17 && kind <= 21) {
            CActionButtonRecord* pEntry = nullptr;
            if (m_spellButtonList != nullptr) {
                // The position is worked out from the kind, not the index, so it also holds when
                // no button was given. Kind 18 with offset 5 is entry 6, the same one
                // RebuildButtons shows.
                POSITION pos = m_spellButtonList->FindIndex(m_listOffset + kind - 17);
                if (pos != nullptr)
                    pEntry = m_spellButtonList->GetAt(pos);
            }
            if (pEntry != nullptr && pendingName == pEntry->m_key.m_resRef) {
                CancelOrder(*pLeader, *pGame, m_highlightKind, true);
            } else {
                ClearAtOnceOrder(*pLeader);
                pGame->SetInteractionMode(kInteractionNormal);
                m_highlightKind = kind;
                pLeader->SetModalState(0);
                // The highlight was set in advance. It is taken back if the page has no such entry
                // or its record type cannot be used.
                if (pEntry == nullptr || !UseLeaderAbility(*pLeader, *pEntry))
                    m_highlightKind = NoKind;
            }
            SetMode(m_mode);
            bRebuild = true;
        } else if (kind >= 22 && kind <= 26) {
            // Quick items compare the highlight and not the pending name, so a second click on the
            // same button cancels even where two slots name the same ability. The modal state is
            // kept.
            if (m_highlightKind == kind) {
                CancelOrder(*pLeader, *pGame, m_highlightKind, false);
            } else {
                ClearAtOnceOrder(*pLeader);
                pGame->SetInteractionMode(kInteractionNormal);
                m_highlightKind = kind;
                pLeader->SetModalState(0);
                pLeader->UseQuickItem(kind - 22, FALSE);
                SetMode(m_mode);
            }
            bRebuild = true;
        } else {
            nResult = 0;
        }
    }
    // Without a button index there is no open page to refresh, so the changed state waits for the
    // next update.
    if (bRebuild && index >= 0)
        RebuildButtons();
    return nResult;
}

// Draws one button and returns 0, or returns 1 if there is nothing to draw: no position, a bad
// index, an empty name or a picture that does not load.
int32_t CZvVtxButtonArray::RenderButtonPicture(POINT* pWhere, int32_t pressed, int32_t index, int32_t /*unused*/)
{
    using namespace buttonarray;
    if (pWhere == nullptr || index < 0 || index >= ButtonCount)
        return 1;
    const CActionButtonState& button = m_buttons[index];
    if (button.picture.m_name.IsEmpty())
        return 1;
    m_pictureImage.SetResource(button.picture.m_name);
    if (m_pictureImage.GetResourceObject() == nullptr)
        return 1;
    // Pictures with more than one sequence use the second, and the others the only one they have.
    m_pictureImage.SetSequence(m_pictureImage.GetSequenceCount() > 1 ? 1 : 0);
    m_pictureImage.SetFrame(pressed ? 1 : 0);
    SIZE size{};
    POINT centre{};
    if (!m_pictureImage.GetFrameSize(size, FALSE) || !m_pictureImage.GetFrameCenter(centre, FALSE))
        return 1;
    // A frame no larger than the cell is centred in it. A larger one (an
    // item's inventory picture, which lies in the top-left corner of a frame
    // made for larger slots) keeps its corner at the cell's, as the item
    // slots place it (CIcon::GetPlacement): centred, the picture would sit
    // up and left of the cell, mostly outside it.
    const RECT cell{pWhere->x, pWhere->y, pWhere->x + kButtonCell, pWhere->y + kButtonCell};
    // A 28 pixel frame is moved by 2 to centre it in the cell of 32. For a 64 pixel frame the half
    // difference is -16, and the maximum makes that 0.
    const int32_t x = pWhere->x + centre.x + std::max<int32_t>(0, (kButtonCell - size.cx) / 2);
    const int32_t y = pWhere->y + centre.y + std::max<int32_t>(0, (kButtonCell - size.cy) / 2);
    // The image is shared by the five buttons: the grey tint is put back.
    const COLORREF tint = m_pictureImage.m_imageState.GetTintColor();
    const uint32_t dwMode = button.disabled != 0 ? CIcon::GetRenderMode(1) : 0;
    if (dwMode != 0)
        m_pictureImage.m_imageState.SetTintColor(0xB4B4B4);
    // Drawing is clipped to the cell, so the part of a larger frame that reaches beyond it does
    // not cover the next button.
    m_pictureImage.RenderToSurface(0, x, y, cell, nullptr, 0, dwMode, -1);
    m_pictureImage.m_imageState.SetTintColor(tint);

    // A picture without a pressed frame does not end up on frame 1 after SetFrame(1). The
    // highlight with frame 1 then shows the press instead, and it takes precedence over the
    // selection frame.
    if (pressed && m_pictureImage.GetFrame() != 1)
        CIcon::RenderIcon(cell, CResourceName(kHighlight), 0, 0, 0, 1);
    else if (button.selected != 0)
        CIcon::RenderIcon(cell, CResourceName(kHighlight), 0, 0, 0, 0);
    return 0;
}

int32_t CZvVtxButtonArray::RenderButtonCount(POINT* pWhere, int32_t /*unused1*/, int32_t index, int32_t /*unused2*/)
{
    if (pWhere == nullptr || index < 0 || index >= ButtonCount)
        return 1;
    const int32_t nCount = m_buttons[index].count;
    if (nCount <= 0 || m_digitImage.GetResourceObject() == nullptr)
        return 1;
    const RECT cell{pWhere->x, pWhere->y, pWhere->x + buttonarray::kButtonCell, pWhere->y + buttonarray::kButtonCell};
    uint8_t digits[5] = {};
    POINT points[5] = {};
    // The count is limited to 65535 before the cast, so 70000 is drawn as 65535 and does not wrap
    // round to 4464. That is also the reason why five places are enough for the digits and points.
    const int32_t nDigits = CIcon::GetDigits(cell, static_cast<uint16_t>(nCount > 0xFFFF ? 0xFFFF : nCount), digits, points);
    m_digitImage.SetSequence(0);
    for (int32_t i = 0; i < nDigits; ++i) {
        m_digitImage.SetFrame(digits[i]);
        m_digitImage.RenderToSurface(0, points[i].x, points[i].y, cell, nullptr, 0, 0, -1);
    }
    return 1;
}

// Three kinds of paging share the two arrow controls: the weapon page moves by one slot, the
// ability page by one ability and the spell list by up to five entries. After a click the arrows
// are set again, so they show whether a further step is possible.
void CZvVtxButtonArray::OnPageButton(int32_t controlId)
{
    using namespace buttonarray;
    bool bWeaponPage = false;
    if (m_mode == 2) {
        // The hold is limited to this block, so the leader is released before RebuildButtons
        // shares it again.
        LeaderHold leader;
        bWeaponPage = leader.Get() != nullptr && HasWeaponPageToggle(leader.Get());
    }
    if (bWeaponPage) {
        if (controlId == static_cast<int32_t>(kPreviousPage) && m_listOffset > 0) {
            --m_listOffset;
            RebuildButtons();
        } else if (controlId == static_cast<int32_t>(kNextPage) && m_listOffset < 1) {
            m_listOffset = 1;
            RebuildButtons();
        }
        CUILayoutPanel* pPanel = ActionPanel();
        SetControlActive(pPanel, kNextPage, m_listOffset < 1);
        SetControlActive(pPanel, kPreviousPage, m_listOffset > 0);
        return;
    }
    if (m_mode == 5 && m_abilityCount > ButtonCount) {
        if (controlId == static_cast<int32_t>(kPreviousPage) && m_abilityPageOffset > 0) {
            --m_abilityPageOffset;
            // A plain rebuild would not do here, since the offset decides which kinds and records
            // FillAbilityPage places. UpdateButtons fills them anew.
            UpdateButtons(1, 5);
        } else if (controlId == static_cast<int32_t>(kNextPage) && m_abilityPageOffset < m_abilityCount - 5) {
            ++m_abilityPageOffset;
            UpdateButtons(1, 5);
        }
        CUILayoutPanel* pPanel = ActionPanel();
        SetControlActive(pPanel, kNextPage, m_abilityPageOffset < m_abilityCount - 5);
        SetControlActive(pPanel, kPreviousPage, m_abilityPageOffset > 0);
        return;
    }
    if (m_spellButtonList == nullptr)
        return;
    const int32_t nCount = m_spellButtonList->GetCount();
    // The last offset keeps the page full. With 12 entries it is 7, so the next arrow goes 0, 5, 7
    // and the previous arrow goes 7, 2, 0. A list of five or fewer gives 0 and does not move.
    const int32_t nLast = nCount - ButtonCount > 0 ? nCount - ButtonCount : 0;
    if (controlId == static_cast<int32_t>(kPreviousPage) && m_listOffset > 0) {
        m_listOffset = m_listOffset - ButtonCount > 0 ? m_listOffset - ButtonCount : 0;
        RebuildButtons();
    } else if (controlId == static_cast<int32_t>(kNextPage) && m_listOffset < nLast) {
        m_listOffset = m_listOffset + ButtonCount < nLast ? m_listOffset + ButtonCount : nLast;
        RebuildButtons();
    }
    CUILayoutPanel* pPanel = ActionPanel();
    SetControlActive(pPanel, kNextPage, nCount > ButtonCount && m_listOffset < nLast);
    SetControlActive(pPanel, kPreviousPage, m_listOffset > 0);
}

void CZvVtxButtonArray::RestoreSavedSelection()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // The current selection is emptied even if none was saved. Otherwise the saved characters
    // would be added to those chosen in the meantime.
    pGame->UnselectAll();
    for (uint8_t i = 0; m_savedSelection != nullptr && i < m_savedSelectionCount; ++i)
        pGame->SelectCharacter(m_savedSelection[i], FALSE);
    delete[] m_savedSelection;
    // Clearing pointer and count marks the saved selection as used, and the destructor's delete[]
    // then has nothing left to free.
    m_savedSelection = nullptr;
    m_savedSelectionCount = 0;
}

// Types 1, 2 and 3 stand for quick weapon, quick spell and quick item, as in SetQuickSlotRecord.
// Without a leader, or with another type, the record is left as the caller passed it, so it needs
// a usable value beforehand.
void CZvVtxButtonArray::GetQuickSlotRecord(int32_t n, CActionButtonRecord& record, int32_t type)
{
    buttonarray::LeaderHold leader;
    CGameSprite* pLeader = leader.Get();
    if (pLeader == nullptr)
        return;
    switch (type) {
    case 1:
        DK_ASSERT(n >= 0 && n < CGameSprite::NUM_QUICK_WEAPONS);
        pLeader->GetQuickWeaponButton(n, record);
        break;
    case 2:
        DK_ASSERT(n >= 0 && n < CGameSprite::NUM_QUICK_SPELLS);
        record = pLeader->m_quickSpells[n];
        break;
    case 3:
        DK_ASSERT(n >= 0 && n < CGameSprite::NUM_QUICK_ITEMS);
        // The slot is refreshed before it is copied, so the record reflects the item as it is now.
        pLeader->RefreshQuickItemSlot(n);
        record = pLeader->m_quickItems[n];
        break;
    default:
        break;
    }
}

void CZvVtxButtonArray::GetCurrentWeaponRecord(CActionButtonRecord& record)
{
    buttonarray::LeaderHold leader;
    if (leader.Get() != nullptr)
        leader.Get()->GetSelectedWeaponButton(record);
}

int32_t CZvVtxButtonArray::GetLeaderModalState()
{
    buttonarray::LeaderHold leader;
    // Without a leader the answer is 0, the same value that ActivateButton sets to end a modal
    // state.
    return leader.Get() != nullptr ? leader.Get()->m_modalState : 0;
}

void CZvVtxButtonArray::UseQuickSlot(int32_t n, int32_t type)
{
    buttonarray::LeaderHold leader;
    CGameSprite* pLeader = leader.Get();
    if (pLeader == nullptr)
        return;
    switch (type) {
    case 1:
        pLeader->SelectQuickWeapon(n);
        break;
    case 3:
        pLeader->UseQuickItem(n, FALSE);
        break;
    // Types 2 and 4 both use a quick spell slot, so either number leads to the same call.
    case 2:
    case 4:
        pLeader->UseQuickSpell(n, FALSE);
        break;
    default:
        break;
    }
}

BOOL CZvVtxButtonArray::UseSpellRecord(CActionButtonRecord& record, int32_t /*flag*/)
{
    buttonarray::LeaderHold leader;
    // FALSE means that nothing was started, either because no leader is available or because the
    // record type is neither 1 nor 2.
    return leader.Get() != nullptr && buttonarray::UseLeaderAbility(*leader.Get(), record);
}

void CZvVtxButtonArray::UseAbilityRecord(CActionButtonRecord& record)
{
    buttonarray::LeaderHold leader;
    if (leader.Get() != nullptr)
        buttonarray::UseLeaderAbility(*leader.Get(), record);
}

void CZvVtxButtonArray::BuildSpellButtonList(int32_t slot, int32_t type, int32_t /*flag*/)
{
    // The old list is freed before the leader is looked up. If there is no leader, or the type is
    // unknown, the pointer stays null, which RebuildButtons and OnPageButton treat as an empty
    // page.
    FreeSpellButtonList();
    buttonarray::LeaderHold leader;
    CGameSprite* pLeader = leader.Get();
    if (pLeader == nullptr)
        return;
    switch (type) {
    case 1:
        // Type 1 lists the abilities of the item in the given slot. Types 2 to 4 ignore the slot
        // and are passed on as the kind of ability to list.
        m_spellButtonList = pLeader->BuildItemAbilityButtonList(slot, 1, -1);
        break;
    case 2:
    case 3:
    case 4:
        m_spellButtonList = pLeader->BuildAbilityButtonList(static_cast<int16_t>(type), FALSE);
        break;
    default:
        break;
    }
}

BOOL CZvVtxButtonArray::IsClassAbilityUser(CGameSprite* pCreature)
{
    if (pCreature == nullptr)
        return FALSE;
    const int32_t nIndex = buttonarray::CompanionIndex(*pCreature);
    // This must agree with FillAbilityPage, which gives kinds 5 to 7 to the same two groups.
    // ActivateButton uses it to refuse those kinds when they are asked for without a button.
    return nIndex == 1 || (nIndex == 0 && pCreature->m_typeAI.m_class == CComputedStats::CLASS_THIEF);
}

// The companion of index 4 pages between its first four weapon slots and
// the next one when that slot holds a weapon that is not a launcher.
BOOL CZvVtxButtonArray::HasWeaponPageToggle(CGameSprite* pCreature)
{
    if (pCreature == nullptr || buttonarray::CompanionIndex(*pCreature) != buttonarray::kPagedWeaponCompanion)
        return FALSE;
    // Only the first ability is examined. An empty slot 15 or an item without abilities means no
    // second page, so the arrows stay off.
    CItem* pItem = pCreature->m_equipment.m_items[buttonarray::kToggledWeaponSlot];
    if (pItem == nullptr || pItem->GetAbilityCount() < 1)
        return FALSE;
    const BYTE* pAbility = pItem->GetAbility(0);
    return pAbility != nullptr && pAbility[0] != 4;
}

void CZvVtxButtonArray::UseButtonRecord(CActionButtonRecord& record, int32_t flag)
{
    UseSpellRecord(record, flag);
}

void CZvVtxButtonArray::SetQuickSlotRecord(const CActionButtonRecord& record, int32_t n, int32_t type)
{
    buttonarray::LeaderHold leader;
    CGameSprite* pLeader = leader.Get();
    if (pLeader == nullptr)
        return;
    // The record is copied into the leader's slot, so the caller keeps its own. The display does
    // not follow by itself; RebuildButtons has to run for a changed slot to appear.
    switch (type) {
    case 1:
        DK_ASSERT(n >= 0 && n <= 3);
        pLeader->m_quickWeapons[n] = record;
        break;
    case 2:
        DK_ASSERT(n >= 0 && n <= 2);
        pLeader->m_quickSpells[n] = record;
        break;
    case 3:
        DK_ASSERT(n >= 0 && n <= 4);
        pLeader->m_quickItems[n] = record;
        break;
    default:
        break;
    }
}
