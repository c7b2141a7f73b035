// The program's resource path for fuzz targets: one game application (its
// resource factory and type table) in a temporary folder of its own, entered,
// whose override folder holds a loose file "FUZZ.<extension>" for every
// resource type. A target writes its input as that file and demands the
// resource (FUZZ, type) through the application's resource manager; the
// object is unloaded and deleted afterwards, so that the next input is read
// from the file again.
#pragma once

#include "FuzzSupport.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"

#include "fixtures/TempFolder.h"

#include <cstdint>
#include <string>

namespace fuzz {

class ResourceBench {
public:
    // The one bench of the process, made on first use.
    static ResourceBench& Get();

    CKelvorDravek& App() { return m_app; }
    CDimm& Dimm() { return m_app.m_dimm; }
    const fixtures::TempFolder& Folder() const { return m_folder; }

    // Writes the bytes as the loose file of the type.
    void WriteResource(uint16_t nType, const std::string& bytes);
    // The resource object of (FUZZ, type) or null.
    CResource* GetResource(uint16_t nType);
    // Drops what demands an ended input left, unloads and deletes the object.
    void Discard(CResource* pResource);

    // Writes the bytes as the resource's file and runs use(resource) on the
    // object (of class TResource, as the application's factory makes it for
    // the type) inside RunInput; use demands and releases it as the program
    // does.
    template <class TResource, class TUse>
    void WithResource(uint16_t nType, const std::string& bytes, TUse use)
    {
        WriteResource(nType, bytes);
        CResource* pResource = GetResource(nType);
        if (pResource == nullptr)
            return;
        RunInput([&] { use(*static_cast<TResource*>(pResource)); });
        Discard(pResource);
    }

private:
    ResourceBench();

    fixtures::TempFolder m_folder{/*enter=*/true};
    CKelvorDravek m_app;
};

} // namespace fuzz
