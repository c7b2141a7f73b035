// Compiled scripts, their blocks, conditions and responses: ownership and
// deep copies, the reader of the marker-delimited text form (from a
// resource of type 1007 or 1017, or from memory) and its two writers.
#include "script/CCompiledScript.h"

#include "frame/Dravek.h"
#include "resource/DkDimm.h"
#include "script/ScriptText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Conditions -------------------------------------------------------------

CScriptCondition::~CScriptCondition()
{
    // Each pointer leaves the list before its trigger is deleted, so the list never holds a dead
    // one.
    while (!m_triggers.IsEmpty())
        delete m_triggers.RemoveHead();
}

// The condition owns a new copy, so the caller's trigger may be a local that goes out of scope, as
// in ReadText.
void CScriptCondition::AddTrigger(const CScriptTrigger& trigger)
{
    m_triggers.AddTail(new CScriptTrigger(trigger));
}

// Adds behind the triggers already here and keeps the other's order; nothing is replaced.
void CScriptCondition::AppendCopies(const CScriptCondition& other)
{
    for (POSITION pos = other.m_triggers.GetHeadPosition(); pos != nullptr;)
        AddTrigger(*other.m_triggers.GetNext(pos));
}

void CScriptCondition::WriteText(CString& text) const
{
    // The same marker opens and closes the block, so a condition without triggers is written as
    // "CO\nCO\n".
    text += "CO\n";
    for (POSITION pos = m_triggers.GetHeadPosition(); pos != nullptr;)
        m_triggers.GetNext(pos)->AppendText(text);
    text += "CO\n";
}

void CScriptCondition::WriteText(CFile& file) const
{
    // Builds the whole block in memory with the other overload, so the file and string forms
    // cannot drift apart.
    CString text;
    WriteText(text);
    WriteStringToFile(file, text);
}

void CScriptCondition::ReadText(const CString& content)
{
    CString text = content;
    CScriptBlockWalk walk(text, "TR\n");
    for (CString block; walk.Next(block);) {
        // A new trigger for each block, so nothing read from one block carries over into the next.
        CScriptTrigger trigger(0, 0);
        trigger.ReadText(block);
        AddTrigger(trigger);
    }
}

// Responses --------------------------------------------------------------

CScriptResponse::~CScriptResponse()
{
    while (!m_actions.IsEmpty())
        delete m_actions.RemoveHead();
}

// The identifiers are the evaluation's and stay as they are.
CScriptResponse& CScriptResponse::operator=(const CScriptResponse& other)
{
    // Assigning a response to itself would otherwise delete the very actions it is about to copy.
    if (this == &other)
        return *this;
    while (!m_actions.IsEmpty())
        delete m_actions.RemoveHead();
    m_weight = other.m_weight;
    AppendActions(other);
    return *this;
}

void CScriptResponse::AddAction(const CScriptAction& action)
{
    m_actions.AddTail(new CScriptAction(action));
}

// Appends copies only; the weight of this response stays as it is, which is why operator= sets it
// separately.
void CScriptResponse::AppendActions(const CScriptResponse& other)
{
    for (POSITION pos = other.m_actions.GetHeadPosition(); pos != nullptr;)
        AddAction(*other.m_actions.GetNext(pos));
}

BOOL CScriptResponse::HasAction(int16_t id) const
{
    for (POSITION pos = m_actions.GetHeadPosition(); pos != nullptr;)
        if (m_actions.GetNext(pos)->HasId(id))
            return TRUE;
    return FALSE;
}

void CScriptResponse::RemoveActions(int16_t id)
{
    for (POSITION pos = m_actions.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the next node, so the current one is remembered here and can be
        // removed without breaking the walk.
        const POSITION at = pos;
        CScriptAction* action = m_actions.GetNext(pos);
        if (action->HasId(id)) {
            m_actions.RemoveAt(at);
            delete action;
        }
    }
}

void CScriptResponse::WriteText(CString& text) const
{
    // The longest text is "RE\n-32768": nine characters and the terminator, which fit in 16.
    char weight[16];
    // No separator follows the weight; ReadText takes the number from the text before the first
    // "AC\n".
    std::snprintf(weight, sizeof(weight), "RE\n%d", m_weight);
    text += weight;
    for (POSITION pos = m_actions.GetHeadPosition(); pos != nullptr;)
        m_actions.GetNext(pos)->WriteText(text);
    text += "RE\n";
}

void CScriptResponse::WriteText(CFile& file) const
{
    CString text;
    WriteText(text);
    WriteStringToFile(file, text);
}

// The weight is the number that starts the text before the first action.
// When the text has no action marker, that text is empty once the text is
// three characters or longer (the marker's length), so a response of only
// its weight reads its weight only when the weight has one or two digits.
void CScriptResponse::ReadText(const CString& content)
{
    CString text = content;
    const CString head = TextBeforeMarker(text, "AC\n", FALSE);
    // strtoll stops at the first character that is no digit and gives 0 when there is no number,
    // so an empty head means weight 0.
    m_weight = static_cast<int16_t>(std::strtoll(static_cast<LPCSTR>(head), nullptr, 10));
    CScriptBlockWalk walk(text, "AC\n");
    for (CString block; walk.Next(block);) {
        CScriptAction action;
        action.ReadText(block);
        AddAction(action);
    }
}

// Response sets ------------------------------------------------------------

CScriptResponseSet::~CScriptResponseSet()
{
    while (!m_responses.IsEmpty())
        delete m_responses.RemoveHead();
}

CScriptResponseSet& CScriptResponseSet::operator=(const CScriptResponseSet& other)
{
    if (this == &other)
        return *this;
    // The total is taken over as a whole because the copies below go straight into the list and
    // not through AddResponse, which would add their weights again.
    m_totalWeight = other.m_totalWeight;
    for (POSITION pos = other.m_responses.GetHeadPosition(); pos != nullptr;) {
        // The response assignment leaves the chosen position, block number and script slot alone,
        // so they are 0 in the new copy.
        CScriptResponse* copy = new CScriptResponse;
        *copy = *other.m_responses.GetNext(pos);
        m_responses.AddTail(copy);
    }
    return *this;
}

void CScriptResponseSet::AddResponse(const CScriptResponse& response)
{
    CScriptResponse* copy = new CScriptResponse;
    *copy = response;
    m_responses.AddTail(copy);
    // Keeps the total in step with the list: weights 100 and 50 give 150. A later change to a
    // stored response's m_weight is not followed.
    m_totalWeight += response.m_weight;
}

void CScriptResponseSet::WriteText(CString& text) const
{
    text += "RS\n";
    for (POSITION pos = m_responses.GetHeadPosition(); pos != nullptr;)
        m_responses.GetNext(pos)->WriteText(text);
    text += "RS\n";
}

void CScriptResponseSet::WriteText(CFile& file) const
{
    CString text;
    WriteText(text);
    WriteStringToFile(file, text);
}

void CScriptResponseSet::ReadText(const CString& content)
{
    CString text = content;
    CScriptBlockWalk walk(text, "RE\n");
    for (CString block; walk.Next(block);) {
        CScriptResponse response;
        // The response must be read before it is added, since AddResponse counts the weight it has
        // at that moment.
        response.ReadText(block);
        AddResponse(response);
    }
}

// Blocks -------------------------------------------------------------------

// The responses go first, then the triggers.
CScriptConditionResponse::~CScriptConditionResponse() = default;

void CScriptConditionResponse::WriteText(CString& text) const
{
    text += "CR\n";
    m_condition.WriteText(text);
    m_responseSet.WriteText(text);
    text += "CR\n";
}

void CScriptConditionResponse::WriteText(CFile& file) const
{
    CString text;
    WriteText(text);
    WriteStringToFile(file, text);
}

// Both parts add to what the block already holds, so it is meant for a newly made block, as
// ParseText uses it.
void CScriptConditionResponse::ReadText(const CString& content)
{
    CString text = content;
    m_condition.ReadText(TextBetweenMarkers(text, "CO\n"));
    m_responseSet.ReadText(TextBetweenMarkers(text, "RS\n"));
}

// Scripts ------------------------------------------------------------------

CCompiledScript::CCompiledScript(const CResourceName& name)
{
    LoadFromResource(name, FALSE);
}

CCompiledScript::~CCompiledScript()
{
    DeleteBlocks();
}

// Shared by the destructor and both loaders, so that a load replaces the script and does not
// extend it.
void CCompiledScript::DeleteBlocks()
{
    while (!m_blocks.IsEmpty())
        delete m_blocks.RemoveHead();
}

void CCompiledScript::AddBlock(const CScriptCondition& condition, const CScriptResponseSet& responseSet)
{
    CScriptConditionResponse* block = new CScriptConditionResponse;
    block->m_condition.AppendCopies(condition);
    // The set of a new block is empty, so an assignment that appends still gives an exact copy.
    block->m_responseSet = responseSet;
    m_blocks.AddTail(block);
}

// The old blocks go and the name changes before the resource is looked for, so a failed load
// leaves an empty script under the new name.
void CCompiledScript::LoadFromResource(const CResourceName& name, BOOL variant)
{
    DeleteBlocks();
    m_resourceName = name;
    CString text;
    {
        // The holder takes the name with one request and, when it goes,
        // cancels one and gives the object back.
        CScopedResourceHolder holder(variant ? RESOURCE_TYPE_VARIANT : RESOURCE_TYPE, name);
        CTextResource* resource = holder.Get<CTextResource>();
        if (resource == nullptr)
            return;
        resource->Request();
        if (resource->Fetch()) {
            // The text is copied out before the release, so parsing can wait until the resource
            // has been given back. If the fetch fails, it stays empty and the script gets no
            // blocks.
            text = resource->GetText();
            resource->Release();
        }
    }
    ParseText(text);
}

void CCompiledScript::LoadFromBuffer(const char* text, int32_t length)
{
    // A null text or a length of 0 or less still clears the old blocks. The resource name is left
    // as it was.
    DeleteBlocks();
    ParseText(text != nullptr && length > 0 ? CString(text, length) : CString());
}

// Peels the nesting from the outside in: one "SC" block, in it "CR" blocks, in each a "CO" and an
// "RS" block, and in the latter "RE" blocks with their "AC" actions.
void CCompiledScript::ParseText(const CString& text)
{
    CString rest = text;
    CString body = TextBetweenMarkers(rest, "SC\n");
    CScriptBlockWalk walk(body, "CR\n");
    for (CString content; walk.Next(content);) {
        CScriptConditionResponse* block = new CScriptConditionResponse;
        block->ReadText(content);
        // AddBlock stores deep copies, so the parsed block is still owned here and has to be
        // deleted.
        AddBlock(block->m_condition, block->m_responseSet);
        delete block;
    }
}

CString CCompiledScript::GetText() const
{
    CString text = "SC\n";
    for (POSITION pos = m_blocks.GetHeadPosition(); pos != nullptr;)
        m_blocks.GetNext(pos)->WriteText(text);
    text += "SC\n";
    return text;
}

BOOL CCompiledScript::WriteToFile(const CString& fileName) const
{
    CFile file;
    // modeCreate empties a file that already exists, so its old content is gone before the first
    // write.
    if (!file.Open(fileName, CFile::modeCreate | CFile::modeReadWrite))
        return FALSE;
    try {
        WriteStringToFile(file, GetText());
        // Closing inside the try lets an error raised on closing count as a failed write too.
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        // Abort closes the file without throwing, so the failure comes out as FALSE.
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

void CCompiledScript::WriteToBuffer(BYTE*& buffer, DWORD& length) const
{
    const CString text = GetText();
    length = static_cast<DWORD>(text.GetLength());
    // Even a script without blocks gives the six characters "SC\nSC\n", so the buffer is never
    // empty.
    buffer = new BYTE[length];
    std::memcpy(buffer, static_cast<LPCSTR>(text), length);
}
