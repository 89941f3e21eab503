// sound_gen SOURCES_DIR OUT_DIR [NAME...]: renders every sound source (assets/src/sounds/
// NAME.json) into OUT_DIR/NAME.wav, mono, 16-bit, 22050 Hz. The sounds are made here from
// their parameters alone (oscillators, noise, filters, envelopes, and a small sequencer for
// the theme), the same sources giving the same files; tools/render_sounds.sh turns them into
// the OGG files the game loads.
//
// A source is one JSON object:
//   seconds   length; for a loop, the length of one turn
//   loop      true: the sound is rendered round a circle, so its end runs into its start
//             without a seam (voices wrap, filters run round twice, steady tones and
//             wobbles are tuned to whole cycles per turn)
//   peak      the loudest sample after rendering, 0..1 (the file is scaled to it)
//   seed      the noise's seed
//   voices    a list of voices (below), and/or
//   song      a sequence: {tempo, bars, beats, instruments: {name: voice}, tracks: [{instrument,
//             gain, notes: "C4:1 E4+G4:2 r:1 | ..."}]}: each note plays its instrument's voice
//             at the note's pitch for its beats (plus the voice's own release tail)
//
// A voice:
//   wave       sine, triangle, square, saw, noise, pink, brown
//   at, length when it starts and how long it lasts (seconds; length defaults to the rest)
//   freq, to   pitch in Hz, gliding to `to` over the length (exponentially)
//   harmonics  extra partials' levels for sine (the first is the fundamental)
//   fm         [ratio, index]: a sine modulator at ratio x freq
//   vibrato    [rate Hz, cents]
//   attack, decay, release   envelope: a rise, an exponential fall (time constant; 0 holds),
//                            and a fade over the last `release` seconds
//   am         [rate Hz, depth]: a steady wobble of the level
//   murmur     [rate Hz, depth]: a random wobble, like syllables or gusts
//   filter     {type: lowpass|highpass|bandpass, freq, to, q}
//   gain       level
//   repeat     {count, every, jitter, detune, spread}: the voice again and again (clicks, drips)
//   scatter    {count, detune, spread}: the voice (with its repeats) at random times over
//              the whole sound
#include <exception>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int RATE = 22050;
constexpr double TAU = 2.0 * std::numbers::pi;

// A small generator of our own, so the same seed gives the same noise on any library.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }  // 0..1
    double signed_unit() { return unit() * 2.0 - 1.0; }
};

double number(const json& v, const char* key, double fallback) {
    auto it = v.find(key);
    return it != v.end() && it->is_number() ? it->get<double>() : fallback;
}

std::pair<double, double> pair_of(const json& v, const char* key) {
    auto it = v.find(key);
    if (it == v.end() || !it->is_array() || it->size() != 2) return {0.0, 0.0};
    return {(*it)[0].get<double>(), (*it)[1].get<double>()};
}

// RBJ's biquads, their coefficients worked out again as the cutoff moves.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(const std::string& type, double freq, double q) {
        freq = std::clamp(freq, 10.0, RATE * 0.45);
        q = std::max(q, 0.1);
        double w = TAU * freq / RATE, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        if (type == "highpass") {
            b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
        } else if (type == "bandpass") {
            b0 = alpha, b1 = 0.0, b2 = -alpha;
        } else {
            b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
        }
        a1 = -2.0 * c, a2 = 1.0 - alpha;
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    }
    double run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// What one voice needs to be rendered once: where, how long, and how it is tuned.
struct Placement {
    double at = 0.0;
    double detune = 1.0;  // a factor on every frequency
    double gain = 1.0;
};

class Renderer {
  public:
    Renderer(size_t frames, bool loop, uint64_t seed)
        : out_(frames, 0.0), loop_(loop), rng_(seed) {}

    void voice(const json& v, double base_at = 0.0, double detune = 1.0, double gain = 1.0) {
        const double seconds = static_cast<double>(out_.size()) / RATE;
        std::vector<Placement> places;
        auto scatter = v.find("scatter");
        if (scatter != v.end()) {
            int count = static_cast<int>(number(*scatter, "count", 1));
            double spread = number(*scatter, "spread", 0.0);
            double det = number(*scatter, "detune", 0.0);
            for (int i = 0; i < count; ++i) {
                // Spread evenly, each nudged at random within its own share.
                double slot = seconds / count;
                places.push_back({slot * (i + rng_.unit()), 1.0 + det * rng_.signed_unit(),
                                  1.0 - spread * rng_.unit()});
            }
        } else {
            places.push_back({number(v, "at", 0.0), 1.0, 1.0});
        }
        for (const Placement& p : places) {
            auto repeat = v.find("repeat");
            if (repeat == v.end()) {
                render(v, base_at + p.at, detune * p.detune, gain * p.gain);
                continue;
            }
            int count = static_cast<int>(number(*repeat, "count", 1));
            double every = number(*repeat, "every", 0.1);
            double jitter = number(*repeat, "jitter", 0.0);
            double det = number(*repeat, "detune", 0.0);
            double spread = number(*repeat, "spread", 0.0);
            for (int i = 0; i < count; ++i) {
                double at = base_at + p.at + every * i + jitter * rng_.signed_unit();
                render(v, std::max(0.0, at), detune * p.detune * (1.0 + det * rng_.signed_unit()),
                       gain * p.gain * (1.0 - spread * rng_.unit()));
            }
        }
    }

    void song(const json& s) {
        const double beat = 60.0 / number(s, "tempo", 90);
        const auto& instruments = s.at("instruments");
        for (const auto& track : s.at("tracks")) {
            const json& inst = instruments.at(track.at("instrument").get<std::string>());
            double gain = number(track, "gain", 1.0);
            double t = 0.0;
            std::istringstream notes(track.at("notes").get<std::string>());
            std::string token;
            while (notes >> token) {
                if (token == "|") continue;
                size_t colon = token.find(':');
                double beats =
                    colon == std::string::npos ? 1.0 : std::stod(token.substr(colon + 1));
                std::string pitches = token.substr(0, colon);
                if (pitches != "r") {
                    std::istringstream chord(pitches);
                    std::string name;
                    while (std::getline(chord, name, '+')) {
                        json v = inst;
                        v["at"] = t;
                        v["length"] =
                            beats * beat * number(inst, "hold", 1.0) + number(inst, "release", 0.0);
                        v["freq"] = note_hz(name);
                        voice(v, 0.0, 1.0, gain);
                    }
                }
                t += beats * beat;
            }
        }
    }

    std::vector<double>& samples() { return out_; }

  private:
    static double note_hz(const std::string& name) {
        static const std::map<char, int> steps{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                               {'G', 7}, {'A', 9}, {'B', 11}};
        int semis = steps.at(name.at(0));
        size_t i = 1;
        if (i < name.size() && name[i] == '#') ++semis, ++i;
        if (i < name.size() && name[i] == 'b') --semis, ++i;
        int octave = std::stoi(name.substr(i));
        int midi = 12 * (octave + 1) + semis;
        return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    }

    // A loop's steady rate is moved to the nearest whole number of cycles per turn.
    double tuned(double hz) const {
        double turn = static_cast<double>(out_.size()) / RATE;
        return std::max(1.0, std::round(hz * turn)) / turn;
    }

    // Noise of the given colour. Steady noise is coloured round the circle, twice, so that
    // its slow parts meet at the seam too.
    std::vector<double> noise(const std::string& wave, size_t frames, bool steady) {
        std::vector<double> white(frames);
        for (double& w : white) w = rng_.signed_unit();
        if (wave == "noise") return white;
        std::vector<double> out(frames);
        std::array<double, 7> p{};
        double brown = 0.0;
        for (int turn = 0; turn < (steady ? 2 : 1); ++turn) {
            for (size_t i = 0; i < frames; ++i) {
                double w = white[i];
                if (wave == "brown") {
                    brown = (brown + 0.02 * w) * 0.998;
                    out[i] = brown * 3.5;
                    continue;
                }
                // Paul Kellet's economy filter over white noise.
                p[0] = 0.99886 * p[0] + w * 0.0555179;
                p[1] = 0.99332 * p[1] + w * 0.0750759;
                p[2] = 0.96900 * p[2] + w * 0.1538520;
                p[3] = 0.86650 * p[3] + w * 0.3104856;
                p[4] = 0.55000 * p[4] + w * 0.5329522;
                p[5] = -0.7616 * p[5] - w * 0.0168980;
                out[i] = (p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + w * 0.5362) * 0.11;
                p[6] = w * 0.115926;
            }
        }
        return out;
    }

    static double tone(const std::string& wave, double phase) {
        double f = phase - std::floor(phase);
        if (wave == "triangle") return 1.0 - 4.0 * std::abs(f - 0.5);
        if (wave == "square") return f < 0.5 ? 1.0 : -1.0;
        if (wave == "saw") return 2.0 * f - 1.0;
        return std::sin(TAU * f);
    }

    void render(const json& v, double at, double detune, double gain) {
        const size_t total = out_.size();
        const double seconds = static_cast<double>(total) / RATE;
        double length = number(v, "length", seconds - at);
        if (length <= 0.0) return;
        const bool steady = loop_ && at <= 0.0 && length >= seconds - 1e-9;
        size_t frames = static_cast<size_t>(std::lround(length * RATE));
        if (steady) frames = total;
        const std::string wave = v.value("wave", std::string("sine"));
        double f0 = number(v, "freq", 440.0) * detune;
        double f1 = number(v, "to", number(v, "freq", 440.0)) * detune;
        if (steady) f0 = f1 = tuned(f0);
        std::vector<double> harmonics{1.0};
        if (auto h = v.find("harmonics"); h != v.end()) harmonics = h->get<std::vector<double>>();
        auto [fm_ratio, fm_index] = pair_of(v, "fm");
        auto [vib_rate, vib_cents] = pair_of(v, "vibrato");
        auto [am_rate, am_depth] = pair_of(v, "am");
        auto [mur_rate, mur_depth] = pair_of(v, "murmur");
        if (steady) {
            if (vib_rate > 0) vib_rate = tuned(vib_rate);
            if (am_rate > 0) am_rate = tuned(am_rate);
        }
        const double attack = number(v, "attack", 0.002);
        const double decay = number(v, "decay", 0.0);
        const double release = number(v, "release", steady ? 0.0 : 0.01);
        const double level = number(v, "gain", 1.0) * gain;

        // The random wobble: points at its rate, eased between; round the circle when steady.
        std::vector<double> wobble;
        if (mur_rate > 0) {
            size_t n = std::max<size_t>(2, static_cast<size_t>(std::lround(length * mur_rate)));
            for (size_t i = 0; i < n + 1; ++i) wobble.push_back(rng_.unit());
            if (steady) wobble.back() = wobble.front();
        }

        const bool noisy = wave == "noise" || wave == "pink" || wave == "brown";
        const std::vector<double> hiss =
            noisy ? noise(wave, frames, steady) : std::vector<double>{};
        std::vector<double> raw(frames);
        std::vector<double> phases(harmonics.size(), 0.0);
        double fm_phase = 0.0, vib_phase = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            double t = static_cast<double>(i) / RATE;
            double u = frames > 1 ? static_cast<double>(i) / static_cast<double>(frames - 1) : 0.0;
            double hz = f0 * std::pow(f1 / f0, u);
            if (vib_cents != 0) hz *= std::pow(2.0, vib_cents / 1200.0 * std::sin(vib_phase));
            vib_phase += TAU * vib_rate / RATE;
            double fm = 0.0;
            if (fm_index != 0) {
                fm = fm_index * std::sin(fm_phase);
                fm_phase += TAU * hz * fm_ratio / RATE;
            }
            double s = 0.0;
            if (noisy) {
                s = hiss[i];
            } else {
                for (size_t k = 0; k < harmonics.size(); ++k) {
                    double ph = phases[k] + fm / TAU;
                    s += harmonics[k] * tone(wave, ph);
                    phases[k] += hz * static_cast<double>(k + 1) / RATE;
                    phases[k] -= std::floor(phases[k]);
                }
            }
            double env = attack > 0 ? std::min(1.0, t / attack) : 1.0;
            if (decay > 0 && t > attack) env *= std::exp(-(t - attack) / decay);
            double left = length - t;
            if (release > 0 && left < release) env *= std::max(0.0, left / release);
            if (am_rate > 0) env *= 1.0 - am_depth * 0.5 * (1.0 + std::sin(TAU * am_rate * t));
            if (!wobble.empty()) {
                double x = u * static_cast<double>(wobble.size() - 1);
                size_t a = std::min(static_cast<size_t>(x), wobble.size() - 2);
                double f = x - static_cast<double>(a);
                f = f * f * (3.0 - 2.0 * f);
                env *= 1.0 - mur_depth * (wobble[a] * (1.0 - f) + wobble[a + 1] * f);
            }
            raw[i] = s * env * level;
        }

        if (auto fl = v.find("filter"); fl != v.end()) {
            const std::string type = fl->value("type", std::string("lowpass"));
            double c0 = number(*fl, "freq", 1000.0) * detune;
            double c1 = number(*fl, "to", number(*fl, "freq", 1000.0)) * detune;
            double q = number(*fl, "q", 0.707);
            Biquad bq;
            // Round twice when steady: the second turn starts from the state the first
            // left at its end, so the turn's end and start meet.
            const int turns = steady ? 2 : 1;
            std::vector<double> filtered(frames);
            for (int turn = 0; turn < turns; ++turn) {
                for (size_t i = 0; i < frames; ++i) {
                    if (i % 16 == 0) {
                        double u = frames > 1
                                       ? static_cast<double>(i) / static_cast<double>(frames - 1)
                                       : 0;
                        bq.set(type, c0 * std::pow(c1 / c0, u), q);
                    }
                    filtered[i] = bq.run(raw[i]);
                }
            }
            raw.swap(filtered);
        }

        size_t start = static_cast<size_t>(std::lround(at * RATE));
        for (size_t i = 0; i < frames; ++i) {
            size_t j = start + i;
            if (loop_)
                j %= total;
            else if (j >= total)
                break;
            out_[j] += raw[i];
        }
    }

    std::vector<double> out_;
    bool loop_;
    Random rng_;
};

bool write_wav(const fs::path& path, const std::vector<double>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(RATE);
    u32(RATE * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (double s : samples) {
        long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return static_cast<bool>(f);
}

bool render_file(const fs::path& source, const fs::path& out_dir) {
    std::ifstream in(source);
    json s = json::parse(in, nullptr, false);
    if (s.is_discarded() || !s.is_object()) {
        std::fprintf(stderr, "sound_gen: %s is not a JSON object\n", source.c_str());
        return false;
    }
    double seconds = number(s, "seconds", 1.0);
    bool loop = s.value("loop", false);
    if (auto song = s.find("song"); song != s.end()) {
        double beats = number(*song, "bars", 4) * number(*song, "beats", 4);
        seconds = beats * 60.0 / number(*song, "tempo", 90);
    }
    size_t frames = static_cast<size_t>(std::lround(seconds * RATE));
    Renderer r(frames, loop, static_cast<uint64_t>(number(s, "seed", 1)));
    if (auto voices = s.find("voices"); voices != s.end())
        for (const auto& v : *voices) r.voice(v);
    if (auto song = s.find("song"); song != s.end()) r.song(*song);

    auto& x = r.samples();
    // No offset may be left: a loop that sits off zero would thump as it starts and stops.
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(std::max<size_t>(1, x.size()));
    double peak = 0.0;
    for (double& v : x) {
        if (loop) v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    double target = number(s, "peak", 0.7);
    if (peak > 0) {
        for (double& v : x) v *= target / peak;
    }
    if (!loop && !x.empty()) {
        // A one-shot starts and ends on silence: 2 ms fades at its edges.
        size_t edge = std::min<size_t>(x.size() / 2, RATE / 500);
        for (size_t i = 0; i < edge; ++i) {
            double g = static_cast<double>(i) / static_cast<double>(edge);
            x[i] *= g;
            x[x.size() - 1 - i] *= g;
        }
    }
    fs::path out = out_dir / (source.stem().string() + ".wav");
    if (!write_wav(out, x)) {
        std::fprintf(stderr, "sound_gen: cannot write %s\n", out.c_str());
        return false;
    }
    std::printf("sound_gen: %s %.2f s%s\n", out.filename().c_str(), seconds, loop ? " loop" : "");
    return true;
}

}  // namespace

static int run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_gen SOURCES_DIR OUT_DIR [NAME...]\n");
        return 2;
    }
    fs::path sources = argv[1], out = argv[2];
    std::vector<fs::path> todo;
    if (argc > 3) {
        for (int i = 3; i < argc; ++i) todo.push_back(sources / (std::string(argv[i]) + ".json"));
    } else {
        for (const auto& e : fs::directory_iterator(sources))
            if (e.path().extension() == ".json") todo.push_back(e.path());
        std::sort(todo.begin(), todo.end());
    }
    fs::create_directories(out);
    bool ok = true;
    for (const auto& p : todo) ok = render_file(p, out) && ok;
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_gen: %s\n", e.what());
        return 1;
    }
}
