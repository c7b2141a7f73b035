// What most game test files include, compiled once for all of them: the
// test framework, the standard library, the platform, the engine and the
// game's most used headers.
#pragma once

#include "dravek/Precompiled.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
