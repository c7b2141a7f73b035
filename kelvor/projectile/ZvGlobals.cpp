#include "projectile/ZvGlobals.h"

CSpellVisualMode* g_pSpellVisualMode = nullptr;
