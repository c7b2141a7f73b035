// The effect factory: which opcodes give which class, which give none, the
// dice-sides mend in the caller's record, the dice property, a plain effect
// (whose two bodies stop the program), and the opcode name table.
#include "effect/CGameEffect.h"

#include "effect/EffectOpcodes.h"
#include "fixtures/EffectRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using fixtures::EffectRecordWriter;

// The dynamic class of an effect.
const std::type_info& TypeOf(const CGameEffect& effect)
{
    // For a reference to a class with virtual functions, typeid looks at the object itself, so an
    // effect held as a CGameEffect still reports the class the factory chose.
    return typeid(effect);
}

// The caller owns the result, which is null for an opcode without a class, so a test that
// dereferences it at once must pass an opcode that has one. The record is local: a change the
// factory makes in it is not seen here, which is why the dice-sides test calls CreateEffect
// itself.
std::unique_ptr<CGameEffect> Make(uint16_t opcode)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode);
    return std::unique_ptr<CGameEffect>(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
}

TEST(EffectFactory, OpcodesWithoutAClassGiveNoEffect)
{
    // The values sit on the edges of the gaps: 61 stands alone between 60 and 62, 176 and 185 are
    // the ends of a run, and 213 is the first number past the last class. The second loop takes
    // the neighbours on the other side of each edge.
    for (uint16_t opcode : {61, 176, 180, 185, 213, 0xFFFF})
        EXPECT_EQ(Make(opcode), nullptr) << opcode;
    for (uint16_t opcode : {0, 60, 62, 175, 186, 212}) {
        std::unique_ptr<CGameEffect> effect = Make(opcode);
        ASSERT_NE(effect, nullptr) << opcode;
        EXPECT_EQ(effect->opcode, opcode);
    }
}

TEST(EffectFactory, DiceSidesOfMinusOneBecomeZeroInTheCallersRecordToo)
{
    // 17 has a class and 61 has none, so the pair shows that the record is mended even when no
    // effect comes back.
    for (uint16_t opcode : {17, 61}) {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode);
        record.diceSides = -1;
        std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
        EXPECT_EQ(record.diceSides, 0) << opcode;
        if (effect != nullptr)
            EXPECT_EQ(effect->diceSides, 0);
    }
    // Other values stay.
    CGameEffectRecord record;
    InitEffectRecord(record, 17);
    // The nearest other negative value: it shows that exactly -1 is replaced, not everything below
    // zero.
    record.diceSides = -2;
    std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    EXPECT_EQ(record.diceSides, -2);
    EXPECT_EQ(effect->diceSides, -2);
}

TEST(EffectFactory, BuiltClassesByOpcode)
{
    const std::unique_ptr<CGameEffect> death = Make(CGameEffectDeath::OPCODE);
    const std::unique_ptr<CGameEffect> stone = Make(CGameEffectStoneToFlesh::OPCODE);
    const std::unique_ptr<CGameEffect> petrify = Make(CGameEffectPetrification::OPCODE);
    EXPECT_EQ(TypeOf(*death), typeid(CGameEffectDeath));
    EXPECT_EQ(TypeOf(*stone), typeid(CGameEffectStoneToFlesh));
    EXPECT_EQ(TypeOf(*petrify), typeid(CGameEffectPetrification));
    // HasOwnClass answers from the number alone; no effect is built.
    for (uint16_t opcode : {13, 43, 134})
        EXPECT_TRUE(CGameEffect::HasOwnClass(opcode)) << opcode;
    for (uint16_t opcode : {61, 213})
        EXPECT_FALSE(CGameEffect::HasOwnClass(opcode)) << opcode;
}

// The dice classes answer 1, every other class 0.
TEST(EffectFactory, DicePropertyByOpcode)
{
    // 186 and 202 are the ends of the run of dice opcodes; 175 and 203 in the next loop are the
    // nearest opcodes outside it that have a class.
    for (uint16_t opcode : {6, 12, 17, 18, 22, 186, 202})
        EXPECT_EQ(Make(opcode)->HasProperty(), 1) << opcode;
    for (uint16_t opcode : {0, 1, 10, 13, 25, 32, 175, 203})
        EXPECT_EQ(Make(opcode)->HasProperty(), 0) << opcode;
}

// Every opcode but 61 and 176..185 has a class of its own, which its copy
// keeps; 188..191 share one. Exactly the dice classes answer 1 to
// HasProperty.
TEST(EffectFactory, EveryOpcodeHasItsClass)
{
    // The loop runs one past the last class, so that 213 takes the branch without an effect.
    for (int opcode = 0; opcode <= 213; ++opcode) {
        SCOPED_TRACE(opcode);
        const bool bWithout = opcode == 61 || (opcode >= 176 && opcode <= 185) || opcode > 212;
        EXPECT_EQ(CGameEffect::HasOwnClass(static_cast<uint16_t>(opcode)), !bWithout);
        std::unique_ptr<CGameEffect> effect = Make(static_cast<uint16_t>(opcode));
        if (bWithout) {
            EXPECT_EQ(effect, nullptr);
            continue;
        }
        ASSERT_NE(effect, nullptr);
        // An opcode with a class must never come out as a plain CGameEffect, whose bodies stop the
        // program.
        EXPECT_NE(TypeOf(*effect), typeid(CGameEffect));
        // Copy hands over a new object, which the test has to delete.
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(TypeOf(*copy), TypeOf(*effect));
        EXPECT_EQ(copy->opcode, opcode);
        const bool bDice = opcode == 6 || opcode == 12 || opcode == 17 || opcode == 18 || opcode == 22 ||
                           (opcode >= 186 && opcode <= 202);
        EXPECT_EQ(effect->HasProperty(), bDice ? 1 : 0);
    }
    // Only the two ends of the shared run are compared.
    EXPECT_EQ(TypeOf(*Make(188)), TypeOf(*Make(191)));
}

// The two base bodies are not pure virtual, so a class that forgets to replace them still compiles
// and can be built; the mistake shows only when one of them is called.
class ClassWithoutBody : public CGameEffect {
public:
    using CGameEffect::CGameEffect;
};

// A plain effect, or a class that does not replace the two bodies, is a
// programming error.
TEST(EffectFactoryDeathTest, BaseBodiesAssert)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffectDeath::OPCODE);
    ClassWithoutBody effect(record, {-1, -1}, -1, {-1, -1});
    // The statement runs in a child process, so the exit ends that child and the test goes on to
    // the next check.
    EXPECT_EXIT(effect.ApplyEffect(nullptr), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(delete effect.Copy(), ::testing::ExitedWithCode(3), "");
    InitEffectRecord(record, CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER);
    // Built by its constructor, since the factory gives a derived class or nothing.
    CGameEffect plain(record, {-1, -1}, -1, {-1, -1});
    EXPECT_EXIT(plain.ApplyEffect(nullptr), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(delete plain.Copy(), ::testing::ExitedWithCode(3), "");
}

// A stored list with a record the factory builds nothing for: the reader
// skips that record and keeps the others.
TEST(EffectFactory, ListReaderSkipsARecordWithoutClass)
{
    EffectRecordWriter stored;
    // The records without a class stand between good ones: a reader that stopped at the first of
    // them would return only 12.
    for (uint16_t opcode : {12, 61, 17, 213, 18}) {
        EffectRecordWriter::Fields fields;
        fields.opcode = opcode;
        fields.timing = CGameEffect::TIMING_RUNNING;
        stored.Add(fields);
    }
    CEffectList list;
    list.Unmarshal(reinterpret_cast<const uint8_t*>(stored.Bytes().data()),
                   static_cast<uint32_t>(stored.Bytes().size()));
    std::vector<uint16_t> opcodes;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        opcodes.push_back(list.GetNext(pos)->opcode);
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{12, 17, 18}));
}

TEST(EffectFactory, OpcodeNamesAsStored)
{
    // The comparisons are exact, blanks included. Entries 0, 12, 83 and 149 are filled up to 26
    // characters, for example 2 + 24 for "AC" and 6 + 20 for "DAMAGE", while 132, 150 and 153 have
    // no filling.
    const CString* names = CGameEffect::opcodeNameTable;
    EXPECT_EQ(std::string(names[0]), "AC" + std::string(24, ' '));
    EXPECT_EQ(std::string(names[12]), "DAMAGE" + std::string(20, ' '));
    EXPECT_EQ(std::string(names[83]), "IMMUNITYTOPROJECTILE      ");
    // An opcode without a class still takes up an entry, which keeps the later names at their own
    // numbers.
    EXPECT_EQ(std::string(names[61]), "");
    EXPECT_EQ(std::string(names[132]), "NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT");
    EXPECT_EQ(std::string(names[149]), "IDENTIFY" + std::string(18, ' '));
    EXPECT_EQ(std::string(names[150]), "DETECTTRAPS");
    EXPECT_EQ(std::string(names[153]), "SANCTUARY");
    EXPECT_EQ(std::string(names[154]), "e");
    EXPECT_EQ(std::string(names[165]), "p");
    for (int n = 166; n < CGameEffect::OPCODE_NAME_COUNT; ++n)
        EXPECT_EQ(std::string(names[n]), "q") << n;
    // 84 to 108 end in blanks and tabs.
    for (int n = 84; n <= 108; ++n) {
        // The exact mix of blanks and tabs is left open: only the length, a tab at the end and at
        // least one blank are required.
        const std::string name(names[n]);
        EXPECT_GE(name.size(), 13u) << n;
        EXPECT_LE(name.size(), 25u) << n;
        EXPECT_EQ(name.back(), '\t') << n;
        EXPECT_NE(name.find(' '), std::string::npos) << n;
    }
    // The 16 characters are the 15 of the name and the first blank after it, so a longer name with
    // the same beginning would not match.
    EXPECT_EQ(std::string(names[84]).substr(0, 16), "RESISTMAGICFIRE ");
    EXPECT_EQ(std::string(names[104]).substr(0, 3), "XP ");
}

} // namespace
