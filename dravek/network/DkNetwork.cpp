// The network transport's connection and session: service providers, modems
// and serial settings, the session-layer address, the lobby launch, listing,
// hosting, joining, describing and closing sessions.
#include "network/DkNetwork.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// This doubles as "no session chosen" in joinGuid and as the provider passed to CreateDirectPlay.
// A null provider makes an object that is bound to no service until InitializeConnection gives it
// an address.
const GUID kZeroGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Longest name, address or number handed to the session layer.
constexpr int kMaxText = 199;

// A text cut to kMaxText characters, with its terminator.
std::string SessionText(const CString& sText)
{
    // The result is the caller's own copy, so its writable data() can go into the session layer's
    // structures. It must outlive the call that reads it. A text of 250 characters comes back with
    // 199, and one of 199 is unchanged.
    std::string text(static_cast<LPCSTR>(sText));
    if (text.size() > static_cast<size_t>(kMaxText))
        text.resize(kMaxText);
    return text;
}

int ProviderKindOfGuid(const GUID& guid)
{
    if (guid == DPSPGUID_IPX)
        return CNetwork::PROVIDER_IPX;
    if (guid == DPSPGUID_SERIAL)
        return CNetwork::PROVIDER_SERIAL;
    if (guid == DPSPGUID_MODEM)
        return CNetwork::PROVIDER_MODEM;
    if (guid == DPSPGUID_TCPIP)
        return CNetwork::PROVIDER_TCPIP;
    // 0 is not one of the kind bits. EnumConnectionsCallback takes it as a provider to leave out,
    // and GetServiceProviderType as a failure.
    return 0;
}

LPCSTR ProviderNameOfKind(int nKind)
{
    switch (nKind) {
    case CNetwork::PROVIDER_IPX:
        return "IPX";
    case CNetwork::PROVIDER_SERIAL:
        return "Serial";
    case CNetwork::PROVIDER_MODEM:
        return "Modem";
    // The default also catches values that are no kind at all. The caller,
    // EnumConnectionsCallback, has already dropped kind 0, so only TCP/IP gets here.
    default:
        return "TCP/IP";
    }
}

// Opens a registry key below another for reading; null when it fails.
HKEY OpenKey(HKEY parent, LPCSTR name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CNetwork::CNetwork()
    : m_pSession(nullptr), lobby(nullptr), applicationGuid(kZeroGuid), lobbyCheckEnabled(0), lobbyLaunchTried(0),
      providersListed(0), providerSelected(0), selectedProvider(-1), providerCount(0), connectionReady(0),
      modemsListed(0), modemSelected(0), selectedModem(-1), modemCount(0), comPort(1), baudRate(57600),
      stopBits(0), parity(0), flowControl(4), addressValid(0), address(nullptr), addressSize(0),
      sessionsListed(0), sessionSelected(0), selectedSession(-1), sessionCount(0), joinGuid(kZeroGuid),
      sessionNameSet(0), usePassword(0), acceptingPlayers(1), sessionDesc{}, fetchedDesc(nullptr),
      fetchedDescSize(0), m_sessionActive(FALSE), m_isHost(FALSE), maxPlayers(MAX_PLAYERS), sessionFlags(0),
      lobbyLaunchAllowed(0), sessionOptionsSet(0), wantLocalPlayer(0), localPlayerCreated(0), localPlayerId(0),
      playerCount(0), localSlot(-1), hostSlot(-1), m_hostPlayerId(0xFFFFFFFFu), m_pFrame(nullptr)
{
    // The null pointers matter: ClearProviderList and EnumConnectionsCallback run delete[] on an
    // entry before they first fill it.
    for (int i = 0; i < MAX_SERVICE_PROVIDERS; ++i) {
        providerConnection[i] = nullptr;
        providerConnectionSize[i] = 0;
        providerGuid[i] = kZeroGuid;
    }
    for (int i = 0; i < MAX_SESSIONS; ++i) {
        sessionGuid[i] = kZeroGuid;
        sessionNeedsPassword[i] = 0;
    }
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        playerId[i] = 0;
        playerVisible[i] = 0;
        playerSeen[i] = 0;
        kickedId[i] = 0;
    }
    // The locks exist before a window gets its pointer back to this transport, so whatever a
    // window reaches through it finds them ready.
    InitializeCriticalSection(&queueLock);
    InitializeCriticalSection(&sessionLock);
    InitializeCriticalSection(&playerLock);
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        window[i].m_pNetwork = this;
        window[i].Init(i);
    }
    noticeWindow.m_pNetwork = this;
    noticeWindow.Init(-1);
}

CNetwork::~CNetwork()
{
    // The hurried form skips OnSessionLeft and the one-second wait. CloseSession still calls
    // OnSessionClosing on the frame, so a frame that was set must be alive here or have been
    // replaced with null by SetFrame.
    if (m_sessionActive.load())
        LeaveSession(TRUE);
    ClearProviderList();
    delete[] address;
    address = nullptr;
    delete[] fetchedDesc;
    fetchedDesc = nullptr;
    ReleaseSessionObjects();
    noticeWindow.Clear();
    for (CNetworkWindow& w : window)
        w.Clear();
    // The locks go last because leaving the session and releasing the objects above still enter
    // them.
    DeleteCriticalSection(&playerLock);
    DeleteCriticalSection(&sessionLock);
    DeleteCriticalSection(&queueLock);
}

void CNetwork::ReleaseSessionObjects()
{
    // LaunchFromLobby calls this while it already holds the session lock. That works because a
    // critical section can be entered again by the thread that owns it; each hold leaves it once.
    CNetworkLockHold hold(&sessionLock);
    if (m_pSession != nullptr) {
        m_pSession->Release();
        m_pSession = nullptr;
    }
    if (lobby != nullptr) {
        lobby->Release();
        lobby = nullptr;
    }
}

// The platform's creation, asked for the third session interface. The
// program's platform has no session layer, so this fails there.
BOOL CNetwork::CreateDirectPlay(const GUID& provider, IDirectPlay3A** ppObject)
{
    // The target is set to null before anything is created, so an object the caller still keeps
    // there must be released first or its reference is lost. On FALSE the target, if there is one,
    // is null.
    if (ppObject == nullptr)
        return FALSE;
    *ppObject = nullptr;
    GUID guid = provider;
    IDirectPlay* pFirst = nullptr;
    if (FAILED(DirectPlayCreate(&guid, &pFirst, nullptr)) || pFirst == nullptr)
        return FALSE;
    void* pThird = nullptr;
    HRESULT hr = pFirst->QueryInterface(IID_IDirectPlay3A, &pThird);
    // QueryInterface gave the third interface a reference of its own, so the first is released
    // whether or not the query succeeded. The caller ends up owning exactly one reference.
    pFirst->Release();
    if (FAILED(hr) || pThird == nullptr)
        return FALSE;
    *ppObject = static_cast<IDirectPlay3A*>(pThird);
    return TRUE;
}

// This works like CreateDirectPlay: the first interface serves just to ask for the second, and the
// caller owns the result. Callers that pass the member `lobby` hold the session lock and have made
// sure it is null.
BOOL CNetwork::CreateLobby(IDirectPlayLobby2A** ppObject)
{
    if (ppObject == nullptr)
        return FALSE;
    *ppObject = nullptr;
    IDirectPlayLobbyA* pFirst = nullptr;
    if (FAILED(DirectPlayLobbyCreateA(nullptr, &pFirst, nullptr, nullptr, 0)) || pFirst == nullptr)
        return FALSE;
    void* pSecond = nullptr;
    HRESULT hr = pFirst->QueryInterface(IID_IDirectPlayLobby2A, &pSecond);
    pFirst->Release();
    if (FAILED(hr) || pSecond == nullptr)
        return FALSE;
    *ppObject = static_cast<IDirectPlayLobby2A*>(pSecond);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Service providers and the connection

void CNetwork::ClearProviderList()
{
    // This frees the connection buffers alone. Names, GUIDs, providerCount and the selection stay
    // as they are.
    for (int i = 0; i < MAX_SERVICE_PROVIDERS; ++i) {
        delete[] providerConnection[i];
        providerConnection[i] = nullptr;
        providerConnectionSize[i] = 0;
    }
}

BOOL CNetwork::EnumerateServiceProviders()
{
    // The old session object is replaced by an unbound one, the callback fills the provider table,
    // and the modems are listed if a modem provider turned up. EnumerateModems may release the new
    // session object again, so m_pSession can be null even after TRUE; SelectServiceProvider
    // creates another when it needs one. TRUE does not mean that a provider was found.
    std::vector<int> modemEntries;
    {
        CNetworkLockHold hold(&sessionLock);
        if (m_pSession != nullptr) {
            m_pSession->Release();
            m_pSession = nullptr;
        }
        // A failure here leaves the earlier provider table and selection untouched, but the old
        // session object is already gone.
        if (!CreateDirectPlay(kZeroGuid, &m_pSession))
            return FALSE;
        if (lobby != nullptr) {
            lobby->Release();
            lobby = nullptr;
        }
        // The result can be ignored because BuildAddress tries again when `lobby` is still null.
        CreateLobby(&lobby);
        providersListed = 1;
        providerSelected = 0;
        selectedProvider = -1;
        providerCount = 0;
        // The callback runs on this thread before the call returns, so providerCount is final for
        // the loop below.
        m_pSession->EnumConnections(&applicationGuid, EnumConnectionsCallback, this, DPCONNECTION_DIRECTPLAY);
        for (int i = 0; i < providerCount; ++i)
            if (providerGuid[i] == DPSPGUID_MODEM)
                modemEntries.push_back(i);
    }
    // Listing the modems needs the session lock itself.
    for (size_t i = 0; i < modemEntries.size(); ++i)
        EnumerateModems();
    return TRUE;
}

BOOL CNetwork::EnumConnectionsCallback(LPCGUID provider, LPVOID connection, DWORD connectionSize, LPCDPNAME,
                                       DWORD, LPVOID context)
{
    auto* pThis = static_cast<CNetwork*>(context);
    // TRUE means "go on with the next provider". Entries past the fourth and providers of unknown
    // kind are passed over without ending the enumeration.
    if (provider == nullptr || pThis->providerCount >= MAX_SERVICE_PROVIDERS)
        return TRUE;
    const int nKind = ProviderKindOfGuid(*provider);
    if (nKind == 0)
        return TRUE;
    const int n = pThis->providerCount;
    // A new enumeration sets providerCount back to 0 without freeing the buffers, so the one left
    // in this entry by the previous listing is freed here.
    delete[] pThis->providerConnection[n];
    pThis->providerConnection[n] = nullptr;
    pThis->providerConnectionSize[n] = 0;
    if (connection != nullptr && connectionSize > 0) {
        // The layer's connection data is valid just during the callback, hence the copy. If memory
        // runs out the provider is still listed, with a null connection of size 0.
        pThis->providerConnection[n] = new (std::nothrow) BYTE[connectionSize];
        if (pThis->providerConnection[n] != nullptr) {
            std::memcpy(pThis->providerConnection[n], connection, connectionSize);
            pThis->providerConnectionSize[n] = connectionSize;
        }
    }
    pThis->providerName[n] = ProviderNameOfKind(nKind);
    pThis->providerGuid[n] = *provider;
    // The count goes up last, once the entry is completely filled.
    pThis->providerCount = n + 1;
    return TRUE;
}

BOOL CNetwork::GetServiceProviderType(int nIndex, int& nKind)
{
    nKind = 0;
    if (!providersListed || nIndex < 0 || nIndex >= providerCount)
        return FALSE;
    nKind = ProviderKindOfGuid(providerGuid[nIndex]);
    return nKind != 0;
}

// This records the choice and nothing more. The connection is opened by SelectServiceProvider,
// which reads the index through BuildAddress.
BOOL CNetwork::SetServiceProviderIndex(int nIndex)
{
    if (!providersListed || nIndex < 0 || nIndex >= providerCount)
        return FALSE;
    selectedProvider = nIndex;
    providerSelected = 1;
    return TRUE;
}

void CNetwork::UnselectServiceProvider()
{
    providerSelected = 0;
    selectedProvider = -1;
}

int CNetwork::GetSelectedProviderKind()
{
    int nKind = 0;
    // nKind stays 0 when nothing is selected, and also when the list is no longer valid, as after
    // a lobby launch.
    if (providerSelected)
        GetServiceProviderType(selectedProvider, nKind);
    return nKind;
}

BOOL CNetwork::SelectServiceProvider(BOOL bHosting)
{
    // Call SetServiceProviderIndex first, since BuildAddress fails without a selected provider.
    // The flag drops at once, so a failed attempt also withdraws an earlier connection and
    // HostSession refuses until a later call succeeds.
    connectionReady = 0;
    if (!BuildAddress(bHosting))
        return FALSE;
    HRESULT hr = DPERR_GENERIC;
    {
        CNetworkLockHold hold(&sessionLock);
        // An existing session object is used again, otherwise a new one is made. If neither is
        // possible, hr keeps its generic error and the call fails below.
        if (m_pSession != nullptr || CreateDirectPlay(kZeroGuid, &m_pSession))
            hr = m_pSession->InitializeConnection(address, 0);
    }
    // The address is needed for this one call, so it is freed on success and failure alike.
    delete[] address;
    address = nullptr;
    addressSize = 0;
    addressValid = 0;
    if (hr != DP_OK)
        return FALSE;
    connectionReady = 1;
    return TRUE;
}

void CNetwork::ReleaseDirectPlay()
{
    CNetworkLockHold hold(&sessionLock);
    if (m_pSession != nullptr) {
        m_pSession->Release();
        m_pSession = nullptr;
    }
    // Without the object there is no connection, so SelectServiceProvider has to run again before
    // hosting.
    connectionReady = 0;
}

// The compound address of the chosen provider: the provider, then what its
// kind needs (the host's address, the modem and number, or the port record).
BOOL CNetwork::BuildAddress(BOOL bHosting)
{
    // The old address is dropped before any check, so after FALSE there is no address left from an
    // earlier provider.
    delete[] address;
    address = nullptr;
    addressSize = 0;
    addressValid = 0;
    if (!providerSelected || selectedProvider < 0 || selectedProvider >= providerCount)
        return FALSE;

    // The elements hold bare pointers to this GUID and to the strings and port record below. All
    // of them must stay in this scope, unchanged, until the second CreateCompoundAddress call has
    // returned.
    const GUID provider = providerGuid[selectedProvider];
    std::vector<DPCOMPOUNDADDRESSELEMENT> elements;
    elements.push_back({DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(&provider)});

    std::string inet, modem, phone;
    DPCOMPORTADDRESS port = {comPort, baudRate, stopBits, parity, flowControl};
    const int nKind = ProviderKindOfGuid(provider);
    if (nKind == PROVIDER_TCPIP) {
        // The member stays empty; a host with no address typed listens locally.
        inet = (ipAddress.IsEmpty() && bHosting) ? std::string("127.0.0.1") : SessionText(ipAddress);
        elements.push_back({DPAID_INet, static_cast<DWORD>(inet.size() + 1), inet.data()});
    } else if (nKind == PROVIDER_MODEM) {
        // The modem is optional. EnumerateModems clears the modem choice before it builds its
        // address, so that address names no particular modem.
        if (modemSelected && selectedModem >= 0 && selectedModem < modemCount) {
            modem = SessionText(modemName[selectedModem]);
            elements.push_back({DPAID_Modem, static_cast<DWORD>(modem.size() + 1), modem.data()});
        }
        // Only the joining side dials, so a host's address carries no number even when one is
        // stored.
        if (!phoneNumber.IsEmpty() && !bHosting) {
            phone = SessionText(phoneNumber);
            elements.push_back({DPAID_Phone, static_cast<DWORD>(phone.size() + 1), phone.data()});
        }
    } else if (nKind == PROVIDER_SERIAL) {
        elements.push_back({DPAID_ComPort, sizeof(port), &port});
    }

    CNetworkLockHold hold(&sessionLock);
    if (lobby == nullptr && !CreateLobby(&lobby))
        return FALSE;
    // The first call, with no buffer, is meant to fail with DPERR_BUFFERTOOSMALL and report the
    // size needed. Any other answer, even success, leaves nothing to allocate and counts as
    // failure.
    DWORD dwSize = 0;
    HRESULT hr = lobby->CreateCompoundAddress(elements.data(), static_cast<DWORD>(elements.size()), nullptr,
                                              &dwSize);
    if (hr != DPERR_BUFFERTOOSMALL || dwSize == 0)
        return FALSE;
    BYTE* pAddress = new (std::nothrow) BYTE[dwSize];
    if (pAddress == nullptr)
        return FALSE;
    hr = lobby->CreateCompoundAddress(elements.data(), static_cast<DWORD>(elements.size()), pAddress, &dwSize);
    if (hr != DP_OK) {
        delete[] pAddress;
        return FALSE;
    }
    // The members are set only after the second call has filled the buffer, so addressValid,
    // address and addressSize always change together here.
    address = pAddress;
    addressSize = dwSize;
    addressValid = 1;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Modems and serial settings

BOOL CNetwork::ModemsInstalled()
{
    // Each opened key is remembered so that every way out can close them all, the deepest first.
    // HKEY_LOCAL_MACHINE is predefined rather than opened here, so it is not put in the list.
    std::vector<HKEY> opened;
    auto closeAll = [&opened]() {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            RegCloseKey(*it);
    };
    HKEY key = HKEY_LOCAL_MACHINE;
    for (LPCSTR name : {"System", "CurrentControlSet", "Services"}) {
        key = OpenKey(key, name);
        if (key == nullptr) {
            closeAll();
            return FALSE;
        }
        opened.push_back(key);
    }
    // Without an application object the other platform's path is taken.
    const BOOL bNt = g_pDravek != nullptr && g_pDravek->m_platformId == 2;
    BOOL bFound = TRUE;
    // Named arrays: a choice between two initializer-list temporaries would
    // leave the loop reading arrays that are already gone.
    static const LPCSTR kNtPath[] = {"Modem", "Enum"};
    static const LPCSTR kOtherPath[] = {"Class", "Modem"};
    for (LPCSTR name : bNt ? kNtPath : kOtherPath) {
        key = OpenKey(key, name);
        if (key == nullptr) {
            bFound = FALSE;
            break;
        }
        opened.push_back(key);
    }
    // On NT it is enough that the key Services\Modem\Enum exists. Elsewhere Services\Class\Modem
    // must also have at least one subkey, because that key can exist with no modem below it.
    if (bFound && !bNt) {
        DWORD subKeys = 0;
        bFound = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                 subKeys > 0;
    }
    closeAll();
    return bFound;
}

void CNetwork::EnumerateModems()
{
    // The list counts as made from the start, so each early return below leaves a valid, empty
    // list with no modem selected.
    modemsListed = 1;
    modemCount = 0;
    modemSelected = 0;
    selectedModem = -1;
    if (!ModemsInstalled())
        return;
    int nModemEntry = -1;
    for (int i = 0; i < providerCount; ++i)
        if (providerGuid[i] == DPSPGUID_MODEM)
            nModemEntry = i;
    // BuildAddress works from the selected provider, so the modem provider is selected for a
    // while. This overwrites the user's earlier choice, which is not restored: once the address
    // has been read, nothing is selected.
    if (nModemEntry < 0 || !SetServiceProviderIndex(nModemEntry))
        return;
    connectionReady = 0;
    if (!BuildAddress(FALSE))
        return;
    std::vector<BYTE> modemAddress;
    {
        CNetworkLockHold hold(&sessionLock);
        if (m_pSession == nullptr && !CreateDirectPlay(kZeroGuid, &m_pSession))
            return;
        if (m_pSession->InitializeConnection(address, 0) == DP_OK) {
            DWORD dwSize = 0;
            // Player id 0 asks for the service provider's own address, which for the modem
            // provider names the installed modems. As in BuildAddress, the first call gets the
            // size and the second the data; if the second fails, the cleared vector skips the
            // listing below.
            if (m_pSession->GetPlayerAddress(0, nullptr, &dwSize) == DPERR_BUFFERTOOSMALL && dwSize > 0) {
                modemAddress.resize(dwSize);
                if (m_pSession->GetPlayerAddress(0, modemAddress.data(), &dwSize) != DP_OK)
                    modemAddress.clear();
            }
        }
        // The object is now bound to the modem provider. It is released so that
        // SelectServiceProvider starts with a new one for whichever provider is chosen next.
        m_pSession->Release();
        m_pSession = nullptr;
    }
    UnselectServiceProvider();
    if (!modemAddress.empty()) {
        CNetworkLockHold hold(&sessionLock);
        // EnumAddress splits the compound address into its elements and calls the callback for
        // each one before it returns, so modemAddress lives long enough.
        if (lobby != nullptr)
            lobby->EnumAddress(EnumModemAddressCallback, modemAddress.data(),
                               static_cast<DWORD>(modemAddress.size()), this);
    }
}

// The modem element lists zero-terminated names and ends with an empty one.
BOOL CNetwork::EnumModemAddressCallback(REFGUID dataType, DWORD dataSize, LPCVOID data, LPVOID context)
{
    auto* pThis = static_cast<CNetwork*>(context);
    // Other elements of the address, such as the provider's GUID, are skipped, and TRUE keeps the
    // enumeration going.
    if (!(dataType == DPAID_Modem) || data == nullptr)
        return TRUE;
    const char* p = static_cast<const char*>(data);
    const char* pEnd = p + dataSize;
    // For the 6 bytes "A", 0, "BC", 0, 0 the loop stores "A", moves to offset 2, stores "BC",
    // moves to offset 5 and stops at the empty name. It also stops at the end of the data or after
    // MAX_MODEMS names.
    while (p < pEnd && *p != '\0' && pThis->modemCount < MAX_MODEMS) {
        const char* pStop = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(pEnd - p)));
        // The search is bounded by the element's size. A last name without a terminator is dropped
        // rather than read past the end.
        if (pStop == nullptr)
            break;
        pThis->modemName[pThis->modemCount++] = CString(std::string(p, pStop).c_str());
        p = pStop + 1;
    }
    return TRUE;
}

int CNetwork::FindModem(const CString& sName)
{
    // -1 stands for "not listed yet" as well as "no such name". Among equal names the first index
    // is returned.
    if (!modemsListed)
        return -1;
    for (int i = 0; i < modemCount; ++i)
        if (modemName[i] == sName)
            return i;
    return -1;
}

BOOL CNetwork::GetModemName(int nIndex, CString& sName)
{
    // On FALSE the caller's string is left as it was.
    if (!modemsListed || nIndex < 0 || nIndex >= modemCount)
        return FALSE;
    sName = modemName[nIndex];
    return TRUE;
}

BOOL CNetwork::SelectModem(int nIndex)
{
    if (!modemsListed || nIndex < 0 || nIndex >= modemCount)
        return FALSE;
    // The index is valid just for the current list; EnumerateModems resets it. The name behind it
    // is looked up later, when BuildAddress runs.
    selectedModem = nIndex;
    modemSelected = 1;
    return TRUE;
}

void CNetwork::UnselectModem()
{
    modemSelected = 0;
    selectedModem = -1;
}

BOOL CNetwork::SetBaudRate(DWORD dwRate)
{
    static const DWORD kRates[] = {14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    // Only an exact match counts: 57600, the constructor's value, is accepted, while 9600 is
    // refused and the old rate stays.
    if (std::find(std::begin(kRates), std::end(kRates), dwRate) == std::end(kRates))
        return FALSE;
    baudRate = dwRate;
    return TRUE;
}

BOOL CNetwork::SetComPort(DWORD dwPort)
{
    if (dwPort < 1 || dwPort > 4)
        return FALSE;
    comPort = dwPort;
    return TRUE;
}

BOOL CNetwork::SetFlowControl(DWORD dwMode)
{
    // The parameter is unsigned, so a negative value passed by mistake becomes a huge one and is
    // refused too. The same holds for the parity and stop bit setters.
    if (dwMode > 4)
        return FALSE;
    flowControl = dwMode;
    return TRUE;
}

BOOL CNetwork::SetParity(DWORD dwMode)
{
    if (dwMode > 3)
        return FALSE;
    parity = dwMode;
    return TRUE;
}

BOOL CNetwork::SetStopBits(DWORD dwMode)
{
    if (dwMode > 2)
        return FALSE;
    stopBits = dwMode;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Lobby

void CNetwork::SetSessionOptions(BOOL bKeepAlive)
{
    sessionOptionsSet = 1;
    // Only the value 1 switches keep-alive on; any other nonzero value clears the flag.
    // LaunchFromLobby refuses to run until this has been called, and CloseSession takes the
    // setting back.
    sessionFlags = bKeepAlive == 1 ? DPSESSION_KEEPALIVE : 0;
}

BOOL CNetwork::LaunchFromLobby()
{
    if (!lobbyCheckEnabled || !lobbyLaunchAllowed || !sessionOptionsSet || lobbyLaunchTried)
        return FALSE;
    // This is set before the attempt, so a launch that fails is not tried again, and CloseSession
    // does not clear it either.
    lobbyLaunchTried = 1;
    IDirectPlayLobby2A* pLobby = nullptr;
    if (!CreateLobby(&pLobby))
        return FALSE;

    DWORD dwSize = 0;
    std::vector<BYTE> settings;
    // The buffer is read as a DPLCONNECTION below, so a reported size smaller than that structure
    // is treated as having no settings.
    if (pLobby->GetConnectionSettings(0, nullptr, &dwSize) == DPERR_BUFFERTOOSMALL && dwSize >= sizeof(DPLCONNECTION))
        settings.resize(dwSize);
    if (settings.empty() || pLobby->GetConnectionSettings(0, settings.data(), &dwSize) != DP_OK) {
        pLobby->Release();
        return FALSE;
    }
    auto* pConnection = reinterpret_cast<DPLCONNECTION*>(settings.data());
    const BOOL bCreating = (pConnection->dwFlags & DPLCONNECTION_CREATESESSION) != 0;
    if (pConnection->lpSessionDesc != nullptr) {
        // This changes the description inside the settings buffer. SetConnectionSettings below
        // hands it back to the lobby, so that Connect opens the session with this program's flags
        // and player limit.
        pConnection->lpSessionDesc->dwFlags = sessionFlags;
        pConnection->lpSessionDesc->dwMaxPlayers = static_cast<DWORD>(maxPlayers);
    }
    IDirectPlay2A* pSecond = nullptr;
    void* pThird = nullptr;
    // The steps depend on each other and stop at the first failure. Connect answers the second
    // session interface, from which the third is requested.
    if (pLobby->SetConnectionSettings(0, 0, pConnection) != DP_OK || pLobby->Connect(0, &pSecond, nullptr) != DP_OK ||
        pSecond == nullptr || FAILED(pSecond->QueryInterface(IID_IDirectPlay3A, &pThird)) || pThird == nullptr) {
        if (pSecond != nullptr)
            pSecond->Release();
        pLobby->Release();
        return FALSE;
    }
    // pThird holds its own reference, so the second interface can go. The strings read next lie in
    // `settings`, which lives to the end of the method.
    pSecond->Release();
    auto* pSession = static_cast<IDirectPlay3A*>(pThird);
    CString sPlayer;
    if (pConnection->lpPlayerName != nullptr && pConnection->lpPlayerName->lpszShortNameA != nullptr)
        sPlayer = pConnection->lpPlayerName->lpszShortNameA;

    {
        CNetworkLockHold hold(&sessionLock);
        // Releasing the old objects and storing the new ones happens under one hold, so no other
        // thread that takes the lock sees the pointers in between. The members now own both
        // references.
        ReleaseSessionObjects();
        m_pSession = pSession;
        lobby = pLobby;
    }
    // The flag must be set before the player is created: if that fails, CloseSession does the
    // cleanup, and it returns at once when no session is active.
    m_sessionActive.store(TRUE);
    m_isHost.store(bCreating);
    ResetPlayers();
    RefreshPlayers(FALSE);

    DPID newId = 0;
    HRESULT hr;
    {
        std::string name = SessionText(sPlayer);
        // Short and long name point at the same local string, which has to outlive CreatePlayer.
        DPNAME dpName = {sizeof(DPNAME), 0, name.data(), name.data()};
        CNetworkLockHold hold(&sessionLock);
        // The machine that creates the session makes its player the server player; one that joins
        // passes no flag.
        hr = m_pSession->CreatePlayer(&newId, &dpName, nullptr, nullptr, 0, bCreating ? DPPLAYER_SERVERPLAYER : 0);
    }
    if (hr != DP_OK) {
        CloseSession();
        return FALSE;
    }
    connectionReady = 1;
    acceptingPlayers = 1;
    wantLocalPlayer = 1;
    localPlayerCreated = 1;
    localPlayerId.store(newId);
    localPlayerName = sPlayer;
    AddPlayer(newId, sPlayer, bCreating, TRUE);
    // The connection came from the lobby, so the provider, modem, address and session choices made
    // on the screens no longer describe it and are dropped.
    providersListed = 0;
    UnselectServiceProvider();
    modemsListed = 0;
    UnselectModem();
    delete[] address;
    address = nullptr;
    addressSize = 0;
    addressValid = 0;
    ClearSessionList();
    sessionsListed = 0;
    UnselectSession();
    sessionNameSet = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Sessions

void CNetwork::ClearSessionList()
{
    for (int i = 0; i < MAX_SESSIONS; ++i) {
        sessionName[i].Empty();
        sessionGuid[i] = kZeroGuid;
        sessionNeedsPassword[i] = 0;
    }
    // sessionsListed, the selection and joinGuid are not touched; callers reset those they want
    // gone.
    sessionCount = 0;
}

BOOL CNetwork::EnumerateSessions(BOOL bAsynchronous, BOOL bStop)
{
    DPSESSIONDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.guidApplication = applicationGuid;
    // Only a blocking listing sets its own wait, in milliseconds. With 0 the layer uses the
    // provider's default.
    const DWORD dwTimeout = (!bAsynchronous && !bStop) ? 3000 : 0;
    DWORD dwFlags = DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED;
    const int nKind = GetSelectedProviderKind();
    // With this status flag the layer reports DPERR_CONNECTING instead of showing its own dialog,
    // and the loop below repeats the call. Modem and TCP/IP are left without it; kind 0, no
    // provider selected, gets it.
    if (nKind != PROVIDER_MODEM && nKind != PROVIDER_TCPIP)
        dwFlags |= DPENUMSESSIONS_RETURNSTATUS;
    // Stopping wins when both arguments are set.
    if (bStop == 1)
        dwFlags |= DPENUMSESSIONS_STOPASYNC;
    else if (bAsynchronous == 1)
        dwFlags |= DPENUMSESSIONS_ASYNC;

    if (sessionsListed) {
        for (int i = 0; i < MAX_SESSIONS; ++i)
            sessionName[i].Empty();
        sessionCount = 0;
    }
    HRESULT hr = DPERR_GENERIC;
    {
        CNetworkLockHold hold(&sessionLock);
        do {
            if (m_pSession == nullptr) {
                hr = DPERR_GENERIC;
                break;
            }
            // Each pass starts at 0, otherwise a repeated call would append the same sessions
            // again. The session lock is held through all passes, so other threads' session calls
            // wait until the listing settles.
            sessionCount = 0;
            hr = m_pSession->EnumSessions(&desc, dwTimeout, EnumSessionsCallback, this, dwFlags);
        } while (hr == DPERR_CONNECTING);
    }
    if (hr != DP_OK) {
        // The selection and joinGuid survive a failed listing, so JoinSession can still use the
        // session chosen earlier.
        sessionsListed = 0;
        ClearSessionList();
        return FALSE;
    }
    sessionsListed = 1;
    // The order can differ from one listing to the next, so the chosen session is found again by
    // its GUID. If it was at index 2 and is now at 0, selectedSession becomes 0; if it is gone,
    // the selection and joinGuid are cleared.
    if (sessionSelected) {
        int nFound = -1;
        for (int i = 0; i < sessionCount && nFound < 0; ++i)
            if (sessionGuid[i] == joinGuid)
                nFound = i;
        if (nFound >= 0) {
            selectedSession = nFound;
        } else {
            UnselectSession();
            joinGuid = kZeroGuid;
        }
    }
    return TRUE;
}

BOOL CNetwork::EnumSessionsCallback(LPCDPSESSIONDESC2 session, LPDWORD, DWORD flags, LPVOID context)
{
    auto* pThis = static_cast<CNetwork*>(context);
    // At the end of the wait the layer calls once more with no session. FALSE ends the enumeration
    // there instead of waiting another round.
    if ((flags & DPESC_TIMEDOUT) != 0 || session == nullptr)
        return FALSE;
    // Sessions past MAX_SESSIONS are ignored, but the enumeration goes on.
    if (pThis->sessionCount < MAX_SESSIONS) {
        const int n = pThis->sessionCount++;
        pThis->sessionName[n] = session->lpszSessionNameA;
        pThis->sessionGuid[n] = session->guidInstance;
        pThis->sessionNeedsPassword[n] = (session->dwFlags & DPSESSION_PASSWORDREQUIRED) != 0 ? 1 : 0;
    }
    return TRUE;
}

BOOL CNetwork::StopSessionEnumeration()
{
    // The stop request needs the session object, so it comes before the release. Afterwards
    // connectionReady is 0 and the provider has to be connected again.
    BOOL bResult = EnumerateSessions(FALSE, TRUE);
    ReleaseDirectPlay();
    return bResult;
}

BOOL CNetwork::SelectSession(int nIndex)
{
    if (!sessionsListed || nIndex < 0 || nIndex >= sessionCount)
        return FALSE;
    selectedSession = nIndex;
    sessionSelected = 1;
    // JoinSession uses this copy and not the index, so a later change in the list cannot switch it
    // to another session.
    joinGuid = sessionGuid[nIndex];
    return TRUE;
}

void CNetwork::UnselectSession()
{
    // joinGuid stays; JoinSession looks at sessionSelected first, so the old GUID is not used.
    sessionSelected = 0;
    selectedSession = -1;
}

BOOL CNetwork::SelectFirstSession()
{
    return SelectSession(0);
}

BOOL CNetwork::SelectedSessionNeedsPassword()
{
    if (!sessionsListed || !sessionSelected || selectedSession < 0 || selectedSession >= sessionCount)
        return FALSE;
    return sessionNeedsPassword[selectedSession];
}

BOOL CNetwork::GetSessionName(int nIndex, CString& sName)
{
    if (!sessionsListed || nIndex < 0 || nIndex >= sessionCount)
        return FALSE;
    sName = sessionName[nIndex];
    return TRUE;
}

BOOL CNetwork::GetSessionGuid(int nIndex, GUID& guid)
{
    if (!sessionsListed || nIndex < 0 || nIndex >= sessionCount)
        return FALSE;
    guid = sessionGuid[nIndex];
    return TRUE;
}

HRESULT CNetwork::OpenSession(DPSESSIONDESC2& desc, DWORD dwFlags)
{
    CNetworkLockHold hold(&sessionLock);
    HRESULT hr = DPERR_GENERIC;
    // The call is repeated as long as the layer is still connecting, with the session lock held
    // throughout. The strings that desc points to belong to the caller and must last until this
    // returns.
    do {
        if (m_pSession == nullptr)
            return DPERR_GENERIC;
        hr = m_pSession->Open(&desc, dwFlags);
    } while (hr == DPERR_CONNECTING);
    return hr;
}

BOOL CNetwork::HostSession()
{
    // Hosting needs a successful SelectServiceProvider, no session in progress and a session name
    // that has been set; CloseSession withdraws the first and the last.
    if (!connectionReady || m_sessionActive.load() || !sessionNameSet)
        return FALSE;
    std::string name = SessionText(newSessionName);
    std::string pass = SessionText(password);
    sessionDesc = DPSESSIONDESC2{};
    sessionDesc.dwSize = sizeof(sessionDesc);
    sessionDesc.dwFlags = sessionFlags;
    sessionDesc.guidApplication = applicationGuid;
    sessionDesc.dwMaxPlayers = static_cast<DWORD>(maxPlayers);
    sessionDesc.lpszSessionNameA = name.data();
    sessionDesc.lpszPasswordA = usePassword ? pass.data() : nullptr;
    DWORD dwFlags = DPOPEN_CREATE;
    const int nKind = GetSelectedProviderKind();
    if (nKind != PROVIDER_MODEM && nKind != PROVIDER_TCPIP)
        dwFlags |= DPOPEN_RETURNSTATUS;
    HRESULT hr = OpenSession(sessionDesc, dwFlags);
    // The pointers lead into local strings, so they are cleared before either return.
    sessionDesc.lpszSessionNameA = nullptr;
    sessionDesc.lpszPasswordA = nullptr;
    if (hr != DP_OK)
        return FALSE;
    acceptingPlayers = 1;
    m_sessionActive.store(TRUE);
    m_isHost.store(TRUE);
    // The player table starts empty. Unlike LaunchFromLobby, hosting and joining create no local
    // player themselves.
    ResetPlayers();
    return TRUE;
}

BOOL CNetwork::JoinSession(int& nErrorCode)
{
    // nErrorCode is written on failure only. The screens can tell a wrong password from every
    // other failure, which all become JOIN_FAILED.
    if (!sessionSelected) {
        nErrorCode = JOIN_FAILED;
        return FALSE;
    }
    std::string pass = SessionText(password);
    DPSESSIONDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.guidInstance = joinGuid;
    desc.lpszPasswordA = usePassword ? pass.data() : nullptr;
    HRESULT hr = OpenSession(desc, DPOPEN_JOIN);
    if (hr != DP_OK) {
        nErrorCode = hr == DPERR_INVALIDPASSWORD ? JOIN_BAD_PASSWORD : JOIN_FAILED;
        return FALSE;
    }
    m_sessionActive.store(TRUE);
    m_isHost.store(FALSE);
    ResetPlayers();
    return TRUE;
}

void CNetwork::SetMaxPlayers(int nCount)
{
    // A larger count is ignored and the old limit kept. The session layer learns of a new limit at
    // the next HostSession or SetSessionDesc.
    if (nCount <= MAX_PLAYERS)
        maxPlayers = nCount;
}

BOOL CNetwork::SetSessionDesc()
{
    if (!m_sessionActive.load() || !m_isHost.load())
        return FALSE;
    std::string name = SessionText(newSessionName);
    std::string pass = SessionText(password);
    sessionDesc.dwSize = sizeof(sessionDesc);
    sessionDesc.dwMaxPlayers = static_cast<DWORD>(maxPlayers);
    sessionDesc.lpszSessionNameA = name.data();
    sessionDesc.lpszPasswordA = usePassword ? pass.data() : nullptr;
    // While the host accepts players the plain session flags go out, which reopens a session
    // closed earlier; otherwise both joining and creating new players are barred.
    sessionDesc.dwFlags =
        acceptingPlayers == 1 ? sessionFlags : (sessionFlags | DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED);
    HRESULT hr = DP_OK;
    {
        CNetworkLockHold hold(&sessionLock);
        if (m_pSession != nullptr)
            hr = m_pSession->SetSessionDesc(&sessionDesc, 0);
    }
    sessionDesc.lpszSessionNameA = nullptr;
    sessionDesc.lpszPasswordA = nullptr;
    return hr == DP_OK;
}

BOOL CNetwork::CheckSessionStatus(BOOL bPoll)
{
    // FALSE means the connection is gone or memory ran out. Having no session, or a description
    // that can't be read for another reason, answers TRUE.
    if (!m_sessionActive.load())
        return TRUE;
    HRESULT hr;
    DWORD dwCurrent = 0;
    DWORD dwMaximum = 0;
    {
        CNetworkLockHold hold(&sessionLock);
        DWORD dwSize = 0;
        hr = m_pSession != nullptr ? m_pSession->GetSessionDesc(nullptr, &dwSize) : DPERR_OUTOFMEMORY;
        if (hr == DPERR_BUFFERTOOSMALL) {
            // The buffer is kept between calls and replaced only when it is too small: one of 200
            // bytes serves a description of 180 but not one of 240.
            if (fetchedDesc == nullptr || fetchedDescSize < dwSize) {
                delete[] fetchedDesc;
                fetchedDescSize = 0;
                // A size below the structure's own gives no buffer, so the memcpy below cannot
                // read past the end.
                fetchedDesc = dwSize >= sizeof(DPSESSIONDESC2) ? new (std::nothrow) BYTE[dwSize] : nullptr;
                if (fetchedDesc == nullptr) {
                    ReportAssertionFailure(__LINE__, __FILE__,
                                           "CNetwork::CheckSessionStatus: Can't create session descriptor.");
                    return FALSE;
                }
                fetchedDescSize = dwSize;
            }
            dwSize = fetchedDescSize;
            hr = m_pSession->GetSessionDesc(fetchedDesc, &dwSize);
        }
        if (hr == DP_OK && fetchedDesc != nullptr) {
            DPSESSIONDESC2 read;
            std::memcpy(&read, fetchedDesc, sizeof(read));
            dwCurrent = read.dwCurrentPlayers;
            dwMaximum = read.dwMaxPlayers;
            // A poll reads the counts alone; a full check also takes over the description and the
            // host's player limit.
            if (!bPoll) {
                // The strings stay in the fetched buffer; the stored copy
                // keeps no pointer into it.
                sessionDesc = read;
                sessionDesc.lpszSessionNameA = nullptr;
                sessionDesc.lpszPasswordA = nullptr;
                maxPlayers = static_cast<int32_t>(dwMaximum);
            }
        }
    }
    if (hr == DPERR_NOCONNECTION) {
        // This comes after the lock is released, because leaving calls the frame's hooks. A poll
        // takes the slow way that tells the frame first; a direct check closes at once.
        LeaveSession(bPoll ? FALSE : TRUE);
        return FALSE;
    }
    if (hr != DP_OK)
        return TRUE;
    if (bPoll && m_isHost.load() && !(dwCurrent == MAX_PLAYERS && dwMaximum == MAX_PLAYERS)) {
        // The host keeps exactly one place open for a joining player.
        const int32_t nWanted = std::min<int32_t>(static_cast<int32_t>(dwCurrent) + 1, MAX_PLAYERS);
        // With 3 players and a limit of 6, nWanted is 4 and the new limit is sent. With 5 it is 6,
        // and with 6 it stays at 6. When the limit already fits, nothing is sent.
        if (static_cast<DWORD>(nWanted) != dwMaximum) {
            maxPlayers = nWanted;
            SetSessionDesc();
        }
    }
    int32_t nCount;
    {
        // The count is copied so that the player lock is free again before RefreshPlayers runs; no
        // other lock may be taken while it is held.
        CNetworkLockHold hold(&playerLock);
        nCount = playerCount;
    }
    if (static_cast<DWORD>(nCount) != dwCurrent)
        RefreshPlayers(bPoll);
    return TRUE;
}

void CNetwork::LeaveSession(BOOL bHurry)
{
    if (bHurry != 1) {
        if (m_pFrame != nullptr)
            m_pFrame->OnSessionLeft();
        // The calling thread sleeps for a second after the frame has been told. The session may be
        // closed in that time, so the flag is read again before closing.
        Sleep(1000);
        if (!m_sessionActive.load())
            return;
    }
    CloseSession();
}

void CNetwork::CloseSession()
{
    if (!m_sessionActive.load())
        return;
    if (m_pFrame != nullptr)
        m_pFrame->OnSessionClosing();
    // The order matters: the frame hears of it while the session still stands, then the local
    // player and the table go while the session object is open, and the session is closed last.
    // The object itself is not released here.
    DestroyLocalPlayer();
    ClearPlayers();
    {
        CNetworkLockHold hold(&sessionLock);
        if (m_pSession != nullptr)
            m_pSession->Close();
    }
    connectionReady = 0;
    ClearSessionList();
    UnselectSession();
    joinGuid = kZeroGuid;
    sessionNameSet = 0;
    newSessionName.Empty();
    acceptingPlayers = 0;
    usePassword = 0;
    password.Empty();
    {
        // CheckSessionStatus reads and replaces this buffer under the same lock, so it cannot be
        // freed during a check.
        CNetworkLockHold hold(&sessionLock);
        delete[] fetchedDesc;
        fetchedDesc = nullptr;
        fetchedDescSize = 0;
    }
    // The flag falls only after the teardown, so the steps above still count as running inside a
    // session. The fields below return to the values a new transport has, so options for one
    // session do not carry over to the next.
    m_sessionActive.store(FALSE);
    m_isHost.store(FALSE);
    lobbyLaunchAllowed = 0;
    sessionOptionsSet = 0;
    wantLocalPlayer = 0;
    localPlayerCreated = 0;
    localPlayerId.store(0);
    localPlayerName.Empty();
    maxPlayers = MAX_PLAYERS;
    sessionFlags = 0;
    ResetPlayers();
}
