// Generates the game's sound clips as 16-bit mono WAV files at 44.1 kHz, so that
// no recorded audio has to live in the repository. Every clip is synthesised from
// sines, a square wave and seeded noise: the output is the same on every run.
//
//   soundgen OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<float>;

Samples Silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0f); }

// Adds `voice(t)` (t in seconds from the note's start) into `out` from `start` for `seconds`.
void Mix(Samples& out, double start, double seconds, const std::function<double(double)>& voice) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    for (size_t i = 0; i < count; ++i) out[first + i] += static_cast<float>(voice(static_cast<double>(i) / kRate));
}

// Short attack, exponential decay, and a release to zero at the end so notes never click.
double Envelope(double t, double length, double attack, double decay) {
    const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    const double d = std::exp(-t * decay);
    const double release = std::min(1.0, std::max(0.0, (length - t) / 0.01));
    return a * d * release;
}

double Sine(double freq, double t) { return std::sin(2.0 * kPi * freq * t); }
// A softened square: odd harmonics up to the 7th, less harsh than a true square.
double Soft(double freq, double t) {
    return Sine(freq, t) + Sine(3 * freq, t) / 3 + Sine(5 * freq, t) / 5 + Sine(7 * freq, t) / 7;
}
double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

void Note(Samples& out, double start, double length, double freq, double gain, double decay, bool soft = false) {
    Mix(out, start, length, [=](double t) {
        return gain * Envelope(t, length, 0.005, decay) * (soft ? Soft(freq, t) * 0.6 : Sine(freq, t));
    });
}

// Seeded noise through a one-pole low-pass: a soft thump like a shoe on a floor.
void Thump(Samples& out, double start, double length, double gain, double cutoff, unsigned seed) {
    std::minstd_rand rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double k = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
    double lp = 0.0;
    Mix(out, start, length, [&](double t) {
        lp += k * (noise(rng) - lp);
        return gain * Envelope(t, length, 0.003, 30.0) * lp * 4.0;
    });
}

Samples Click() {
    Samples s;
    Note(s, 0, 0.05, 2000, 0.6, 90);
    Note(s, 0, 0.05, 1000, 0.3, 60);
    return s;
}

Samples Tick() {
    Samples s;
    Note(s, 0, 0.025, 4200, 0.35, 180);
    return s;
}

Samples Footsteps() {
    // Two steps, left and right, that loop while the character walks.
    Samples s = Silence(0.6);
    Thump(s, 0.00, 0.14, 0.8, 500, 11);
    Thump(s, 0.30, 0.14, 0.7, 430, 23);
    s.resize(static_cast<size_t>(0.6 * kRate));
    return s;
}

Samples Success() {
    Samples s;
    const int notes[] = {72, 76, 79, 84};  // C major arpeggio up to the octave
    for (int i = 0; i < 4; ++i) Note(s, i * 0.11, i == 3 ? 0.7 : 0.3, Note(notes[i]), 0.35, i == 3 ? 4 : 8);
    return s;
}

Samples Failure() {
    Samples s;
    const int notes[] = {67, 63, 60};  // G, E flat, C: down a minor triad
    for (int i = 0; i < 3; ++i) Note(s, i * 0.25, i == 2 ? 0.6 : 0.3, Note(notes[i]), 0.3, 3, true);
    return s;
}

Samples OhNo() {
    // A falling two-tone: a high note, then a lower one that sags at its end.
    Samples s;
    Note(s, 0, 0.22, 660, 0.45, 4, true);
    const double len = 0.5;
    double phase = 0.0;
    Mix(s, 0.24, len, [&](double t) {
        const double freq = 440.0 * (1.0 - 0.25 * std::max(0.0, t - 0.15) / (len - 0.15));
        phase += 2.0 * kPi * freq / kRate;
        const double v = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
        return 0.45 * 0.6 * Envelope(t, len, 0.005, 2.5) * v;
    });
    return s;
}

Samples StoryCue0() {
    // A bright two-note chime: something happened.
    Samples s;
    Note(s, 0.00, 0.5, Note(84), 0.3, 5);
    Note(s, 0.15, 0.8, Note(91), 0.3, 4);
    return s;
}

Samples StoryCue1() {
    // A camera shutter: a noise snap and a short mechanical click.
    Samples s;
    Thump(s, 0.0, 0.06, 0.7, 6000, 5);
    Note(s, 0.07, 0.04, 1800, 0.4, 120);
    Thump(s, 0.09, 0.05, 0.5, 4000, 7);
    return s;
}

Samples StoryCue2() {
    // A soft rising phrase that closes a story step.
    Samples s;
    const int notes[] = {67, 71, 74, 79};
    for (int i = 0; i < 4; ++i) Note(s, i * 0.18, 0.6, Note(notes[i]), 0.22, 4);
    return s;
}

Samples MenuMusic() {
    // Four bars at 120 bpm (8 s) that loop cleanly: every note ends inside the
    // loop, so the seam is silent.
    const double beat = 0.5;
    const int bars = 4;
    Samples s = Silence(bars * 4 * beat);
    const int roots[bars] = {60, 57, 53, 55};  // C, Am, F, G
    const int melody[bars][8] = {{76, 79, 81, 79, 76, 74, 72, 74},
                                 {76, 72, 69, 72, 76, 77, 76, 72},
                                 {69, 72, 77, 76, 74, 72, 69, 72},
                                 {71, 74, 79, 77, 74, 71, 67, 71}};
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) Note(s, t0 + b * beat, beat * 0.9, Note(roots[bar] - 12), 0.22, 3, true);
        for (int i = 0; i < 8; ++i) Note(s, t0 + i * beat / 2, beat / 2 * 0.95, Note(melody[bar][i]), 0.16, 5);
        const int third = (bar == 1) ? 3 : 4;  // minor third on A minor
        for (int interval : {0, third, 7})
            Note(s, t0, 4 * beat * 0.97, Note(roots[bar] + interval), 0.06, 0.6);
    }
    s.resize(static_cast<size_t>(bars * 4 * beat * kRate));
    return s;
}

bool WriteWav(const std::filesystem::path& file, const Samples& samples) {
    // Scale the loudest sample to just under full range; clips never distort.
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    const float scale = peak > 0.0f ? 0.89f / peak : 0.0f;

    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);              // PCM format chunk size
    u16(1);               // PCM
    u16(1);               // mono
    u32(kRate);
    u32(kRate * 2);       // bytes per second
    u16(2);               // block align
    u16(16);              // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    for (float v : samples) {
        const long q = std::lround(std::clamp(v * scale, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return static_cast<bool>(out);
}

struct Clip {
    const char* name;
    Samples (*make)();
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const Clip clips[] = {
        {"click", Click},          {"tick", Tick},
        {"footsteps", Footsteps},  {"success", Success},
        {"failure", Failure},      {"ohno", OhNo},
        {"story_cue_0", StoryCue0}, {"story_cue_1", StoryCue1},
        {"story_cue_2", StoryCue2}, {"menu_music", MenuMusic},
    };
    for (const Clip& c : clips) {
        const std::filesystem::path file = dir / (std::string(c.name) + ".wav");
        if (!WriteWav(file, c.make())) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
