// The game's application object: the engine frame adapted to the game. It
// owns the talk tables, the progress display, the message layer and queue,
// the cursor, every screen and the game-state object, builds them in a fixed
// order (Init) and tears them down in a fixed order (destructor). It also
// keeps the program's settings (ReadOptions/WriteOptions and the soft-blit
// setters) and holds the game layer's screen base CGameScreen and the
// progress display CProgressDisplay.
#pragma once

#include "Dravek.h"
#include "DkDataTypes.h"
#include "DkEngineScreen.h"
#include "DkTlkTbl.h"
#include "DkUI.h"
#include "CGameMessageLayer.h"
#include "CMessageQueue.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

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

// The game layer's screen base. It keeps the 46 operations of the engine
// screen in their order and adds its own behind them; the first of them
// (GetUIManager) exists so far. Used like CEngineScreen: input and update on
// the timer thread, Render on the main thread.
class CGameScreen : public CEngineScreen {
public:
    CGameScreen();
    ~CGameScreen() override;

    // Switches from the current screen to the target through the frame's
    // SelectEngine.
    void SelectScreen(CEngineScreen* pTarget) override;

    // The screen's interface manager.
    virtual CUIManager* GetUIManager();

    CUIManager m_cUIManager;
    int32_t m_nSelectedCharacter;        // party index, -1 none
    int32_t m_nSecondSelectedCharacter;  // party index, -1 none
};

// The load and save progress display; a member of the application object.
// Used on the main thread only (the draw step).
class CProgressDisplay {
public:
    CProgressDisplay();
    ~CProgressDisplay();
    CProgressDisplay(const CProgressDisplay&) = delete;
    CProgressDisplay& operator=(const CProgressDisplay&) = delete;

    // Draws the progress panels with the eleven arguments of the frame's
    // progress slot; the panels come with the interface framework, so this
    // only counts the calls and clears the redraw flag.
    void Draw(BYTE bShow, DWORD nFirst, DWORD nProgress, DWORD nTotal, BYTE bFirstByte, DWORD nSecond,
              BYTE bSecondByte, DWORD nThird, BYTE bWaiting, BYTE bMiddleByte, DWORD nLast);

    BOOL m_bRedraw;
    int32_t m_nDrawCount;
};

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

    // Empties the music-position table.
    void ClearMusicPositions();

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

    CTalkTable m_cTlkTable;
    CProgressDisplay m_cProgressDisplay;
    CGameMessageLayer m_cMessageLayer;
    CMessageQueue m_cMessageQueue;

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
    BYTE m_bStartFlag;                   // one-shot, read and cleared by the start screens
    CMusicPosition* m_pMusicPositions;   // kMusicPositions entries, owned

private:
    void OpenTalkTables();
    void StoreSoftBlitSwitch(BYTE& bSwitch, BOOL bValue, BOOL bReInitialize);
    // Whether the key table holds a resource of that name with the movie type.
    BOOL IsMovieInKeyTable(const CString& sName);
};

// The one application object, typed as the game's class; set at the end of
// its construction (the frame's pointer is set at the same time).
extern CKelvorDravek* g_pKelvorDravek;
