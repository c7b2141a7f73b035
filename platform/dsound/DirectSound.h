// The DirectSound interfaces: the device, its buffers, and the 3D and
// property-set interfaces that a buffer may offer.
//
// The device mixes every buffer in software (dsound/Mixer.h). It has no 3D
// hardware and no property sets: asking a buffer for IDirectSound3DBuffer or
// IKsPropertySet, or the primary buffer for IDirectSound3DListener, answers
// E_NOINTERFACE, as such a device does. The 3D and property-set interfaces are
// declared so that the code written against them compiles and tests can plug
// in their own.
#pragma once

#include "dsound/DSoundTypes.h"

// ---- Interface identifiers -------------------------------------------------
inline constexpr GUID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DListener = {0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IKsPropertySet = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};

// Property sets of environmental reverb: the listener's, the buffer's and the
// voice manager's.
inline constexpr GUID DSPROPSETID_EAX_ReverbProperties = {0x4A4E6FC1, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID DSPROPSETID_EAXBUFFER_ReverbProperties = {0x4A4E6FC0, 0xC341, 0x11D1, {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID DSPROPSETID_VoiceManager = {0x62A69BAE, 0xDF9D, 0x11D1, {0x99, 0xA6, 0x00, 0xC0, 0x4F, 0xC9, 0x9D, 0x46}};

// ---- Interfaces ------------------------------------------------------------
struct IDirectSound;

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetCaps(LPDSBCAPS caps) = 0;
    virtual HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) = 0;
    virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) = 0;
    virtual HRESULT GetVolume(LPLONG volume) = 0;
    virtual HRESULT GetPan(LPLONG pan) = 0;
    virtual HRESULT GetFrequency(LPDWORD frequency) = 0;
    virtual HRESULT GetStatus(LPDWORD status) = 0;
    virtual HRESULT Initialize(IDirectSound* device, LPCDSBUFFERDESC desc) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                         LPDWORD bytes2, DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) = 0;
    virtual HRESULT Restore() = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPLPDIRECTSOUNDBUFFER = IDirectSoundBuffer**;

struct IDirectSound : IUnknown {
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(LPDSCAPS caps) = 0;
    virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT Compact() = 0;
    virtual HRESULT GetSpeakerConfig(LPDWORD config) = 0;
    virtual HRESULT SetSpeakerConfig(DWORD config) = 0;
    virtual HRESULT Initialize(LPCGUID device) = 0;
};
using LPDIRECTSOUND = IDirectSound*;

// A buffer's place in space (obtained from a buffer created with DSBCAPS_CTRL3D).
struct IDirectSound3DBuffer : IUnknown {
    virtual HRESULT GetMode(LPDWORD mode) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT GetMinDistance(D3DVALUE* distance) = 0;
    virtual HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) = 0;
    virtual HRESULT GetMaxDistance(D3DVALUE* distance) = 0;
    virtual HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) = 0;
    virtual HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
};
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;

// The listener (obtained from a primary buffer created with DSBCAPS_CTRL3D).
struct IDirectSound3DListener : IUnknown {
    virtual HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) = 0;
    virtual HRESULT SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                   D3DVALUE yTop, D3DVALUE zTop, DWORD apply) = 0;
    virtual HRESULT CommitDeferredSettings() = 0;
};
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;

// A driver's property sets (environmental reverb).
struct IKsPropertySet : IUnknown {
    virtual HRESULT Get(REFGUID propertySet, ULONG id, LPVOID instanceData, ULONG instanceLength,
                        LPVOID propertyData, ULONG dataLength, ULONG* bytesReturned) = 0;
    virtual HRESULT Set(REFGUID propertySet, ULONG id, LPVOID instanceData, ULONG instanceLength,
                        LPVOID propertyData, ULONG dataLength) = 0;
    virtual HRESULT QuerySupport(REFGUID propertySet, ULONG id, ULONG* typeSupport) = 0;
};
using LPKSPROPERTYSET = IKsPropertySet*;

// Creates the device object for the default output (device null or GUID_NULL).
// Answers DS_OK, DSERR_NODRIVER for another device or when the audio output
// cannot be opened, DSERR_NOAGGREGATION with an outer object, and
// DSERR_INVALIDPARAM without an out pointer. *device is null on failure.
HRESULT DirectSoundCreate(LPCGUID deviceGuid, LPDIRECTSOUND* device, IUnknown* outer);
