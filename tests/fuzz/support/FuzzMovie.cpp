/*
 * Feeds movie bytes to the player from a file and builds seed movies in two colour depths. The
 * constructor installs the player's callbacks and screen settings once for the process, and they
 * stay in place from one input to the next. For each input OpenMovie writes and opens the file,
 * the player pulls its bytes through Read, and CloseMovie lets go of the handle. A single CFile
 * serves every input, so a movie has to be closed before the next is opened.
 */
#include "FuzzMovie.h"

#include "FuzzResources.h"

#include "backend/TestHooks.h"
#include "ddraw/DDraw.h"

#include "fixtures/MovieWriter.h"

#include <cstdlib>

namespace fuzz {

namespace {

void* Allocate(size_t n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }
void Idle() { testhooks::AdvanceClock(1); }
// Drawing and palette changes are dropped, so frames are decoded but shown nowhere.
void Draw(void*, int, int, int, int, int, int, int, int, int) {}
void Palette(const uint8_t*, int, int) {}

} // namespace

MovieBench& MovieBench::Get()
{
    static MovieBench bench;
    return bench;
}

MovieBench::MovieBench()
{
    // Finishing the resource bench inside this constructor also means it is destroyed after this
    // one, so the movie file is closed before its folder goes.
    ResourceBench::Get(); // the folder the movie file goes into
    testhooks::SetClock(100000);
    IDirectDraw* dd = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    if (dd != nullptr)
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    SetMovieMemory(Allocate, Free);
    SetMovieReader(Read);
    SetMovieDirectDraw(dd);
    SetMovieScreen(640, 480, 640, 0, nullptr, 0, 0, nullptr, 1);
    SetMovieDrawCallback(Draw);
    SetMoviePaletteCallback(Palette);
    SetMovieIdleCallback(Idle);
    SetMovieBytesPerPixel(4);
}

bool MovieBench::OpenMovie(const std::string& bytes)
{
    ResourceBench::Get().Folder().WriteFile("fuzz.mve", bytes);
    return m_file.Open(".\\fuzz.mve", CFile::modeRead | CFile::typeBinary) != FALSE;
}

void MovieBench::CloseMovie()
{
    // The handle check lets this be called after a failed open or twice in a row.
    if (m_file.m_hFile != CFile::hFileNull)
        m_file.Abort();
}

int MovieBench::Read(void* reader, void* buffer, uint32_t size)
{
    auto* file = static_cast<CFile*>(reader);
    try {
        // A short read counts as a failure: 16 bytes asked with 10 left gives 0. File exceptions
        // also become 0, so none passes through the player's code, and the handler deletes the
        // exception it caught.
        return file->Read(buffer, size) == size ? 1 : 0;
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
}

std::string MovieSeed(bool highColour)
{
    using fixtures::MovieWriter;
    auto words = [](std::initializer_list<uint16_t> values) {
        std::string s;
        for (uint16_t v : values)
            s += MovieWriter::LE16(v);
        return s;
    };
    MovieWriter m;
    m.Record(2, 0, MovieWriter::Timer(40000, 1));
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1, 1, highColour ? 1 : 0));
    if (highColour) {
        // The block coding: one colour, then an unchanged block.
        m.Record(15, 0, MovieWriter::KindMap({14, 1}));
        m.Record(17, 3, MovieWriter::Video(0, 0, 2, 1, false, MovieWriter::HighColourData(words({0x1234}), "")));
    } else {
        // The picture is 2 x 1 blocks, so the raw frame has two zero words and 2 x 64 = 128 bytes.
        m.Record(12, 0, MovieWriter::Palette(0, {10, 20, 30, 40, 50, 60}));
        // The block words: two raw blocks, then copies; a change mask.
        m.Record(6, 0, MovieWriter::Video(0, 0, 2, 1, false, words({0, 0}) + std::string(128, '\x21')));
        m.Record(7, 1, MovieWriter::ShowFrame(0, 2));
        m.NextChunk();
        m.Record(4, 0, "");
        m.Record(6, 0, MovieWriter::Video(0, 0, 2, 1, true, words({0xC000 + 8, 0x4000 - 8})));
        // The map marks one of the two blocks, so the records after it carry one word and 64
        // bytes, half of what the first frame needs.
        m.Record(14, 0, MovieWriter::ChangeMap({false, true}));
        m.Record(15, 0, words({0}));
        m.Record(16, 0, MovieWriter::Video(0, 0, 2, 1, false, std::string(64, '\x42')));
    }
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    return m.Bytes();
}

} // namespace fuzz
