// The animation debugging command of the game state: steps the leader of the
// selection group through a table of animation ids with readable names,
// switches its armour look, or dumps every sequence and facing to the log.
#include "game/CVtxGame.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <vector>

namespace {

// One table row: the id handed to CGameAnimationType::Create, and the text shown on screen or
// written to the log for it.
struct CAnimationName {
    uint16_t id;
    CString name;
};

// The state words of the animation command: the armour character and the
// table position.
constexpr int kArmorState = 0;
constexpr int kPositionState = 3;
// Must equal the number of rows built: two character blocks of 30 plus the 104 fixed rows make
// 164. The stepping commands wrap by this constant and not by the vector's size, so adding or
// removing a row means changing it too.
constexpr int kTableSize = 164;
constexpr uint8_t kFootprintNone = 2;   // movement kind whose footprint is not on the search map
constexpr int32_t kDumpFrames = 40;
constexpr int16_t kDumpSequences = 16;
constexpr int16_t kSequenceNine = 9;
constexpr int16_t kFacings = 16;

// These become rows 60 to 163 of the finished table, behind the two character blocks. Stepping
// follows this order and not the ids (0x7702 comes before 0x7701), so inserting a row changes
// which animation a stored position refers to.
const CAnimationName kFixedRows[] = {
    {0x6400, "TALVORN"}, {0x6401, "HESKAMORE"}, {0x6402, "MONK"}, {0x6403, "SKELETON"},
    {0x6404, "BRANDOCH"}, {0x6405, "ASH WARDEN"}, {0x7000, "HALF OGRE"}, {0x7001, "OGRILLON"},
    {0x7100, "BASILISK"}, {0x7101, "BASILISK GREATER"}, {0x7200, "BEAR BLACK"}, {0x7201, "BEAR BROWN"},
    {0x7202, "BEAR CAVE"}, {0x7203, "BEAR POLAR"}, {0x7400, "DOG WILD"}, {0x7401, "DOG WAR"},
    {0x7500, "DOPPLEGANGER"}, {0x7501, "DOPPLEGANGER GREATER"}, {0x7600, "ETTERCAP"}, {0x7700, "GHOUL"},
    {0x7702, "GHAST"}, {0x7701, "REVEANT"}, {0x7800, "GIBBERLING"}, {0x7900, "SLIME GREEN"},
    {0x7901, "SLIME OLIVE"}, {0x7902, "SLIME MUSTARD"}, {0x7903, "SLIME OCHRE"}, {0x7904, "GRAY OOZE"},
    {0x7A00, "SPIDER GIANT"}, {0x7A01, "SPIDER HUGE"}, {0x7A02, "SPIDER PHASE"}, {0x7A03, "SPIDER SWORD"},
    {0x7A04, "SPIDER WRAITH"}, {0x7B00, "WOLF"}, {0x7B01, "WOLF WORG"}, {0x7B02, "WOLF DIRE"},
    {0x7B03, "WOLF WINTER"}, {0x7B04, "WOLF VAMPIRE"}, {0x7B05, "WOLF DREAD"}, {0x7C00, "KOBOLD XVART"},
    {0x7D00, "ZOMBIE"}, {0x8000, "GNOLL"}, {0x8100, "HOBGOBLIN"}, {0x8200, "KOBOLD"},
    {0x7C01, "TASLOI"}, {0x2000, "SIRINE"}, {0x2100, "QUIM"}, {0x2200, "OGRE MAGE"},
    {0x3000, "ANKHEG"}, {0x9000, "OGRE"}, {0xB000, "COW"}, {0xB100, "HORSE"},
    {0xB200, "STATIC BEGGAR MAN"}, {0xB210, "STATIC HARLOT WOMAN"}, {0xB300, "STATIC BOY"},
    {0xB310, "STATIC GIRL"}, {0xB400, "STATIC FAT MAN"}, {0xB410, "STATIC FAT WOMAN"},
    {0xB500, "STATIC PEASANT MAN"}, {0xB510, "STATIC PEASANT WOMAN"}, {0xB600, "STATIC NOBLE MAN"},
    {0xB610, "STATIC NOBLE WOMAN"}, {0xB700, "STATIC SLAVE"}, {0xC000, "BAT INSIDE"}, {0xC100, "CAT"},
    {0xC200, "CHICKEN"}, {0xC300, "RAT"}, {0xC400, "SQUIRREL"}, {0xC600, "BEGGAR_MAN"},
    {0xC610, "HARLOT_WOMAN"}, {0xC700, "BOY"}, {0xC710, "GIRL"}, {0xC800, "FAT_MAN"},
    {0xC810, "FAT_WOMAN"}, {0xC900, "PEASANT_MAN"}, {0xC910, "PEASANT_WOMAN"}, {0xCA00, "NOBLE_MAN"},
    {0xCA10, "NOBLE_WOMAN"}, {0xCB00, "SLAVE"}, {0xD000, "EAGLE"}, {0xD100, "SEAGULL"},
    {0xD200, "VULTURE"}, {0xD300, "BIRD"}, {0x4000, "STATIC NOBLE MAN CHAIR"},
    {0x4002, "STATIC NOBLE MAN MATTE"}, {0x4010, "STATIC NOBLE WOMAN CHAIR"},
    {0x4012, "STATIC NOBLE WOMAN MATTE"}, {0x4100, "STATIC PEASANT MAN CHAIR"},
    {0x4101, "STATIC PEASANT MAN STOOL"}, {0x4102, "STATIC PEASANT MAN MATTE"},
    {0x4110, "STATIC PEASANT WOMAN CHAIR"}, {0x4112, "STATIC PEASANT WOMAN MATTE"},
    {0x4200, "STATIC HUMANCLERIC MAN CHAIR"}, {0x4300, "STATIC SPIDER WOMAN"}, {0x4400, "SLEEPING MAN HUMAN"},
    {0x4410, "SLEEPING WOMAN HUMAN"}, {0x4500, "SLEEPING FAT MAN HUMAN"}, {0x4600, "SLEEPING DWARF"},
    {0x4700, "SLEEPING MAN ELF"}, {0x4710, "SLEEPING WOMAN ELF"}, {0x4800, "SLEEPING MAN HALFLING"},
    {0x1000, "WYVERN BIG"}, {0xA000, "WYVERN"}, {0xA100, "CARRIONCRAWLER"},
};

// The character rows: two blocks of 30 (the second low), by race, gender
// and class; halflings have no mage.
void AddCharacterRows(std::vector<CAnimationName>& rows, uint16_t base, const char* suffix)
{
    static const char* const kClasses[] = {"CLERIC", "FIGHTER", "MAGE", "THIEF"};
    static const char* const kGenders[] = {"MALE", "FEMALE"};
    static const char* const kRaces[] = {"HUMAN", "ELF", "DWARF", "HALFLING"};
    constexpr int kHalfling = 3;
    constexpr int kMage = 2;
    for (int race = 0; race < 4; ++race)
        for (int gender = 0; gender < 2; ++gender)
            for (int cls = 0; cls < 4; ++cls) {
                // Each block has 4 * 2 * 4 = 32 combinations; this drops one per gender, which
                // leaves 30.
                if (race == kHalfling && cls == kMage)
                    continue;
                CString name;
                name.Format("%s %s %s%s", kClasses[cls], kGenders[gender], kRaces[race], suffix);
                // The id packs class, gender and race into separate hex digits. With base 0x6000,
                // thief (3), female (1) and elf (1) give 0x6000 + 0x300 + 0x10 + 1 = 0x6311, named
                // "THIEF FEMALE ELF". The order of the name arrays therefore fixes the ids, and
                // reordering one would attach names to the wrong animations.
                rows.push_back({static_cast<uint16_t>(base + cls * 0x100 + gender * 0x10 + race), name});
            }
}

std::vector<CAnimationName> BuildAnimationNames()
{
    std::vector<CAnimationName> rows;
    rows.reserve(kTableSize);
    AddCharacterRows(rows, 0x6000, "");
    AddCharacterRows(rows, 0x5000, " LOW");
    rows.insert(rows.end(), std::begin(kFixedRows), std::end(kFixedRows));
    // Ties kTableSize to the real row count, since a stored position up to kTableSize - 1 is used
    // directly as an index into this vector.
    DK_ASSERT(rows.size() == kTableSize);
    return rows;
}

uint8_t* CreatureColors(CGameSprite* pCreature)
{
    // Both constants are offsets from the same origin, so their difference is the place of the
    // colours within m_baseStats. The result points into the creature's own stats and is no copy,
    // so it must not outlive the creature.
    return pCreature->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET);
}

// The look comes off, the animation type is replaced, the look goes on again.
void ReplaceAnimation(CGameSprite* pCreature, uint16_t id, uint16_t facing)
{
    pCreature->UnequipAll(FALSE);
    // The old type object is freed here and the pointer stays dangling until the next statement
    // stores the new one, so nothing that touches the animation may go between them.
    delete pCreature->m_animation.m_animationType;
    pCreature->m_animation.m_animationType = CGameAnimationType::Create(id, CreatureColors(pCreature), facing, nullptr);
    pCreature->EquipAll(FALSE);
}

// The leader's footprint on its area's search map, unless its animation
// keeps none.
void MoveFootprint(CGameSprite* pCreature, bool bAdd)
{
    CGameArea* pArea = pCreature->GetArea();
    if (pArea == nullptr || pCreature->m_animation.GetMovementKind() == kFootprintNone)
        return;
    // A search map cell covers 16 by 12 position units and the division truncates: position (100,
    // 100) falls in cell (6, 8).
    const POINT cell = {pCreature->m_pos.x / 16, pCreature->m_pos.y / 12};
    const uint8_t size = pCreature->m_animation.GetPersonalSpace();
    if (bAdd)
        pArea->searchMap.AddObject(cell, size);
    else
        pArea->searchMap.RemoveObject(cell, size);
}

void ShowText(const CString& text)
{
    // Without a world screen the text is dropped.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->DisplayDialogTextDefault(CString(), text, -1, 0);
}

// Every facing of every listed sequence of every row, each frame loaded
// once, one log line per facing.
void DumpAnimations(CGameSprite* pCreature, const std::vector<CAnimationName>& rows, bool bSequenceNine)
{
    for (const CAnimationName& row : rows) {
        ReplaceAnimation(pCreature, row.id, 0);
        for (int16_t sequence = 1; sequence <= kDumpSequences; ++sequence) {
            // Splits the sequences into two separate dumps: with the flag set only sequence 9
            // passes, otherwise the other 15 do. That makes 16 log lines per row in the first case
            // and 15 * 16 = 240 in the second.
            if ((sequence == kSequenceNine) != bSequenceNine)
                continue;
            pCreature->m_animation.SetSequence(sequence, pCreature->GetId());
            for (int16_t facing = 0; facing < kFacings; ++facing) {
                pCreature->m_animation.SetDirection(facing);
                // Logged before the frames are loaded, so if a load stops the program the last
                // line names the row, sequence and facing concerned.
                WriteToLogFileFormat(GetLogFile(), "%s, sequence=%d, facing=%d\n", static_cast<LPCSTR>(row.name),
                                     static_cast<int>(sequence), static_cast<int>(facing));
                for (int32_t frame = 0; frame < kDumpFrames; ++frame) {
                    RECT bounds;
                    POINT centre;
                    // The bounds and centre are not used; the call is made for the frame it loads.
                    // It comes before NextFrame so that the starting frame is included.
                    pCreature->m_animation.GetCurrentFrameBounds(bounds, centre, 0);
                    pCreature->m_animation.NextFrame();
                }
            }
        }
    }
}

} // namespace

// Runs one command character on the group's leader; other characters do nothing. Armour level and
// table position are kept in m_animationTestState between calls, and belong to the game and not to
// the creature, so a new leader carries on from where the last one stopped.
void CVtxGame::RunAnimationDebugCommand(char cCommand)
{
    const std::vector<CAnimationName> rows = BuildAnimationNames();
    CMessageTargetHold hold(selectionGroup.GetLeaderId());
    CGameSprite* pLeader = hold.GetCreature();
    // No creature for the leader id, so the command ends before any stored state changes.
    if (pLeader == nullptr)
        return;
    switch (cCommand) {
    case '1': {
        int16_t& armor = m_animationTestState[kArmorState];
        // The state holds the digit as a character, not a number: '3' becomes '4', and '4' wraps
        // to '1'.
        armor = armor >= '4' ? '1' : static_cast<int16_t>(armor + 1);
        pLeader->m_animation.EquipArmor(static_cast<char>(armor), CreatureColors(pLeader));
        CString text;
        text.Format("Armor Level %c", static_cast<char>(armor));
        ShowText(text);
        break;
    }
    case '4':
    case '5':
        DumpAnimations(pLeader, rows, cCommand == '5');
        break;
    case '6':
    case '7': {
        // Has to come before the replacement, while the old animation can still tell its size and
        // movement kind.
        MoveFootprint(pLeader, false);
        int16_t& position = m_animationTestState[kPositionState];
        // Wraps at both ends: '7' goes from 163 to 0, and '6' goes from 0 to 163. The test for
        // zero or less keeps the backward step from giving a negative index.
        position = static_cast<int16_t>(cCommand == '7' ? (position + 1) % kTableSize
                                                        : (position <= 0 ? kTableSize - 1 : position - 1));
        const CAnimationName& row = rows[static_cast<size_t>(position)];
        // Read before the swap and set again after it, so the new animation plays the sequence the
        // leader was in; the facing is carried over through m_direction.
        const int16_t sequence = pLeader->m_animation.m_sequenceCode;
        ReplaceAnimation(pLeader, row.id, static_cast<uint16_t>(pLeader->m_direction));
        pLeader->m_animation.SetSequence(sequence, pLeader->GetId());
        ShowText(row.name);
        // Marks the map again with the new animation's size, which may differ from the one removed
        // above.
        MoveFootprint(pLeader, true);
        break;
    }
    default:
        break;
    }
}
