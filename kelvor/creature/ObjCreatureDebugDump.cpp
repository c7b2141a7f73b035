// The creature's debug dump: a block of text about the creature for the log
// file and, when asked, the world screen's message area. Only reads the
// creature.
#include "creature/ObjCreature.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cctype>
#include <vector>

namespace {

// Resource names are printed with "%.*s" and this length, so that names of
// eight characters need no terminator.
constexpr int kNameLength = 8;

// One line of the dump: its log text and its text on the screen.
struct CDumpLine {
    CString log;
    CString screen;
};

using CDumpLines = std::vector<CDumpLine>;

// A line whose screen form is its log form without the newlines around it.
void AddLine(CDumpLines& lines, const CString& text, const char* before = "", const char* after = "\n")
{
    lines.push_back({CString(before) + text + after, text});
}

// A line the screen shows as it is written to the log.
void AddListLine(CDumpLines& lines, const CString& text)
{
    lines.push_back({text, text});
}

const char* NameText(const uint8_t* pName)
{
    return reinterpret_cast<const char*>(pName);
}

// The eight-byte names, without case, up to their ends.
bool SameName(const CResourceName& a, const CResourceName& b)
{
    const uint8_t* pA = a.GetData();
    const uint8_t* pB = b.GetData();
    for (int i = 0; i < kNameLength; ++i) {
        if (std::toupper(pA[i]) != std::toupper(pB[i]))
            return false;
        if (pA[i] == 0)
            break;
    }
    return true;
}

// The equipment's item lines: the weapon slots, the quiver (each with its
// selection), the fixed worn slots, the quick and inventory slots.
void AddItemLines(CDumpLines& lines, const CGameSpriteEquipment& equipment)
{
    using Eq = CGameSpriteEquipment;
    CString s;
    auto slotItem = [&equipment](int nSlot) { return equipment.m_items[nSlot]; };
    auto numbered = [&](const char* szKind, int nFirst, int nLast, bool bSelection) {
        for (int nSlot = nFirst; nSlot <= nLast; ++nSlot) {
            CItem* pItem = slotItem(nSlot);
            if (pItem == nullptr)
                continue;
            const bool bSelected = bSelection && nSlot == equipment.m_selectedWeapon;
            s.Format(bSelected ? "    %s%d: %.*s Selected\n" : "    %s%d: %.*s\n", szKind, nSlot - nFirst + 1,
                     kNameLength, NameText(pItem->m_resRef.GetData()));
            AddListLine(lines, s);
        }
    };
    numbered("Weapon", Eq::SLOT_FIRST_WEAPON, Eq::SLOT_LAST_WEAPON, true);
    numbered("Quiver", Eq::SLOT_FIRST_QUIVER, Eq::SLOT_LAST_QUIVER, true);
    static const struct {
        int slot;
        const char* name;
    } kWorn[] = {{1, "EarringRight"}, {6, "RingRight"}, {0, "Hand"},        {2, "Tattoo2"},
                 {9, "Tattoo3"},      {3, "Wrist"},     {7, "EarringLeft"}, {8, "Chest"}};
    for (const auto& worn : kWorn) {
        if (CItem* pItem = slotItem(worn.slot)) {
            s.Format("    %s: %.*s\n", worn.name, kNameLength, NameText(pItem->m_resRef.GetData()));
            AddListLine(lines, s);
        }
    }
    numbered("QuickSlot", Eq::SLOT_FIRST_QUICK_ITEM, Eq::SLOT_OVERRIDE_WEAPON, false);
}

// One line per memorised spell that is ready, with the number of its ready
// copies in the list.
void AddMemorizedLines(CDumpLines& lines, const CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
{
    std::vector<const CMemorizedSpell*> left;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        left.push_back(list.GetNext(pos));
    CString s;
    for (size_t i = 0; i < left.size(); ++i) {
        const CMemorizedSpell* pSpell = left[i];
        if (pSpell == nullptr || (pSpell->m_flags & CMemorizedSpell::FLAG_READY) == 0)
            continue;
        int nCount = 1;
        for (size_t j = i + 1; j < left.size(); ++j) {
            const CMemorizedSpell* pOther = left[j];
            if (pOther != nullptr && (pOther->m_flags & CMemorizedSpell::FLAG_READY) != 0 &&
                SameName(pOther->m_resRef, pSpell->m_resRef)) {
                ++nCount;
                left[j] = nullptr;
            }
        }
        s.Format("    %.*s %d\n", kNameLength, NameText(pSpell->m_resRef.GetData()), nCount);
        AddListLine(lines, s);
    }
}

} // namespace

void CGameSprite::DebugDump(const CString& text, BOOL onScreen)
{
    CDumpLines lines;
    CString s;
    AddLine(lines, "DEBUG DUMP: CGameSprite", "\n");
    AddListLine(lines, text);
    const uint8_t* pArea = m_pArea != nullptr ? m_pArea->resourceName.GetData() : nullptr;
    s.Format("Current Area: %.*s", pArea != nullptr ? kNameLength : 0, pArea != nullptr ? NameText(pArea) : "");
    AddLine(lines, s, "\n");
    s.Format("Current Position: x=%d y=%d", m_pos.x, m_pos.y);
    AddLine(lines, s);
    s.Format("Name: %s", static_cast<LPCSTR>(GetName()));
    AddLine(lines, s);
    s.Format("Hitpoints: %d", GetBaseHitPoints());
    AddLine(lines, s);
    auto base = [this](uint32_t nOffset) { return NameText(m_baseStats + (nOffset - BASE_STATS_OFFSET)); };
    s.Format("Scripts: %.*s, %.*s, %.*s, %.*s, %.*s", kNameLength, base(OFS_SCRIPT_LEVEL0), kNameLength,
             base(OFS_SCRIPT_LEVEL4), kNameLength, base(OFS_SCRIPT_LEVEL5), kNameLength, base(OFS_SCRIPT_LEVEL6),
             kNameLength, base(OFS_SCRIPT_LEVEL7));
    AddLine(lines, s);
    AddLine(lines, CString("Specific Script: ") + m_specificScript.GetString());
    s.Format("Dialog: %.*s", kNameLength, NameText(m_dialog.GetData()));
    AddLine(lines, s);
    s.Format("Morale: %d", m_baseStats[OFS_MORALE - BASE_STATS_OFFSET]);
    AddLine(lines, s);
    s.Format("Morale Breaking Point: %d", m_baseStats[OFS_MORALE_BREAK - BASE_STATS_OFFSET]);
    AddLine(lines, s);

    // The hours' list ends in a comma, which becomes a blank; without hours
    // the heading's own trailing blank is the one replaced.
    CString sHours = "Time Of Day Active: ";
    for (int nHour = 0; nHour < 24; ++nHour) {
        if ((m_scheduleHours & (1u << nHour)) != 0) {
            s.Format("%d,", nHour);
            sHours += s;
        }
    }
    sHours.SetAt(sHours.GetLength() - 1, ' ');
    AddLine(lines, sHours);

    AddLine(lines, "Items:");
    AddItemLines(lines, m_equipment);

    AddLine(lines, "Spells Known:");
    for (int nList = 0; nList < NUM_KNOWN_SPELL_LISTS; ++nList) {
        for (POSITION pos = m_knownSpells[nList].GetHeadPosition(); pos != nullptr;) {
            const CKnownSpell* pSpell = m_knownSpells[nList].GetNext(pos);
            s.Format("    %.*s\n", kNameLength, NameText(pSpell->m_resRef.GetData()));
            AddListLine(lines, s);
        }
    }
    AddLine(lines, "Spells Memorized:");
    for (const auto& list : m_memorizedPriest)
        AddMemorizedLines(lines, list);
    for (const auto& list : m_memorizedMage)
        AddMemorizedLines(lines, list);
    AddMemorizedLines(lines, m_memorizedInnate);

    CFile& log = GetLogFile();
    for (const CDumpLine& line : lines)
        WriteToLogFile(log, line.log);
    WriteToLogFile(log, "\n");
    FlushLogFile(log);

    if (!onScreen || WorldScreen() == nullptr)
        return;
    for (const CDumpLine& line : lines)
        WorldScreen()->DisplayDialogTextDefault(CString(), line.screen, -1, 0);
}
