// The music manager: endless music from a folder of songs.
//
// A song is a chain of sections, each one compressed audio file of a few
// seconds. The manager reads the sections of the current song one after the
// other into one streaming sound of the sound library and, when another song
// is requested, switches at the end of a section to the entry that the song
// file names for it, optionally through a short bridging section ("SPC...").
//
// One process-wide state, plain functions. Results: 0 success, 1 not started,
// 2 no song table, 3 no stream, 5 failure. Every entry point takes the sound
// library's lock (recursive), which also serialises the fade timer's calls to
// the manager's event function.
#pragma once

#include "AudioFile.h"
#include "Sound.h"

#include <cstddef>
#include <cstdint>

// Names of songs and sections keep up to 7 characters, tag values up to 8
// (a bridging tag such as "SPCSTING" names its file "SPCSTING.acm").
constexpr int MUS_NAME_CHARS = 7;
constexpr int MUS_TAG_CHARS = 8;
constexpr int MUS_MAX_SONGS = 75;
constexpr uint8_t MUS_NO_ENTRY = 255;

// The stream's fixed file handle: the music reads as one endless file.
constexpr int MUS_STREAM_HANDLE = 0x18181818;

// Result codes.
constexpr int MUS_OK = 0;
constexpr int MUS_ERR_NOT_STARTED = 1;
constexpr int MUS_ERR_NO_TABLE = 2;
constexpr int MUS_ERR_NO_STREAM = 3;
constexpr int MUS_ERR_FAILED = 5;

// Values of the current section besides a section index.
constexpr int MUS_SECTION_BRIDGE = -1;   // a bridging section plays
constexpr int MUS_SECTION_SILENCE = -2;  // the reader delivers filler silence

// One song of the song list (plus an empty record after the last).
struct MusSongRecord {
    char name[MUS_NAME_CHARS + 1];  // zero-filled, always terminated
    char* path;                     // the song file's path, owned
    uint8_t* transitions;           // sectionCount x songCount, [j * songCount + k]; null: silent song
    char (*tags)[MUS_TAG_CHARS + 1];        // one per section, "" when none
    char (*sectionNames)[MUS_NAME_CHARS + 1];  // one per section
    int sectionCount;
};

// Says whether a file is compressed (the stream reader's test).
using MusCompressionTest = AudioCompressionTest;
// Applied to every path before it is opened; null is the identity.
using MusPathMapper = SndPathMapper;

int MusInit(MusCompressionTest test);
int MusShutdown();
int MusEnable(int on);
int MusSetFolder(const char* folder, const char* extension);
int MusLoadSongList(const char* listName, const char* folder);
int MusBuildSongTable(const char* const* paths, int count);

int MusPlaySong(int song);
int MusPlaySongNow(int song);
int MusPlaySongAt(int song, int section, int position);
int MusQueueSong(int song, int section, int position);
int MusStopAfterSection();
int MusStopNow();
int MusFadeToSong(int song, int section, int position, int ms);
int MusFadeIn(int ms);
int MusSetVolume(int volume);
int MusGetVolume();
int MusPause();
int MusResume();

int MusGetPlayingSong();
int MusGetPlayingSection();
int MusGetPlayingSectionPosition();
int MusGetCurrentSong();
int MusGetCurrentSection();
int MusGetLastPart();
bool MusIsFading();
int MusService();

// The stream's source: the library's read callback and event function.
int MusRead(int handle, void* buffer, int bytes);
void MusEventFunction(void* user, int code);

// Facilities that the game does not call.
int MusRestart();
int MusBuildSongTableFromArgs(int count, ...);
int MusLoadSongListFile(const char* path);
int MusNextSong();
int MusPrevSong();
bool MusIsPaused();
int MusGetRequestedSong();
const MusSongRecord* MusGetCurrentSongRecord();
const char* MusGetCurrentSectionName();
// Newly allocated arrays of newly allocated names (free each with free(),
// then the array); *count receives the number of names.
char** MusListSongs(int* count);
char** MusListSections(int song, int* count);
int MusFindSong(const char* name);
int MusFindSection(const char* name);
int MusFindSectionOfSong(int song, const char* name);
int MusSeek(int position);
int MusWaitForFade();
int MusSetPathMapper(MusPathMapper mapper);
int MusSetFileCallbacks(AudioBufOpenFunction open, AudioBufReadFunction read, AudioBufReadLineFunction readLine,
                        AudioBufSeekFunction seek, AudioBufCloseFunction close);
int MusCrossFade(int ms);

// For tests and tools: the song table and the count, the music stream.
int MusGetSongCount();
SndStream* MusGetStream();
const MusSongRecord* MusGetSongRecord(int song);
