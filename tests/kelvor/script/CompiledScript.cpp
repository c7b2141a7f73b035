// Compiled scripts: the reader of the text form (from memory and from a
// resource, plain or scrambled), exact round trips through both writers,
// short and unterminated texts, and deep copies.
#include "script/CCompiledScript.h"

#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/TextResourceWriter.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The empty selector: fourteen zeros, a region of four -1 values and an empty name. The same
// marker opens and closes a block, here OB, and the closing one follows the name without a blank.
// The round trips compare whole texts, so this spacing matters.
const std::string B = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"OB\n";
// The empty selector with only the name filled in, so that its place among an action's three
// selectors can be checked.
const std::string G = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"Guard\"OB\n";
// A selector with allegiance 30, the first number, and a circle as region. The text holds 30 as
// the second region value, while the loaded selector holds 40; the writer has to turn it back into
// 30.
const std::string SEE = "OB\n30 0 0 0 0 0 0 0 0 0 0 0 0 0 [10.30.5.-1] \"\"OB\n";

// The smallest complete script: one block, one trigger, one response of weight 100 and one action.
// The weight stands directly before the action marker, and the action's id directly before its
// first selector. The first number after the three selectors is m_int1.
const std::string T1 = "SC\nCR\nCO\nTR\n16419 0 0 0 0 [0,0] \"\" \"\" " + B +
                       "TR\nCO\nRS\nRE\n100AC\n30" + B + B + B +
                       "1 0 0 0 0\"GLOBALfoo\" \"\" AC\nRE\nRS\nCR\nSC\n";

// The fuller script: a negated trigger with a region, a second trigger with a string, and two
// responses of weights 30 and 70, the first of them with two actions. It covers a named selector,
// a point with a negative coordinate and lists of more than one entry.
const std::string S2 = "SC\nCR\nCO\nTR\n16412 0 1 0 0 [0,0] \"\" \"\" " + SEE +
                       "TR\nTR\n16399 0 0 0 0 [0,0] \"LOCALSdone\" \"\" " + B +
                       "TR\nCO\nRS\nRE\n30AC\n3" + B + G + B + "0 0 0 0 0\"\" \"\" AC\nAC\n23" + B + B + B +
                       "0 10 -20 0 0\"\" \"\" AC\nRE\nRE\n70AC\n30" + B + B + B +
                       "1 0 0 0 0\"LOCALSdone\" \"\" AC\nRE\nRS\nCR\nSC\n";

// The length is passed along with the pointer, so the reader has to go by it and not by a
// terminator. The shortened texts further down depend on this.
void Load(CCompiledScript& script, const std::string& text)
{
    script.LoadFromBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// WriteToBuffer allocates the buffer and the caller releases it with delete[]. The string is built
// from the returned length, so an extra or missing byte at the end shows in the comparison.
std::string Written(const CCompiledScript& script)
{
    BYTE* buffer = nullptr;
    DWORD length = 0;
    script.WriteToBuffer(buffer, length);
    std::string text(reinterpret_cast<const char*>(buffer), length);
    delete[] buffer;
    return text;
}

// Gives null when the script has no block at the index. The pointer still belongs to the script's
// list and must not be deleted or used after the script is loaded again.
CScriptConditionResponse* Block(CCompiledScript& script, int index)
{
    POSITION pos = script.m_blocks.FindIndex(index);
    return pos != nullptr ? script.m_blocks.GetAt(pos) : nullptr;
}

// The same lookup for the lists inside a block, again with null past the end and a pointer that
// the list keeps.
template <class T>
T* At(CTypedPtrList<CPtrList, T*>& list, int index)
{
    POSITION pos = list.FindIndex(index);
    return pos != nullptr ? list.GetAt(pos) : nullptr;
}

// The loaded fields are checked as well as the written text, because a reader and a writer that
// swapped the same two fields would still agree with each other.
TEST(CompiledScript, RoundTripsAreExact)
{
    CCompiledScript one;
    Load(one, T1);
    // This has to stop the test on failure, since the block is used through its pointer right
    // after.
    ASSERT_EQ(one.m_blocks.GetCount(), 1);
    CScriptConditionResponse* block = Block(one, 0);
    ASSERT_EQ(block->m_condition.m_triggers.GetCount(), 1);
    EXPECT_EQ(block->m_condition.m_triggers.GetHead()->m_id, 16419);
    // The total is the sum of the response weights, here a single 100; in the second script it is
    // 30 + 70.
    EXPECT_EQ(block->m_responseSet.m_totalWeight, 100);
    ASSERT_EQ(block->m_responseSet.m_responses.GetCount(), 1);
    CScriptResponse* response = block->m_responseSet.m_responses.GetHead();
    EXPECT_EQ(response->m_weight, 100);
    ASSERT_EQ(response->m_actions.GetCount(), 1);
    EXPECT_EQ(response->m_actions.GetHead()->m_id, 30);
    EXPECT_EQ(response->m_actions.GetHead()->m_int1, 1);
    EXPECT_EQ(std::string(response->m_actions.GetHead()->m_string1), "GLOBALfoo");
    EXPECT_EQ(Written(one), T1);

    // Pins the length of the text, so that a change to it is noticed; the cuts in a later test
    // step through this same text.
    ASSERT_EQ(S2.size(), 750u);
    CCompiledScript two;
    Load(two, S2);
    ASSERT_EQ(two.m_blocks.GetCount(), 1);
    block = Block(two, 0);
    ASSERT_EQ(block->m_condition.m_triggers.GetCount(), 2);
    const CScriptTrigger* seen = block->m_condition.m_triggers.GetHead();
    // The second number after the trigger's id holds the flags, and its lowest bit negates the
    // trigger.
    EXPECT_EQ(seen->m_flags & CScriptTrigger::FLAG_NEGATE, 1u);
    EXPECT_EQ(seen->m_selector.m_allegiance, 30);
    EXPECT_EQ(seen->m_selector.m_regionKind, CAIObjectType::REGION_CIRCLE);
    // Read from 30 in the text. Written(two) below gives 30 again, so the conversion has to be
    // exact in both directions.
    EXPECT_EQ(seen->m_selector.m_circle[1], 40);
    EXPECT_EQ(seen->m_selector.m_circle[2], 5);
    EXPECT_EQ(block->m_responseSet.m_totalWeight, 100);
    ASSERT_EQ(block->m_responseSet.m_responses.GetCount(), 2);
    EXPECT_EQ(block->m_responseSet.m_responses.GetHead()->m_weight, 30);
    EXPECT_EQ(block->m_responseSet.m_responses.GetHead()->m_actions.GetCount(), 2);
    // The name sits in the second of the three selector blocks, so it has to arrive in
    // m_selector2.
    EXPECT_EQ(std::string(At(block->m_responseSet.m_responses.GetHead()->m_actions, 0)->m_selector2.m_name), "Guard");
    EXPECT_EQ(block->m_responseSet.m_responses.GetTail()->m_weight, 70);
    EXPECT_EQ(Written(two), S2);
}

// The fixture writer builds the same text from plain values.
TEST(CompiledScript, FixtureWriterAgreesWithTheReader)
{
    using namespace fixtures;
    // Only the values that differ from the defaults are set. The match with T1 therefore also pins
    // the fixture's defaults, such as the empty selectors and strings.
    ScriptBlockText block;
    ScriptTriggerText trigger;
    trigger.id = 16419;
    block.triggers.push_back(trigger);
    ScriptActionText action;
    action.id = 30;
    action.int1 = 1;
    action.string1 = "GLOBALfoo";
    block.responses.push_back({100, {action}});
    EXPECT_EQ(CompiledScriptWriter().AddBlock(block).Text(), T1);
}

TEST(CompiledScript, ShortAndEmptyTexts)
{
    struct Case {
        std::string text;
        int blocks;
    };
    // Text without markers gives no block and no failure. A block with an empty condition and an
    // empty response set still counts as one.
    const Case cases[] = {{"SC\nSC\n", 0}, {"", 0}, {"no markers", 0}, {"SC\nCR\nCO\nCO\nRS\nRS\nCR\nSC\n", 1}};
    for (const Case& c : cases) {
        CCompiledScript script;
        Load(script, c.text);
        EXPECT_EQ(script.m_blocks.GetCount(), c.blocks) << c.text;
    }
    CCompiledScript emptyCondition;
    // Two responses that hold nothing but their weights, 3 and 5, so the total is 8 although there
    // is no action to run.
    Load(emptyCondition, "SC\nCR\nCO\nCO\nRS\nRE\n3RE\nRE\n5RE\nRS\nCR\nSC\n");
    ASSERT_EQ(emptyCondition.m_blocks.GetCount(), 1);
    EXPECT_TRUE(Block(emptyCondition, 0)->m_condition.m_triggers.IsEmpty());
    EXPECT_EQ(Block(emptyCondition, 0)->m_responseSet.m_totalWeight, 8);

    // Neither the block nor the script closed: read once, in bounded time.
    CCompiledScript open;
    // A reader that went on looking for the missing CR and SC could loop or add the same block
    // twice; the count of one rules out the second.
    Load(open, "SC\nCR\nCO\nCO\nRS\nRE\n5RE\nRS\n");
    ASSERT_EQ(open.m_blocks.GetCount(), 1);
    EXPECT_TRUE(Block(open, 0)->m_condition.m_triggers.IsEmpty());
    ASSERT_EQ(Block(open, 0)->m_responseSet.m_responses.GetCount(), 1);
    EXPECT_EQ(Block(open, 0)->m_responseSet.m_responses.GetHead()->m_weight, 5);
    EXPECT_TRUE(Block(open, 0)->m_responseSet.m_responses.GetHead()->m_actions.IsEmpty());

    // A response of only its weight: the weight is read from the text before
    // the first action marker, which is empty for three characters or more.
    for (const auto& [text, weight] : {std::pair<std::string, int>{"RE\n50RE\n", 50}, {"RE\n100RE\n", 0}}) {
        CCompiledScript script;
        Load(script, "SC\nCR\nCO\nCO\nRS\n" + text + "RS\nCR\nSC\n");
        ASSERT_EQ(script.m_blocks.GetCount(), 1);
        EXPECT_EQ(Block(script, 0)->m_responseSet.m_totalWeight, weight) << text;
    }

    // Cut anywhere, the reader stays inside the text.
    using namespace fixtures;
    // S2 has 750 characters, so steps of 7 cut it at 0, 7 and so on up to 749. The cuts fall
    // inside markers, numbers and quoted strings.
    for (size_t n = 0; n <= S2.size(); n += 7) {
        CCompiledScript cut;
        Load(cut, S2.substr(0, n));
        // Where the cut falls decides whether the block is kept, so only the upper bound is
        // checked.
        EXPECT_LE(cut.m_blocks.GetCount(), 1);
    }
}

// AddBlock has to copy the triggers, responses and actions themselves. With copied pointers the
// later changes to the source would show in the copy, and both scripts would own the same objects.
TEST(CompiledScript, CopiesAreDeep)
{
    CCompiledScript source;
    Load(source, S2);
    CCompiledScript copy;
    CScriptConditionResponse* block = Block(source, 0);
    copy.AddBlock(block->m_condition, block->m_responseSet);
    // The source is changed only after the copy was made, once in the condition and once in the
    // response set, since these are copied as two separate arguments.
    block->m_condition.m_triggers.GetHead()->m_selector.m_name = "changed";
    block->m_responseSet.m_responses.GetHead()->m_actions.GetHead()->m_int1 = 99;
    EXPECT_EQ(Written(copy), S2);
}

// Scripts served as resources (types 1007 and 1017) and written to files.
class CompiledScriptResource : public OverrideFolderTest {};

TEST_F(CompiledScriptResource, LoadsPlainAndScrambledResourcesByVariant)
{
    // The same resource type serves plain and scrambled text. The reader has to tell them apart
    // from the content, as the caller passes nothing about it.
    InstallFiles("bcs", {{"PLAIN", T1}, {"SCRAMBLE", fixtures::ScrambledText(S2)}});
    // The constructor loads at once. The name is given in lower case and still finds PLAIN, as
    // resource names compare without regard to case.
    CCompiledScript plain(CResourceName("plain"));
    EXPECT_EQ(plain.m_blocks.GetCount(), 1);
    EXPECT_EQ(Written(plain), T1);
    EXPECT_TRUE(plain.m_resourceName == CResourceName("PLAIN"));

    CCompiledScript scrambled;
    scrambled.LoadFromResource(CResourceName("SCRAMBLE"), FALSE);
    EXPECT_EQ(Written(scrambled), S2);
    // Loading again replaces the blocks; an unknown or empty name empties.
    scrambled.LoadFromResource(CResourceName("PLAIN"), FALSE);
    EXPECT_EQ(Written(scrambled), T1);
    // A failed load must not leave the blocks of the previous script behind, or a creature would
    // go on with a script it no longer names.
    for (const char* name : {"ABSENT", ""}) {
        scrambled.LoadFromResource(CResourceName(name), FALSE);
        EXPECT_TRUE(scrambled.m_blocks.IsEmpty()) << name;
    }
    // The variant looks for type 1017, which the folder does not hold.
    CCompiledScript variant;
    variant.LoadFromResource(CResourceName("PLAIN"), TRUE);
    EXPECT_TRUE(variant.m_blocks.IsEmpty());
}

TEST_F(CompiledScriptResource, WriteToFileAnswersSuccessOrFailure)
{
    CCompiledScript script;
    Load(script, T1);
    // The path is relative, and the file is read back from the fixture's folder below, so that
    // folder has to be the current one during the test.
    ASSERT_TRUE(script.WriteToFile(".\\written.bcs"));
    // Binary mode keeps the line ends as they were written, which an exact comparison needs.
    std::ifstream in(m_dir.Path() + "/written.bcs", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), T1);
    // A folder that does not exist makes the file impossible to create, and the answer has to be
    // false.
    EXPECT_FALSE(script.WriteToFile(".\\no such folder\\x.bcs"));
}

} // namespace
