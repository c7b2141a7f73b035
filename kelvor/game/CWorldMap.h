// The world map of the game: its maps, areas and links, loaded from the
// world-map resource and written back into the saved game. A member of the
// game state; its contents come with the world map's own work.
#pragma once

class CWorldMap {};
