// The maze. Stand-in until the maze generator is built.
#include "area/CGameMaze.h"

CGameMaze* GetGameMaze()
{
    static CGameMaze s_maze;
    return &s_maze;
}
