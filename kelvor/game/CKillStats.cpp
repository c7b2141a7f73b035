// The kill statistics: fifty 16-bit counters that stop at their ends.
#include "game/CGameJournal.h"

#include "frame/DkAssert.h"

namespace {

// Called first by all four accessors, so the range test comes before m_counters is touched.
void CheckIndex(int32_t index)
{
    DK_ASSERT_MSG(index >= 0 && index < CKillStats::CounterCount, "CKillStats: index outside 0..49");
}

} // namespace

uint16_t CKillStats::Get(int32_t index)
{
    CheckIndex(index);
    return m_counters[index];
}

void CKillStats::Set(int32_t index, int32_t value)
{
    CheckIndex(index);
    m_counters[index] = static_cast<uint16_t>(value);
}

void CKillStats::Increment(int32_t index)
{
    CheckIndex(index);
    // Without this test a count of 65535 would wrap to 0.
    if (m_counters[index] != 0xFFFF)
        ++m_counters[index];
}

void CKillStats::Decrement(int32_t index)
{
    CheckIndex(index);
    // A count of 0 stays 0, where an unsigned decrement would give 65535.
    if (m_counters[index] != 0)
        --m_counters[index];
}
