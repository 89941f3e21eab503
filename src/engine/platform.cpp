/*
 * Answers the game's questions about its surroundings from SDL and POSIX calls, with setters that
 * override the system's answer. Asset lookup builds on resource_roots(), an ordered list
 * recomputed on each call; resource_dir() and find_resource() walk it and the first match wins.
 * Termination is separate from the class: a signal handler raises a global flag, and a later poll
 * of take_termination_request() reads and lowers it.
 */
#include "engine/platform.h"

#include <SDL_filesystem.h>
#include <SDL_misc.h>
#include <SDL_platform.h>
#include <SDL_rwops.h>
#include <SDL_stdinc.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "engine/files.h"

// Builds that ship their assets inside a package (Android) have no source tree to fall
// back on.
#ifndef HALFWAY_SOURCE_DIR
#define HALFWAY_SOURCE_DIR ""
#endif
// The installed data folder, relative to the installed executable's folder.
#ifndef HALFWAY_DATA_FROM_BIN
#define HALFWAY_DATA_FROM_BIN "../share/halfway"
#endif

namespace engine {

namespace {

constexpr const char* ORG_NAME = "halfway";
constexpr const char* APP_NAME = "halfway";

// Written inside a signal handler, where little else is allowed: volatile sig_atomic_t is a type a
// handler may portably assign.
volatile std::sig_atomic_t g_termination = 0;

void on_termination_signal(int) {
    g_termination = 1;
}

// The size check keeps the root: "/data//" becomes "/data", but "/" stays "/".
std::string without_trailing_slash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// realpath also resolves symbolic links and fails on a path that does not exist, in which case the
// input comes back unchanged. The buffer it allocates must be released with free.
std::string absolute(const std::string& p) {
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real) return p;
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

Platform::Platform(std::vector<std::string> user_arguments) : args_(std::move(user_arguments)) {}

Platform Platform::from_command_line(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Platform(std::move(args));
}

bool Platform::has_argument(const std::string& arg) const {
    return std::find(args_.begin(), args_.end(), arg) != args_.end();
}

int Platform::process_id() const {
    return static_cast<int>(::getpid());
}

std::string Platform::os_name() const {
    return os_name_.empty() ? SDL_GetPlatform() : os_name_;
}

std::string Platform::user_data_dir() const {
    if (!data_dir_.empty()) {
        // Must come before absolute(), which can resolve only a folder that exists.
        if (!files::make_dirs(data_dir_)) return {};
        return without_trailing_slash(absolute(data_dir_));
    }
    char* pref = SDL_GetPrefPath(ORG_NAME, APP_NAME);
    if (!pref) return {};
    std::string dir = pref;
    SDL_free(pref);
    return without_trailing_slash(absolute(dir));
}

namespace {
std::string executable_dir() {
    char* base = SDL_GetBasePath();  // none on Android: the program lives inside the APK
    if (!base) return {};
    std::string dir = without_trailing_slash(base);
    SDL_free(base);
    return dir;
}
}  // namespace

std::vector<std::string> Platform::resource_roots() const {
    std::vector<std::string> roots;
    // An unset override asks SDL, while one set to an empty string means no executable folder and
    // drops both roots below.
    std::string exe = exe_dir_ ? *exe_dir_ : executable_dir();
    if (!exe.empty()) {
        roots.push_back(exe);
        // With the default, /usr/bin gives /usr/bin/../share/halfway, which absolute() shortens to
        // /usr/share/halfway.
        std::string installed = files::join(exe, HALFWAY_DATA_FROM_BIN);
        // Shown without the "bin/.." detour when it exists.
        roots.push_back(files::exists(installed) ? absolute(installed) : installed);
    }
    std::string source = source_dir_.value_or(HALFWAY_SOURCE_DIR);
    if (!source.empty()) roots.push_back(source);
    return roots;
}

std::string Platform::resource_dir() const {
    for (const std::string& dir : resource_roots())
        if (files::exists(files::join(dir, "assets"))) return dir;
    return {};
}

std::string Platform::find_resource(const std::string& relative) const {
    for (const std::string& dir : resource_roots()) {
        std::string p = files::join(dir, relative);
        if (files::exists(p)) return p;
    }
    // Opening is the test here, since SDL can read packed assets that have no path on disk; the
    // handle is closed at once.
    if (SDL_RWops* rw = SDL_RWFromFile(relative.c_str(), "rb")) {
        SDL_RWclose(rw);
        return relative;
    }
    return {};
}

std::string Platform::resource_path(const std::string& relative) const {
    return files::join(resource_dir(), relative);
}

bool Platform::open_url(const std::string& url) const {
    if (opener_) return opener_(url);
    return SDL_OpenURL(url.c_str()) == 0;
}

void install_termination_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_termination_signal;
    sigemptyset(&sa.sa_mask);
    // System calls the signal interrupts are resumed where possible instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool take_termination_request() {
    if (!g_termination) return false;
    // Several signals before this point count as one request.
    g_termination = 0;
    return true;
}

}  // namespace engine
