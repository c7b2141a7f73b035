// The movie player's set-up for the movie targets, as the movie screen makes
// it: a DirectDraw object, memory callbacks, a 640 x 480 screen, and a reader
// over a movie file opened through the platform's file layer. The idle
// callback moves the stopped millisecond clock on by 1 ms per round, so that
// the frame waits end without wall-clock time.
#pragma once

#include "FuzzSupport.h"

#include "MoviePlayer.h"

#include "mfc/Afx.h"

#include <string>

namespace fuzz {

class MovieBench {
public:
    // The one bench of the process, made on first use (it stops the clock).
    static MovieBench& Get();

    // Writes the bytes as the movie file and opens it; false when it cannot.
    bool OpenMovie(const std::string& bytes);
    void CloseMovie();
    // The reader's handle and callback: reads whole requests or fails.
    void* Reader() { return &m_file; }
    static int Read(void* reader, void* buffer, uint32_t size);

private:
    MovieBench();

    CFile m_file;
};

// Movie seeds made by the movie writer: a few frames of every video coding,
// a palette, a timer and sound.
std::string MovieSeed(bool highColour);

} // namespace fuzz
