// The rule tables: the key texts, loading and release of the table set, and
// the cell readers every lookup shares. The lookups sit in topic files beside
// this one (CRuleTablesClassKeys.cpp, CRuleTablesExperience.cpp, ...).
#include "game/CRuleTables.h"

#include "app/CKelvorDravek.h"
#include "resource/DkTlkTbl.h"

#include <cstdlib>

// ---------------------------------------------------------------------------
// Key texts

const char* const CRuleTables::MAGE = "MAGE";
// These pointers are initialised from literals at compile time, so they are valid even while other
// static objects are still being constructed. Passed to CellInt, a key converts to CString and so
// selects the overload that reads by name, not the one that reads by position. A key has to match
// the spelling in the table resources, so changing a text here redirects each lookup that uses it.
const char* const CRuleTables::FIGHTER = "FIGHTER";
const char* const CRuleTables::CLERIC = "CLERIC";
const char* const CRuleTables::THIEF = "THIEF";
const char* const CRuleTables::BARD = "BARD";
const char* const CRuleTables::PALADIN = "PALADIN";
const char* const CRuleTables::FIGHTER_MAGE = "FIGHTER_MAGE";
const char* const CRuleTables::FIGHTER_CLERIC = "FIGHTER_CLERIC";
const char* const CRuleTables::FIGHTER_THIEF = "FIGHTER_THIEF";
const char* const CRuleTables::FIGHTER_MAGE_THIEF = "FIGHTER_MAGE_THIEF";
const char* const CRuleTables::DRUID = "DRUID";
const char* const CRuleTables::RANGER = "RANGER";
const char* const CRuleTables::MAGE_THIEF = "MAGE_THIEF";
const char* const CRuleTables::CLERIC_MAGE = "CLERIC_MAGE";
const char* const CRuleTables::CLERIC_THIEF = "CLERIC_THIEF";
const char* const CRuleTables::FIGHTER_DRUID = "FIGHTER_DRUID";
const char* const CRuleTables::FIGHTER_MAGE_CLERIC = "FIGHTER_MAGE_CLERIC";
const char* const CRuleTables::CLERIC_RANGER = "CLERIC_RANGER";
const char* const CRuleTables::ABJURER = "ABJURER";
const char* const CRuleTables::CONJURER = "CONJURER";
const char* const CRuleTables::DIVINER = "DIVINER";
const char* const CRuleTables::ENCHANTER = "ENCHANTER";
const char* const CRuleTables::ILLUSIONIST = "ILLUSIONIST";
const char* const CRuleTables::INVOKER = "INVOKER";
const char* const CRuleTables::NECROMANCER = "NECROMANCER";
const char* const CRuleTables::TRANSMUTER = "TRANSMUTER";
const char* const CRuleTables::HUMAN = "HUMAN";
const char* const CRuleTables::ELF = "ELF";
const char* const CRuleTables::HALF_ELF = "HALF_ELF";
const char* const CRuleTables::DWARF = "DWARF";
const char* const CRuleTables::HALFLING = "HALFLING";
const char* const CRuleTables::GNOME = "GNOME";
const char* const CRuleTables::TIEFLING = "TIEFLING";
const char* const CRuleTables::L_G = "L_G";
const char* const CRuleTables::L_N = "L_N";
const char* const CRuleTables::L_E = "L_E";
const char* const CRuleTables::N_G = "N_G";
const char* const CRuleTables::N_N = "N_N";
const char* const CRuleTables::N_E = "N_E";
const char* const CRuleTables::C_G = "C_G";
const char* const CRuleTables::C_N = "C_N";
const char* const CRuleTables::C_E = "C_E";
const char* const CRuleTables::GOOD_REPUTATION = "GOOD_REPUTATION";
const char* const CRuleTables::BAD_REPUTATION = "BAD_REPUTATION";
const char* const CRuleTables::GOOD_POWER = "GOOD_POWER";
const char* const CRuleTables::BAD_POWER = "BAD_POWER";
const char* const CRuleTables::DEATH = "DEATH";
const char* const CRuleTables::WANDS = "WANDS";
const char* const CRuleTables::POLY = "POLY";
const char* const CRuleTables::BREATH = "BREATH";
const char* const CRuleTables::SPELL = "SPELL";
const char* const CRuleTables::XPGAP = "XPGAP";
const char* const CRuleTables::VALUE = "VALUE";
const char* const CRuleTables::SIDES = "SIDES";
const char* const CRuleTables::ROLLS = "ROLLS";
const char* const CRuleTables::MODIFIER = "MODIFIER";
const char* const CRuleTables::WARRIOR = "WARRIOR";
const char* const CRuleTables::OTHER = "OTHER";
const char* const CRuleTables::MIN_ROLL = "MIN_ROLL";
const char* const CRuleTables::PICK_POCKETS = "PICK_POCKETS";
const char* const CRuleTables::OPEN_LOCKS = "OPEN_LOCKS";
const char* const CRuleTables::FIND_TRAPS = "FIND_TRAPS";
const char* const CRuleTables::STEALTH = "STEALTH";
const char* const CRuleTables::FIRST_LEVEL = "FIRST_LEVEL";
const char* const CRuleTables::RATE = "RATE";
const char* const CRuleTables::MIN_STR = "MIN_STR";
const char* const CRuleTables::MIN_DEX = "MIN_DEX";
const char* const CRuleTables::MIN_CON = "MIN_CON";
const char* const CRuleTables::MIN_INT = "MIN_INT";
const char* const CRuleTables::MIN_WIS = "MIN_WIS";
const char* const CRuleTables::MIN_CHR = "MIN_CHR";
const char* const CRuleTables::PRIEST = "PRIEST";
const char* const CRuleTables::START_AREA = "START_AREA";
const char* const CRuleTables::START_XPOS = "START_XPOS";
const char* const CRuleTables::START_YPOS = "START_YPOS";
const char* const CRuleTables::MALE = "MALE";
const char* const CRuleTables::FEMALE = "FEMALE";
const char* const CRuleTables::FIST = "FIST";
const char* const CRuleTables::DAGGER = "DAGGER";
const char* const CRuleTables::HAMMER = "HAMMER";
const char* const CRuleTables::AXE = "AXE";
const char* const CRuleTables::CLUB = "CLUB";
const char* const CRuleTables::BOW = "BOW";
const char* const CRuleTables::NONE = "NONE";
const char* const CRuleTables::TITLE = "TITLE";
const char* const CRuleTables::DESCRIPTION = "DESCRIPTION";
const char* const CRuleTables::CUSTOM = "CUSTOM";
const char* const CRuleTables::SOUND_EFFECT = "SOUND_EFFECT";
const char* const CRuleTables::SWITCH = "SWITCH";
const char* const CRuleTables::DEFAULT = "DEFAULT";
const char* const CRuleTables::RACE = "RACE";
const char* const CRuleTables::CLASS = "CLASS";
const char* const CRuleTables::REPUTATION = "REPUTATION";
// A printf format and not a finished key: it needs exactly one int argument, so formatting it with
// 2 gives "CUSTOM2". Passed unformatted, it would look for a name that contains the literal "%d".
const char* const CRuleTables::CUSTOM_SET_FORMAT = "CUSTOM%d";
// For the three tokens the member name and the text differ: the _TOKEN ending belongs to the C++
// name only.
const char* const CRuleTables::MAGESCHOOL_TOKEN = "MAGESCHOOL";
const char* const CRuleTables::FIGHTERTYPE_TOKEN = "FIGHTERTYPE";
// Spelled in lower case, unlike the two tokens above; keep the case when editing.
const char* const CRuleTables::SCRIPT_TOKEN = "script";

namespace {

// A 2DA member and the resource name it is loaded from.
struct CRuleTableEntry {
    // Points at a string literal, so nothing has to be freed and the text lasts as long as the
    // program.
    LPCSTR szName;
    // A pointer to member names a field without naming an object, which lets this array be built
    // before a CRuleTables exists. It yields a table only when joined to an instance with ->*. Its
    // type admits C2daTable members alone, so CIdsSymbolList members cannot be listed.
    C2daTable CRuleTables::*pTable;
};

// The constructor loads just the 2DA tables listed here. A new C2daTable member therefore needs a
// row of its own, or it is constructed but never loaded by this class. Name and member are paired
// by hand and the compiler checks only the member, so a misspelled text would still build and ask
// for the wrong resource.
constexpr CRuleTableEntry RuleTableEntries[] = {
    {"RModCHR", &CRuleTables::RModCHR},
    {"RModRep", &CRuleTables::RModRep},
    {"Reputati", &CRuleTables::Reputati},
    {"Profs", &CRuleTables::Profs},
    {"ProfsMax", &CRuleTables::ProfsMax},
    {"SKillRac", &CRuleTables::SKillRac},
    {"SkillDex", &CRuleTables::SkillDex},
    {"SkillBrd", &CRuleTables::SkillBrd},
    {"SkillRng", &CRuleTables::SkillRng},
    {"AbRaceRq", &CRuleTables::AbRaceRq},
    {"AbRaceAd", &CRuleTables::AbRaceAd},
    {"AbClasRq", &CRuleTables::AbClasRq},
    {"AbDCScRq", &CRuleTables::AbDCScRq},
    {"AbDCDsRq", &CRuleTables::AbDCDsRq},
    {"SavePrs", &CRuleTables::SavePrs},
    {"SaveWar", &CRuleTables::SaveWar},
    {"SaveWiz", &CRuleTables::SaveWiz},
    {"SaveRog", &CRuleTables::SaveRog},
    {"SaveCnDH", &CRuleTables::SaveCnDH},
    {"SaveCnG", &CRuleTables::SaveCnG},
    {"HPWar", &CRuleTables::HPWar},
    {"HPWiz", &CRuleTables::HPWiz},
    {"HPPrs", &CRuleTables::HPPrs},
    {"HPRog", &CRuleTables::HPRog},
    {"HPCONBon", &CRuleTables::HPCONBon},
    {"StrtGold", &CRuleTables::StrtGold},
    {"THAC0", &CRuleTables::THAC0},
    {"MxSplPrs", &CRuleTables::MxSplPrs},
    {"MxSplPal", &CRuleTables::MxSplPal},
    {"MxSplRan", &CRuleTables::MxSplRan},
    {"MxSplWiz", &CRuleTables::MxSplWiz},
    {"MxSplBrd", &CRuleTables::MxSplBrd},
    {"MxSplWIS", &CRuleTables::MxSplWIS},
    {"Backstab", &CRuleTables::Backstab},
    {"XPLevel", &CRuleTables::XPLevel},
    {"LayHands", &CRuleTables::LayHands},
    {"MONSUM01", &CRuleTables::MONSUM01},
    {"MONSUM02", &CRuleTables::MONSUM02},
    {"MONSUM03", &CRuleTables::MONSUM03},
    {"ANISUM01", &CRuleTables::ANISUM01},
    {"ANISUM02", &CRuleTables::ANISUM02},
    {"STRMOD", &CRuleTables::STRMOD},
    {"STRMODEX", &CRuleTables::STRMODEX},
    {"INTOXMOD", &CRuleTables::INTOXMOD},
    {"FATIGMOD", &CRuleTables::FATIGMOD},
    {"EFFTEXT", &CRuleTables::EFFTEXT},
    {"INTERACT", &CRuleTables::INTERACT},
    {"SPELLS", &CRuleTables::SPELLS},
    {"TOOLTIP", &CRuleTables::TOOLTIP},
    {"STARTARE", &CRuleTables::STARTARE},
    {"STARTPOS", &CRuleTables::STARTPOS},
    {"SPRKLCLR", &CRuleTables::SPRKLCLR},
    {"MONTHS", &CRuleTables::MONTHS},
    {"YEARS", &CRuleTables::YEARS},
    {"DEXMOD", &CRuleTables::DEXMOD},
    {"PDIALOG", &CRuleTables::PDIALOG},
    {"CHARSND", &CRuleTables::CHARSND},
    {"RNDTREAS", &CRuleTables::RNDTREAS},
    {"RNDMAGIC", &CRuleTables::RNDMAGIC},
    {"RNDSCROL", &CRuleTables::RNDSCROL},
    {"INTERDIA", &CRuleTables::INTERDIA},
    {"INTMOD", &CRuleTables::INTMOD},
    {"DONARUMR", &CRuleTables::DONARUMR},
    {"CLASWEAP", &CRuleTables::CLASWEAP},
    {"AREALINK", &CRuleTables::AREALINK},
    {"CACHVALD", &CRuleTables::CACHVALD},
    {"ScrpDesc", &CRuleTables::ScrpDesc},
    {"StatDesc", &CRuleTables::StatDesc},
    {"MastArea", &CRuleTables::MastArea},
    {"MoviDesc", &CRuleTables::MoviDesc},
    {"SpelDesc", &CRuleTables::SpelDesc},
    {"BntyChnc", &CRuleTables::BntyChnc},
    {"NPCLevel", &CRuleTables::NPCLevel},
    {"Death", &CRuleTables::Death},
    {"Alignmnt", &CRuleTables::Alignmnt},
    {"REPMODST", &CRuleTables::REPMODST},
    {"repstart", &CRuleTables::repstart},
    {"xpcap", &CRuleTables::xpcap},
    {"WSPECIAL", &CRuleTables::WSPECIAL},
    {"WSPATCK", &CRuleTables::WSPATCK},
    {"Lore", &CRuleTables::Lore},
    {"LoreBon", &CRuleTables::LoreBon},
    {"CHRMODST", &CRuleTables::CHRMODST},
    {"RaisDead", &CRuleTables::RaisDead},
    {"HAPPY", &CRuleTables::HAPPY},
    {"RepTxt", &CRuleTables::RepTxt},
    {"Portrait", &CRuleTables::Portrait},
    {"IntoxCON", &CRuleTables::IntoxCON},
    {"CSOUND", &CRuleTables::CSOUND},
    {"itemexcl", &CRuleTables::itemexcl},
    {"mapname", &CRuleTables::mapname},
    {"wisxpbon", &CRuleTables::wisxpbon},
    {"lvl21pls", &CRuleTables::lvl21pls},
    {"HPInit", &CRuleTables::HPInit},
    {"WMapLay", &CRuleTables::WMapLay},
    {"SNDCHANN", &CRuleTables::SNDCHANN},
    {"REVERB", &CRuleTables::REVERB},
};

} // namespace

// Works in two steps: the loop fills the 2DA tables from RuleTableEntries, then the three IDS
// lists are loaded one by one, because their Load takes a second argument and their type does not
// fit the array. Nothing here tests whether a resource was found; a missing one shows later, when
// its cells answer with the default text.
CRuleTables::CRuleTables()
{
    // All members are already constructed when this body runs, so each can be loaded through its
    // member pointer. The entry for "THAC0", for instance, amounts to
    // THAC0.Load(CResourceName("THAC0")).
    for (const CRuleTableEntry& entry : RuleTableEntries)
        (this->*entry.pTable).Load(CResourceName(entry.szName));
    // Only Instant is looked up by id often enough to want the direct index.
    NoDecode.Load(CResourceName("NoDecode"), FALSE);
    Instant.Load(CResourceName("Instant"), TRUE);
    EAXENVIR.Load(CResourceName("EAXENVIR"), FALSE);
}

// Each member releases its own resource.
CRuleTables::~CRuleTables() = default;

// ---------------------------------------------------------------------------
// Cell readers

int32_t CRuleTables::ParseInt(const CString& text)
{
    // strtoll accepts what "%d" accepts (blanks, a sign, digits) and stops at
    // the first other character; 32 bits are kept as "%d" keeps them.
    const char* p = static_cast<LPCSTR>(text);
    // strtoll sets this to the first character it did not use; if it still equals p afterwards, no
    // number was read.
    char* pEnd = nullptr;
    // Base 10 is fixed, so "010" reads as 10 and "0x10" as 0, stopping at the x. Trailing text is
    // ignored: "12abc" gives 12.
    const long long n = std::strtoll(p, &pEnd, 10);
    // Taken for an empty cell or one that starts with a word. Callers get 0 for these and for a
    // cell that really holds 0, and cannot tell them apart.
    if (pEnd == p)
        return 0;
    // Keeps the low 32 bits instead of clamping: "4294967295" becomes -1 and "2147483648" becomes
    // -2147483648. Going through the unsigned types makes the narrowing a plain modulo step. Text
    // too large for 64 bits is first limited by strtoll to its maximum, whose low 32 bits again
    // give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(n)));
}

// Looks the cell up by names, column before row. Both are CStrings, so swapped arguments compile
// without complaint. A numeric row name, such as a level, has to go through Key first.
int32_t CRuleTables::CellInt(const C2daTable& table, const CString& column, const CString& row)
{
    return ParseInt(table.GetAtByName(column, row));
}

// Looks the cell up by position, again column before row. Positions count from 0, so a value that
// starts at 1 needs 1 taken off by the caller: constitution 10 is row 9 of IntoxCON.
int32_t CRuleTables::CellInt(const C2daTable& table, int32_t column, int32_t row)
{
    return ParseInt(table.GetAt(column, row));
}

// Counterpart of the positional CellInt for cells with a fraction, which ParseInt would cut at the
// point: "0.75" gives 0.75 here and 0 there.
double CRuleTables::CellReal(const C2daTable& table, int32_t column, int32_t row)
{
    // p and pEnd point into this string's buffer, so it has to stay alive and unchanged until the
    // comparison in the return.
    const CString sCell = table.GetAt(column, row);
    const char* p = static_cast<LPCSTR>(sCell);
    char* pEnd = nullptr;
    // Also accepts an exponent, so "1e2" is 100, and stops at the first character that cannot
    // continue the number.
    const double f = std::strtod(p, &pEnd);
    return pEnd == p ? 0.0 : f;
}

// Turns a number into the text form GetAtByName looks up: 7 gives "7" and -1 gives "-1", without
// padding or a plus sign. ParseInt reads the result back to the same value.
CString CRuleTables::Key(int32_t value)
{
    CString s;
    s.Format("%d", value);
    return s;
}

// Builds a fresh entry for each call and returns its text by value, so the result does not depend
// on the entry, which is destroyed on return.
CString CRuleTables::FetchText(DWORD strRef)
{
    // The talk table is a member of the application object, so without that object there is
    // nothing to ask and the text is empty.
    if (g_pKelvorDravek == nullptr)
        return CString();
    CTalkEntry entry;
    // The reference goes on as it is, with no test for -1 here; the empty text for -1 therefore
    // depends on what Fetch leaves in entry.
    g_pKelvorDravek->m_cTlkTable.Fetch(strRef, entry);
    return entry.m_text;
}
