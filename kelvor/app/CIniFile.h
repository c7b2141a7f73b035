// INI-style text held as a list of named sections of key=value entries, read
// from an INI resource (type 2050) or a text file and written back to a text
// file. Section names and keys match without regard to case; values stay as
// written. Independent of the platform's private-profile calls.
//
// Not shared between threads: the owner uses it on its own thread.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"

// One key=value pair.
class CIniEntry {
public:
    CIniEntry() = default;
    CIniEntry(const CString& sKey, const CString& sValue) : m_key(sKey), m_value(sValue) {}
    virtual ~CIniEntry() = default;

    CString m_key;
    CString m_value;
};

// A named section: a list of owned CIniEntry pointers, in order.
class CIniSection : public CPtrList {
public:
    explicit CIniSection(const CString& sName = CString()) : m_name(sName) {}
    ~CIniSection() override;
    CIniSection(const CIniSection&) = delete;
    CIniSection& operator=(const CIniSection&) = delete;

    // The first entry of the key (case ignored), or null.
    CIniEntry* FindEntry(const CString& sKey) const;
    // Replaces the value of the key's entry, or appends a new entry.
    void SetValue(const CString& sKey, const CString& sValue);
    // Deletes every entry.
    void RemoveEntries();

    const CString& GetName() const { return m_name; }

    CString m_name;
};

// The sections, in file order: a list of owned CIniSection pointers.
class CIniFile : public CPtrList {
public:
    // The resource type of INI text.
    static constexpr uint16_t ResourceType = 2050;

    CIniFile() = default;
    ~CIniFile() override;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Deletes every section and forgets the cached section.
    void Clear();
    // The first section of the name (case ignored), which becomes the cached
    // section; null (cache unchanged) when there is none.
    CIniSection* FindSection(const CString& sName);
    // The key's entry in the section FindSection finds, or null.
    CIniEntry* FindEntry(const CString& sSection, const CString& sKey);
    // As FindEntry, but the cached section answers without a search when its
    // name matches.
    CIniEntry* GetValue(const CString& sSection, const CString& sKey);
    // Sets the value in the cached section when its name matches, else in the
    // section found, else in a new section appended with that name.
    void SetValue(const CString& sSection, const CString& sKey, const CString& sValue);

    // Clears, then parses the INI resource of the name; the number of
    // key=value lines stored (0 for a missing resource or empty text).
    int LoadFromResource(const CResourceName& name);
    int LoadFromResource(LPCSTR szName) { return LoadFromResource(CResourceName(szName)); }
    // Clears, then parses the text file (text mode); the number of key=value
    // lines stored (0 when the file cannot be opened).
    int LoadFromFile(const CString& sPath);
    // Writes every section ("[name]", "key=value" lines, an empty line) in
    // text mode, lines ended with CR LF; false when the file cannot be
    // created or written.
    BOOL WriteToFile(const CString& sPath);

    CIniSection* GetCachedSection() const { return m_pCachedSection; }

private:
    // One line of either source into the current section; true when it
    // stored a key=value entry.
    bool ParseLine(const CString& sRawLine, CIniSection*& pCurrent);

    CIniSection* m_pCachedSection = nullptr;
};
