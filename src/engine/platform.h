#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the game asks of the operating system outside the window: where its files live,
// who it is, what it was started with, and the system's address opener.
class Platform {
  public:
    Platform() = default;
    explicit Platform(std::vector<std::string> user_arguments);
    // Keeps the arguments after the program's name.
    static Platform from_command_line(int argc, char** argv);

    const std::vector<std::string>& user_arguments() const { return args_; }
    bool has_argument(const std::string& arg) const;
    int process_id() const;

    // "Linux", "Android", "Windows", ... as SDL names them, unless set (tests pretend).
    std::string os_name() const;
    void set_os_name(std::string name) { os_name_ = std::move(name); }

    // Absolute path of the per-user data directory, created when missing, without a
    // trailing '/'; empty when the system gives none. Tests point it elsewhere.
    std::string user_data_dir() const;
    void set_user_data_dir(std::string dir) { data_dir_ = std::move(dir); }

    // The folder that holds assets/: the first of resource_roots() that has one. Empty when
    // none has, and then resource paths stay relative, for SDL's file reader to resolve: in
    // the working folder on the desktop, among the APK's packed assets on Android.
    std::string resource_dir() const;
    // Where assets/ is looked for, in this order: beside the executable (a build folder, an
    // unpacked archive), the installed data folder (<prefix>/share/halfway for a program in
    // <prefix>/bin), and the source tree the game was built from, for development.
    std::vector<std::string> resource_roots() const;
    // resource_dir() joined with a relative path such as "assets/fonts/game-font.ttc".
    std::string resource_path(const std::string& relative) const;
    // The first existing file of that relative path under resource_roots(); otherwise the
    // relative path itself when SDL can open it (the APK's assets); otherwise empty.
    std::string find_resource(const std::string& relative) const;
    // Stand-ins for the executable's folder and the source tree (tests); empty is "none".
    void set_executable_dir(std::string dir) { exe_dir_ = std::move(dir); }
    void set_source_dir(std::string dir) { source_dir_ = std::move(dir); }

    // Opens the address in the system's browser; true when the system took it.
    bool open_url(const std::string& url) const;
    // Replaces the system's opener (tests record the addresses instead).
    void set_url_opener(std::function<bool(const std::string&)> opener) {
        opener_ = std::move(opener);
    }

  private:
    std::vector<std::string> args_;
    std::string os_name_;
    std::string data_dir_;
    std::optional<std::string> exe_dir_;
    std::optional<std::string> source_dir_;
    std::function<bool(const std::string&)> opener_;
};

// SIGTERM and SIGINT only set a flag; the App turns it into the close notification on the
// main thread, so the game saves as on a window close, and marks the close as a
// termination (App::termination_requested). Installing twice is harmless.
void install_termination_handlers();
// True once per received signal burst: reading clears the flag.
bool take_termination_request();

}  // namespace engine
