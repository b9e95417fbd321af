// The note-value pictures of the note-length buttons: each dot stands apart from the note it lengthens.

#include "note_entry/NoteGlyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool inked(const plat::Picture& p, int x, int y)
{
    const plat::Color c = p.Pixel(x, y);
    return int(c.r) + int(c.g) + int(c.b) < 3 * 160;
}

// The sizes of the picture's pieces of ink (pixels touching side by side or corner to corner), left to right by
// their first pixel column.
std::vector<int> inkPieces(const plat::Picture& p)
{
    const int w = p.Width(), h = p.Height();
    std::vector<int> piece(size_t(w * h), -1);
    std::vector<int> sizes;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (!inked(p, x, y) || piece[size_t(y * w + x)] >= 0) continue;
            const int id = int(sizes.size());
            sizes.push_back(0);
            std::vector<std::pair<int, int>> todo{{x, y}};
            piece[size_t(y * w + x)] = id;
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                ++sizes.back();
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || piece[size_t(ny * w + nx)] >= 0 ||
                            !inked(p, nx, ny))
                            continue;
                        piece[size_t(ny * w + nx)] = id;
                        todo.emplace_back(nx, ny);
                    }
            }
        }
    }
    return sizes;
}

} // namespace

TEST(NoteGlyphs, EachDotOfANoteValuePictureStandsApartFromTheNote)
{
    for (const int32_t length : {1, 2, 4, 8, 16, 32}) {
        for (const int32_t dots : {0, 1, 2}) {
            SCOPED_TRACE("1/" + std::to_string(length) + " with " + std::to_string(dots) + " dots");
            const auto picture = zel::notes::noteValuePicture(length, dots);
            ASSERT_TRUE(picture);
            const std::vector<int> pieces = inkPieces(*picture);
            // The note (head, stem and flags) first, then one small piece for each dot.
            ASSERT_EQ(pieces.size(), size_t(1 + dots));
            EXPECT_GT(pieces[0], 40);
            for (size_t d = 1; d < pieces.size(); ++d)
                EXPECT_LE(pieces[d], 16) << "dot " << d;
        }
    }
}
