// The black wave: a translucent wave shown once and then hidden. Until the
// sequence is built, firing it only deletes it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "visual/ScreenSequence.h"

namespace blackwave {

constexpr uint8_t kFadeStep = 4;
constexpr int32_t kDrawTranslucent = 2;
constexpr int32_t kBlend = 100;
constexpr int32_t kPlayOnceThenHide = 4;
constexpr uint8_t kGoodCutoff = 30;
constexpr uint8_t kNotGood = 31;

} // namespace blackwave

CSpellVisualBlack::CSpellVisualBlack(CGameObject* caster, int16_t level)
    : CSpellVisualCell(CResourceName("S041WAVE"), 1, blackwave::kDrawTranslucent, 0, blackwave::kBlend,
                       blackwave::kPlayOnceThenHide),
      casterLevel(level)
{
    using namespace blackwave;
    fadeStep = kFadeStep;
    m_visible = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
    // The wave takes the caster's opponents by the 30/31 split.
    if (caster != nullptr)
        m_includeSelector.m_allegiance = caster->GetAIType().m_allegiance > kGoodCutoff ? kGoodCutoff : kNotGood;
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualBlack::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
