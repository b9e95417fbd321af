#pragma once

// What the piano roll and the staff show: the notes of the engine's last layout of each.

#include "engine/tqseq.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// The notes of the piano roll's last layout.
inline std::size_t rollNotesShown()
{
    std::size_t n = 0;
    for (int32_t i = 0;; ++i, ++n) {
        int32_t index = i, x, y, w, h, id, u1, u2, u3, u4, v, d;
        RollGetNote(&index, &x, &y, &w, &h, &id, &u1, &u2, &u3, &u4, &v, &d);
        if (index < 0) break;
    }
    return n;
}

// A note head of the staff's last layout, and where it is.
struct StaffHead
{
    int32_t x, y;
};

inline std::vector<StaffHead> staffHeadsShown()
{
    std::vector<StaffHead> out;
    for (int32_t i = 0;; ++i) {
        char text[512] = {};
        int32_t index = i, type, x, y, w, h, number, id, tick, c;
        StaffGetDrawObject(&index, &type, &x, &y, &w, &h, &number, text, &id, &tick, &c);
        if (index < 0) break;
        if (type >= 9 && type <= 13) out.push_back({x, y});
    }
    return out;
}

} // namespace testsupport
