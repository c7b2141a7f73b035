// The wandering cell visual of one story location's areas: rests hidden,
// then flies with its sound across the view to a point far outside it.
// Game tick only (registry thread 0); it draws as an area burst, inside the
// area's draw, by its luminance as the large-frame bursts are.
#include "projectile/NewSpellEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"

namespace wanderer {

constexpr uint32_t kDrawLuminance = 0x40;
constexpr int32_t kMargin = 100;           // start and destination keep this far inside the area
constexpr int32_t kSmallestSide = 2 * kMargin;
constexpr int32_t kSoundVolume = 2;
constexpr int32_t kFirstRest = 900;

int16_t RandomSpeed()
{
    return static_cast<int16_t>(40 + crt::rand() % 41);
}

// A point at least kMargin inside an area of the size: two numbers drawn.
POINT RandomInside(int32_t width, int32_t height)
{
    const int32_t x = crt::rand() % (width - kSmallestSide + 1) + kMargin;
    const int32_t y = crt::rand() % (height - kSmallestSide + 1) + kMargin;
    return {x, y};
}

// Whether play is interrupted: a dialogue, the spell-visual mode, or the
// world screen's stopped clock, rest or pause.
bool Interrupted()
{
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_activeFlag != 0)
        return true;
    const CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return false;
    return !pWorld->m_dialog.m_participants.IsEmpty() || pWorld->m_paused != 0 || pWorld->m_resting != 0 ||
           pWorld->m_pauseShown != 0;
}

} // namespace wanderer

const char* const CSpellVisualWanderer::AREA_NAMES[4] = {"AR0201", "AR0202", "AR0203", ""};

CSpellVisualWanderer::CSpellVisualWanderer(const CResourceName& cell, const CResourceName& sound)
    : CSpellVisualLargeCellGroup(cell, wanderer::kDrawLuminance, 0)
{

    m_updateMask = 0;
    m_speed = wanderer::RandomSpeed();
    m_litByArea = 1;
    restCountdown = wanderer::kFirstRest;
    m_visible = 0;
    if (!sound.IsEmpty()) {
        m_fireSound = sound;
        m_fireSoundLooping = 0;
        m_sound.SetResRef(sound);
        m_sound.SetVolume(wanderer::kSoundVolume);
        m_sound.SetFireAndForget(TRUE);
        m_sound.SetFrequency(m_speed);
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    for (const char* const* pName = AREA_NAMES; **pName != '\0'; ++pName) {
        if (CGameArea* pArea = pGame->GetLoadedArea(*pName)) {
            Fire(pArea, 0, 0, 0, 0, 0, 0);
            return;
        }
    }
}

BOOL CSpellVisualWanderer::CanSaveGame(DWORD& strRef)
{
    strRef = static_cast<DWORD>(-1);
    return TRUE;
}

void CSpellVisualWanderer::AimAt(const POINT& destination)
{
    const int64_t dx = int64_t{destination.x} - m_pos.x;
    const int64_t dy = int64_t{destination.y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    m_destination = destination;
    // Aimed at its own position it has no direction: it stands and arrives.
    if (dist == 0)
        m_step = {0, 0};
    else
        m_step = {static_cast<LONG>(dx * 1024 * m_speed / dist), static_cast<LONG>(dy * 1024 * m_speed / dist)};
    SetFacing(GetDirection(destination.x, destination.y));
}

bool CSpellVisualWanderer::Fire(CGameArea* area, int32_t /*sourceId*/, int32_t /*targetId*/, int32_t /*x*/,
                                int32_t /*y*/, int32_t /*height*/, int16_t /*extra*/)
{
    if (area == nullptr || g_pObjectRegistry == nullptr)
        return true;
    const int32_t nWidth = area->viewport.worldWidth;
    const int32_t nHeight = area->viewport.worldHeight;
    // An area too small for its margins gives no place: every number is
    // still drawn, and the visual stays its maker's.
    if (nWidth < wanderer::kSmallestSide || nHeight < wanderer::kSmallestSide) {
        for (int i = 0; i < 5; ++i)
            crt::rand();
        return true;
    }
    crt::rand();
    const POINT destination = wanderer::RandomInside(nWidth, nHeight);
    const POINT start = wanderer::RandomInside(nWidth, nHeight);
    viewport = &area->viewport;
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, start, 0, LIST_FRONT);
    m_area = area;
    m_fixedPosition = {start.x << 10, static_cast<int32_t>((static_cast<int64_t>(start.y) << 10) * 4 / 3)};
    m_sourceId = -1;
    m_targetId = -1;
    AimAt(destination);
    return true;
}

void CSpellVisualWanderer::Update()
{
    if (wanderer::Interrupted()) {
        m_visible = 0;
        return;
    }
    CGameArea* pVisible = VisibleArea();
    if (pVisible != nullptr && m_area != pVisible) {
        m_area = pVisible;
        viewport = &pVisible->viewport;
    }
    if (m_visible == 0) {
        if (restCountdown < 1 && !m_sound.IsPlaying()) {
            m_visible = 1;
            m_sound.Play(FALSE);
        } else {
            --restCountdown;
        }
    }
    if (m_visible != 0)
        CProjectileCellGroup::Update();
}

void CSpellVisualWanderer::OnArrival()
{
    const int32_t angle = crt::rand() % CSpellVisualMode::TABLE_SIZE;
    const RECT view = viewport != nullptr ? viewport->GetWorldViewRect() : RECT{0, 0, 0, 0};
    const int32_t nViewWidth = view.right - view.left;
    const int32_t nViewHeight = view.bottom - view.top;
    const int32_t r = std::max(nViewWidth, nViewHeight >> 1);
    restCountdown = crt::rand() % 901 + 100;
    m_visible = 0;

    POINT destination = {view.left + (nViewWidth >> 1), view.top + (nViewHeight >> 1)};
    if (g_pSpellVisualMode != nullptr) {
        destination.x += static_cast<int32_t>(3.0 * r * g_pSpellVisualMode->m_cosineTable[angle]);
        destination.y += static_cast<int32_t>(3.0 * r * g_pSpellVisualMode->m_scaledSineTable[angle]);
    }
    // The step of this leg still uses the speed of the last.
    AimAt(destination);
    m_speed = wanderer::RandomSpeed();
    m_sound.SetFrequency(m_speed);
}
