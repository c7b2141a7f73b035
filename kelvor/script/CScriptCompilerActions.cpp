// The action parser: one action statement (the name, its parameters in
// brackets) into an action record. The parameters are read by the kind of
// the action's declaration in the ACTION list into working values, which
// the common end copies into the record; a fatal check returns the record
// with its id alone (or the marker record) before that copy.
#include "script/CScriptCompiler.h"

namespace {

// The parameter text of a statement without its closing bracket.
class ActionParameters {
public:
    // Commas are split without regard to brackets or quotes. A parameter with commas of its own
    // therefore comes through whole only as a tail, which is how kind 10 hands on its nested
    // action.
    explicit ActionParameters(const CString& text) : m_text(text) {}

    // Parameter k (from 1): the text between the (k-1)-th and the k-th
    // comma; empty when there are fewer.
    CString At(int k) const
    {
        // For "a,b,c" and k = 2 the tail is "b,c" and the answer "b".
        CString rest = Tail(k - 1);
        if (k > 1 && rest.IsEmpty())
            return CString();
        return CScriptCompiler::TextBeforeChar(rest, ',');
    }
    // All text after the k-th comma, further commas included; the whole
    // text for k = 0.
    CString Tail(int k) const
    {
        CString rest = m_text;
        for (int i = 0; i < k; ++i) {
            // Too few commas answer an empty text, the same as a parameter that is there but
            // empty; callers cannot tell the two apart.
            if (rest.Find(',') < 0)
                return CString();
            rest = CScriptCompiler::TextAfterChar(rest, ',');
        }
        return rest;
    }
    const CString& All() const { return m_text; }

private:
    CString m_text;
};

// A string parameter: its first character (the opening quote) dropped, up
// to the next double quote.
CString StringOf(const CString& text)
{
    // The first character goes whatever it is, so the parameter must start with its quote. Without
    // a closing quote the rest of the text is taken.
    return text.IsEmpty() ? CString() : CScriptCompiler::TextBeforeChar(text.Mid(1), '"');
}

// The record of a fatal check of kinds 34 and 36.
CScriptAction MarkerAction()
{
    // The id is -1, not that of the action being parsed, so the caller cannot tell from the record
    // which action failed.
    return CScriptAction(-1, POINT{-1, -1}, 0, -1);
}

// The working values of one parse.
struct ActionValues {
    // Indexes are one below the member numbers: objects[1] becomes m_selector2, the target, and
    // ints[0] becomes m_int1.
    CAIObjectType objects[3];
    int32_t ints[3] = {};
    POINT point = {0, 0};
    CString strings[2];

    // Copies every working value, read or not, so what a kind does not fill ends as zero or empty.
    // The id is not touched.
    void CopyInto(CScriptAction& action) const
    {
        action.m_selector1 = objects[0];
        action.m_selector2 = objects[1];
        action.m_selector3 = objects[2];
        action.m_int1 = ints[0];
        action.m_int2 = ints[1];
        action.m_int3 = ints[2];
        action.m_point = point;
        action.m_string1 = strings[0];
        action.m_string2 = strings[1];
    }
};

} // namespace

// The name gives both the id and the declaration, the declaration gives the kind, and the kind
// decides how the text is cut and which slots are filled. Name(3,5) of kind 14 has the text "3,5"
// and ends with m_int1 = 3 and m_int2 = 5. Kind 10 calls this method again for the action inside
// its brackets.
CScriptAction CScriptCompiler::ParseAction(CString statement)
{
    const CString name = TextBeforeChar(statement, '(');
    CString text = TextAfterChar(statement, '(');
    if (name.IsEmpty()) {
        ReportError("Invalid action: No Opening bracket '('");
        return CScriptAction();
    }
    CScriptAction work;
    work.m_id = LookupAction(name);
    const CString declaration = FindDeclarationByName(m_actionList, name);
    // An unknown name yields the default record with id 0; the negative lookup result is not
    // passed on.
    if (work.m_id < 0)
        return CScriptAction();
    // A statement without any bracket ends here too, because TextAfterChar then answers an empty
    // text.
    if (text.IsEmpty()) {
        ReportError("Invalid action: Nothing after opening bracket '('");
        return work;
    }
    // The last character is cut without a look at it, so the statement must end with its bracket.
    // The test above guarantees a length of at least 1; "Name()" leaves an empty parameter text.
    text = text.Left(text.GetLength() - 1);   // the closing bracket

    const ActionParameters p(text);
    ActionValues v;
    // Integer parameter n, by the IDS list of its own declaration.
    auto integer = [&](const CString& token, int16_t n) {
        // The number n is the position in the declaration, not the slot filled. It must match the
        // parameter the token was cut from, or a symbol would be looked up in the wrong IDS list.
        return ParseInteger(token, GetParameterIdsName(GetParameter(declaration, n)));
    };
    // A check: true when the text is empty, after reporting the message.
    auto empty = [&](const CString& token, const char* message) {
        // The answer lets each kind choose: inside an if with a return the gap is fatal, while a
        // bare call reports it and parsing goes on with the empty text.
        if (!token.IsEmpty())
            return false;
        ReportError(message);
        return true;
    };
    // Works like the check above, but the message names the parameter's number and kind.
    auto missing = [&](const CString& token, int32_t number, int32_t kind) {
        return CheckParameter(token, number, kind) != 0;
    };
    const char* const kTooFew = "Too few Parameters";
    const char* const kFirstName = "Must specify first name";
    const char* const kSecondName = "Must specify second name";
    const char* const kFileName = "Must specify file name";

    const int32_t kind = ClassifySignature(declaration);
    switch (kind) {
    case 1:
        // The kinds with a single parameter (1, 4, 6 and 11) pass the whole text on without a
        // check for emptiness.
        v.point = ParsePoint(p.All());
        break;
    case 2:
        if (empty(p.At(1), kTooFew))
            return work;
        v.point = ParsePoint(p.At(1));
        // The last parameter is often read as a tail, so further commas stay in it instead of
        // being cut off.
        v.ints[0] = integer(p.Tail(1), 2);
        break;
    case 3:
        if (empty(p.At(1), kTooFew))
            return work;
        v.objects[1] = ParseObjectSelector(p.At(1));
        if (empty(p.At(2), kTooFew))
            return work;
        v.ints[0] = integer(p.At(2), 2);
        if (empty(p.At(3), kTooFew))
            return work;
        // The second object goes to m_selector3; m_selector1 stays empty for this kind.
        v.objects[2] = ParseObjectSelector(p.At(3));
        break;
    case 4:
        v.objects[1] = ParseObjectSelector(p.All());
        break;
    case 5:
        break;
    case 6:
        v.ints[0] = integer(p.All(), 1);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        if (empty(p.At(1), kTooFew))
            return work;
        // For kind 10 the object goes to the first slot, for the others to the target slot.
        v.objects[kind == 10 ? 0 : 1] = ParseObjectSelector(p.At(1));
        if (empty(p.Tail(1), kTooFew))
            return work;
        if (kind == 7) {
            v.point = ParsePoint(p.Tail(1));
        } else if (kind == 8) {
            v.objects[2] = ParseObjectSelector(p.Tail(1));
        } else if (kind == 9) {
            v.ints[0] = integer(p.Tail(1), 2);
        } else {
            // The action given as a parameter, read whole by this parser;
            // it carries the object read here as its first object.
            if (m_actionDepth >= MAX_NESTING) {
                ReportError("Too many nested functions.");
                CScriptAction inner;
                inner.m_selector1 = v.objects[0];
                return inner;
            }
            ++m_actionDepth;
            // The outer bracket is already gone, so the tail still ends with the inner action's
            // own bracket: "x,B(3))" was cut to "x,B(3)", and "B(3)" is parsed.
            CScriptAction inner = ParseAction(p.Tail(1));
            --m_actionDepth;
            // The inner record replaces the outer one, whose id is dropped. In A(x,B(y,C())) the
            // call for B sets y on the record of C, then the call for A overwrites it with x.
            inner.m_selector1 = v.objects[0];
            return inner;
        }
        break;
    case 11:
        v.strings[0] = StringOf(p.All());
        break;
    case 12:
        // Neither check is fatal for this kind: a gap is reported and the record is still filled
        // and returned.
        missing(p.At(1), 1, KIND_STRING);
        v.strings[0] = StringOf(p.At(1));
        missing(p.Tail(1), 2, KIND_INT);
        v.ints[0] = integer(p.Tail(1), 2);
        break;
    case 13:
        empty(p.At(1), kFirstName);
        empty(p.At(2), kSecondName);
        // The second name goes in front of the first: "ab","cd" gives "cdab".
        v.strings[0] = StringOf(p.At(2)) + StringOf(p.At(1));
        missing(p.Tail(2), 3, KIND_INT);
        v.ints[0] = integer(p.Tail(2), 3);
        break;
    case 14:
        // Both integers are required; a gap returns the record with its id alone, even when the
        // first was already read.
        if (missing(p.At(1), 1, KIND_INT))
            return work;
        v.ints[0] = integer(p.At(1), 1);
        if (missing(p.Tail(1), 2, KIND_INT))
            return work;
        v.ints[1] = integer(p.Tail(1), 2);
        break;
    case 15:
        // A missing file name is only reported, but a missing object drops the record's
        // parameters.
        empty(p.At(1), kFileName);
        v.strings[0] = StringOf(p.At(1));
        if (empty(p.Tail(1), kTooFew))
            return work;
        v.objects[1] = ParseObjectSelector(p.Tail(1));
        break;
    case 16:
        if (empty(p.At(1), kTooFew))
            return work;
        v.strings[0] = StringOf(p.At(1));
        if (empty(p.Tail(1), kTooFew))
            return work;
        v.point = ParsePoint(p.Tail(1));
        break;
    case 17:
        if (empty(p.At(1), kTooFew))
            return work;
        v.strings[0] = StringOf(p.At(1));
        if (empty(p.At(2), kTooFew))
            return work;
        v.point = ParsePoint(p.At(2));
        missing(p.Tail(2), 3, KIND_INT);
        v.ints[0] = integer(p.Tail(2), 3);
        break;
    case 18:
        empty(p.At(1), kFirstName);
        // The two strings stay apart here, in m_string1 and m_string2, unlike the joined names of
        // kind 13.
        v.strings[0] = StringOf(p.At(1));
        empty(p.At(2), kSecondName);
        v.strings[1] = StringOf(p.At(2));
        break;
    case 19:
        if (empty(p.At(1), kTooFew))
            return work;
        v.objects[1] = ParseObjectSelector(p.At(1));
        // The second check is skipped when the first fails, so two gaps give one report.
        if (empty(p.At(2), kTooFew) || empty(p.At(3), kTooFew))
            return work;
        v.ints[0] = integer(p.At(2), 2);
        v.ints[1] = integer(p.At(3), 3);
        break;
    case 20:
    case 21:
        missing(p.At(1), 1, KIND_STRING);
        if (kind == 21)
            empty(p.At(1), kFileName);
        v.strings[0] = StringOf(p.At(1));
        // Parameter k goes to slot k - 2: kind 20 fills two integers, kind 21 all three.
        for (int k = 2; k <= (kind == 20 ? 3 : 4); ++k) {
            missing(p.At(k), k, KIND_INT);
            v.ints[k - 2] = integer(p.At(k), static_cast<int16_t>(k));
        }
        break;
    case 22:
    case 23:
    case 24: {
        empty(p.At(1), kFileName);
        v.strings[0] = StringOf(p.At(1));
        if (empty(p.At(2), kTooFew))
            return work;
        v.objects[1] = ParseObjectSelector(p.At(2));
        // Integers from parameter 3 on, the last one the whole tail.
        const int last = kind == 22 ? 3 : kind == 23 ? 4 : 5;
        // Kinds 22, 23 and 24 read one, two and three integers. Parameter 5 lands in ints[2], the
        // last slot, so the loop cannot go further without a larger array.
        for (int k = 3; k <= last; ++k) {
            const CString token = k == last ? p.Tail(k - 1) : p.At(k);
            missing(token, k, KIND_INT);
            v.ints[k - 3] = integer(token, static_cast<int16_t>(k));
        }
        break;
    }
    case 25:
        // All three are tested before anything is read, so a gap returns before ParsePoint can add
        // a report of its own.
        for (int k = 1; k <= 3; ++k)
            if (empty(p.At(k), kTooFew))
                return work;
        // Only the point of the three can report, and it is read last.
        v.strings[0] = StringOf(p.At(1));
        v.strings[1] = StringOf(p.At(2));
        v.point = ParsePoint(p.At(3));
        missing(p.Tail(3), 4, KIND_INT);
        v.ints[0] = integer(p.Tail(3), 4);
        break;
    case 30:
    case 33:
        empty(p.At(1), kFirstName);
        empty(p.At(2), kSecondName);
        // The names are joined in pairs, the later one first: "a","b","c","d" gives "ba" and "dc".
        // Kind 33 stops there, and kind 30 adds an integer.
        v.strings[0] = StringOf(p.At(2)) + StringOf(p.At(1));
        empty(p.At(3), kFirstName);
        empty(p.At(4), kSecondName);
        v.strings[1] = StringOf(p.At(4)) + StringOf(p.At(3));
        if (kind == 30) {
            missing(p.Tail(4), 5, KIND_INT);
            v.ints[0] = integer(p.Tail(4), 5);
        }
        break;
    case 31:
        if (empty(p.At(1), kTooFew) || empty(p.At(2), kTooFew) || empty(p.Tail(2), kTooFew))
            return work;
        v.ints[0] = integer(p.At(1), 1);
        v.ints[1] = integer(p.At(2), 2);
        v.ints[2] = integer(p.Tail(2), 3);
        break;
    case 32:
        // Three strings: not read; the record carries its id alone.
        break;
    case 34:
        if (empty(p.At(1), "Missing First Param"))
            return MarkerAction();
        // This object goes to the first slot, not to the target slot that most object kinds use.
        v.objects[0] = ParseObjectSelector(p.At(1));
        if (empty(p.At(2), "Missing Second Param"))
            return MarkerAction();
        v.point = ParsePoint(p.At(2));
        if (empty(p.Tail(2), "Missing Third Parameter"))
            return MarkerAction();
        v.ints[0] = integer(p.Tail(2), 3);
        break;
    case 35:
    case 36: {
        // Kind 35 reads its point and first string, then runs on through
        // kind 36's steps on the text after its second comma.
        ActionParameters q = p;
        if (kind == 35) {
            if (empty(p.At(1), kTooFew))
                return work;
            v.point = ParsePoint(p.At(1));
            empty(p.At(2), kFirstName);
            v.strings[0] = StringOf(p.At(2));
            // From here on q.At(1) is the statement's third parameter and q.At(2) its fourth.
            q = ActionParameters(p.Tail(2));
        }
        if (empty(q.At(1), "Missing First Param"))
            return MarkerAction();
        v.objects[1] = ParseObjectSelector(q.At(1));
        empty(q.At(2), kFirstName);
        v.strings[0] = StringOf(q.At(2));
        break;
    }
    case 37:
        if (empty(p.At(1), kTooFew))
            return work;
        v.objects[1] = ParseObjectSelector(p.At(1));
        // The third integer is tested and read as the tail after the third comma, so it may
        // contain commas.
        if (empty(p.At(2), kTooFew) || empty(p.At(3), kTooFew) || empty(p.Tail(3), kTooFew))
            return work;
        v.ints[0] = integer(p.At(2), 2);
        v.ints[1] = integer(p.At(3), 3);
        v.ints[2] = integer(p.Tail(3), 4);
        break;
    case 38:
    case 39:
        missing(p.At(1), 1, KIND_STRING);
        v.strings[0] = StringOf(p.At(1));
        missing(p.At(2), 2, KIND_STRING);
        v.strings[1] = StringOf(p.At(2));
        // Parameter k goes to slot k - 3: kind 38 fills m_int1 and m_int2, kind 39 m_int3 as well.
        for (int k = 3; k <= (kind == 38 ? 4 : 5); ++k) {
            missing(p.At(k), k, KIND_INT);
            v.ints[k - 3] = integer(p.At(k), static_cast<int16_t>(k));
        }
        break;
    case 43: {
        static const char* const kMissing[6] = {
            "Missing first parameter (string)", "Missing second parameter (objtype)",
            "Missing third parameter (string)", "Missing fourth parameter (int)",
            "Missing fifth parameter (int)",    "Missing sixth parameter (int)"};
        // Every parameter is tested before the first is read and no gap is fatal, so one pass
        // reports all that are missing.
        for (int k = 1; k <= 6; ++k)
            empty(p.At(k), kMissing[k - 1]);
        v.strings[0] = StringOf(p.At(1));
        v.objects[1] = ParseObjectSelector(p.At(2));
        v.strings[1] = StringOf(p.At(3));
        for (int k = 4; k <= 6; ++k)
            v.ints[k - 4] = integer(p.At(k), static_cast<int16_t>(k));
        break;
    }
    case 44:
        if (empty(p.At(1), kTooFew))
            return work;
        v.point = ParsePoint(p.At(1));
        missing(p.At(2), 2, KIND_INT);
        // The integers go to m_int2 and m_int3; m_int1 stays 0 for this kind.
        v.ints[1] = integer(p.At(2), 2);
        missing(p.At(3), 3, KIND_INT);
        v.ints[2] = integer(p.At(3), 3);
        break;
    case 46:
        // A missing integer is reported twice, by number and as too few parameters, and is fatal.
        if (missing(p.At(1), 1, KIND_INT)) {
            ReportError(kTooFew);
            return work;
        }
        v.ints[0] = integer(p.At(1), 1);
        if (empty(p.Tail(1), kTooFew))
            return work;
        v.point = ParsePoint(p.Tail(1));
        missing(p.At(3), 3, KIND_INT);
        // The second integer goes to m_int3, so m_int2 stays 0.
        v.ints[2] = integer(p.At(3), 3);
        break;
    case 48:
        empty(p.At(1), "Must specify first string");
        v.strings[0] = StringOf(p.At(1));
        empty(p.At(2), "Must specify first string");
        empty(p.At(3), "Must specify second string");
        // The third parameter goes in front of the second: "a","b","c" gives m_string1 "a" and
        // m_string2 "cb".
        v.strings[1] = StringOf(p.At(3)) + StringOf(p.At(2));
        if (empty(p.At(4), "Missing 4th param (int)"))
            return work;
        v.ints[0] = integer(p.At(4), 4);
        missing(p.Tail(4), 5, KIND_INT);
        v.ints[1] = integer(p.Tail(4), 5);
        break;
    // Kind -1 is named unknown, any other kind without a case unhandled. The record still goes
    // through the common end and keeps its id, with empty parameters.
    default: {
        CString message;
        message.Format("Parser Error: %s action parameter list type (%d)", kind < 0 ? "Unknown" : "Unhandled",
                       static_cast<int>(kind));
        ReportError(message);
        break;
    }
    }

    v.CopyInto(work);
    return work;
}
