/*
 * Checks that a SharedText reads and compares like a std::string, zero bytes included, and that a
 * copy shares its source's bytes until one side changes. The first test walks values through
 * sharing, changing and clearing. The second copies an event with such a text on four threads
 * while nobody changes it, then reads the original again.
 */
#include "engine/seq/Event.h"
#include "engine/seq/SharedText.h"
#include "support/BoundedThread.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tq::SharedText;

TEST(SharedText, ReadsAsAStringAndCopiesKeepTheirOwnValueThroughChanges)
{
    SharedText none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, "");
    EXPECT_EQ(none.str(), std::string());

    SharedText a = std::string("Verse");
    SharedText b = a; // shares the bytes
    EXPECT_EQ(b, "Verse");
    // Equal data pointers prove that the copy took no bytes of its own; comparing the text alone
    // would not show it.
    EXPECT_EQ(b.data(), a.data());
    b += " 2"; // a change makes b's text its own
    EXPECT_EQ(a, "Verse");
    EXPECT_EQ(b, "Verse 2");
    a.append("!", 1);
    EXPECT_EQ(a, "Verse!");
    EXPECT_EQ(b, "Verse 2");

    SharedText c = a;
    c = "Chorus";
    EXPECT_EQ(a, "Verse!");
    EXPECT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0], 'C');
    EXPECT_EQ("x" + c, "xChorus");
    EXPECT_EQ(std::string_view(c), "Chorus");
    c.assign(3, 'z');
    EXPECT_EQ(c, std::string("zzz"));
    c.clear();
    EXPECT_TRUE(c.empty());
    c = std::string();
    EXPECT_TRUE(c.empty());

    // Bytes, not characters: zero bytes are kept.
    const std::string sysex("\xF0\x00\x01\xF7", 4);
    SharedText d = sysex;
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d, sysex);
}

TEST(SharedText, EventsCopiedOnOtherThreadsShareOneText)
{
    tq::Event e;
    e.text = std::string(100, 'a');
    std::deque<testsupport::BoundedThread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back("copies the event", [&e] {
            for (int i = 0; i < 10000; ++i) {
                const tq::Event copy = e;
                if (copy.text.size() != 100) std::abort();
            }
        });
    // The lambdas hold e by reference, so the threads are joined while e is still alive.
    for (testsupport::BoundedThread& t : threads)
        t.join();
    EXPECT_EQ(e.text, std::string(100, 'a'));
    EXPECT_LT(sizeof(tq::Event), 56u) << "an event holds its text in one pointer";
}

} // namespace
