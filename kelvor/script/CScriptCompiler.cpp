// The compiler object: its entry operations, the line driver that walks the
// IF ... THEN ... RESPONSE ... END structure, and the error text.
#include "script/CScriptCompiler.h"

#include "script/ScriptText.h"

#include <string>

namespace {

// IF, THEN and END must be the whole cleaned statement, while RESPONSE is compared with the part
// before the '#', because its weight follows on the same line.
const char kIf[] = "IF";
const char kThen[] = "THEN";
const char kResponse[] = "RESPONSE";
const char kEnd[] = "END";

// Indexed by ParameterKind, so the order must follow that enum.
const char* const kKindNames[] = {"(point)", "(int)", "(objtype)", "(action)", "(string)"};

} // namespace

// The empty script is made at once because EndBlock uses m_compiledScript without a null check.
CScriptCompiler::CScriptCompiler() : m_compiledScript(new CCompiledScript)
{
    LoadIdsLists(CString());
}

CScriptCompiler::~CScriptCompiler()
{
    delete m_compiledScript;
    delete m_responseSet;
    delete m_condition;
    delete m_response;
    // Abort closes the file without throwing, which a destructor needs; Close could raise an
    // exception.
    if (m_file.m_hFile != CFile::hFileNull)
        m_file.Abort();
}

// Deletes the results that earlier entries returned, so pointers to them end here. The members are
// nulled after each delete because StartCondition and StartResponse delete whatever they find
// there. The IDS lists and the output text are kept.
void CScriptCompiler::Reset()
{
    m_mode = MODE_NONE;
    m_lineNumber = 0;
    delete m_compiledScript;
    m_compiledScript = new CCompiledScript;
    delete m_responseSet;
    m_responseSet = nullptr;
    delete m_condition;
    m_condition = nullptr;
    delete m_response;
    m_response = nullptr;
    m_errorText.Empty();
}

// Starts in condition mode, so the text is bare trigger lines; an IF in it is reported as nested.
CScriptCondition* CScriptCompiler::CompileConditionText(const CString& text)
{
    Reset();
    StartCondition();
    m_mode = MODE_CONDITION;
    m_lineNumber = 0;
    CompileLines(text);
    return m_condition;
}

CScriptResponse* CScriptCompiler::CompileActionText(const CString& text)
{
    Reset();
    m_mode = MODE_RESPONSES;
    m_lineNumber = 0;
    // There is no response set at this point, so a RESPONSE line in the text replaces this
    // response together with the actions it has gathered.
    StartResponse(100);
    CompileLines(text);
    return m_response;
}

// The script receives a block only when its END is reached; a last block without END is not in the
// result.
CCompiledScript* CScriptCompiler::CompileText(const CString& text)
{
    Reset();
    m_mode = MODE_NONE;
    m_lineNumber = 0;
    CompileLines(text);
    return m_compiledScript;
}

void CScriptCompiler::CompileLines(CString text)
{
    while (!text.IsEmpty()) {
        CString line;
        if (text.Find('\n') >= 0) {
            // The newline has to leave the text along with the line, or the loop would not end.
            // "a\nb" gives two lines, and "a\n" just one.
            line = TextBeforeMarker(text, "\n", TRUE);
        } else {
            line = text;
            text.Empty();
        }
        ++m_lineNumber;
        CompileLine(line);
    }
}

bool CScriptCompiler::OpenFile(const CString& fileName)
{
    // A file left open by an earlier entry is closed first, as the one CFile member serves all
    // file entries.
    if (m_file.m_hFile != CFile::hFileNull)
        m_file.Abort();
    return m_file.Open(fileName, CFile::modeRead | CFile::typeBinary) != FALSE;
}

void CScriptCompiler::CompileFileLines()
{
    // The last line, ended by the end of the file, is compiled too.
    try {
        UINT count = 0;
        do {
            CString line;
            // A count of 0 can come with a filled line, so the line is compiled before the count
            // is tested. A file "a\n" thus counts two lines, the second one empty.
            count = ReadLine(m_file, line);
            ++m_lineNumber;
            CompileLine(line);
        } while (count != 0);
    } catch (CFileException* e) {
        e->Delete();   // a failed read ends the file there
    }
    m_file.Abort();
}

void CScriptCompiler::CompileFile(const CString& fileName, BOOL reset)
{
    if (reset)
        Reset();
    if (!OpenFile(fileName))
        return;
    // A block left open by an earlier file is not continued: the mode goes back to none even
    // without a reset, while the line number runs on.
    m_mode = MODE_NONE;
    CompileFileLines();
}

void CScriptCompiler::CompileConditionFile(const CString& fileName)
{
    Reset();
    StartCondition();
    if (!OpenFile(fileName))
        return;
    m_mode = MODE_CONDITION;
    m_lineNumber = 0;
    CompileFileLines();
}

void CScriptCompiler::CompileResponseSetFile(const CString& fileName)
{
    Reset();
    m_responseSet = new CScriptResponseSet;
    if (!OpenFile(fileName))
        return;
    m_mode = MODE_RESPONSES;
    m_lineNumber = 0;
    CompileFileLines();
}

void CScriptCompiler::CompileActionFile(const CString& fileName)
{
    Reset();
    StartResponse(0);
    if (!OpenFile(fileName))
        return;
    m_mode = MODE_RESPONSES;
    m_lineNumber = 0;
    CompileFileLines();
}

UINT CScriptCompiler::ReadLine(CFile& file, CString& text)
{
    char byte = 0;
    UINT count = 0;
    while ((count = file.Read(&byte, 1)) != 0) {
        // Only '\n' ends a line, so a '\r' before it stays in the text.
        if (byte == '\n')
            break;
        text += byte;
    }
    return count;
}

// A state machine over m_mode: IF moves from none to condition, THEN to responses, END back to
// none, and other statements are read by the current mode. No line leads out of the broken mode;
// that takes a Reset or an entry that sets the mode.
int16_t CScriptCompiler::CompileLine(const CString& line)
{
    const CString statement = CleanScriptLine(line);
    const CString firstWord = TextBeforeChar(statement, '#');

    if (statement == kIf) {
        if (m_mode == MODE_NONE) {
            StartCondition();
            m_mode = MODE_CONDITION;
        } else {
            ReportError("Can not nest IF statements. Check for missing END.");
        }
    } else if (statement == kThen) {
        if (m_mode == MODE_CONDITION) {
            // EndBlock leaves the previous block's set in place, so each THEN must replace it, or
            // the old responses would appear in the new block too.
            delete m_responseSet;
            m_responseSet = new CScriptResponseSet;
            m_mode = MODE_RESPONSES;
        } else {
            ReportError("Misplaced THEN.");
            m_mode = MODE_BROKEN;
        }
    } else if (firstWord == kResponse) {
        if (m_mode == MODE_RESPONSES)
            StartResponse(static_cast<int16_t>(ParseInteger(TextAfterChar(statement, '#'), CString())));
        else
            ReportError("Misplaced RESPONSE.");
    } else if (statement == kEnd) {
        if (m_mode == MODE_RESPONSES) {
            EndBlock();
            m_mode = MODE_NONE;
        } else {
            ReportError("Misplaced END.");
        }
    } else if (statement.IsEmpty()) {
        // a blank line or a comment
    } else if (m_mode == MODE_NONE) {
        ReportError("Statement out side of IF END.");
    } else if (m_mode == MODE_CONDITION) {
        ParseTrigger(statement);
    } else if (m_mode == MODE_RESPONSES) {
        // Parsed before the response is checked, so errors inside a misplaced action are reported
        // as well.
        const CScriptAction action = ParseAction(statement);
        // Between THEN and the first RESPONSE there is no response to hold
        // the action: it is reported and dropped.
        if (m_response != nullptr)
            m_response->AddAction(action);
        else
            ReportError("Action outside of a RESPONSE.");
    } else {
        ReportError("Unknown Mode");
        m_mode = MODE_BROKEN;
    }
    return m_mode;
}

int32_t CScriptCompiler::ReportError(const CString& message)
{
    CString line;
    line.Format(" Line Number:%d\n", static_cast<int>(m_lineNumber));
    m_errorText += message;
    m_errorText += line;
    return -1;
}

int32_t CScriptCompiler::CheckParameter(const CString& text, int32_t number, int32_t kind)
{
    // The range test comes first because kind indexes kKindNames below. A bad kind or number
    // answers 1 without a report.
    if (kind < KIND_POINT || kind > KIND_STRING || number < 1)
        return 1;
    if (!text.IsEmpty())
        return 0;
    CString message;
    // The message has its own newline, so the entry takes two lines: "Missing parameter 2 (int)",
    // then " Line Number:7".
    message.Format("%s %d %s\n", "Missing parameter", static_cast<int>(number), kKindNames[kind]);
    ReportError(message);
    return 1;
}

void CScriptCompiler::StartCondition()
{
    delete m_condition;
    m_condition = new CScriptCondition;
}

void CScriptCompiler::StartResponse(int16_t weight)
{
    if (m_response != nullptr) {
        // The set must take a copy, since the response is deleted right after. Without a set the
        // response is simply discarded.
        if (m_responseSet != nullptr)
            m_responseSet->AddResponse(*m_response);
        delete m_response;
    }
    m_response = new CScriptResponse;
    m_response->m_weight = weight;
}

void CScriptCompiler::EndBlock()
{
    // Leaving early keeps m_response alive; CompileActionText can therefore still return it when
    // its text contains an END.
    if (m_responseSet == nullptr || m_condition == nullptr)
        return;
    if (m_response != nullptr) {
        // The last response has no following RESPONSE line to close it, so it is added here,
        // before AddBlock takes the set. Nulling m_response makes an action after the next THEN an
        // error instead of an addition to an old response.
        m_responseSet->AddResponse(*m_response);
        delete m_response;
        m_response = nullptr;
    }
    m_compiledScript->AddBlock(*m_condition, *m_responseSet);
}

CString SplitStatementsIntoLines(const CString& text)
{
    const std::string in(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()));
    std::string out;
    out.reserve(in.size() + 8);
    int depth = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (in[i] == '(') {
            ++depth;
        } else if (in[i] == ')') {
            --depth;
            // Only depth 0 ends a statement: "A(B(1))C()" becomes "A(B(1))\nC()\n". A newline
            // already present is not doubled.
            if (depth == 0 && (i + 1 == in.size() || in[i + 1] != '\n'))
                out += '\n';
        }
    }
    return CString(out.data(), static_cast<int>(out.size()));
}
