// Rule tables built from small 2DA and IDS files in the override folder of a
// game application; tables the test does not write are missing.
#pragma once

#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "script/CAIObjectType.h"

#include "fixtures/TwoDaWriter.h"

#include "kelvor/OverrideFolderTest.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class RuleTablesTest : public OverrideFolderTest {
protected:
    // Writes the IDS lists, then the 2DA tables and the key table, and builds
    // the rule tables.
    void Build(const std::vector<std::pair<std::string, std::string>>& tables,
               const std::vector<std::pair<std::string, std::string>>& lists = {})
    {
        for (const auto& list : lists)
            m_dir.WriteFile("override/" + list.first + ".ids", list.second);
        InstallFiles("2da", tables);
        m_rules = std::make_unique<CRuleTables>();
    }
    CRuleTables& Rules() { return *m_rules; }

    // A creature's selector: race and class, bound to no object.
    static CAIObjectType Type(uint8_t cls, uint8_t race = 1) { return CAIObjectType(0, 0, race, cls); }
    static CComputedStats& Levels(CComputedStats& stats, uint8_t level1, uint8_t level2 = 0, uint8_t level3 = 0)
    {
        stats.m_level1 = level1;
        stats.m_level2 = level2;
        stats.m_level3 = level3;
        return stats;
    }

    std::unique_ptr<CRuleTables> m_rules;
};
