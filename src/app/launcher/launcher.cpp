// halfway-launcher: starts the game from libmain.so the way SDL's Android activity does, by
// loading the library and calling its SDL_main with the command line. The desktop check that
// the library an APK carries is a whole game. The library is the one beside the launcher.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string library_path() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "libmain.so";
    std::string dir(self, static_cast<size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1) + "libmain.so";
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = library_path();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "halfway-launcher: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(library, "SDL_main"));
    if (entry == nullptr) {
        std::fprintf(stderr, "halfway-launcher: %s has no SDL_main\n", path.c_str());
        ::dlclose(library);
        return 1;
    }
    // The game's own options go through as they came; the activity passes none.
    int status = entry(argc, argv);
    std::fflush(stdout);
    ::dlclose(library);
    return status;
}
