// Drive aliases: "hd0:\" for the installation folder, "cd1:\" to "cd5:\" for
// the discs. The frame keeps the list, read once from the [Alias] section of
// the settings file, and every file of the installation is named through it.
#pragma once

#include "mfc/Afx.h"

// One alias, parsed from a definition "name:=path;path;...". The name is kept
// with a backslash appended ("hd0:\"), each path ends in a backslash; empty
// path pieces are skipped. Not shared between threads: filled at start-up.
class CDriveAlias : public CObject {
public:
    explicit CDriveAlias(const CString& sDefinition);
    ~CDriveAlias() override = default;

    BOOL IsValid() const { return m_valid; }
    const CString& GetName() const { return m_name; }
    const CStringList& GetPaths() const { return m_paths; }

    BOOL m_valid;
    CString m_name;
    CStringList m_paths;

private:
    void Parse(const CString& sDefinition);
};

// The frame's list of aliases; it owns them. Filled on the main thread before
// any other thread starts and only read afterwards, so it needs no lock.
class CDriveAliasList : public CObList {
public:
    CDriveAliasList() : CObList(10) {}
    ~CDriveAliasList() override;

    // Appends the alias when it is valid and answers its valid flag (0 for
    // null). The caller deletes an alias that was not appended.
    BOOL Add(CDriveAlias* pAlias);

    // Deletes every alias and empties the list.
    void DeleteAll();

    // Turns an aliased name ("hd0:\dialog.tlk") or a name relative to the
    // current folder (".\save\") into a real path. Answers 1 with the path
    // in sResult, or 0 leaving sResult untouched.
    BOOL ResolveFileName(const CString& sFileName, CString& sResult) const;
};
