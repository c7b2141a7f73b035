// app/: the application object, program entry, game resource types, 2DA, IDS
// and INI tables and utilities.
//
// The game's application object: the engine frame adapted to the game. It
// owns the talk tables, the progress display, the message layer and queue,
// the cursor, every screen and the game-state object, builds them in a fixed
// order (Init) and tears them down in a fixed order (destructor). It also
// keeps the program's settings (ReadOptions/WriteOptions and the soft-blit
// setters) and holds the game layer's screen base CGameScreen and the
// progress display CProgressDisplay.
//
// The application services (CKelvorDravek.cpp): the music-position table,
// the sound set-up the mixer asks for, the talk-table texts of the frame's
// messages, the progress and disc-prompt slots, the network hooks and the
// chat reset. Threads: the music-position table is used by the area code on
// the timer thread and cleared there or at start-up (no lock; one thread at a
// time); the sound slots run on the main thread while the mixer starts; the
// progress slots on the thread that loads or saves and in the draw step; the
// network hooks on the network thread.
#pragma once

#include "frame/Dravek.h"
#include "resource/DkDataTypes.h"
#include "frame/DkEngineScreen.h"
#include "resource/DkTlkTbl.h"
#include "ui/CProgressDisplay.h"
#include "ui/DkUI.h"
#include "message/CGameMessageLayer.h"
#include "screen/CGameScreen.h"
#include "message/CMessage.h"
#include "ui/cswitchcdstatus.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CVtxCursor;
class CVtxGame;
class CMasterEngineScreen;
class CKelvorProjector;
class CVtxScreenCharacter;
class CVtxScreenCreateChar;
class CVtxScreenInventory;
class CVtxScreenJournal;
class CVtxScreenLoad;
class CVtxScreenMap;
class CVtxScreenOptions;
class CVtxScreenPriestSpell;
class CVtxScreenSave;
class CVtxScreenStart;
class CVtxScreenWizSpell;
class CZvVtxScreenWorld;
class CVtxScreenStore;
class CVtxScreenMultiPlayer;
class CVtxScreenConnection;
class CVtxScreenWorldMap;
class CVtxScreenChapter;
class CVtxScreenMovies;
class CVtxScreenKeyMaps;

// One entry of the table that remembers where an area's music stopped.
struct CMusicPosition {
    char m_areaName[8];   // resource name; "XXXXXXXX" marks an empty entry
    int32_t m_nSong;      // -1 in an empty entry
    int32_t m_nSection;
    int32_t m_nPosition;
};

class CKelvorDravek : public CDravek {
public:
    static constexpr int kMusicPositions = 64;
    static constexpr DWORD kDefaultCloseQueryStyle = 0x24;   // yes/no, question icon
    static constexpr DWORD kDefaultCloseQueryStrRef = 31575;
    // The program's network application identifier: the start screen's
    // lobby step and the connection screen store it into the transport.
    static constexpr GUID kApplicationGuid = {
        0x5E1C0A7Du, 0x3B2F, 0x4C61, {0x9A, 0x17, 0x42, 0xD8, 0x6E, 0x05, 0xB3, 0x9C}};

    CKelvorDravek();
    ~CKelvorDravek() override;

    // Builds what needs the members in place: the music-position table, the
    // override folder, aliases and key table, cursor, screens and game state,
    // the path-search thread, the screen list and the talk tables. Failures
    // are assertion failures.
    void Init(HINSTANCE hInstance);

    // Settings (".\Vesharn.ini", [Program Options]).
    void WriteOptions();
    void SetSoftBlt(BOOL bValue, BOOL bReInitialize);
    void SetSoftBltFast(BOOL bValue, BOOL bReInitialize);
    void SetSoftMirrorBlt(BOOL bValue, BOOL bReInitialize);
    void SetSoftSrcKeyBlt(BOOL bValue, BOOL bReInitialize);
    void SetSoftSrcKeyBltFast(BOOL bValue, BOOL bReInitialize);
    // A new list (the caller owns it) of the movies [Movies] marks as played
    // that the key table holds as movies.
    CStringList* GetPlayedMovies();
    // Marks a movie (its resource name) as played.
    void MarkMoviePlayed(const CResourceName& cMovie);

    // ---- Music positions (the area code; ignored before Init allocates the
    // table) ----
    // Remembers where song nSong stopped in area cArea, when the mixer plays
    // that song now in a valid section. Entry 0 is the newest.
    void SaveMusicPosition(const CResourceName& cArea, int32_t nSong);
    // The table's part of SaveMusicPosition, given the mixer's section and
    // position: the song's old entry (or the oldest) makes room and entry 0
    // takes the new one. Nothing for an empty-area name or a song <= 0.
    void StoreMusicPosition(const CResourceName& cArea, int32_t nSong, int32_t nSection, int32_t nPosition);
    // The section and position remembered for the song (the area name plays
    // no part): 1 when found, else 0 with section 0 and position -1.
    BOOL GetMusicPosition(const CResourceName& cArea, int32_t nSong, int32_t& nSection, int32_t& nPosition);
    // Removes the first entry of exactly that area name and song: 1 when one
    // was removed, else 0.
    BOOL RemoveMusicPosition(const CResourceName& cArea, int32_t nSong);
    // Empties the music-position table.
    void ClearMusicPositions();

    // ---- Accessors and network ----
    CGameMessageLayer* GetMessageLayer() { return &m_cMessageLayer; }
    // Empties the message layer's chat lines and resets the chat state of
    // the world, multiplayer and world-map screens.
    void ResetChat();
    // Copies of the texts a game lobby supplied (empty without a lobby).
    CString GetLobbyAddress() const { return m_lobbyAddress; }
    CString GetLobbyPlayerName() const { return m_lobbyPlayerName; }
    CString GetLobbySessionName() const { return m_lobbySessionName; }

    // Slots of the frame that the game overrides.
    void RenderFrame() override;
    void NetworkThreadMain() override;
    void ResourceThreadMain() override;
    // Slots 4, 7 and 8: the game's rows of the resource type table; any other
    // type or extension is the engine's.
    CResource* CreateResourceObject(USHORT nType) override;
    USHORT GetResourceType(const CString& sExtension) override;
    void GetResourceExtension(USHORT nType, CString& sExtension) override;
    void UpdateTick(UINT uTimerID = 0, UINT uMsg = 0, DWORD_PTR dwUser = 0, DWORD_PTR dw1 = 0,
                    DWORD_PTR dw2 = 0) override;
    void ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage) override;
    CString GetIniFileName() override;
    CString GetKeyFileName() override;
    CString GetLogFileName() override;
    CString GetErrorFileName() override;
    void WriteBitsPerPixel(int nBitsPerPixel) override;
    void ReadOptions() override;
    UINT GetCloseQueryStyle() override;
    CString GetReservedText() override;

    // 5, 6, 11, 42: names and the text option.
    CString GetIconResourceName() override;
    CString GetShortProductName() override;
    int GetTextOption() override;
    CString GetListingGameName() override;
    // 13 to 17: progress display and disc prompt.
    void DrawProgress(BYTE bShow, DWORD dwValue1, DWORD dwProgress, DWORD dwTotal, BYTE bByte1, DWORD dwValue2,
                      BYTE bByte2, DWORD dwValue3, BYTE bWaiting, BYTE bByte3, DWORD dwValue4) override;
    void SetProgressRedraw(BOOL bRedraw) override;
    void SendProgress() override;
    void DrawDiscPrompt(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE bFlag1, BYTE bFlag2,
                        int nDriveReady) override;
    void SetDiscPromptRedraw(BOOL bRedraw) override;
    // 18 to 25: network hooks.
    void OnPlayersReset(CString& sText1, CString& sText2, CString& sText3) override;
    void OnSessionLeft() override;
    void OnSessionClosing() override;
    void OnPlayerJoined(DWORD dwPlayerId, const CString& sName) override;
    void OnPlayerStateChanged(DWORD dwPlayerId) override;
    void OnMultiplayerLeave(DWORD dwPlayerId) override;
    BOOL OnNetworkMessage(const BYTE* pData, DWORD dwSize) override;
    bool ReservedNetworkQuery() override;
    // 36, 37, 39: sound channels (21), the movie volume in hundredths of a
    // decibel, the game's volumes to the mixer.
    int GetSoundChannelCount() override;
    LONG GetMovieVolume() override;
    void ApplyVolumeSettings() override;
    // 41, 44 to 48: the talk-table texts of the frame's messages.
    CString GetCloseQueryText() override;
    void GetDiscPromptTexts(CString& sText1, CString& sText2, CString& sText3) override;
    CString GetVideoModeErrorText() override;
    CString GetDepthQueryText() override;
    CString GetDepthWarningText() override;
    CString GetExclusiveModeText() override;
    // 49: music folder, song list, channel modes and volumes.
    void InitializeSoundSettings() override;
    // 50 to 53: reverb queries, from the game state's rule tables.
    int ChannelUsesReverb(int nChannel) override;
    float GetChannelReverbMix(int nChannel, int nEnvironment) override;
    int GetReverbEnvironment() override;
    int GetReverbPreset(CReverbPreset* pPreset, int nIndex) override;
    // [Game Options] "Environmental Audio" of the game; false without a
    // game-state object.
    BOOL IsReverbEnabled() override;

    CTalkTable m_cTlkTable;
    CProgressDisplay m_cProgressDisplay;
    CGameMessageLayer m_cMessageLayer;
    CMessageQueue m_cMessageQueue;
    CSwitchCDStatus m_cSwitchCDStatus;

    // Owning pointers, null after construction.
    CVtxCursor* m_pVtxCursor;
    CVtxGame* m_pVtxGame;
    CMasterEngineScreen* m_pMasterEngineScreen;
    CKelvorProjector* m_pKelvorProjector;
    CGameScreen* m_pUnusedScreen;        // never filled
    CVtxScreenCharacter* m_pScreenCharacter;
    CVtxScreenCreateChar* m_pScreenCreateChar;
    CVtxScreenInventory* m_pScreenInventory;
    CVtxScreenJournal* m_pScreenJournal;
    CVtxScreenLoad* m_pScreenLoad;
    CVtxScreenMap* m_pScreenMap;
    CVtxScreenOptions* m_pScreenOptions;
    CVtxScreenPriestSpell* m_pScreenPriestSpell;
    CVtxScreenSave* m_pScreenSave;
    CVtxScreenStart* m_pScreenStart;
    CVtxScreenWizSpell* m_pScreenWizSpell;
    CZvVtxScreenWorld* m_pScreenWorld;
    CVtxScreenStore* m_pScreenStore;
    CVtxScreenMultiPlayer* m_pScreenMultiPlayer;
    CVtxScreenConnection* m_pScreenConnection;
    CVtxScreenWorldMap* m_pScreenWorldMap;
    CVtxScreenChapter* m_pScreenChapter;
    CVtxScreenMovies* m_pScreenMovies;
    CVtxScreenKeyMaps* m_pScreenKeyMaps;

    DWORD m_dwCloseQueryStyle;
    DWORD m_strrefCloseQuery;
    // The lobby-check flag: 1 from construction until the start screen's
    // first activation or the connection screen has handled a lobby launch.
    BYTE m_bStartFlag;
    // The host-request and join-request words of a launch; 0 from
    // construction, set by nothing yet.
    DWORD m_hostRequest;
    DWORD m_joinRequest;
    // Set by the start screen when the lobby connection succeeded.
    BYTE m_lobbyConnected;
    // Set while the world screen is current with a game in progress.
    BYTE m_inGame = 0;
    // The session address, player name and session name a lobby supplied.
    CString m_lobbyAddress;
    CString m_lobbyPlayerName;
    CString m_lobbySessionName;
    CMusicPosition* m_pMusicPositions;   // kMusicPositions entries, owned

private:
    void OpenTalkTables();
    void StoreSoftBlitSwitch(BYTE& bSwitch, BOOL bValue, BOOL bReInitialize);
    // Whether the key table holds a resource of that name with the movie type.
    BOOL IsMovieInKeyTable(const CString& sName);
    // The text of a string reference of the talk tables (empty when none).
    CString FetchText(DWORD strRef);
};

// The one application object, typed as the game's class; set at the end of
// its construction (the frame's pointer is set at the same time).
extern CKelvorDravek* g_pKelvorDravek;

// The application, for code that only runs while it exists: a missing
// application is a failed assertion.
CKelvorDravek& App();
