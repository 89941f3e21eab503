// screen_times [--frames N] [--size WxH] [--each] [--list] [NAME...]: times the frames of the
// game's screens (bench/screens.h) in a real window, beside a bare loop that only clears and
// presents the same window on the same renderer. Each frame is one step of the loop on the
// game's clock (1/60 s), paced to 60 a second as the game is; a line per screen gives the
// median, the 90th percentile and the worst frame in milliseconds. Run it under Xvfb with
// SDL_RENDER_DRIVER=software for the software renderer. --each prints every frame's time too.
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/sdl/sdl_backend.h"
#include "screens.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double median = 0, p90 = 0, worst = 0;
};

Figures figures(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.5), at(0.9), ms.back()};
}

// Sleeps out the rest of a 60 Hz slot, as the game's loop does.
void pace(Clock::time_point& next) {
    next += std::chrono::microseconds(16667);
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
}

void drain_events() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
}

Figures bare(SDL_Renderer* r, int frames) {
    std::vector<double> ms;
    auto next = Clock::now();
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        drain_events();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        pace(next);
    }
    return figures(ms);
}

bool dump_frames = false;

Figures screen(engine::SdlBackend& backend, const Screen& s, int frames) {
    char tmpl[] = "/tmp/halfway-times-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::vector<double> ms;
    {
        engine::App app(backend, engine::Platform(std::vector<std::string>{}));
        CityGame game(app, GameOptions{dir, 7});
        game.start();
        app.step(1.0 / 60.0);
        s.setup(game);
        // The first frames pay once for what later ones reuse.
        auto next = Clock::now();
        for (int i = 0; i < 30; ++i) {
            if (s.frame) s.frame(game, i);
            app.step(1.0 / 60.0);
            pace(next);
        }
        for (int i = 0; i < frames; ++i) {
            if (s.frame) s.frame(game, 30 + i);
            const auto t0 = Clock::now();
            app.step(1.0 / 60.0);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (dump_frames) std::printf("  %s frame %d: %.2f\n", s.name.c_str(), i, ms.back());
            pace(next);
        }
        game.store().flush();
    }
    std::filesystem::remove_all(dir);
    return figures(ms);
}

void line(const std::string& name, const Figures& f) {
    std::printf("%-22s %7.2f %7.2f %7.2f\n", name.c_str(), f.median, f.p90, f.worst);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 240, width = 1280, height = 720;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list") {
            for (const Screen& s : screens::all()) std::printf("%s\n", s.name.c_str());
            return 0;
        } else if (a == "--each") {
            dump_frames = true;
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::max(10, std::atoi(argv[++i]));
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else {
            names.push_back(a);
        }
    }
    std::string error;
    auto backend = engine::SdlBackend::create(error, width, height);
    if (!backend) {
        std::fprintf(stderr, "screen_times: %s\n", error.c_str());
        return 1;
    }
    std::printf("# renderer %s, %dx%d; median p90 worst (ms)\n", backend->renderer_name().c_str(),
                width, height);
    line("bare", bare(backend->renderer(), frames));
    for (const Screen& s : screens::all()) {
        if (!names.empty() && std::find(names.begin(), names.end(), s.name) == names.end())
            continue;
        line(s.name, screen(*backend, s, frames));
    }
    line("bare", bare(backend->renderer(), frames));
    return 0;
}
