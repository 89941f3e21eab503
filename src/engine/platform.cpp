#include "engine/platform.h"

#include <SDL_filesystem.h>
#include <SDL_misc.h>
#include <SDL_platform.h>
#include <SDL_stdinc.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "engine/files.h"

#ifndef HALFWAY_SOURCE_DIR
#define HALFWAY_SOURCE_DIR "."
#endif

namespace engine {

namespace {

constexpr const char* ORG_NAME = "halfway";
constexpr const char* APP_NAME = "halfway";

volatile std::sig_atomic_t g_termination = 0;

void on_termination_signal(int) {
    g_termination = 1;
}

std::string without_trailing_slash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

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
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::string dir = without_trailing_slash(base);
    SDL_free(base);
    return dir;
}
}  // namespace

std::string Platform::resource_dir() const {
    std::string exe = executable_dir();
    if (!exe.empty() && files::exists(files::join(exe, "assets"))) return exe;
    return HALFWAY_SOURCE_DIR;
}

std::string Platform::find_resource(const std::string& relative) const {
    for (const std::string& dir : {executable_dir(), std::string(HALFWAY_SOURCE_DIR)}) {
        if (dir.empty()) continue;
        std::string p = files::join(dir, relative);
        if (files::exists(p)) return p;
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
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool take_termination_request() {
    if (!g_termination) return false;
    g_termination = 0;
    return true;
}

}  // namespace engine
