// The demo road's fight: the protagonist (a new mage with a sword and two
// memorised spells) casts its chain lightning at the hostile bandit
// "DEMOBAND" through the action menu, then fights it with the sword until it
// dies. CastSpell comes first on the road: the spell hurts the bandit but
// cannot kill it (its most damage is below the bandit's hit points), and the
// fight ends with the bandit dead.
//
// CastSpell: the protagonist, selected by a click when it is not, walks by
// ground clicks to open ground within sight of the bandit; a right click on
// the ground away from both opens the action menu, whose spell tab (control 3)
// lists the memorised spells; the chain lightning's button readies it (the
// chosen button is ringed, its picture seen as before inside the ring:
// "NN-spell-chosen") and a left click on the bandit orders the cast; a right click closes the menu
// and play runs on. The chain takes the spell-visual mode, lights its glows
// (visual objects of the visible area) and changes the drawn view while they
// are lit; at its end the mode is free again and the bandit has lost the
// spell's damage (ChainDamage plus 1d6) and lives.
//
// FightBandit: a left click on the bandit (the protagonist selected) is the
// attack order; the fight runs by ticks, one strike a round, until the
// bandit is dead and shows its dying sequence. The protagonist lives, and
// its experience (a mage's own pool) has grown by the bandit's experience
// and the protagonist's wisdom bonus. The bandit falls: its dying sequence
// ends on the last frame of a death sequence, which the view draws as a
// figure lying on the ground (wider than tall). The world screen's message
// log (shown by the log button) keeps the fight's lines: the blows the
// bandit took and the experience the party gained.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"

#include "ai/ObjCreatureAI.h"
#include "animation/zvanimation.h"
#include "creature/ObjCreature.h"
#include "game/CSelectionGroup.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"
#include "visual/SpellVisualSequences.h"

#include "fixtures/DemoAreaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace playthrough {

namespace roadfight {

// The action menu's spell tab and its first action button (the buttons
// follow it in order, one to an entry of the page).
constexpr uint32_t kSpellTab = 3;
constexpr uint32_t kFirstActionButton = 6;
constexpr int32_t kSpellMode = 3;
// Where the protagonist goes before the cast, and the open ground it walks
// through from the west of the area: both explored from the start and in the
// view.
constexpr int32_t kWayX = 800, kWayY = 360;
constexpr int32_t kNearX = fixtures::DemoArea::HostileX - 200, kNearY = fixtures::DemoArea::HostileY + 60;
// The screen points of the right clicks that open and close the action
// menu: the view's left, away from the protagonist and the bandit.
constexpr int32_t kMenuX = 200, kMenuY = 400;
constexpr int32_t kCloseX = 100, kCloseY = 100;
// A creature checks its sight one tick in eight.
constexpr int kMostSightTicks = 16;
// The chain waits for the member's casting, leads in, lights its glows one
// by one, strikes and lets the light come back: some 500 ticks.
constexpr int kMostCastTicks = 1500;
// The attack order reaches the protagonist within a few ticks.
constexpr int kMostOrderTicks = 10;
// A round lasts some 100 ticks and strikes once; the bandit, unarmoured,
// falls in a few rounds (about 300 ticks), this many at most.
constexpr int kMostFightTicks = 2500;
// The killer learns of its kill when its scripts next run (one of its
// updates in 16, some 32 ticks) and the experience arrives as an effect a
// tick or two later.
constexpr int kMostAwardTicks = 90;
// The dying sequence.
constexpr int16_t kSequenceDying = 6;
// The fall takes some ten frames, one a tick.
constexpr int kMostFallTicks = 60;
// The experience line's text (the demo's talk table).
constexpr const char* kExperienceGained = "Experience gained";

// The character animation's sequence a creature shows, or -1.
inline int16_t ShownSequence(CGameSprite& creature)
{
    auto* pType = dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(creature.GetAnimation().GetAnimationType());
    return pType != nullptr ? pType->GetCurrentSequence() : int16_t(-1);
}

// Dying and at the end of one of its death sequences: lying down.
inline bool LiesDown(CGameSprite& creature)
{
    const int16_t shown = ShownSequence(creature);
    return creature.m_sequence == kSequenceDying &&
           std::find(std::begin(fixtures::DemoArea::DeathSequences), std::end(fixtures::DemoArea::DeathSequences),
                     shown) != std::end(fixtures::DemoArea::DeathSequences) &&
           creature.GetAnimation().IsSequenceEnd();
}

// The creature as the view draws it: the pixels of the view that a frame
// drawn without it changes; "" when they are wider than tall (lying), else
// what was drawn.
inline std::string DrawnLying(Road& road, CGameSprite& creature)
{
    road.App().RenderFrame();
    const testhooks::Frame with = testhooks::CapturedFrame();
    creature.m_renderActive = FALSE;
    road.App().RenderFrame();
    const testhooks::Frame without = testhooks::CapturedFrame();
    creature.m_renderActive = TRUE;
    road.App().RenderFrame();
    const RECT view = road.ViewRect();
    RECT box{view.right, view.bottom, view.left - 1, view.top - 1};
    for (int32_t y = std::max<int32_t>(view.top, 0); y < std::min<int32_t>(view.bottom, with.height); ++y)
        for (int32_t x = std::max<int32_t>(view.left, 0); x < std::min<int32_t>(view.right, with.width); ++x) {
            const size_t i = size_t(y) * size_t(with.width) + size_t(x);
            if ((with.pixels[i] & 0xFFFFFF) == (without.pixels[i] & 0xFFFFFF))
                continue;
            box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    if (box.right < box.left)
        return "the dead bandit is not drawn";
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    if (w <= h)
        return "the dead bandit is drawn " + std::to_string(w) + " pixels wide and " + std::to_string(h) +
               " high: it does not lie";
    return "";
}

// The message log holds a blow the bandit took (its name and the damage's
// effect text) and the experience line of
// the party's award (before each member's wisdom bonus).
inline std::string LogHoldsTheFight(Road& road, CGameSprite& bandit, uint32_t award)
{
    CUIControlTextArea* pLog = road.World().m_messageText;
    if (pLog == nullptr)
        return "the world screen has no message log";
    const std::string name = static_cast<LPCSTR>(bandit.GetName());
    const std::string blow = fixtures::DemoArea::EffectTexts()[fixtures::DemoArea::DamageTextStrRef];
    const std::string gained = std::string(kExperienceGained) + ": " + std::to_string(award);
    bool hit = false, experience = false;
    std::string lines;
    for (int32_t n = 0; n < pLog->m_nStringCount; ++n) {
        CString label, text;
        if (!pLog->GetString(n, label, text))
            continue;
        const std::string speaker = static_cast<LPCSTR>(label), line = static_cast<LPCSTR>(text);
        hit |= name == fixtures::DemoArea::HostileName && speaker.rfind(name, 0) == 0 && line.rfind(blow, 0) == 0;
        experience |= line.find(gained) != std::string::npos;
        lines += " [" + speaker + "|" + line + "]";
    }
    if (!hit)
        return "the message log holds no blow to " + name + ":" + lines;
    if (!experience)
        return "the message log holds no \"" + gained + "\":" + lines;
    return "";
}

inline bool IsDead(CGameSprite& creature)
{
    const uint32_t state = platform::ReadLE32(creature.m_baseStats +
                                              (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    return (state & CComputedStats::STATE_DEAD) != 0 ||
           (creature.m_derivedStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

// The pixels of an action button's cell inside the ring its highlight draws
// round a chosen button (kHighlightRing pixels wide), row by row.
constexpr LONG kHighlightRing = 3;
inline std::vector<uint32_t> CellInside(const testhooks::Frame& frame, const RECT& cell)
{
    std::vector<uint32_t> pixels;
    for (LONG y = cell.top + kHighlightRing; y < cell.bottom - kHighlightRing && y < frame.height; ++y)
        for (LONG x = cell.left + kHighlightRing; x < cell.right - kHighlightRing && x < frame.width; ++x)
            pixels.push_back(frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF);
    return pixels;
}

// The experience the protagonist counts now: the pool of its class.
inline uint32_t Experience(CGameSprite& hero)
{
    const uint32_t* pPool = hero.GetExperiencePtr();
    return pPool != nullptr ? platform::ReadLE32(pPool) : 0;
}

// The protagonist near the bandit, which it sees.
inline std::string GoNear(Road& road, CGameSprite& hero, CGameSprite& bandit)
{
    if (hero.m_pos.x < kWayX) {
        if (std::string error = road.WalkTo(POINT{kWayX, kWayY}); !error.empty())
            return error;
    }
    if (std::string error = road.WalkTo(POINT{kNearX, kNearY}); !error.empty())
        return error;
    if (!road.TickUntil([&] { return bandit.m_visibleCountdown > 0; }, kMostSightTicks))
        return "the protagonist at " + At(hero.m_pos) + " does not see the bandit";
    return "";
}

// What the fight and the cast start from: on the world screen, the
// protagonist alive in the visible area and selected (by a click on it when
// it is not), and the living bandit there.
inline std::string ReadyForBandit(Road& road, CGameSprite*& hero, CGameSprite*& bandit)
{
    if (road.Current() != &road.World())
        return "the world screen is not current";
    hero = road.Member();
    if (hero == nullptr || hero->m_pArea != road.Visible())
        return "the protagonist is not in the visible area";
    if (IsDead(*hero))
        return "the protagonist is dead";
    bandit = road.AreaCreature(fixtures::DemoArea::Hostile);
    if (bandit == nullptr)
        return std::string("the bandit ") + fixtures::DemoArea::Hostile + " is not in the visible area";
    if (IsDead(*bandit))
        return "the bandit is dead already";
    return road.SelectProtagonist(hero);
}

// The chain lightning that holds the spell-visual mode, or null.
inline CSpellVisualChain* ChainHoldingTheMode(Road& road)
{
    if (g_pSpellVisualMode == nullptr || g_pSpellVisualMode->m_modeValue == 0)
        return nullptr;
    return road.ObjectAs<CSpellVisualChain>(g_pSpellVisualMode->m_ownerId);
}

// The lit glows of the chain that stand in the visible area as objects.
inline int GlowsInArea(Road& road, const CSpellVisualChain& chain)
{
    int n = 0;
    for (int32_t id : chain.glowIds) {
        CGameObject* pObject = id != -1 ? road.Object(id) : nullptr;
        n += pObject != nullptr && pObject->GetArea() == road.Visible() ? 1 : 0;
    }
    return n;
}

// The pixels of the view that differ between two frames.
inline int ChangedInView(const testhooks::Frame& a, const testhooks::Frame& b, const RECT& view)
{
    if (a.width != b.width || a.height != b.height)
        return 0;
    int n = 0;
    for (int32_t y = std::max<int32_t>(view.top, 0); y < std::min<int32_t>(view.bottom, a.height); ++y)
        for (int32_t x = std::max<int32_t>(view.left, 0); x < std::min<int32_t>(view.right, a.width); ++x) {
            const size_t i = size_t(y) * size_t(a.width) + size_t(x);
            n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
        }
    return n;
}

} // namespace roadfight

// Step 5, first half: the chain lightning cast at the living bandit through
// the action menu.
inline std::string CastSpell(Road& road)
{
    using namespace roadfight;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    CGameSprite* pBandit = nullptr;
    std::string error = ReadyForBandit(road, pHero, pBandit);
    if (error.empty())
        error = GoNear(road, *pHero, *pBandit);
    if (!error.empty())
        return error;
    if (g_pSpellVisualMode == nullptr || g_pSpellVisualMode->m_modeValue != 0)
        return "the spell-visual mode is not free before the cast";
    CZvVtxScreenWorld* pWorld = &road.World();
    const int16_t before = pBandit->GetBaseHitPoints();

    // The menu, its spell tab and the chain lightning's button.
    road.ClickAt(kMenuX, kMenuY, VK_RBUTTON);
    if (pWorld->m_popupPanelId != int32_t(fixtures::kActionMenuPanel))
        return "a right click did not open the action menu";
    if (!road.ClickControl(pWorld->m_manager, fixtures::kActionMenuPanel, kSpellTab))
        return "the action menu has no spell tab";
    CZvVtxButtonArray& buttons = road.Game().m_actionButtons;
    if (buttons.m_mode != kSpellMode || buttons.m_spellButtonList == nullptr)
        return "the spell tab did not show the memorised spells (mode " + std::to_string(buttons.m_mode) + ")";
    int32_t chain = -1;
    int32_t n = 0;
    for (POSITION pos = buttons.m_spellButtonList->GetHeadPosition(); pos != nullptr; ++n)
        if (buttons.m_spellButtonList->GetNext(pos)->m_key.m_resRef == CResourceName(DemoArea::ChainSpell))
            chain = n;
    if (chain < 0 || chain >= CZvVtxButtonArray::ButtonCount)
        return std::string("the spell tab's first page has no button for ") + DemoArea::ChainSpell + " (" +
               std::to_string(n) + " spells listed)";
    const uint32_t button = kFirstActionButton + uint32_t(chain);
    RECT cell{};
    if (!Road::ControlRect(pWorld->m_manager, fixtures::kActionMenuPanel, button, cell))
        return "the action menu has no button " + std::to_string(button);
    // The cell is read with the pointer away from it, which would cover it.
    road.MovePointer(kCloseX, kCloseY);
    road.Tick();
    const std::vector<uint32_t> offered = CellInside(testhooks::CapturedFrame(), cell);
    if (!road.ClickControl(pWorld->m_manager, fixtures::kActionMenuPanel, button))
        return "the action menu has no button " + std::to_string(button);
    if (!(pHero->m_pendingButton.m_key.m_resRef == CResourceName(DemoArea::ChainSpell)))
        return "the chain lightning's button did not ready the spell";
    // Chosen, the button is ringed and its picture stays seen inside the ring.
    road.MovePointer(kCloseX, kCloseY);
    road.Tick();
    road.CaptureDrawn("spell-chosen", cell);
    if (CellInside(testhooks::CapturedFrame(), cell) != offered)
        return "the chosen spell's button no longer shows its picture";

    // The target, then the menu closed: play runs on.
    if (std::string error = road.ClickCreature(*pBandit, "the bandit"); !error.empty())
        return error;
    road.ClickAt(kCloseX, kCloseY, VK_RBUTTON);
    if (pWorld->m_popupPanelId != -1)
        return "a second right click did not close the action menu";
    if (road.Game().m_clock.m_running == 0)
        return "play does not run once the action menu is closed";
    const testhooks::Frame unlit = testhooks::CapturedFrame();

    bool held = false;
    bool lit = false;
    int glows = 0;
    int changed = 0;
    int t = 0;
    for (; t < kMostCastTicks; ++t) {
        road.Tick();
        CSpellVisualChain* pChain = ChainHoldingTheMode(road);
        if (pChain == nullptr) {
            if (held && g_pSpellVisualMode->m_modeValue == 0)
                break;
            continue;
        }
        held = true;
        if (!lit && pChain->state == 2 && pChain->glowsLit >= 1) {
            lit = true;
            glows = GlowsInArea(road, *pChain);
            changed = ChangedInView(unlit, testhooks::CapturedFrame(), road.ViewRect());
        }
    }
    const std::string after = " after " + std::to_string(t) + " ticks";
    if (!held)
        return "no chain lightning took the spell-visual mode" + after;
    if (t >= kMostCastTicks)
        return "the chain lightning still holds the spell-visual mode" + after;
    if (!lit)
        return "the chain lightning lit no glow";
    if (glows < 1)
        return "the chain lightning's lit glows are not objects of the visible area";
    if (changed == 0)
        return "the view drawn while the glows were lit is the one before the cast";
    road.Tick(4);
    if (g_pSpellVisualMode->m_modeValue != 0 || road.Game().m_gameMode != CVtxGame::kGameModeNormal)
        return "the game did not go back to its normal mode after the chain lightning";
    const int32_t lost = before - pBandit->GetBaseHitPoints();
    if (lost < DemoArea::ChainDamage + 1 || lost > DemoArea::ChainDamage + 6)
        return "the bandit lost " + std::to_string(lost) + " hit points, not the chain lightning's " +
               std::to_string(DemoArea::ChainDamage + 1) + " to " + std::to_string(DemoArea::ChainDamage + 6);
    if (IsDead(*pBandit))
        return "the chain lightning killed the bandit: nothing is left to fight";
    return "";
}

// Step 5, second half: the protagonist fights the bandit until it dies.
inline std::string FightBandit(Road& road)
{
    using namespace roadfight;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    CGameSprite* pBandit = nullptr;
    std::string error = ReadyForBandit(road, pHero, pBandit);
    if (error.empty() && pBandit->m_visibleCountdown == 0)
        error = GoNear(road, *pHero, *pBandit);
    if (!error.empty())
        return error;
    const uint32_t experience = Experience(*pHero);
    const int32_t banditId = pBandit->GetId();

    // A click on the hostile bandit is the attack order.
    if (std::string error = road.ClickCreature(*pBandit, "the bandit"); !error.empty())
        return error;
    const auto attacking = [&] {
        return pHero->m_curAction.m_id == creatureai::kActionAttack && pHero->m_curAction.m_selector2.m_instanceId == banditId;
    };
    if (!road.TickUntil(attacking, kMostOrderTicks))
        return "a click on the bandit gave the protagonist no attack order on it (action " +
               std::to_string(pHero->m_curAction.m_id) + ")";
    const uint64_t from = road.Ticks();
    if (!road.TickUntil([&] { return IsDead(*pBandit); }, kMostFightTicks))
        return "the bandit still lives with " + std::to_string(pBandit->GetBaseHitPoints()) + " hit points after " +
               std::to_string(kMostFightTicks) + " ticks of the fight; the protagonist at " + At(pHero->m_pos) +
               ", action " + std::to_string(pHero->m_curAction.m_id);
    const std::string after = " after " + std::to_string(road.Ticks() - from) + " ticks of the fight";
    if (pBandit->GetBaseHitPoints() > 0)
        return "the dead bandit has " + std::to_string(pBandit->GetBaseHitPoints()) + " hit points" + after;

    // The party's award: the bandit's experience and the wisdom bonus.
    const uint32_t award = DemoArea::HostileExperience +
                           DemoArea::HostileExperience * uint32_t(DemoArea::WisdomXpBonus(pHero->m_derivedStats.m_wisdom)) / 100;
    road.TickUntil([&] { return Experience(*pHero) != experience; }, kMostAwardTicks);
    if (Experience(*pHero) != experience + award)
        return "the protagonist's experience went from " + std::to_string(experience) + " to " +
               std::to_string(Experience(*pHero)) + ", not up by " + std::to_string(award) + after;
    if (pBandit->m_sequence != kSequenceDying)
        return "the dead bandit shows sequence " + std::to_string(pBandit->m_sequence) + ", not its dying one";
    if (!road.TickUntil([&] { return LiesDown(*pBandit); }, kMostFallTicks))
        return "the dead bandit does not come to lie: sequence " + std::to_string(pBandit->m_sequence) +
               ", animation sequence " + std::to_string(ShownSequence(*pBandit)) + after;
    if (std::string error = DrawnLying(road, *pBandit); !error.empty())
        return error;
    if (std::string error = LogHoldsTheFight(road, *pBandit, DemoArea::HostileExperience); !error.empty())
        return error;
    if (IsDead(*pHero) || pHero->GetBaseHitPoints() <= 0)
        return "the protagonist did not survive the fight";
    if (!road.TickUntil([&] { return pHero->m_curAction.m_id != creatureai::kActionAttack; }, kMostOrderTicks))
        return "the protagonist goes on attacking the dead bandit";
    return "";
}

} // namespace playthrough
