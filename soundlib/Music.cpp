// The music manager; see Music.h.
//
// Song list and song files are read through the stream reader's buffered file
// functions, line by line; section files through the stream reader itself,
// which decodes them to 16-bit PCM. Names that become parts of paths (song
// list lines, song names, section names, tag values) must be bare names: a
// name with "..", a path separator or a drive is refused and its song or
// section stays silent.

#include "Music.h"

#include "StreamPositionMap.h"
#include "crt/Crt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Line buffers hold two bytes more than this. A longer line arrives in pieces, its remainder read
// as the next line.
constexpr int kLineChars = 254;        // characters of a song list or song file line
constexpr int kListFileLineChars = 79; // characters of a line of a path list file
// Eight segments of 32768 bytes give the stream 262144 bytes of buffer.
constexpr int kSegmentCount = 8;
constexpr int kSegmentBytes = 32768;
// MusStreamSize reports this, so the stream has no natural end; MusRead decides when the music
// stops.
constexpr int kStreamSize = 0x7FFFFFFF;
// The values of fadeTarget below zero are states; zero and up is the song to start when the fade
// is done.
constexpr int kNoFadePending = -3;
constexpr int kFadeInRunning = -2;
constexpr int kFadeToStop = -1;
constexpr int kRanDryFadeInMs = 5000;
// Upper bound on the service rounds of MusWaitForFade, so that a fade that does not finish cannot
// hang the caller.
constexpr int kWaitForFadeServices = 1000;

// The manager's state. Guarded by the sound library's lock (SndLock): every
// entry point takes it, and the library calls MusRead and MusEventFunction
// with it held (the fade timer's thread included).
struct MusState {
    bool started = false;
    bool enabled = false;
    // The extra record at index songCount stays empty. That index stands for "no more music": as a
    // requested song it asks for a stop, as the current song it says the music has ended.
    MusSongRecord* songs = nullptr;  // songCount + 1 records
    int songCount = 0;
    // Ends in a separator, which OpenSectionFile relies on when it builds paths.
    std::string folder = "./music/";
    std::string extension = "acm";
    // Its address is handed to the library as event data, so that the finished event can set it to
    // null.
    SndStream* stream = nullptr;
    // The song MusRead is reading, which runs ahead of what is heard; -1 when there is none.
    int currentSong = -1;
    int currentSection = 0;
    int currentFile = 0;  // stream reader handle, 0 none
    // Where MusRead tries to go when the section being read ends.
    int requestedSong = 0;
    int requestedSection = -1;
    // Zero or more makes a jump after a bridging section restart the stream at this position; -1
    // lets the section simply follow on.
    int requestedPosition = -1;
    int fadeTarget = kNoFadePending;
    int fadeSection = 0;
    int fadePosition = 0;
    int volume = SND_MAX_VOLUME;
    int pauseCount = 0;
    // Bytes that the latest MusRead took from the section it had just changed to; 0 when it
    // changed nothing.
    int lastPart = 0;
    MusPathMapper mapper = nullptr;
    // While a new stream is started: where the music begins, for the seeks
    // that the start makes (its rewind and its positioning).
    bool seekToStart = false;
    int startSong = -1;
    int startSection = 0;
};

MusState g;

// ---- Names and paths -------------------------------------------------------------

// A name that may become one component of a path: not empty, no "..", no
// path separator, no drive.
bool IsBareName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    // Refuses the two dots anywhere in the name, so "a..b" is turned down too.
    if (std::strstr(name, "..") != nullptr)
        return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

std::string MapPath(const std::string& path)
{
    if (g.mapper == nullptr)
        return path;
    // The answer is copied at once, so it need not stay valid after this call. A null answer keeps
    // the path as it was.
    const char* mapped = g.mapper(path.c_str());
    return mapped != nullptr ? std::string(mapped) : path;
}

// Copies the first word (up to a space, or the end) of text into out, at most
// chars characters, always terminated; answers the text after the word.
const char* CopyWord(const char* text, char* out, int chars)
{
    int n = 0;
    // An overlong word is cut in out but still passed over whole, so its tail is not taken for the
    // next word. The buffer needs chars + 1 bytes.
    while (*text != '\0' && *text != ' ') {
        if (n < chars)
            out[n++] = *text;
        ++text;
    }
    out[n] = '\0';
    return text;
}

const char* SkipSpaces(const char* text)
{
    while (*text == ' ')
        ++text;
    return text;
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The line rules of song lists and song files. Reads the next line that is not
// a comment into buffer (carriage return and line feed cut, leading white
// space removed); answers false at the end of the file or at an empty line.
bool ReadListLine(FILE* file, char* buffer, std::string& line)
{
    for (;;) {
        // The function is fetched for each line, so a replaced one takes effect at once.
        if (AudioFileGetReadLine()(buffer, kLineChars + 1, file) == nullptr)
            return false;
        size_t length = std::strlen(buffer);
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            buffer[--length] = '\0';
        const char* text = buffer;
        while (IsBlank(*text))
            ++text;
        if (*text == '#')
            continue;
        // An empty line ends the list: entries after it are not read.
        if (*text == '\0')
            return false;
        line.assign(text);
        return true;
    }
}

FILE* OpenText(const std::string& path)
{
    // Binary mode leaves the carriage returns in; ReadListLine cuts them.
    return AudioFileGetOpen()(MapPath(path).c_str(), "rb");
}

void CloseText(FILE* file)
{
    AudioFileGetClose()(file);
}

// ---- The song table ----------------------------------------------------------------

void FreeRecord(MusSongRecord& record)
{
    // The path comes from strdup and so goes to free; the tables come from new[].
    std::free(record.path);
    delete[] record.transitions;
    delete[] record.tags;
    delete[] record.sectionNames;
    record = MusSongRecord{};
}

void FreeSongTable()
{
    if (g.songs != nullptr) {
        // Runs through songCount itself, to take in the extra record.
        for (int i = 0; i <= g.songCount; ++i)
            FreeRecord(g.songs[i]);
        delete[] g.songs;
    }
    g.songs = nullptr;
    g.songCount = 0;
}

// Drops a song's tables: it stays silent.
void MakeSilent(MusSongRecord& record)
{
    // The name and path are kept, so the song can still be found by name. Without transitions
    // HasTable and OpenSection refuse it, which is what makes it silent.
    delete[] record.transitions;
    delete[] record.tags;
    delete[] record.sectionNames;
    record.transitions = nullptr;
    record.tags = nullptr;
    record.sectionNames = nullptr;
    record.sectionCount = 0;
}

// Reads the name line and the section count line. Answers the count, or -1
// when the file does not give them or the count cannot be kept in the table
// (entries are bytes, 255 meaning none).
int ReadSongHead(FILE* file, char* buffer, char* name)
{
    std::string line;
    if (!ReadListLine(file, buffer, line))
        return -1;
    // The second pass gives null here and keeps the name from the first.
    if (name != nullptr)
        CopyWord(line.c_str(), name, MUS_NAME_CHARS);
    if (!ReadListLine(file, buffer, line))
        return -1;
    // Text that is no number counts as 0, which gives a song without sections.
    const int count = std::atoi(line.c_str());
    if (count < 0 || count >= MUS_NO_ENTRY)
        return -1;
    return count;
}

// First pass over one song file: name, count and section names.
void ReadSongNames(MusSongRecord& record)
{
    FILE* file = OpenText(record.path);
    // An unreadable song keeps an empty name and no sections, but still has its number.
    if (file == nullptr)
        return;
    char buffer[kLineChars + 2];
    const int count = ReadSongHead(file, buffer, record.name);
    bool complete = count >= 0;
    if (count > 0) {
        // The trailing parentheses zero the arrays, so names and tags not yet filled read as empty
        // strings.
        record.sectionNames = new char[count][MUS_NAME_CHARS + 1]();
        record.tags = new char[count][MUS_TAG_CHARS + 1]();
        record.sectionCount = count;
        std::string line;
        for (int j = 0; j < count && complete; ++j) {
            if (!ReadListLine(file, buffer, line))
                complete = false;
            else
                CopyWord(line.c_str(), record.sectionNames[j], MUS_NAME_CHARS);
        }
    }
    CloseText(file);
    // Fewer section lines than the count: the song gets no table.
    if (!complete)
        MakeSilent(record);
}

int FindSongByName(const char* name)
{
    for (int k = 0; k < g.songCount; ++k) {
        // Empty names belong to refused or unreadable songs and must not match. Case is ignored,
        // and of two equal names the first wins.
        if (g.songs[k].name[0] != '\0' && _stricmp(g.songs[k].name, name) == 0)
            return k;
    }
    return -1;
}

int FindSectionByName(const MusSongRecord& record, const char* name)
{
    for (int j = 0; j < record.sectionCount; ++j) {
        if (_stricmp(record.sectionNames[j], name) == 0)
            return j;
    }
    return -1;
}

// Second pass over one song file: its transition table and tags.
void ReadSongTransitions(int song)
{
    MusSongRecord& record = g.songs[song];
    // Nothing to do for songs without sections or already made silent by the first pass.
    if (record.sectionCount <= 0)
        return;
    FILE* file = OpenText(record.path);
    if (file == nullptr) {
        MakeSilent(record);
        return;
    }
    char buffer[kLineChars + 2];
    const int count = ReadSongHead(file, buffer, nullptr);
    // The arrays were sized by the first pass; a file that now gives another count would not fit
    // them.
    if (count != record.sectionCount) {
        CloseText(file);
        MakeSilent(record);
        return;
    }
    const int songs = g.songCount;
    // One row per section and one column per song: row j, column s holds the section of song s to
    // enter when section j ends with s requested. The width is songCount, so that must be set
    // before this runs.
    record.transitions = new uint8_t[static_cast<size_t>(count) * static_cast<size_t>(songs)];
    std::memset(record.transitions, MUS_NO_ENTRY, static_cast<size_t>(count) * static_cast<size_t>(songs));

    std::string line;
    for (int j = 0; j < count; ++j) {
        if (!ReadListLine(file, buffer, line)) {
            CloseText(file);
            MakeSilent(record);
            return;
        }
        uint8_t* row = record.transitions + static_cast<size_t>(j) * static_cast<size_t>(songs);
        // By default a song runs through its sections and loops: three sections get the entries 1,
        // 2 and 0.
        row[song] = static_cast<uint8_t>(j + 1 < count ? j + 1 : 0);

        char word[kLineChars + 1];
        const char* text = CopyWord(line.c_str(), word, kLineChars);  // the section's own name
        // The rest of the line is pairs of words: a song and one of its sections, or "@tag" and
        // its value.
        for (;;) {
            char first[kLineChars + 1];
            char second[kLineChars + 1];
            text = SkipSpaces(text);
            if (*text == '\0')
                break;
            text = CopyWord(text, first, kLineChars);
            text = SkipSpaces(text);
            if (*text == '\0')
                break;  // an incomplete pair: its lone word is ignored
            text = CopyWord(text, second, kLineChars);

            if (first[0] == '@') {
                if (_stricmp(first + 1, "tag") == 0) {
                    char* tag = record.tags[j];
                    std::strncpy(tag, second, MUS_TAG_CHARS);
                    // strncpy leaves a full-length tag without a terminator.
                    tag[MUS_TAG_CHARS] = '\0';
                    // An end tag removes the section's own continuation, so the default loop does
                    // not carry the music on. A later pair on the line that names this same song
                    // can set it again.
                    if (_stricmp(tag, "end") == 0)
                        row[song] = MUS_NO_ENTRY;
                }
                continue;
            }
            // Stored names are cut to this length, so the words must be cut alike to compare
            // equal.
            first[MUS_NAME_CHARS] = '\0';
            second[MUS_NAME_CHARS] = '\0';
            const int other = FindSongByName(first);
            // A pair for an unknown song is ignored and leaves its column at no entry.
            if (other < 0)
                continue;
            int entry = -1;
            // "none", "end" and unknown section names all leave the entry empty; the section's tag
            // then decides in MusRead.
            if (_stricmp(second, "none") != 0 && _stricmp(second, "end") != 0)
                entry = FindSectionByName(g.songs[other], second);
            row[other] = entry < 0 ? MUS_NO_ENTRY : static_cast<uint8_t>(entry);
        }
    }
    CloseText(file);
}

// ---- Section files -----------------------------------------------------------------

bool IsShared(const char* name)
{
    return _strnicmp(name, "SPC", 3) == 0;
}

// Opens a section (or bridging) file named name for song; 0 when it cannot be.
int OpenSectionFile(int song, const char* name)
{
    // The name comes from a text file and is about to enter a path, so it is checked here,
    // whichever caller it came through.
    if (!IsBareName(name))
        return 0;
    std::string path;
    if (IsShared(name)) {
        path = g.folder + name + "." + g.extension;
    } else {
        if (song < 0 || song >= g.songCount || !IsBareName(g.songs[song].name))
            return 0;
        const char* songName = g.songs[song].name;
        // With folder "./music/" and extension "acm", section "A" of song "BATTLE" is
        // ./music/BATTLE/BATTLEA.acm, while "SPC1" is ./music/SPC1.acm for all songs.
        path = g.folder + songName + "/" + songName + name + "." + g.extension;
    }
    // The reader's -1 becomes 0, the value that currentFile uses for no file.
    const int handle = AudioFileOpen(MapPath(path).c_str(), SND_OPEN_BINARY);
    return handle > 0 ? handle : 0;
}

int OpenSection(int song, int section)
{
    if (song < 0 || song >= g.songCount || section < 0 || section >= g.songs[song].sectionCount ||
        g.songs[song].transitions == nullptr)
        return 0;
    return OpenSectionFile(song, g.songs[song].sectionNames[section]);
}

void CloseCurrentFile()
{
    if (g.currentFile != 0)
        AudioFileClose(g.currentFile);
    g.currentFile = 0;
}

const MusSongRecord* CurrentRecord()
{
    // Index songCount is accepted here: it is the empty extra record.
    if (g.songs == nullptr || g.currentSong < 0 || g.currentSong > g.songCount)
        return nullptr;
    return &g.songs[g.currentSong];
}

bool HasTable(int song)
{
    return g.songs != nullptr && song >= 0 && song < g.songCount && g.songs[song].transitions != nullptr;
}

// ---- The stream's file functions -----------------------------------------------------

int MusStreamOpen(const char*, int)
{
    // There is no real file behind the stream; MusRead opens the section files as it goes.
    return MUS_STREAM_HANDLE;
}

int MusStreamClose(int)
{
    return 0;
}

int MusStreamWrite(int, const void*, int)
{
    return 0;
}

int MusStreamSeek(int, int offset, int)
{
    SndLockGuard lock;
    if (g.seekToStart) {
        // The stream's first load has already read on, maybe past the start
        // section: a seek while it starts means a position in that section.
        CloseCurrentFile();
        g.currentSong = g.startSong;
        g.currentSection = g.startSection;
        g.currentFile = OpenSection(g.currentSong, g.currentSection);
    }
    if (g.currentFile == 0)
        return 0;
    // Outside a start this moves within the section now being read, in decoded bytes from its
    // beginning; the origin is ignored.
    return AudioFileSeek(g.currentFile, offset, 0);
}

int MusStreamTell(int)
{
    return 0;
}

int MusStreamSize(int)
{
    return kStreamSize;
}

void DestroyStream()
{
    if (g.stream != nullptr) {
        // The event may clear g.stream while the destroy call is still running, so the call works
        // on a copy.
        SndStream* stream = g.stream;
        SndStreamDestroy(stream);  // its event (1) forgets the stream
        g.stream = nullptr;
    }
}

void MusCloseStream()
{
    // The stream goes first, so no further read can open a file once the current one is closed.
    DestroyStream();
    CloseCurrentFile();
}

int MusCreateStream()
{
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.songs == nullptr)
        return MUS_ERR_NO_TABLE;
    if (!g.enabled)
        return MUS_ERR_FAILED;
    // Any older stream goes before the new one is made, so the manager holds one at a time. Its
    // finished event also sets currentSong to -1, which is why MusStartStream sets the song after
    // this call.
    DestroyStream();
    SndStream* stream = SndStreamCreate(SND_MODE_STREAM | SND_MODE_AUTODESTROY, SND_FLAG_16BIT);
    if (stream == nullptr)
        return MUS_ERR_FAILED;
    SndStreamSetFormat(stream, 3);
    SndStreamSetBuffer(stream, kSegmentCount, kSegmentBytes);
    SndStreamSetFileFunctions(stream, MusStreamOpen, MusStreamClose, MusRead, MusStreamWrite, MusStreamSeek,
                              MusStreamTell, MusStreamSize);
    // Passing the address of g.stream lets the finished event clear the pointer when the library
    // destroys the stream by itself.
    SndStreamSetEventFunction(stream, MusEventFunction, &g.stream);
    g.stream = stream;
    return MUS_OK;
}

int MusStartStream(int song, int section, int position)
{
    g.lastPart = 0;
    const int error = MusCreateStream();
    if (error != MUS_OK)
        return error;
    g.requestedSong = song;
    // Must be set before the stream is opened: the first load calls MusRead, which reads from this
    // song and section.
    g.currentSong = song;
    g.currentSection = section;
    // MusStreamOpen ignores the name; it is a placeholder.
    if (SndStreamOpen(g.stream, "empty") != SND_OK) {
        DestroyStream();
        return MUS_ERR_FAILED;
    }
    SndStreamSetVolume(g.stream, g.volume);
    // Up only during the play call, so that MusStreamSeek takes the seeks made there as positions
    // in the start section and reopens it. Later seeks stay in the current file.
    g.seekToStart = true;
    g.startSong = song;
    g.startSection = section;
    SndStreamPlay(g.stream, position);
    g.seekToStart = false;
    return MUS_OK;
}

// The fade that ended (or the source that ran dry) starts the fade's song.
void StartFadeTarget()
{
    // The three values are passed by copy, so it does no harm that MusPlaySongAt clears fadeTarget
    // at once.
    MusPlaySongAt(g.fadeTarget, g.fadeSection, g.fadePosition);
    // If the play call fails, the old stream may still be there at its faded level.
    if (g.stream != nullptr)
        SndStreamSetVolume(g.stream, g.volume);
}

// The music ends after the section that just ended: filler from now on.
int EndMusic(char* out, int got, int bytes)
{
    // Later calls of MusRead see the silence section and deliver filler until the library reports
    // the stream dry.
    g.currentSong = g.songCount;
    g.currentSection = MUS_SECTION_SILENCE;
    std::memset(out + got, 0, static_cast<size_t>(bytes - got));
    // Answers the real bytes alone, although the rest of the buffer is zeroed.
    return got;
}

} // namespace

// ---- Start and stop -------------------------------------------------------------------

int MusInit(MusCompressionTest test)
{
    SndLockGuard lock;
    AudioFileInit(test);
    // Must be set before playing calls, which refuse to work until then.
    g.started = true;
    g.pauseCount = 0;
    g.currentSong = -1;
    MusEnable(1);
    return MUS_OK;
}

int MusShutdown()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    g.started = false;
    // Stream and file are closed before the song table and the reader's table are freed, as
    // MusRead uses both.
    MusCloseStream();
    FreeSongTable();
    AudioFileFree();
    g.currentSong = -1;
    g.fadeTarget = kNoFadePending;
    return MUS_OK;
}

int MusEnable(int on)
{
    SndLockGuard lock;
    g.enabled = on != 0;
    // Its answer is ignored, since having no stream to stop is no failure here. It takes the lock
    // again while this function holds it, as other entry points do, so the lock has to be
    // re-entrant.
    if (!g.enabled)
        MusStopNow();
    return MUS_OK;
}

int MusSetFolder(const char* folder, const char* extension)
{
    SndLockGuard lock;
    g.folder = folder != nullptr ? folder : "";
    // "music" becomes "music/"; an empty folder becomes "/".
    if (g.folder.empty() || (g.folder.back() != '/' && g.folder.back() != '\\'))
        g.folder += '/';
    // Given without its dot, which OpenSectionFile adds.
    g.extension = extension != nullptr ? extension : "";
    return MUS_OK;
}

int MusLoadSongList(const char* listName, const char* folder)
{
    SndLockGuard lock;
    const std::string base = folder != nullptr ? folder : "";
    FILE* file = OpenText(base + "/" + (listName != nullptr ? listName : ""));
    std::string paths[MUS_MAX_SONGS];
    bool refused[MUS_MAX_SONGS] = {};
    int count = 0;
    if (file != nullptr) {
        char buffer[kLineChars + 2];
        std::string line;
        while (count < MUS_MAX_SONGS && ReadListLine(file, buffer, line)) {
            char name[kLineChars + 1];
            CopyWord(line.c_str(), name, kLineChars);
            // A refused name keeps its place in the list, so the songs after it do not change
            // their numbers.
            refused[count] = !IsBareName(name);
            paths[count] = base + "/" + name;
            ++count;
        }
        CloseText(file);
    }
    // These point into paths, which must live until the table is built; the records make their own
    // copies.
    const char* pointers[MUS_MAX_SONGS];
    for (int i = 0; i < count; ++i)
        pointers[i] = refused[i] ? nullptr : paths[i].c_str();
    // Runs even when the list file was missing, which leaves an empty table in place of the old
    // one.
    MusBuildSongTable(pointers, count);
    return g.songCount;
}

int MusBuildSongTable(const char* const* paths, int count)
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    FreeSongTable();
    count = std::max(count, 0);
    // One record more than songs, zeroed, as the end marker at index songCount.
    g.songs = new MusSongRecord[static_cast<size_t>(count) + 1]();
    // The old numbers refer to the table just freed.
    g.currentSong = -1;
    g.currentSection = 0;
    g.requestedSong = 0;
    g.requestedSection = -1;
    g.requestedPosition = -1;

    // A null path is a refused name: its record stays empty and silent.
    for (int i = 0; i < count; ++i) {
        if (paths == nullptr || paths[i] == nullptr)
            continue;
        g.songs[i].path = strdup(paths[i]);
        ReadSongNames(g.songs[i]);
    }
    // Set between the two passes: the second looks up songs by name and sizes its rows by this
    // count. It also needs the section names of all songs, so the loops cannot be joined.
    g.songCount = count;
    for (int i = 0; i < count; ++i)
        ReadSongTransitions(i);
    return MUS_OK;
}

// ---- Playing -----------------------------------------------------------------------------

int MusPlaySong(int song)
{
    SndLockGuard lock;
    // Starts a new stream at the song's first section, without first checking that its file opens.
    return MusStartStream(song, 0, 0);
}

int MusPlaySongNow(int song)
{
    SndLockGuard lock;
    return MusPlaySongAt(song, 0, 0);
}

int MusPlaySongAt(int song, int section, int position)
{
    SndLockGuard lock;
    g.lastPart = 0;
    // A fade still pending must not start its own song on top of this one; it is dropped even if
    // the checks below fail.
    g.fadeTarget = kNoFadePending;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (song < 0 || song >= g.songCount)
        return MUS_ERR_FAILED;
    if (g.stream != nullptr) {
        g.currentSection = section;
        g.currentSong = song;
        g.requestedSong = song;
        g.requestedSection = -1;
        g.requestedPosition = -1;
        CloseCurrentFile();
        // Opened before the old stream is replaced, so that a missing file is reported to the
        // caller. The new stream's first load then reads from this file.
        g.currentFile = OpenSection(song, section);
        if (g.currentFile == 0)
            return MUS_ERR_FAILED;
    }
    return MusStartStream(song, section, position);
}

int MusQueueSong(int song, int section, int position)
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    // A negative song asks for song 0, one past the end for a stop; neither carries a section or
    // position.
    if (song < 0) {
        g.requestedSong = 0;
        g.requestedSection = -1;
        g.requestedPosition = -1;
    } else if (song > g.songCount) {
        g.requestedSong = g.songCount;
        g.requestedSection = -1;
        g.requestedPosition = -1;
    } else {
        g.requestedSong = song;
        g.requestedSection = section;
        g.requestedPosition = position;
    }
    // Without a stream the request starts at once; a stop request has
    // nothing to start.
    if (g.stream == nullptr && g.requestedSong < g.songCount)
        return MusPlaySong(g.requestedSong);
    return MUS_OK;
}

int MusStopAfterSection()
{
    SndLockGuard lock;
    // Index songCount is the request for no further song.
    return MusQueueSong(g.songCount, 0, 0);
}

int MusStopNow()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    // With no stream the state is left as it is, a queued request included.
    if (g.stream == nullptr)
        return MUS_ERR_NO_STREAM;
    CloseCurrentFile();
    g.fadeTarget = kNoFadePending;
    DestroyStream();
    // Set after the destroy, so the state ends the same whatever the stream's event did.
    g.currentSong = -1;
    g.currentSection = 0;
    g.requestedSong = 0;
    g.requestedSection = -1;
    g.requestedPosition = -1;
    return MUS_OK;
}

int MusFadeToSong(int song, int section, int position, int ms)
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream == nullptr)
        return MusPlaySongAt(song, section, position);
    // Stored before the fade begins, so that MusEventFunction finds it when the fade is reported
    // done and then starts the song or stops the music.
    g.fadeTarget = song < 0 ? kFadeToStop : song;
    g.fadeSection = section;
    g.fadePosition = position;
    return SndStreamFadeAndPause(g.stream, ms, 0);
}

int MusFadeIn(int ms)
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream == nullptr)
        return MUS_ERR_NO_STREAM;
    // Starts from silence and rises to the volume that was set, leaving g.volume itself unchanged.
    SndStreamSetVolume(g.stream, 0);
    const int result = SndStreamFade(g.stream, ms, g.volume);
    // Marks a fade with nothing to start afterwards: the done event just clears it.
    g.fadeTarget = kFadeInRunning;
    return result;
}

int MusSetVolume(int volume)
{
    SndLockGuard lock;
    // Kept even without a stream; MusStartStream applies it to the next one.
    g.volume = std::clamp(volume, 0, SND_MAX_VOLUME);
    if (g.stream != nullptr)
        SndStreamSetVolume(g.stream, g.volume);
    return MUS_OK;
}

int MusGetVolume()
{
    SndLockGuard lock;
    return g.volume;
}

int MusPause()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream == nullptr)
        return MUS_ERR_NO_STREAM;
    // Pauses nest: the first one halts the stream, later ones are just counted.
    if (g.pauseCount++ == 0)
        SndStreamPause(g.stream);
    return MUS_OK;
}

int MusResume()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream == nullptr)
        return MUS_ERR_NO_STREAM;
    // Two pauses need two resumes; a resume too many is ignored, so the count does not go below 0.
    if (g.pauseCount > 0 && --g.pauseCount == 0)
        SndStreamResume(g.stream);
    return MUS_OK;
}

// ---- What plays ----------------------------------------------------------------------------

int MusGetPlayingSong()
{
    SndLockGuard lock;
    CStreamPositionMap* map = g.stream != nullptr ? SndStreamGetPositionMap(g.stream) : nullptr;
    // Answers what is heard, by looking up the play cursor in the stream's map. MusGetCurrentSong
    // answers what MusRead has reached, which may be a song further on because of the buffering.
    return map != nullptr ? map->SongAt(SndStreamGetPlayCursor(g.stream)) : -1;
}

int MusGetPlayingSection()
{
    SndLockGuard lock;
    CStreamPositionMap* map = g.stream != nullptr ? SndStreamGetPositionMap(g.stream) : nullptr;
    return map != nullptr ? map->SectionAt(SndStreamGetPlayCursor(g.stream)) : -1;
}

int MusGetPlayingSectionPosition()
{
    SndLockGuard lock;
    CStreamPositionMap* map = g.stream != nullptr ? SndStreamGetPositionMap(g.stream) : nullptr;
    // Here 0 stands for no stream or no map, where the song and section calls answer -1.
    return map != nullptr ? map->SectionPositionAt(SndStreamGetPlayCursor(g.stream)) : 0;
}

int MusGetCurrentSong()
{
    SndLockGuard lock;
    return g.currentSong;
}

int MusGetCurrentSection()
{
    SndLockGuard lock;
    return g.currentSection;
}

int MusGetLastPart()
{
    SndLockGuard lock;
    return g.lastPart;
}

bool MusIsFading()
{
    SndLockGuard lock;
    // Needs a fade set by the manager as well as one running in the library.
    return g.stream != nullptr && g.started && g.fadeTarget != kNoFadePending && SndIsAnyFadeRunning();
}

int MusService()
{
    // Nothing to do here: the music moves on in MusRead and MusEventFunction.
    return MUS_OK;
}

// ---- The reader and the event function ---------------------------------------------------

int MusRead(int /*handle*/, void* buffer, int bytes)
{
    SndLockGuard lock;
    g.lastPart = 0;
    if (bytes <= 0 || buffer == nullptr)
        return 0;
    char* out = static_cast<char*>(buffer);
    // Set by EndMusic and by a jump that waits for the stream to run dry. The answer is one more
    // than asked, to mark the data as filler.
    if (g.currentSection == MUS_SECTION_SILENCE) {
        std::memset(out, 0, static_cast<size_t>(bytes));
        return bytes + 1;  // filler
    }

    if (g.currentFile == 0) {
        // No song to go on with; zero bytes tell the library that the source has ended.
        if (!HasTable(g.currentSong))
            return 0;
        if (g.currentSection != MUS_SECTION_BRIDGE) {
            g.currentFile = OpenSection(g.currentSong, g.currentSection);
            if (g.currentFile == 0) {
                // The section stays current, so the next call tries its file again and silence
                // plays until then.
                std::memset(out, 0, static_cast<size_t>(bytes));
                return bytes;
            }
        }
        // A bridging section without a file has ended already: the
        // choice below goes on to the requested song.
    }

    int got = 0;
    if (g.currentFile != 0) {
        got = std::max(AudioFileRead(g.currentFile, out, bytes), 0);
        // A section's end shows as a short read. If its length fits the request exactly, the end
        // is found on the next call with got at 0.
        if (got >= bytes)
            return bytes;
        CloseCurrentFile();
    }
    // After a bridging section the current song may be the stop index, which has no table; the
    // music ends there.
    if (!HasTable(g.currentSong))
        return got;

    // The section ended: choose the next one.
    const MusSongRecord& record = g.songs[g.currentSong];
    int nextSection = 0;
    bool jump = false;
    int bridge = 0;
    if (g.currentSection == MUS_SECTION_BRIDGE) {
        // Taken anew, as the request may have changed while the bridging section played.
        g.currentSong = g.requestedSong;
        nextSection = std::max(g.requestedSection, 0);
        jump = true;
    } else {
        const int section = g.currentSection;
        int entry = MUS_NO_ENTRY;
        // With 5 songs, section 2 and requested song 3, the entry is at 2 * 5 + 3 = 13. A stop
        // request lies outside the table and finds no entry.
        if (g.requestedSong >= 0 && g.requestedSong < g.songCount && section >= 0 && section < record.sectionCount)
            entry = record.transitions[static_cast<size_t>(section) * static_cast<size_t>(g.songCount) +
                                       static_cast<size_t>(g.requestedSong)];
        if (entry != MUS_NO_ENTRY) {
            // Also the ordinary path: when the song requested is the one playing, the entry is its
            // own next section.
            g.currentSong = g.requestedSong;
            nextSection = entry;
        } else {
            // No direct way to the requested song, so the tag decides: empty stays in this song,
            // "none" cuts over to section 0, "end" finishes, and another text names a bridging
            // section to play in between.
            const char* tag = section >= 0 && section < record.sectionCount ? record.tags[section] : "";
            if (tag[0] == '\0') {
                // No tag: stay in the song and take its own continuation.
                const int own = section >= 0 && section < record.sectionCount
                                    ? record.transitions[static_cast<size_t>(section) * static_cast<size_t>(g.songCount) +
                                                         static_cast<size_t>(g.currentSong)]
                                    : MUS_NO_ENTRY;
                if (own == MUS_NO_ENTRY)
                    return EndMusic(out, got, bytes);
                nextSection = own;
            } else if (_stricmp(tag, "none") == 0) {
                // With a stop pending there is no song to go on with.
                if (g.requestedSong >= g.songCount)
                    return EndMusic(out, got, bytes);
                g.currentSong = g.requestedSong;
                nextSection = 0;
            } else if (_stricmp(tag, "end") == 0) {
                return EndMusic(out, got, bytes);
            } else {
                // Opened before currentSong changes, because the bridging file lies in the folder
                // of the song being left.
                bridge = OpenSectionFile(g.currentSong, tag);
                g.currentSong = g.requestedSong;
                if (bridge != 0) {
                    g.currentSection = MUS_SECTION_BRIDGE;
                    g.currentFile = bridge;
                } else {
                    // No bridging file: straight on to the requested song.
                    nextSection = std::max(g.requestedSection, 0);
                    jump = true;
                }
            }
        }
    }

    if (bridge == 0) {
        g.currentSection = nextSection;
        if (jump && g.requestedPosition >= 0) {
            // The requested song restarts at its section and position once
            // the library reports the stream ran dry.
            g.currentSection = MUS_SECTION_SILENCE;
            std::memset(out + got, 0, static_cast<size_t>(bytes - got));
            return bytes;
        }
        g.currentFile = OpenSection(g.currentSong, nextSection);
        // The new section stays current, so the next call tries its file again.
        if (g.currentFile == 0) {
            std::memset(out + got, 0, static_cast<size_t>(bytes - got));
            return bytes;
        }
    }
    // Fills the rest of the buffer from the new section so the two join without a gap: of 32768
    // bytes with 20000 from the old section, up to 12768 come from the new one. One change is made
    // per call, so a very short section can leave the result below bytes.
    g.lastPart = std::max(AudioFileRead(g.currentFile, out + got, bytes - got), 0);
    return got + g.lastPart;
}

void MusEventFunction(void* user, int code)
{
    SndLockGuard lock;
    switch (code) {
    case SND_EVENT_FADE_DONE:
        // A song number starts that song, the stop value ends the music, and a finished fade-in
        // needs nothing.
        if (g.fadeTarget >= 0)
            StartFadeTarget();
        else if (g.fadeTarget == kFadeToStop)
            MusStopNow();
        break;
    case SND_EVENT_FINISHED:
        // user is the address of g.stream; clearing it keeps the manager from using a destroyed
        // stream.
        if (user != nullptr)
            *static_cast<SndStream**>(user) = nullptr;
        g.currentSong = -1;
        break;
    case SND_EVENT_RAN_DRY:
        // The old music ended before its fade did, so the fade's song starts without waiting.
        if (g.fadeTarget >= 0) {
            StartFadeTarget();
        } else if (g.requestedSong >= 0 && g.requestedSection >= 0 && g.requestedPosition >= 0) {
            // Second half of the jump that MusRead left waiting: the buffered music has played
            // out, so the stream can restart at the exact position.
            MusPlaySongAt(g.requestedSong, g.requestedSection, g.requestedPosition);
            if (g.stream != nullptr)
                SndStreamSetVolume(g.stream, g.volume);
            MusFadeIn(kRanDryFadeInMs);
            // The jump is used up; otherwise the next bridging section would repeat it.
            g.requestedSection = -1;
            g.requestedPosition = -1;
        } else {
            g.currentSong = -1;
        }
        break;
    default:
        break;
    }
    g.fadeTarget = kNoFadePending;
}

// ---- Facilities that the game does not call --------------------------------------------------

int MusRestart()
{
    SndLockGuard lock;
    // Saved first, as MusStopNow sets it to -1.
    const int song = g.currentSong;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream != nullptr)
        MusStopNow();
    // Nothing was playing, or the music had already ended.
    if (song < 0 || song >= g.songCount)
        return MUS_OK;
    return MusPlaySong(song);
}

int MusBuildSongTableFromArgs(int count, ...)
{
    SndLockGuard lock;
    // Arguments beyond the limit are not read. Each one must be a const char pointer; a null one
    // gives a silent song.
    count = std::clamp(count, 0, MUS_MAX_SONGS);
    const char* paths[MUS_MAX_SONGS];
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i)
        paths[i] = va_arg(args, const char*);
    va_end(args);
    return MusBuildSongTable(paths, count);
}

int MusLoadSongListFile(const char* path)
{
    SndLockGuard lock;
    FILE* file = OpenText(path != nullptr ? path : "");
    if (file == nullptr)
        return MusBuildSongTable(nullptr, 0);
    char buffer[kListFileLineChars + 2];
    // Unlike ReadListLine this knows no comments and does not stop at empty lines: each line
    // counts as a path.
    auto readLine = [&](std::string& line) {
        if (AudioFileGetReadLine()(buffer, kListFileLineChars + 1, file) == nullptr)
            return false;
        size_t length = std::strlen(buffer);
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            buffer[--length] = '\0';
        line.assign(buffer);
        return true;
    };
    std::string line;
    // The first line gives the number of paths; fewer lines than that simply make a shorter table.
    int count = readLine(line) ? std::clamp(std::atoi(line.c_str()), 0, MUS_MAX_SONGS) : 0;
    std::string paths[MUS_MAX_SONGS];
    const char* pointers[MUS_MAX_SONGS];
    int n = 0;
    while (n < count && readLine(line)) {
        paths[n] = line;
        // These are whole paths, so separators are allowed and just ".." is refused. A refused
        // path keeps its song number.
        pointers[n] = line.find("..") == std::string::npos ? paths[n].c_str() : nullptr;
        ++n;
    }
    CloseText(file);
    return MusBuildSongTable(pointers, n);
}

int MusNextSong()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.songCount <= 0)
        return MUS_ERR_NO_TABLE;
    if (g.stream == nullptr)
        return MusPlaySong(0);
    // Steps from the requested song, not the playing one, so repeated calls move further on.
    // MusRead acts on it when the section ends. Of 5 songs, 4 is followed by 0.
    g.requestedSong = (g.requestedSong + 1) % g.songCount;
    return MUS_OK;
}

int MusPrevSong()
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.songCount <= 0)
        return MUS_ERR_NO_TABLE;
    if (g.stream == nullptr)
        return MusPlaySong(g.songCount - 1);
    // Adding songCount - 1 steps back without going negative: of 5 songs, 0 is followed by 4.
    g.requestedSong = (g.requestedSong + g.songCount - 1) % g.songCount;
    return MUS_OK;
}

bool MusIsPaused()
{
    SndLockGuard lock;
    return g.pauseCount > 0;
}

int MusGetRequestedSong()
{
    SndLockGuard lock;
    return g.requestedSong;
}

const MusSongRecord* MusGetCurrentSongRecord()
{
    SndLockGuard lock;
    // The record belongs to the song table and is gone when the table is rebuilt or freed.
    return CurrentRecord();
}

const char* MusGetCurrentSectionName()
{
    SndLockGuard lock;
    const MusSongRecord* record = CurrentRecord();
    // Null also after the music has ended, as the extra record has no sections.
    if (record == nullptr || g.currentSection < 0 || g.currentSection >= record->sectionCount)
        return nullptr;
    return record->sectionNames[g.currentSection];
}

char** MusListSongs(int* count)
{
    SndLockGuard lock;
    if (count != nullptr)
        *count = 0;
    if (g.songCount <= 0)
        return nullptr;
    // The caller owns the array and the strings in it, and releases both with free.
    auto** names = static_cast<char**>(std::calloc(static_cast<size_t>(g.songCount), sizeof(char*)));
    if (names == nullptr)
        return nullptr;
    // Silent songs are listed too, some with an empty name, so an index in the list is the song's
    // number.
    for (int i = 0; i < g.songCount; ++i)
        names[i] = strdup(g.songs[i].name);
    if (count != nullptr)
        *count = g.songCount;
    return names;
}

char** MusListSections(int song, int* count)
{
    SndLockGuard lock;
    if (count != nullptr)
        *count = 0;
    if (song < 0 || song >= g.songCount || g.songs[song].sectionCount <= 0)
        return nullptr;
    const MusSongRecord& record = g.songs[song];
    // Owned by the caller in the same way as the list of songs.
    auto** names = static_cast<char**>(std::calloc(static_cast<size_t>(record.sectionCount), sizeof(char*)));
    if (names == nullptr)
        return nullptr;
    for (int j = 0; j < record.sectionCount; ++j)
        names[j] = strdup(record.sectionNames[j]);
    if (count != nullptr)
        *count = record.sectionCount;
    return names;
}

int MusFindSong(const char* name)
{
    SndLockGuard lock;
    return name != nullptr && g.songs != nullptr ? FindSongByName(name) : -1;
}

int MusFindSection(const char* name)
{
    SndLockGuard lock;
    // With no current song the number is -1, and the answer is -1 as well.
    return MusFindSectionOfSong(g.currentSong, name);
}

int MusFindSectionOfSong(int song, const char* name)
{
    SndLockGuard lock;
    if (name == nullptr || song < 0 || song >= g.songCount)
        return -1;
    return FindSectionByName(g.songs[song], name);
}

int MusSeek(int position)
{
    SndLockGuard lock;
    if (g.currentFile == 0)
        return MUS_ERR_FAILED;
    // Moves the file that MusRead reads from; what the stream has already buffered is not changed.
    return AudioFileSeek(g.currentFile, position, 0) < 0 ? MUS_ERR_FAILED : MUS_OK;
}

int MusWaitForFade()
{
    SndLockGuard lock;
    // Waits for a fade to a song, not for a fade to a stop or a fade-in. The servicing runs the
    // fade, and its done event clears fadeTarget.
    for (int i = 0; i < kWaitForFadeServices && g.fadeTarget >= 0; ++i)
        SndServiceAll();
    return MUS_OK;
}

int MusSetPathMapper(MusPathMapper mapper)
{
    SndLockGuard lock;
    g.mapper = mapper;
    return MUS_OK;
}

int MusSetFileCallbacks(AudioBufOpenFunction open, AudioBufReadFunction read, AudioBufReadLineFunction readLine,
                        AudioBufSeekFunction seek, AudioBufCloseFunction close)
{
    SndLockGuard lock;
    // A null argument leaves that function as it is.
    AudioFileSetFileFunctions(open, read, readLine, seek, close);
    return MUS_OK;
}

int MusCrossFade(int ms)
{
    SndLockGuard lock;
    if (!g.started)
        return MUS_ERR_NOT_STARTED;
    if (g.stream == nullptr)
        return MUS_ERR_NO_STREAM;
    // The old stream fades out on its own, no longer reporting to the manager.
    SndStream* old = g.stream;
    // Must come before the fade: a finished event from the old stream would clear g.stream, which
    // by then points to the new one.
    SndStreamSetEventFunction(old, nullptr, nullptr);
    SndStreamFadeAndStop(old, ms, 0);
    // MusCreateStream destroys the stream it finds here, which would cut the fade short.
    g.stream = nullptr;
    const int error = MusCreateStream();
    if (error != MUS_OK)
        return error;
    g.fadeTarget = kNoFadePending;
    if (SndStreamOpen(g.stream, "empty") != SND_OK) {
        DestroyStream();
        return MUS_ERR_FAILED;
    }
    // The new stream goes on from the current song and file, which this function leaves alone.
    SndStreamSetVolume(g.stream, g.volume);
    return SndStreamPlay(g.stream, 0) == SND_OK ? MUS_OK : MUS_ERR_FAILED;
}

int MusGetSongCount()
{
    SndLockGuard lock;
    return g.songCount;
}

const MusSongRecord* MusGetSongRecord(int song)
{
    SndLockGuard lock;
    // Index songCount is allowed and answers the empty extra record.
    if (g.songs == nullptr || song < 0 || song > g.songCount)
        return nullptr;
    return &g.songs[song];
}

SndStream* MusGetStream()
{
    SndLockGuard lock;
    // Becomes stale once the stream is destroyed or replaced, so it should be fetched again rather
    // than kept.
    return g.stream;
}
