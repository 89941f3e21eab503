// halfway: the game's executable. Reads the command line, opens the window and runs the game.
// Built into libmain.so as well, where SDL_main.h renames main to SDL_main: the entry point
// that SDL's Android activity calls.
#include <SDL_main.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/platform.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sim_plugins.h"
#include "game/city_game.h"

namespace {

struct Options {
    bool qa = false;
    bool simulate_android = false;
    std::string scenario;
    std::string screenshot;
    double after = -1.0;
};

constexpr const char* USAGE =
    "usage: halfway [--qa] [--simulate-android [--scenario PATH]]\n"
    "               [--screenshot PATH --after SECONDS]\n"
    "  --qa                    QA mode: a save file of its own per run, no intro\n"
    "  --simulate-android      play as on Android, with simulated TapTap compliance and\n"
    "                          advert services (sign-in gate, sponsor videos)\n"
    "  --scenario PATH         a JSON file scripting the simulated services' answers\n"
    "  --screenshot PATH       write a PNG of the frame after --after seconds of play, then quit\n"
    "  --after SECONDS         seconds of play before the screenshot (0 to 3600)\n"
    "  --help                  this text\n";

// Exit code 2 with a one-line reason for anything it does not understand.
int bad_usage(const std::string& why) {
    std::fprintf(stderr, "halfway: %s\n%s", why.c_str(), USAGE);
    return 2;
}

bool parse_seconds(const std::string& text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(v) || v < 0 || v > 3600)
        return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--qa") {
            opt.qa = true;
        } else if (a == "--simulate-android") {
            opt.simulate_android = true;
        } else if (a == "--scenario") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return bad_usage("--scenario needs a PATH");
            opt.scenario = args[++i];
        } else if (a == "--screenshot") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return bad_usage("--screenshot needs a PATH");
            opt.screenshot = args[++i];
        } else if (a == "--after") {
            if (i + 1 >= args.size()) return bad_usage("--after needs SECONDS");
            if (!parse_seconds(args[++i], opt.after))
                return bad_usage("--after needs a number of seconds from 0 to 3600");
        } else {
            return bad_usage("unknown option " + a);
        }
    }
    if (opt.after >= 0 && opt.screenshot.empty())
        return bad_usage("--after goes with --screenshot");
    if (!opt.screenshot.empty() && opt.after < 0) opt.after = 0;
    if (!opt.scenario.empty() && !opt.simulate_android)
        return bad_usage("--scenario goes with --simulate-android");
    engine::sim::Scenario scenario;
    if (!opt.scenario.empty()) {
        std::string why;
        auto loaded = engine::sim::load_scenario(opt.scenario, why);
        if (!loaded) {
            std::fprintf(stderr, "halfway: %s\n", why.c_str());
            return 2;
        }
        scenario = *loaded;
    }

    std::string error;
    auto backend = engine::SdlBackend::create(error);
    if (!backend) {
        std::fprintf(stderr, "halfway: %s\n", error.c_str());
        return 1;
    }
    engine::install_termination_handlers();
    engine::App app(*backend, engine::Platform::from_command_line(argc, argv));
    backend->set_icon(app.platform().find_resource("assets/icons/hicolor/64x64/apps/halfway.png"));
    if (opt.simulate_android) engine::sim::install(app, scenario);
    CityGame game(app);
    game.start();

    if (!opt.screenshot.empty()) {
        // Played on the game's own clock, frame by frame, so the picture does not depend on
        // how fast the machine draws.
        int frames = static_cast<int>(std::lround(opt.after * 60.0));
        for (int i = 0; i < frames && !app.quit_requested(); ++i) app.step(1.0 / 60.0);
        // A termination signal ends the run as it would any other: no picture, its status.
        if (app.quit_requested()) return app.exit_code();
        app.step(1.0 / 60.0);
        if (!app.screenshot(opt.screenshot)) {
            std::fprintf(stderr, "halfway: could not write the screenshot to %s\n",
                         opt.screenshot.c_str());
            return 1;
        }
        std::printf("SCREENSHOT %s\n", opt.screenshot.c_str());
        return 0;
    }
    // 0, or 1 when a termination signal came and the save could not be written.
    return app.run();
}
