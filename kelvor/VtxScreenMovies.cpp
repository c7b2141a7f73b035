/*
 * Sets the movies screen up in video mode 0 on construction.
 */
#include "VtxScreenMovies.h"

CVtxScreenMovies::CVtxScreenMovies()
{
    SelectVideoMode(0);
}

CVtxScreenMovies::~CVtxScreenMovies() = default;
