/*
 * Defines the shared spell visual mode pointer, null until it is assigned.
 */
#include "ZvGlobals.h"

CSpellVisualMode* g_pSpellVisualMode = nullptr;
