// The trigger parser: one trigger statement ("!" for a negated trigger, the
// name, its parameters in brackets) into a trigger record added to the
// condition under construction. The parameters are read by the kind of the
// trigger's declaration in the TRIGGER list.
#include "script/CScriptCompiler.h"

namespace {

// The parameter text of a statement as the trigger parser takes it apart;
// it still ends with the closing bracket.
class TriggerParameters {
public:
    explicit TriggerParameters(const CString& text) : m_rest(text) {}

    // The text before the next comma (all of it without one); the rest
    // becomes what follows that comma.
    CString Next()
    {
        const CString token = CScriptCompiler::TextBeforeChar(m_rest, ',');
        m_rest = CScriptCompiler::TextAfterChar(m_rest, ',');
        return token;
    }
    // The rest without its closing bracket.
    CString Last() const { return m_rest.Left(m_rest.GetLength() - 1); }
    // One parameter of the rest: the next one, without the closing bracket
    // when it is the last; the rest becomes what follows its comma.
    CString One()
    {
        if (m_rest.Find(',') >= 0)
            return Next();
        const CString token = Last();
        m_rest.Empty();
        return token;
    }
    const CString& Rest() const { return m_rest; }
    // Drops the rest up to and including its first comma.
    void SkipComma() { m_rest = CScriptCompiler::TextAfterChar(m_rest, ','); }

private:
    CString m_rest;
};

// A string parameter: its first character (the opening quote) dropped, up
// to the next double quote.
CString StringOf(const CString& token)
{
    return CScriptCompiler::TextBeforeChar(token.Mid(token.IsEmpty() ? 0 : 1), '"');
}

} // namespace

int32_t CScriptCompiler::ParseTrigger(CString statement)
{
    uint32_t flags = 0;
    if (!statement.IsEmpty() && statement[0] == '!') {
        flags |= CScriptTrigger::FLAG_NEGATE;
        statement = statement.Mid(1);
    }
    const CString name = TextBeforeChar(statement, '(');
    if (name.IsEmpty()) {
        ReportError("Invlaid trigger: No Opening bracket '('");
        return -1;
    }
    const int16_t id = LookupTrigger(name);
    const CString declaration = FindDeclarationByName(m_triggerList, name);
    if (id < 0)
        return -1;
    TriggerParameters p(TextAfterChar(statement, '('));
    if (p.Rest().IsEmpty()) {
        ReportError("Invalid trigger: Nothing after opening bracket '('");
        return -1;
    }

    CScriptTrigger trigger(id, 0);
    trigger.m_flags = flags;
    // Integer parameter n, by the IDS list of its declaration.
    auto integer = [&](const CString& token, int16_t n) {
        return ParseInteger(token, GetParameterIdsName(GetParameter(declaration, n)));
    };
    // A fatal message: nothing is added.
    auto fail = [&](const char* message) {
        ReportError(message);
        return -1;
    };

    const int16_t kind = ClassifyDeclaration(declaration);
    switch (kind) {
    case 5:
        break;
    case 4: {
        const CString token = p.Last();
        if (token.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_selector = ParseObjectSelector(token);
        break;
    }
    case 6: {
        const CString token = p.Last();
        if (token.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_int1 = integer(token, 1);
        break;
    }
    case 9: {
        const CString object = p.Next();
        if (object.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_selector = ParseObjectSelector(object);
        const CString value = p.Last();
        if (value.IsEmpty())
            return fail("Missing Second Parameter");
        trigger.m_int1 = integer(value, 2);
        break;
    }
    case 14: {
        const CString first = p.Next();
        if (first.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_int1 = integer(first, 1);
        const CString second = p.Last();
        if (second.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_int2 = integer(second, 2);
        break;
    }
    case 19: {
        const CString object = p.Next();
        if (object.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_selector = ParseObjectSelector(object);
        const CString first = p.Next();
        if (first.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_int1 = integer(first, 2);
        const CString second = p.Last();
        if (second.IsEmpty())
            return fail("Missing First Parameter");
        trigger.m_int2 = integer(second, 3);
        break;
    }
    case 37: {
        const CString object = p.Next();
        if (object.IsEmpty())
            return fail("Missing ObjDef Parameter");
        trigger.m_selector = ParseObjectSelector(object);
        const CString first = p.Next();
        if (first.IsEmpty())
            return fail("Missing All Int Parameters");
        trigger.m_int1 = integer(first, 2);
        if (p.Rest().IsEmpty())
            return fail("Missing second and third int Parameters");
        // One parameter, as everywhere else: the whole rest would hide a
        // symbol behind the comma and the third integer.
        trigger.m_int2 = integer(TextBeforeChar(p.Rest(), ','), 3);
        p.SkipComma();
        const CString third = p.Last();
        if (third.IsEmpty())
            return fail("Missing third int Parameter");
        trigger.m_int3 = integer(third, 4);
        break;
    }
    case 11: {
        trigger.m_string1 = StringOf(p.Rest());
        CheckParameter(trigger.m_string1, 1, KIND_STRING);
        break;
    }
    case 12: {
        const CString name1 = p.Next();
        if (name1.IsEmpty())
            ReportError("Must specify first name");
        trigger.m_string1 = StringOf(name1);
        const CString value = p.Last();
        CheckParameter(value, 2, KIND_INT);
        trigger.m_int1 = integer(value, 2);
        break;
    }
    case 13: {
        const CString a = p.Next();
        if (a.IsEmpty())
            ReportError("Must specify first name");
        const CString b = p.Next();
        if (b.IsEmpty())
            ReportError("Must specify second name");
        trigger.m_string1 = StringOf(b) + StringOf(a);
        const CString value = p.Last();
        CheckParameter(value, 3, KIND_INT);
        trigger.m_int1 = integer(value, 3);
        break;
    }
    case 15: {
        trigger.m_string1 = StringOf(p.Rest());
        CheckParameter(trigger.m_string1, 1, KIND_STRING);
        p.SkipComma();
        const CString object = p.Last();
        if (object.IsEmpty())
            return fail("Missing Second Parameter");
        trigger.m_selector = ParseObjectSelector(object);
        break;
    }
    case 18: {
        const CString a = p.Next();
        if (a.IsEmpty())
            ReportError("Must specify first name");
        trigger.m_string1 = StringOf(a);
        const CString b = p.Next();
        if (b.IsEmpty())
            ReportError("Must specify second name");
        trigger.m_string2 = StringOf(b);
        break;
    }
    case 22: {
        const CString name1 = p.Next();
        if (name1.IsEmpty())
            ReportError("Missing first param (String)");
        trigger.m_string1 = StringOf(name1);
        const CString object = p.Next();
        if (object.IsEmpty())
            ReportError("Missing second param (Obj)");
        trigger.m_selector = ParseObjectSelector(object);
        const CString value = p.One();
        CheckParameter(value, 3, KIND_INT);
        trigger.m_int1 = integer(value, 3);
        break;
    }
    case 33:
    case 30: {
        CString names[4];
        for (int i = 0; i < 4; ++i) {
            names[i] = p.Next();
            if (names[i].IsEmpty())
                ReportError(i % 2 == 0 ? "Must specify first name" : "Must specify second name");
        }
        trigger.m_string1 = StringOf(names[1]) + StringOf(names[0]);
        trigger.m_string2 = StringOf(names[3]) + StringOf(names[2]);
        if (kind == 30) {
            const CString value = p.One();
            CheckParameter(value, 5, KIND_INT);
            trigger.m_int1 = integer(value, 5);
        }
        break;
    }
    case 34: {
        const CString object = p.Next();
        if (object.IsEmpty())
            return fail("Missing First Param");
        trigger.m_selector = ParseObjectSelector(object);
        const CString point = p.Next();
        if (point.IsEmpty())
            return fail("Missing Second Param");
        trigger.m_point = ParsePoint(point);
        const CString value = p.Last();
        if (value.IsEmpty())
            return fail("Missing Third Parameter");
        trigger.m_int1 = integer(value, 3);
        break;
    }
    default: {
        CString message;
        message.Format("Parser Error: Unknown trigger parameter list type (%d)", static_cast<int>(kind));
        ReportError(message);
        break;
    }
    }

    if (m_condition != nullptr)
        m_condition->AddTrigger(trigger);
    return 1;
}
