// The area's marker object (object type 64): one per loaded area, built
// anew by every load at (-1, -1) in the back list, never saved. It marks
// the area's ground items for the drawing; until that comes it only stands
// in the list.
#pragma once

#include "object/CGameObject.h"

class CGameItemList : public CGameObject {
public:
    CGameItemList() { m_objectType = TYPE_ITEM_LIST; }

    // A new marker registered with the object registry; null when it cannot
    // be had or registered.
    static CGameItemList* Create();
};
