// Files of the class library: CFile (unbuffered binary file), CStdioFile
// (buffered, with text mode and line reading), and the exceptions they throw.
//
// Paths are Windows paths, mapped onto the disc by platform::MapPath: an
// existing file is found whatever the case of its name; a created one keeps
// the case it was given.
//
// Failures throw a CFileException allocated with new, which the catcher
// Delete()s:
//     try { ... } catch (CFileException* e) { e->Delete(); }
// except where noted: Read answers a short count at the end of the file, and
// Open answers FALSE and fills the caller's exception object.
#pragma once

#include "mfc/Object.h"
#include "mfc/String.h"
#include "mfc/Time.h"
#include "win32/WinTypes.h"

#include <cstdio>

class CException : public CObject {
public:
    // Deletes an exception that was allocated with new (as every thrown one
    // is); one that lives on the stack or inside another object, such as the
    // object handed to CFile::Open, is left alone.
    void Delete();
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr);

    // Remembers the block just allocated, so that the constructor can tell a
    // heap exception from one on the stack.
    static void* operator new(size_t size);
    static void operator delete(void* p);

protected:
    explicit CException(BOOL bAutoDelete = TRUE);

public:
    BOOL m_bAutoDelete;

private:
    bool m_bOnHeap;
};

class CFileException : public CException {
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = nullptr);

    // A short English text naming the cause and the file.
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) override;

    // The cause for a Windows error code (GetLastError's numbers).
    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError; // the Windows error code, -1 when none applies
    CString m_strFileName;
};

struct CFileStatus {
    CTime m_ctime; // the last status change: the disc keeps no creation time
    CTime m_mtime;
    CTime m_atime;
    LONG m_size;
    BYTE m_attribute; // CFile::Attribute bits
    BYTE m_padding;
    char m_szFullName[MAX_PATH]; // absolute Windows path, C:\...
};

class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    // m_hFile when no file is open.
    static constexpr UINT hFileNull = 0xFFFFFFFFu;

    CFile();
    // Opens or throws.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    // The share flags are accepted and have no effect; modeCreate makes the
    // file, truncating it unless modeNoTruncate; a folder is never opened.
    // On failure answers FALSE and, when given, fills *pError.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close();
    // Closes without throwing, whatever happens.
    virtual void Abort();

    // Answers the bytes read: fewer than nCount only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    // Answers the new position; a position before the start throws badSeek.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
    virtual DWORD GetPosition() const;
    virtual DWORD GetLength() const;
    virtual void SetLength(DWORD dwNewLen);
    virtual void Flush();

    // The name as opened (its last component) and the absolute Windows path.
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Sets the modification and access times (when not zero) and the
    // read-only attribute. Throws on failure.
    static void SetStatus(LPCSTR lpszFileName, const CFileStatus& status);
    // Throw on failure. Rename does not replace an existing file.
    static void Remove(LPCSTR lpszFileName);
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);

    // The POSIX descriptor of the open file, or hFileNull.
    UINT m_hFile;

protected:
    // The descriptor, or a throw of invalidFile when nothing is open.
    int OpenDescriptor() const;
    // Opens the descriptor and fills the names; no stream.
    BOOL OpenRaw(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
    void CloseRaw(bool mayThrow);

    CString m_strFileName; // absolute Windows path
};

// Buffered file with line reading. In text mode (the default; typeBinary
// turns it off) a CR LF pair reads as "\n" and a "\n" written goes out as
// CR LF, as the Windows run-time did.
class CStdioFile : public CFile {
public:
    CStdioFile();
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetPosition() const override;
    DWORD GetLength() const override;
    void SetLength(DWORD dwNewLen) override;
    void Flush() override;

    // One line into rString without its end (LF, or CR LF in either mode).
    // FALSE at the end of the file when nothing was read.
    BOOL ReadString(CString& rString);
    // Like fgets: at most nMax-1 chars, stopping after the "\n", which is
    // kept (a CR LF in text mode is kept as "\n"). Null at the end of the
    // file when nothing was read.
    LPSTR ReadString(LPSTR lpsz, UINT nMax);
    // Writes the text; no line end is added.
    void WriteString(LPCSTR lpsz);

    FILE* m_pStream;

private:
    int GetChar();
    void WriteRaw(const void* data, size_t size);
    bool m_bText;
};
