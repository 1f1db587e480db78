// vevovu-host on Linux run as a user runs it, on the test's own virtual display: first with
// a probe effect that records how the host drives its editor, then with our plug-in.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would rename its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/x11/x_session.h"
#include "state/factory_presets.h"
#include "state/parameter_engine.h"
#include "support/tool_test.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

// A PNG as cairo reads it; 0x00RRGGBB pixels, black outside.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu;
    }
};

Picture readPng(const std::string& path) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* rows = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                rows + static_cast<std::ptrdiff_t>(y) * stride);
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

// What the probe effect said when it closed: "probe: KEY VALUE KEY VALUE ...".
std::map<std::string, double> probeReport(const std::string& err) {
    std::map<std::string, double> report;
    const auto at = err.find("probe: ");
    if (at == std::string::npos) {
        return report;
    }
    std::istringstream words(err.substr(at + 7, err.find('\n', at) - at - 7));
    std::string key;
    double value = 0.0;
    while (words >> key >> value) {
        report[key] = value;
    }
    return report;
}

// "parameter INDEX NAME VALUE" lines, by index.
std::map<int, double> parameterLines(const std::string& out) {
    std::map<int, double> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, name;
        int index = 0;
        double value = 0.0;
        if (words >> word >> index >> name >> value && word == "parameter") {
            values[index] = value;
        }
    }
    return values;
}

class HostTool : public ToolTest {
protected:
    HostTool() : ToolTest("vz-host-") {}

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(x11test::useSessionDisplay(why)) << why;
        ToolTest::SetUp();
    }

    // Starts the tool with its output going to files of the folder; the profile folder is
    // the test's own.
    pid_t start(std::vector<std::string> args) const {
        args.insert(args.begin(), {VZ_HOST_TOOL, "--app-data", path("profile")});
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, path("stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, path("stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, VZ_HOST_TOOL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits up to a minute for the tool to end (killed after that).
    ToolRun finish(pid_t pid) const {
        ToolRun r;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the tool did not quit";
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(folder / "stdout.txt");
        r.err = slurp(folder / "stderr.txt");
        return r;
    }

    ToolRun run(const std::vector<std::string>& args) const { return finish(start(args)); }

    // Waits for the frame of the tool started as `pid` and the editor's origin on its
    // output, lets it run a moment and closes the frame as a window manager does. `origin`
    // is the line the tool should have printed: the frame's top-left corner on the root,
    // where the editor sits.
    ToolRun runUntilClosed(pid_t pid, std::string& origin) const;

    // One second of a stereo tone at `amplitude` as 32-bit float.
    std::string writeTone(const std::string& name, float amplitude) const {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples;
        for (int i = 0; i < 48000; ++i) {
            const float x =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 48000.0));
            samples.push_back(x);
            samples.push_back(-x);
        }
        sf_writef_float(file, samples.data(), 48000);
        sf_close(file);
        return path(name);
    }
};

constexpr std::uint32_t probeColour = 0x3366CC;

TEST_F(HostTool, OpensTheEditorAsLinuxHostsDoAndSavesWhatItShows) {
    const std::string png = path("probe.png");
    const ToolRun r = run({"--plugin", VZ_EDITOR_PROBE, "--screenshot", png, "--after-ms", "800"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(png + ": 1080 x 680"), std::string::npos) << r.out;
    const auto report = probeReport(r.err);
    ASSERT_FALSE(report.empty()) << r.err;
    // Opened into a mapped top-level window with the host's Display* beside its id.
    EXPECT_EQ(report.at("parent-top-level"), 1);
    EXPECT_EQ(report.at("parent-viewable"), 1);
    EXPECT_EQ(report.at("display"), 1);
    // Idled from the GUI thread and fed in 10 ms blocks while the editor was open: loose
    // bounds, a busy machine may delay either.
    const double openMs = report.at("open-ms");
    EXPECT_GE(report.at("idles"), openMs / 200.0) << r.err;
    EXPECT_LE(report.at("idles"), openMs / 10.0 + 2.0) << r.err;
    EXPECT_GE(report.at("blocks"), openMs / 100.0) << r.err;
    EXPECT_GT(report.at("input-peak"), 0.1);   // the built-in material

    const Picture picture = readPng(png);
    ASSERT_EQ(picture.width, 1080);
    ASSERT_EQ(picture.height, 680);
    for (const auto& [x, y] : {std::pair{0, 0}, {540, 340}, {1079, 679}, {1036, 25}}) {
        EXPECT_EQ(picture.at(x, y), probeColour) << x << ", " << y;
    }
}

TEST_F(HostTool, FrameFollowsTheEditorsCompactRequest) {
    const std::string png = path("compact.png");
    const ToolRun r =
        run({"--plugin", VZ_EDITOR_PROBE, "--compact", "--screenshot", png, "--after-ms", "500"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Picture picture = readPng(png);
    EXPECT_EQ(picture.width, 864);
    EXPECT_EQ(picture.height, 544);
    EXPECT_EQ(picture.at(863, 543), probeColour);
}

TEST_F(HostTool, PlaysTheInputItIsGiven) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        double wantPeak;
    };
    const Case cases[] = {
        {"a WAV file", {writeTone("tone.wav", 0.5f)}, 0.5},
        {"silence asked for", {"--silent", writeTone("loud.wav", 0.9f)}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--plugin",    VZ_EDITOR_PROBE, "--screenshot",
                                      path("x.png"), "--after-ms",    "300"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NEAR(probeReport(r.err)["input-peak"], c.wantPeak, 1e-3) << r.err;
    }
}

TEST_F(HostTool, ChoosesTheProgramByNameOrNumber) {
    struct Case {
        const char* preset;
        int program;
    };
    for (const Case c : {Case{"beta gamma", 1}, {"DELTA", 2}, {"2", 2}, {"0", 0}}) {
        SCOPED_TRACE(c.preset);
        const ToolRun r = run({"--plugin", VZ_EDITOR_PROBE, "--preset", c.preset, "--print-state",
                               "--screenshot", path("x.png"), "--after-ms", "100"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(probeReport(r.err)["program"], c.program);
        // The probe reads program / 10 + index / 100 for each parameter.
        const auto values = parameterLines(r.out);
        ASSERT_EQ(values.size(), 4u) << r.out;
        EXPECT_NEAR(values.at(3), c.program * 0.1 + 0.03, 1e-6);
    }
}

TEST_F(HostTool, RefusesWhatItCannotRun) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown program",
         {"--plugin", VZ_EDITOR_PROBE, "--preset", "Epsilon"},
         1,
         "no program \"Epsilon\""},
        {"a program number beyond the last",
         {"--plugin", VZ_EDITOR_PROBE, "--preset", "3"},
         1,
         "no program \"3\""},
        {"a missing input", {"--plugin", VZ_EDITOR_PROBE, path("missing.wav")}, 1, "missing.wav"},
        {"an effect without an editor",
         {"--plugin", VZ_NO_EDITOR_MODULE},
         1,
         "the plug-in offers no editor"},
        {"a file that is no module", {"--plugin", path("missing.so")}, 1, "missing.so"},
        {"the Windows console's update panel",
         {"--update-panel", path("p.png")},
         2,
         "no update panel"},
        {"a value left out", {"--plugin", VZ_EDITOR_PROBE, "--preset"}, 2, "usage: vevovu-host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The frame the tool made, found by its title among the root's children.
Window findFrame(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                if (std::strcmp(name, "vevovu-host") == 0) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

// A window manager's close: WM_DELETE_WINDOW sent to the frame.
void askToClose(Display* display, Window frame) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = frame;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, frame, False, NoEventMask, &event);
    XFlush(display);
}

ToolRun HostTool::runUntilClosed(pid_t pid, std::string& origin) const {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        ADD_FAILURE() << "no X display";
        return finish(pid);
    }
    Window frame = 0;
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(20ms);
        frame = findFrame(display);
        if (frame != 0 && slurp(folder / "stdout.txt").find("editor-origin") != std::string::npos) {
            break;
        }
    }
    EXPECT_NE(frame, 0u) << "no frame";
    int x = -1, y = -1;
    Window child = 0;
    XTranslateCoordinates(display, frame, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    origin = "editor-origin " + std::to_string(x) + " " + std::to_string(y) + "\n";
    std::this_thread::sleep_for(300ms);
    askToClose(display, frame);
    const ToolRun r = finish(pid);
    XCloseDisplay(display);
    return r;
}

TEST_F(HostTool, RunsUntilTheFrameIsClosedAndPrintsTheState) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::size_t parameters;
        const char* line;
    };
    const Case cases[] = {
        {"the probe",
         {"--plugin", VZ_EDITOR_PROBE, "--preset", "Delta", "--print-state"},
         4,
         "parameter 2 Probe2 0.2200000\n"},
        {"our console", {"--preset", "3", "--print-state"}, 29, "parameter 27 Bypass 0.0000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string origin;
        const ToolRun r = runUntilClosed(start(c.args), origin);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(origin), std::string::npos) << r.out;
        EXPECT_EQ(parameterLines(r.out).size(), c.parameters) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        // The editor closed while its parent was still there: nothing the server refused.
        EXPECT_EQ(r.err.find("X error"), std::string::npos) << r.err;
    }
}

// With our plug-in, found beside the tool as a user runs it: the console shows.

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
}

// The header as the console paints it, at the console's scale: its three round buttons
// (power green, compact amber, hide red, centred on y 25) and the header's own background
// right of them, the gradient from 0x0D121C at the top to 0x080B12 at y 50.
void expectHeader(const Picture& picture, float scale) {
    struct Probe {
        float x, y;
        std::uint32_t want;
        int tolerance;
    };
    const Probe probes[] = {{1016, 25, 0x34D399, 3},
                            {1036, 25, 0xF5B848, 3},
                            {1056, 25, 0xEF6262, 3},
                            {1075, 5, 0x0C111A, 3}};
    for (const Probe& p : probes) {
        const int x = static_cast<int>(p.x * scale);
        const int y = static_cast<int>(p.y * scale);
        EXPECT_LE(channelDistance(picture.at(x, y), p.want), p.tolerance)
            << "at " << x << ", " << y << ": " << std::hex << picture.at(x, y) << " for " << p.want;
    }
}

TEST_F(HostTool, ShowsOurConsoleFullAndCompact) {
    struct Case {
        std::vector<std::string> args;
        int width, height;
        float scale;
    };
    const Case cases[] = {{{}, 1080, 680, 1.0f}, {{"--compact"}, 864, 544, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string png = path("console.png");
        std::vector<std::string> args{"--screenshot", png, "--after-ms", "1200"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Picture picture = readPng(png);
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        expectHeader(picture, c.scale);
    }
}

TEST_F(HostTool, OurFactoryProgramByNameReadsBackAtClose) {
    const FactoryPreset& silk = factoryPresets[1];
    ASSERT_EQ(std::u16string_view(silk.name), u"Mastering Wide Silk");
    const ToolRun r = run({"--preset", "mastering wide silk", "--print-state", "--screenshot",
                           path("x.png"), "--after-ms", "300", writeTone("tone.wav", 0.25f)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto values = parameterLines(r.out);
    EXPECT_EQ(values.size(), 29u) << r.out;
    PresetValue want[presetValueCount];
    presetParameterValues(silk, want);
    for (const PresetValue& v : want) {
        ASSERT_TRUE(values.count(v.index)) << v.index;
        EXPECT_NEAR(values.at(v.index), v.value, 1e-6) << "parameter " << v.index;
    }
}

}   // namespace
