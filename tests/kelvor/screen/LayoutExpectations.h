// What a layout test expects of a panel's controls: the ids, what they are
// for, and the control class each must be built as.
#pragma once

#include "ui/DkUI.h"

#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

namespace layoutexpectations {

struct Expected {
    uint32_t panel;
    std::vector<uint32_t> ids;
    const char* what;
    std::function<bool(CUIControl*)> isOfClass;
};

template <class T>
std::function<bool(CUIControl*)> Is()
{
    return [](CUIControl* p) { return dynamic_cast<T*>(p) != nullptr; };
}

// Exactly T, not a subclass of it (the generic controls).
template <class T>
std::function<bool(CUIControl*)> IsExactly()
{
    return [](CUIControl* p) { return p != nullptr && typeid(*p) == typeid(T); };
}

// The ids first to last, both included.
inline std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> ids;
    for (uint32_t id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace layoutexpectations
