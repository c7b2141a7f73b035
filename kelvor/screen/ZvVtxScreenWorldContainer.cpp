// The container pop-up's controls: the item slots of both sides, the
// container's picture, Done and the two scroll bars.
#include "screen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "ui/VtxCursor.h"
#include "frame/DkAssert.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "screen/VtxScreenChapter.h"
#include "screen/VtxScreenMultiPlayer.h"
#include "screen/VtxScreenWorldMap.h"
#include "screen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "screen/ZvVtxScreenWorldControls.h"

// Turns control records into live controls for the container panel. The creators keep no state:
// each hands its panel, record and nAvailable to MakeSized, whose template argument alone picks
// the class. Slots, picture and Done become left-button push buttons built with identical
// arguments, so nothing here tells one from another once built; the scroll bars become scrollers.
CUIControl* CreateUIControlButtonWorldContainerSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldContainerPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldContainerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

// Unlike the button creators, this passes no mouse button and no flag: the scroller is constructed
// from the panel and the record alone. Changing the template argument to a button class would
// therefore also mean adding those two arguments.
CUIControl* CreateUIControlScrollBarWorldContainer(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
}
