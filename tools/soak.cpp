// The long soak, run by hand: `soak DAYS SEED [--save PATH]` plays DAYS game days of a random
// player seeded with SEED in a temporary folder, prints a line at every day's end, a summary
// and the SHA-256 of the last save (kept at PATH when given), and exits with 1 when an
// invariant failed. `soak --compare A B` says "same save" when two such saves hold the same
// fields, or names the first field that differs (exit 1): the same seed must play the same
// game on every machine.
#include <unistd.h>
#include <exception>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/rng.h"
#include "core/secure_random.h"
#include "core/sha256.h"
#include "game/game_harness.h"
#include "game/save_store.h"
#include "game/soak.h"

namespace {

template <typename T>
bool number(const char* text, T& out) {
    std::string s = text;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && ptr == s.data() + s.size();
}

std::optional<std::string> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// The path of the first field, in the files' own order, whose value is written differently;
// empty when there is none. Leaves are compared as written, so 1 and 1.0 differ.
std::string first_difference(const json& a, const json& b, const std::string& path) {
    if (a.type() != b.type()) return path.empty() ? "/" : path;
    if (a.is_object()) {
        auto ia = a.begin(), ib = b.begin();
        for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return path + "/" + std::min(ia.key(), ib.key());
            std::string d = first_difference(*ia, *ib, path + "/" + ia.key());
            if (!d.empty()) return d;
        }
        if (ia != a.end()) return path + "/" + ia.key();
        if (ib != b.end()) return path + "/" + ib.key();
        return {};
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            std::string d = first_difference(a[i], b[i], path + "/" + std::to_string(i));
            if (!d.empty()) return d;
        }
        if (a.size() != b.size()) return path + "/" + std::to_string(std::min(a.size(), b.size()));
        return {};
    }
    return a.dump() == b.dump() ? std::string() : (path.empty() ? "/" : path);
}

std::string shown(const json& save, const std::string& path) {
    json::json_pointer at(path == "/" ? "" : path);
    if (!save.contains(at)) return "(none)";
    std::string text = save.at(at).dump();
    return text.size() > 120 ? text.substr(0, 120) + "…" : text;
}

int compare(const char* a_path, const char* b_path) {
    std::optional<json> saves[2];
    const char* paths[2] = {a_path, b_path};
    for (int i = 0; i < 2; ++i) {
        std::optional<std::string> text = read_all(paths[i]);
        if (text) saves[i] = CitySave::parse(*text);
        if (!saves[i]) {
            std::fprintf(stderr, "soak: %s is not a save that can be read\n", paths[i]);
            return 2;
        }
    }
    std::string at = first_difference(*saves[0], *saves[1], "");
    if (at.empty()) {
        std::printf("same save\n");
        return 0;
    }
    std::printf("the saves differ first at %s: %s in %s, %s in %s\n", at.c_str(),
                shown(*saves[0], at).c_str(), a_path, shown(*saves[1], at).c_str(), b_path);
    return 1;
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [DAYS (default 100)] [SEED (default 1)] [--save PATH]\n"
                 "       %s --compare SAVE SAVE\n",
                 program, program);
    return 2;
}

}  // namespace

static int run(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--compare")
        return argc == 4 ? compare(argv[2], argv[3]) : usage(argv[0]);
    long long days = 100;
    unsigned long long seed = 1;
    std::string keep;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--save" && i + 1 < argc && argv[i + 1][0] != '\0') {
            keep = argv[++i];
        } else if ((positional == 0 && number(argv[i], days) && days >= 1) ||
                   (positional == 1 && number(argv[i], seed))) {
            ++positional;
        } else {
            return usage(argv[0]);
        }
    }
    // Request ids come from the seed too: the same seed leaves the same save on every machine.
    Rng ids(seed ^ 0x5eed1d5ULL);
    set_replay_random_source([&ids](void* out, size_t size) {
        auto* p = static_cast<unsigned char*>(out);
        for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(ids.next_u32());
        return true;
    });
    // The game prints a line at every rest; the soak's own lines go to the real output.
    FILE* out = fdopen(dup(STDOUT_FILENO), "w");
    if (out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    TempFolder folder;
    soak::Options options;
    options.seed = seed;
    options.days = days;
    options.data_dir = folder.dir.string();
    options.on_day = [out](const std::string& line) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    };
    soak::Report report = soak::run(options);
    std::fprintf(out, "%s", report.summary().c_str());
    int status = report.failures.empty() ? 0 : 1;
    std::string save_path = (folder.dir / CitySave::FILE_NAME).string();
    std::optional<std::string> save = read_all(save_path);
    if (!save) {
        std::fprintf(out, "no save was left at the end\n");
        std::fclose(out);
        return 1;
    }
    if (!keep.empty()) {
        std::error_code ec;
        std::filesystem::copy_file(save_path, keep,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(out, "the last save could not be kept at %s: %s\n", keep.c_str(),
                         ec.message().c_str());
            status = 1;
        }
    }
    std::fprintf(out, "last save sha256 %s\n", sha256_hex(*save).c_str());
    std::fclose(out);
    return status;
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 2;
    }
}
