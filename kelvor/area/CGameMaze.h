// The maze: the one object of the whole program that holds the layout of the
// generated maze areas. Its memory image is its stored form: the saved game
// copies the 1720 bytes whole into its file and back.
//
// Stand-in until the maze generator is built: only the image exists.
#pragma once

#include <cstdint>

class CGameMaze {
public:
    static constexpr uint32_t kImageSize = 1720;

    uint8_t m_image[kImageSize] = {};
};

// The one maze object.
CGameMaze* GetGameMaze();
