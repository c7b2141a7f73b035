// The DirectPlay session and lobby interfaces the network transport is
// written against.
//
// There is no session layer behind them: DirectPlayCreate and
// DirectPlayLobbyCreateA fail and hand out nothing, so the transport takes
// its failure paths. The interfaces are abstract so that a test can plug in a
// loopback of its own (testhooks::SetDirectPlayFactory); the program never
// does.
//
// The records are in-memory structures with native pointers (they are never
// stored or sent), so on a 64-bit build DPSESSIONDESC2 is 88 bytes and DPNAME
// 24; code fills dwSize with sizeof.
#pragma once

#include "win32/WinTypes.h"

// ---- Identifiers -----------------------------------------------------------
using DPID = DWORD;
using LPDPID = DPID*;

constexpr DPID DPID_SYSMSG = 0;
// The same value as DPID_SYSMSG; the place decides the meaning. As a sender 0 marks a system
// message, as a receiver it means everyone.
constexpr DPID DPID_ALLPLAYERS = 0;
constexpr DPID DPID_SERVERPLAYER = 1;
// All bits set, so it differs from the ids 0 and 1 that have a meaning of their own above.
constexpr DPID DPID_UNKNOWN = 0xFFFFFFFFu;

// ---- Result codes ----------------------------------------------------------
constexpr HRESULT MAKE_DPHRESULT(DWORD code) { return static_cast<HRESULT>(0x88770000u | code); }

// The only success code here. Test the others with FAILED or by value, not by a single bit.
constexpr HRESULT DP_OK = 0;
// The code is put into the low 16 bits: 5 gives 0x88770005. The top bit is set, so FAILED holds
// for each code made this way.
constexpr HRESULT DPERR_ALREADYINITIALIZED = MAKE_DPHRESULT(5);
constexpr HRESULT DPERR_BUFFERTOOSMALL = MAKE_DPHRESULT(30);
// Some names are aliases of general COM codes, so such a value does not prove that the error came
// from the session layer.
constexpr HRESULT DPERR_GENERIC = E_FAIL;
constexpr HRESULT DPERR_INVALIDFLAGS = MAKE_DPHRESULT(120);
constexpr HRESULT DPERR_INVALIDOBJECT = MAKE_DPHRESULT(130);
constexpr HRESULT DPERR_INVALIDPARAM = E_INVALIDARG;
// The same value as DPERR_INVALIDPARAM, so one switch cannot have a case for both.
constexpr HRESULT DPERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DPERR_INVALIDPLAYER = MAKE_DPHRESULT(150);
constexpr HRESULT DPERR_NOCONNECTION = MAKE_DPHRESULT(170);
constexpr HRESULT DPERR_NOMEMORY = E_OUTOFMEMORY;
// Another pair with one value, this time with DPERR_NOMEMORY.
constexpr HRESULT DPERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DPERR_NOMESSAGES = MAKE_DPHRESULT(190);
constexpr HRESULT DPERR_NOSESSIONS = MAKE_DPHRESULT(220);
constexpr HRESULT DPERR_TIMEOUT = MAKE_DPHRESULT(240);
// What both creation functions answer when no factory is set; 250 is 0xFA, so the value seen in a
// debugger is 0x887700FA.
constexpr HRESULT DPERR_UNAVAILABLE = MAKE_DPHRESULT(250);
constexpr HRESULT DPERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DPERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DPERR_SESSIONLOST = MAKE_DPHRESULT(300);
constexpr HRESULT DPERR_INVALIDPASSWORD = MAKE_DPHRESULT(340);
constexpr HRESULT DPERR_CONNECTING = MAKE_DPHRESULT(350);
// Codes are written in decimal but read in hexadecimal: 1010 is 0x3F2, which gives 0x887703F2.
constexpr HRESULT DPERR_NOTLOBBIED = MAKE_DPHRESULT(1010);

// ---- Flags -----------------------------------------------------------------
// EnumConnections
constexpr DWORD DPCONNECTION_DIRECTPLAY = 0x00000001;
constexpr DWORD DPCONNECTION_DIRECTPLAYLOBBY = 0x00000002;

// EnumSessions
constexpr DWORD DPENUMSESSIONS_AVAILABLE = 0x00000001;
constexpr DWORD DPENUMSESSIONS_ALL = 0x00000002;
constexpr DWORD DPENUMSESSIONS_ASYNC = 0x00000010;
constexpr DWORD DPENUMSESSIONS_STOPASYNC = 0x00000020;
constexpr DWORD DPENUMSESSIONS_PASSWORDREQUIRED = 0x00000040;
// The bit 0x80 appears in several groups, here, in DPOPEN_RETURNSTATUS and in
// DPSESSION_NODATAMESSAGES. A flag has its meaning only in the argument or field its group is for.
constexpr DWORD DPENUMSESSIONS_RETURNSTATUS = 0x00000080;
// The enumeration callback's flag: the time-out passed, no session given.
constexpr DWORD DPESC_TIMEDOUT = 0x00000001;

// Open
constexpr DWORD DPOPEN_JOIN = 0x00000001;
constexpr DWORD DPOPEN_CREATE = 0x00000002;
constexpr DWORD DPOPEN_RETURNSTATUS = 0x00000080;

// Session description flags
constexpr DWORD DPSESSION_NEWPLAYERSDISABLED = 0x00000001;
// These bits go into dwFlags of DPSESSIONDESC2, not into the flags argument of Open.
constexpr DWORD DPSESSION_MIGRATEHOST = 0x00000004;
constexpr DWORD DPSESSION_NOMESSAGEID = 0x00000008;
constexpr DWORD DPSESSION_JOINDISABLED = 0x00000020;
constexpr DWORD DPSESSION_KEEPALIVE = 0x00000040;
constexpr DWORD DPSESSION_NODATAMESSAGES = 0x00000080;
constexpr DWORD DPSESSION_SECURESERVER = 0x00000100;
constexpr DWORD DPSESSION_PRIVATE = 0x00000200;
constexpr DWORD DPSESSION_PASSWORDREQUIRED = 0x00000400;

// Players
constexpr DWORD DPPLAYER_LOCAL = 0x00000008;
constexpr DWORD DPPLAYER_SERVERPLAYER = 0x00000100;
constexpr DWORD DPPLAYER_SPECTATOR = 0x00000200;
// The two player types are plain values, not bits: with 0 for a group they must be compared for
// equality.
constexpr DWORD DPPLAYERTYPE_GROUP = 0;
constexpr DWORD DPPLAYERTYPE_PLAYER = 1;
// Zero means no filter, so it cannot be tested with a bitwise and.
constexpr DWORD DPENUMPLAYERS_ALL = 0x00000000;
constexpr DWORD DPENUMPLAYERS_LOCAL = 0x00000008;
constexpr DWORD DPENUMPLAYERS_REMOTE = 0x00000010;

// Send and Receive
constexpr DWORD DPSEND_GUARANTEED = 0x00000001;
// Unlike DPENUMPLAYERS_ALL this is a real bit.
constexpr DWORD DPRECEIVE_ALL = 0x00000001;
constexpr DWORD DPRECEIVE_TOPLAYER = 0x00000002;
constexpr DWORD DPRECEIVE_FROMPLAYER = 0x00000004;
// With this flag the message stays in the queue, so a loop that only peeks gets the same one
// again.
constexpr DWORD DPRECEIVE_PEEK = 0x00000008;

// Lobby connection settings
constexpr DWORD DPLCONNECTION_JOINSESSION = 0x00000001;
constexpr DWORD DPLCONNECTION_CREATESESSION = 0x00000002;

// ---- System messages (sender DPID_SYSMSG; the first DWORD is the type) -----
constexpr DWORD DPSYS_CREATEPLAYERORGROUP = 0x0003;
// Message types are numbers, not flags: 0x0003 and 0x0005 share a bit, so compare the whole value.
constexpr DWORD DPSYS_DESTROYPLAYERORGROUP = 0x0005;
constexpr DWORD DPSYS_ADDPLAYERTOGROUP = 0x0007;
constexpr DWORD DPSYS_DELETEPLAYERFROMGROUP = 0x0021;
constexpr DWORD DPSYS_SESSIONLOST = 0x0031;
constexpr DWORD DPSYS_HOST = 0x0101;
constexpr DWORD DPSYS_SETPLAYERORGROUPDATA = 0x0102;
constexpr DWORD DPSYS_SETPLAYERORGROUPNAME = 0x0103;
constexpr DWORD DPSYS_SETSESSIONDESC = 0x0104;

// ---- Records ---------------------------------------------------------------
struct DPNAME {
    DWORD dwSize;
    DWORD dwFlags;
    // The record holds pointers only. Copying it does not copy the text, which must live as long
    // as the record is used.
    LPSTR lpszShortNameA;
    LPSTR lpszLongNameA;
};
using LPDPNAME = DPNAME*;
using LPCDPNAME = const DPNAME*;

struct DPSESSIONDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInstance;
    GUID guidApplication;
    DWORD dwMaxPlayers;
    DWORD dwCurrentPlayers;
    // As in DPNAME, the name and password are pointers to text kept elsewhere, so a plain
    // structure copy shares them with the original.
    LPSTR lpszSessionNameA;
    LPSTR lpszPasswordA;
    DWORD_PTR dwReserved1;
    DWORD_PTR dwReserved2;
    DWORD_PTR dwUser1;
    DWORD_PTR dwUser2;
    DWORD_PTR dwUser3;
    DWORD_PTR dwUser4;
};
using LPDPSESSIONDESC2 = DPSESSIONDESC2*;
using LPCDPSESSIONDESC2 = const DPSESSIONDESC2*;

// Ten DWORDs and no pointer, so its 40 bytes are the same on 32-bit and 64-bit builds.
struct DPCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxBufferSize;
    DWORD dwMaxQueueSize;
    DWORD dwMaxPlayers;
    // In units of 100 bits per second: 288 stands for 28800.
    DWORD dwHundredBaud;
    DWORD dwLatency;
    DWORD dwMaxLocalPlayers;
    DWORD dwHeaderLength;
    DWORD dwTimeout;
};
using LPDPCAPS = DPCAPS*;

// What a lobby hands the game it launches.
struct DPLCONNECTION {
    DWORD dwSize;
    DWORD dwFlags;
    // The description and the player's name are reached through pointers, so a copy of this record
    // alone still depends on the memory they are in.
    LPDPSESSIONDESC2 lpSessionDesc;
    LPDPNAME lpPlayerName;
    GUID guidSP;
    // Untyped bytes; their length is known only from dwAddressSize, and the two must be kept
    // together.
    LPVOID lpAddress;
    DWORD dwAddressSize;
};
using LPDPLCONNECTION = DPLCONNECTION*;

// One element of a compound address (CreateCompoundAddress).
struct DPCOMPOUNDADDRESSELEMENT {
    GUID guidDataType;
    // The length in bytes of what lpData points at. guidDataType says how to read it, so the three
    // fields must agree.
    DWORD dwDataSize;
    LPVOID lpData;
};
using LPDPCOMPOUNDADDRESSELEMENT = DPCOMPOUNDADDRESSELEMENT*;
using LPCDPCOMPOUNDADDRESSELEMENT = const DPCOMPOUNDADDRESSELEMENT*;

// The serial port record of a DPAID_ComPort element (20 bytes).
struct DPCOMPORTADDRESS {
    DWORD dwComPort;
    DWORD dwBaudRate;
    DWORD dwStopBits;
    DWORD dwParity;
    DWORD dwFlowControl;
};
// The record travels as raw bytes behind lpData, with its size given beside it. A change of field
// type or padding would alter those bytes, and this stops the build instead.
static_assert(sizeof(DPCOMPORTADDRESS) == 20);

// System messages as Receive delivers them.
struct DPMSG_GENERIC {
    // Each message record here begins with this field, so a buffer from Receive can be read as
    // DPMSG_GENERIC first and cast to the right record once the type is known.
    DWORD dwType;
};
using LPDPMSG_GENERIC = DPMSG_GENERIC*;

struct DPMSG_CREATEPLAYERORGROUP {
    DWORD dwType;
    // One of the DPPLAYERTYPE values; the same message serves players and groups, so look at this
    // before treating dpId as a player.
    DWORD dwPlayerType;
    DPID dpId;
    DWORD dwCurrentPlayers;
    LPVOID lpData;
    DWORD dwDataSize;
    // The name record is embedded, but its strings are still pointers. Copy the text if it is
    // needed after the message buffer is used again.
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
using LPDPMSG_CREATEPLAYERORGROUP = DPMSG_CREATEPLAYERORGROUP*;

struct DPMSG_DESTROYPLAYERORGROUP {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    // Up to dpId this matches the creation message; from here on the fields differ, so the two
    // records cannot stand in for each other.
    LPVOID lpLocalData;
    DWORD dwLocalDataSize;
    LPVOID lpRemoteData;
    DWORD dwRemoteDataSize;
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
using LPDPMSG_DESTROYPLAYERORGROUP = DPMSG_DESTROYPLAYERORGROUP*;

struct DPMSG_SESSIONLOST {
    DWORD dwType;
};
using LPDPMSG_SESSIONLOST = DPMSG_SESSIONLOST*;

// ---- GUIDs -----------------------------------------------------------------
// Service providers.
inline constexpr GUID DPSPGUID_IPX = {0x5A6E1D01, 0x3C2B, 0x4E10, {0x8F, 0x01, 0x56, 0x45, 0x53, 0x48, 0x50, 0x01}};
// Being inline constexpr, each GUID is one object for the whole program, however many sources
// include this header.
inline constexpr GUID DPSPGUID_TCPIP = {0x5A6E1D02, 0x3C2B, 0x4E10, {0x8F, 0x01, 0x56, 0x45, 0x53, 0x48, 0x50, 0x02}};
inline constexpr GUID DPSPGUID_SERIAL = {0x5A6E1D03, 0x3C2B, 0x4E10, {0x8F, 0x01, 0x56, 0x45, 0x53, 0x48, 0x50, 0x03}};
inline constexpr GUID DPSPGUID_MODEM = {0x5A6E1D04, 0x3C2B, 0x4E10, {0x8F, 0x01, 0x56, 0x45, 0x53, 0x48, 0x50, 0x04}};

// Address element types.
inline constexpr GUID DPAID_TotalSize = {0x5A6E1E00, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x00}};
// This and its neighbours go into guidDataType of an address element, and come back as dataType in
// the EnumAddress callback.
inline constexpr GUID DPAID_ServiceProvider = {0x5A6E1E01, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x01}};
inline constexpr GUID DPAID_INet = {0x5A6E1E02, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x02}};
inline constexpr GUID DPAID_Phone = {0x5A6E1E03, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x03}};
inline constexpr GUID DPAID_Modem = {0x5A6E1E04, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x04}};
inline constexpr GUID DPAID_ComPort = {0x5A6E1E05, 0x3C2B, 0x4E10, {0x8F, 0x02, 0x56, 0x45, 0x53, 0x48, 0x50, 0x05}};

// Interfaces.
inline constexpr GUID IID_IDirectPlay2A = {0x5A6E1F02, 0x3C2B, 0x4E10, {0x8F, 0x03, 0x56, 0x45, 0x53, 0x48, 0x50, 0x02}};
inline constexpr GUID IID_IDirectPlay3A = {0x5A6E1F03, 0x3C2B, 0x4E10, {0x8F, 0x03, 0x56, 0x45, 0x53, 0x48, 0x50, 0x03}};
inline constexpr GUID IID_IDirectPlayLobbyA = {0x5A6E1F11, 0x3C2B, 0x4E10, {0x8F, 0x03, 0x56, 0x45, 0x53, 0x48, 0x50, 0x11}};
// CreateCompoundAddress is declared only on this second lobby interface, while creation hands out
// the first, so building an address needs a query with this identifier.
inline constexpr GUID IID_IDirectPlayLobby2A = {0x5A6E1F12, 0x3C2B, 0x4E10, {0x8F, 0x03, 0x56, 0x45, 0x53, 0x48, 0x50, 0x12}};

// ---- Callbacks -------------------------------------------------------------
// Each answers TRUE to be called again with the next item.
using LPDPENUMCONNECTIONSCALLBACK = BOOL (*)(LPCGUID serviceProvider, LPVOID connection, DWORD connectionSize,
                                             LPCDPNAME name, DWORD flags, LPVOID context);
using LPDPENUMSESSIONSCALLBACK2 = BOOL (*)(LPCDPSESSIONDESC2 session, LPDWORD timeOut, DWORD flags,
                                           LPVOID context);
using LPDPENUMPLAYERSCALLBACK2 = BOOL (*)(DPID id, DWORD playerType, LPCDPNAME name, DWORD flags,
                                          LPVOID context);
using LPDPENUMADDRESSCALLBACK = BOOL (*)(REFGUID dataType, DWORD dataSize, LPCVOID data, LPVOID context);

// ---- Interfaces ------------------------------------------------------------
// The first session interface, which creation answers with; the code asks it
// for IDirectPlay3A.
struct IDirectPlay : IUnknown {
};
using LPDIRECTPLAY = IDirectPlay*;

// It derives from IUnknown and not from IDirectPlay, so the pointer that creation returns must be
// exchanged through QueryInterface; a cast would be wrong.
struct IDirectPlay2A : IUnknown {
    virtual HRESULT Close() = 0;
    virtual HRESULT CreatePlayer(LPDPID id, LPDPNAME name, HANDLE event, LPVOID data, DWORD dataSize,
                                 DWORD flags) = 0;
    virtual HRESULT DestroyPlayer(DPID id) = 0;
    virtual HRESULT EnumPlayers(LPGUID session, LPDPENUMPLAYERSCALLBACK2 callback, LPVOID context,
                                DWORD flags) = 0;
    // The callback may also be called with DPESC_TIMEDOUT, and then there is no session to read:
    // it must look at its flags before it follows the session pointer.
    virtual HRESULT EnumSessions(LPDPSESSIONDESC2 desc, DWORD timeOut, LPDPENUMSESSIONSCALLBACK2 callback,
                                 LPVOID context, DWORD flags) = 0;
    virtual HRESULT GetCaps(LPDPCAPS caps, DWORD flags) = 0;
    // The size goes in as the room available and comes back as the room needed, so a caller can
    // ask with a small buffer, meet DPERR_BUFFERTOOSMALL, allocate and ask again.
    virtual HRESULT GetSessionDesc(LPVOID data, LPDWORD dataSize) = 0;
    virtual HRESULT Open(LPDPSESSIONDESC2 desc, DWORD flags) = 0;
    // Look at the sender before the data: DPID_SYSMSG means one of the DPMSG records, another id
    // means the game's own bytes. An empty queue gives DPERR_NOMESSAGES, which is the normal end
    // of a polling loop and not a fault.
    virtual HRESULT Receive(LPDPID from, LPDPID to, DWORD flags, LPVOID data, LPDWORD dataSize) = 0;
    // Without DPSEND_GUARANTEED a message may be lost, so the game's protocol has to bear gaps.
    virtual HRESULT Send(DPID from, DPID to, DWORD flags, LPVOID data, DWORD dataSize) = 0;
    virtual HRESULT SetSessionDesc(LPDPSESSIONDESC2 desc, DWORD flags) = 0;
    virtual HRESULT GetPlayerAddress(DPID id, LPVOID address, LPDWORD addressSize) = 0;
};
using LPDIRECTPLAY2A = IDirectPlay2A*;
using LPDIRECTPLAY2 = IDirectPlay2A*;

// Adds the choice of connection to the calls of IDirectPlay2A. Such a pointer passes wherever the
// older interface is wanted, but the other direction needs QueryInterface.
struct IDirectPlay3A : IDirectPlay2A {
    virtual HRESULT EnumConnections(LPCGUID application, LPDPENUMCONNECTIONSCALLBACK callback, LPVOID context,
                                    DWORD flags) = 0;
    // Takes a connection as EnumConnections hands it to the callback. No size is passed along, so
    // the data must tell its own length.
    virtual HRESULT InitializeConnection(LPVOID connection, DWORD flags) = 0;
};
using LPDIRECTPLAY3A = IDirectPlay3A*;
using LPDIRECTPLAY3 = IDirectPlay3A*;

struct IDirectPlayLobbyA : IUnknown {
    // Hands back the older IDirectPlay2A, so a caller that works with IDirectPlay3A has to query
    // for it after connecting.
    virtual HRESULT Connect(DWORD flags, LPDIRECTPLAY2A* session, IUnknown* outer) = 0;
    // Takes an address apart and calls back for each element, the reverse of
    // CreateCompoundAddress.
    virtual HRESULT EnumAddress(LPDPENUMADDRESSCALLBACK callback, LPCVOID address, DWORD addressSize,
                                LPVOID context) = 0;
    virtual HRESULT GetConnectionSettings(DWORD applicationId, LPVOID data, LPDWORD dataSize) = 0;
    virtual HRESULT SetConnectionSettings(DWORD flags, DWORD applicationId, LPDPLCONNECTION connection) = 0;
};
using LPDIRECTPLAYLOBBYA = IDirectPlayLobbyA*;
using LPDIRECTPLAYLOBBY = IDirectPlayLobbyA*;

struct IDirectPlayLobby2A : IDirectPlayLobbyA {
    // elementCount counts records, not bytes, whereas addressSize is in bytes and carries the
    // needed size back.
    virtual HRESULT CreateCompoundAddress(LPCDPCOMPOUNDADDRESSELEMENT elements, DWORD elementCount,
                                          LPVOID address, LPDWORD addressSize) = 0;
};
using LPDIRECTPLAYLOBBY2A = IDirectPlayLobby2A*;
using LPDIRECTPLAYLOBBY2 = IDirectPlayLobby2A*;

// ---- Creation --------------------------------------------------------------
// No session layer exists: both set *object to null and answer
// DPERR_UNAVAILABLE (DPERR_INVALIDPARAMS without an out pointer), unless a
// test's factory is plugged in.
HRESULT DirectPlayCreate(LPGUID serviceProvider, LPDIRECTPLAY* object, IUnknown* outer);
// Only the out pointer is looked at; the other arguments are ignored. A plugged-in factory gets
// *object already set to null, and its result is returned unchanged.
HRESULT DirectPlayLobbyCreateA(LPGUID serviceProvider, LPDIRECTPLAYLOBBYA* object, IUnknown* outer, LPVOID data,
                               DWORD dataSize);
