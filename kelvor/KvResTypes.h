// The game's resource types: one class per type number of the game's rows of
// the type table. Objects are made by the game's factory
// (CKelvorDravek::CreateResourceObject); their data, counts and lists are the
// resource manager's, guarded as CResource says. For now each is a resource
// object of its own class; the signature checks and section accessors come
// with the resource types.
#pragma once

#include "DkDataTypes.h"

// Type 1001, area tile maps.
class CWedResource : public CResource {
public:
    CWedResource() = default;
    explicit CWedResource(uint32_t locator) : CResource(locator) {}
};

// Type 1002, interface layouts of the panel manager.
class CChuResource : public CResource {
public:
    CChuResource() = default;
    explicit CChuResource(uint32_t locator) : CResource(locator) {}
};

// Type 1005, items.
class CItmResource : public CResource {
public:
    CItmResource() = default;
    explicit CItmResource(uint32_t locator) : CResource(locator) {}
};

// Type 1006, spells.
class CSplResource : public CResource {
public:
    CSplResource() = default;
    explicit CSplResource(uint32_t locator) : CResource(locator) {}
};

// Type 1009, creatures.
class CCreResource : public CResource {
public:
    CCreResource() = default;
    explicit CCreResource(uint32_t locator) : CResource(locator) {}
};

// Type 1010, areas.
class CAreResource : public CResource {
public:
    CAreResource() = default;
    explicit CAreResource(uint32_t locator) : CResource(locator) {}
};

// Type 1011, dialogues.
class CDlgResource : public CResource {
public:
    CDlgResource() = default;
    explicit CDlgResource(uint32_t locator) : CResource(locator) {}
};

// Type 1013, saved-game state.
class CGamResource : public CResource {
public:
    CGamResource() = default;
    explicit CGamResource(uint32_t locator) : CResource(locator) {}
};

// Type 1014, stores.
class CStoResource : public CResource {
public:
    CStoResource() = default;
    explicit CStoResource(uint32_t locator) : CResource(locator) {}
};

// Type 1015, the world map.
class CWmpResource : public CResource {
public:
    CWmpResource() = default;
    explicit CWmpResource(uint32_t locator) : CResource(locator) {}
};

// Type 1016, exported characters.
class CChrResource : public CResource {
public:
    CChrResource() = default;
    explicit CChrResource(uint32_t locator) : CResource(locator) {}
};

// Type 2050, INI text (read by the INI text reader).
class CIniResource : public CResource {
public:
    CIniResource() = default;
    explicit CIniResource(uint32_t locator) : CResource(locator) {}
};

// Type 2051, weighted string lists.
class CSrcResource : public CResource {
public:
    CSrcResource() = default;
    explicit CSrcResource(uint32_t locator) : CResource(locator) {}
};
