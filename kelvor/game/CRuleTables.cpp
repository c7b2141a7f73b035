// The rule tables: loading and release of the table set. The rule lookups
// come with their own work.
#include "game/CRuleTables.h"

namespace {

// A 2DA member and the resource name it is loaded from.
struct CRuleTableEntry {
    LPCSTR szName;
    C2daTable CRuleTables::*pTable;
};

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

CRuleTables::CRuleTables()
{
    for (const CRuleTableEntry& entry : RuleTableEntries)
        (this->*entry.pTable).Load(CResourceName(entry.szName));
    // Only Instant is looked up by id often enough to want the direct index.
    NoDecode.Load(CResourceName("NoDecode"), FALSE);
    Instant.Load(CResourceName("Instant"), TRUE);
    EAXENVIR.Load(CResourceName("EAXENVIR"), FALSE);
}

// Each member releases its own resource.
CRuleTables::~CRuleTables() = default;
