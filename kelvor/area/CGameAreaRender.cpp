// The area's drawing on the main thread: the tiles, the objects in list
// order, the floating texts, the weather, the drag rectangle or guard
// circle and the party's locators; and the fade to and from black that
// script actions start, stepped once per drawn frame.
#include "area/CGameArea.h"

#include "area/CTiledObject.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "object/CGameStatic.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The fade state shared by every area: only the visible area draws, so only
// one fade runs at a time.
BOOL g_fadeOutFirstStep = TRUE;
BOOL g_fadeInFirstStep = TRUE;
BOOL g_overrideWasNone = FALSE;
int32_t g_fadeOutStep[3] = {};
int32_t g_fadeInStep[3] = {};

int32_t Channel(COLORREF colour, int i)
{
    return static_cast<int32_t>((colour >> (8 * i)) & 0xFF);
}

COLORREF WithChannel(COLORREF colour, int i, int32_t value)
{
    return (colour & ~(0xFFu << (8 * i))) | (static_cast<COLORREF>(value) << (8 * i));
}

constexpr COLORREF kSelectionColour = 0xFF00;
// The tile drawing's answer when the viewport drew its picture instead.
constexpr BOOL kPictureDrawn = 2;

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

// An object of the registry for the drawing thread, for as long as it is
// held; retries while another thread holds it (deny, and share when asked).
class CDrawHold {
public:
    CDrawHold(CGameObjectRegistry& registry, int32_t id, bool retryShared) : m_registry(registry), m_id(id)
    {
        BYTE result;
        do
            result = registry.GetShare(id, CGameObjectRegistry::kDrawThread, &m_object, INFINITE);
        while (result == CGameObjectRegistry::kDenied || (retryShared && result == CGameObjectRegistry::kShared));
        if (result != CGameObjectRegistry::kDone)
            m_object = nullptr;
    }
    ~CDrawHold()
    {
        if (m_object != nullptr)
            m_registry.ReleaseShare(m_id, CGameObjectRegistry::kDrawThread, INFINITE);
    }
    CDrawHold(const CDrawHold&) = delete;
    CDrawHold& operator=(const CDrawHold&) = delete;
    CGameObject* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    CGameObject* Get() const { return m_object; }

private:
    CGameObjectRegistry& m_registry;
    int32_t m_id;
    CGameObject* m_object = nullptr;
};

// The objects in drawing order under the list lock: the back list; the
// sorted list with its creatures and the statics drawn among them held back
// and drawn after the rest; the front list; then the floating texts.
void RenderObjects(CGameArea& area, CGameObjectRegistry& registry, CDisplayMode* pVideoMode, int32_t n)
{
    area.objectListLock.Lock();
    auto drawList = [&](CPtrList& list) {
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            CDrawHold object(registry, ItemToId(list.GetNext(pos)), false);
            if (object)
                object->Render(&area, pVideoMode, n);
        }
    };
    drawList(area.objectsBack);
    std::vector<int32_t> later;
    for (POSITION pos = area.objectsSorted.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(area.objectsSorted.GetNext(pos));
        CDrawHold object(registry, id, true);
        if (!object)
            continue;
        const uint8_t type = object->GetObjectType();
        if (type == CGameObject::TYPE_CREATURE ||
            (type == CGameObject::TYPE_STATIC_ANIMATION &&
             (static_cast<CGameStatic*>(object.Get())->GetFlags() & CGameStatic::FLAG_WITH_CREATURES) != 0))
            later.push_back(id);
        else
            object->Render(&area, pVideoMode, n);
    }
    for (int32_t id : later) {
        CDrawHold object(registry, id, true);
        if (object)
            object->Render(&area, pVideoMode, n);
    }
    drawList(area.objectsFront);
    for (POSITION pos = area.floatingTexts.GetHeadPosition(); pos != nullptr;)
        area.floatingTexts.GetNext(pos)->Render();
    area.objectListLock.Unlock();
}

// The drag rectangle in the normal mode, the guard circle in the guard mode.
void RenderSelection(CGameArea& area, CVtxGame* pGame)
{
    const RECT& drag = area.dragRect;
    const int32_t width = std::abs(drag.right - drag.left);
    const int32_t height = std::abs(drag.bottom - drag.top);
    if (drag.left == -1 || (width <= 8 && height <= 8))
        return;
    CVantorix& viewport = area.viewport;
    if (pGame->interactionMode == 0) {
        const RECT& view = viewport.viewRect;
        const LONG right =
            viewport.renderX + std::clamp<LONG>(drag.right - viewport.renderX, 0, view.right - view.left - 1);
        const LONG bottom =
            viewport.renderY + std::clamp<LONG>(drag.bottom - viewport.renderY, 0, view.bottom - view.top - 1);
        viewport.DrawRectangle(RECT{drag.left, drag.top, right, bottom}, kSelectionColour);
    } else if (pGame->interactionMode == 3) {
        const int32_t r = CGameArea::GuardRadius(width, height);
        viewport.DrawEllipse(area.formationPoint, SIZE{r, (r * 3) >> 2}, kSelectionColour);
    }
}

} // namespace

// The frame of the visible area; see the file's head for the order.
void CGameArea::Render(CDisplayMode* pVideoMode, int32_t n)
{
    if (!loaded)
        return;
    if (fadeOutActive == 1) {
        FadeOutStep();
    } else if (fadeInActive == 1) {
        if (fadeHoldTicks == 0) {
            fadedToBlack = 0;
            FadeInStep();
        }
    } else if (fadeHoldTicks != 0) {
        fadeHoldTicks = 0;
    }
    CVtxGame* pGame = GetGame();
    mainLock.Lock();
    if (settleTicks != 0 && viewport.vramPool != nullptr)
        viewport.vramPool->Clear();
    for (POSITION pos = tiledObjects.GetHeadPosition(); pos != nullptr;)
        tiledObjects.GetNext(pos)->ApplyState(viewport.tileSets[0]);

    const BOOL keyScroll = (cursorFlags & 1) != 0;
    BOOL fromKeyboard = keyScroll;
    const BOOL drawn = viewport.Render(pVideoMode, n, edgeScrollState, fromKeyboard, &visibility);
    if (keyScroll && !fromKeyboard) {
        cursorFlags &= ~1u;
        edgeScrollState = 0;
    }
    if (drawn != kPictureDrawn && pGame != nullptr) {
        RenderObjects(*this, pGame->m_objectRegistry, pVideoMode, n);
        viewport.RenderWeather(pVideoMode, n);
        RenderSelection(*this, pGame);
        for (int32_t index = 0; index < partyCount; ++index) {
            CDrawHold member(pGame->m_objectRegistry, pGame->GetCharacterId(static_cast<int16_t>(index)), true);
            if (member && member->GetObjectType() == CGameObject::TYPE_CREATURE)
                static_cast<CGameSprite*>(member.Get())->RenderLocator(this, pVideoMode, n);
        }
    }
    // The first frame of a newly visible area starts the clock again.
    if (settleTicks != 0) {
        if (!IsWorldPaused() && pGame != nullptr)
            pGame->m_clock.m_running = 1;
        settleTicks = 0;
    }
    mainLock.Unlock();
}

// One step of the fade to black. The first call only takes the colour of the
// current light (without an override) and the per-channel steps.
void CGameArea::FadeOutStep()
{
    if (g_fadeOutFirstStep) {
        g_fadeOutFirstStep = FALSE;
        const COLORREF saved = viewport.lightingOverride;
        viewport.lightingOverride = CVantorix::NoLight;
        const COLORREF c = viewport.GetGlobalLighting();
        viewport.lightingOverride = saved;
        g_overrideWasNone = saved == CVantorix::NoLight;
        viewport.fadeBaseLight = c;
        for (int i = 0; i < 3; ++i)
            g_fadeOutStep[i] = Channel(c, i) / 5;
        fadeStarted = 1;
        fadeOutActive = 1;
        return;
    }
    if (viewport.lightingOverride == 0) {
        g_fadeOutFirstStep = TRUE;
        fadeOutActive = 0;
        fadedToBlack = 1;
        return;
    }
    COLORREF light = viewport.lightingOverride;
    for (int i = 0; i < 3; ++i)
        light = WithChannel(light, i, std::max(Channel(light, i) - g_fadeOutStep[i], 0));
    viewport.lightingOverride = light;
}

// One step of the fade back to the colour the fade-out started from.
void CGameArea::FadeInStep()
{
    if (g_fadeInFirstStep) {
        g_fadeInFirstStep = FALSE;
        for (int i = 0; i < 3; ++i)
            g_fadeInStep[i] = Channel(viewport.fadeBaseLight, i) / 5;
        fadeInActive = 1;
        return;
    }
    if (viewport.lightingOverride == viewport.fadeBaseLight) {
        g_fadeInFirstStep = TRUE;
        if (g_overrideWasNone)
            viewport.lightingOverride = CVantorix::NoLight;
        if (fadeFlags & 1)
            PlayPostRestComment();
        fadeInActive = 0;
        fadeFlags &= ~1u;
        fadeStarted = 0;
        return;
    }
    COLORREF light = viewport.lightingOverride;
    for (int i = 0; i < 3; ++i)
        light = WithChannel(light, i,
                            std::min(Channel(light, i) + g_fadeInStep[i], Channel(viewport.fadeBaseLight, i)));
    viewport.lightingOverride = light;
}
