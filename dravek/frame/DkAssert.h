// Assertions and the two log files of the engine.
//
// ReportAssertionFailure is where every failed consistency check of the
// engine and the game ends: it writes the message to standard error (and to
// the error log while the logs are open), stops the other registered threads,
// has the frame shut down (which shows the "Assertion" box) and ends the
// process with exit code 3. A line number of 0 means nothing failed.
//
// The log (".\Vesharn.log" for the game) and the error log (".\Vesharn.err")
// are opened by the frame's run loop at its start and closed at its end.
// Nothing is written to either unless both opened. Writers format a line
// into a string of their own and hand it to WriteToLogFile; the writes of all
// threads are serialised by the log service's lock.
#pragma once

#include "mfc/Afx.h"

// Reports a failed check at line nLine of szFile with an optional message
// (null for none). Returns only when nLine is 0.
void ReportAssertionFailure(int nLine, LPCSTR szFile, LPCSTR szMessage);

#ifdef VESHARN_FUZZ
// Fuzz builds only: a routine that sees every failed check before anything
// else happens. It may end the fuzz input by throwing (for a check that the
// reader names as the program's end for bad data); when it returns, the
// check ends the process as always, which the fuzzer counts as a crash.
using AssertionHook = void (*)(int nLine, LPCSTR szFile, LPCSTR szMessage);
void SetAssertionHook(AssertionHook pfnHook);
#endif

// Opens the log and the error log (the frame's slots 32 and 33 name them;
// "Dravek.log" and "Dravek.err" without a frame), appending, and writes the
// start header to both. Nothing is written when either cannot be opened.
void OpenLogFiles();
// Closes both files when they were open.
void CloseLogFiles();

// Writes the text's characters (no NUL, no added line end) when logging is on.
void WriteToLogFile(CFile& file, const CString& text);
// Flushes the file when logging is on.
void FlushLogFile(CFile& file);

// The two files of the log service, for WriteToLogFile and FlushLogFile.
CFile& GetLogFile();
CFile& GetErrorFile();
// Non-zero while both files are open.
BOOL IsLogging();

// Formats a line into a local string and writes it (printf formats; CString
// arguments are passed as their text).
template <class... Args>
void WriteToLogFileFormat(CFile& file, LPCSTR format, const Args&... args)
{
    CString line;
    line.Format(format, args...);
    WriteToLogFile(file, line);
}

// The box and standard-error text of a failed assertion: "An Assertion
// failed in %s at line number %d", followed by " \n Programmer says: %s"
// when a message is given.
CString FormatAssertionText(int nLine, LPCSTR szFile, LPCSTR szMessage);

// Shows the system-modal error box titled "Assertion" with that text. The
// frame's shut-down calls it after an assertion; without a frame the
// assertion routine calls it itself.
void ShowAssertionBox(int nLine, LPCSTR szFile, LPCSTR szMessage);

#define DK_ASSERT(cond)                                              \
    do {                                                             \
        if (!(cond))                                                 \
            ReportAssertionFailure(__LINE__, __FILE__, nullptr);     \
    } while (0)

#define DK_ASSERT_MSG(cond, msg)                                     \
    do {                                                             \
        if (!(cond))                                                 \
            ReportAssertionFailure(__LINE__, __FILE__, (msg));       \
    } while (0)
