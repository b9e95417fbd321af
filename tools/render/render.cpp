// render IN.mid OUT.wav [--period=FRAMES]: plays a MIDI file through the program's playback path into the
// built-in synthesizer, with a paced output in memory in place of a sound card, and writes what it rendered.

#include "RenderPlay.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    int period = 512;
    const char* in = nullptr;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--period=", 9) == 0)
            period = std::atoi(argv[i] + 9);
        else if (!in)
            in = argv[i];
        else if (!out)
            out = argv[i];
    }
    if (!in || !out) {
        std::fprintf(stderr, "usage: render IN.mid OUT.wav [--period=FRAMES]\n");
        return 2;
    }
    std::ifstream f(in, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "render: cannot read %s\n", in);
        return 1;
    }
    const std::vector<std::uint8_t> midi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const render::Rendering r = render::play(midi, period);
    if (!r.error.empty()) {
        std::fprintf(stderr, "render: %s\n", r.error.c_str());
        return 1;
    }
    if (!render::writeWav(out, r.frames)) {
        std::fprintf(stderr, "render: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %.2f s, period %d frames, %lld late messages\n", out,
                double(r.frames.size() / 2) / render::kSampleRate, period, static_cast<long long>(r.lateMessages));
    ObjectsClose();
    return 0;
}
