#pragma once

// Shared set-up of the song player's tests: the engine for edition 4 in a temporary HOME, and the events of a
// sequence read back as plain records.

#include "documents/documents_test_support.h"

#include "engine/tqseq.h"
#include "songsheet/Zel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sheettest {

struct Ev
{
    int32_t tick = 0;
    int32_t status = 0;
    int32_t d1 = 0;
    int32_t d2 = 0;
    std::string text; // the stored text; for a chord its name

    friend bool operator==(const Ev&, const Ev&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.tick << ", " << e.status << ", " << e.d1 << ", " << e.d2 << ", \"" << e.text << "\"}";
}

// Every event of the sequence in time order.
inline std::vector<Ev> events(int32_t seq)
{
    std::vector<Ev> out;
    int32_t id = 0;
    for (;;) {
        Ev e;
        int32_t d3 = 0;
        SmfGetNextEvent(seq, &id, &e.tick, &e.status, &e.d1, &e.d2, &d3);
        if (id < 100) break;
        std::array<char, 1024> buf{};
        if (e.status == -2) {
            int32_t copy = id;
            SmfGetEventValue1(seq, &copy, buf.data());
        } else {
            SmfGetEventString(seq, id, buf.data());
        }
        e.text = buf.data();
        out.push_back(e);
    }
    return out;
}

// The events of one status.
inline std::vector<Ev> eventsOf(int32_t seq, int32_t status)
{
    std::vector<Ev> out;
    for (const Ev& e : events(seq))
        if (e.status == status) out.push_back(e);
    return out;
}

class SheetTest : public doctest::DocumentsTest
{
  protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // The song type's two items, where the window has not made them itself.
        Zel& w = Zel::instance();
        if (w.PopType.ListCount() == 0) {
            w.PopType.AddRow("Structured");
            w.PopType.AddRow("Unstructured");
            w.PopType.SetIndexWithoutAction(0);
        }
    }
};

} // namespace sheettest
