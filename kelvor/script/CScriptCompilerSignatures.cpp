// The declarations of the TRIGGER and ACTION lists as the parsers read them:
// the name, the parameters and their type letters and IDS lists, and the
// parameter-list kind on which both parsers switch.
#include "script/CScriptCompiler.h"

#include <cstring>

namespace {

CString Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// One kind of the table: its letters, in order, and whether parameters
// after them may follow (any) or the list must end there.
struct SignatureKind {
    int16_t kind;
    const char* letters;
    bool any;
};

constexpr SignatureKind kKinds[] = {
    {1, "P", false},      {2, "PI", false},     {3, "OIO", true},    {4, "O", false},     {6, "I", false},
    {7, "OP", false},     {8, "OO", true},      {9, "OI", false},    {10, "OA", true},    {11, "S", false},
    {12, "SI", false},    {13, "SSI", false},   {14, "II", false},   {15, "SO", false},   {16, "SP", false},
    {17, "SPI", true},    {18, "SS", false},    {19, "OII", false},  {20, "SII", false},  {21, "SIII", true},
    {22, "SOI", false},   {23, "SOII", false},  {24, "SOIII", true}, {25, "SSPI", true},  {26, "SSP", false},
    {30, "SSSSI", false}, {31, "III", true},    {32, "SSS", false},  {33, "SSSS", false}, {34, "OPI", true},
    {35, "PS", true},     {36, "OS", true},     {37, "OIII", true},  {38, "SSII", false}, {39, "SSIII", true},
    {40, "SOS", false},   {43, "SOSIII", true}, {44, "PII", true},   {45, "IP", false},   {46, "IPI", true},
    {47, "SSSI", false},  {48, "SSSII", false},
};

// The longest list of letters in the table.
constexpr int kMostLetters = 6;

} // namespace

CString CScriptCompiler::GetFunctionName(const CString& declaration)
{
    return TextBeforeChar(declaration, '(');
}

CString CScriptCompiler::GetParameter(const CString& declaration, int16_t n)
{
    CString rest = Trimmed(TextAfterChar(declaration, '('));
    if (rest.IsEmpty())
        return CString();
    rest = rest.Left(rest.GetLength() - 1);   // the closing bracket
    CString piece;
    int16_t count = 0;
    do {
        piece = TextBeforeChar(rest, ',');
        ++count;
        rest = TextAfterChar(rest, ',');
        if (rest.IsEmpty() && count < n)
            return CString();   // past the last piece
    } while (count < n);
    return Trimmed(piece);
}

CString CScriptCompiler::GetParameterType(const CString& parameter)
{
    return TextBeforeChar(parameter, ':');
}

CString CScriptCompiler::GetParameterIdsName(const CString& parameter)
{
    return TextAfterChar(parameter, '*');
}

int32_t CScriptCompiler::GetParameterAndType(const CString& declaration, int16_t n, CString& parameter,
                                             CString& type)
{
    parameter = GetParameter(declaration, n);
    if (parameter.IsEmpty())
        return 1;
    type = GetParameterType(parameter);
    return 0;
}

int32_t CScriptCompiler::ClassifySignature(const CString& declaration)
{
    if (GetParameter(declaration, 1).IsEmpty())
        return 5;
    // The letters of the parameters, one more than the longest kind so that
    // a kind that must end can see whether another parameter follows. Only
    // the first letter is trimmed; the others are compared as they stand.
    CString letters[kMostLetters + 1];
    bool present[kMostLetters + 1] = {};
    for (int i = 0; i <= kMostLetters; ++i) {
        present[i] = GetParameterAndType(declaration, static_cast<int16_t>(i + 1), letters[i], letters[i]) == 0;
        if (!present[i])
            letters[i].Empty();
    }
    letters[0] = Trimmed(letters[0]);
    if (letters[0].IsEmpty())
        return -1;
    if (letters[0] != "P" && letters[0] != "O" && letters[0] != "I" && letters[0] != "S")
        return -1;
    for (const SignatureKind& row : kKinds) {
        const int count = static_cast<int>(std::strlen(row.letters));
        bool matches = true;
        for (int i = 0; i < count && matches; ++i)
            matches = present[i] && letters[i].GetLength() == 1 && letters[i][0] == row.letters[i];
        if (matches && (row.any || !present[count]))
            return row.kind;
    }
    return -1;
}

int16_t CScriptCompiler::ClassifyDeclaration(const CString& declaration)
{
    return static_cast<int16_t>(ClassifySignature(declaration));
}

CString CScriptCompiler::FindDeclarationByName(const CIdsSymbolList& list, const CString& name)
{
    const CIdsSymbol* symbol = list.FindByName(name, FALSE);
    return symbol != nullptr ? symbol->m_name : CString();
}

CString CScriptCompiler::FindDeclarationById(const CIdsSymbolList& list, int16_t id)
{
    const CIdsSymbol* symbol = list.FindById(id);
    return symbol != nullptr ? symbol->m_name : CString();
}
