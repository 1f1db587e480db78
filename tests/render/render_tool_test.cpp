// vevovu-render run as a user runs it, on small generated files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tool_test.h"

namespace fs = std::filesystem;

namespace {

// One audio file as read() decodes it. The format field keeps libsndfile's container and sample
// encoding in a single number, so one comparison covers both. When the file cannot be opened, the
// fields stay zero and samples stays empty.
struct Sound {
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples;   // interleaved
};

// The fixture of these tests. writeTone() makes the inputs, run() starts the tool through the
// shell, read() decodes results, and contents() takes a snapshot that shows whether a run changed
// anything in the folder.
class RenderTool : public ToolTest {
protected:
    RenderTool() : ToolTest("vz-render-") {}

    // `shellPrefix` runs before the tool in the same shell (a `ulimit`, say).
    ToolRun run(const std::string& args, const std::string& shellPrefix = "") const {
        // Each run writes over the same two capture files, so a result must be taken from the
        // returned ToolRun. contents() skips the files by these names: rename them in both places,
        // or every snapshot comparison breaks.
        const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
        // The arguments go into the shell line as they are. Callers must quote a value with spaces
        // themselves, and can pass an empty argument as ''. A prefix must bring its own separator,
        // as "ulimit -f 20; " does.
        const std::string command = shellPrefix + std::string(VZ_RENDER_TOOL) + " " + args + " >" +
                                    out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        ToolRun r;
        // std::system returns a wait status, not an exit code. A shell that did not exit normally
        // becomes -1, which equals none of the codes the tests expect.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // A second of a chord with its sides apart: something every preset changes.
    std::string writeTone(const std::string& name, int channels, int format,
                          int rate = 48000) const {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
        // An ASSERT_ macro returns without a value, so it cannot stand in a helper that returns a
        // string.
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples;
        // The loop makes as many frames as the rate, which is one second at any rate: a file at 1
        // Hz holds a single frame, one at 384001 Hz holds 384001.
        for (int i = 0; i < rate; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double low = 0.3 * std::sin(2 * M_PI * 110 * t),
                         mid = 0.2 * std::sin(2 * M_PI * 1000 * t);
            const double high = 0.1 * std::sin(2 * M_PI * 7000 * t + 0.4);
            samples.push_back(static_cast<float>(low + mid + high));
            // The right side has half the middle tone and the high tone inverted, so left minus
            // right is 0.5 * mid + 2 * high and the low tone cancels. The amplitudes add up to at
            // most 0.6, so integer formats do not clip.
            if (channels == 2) {
                samples.push_back(static_cast<float>(low + 0.5 * mid - high));
            }
        }
        // The count is in frames: a stereo vector holds 2 * rate floats for rate frames.
        sf_writef_float(file, samples.data(), rate);
        sf_close(file);
        return path(name);
    }

    // Every file in the folder and its bytes, but the captured output of the tool's runs.
    std::map<std::string, std::string> contents() const {
        // A sorted map makes two snapshots comparable whatever order the directory is listed in.
        // Two maps are equal only if no file was added, removed or altered.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt") {
                // A folder or FIFO gets a fixed text, since reading a FIFO could block. The check
                // follows symbolic links, so a link to a file is recorded with its target's bytes.
                files[name] = entry.is_regular_file() ? slurp(entry.path()) : "(not a file)";
            }
        }
        return files;
    }

    // Builds the option that loads the hostile module of one kind. The kind is the module's file
    // name without ".so", and the trailing space lets a caller append the input path directly.
    static std::string hostile(const char* kind) {
        return std::string("--plugin ") + VZ_HOSTILE_MODULES + kind + ".so ";
    }

    static Sound read(const std::string& p) {
        // libsndfile wants the format field to be zero before it opens a file for reading, hence
        // the empty braces.
        SF_INFO info{};
        Sound s;
        SNDFILE* file = sf_open(p.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            // The failure is recorded without stopping the test. The caller gets an empty Sound,
            // so its own size or sample checks usually fail as well.
            ADD_FAILURE() << "cannot read " << p;
            return s;
        }
        s.rate = info.samplerate;
        s.channels = info.channels;
        s.format = info.format;
        s.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
        sf_readf_float(file, s.samples.data(), info.frames);
        sf_close(file);
        return s;
    }
};

TEST_F(RenderTool, RendersPresetsKeepingRateAndFormat) {
    struct Case {
        const char* preset;
        int channels, format, rate;
    };
    // Both file names lack an extension, so the output's format can only follow the input's. The
    // preset option takes a number as well as a name, which the "1" row covers.
    const Case cases[] = {
        {"Mastering Wide Silk", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
        {"Mono-to-3D Stage", 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000},   // mono in, stereo out
        {"1", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000},
        {"Mono-to-3D Stage", 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.preset << ", " << c.channels << " ch, format " << std::hex << c.format);
        const std::string in = writeTone("in", c.channels, c.format, c.rate);
        const ToolRun r =
            run("--quiet --preset '" + std::string(c.preset) + "' " + in + " " + path("out"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Sound before = read(in), after = read(path("out"));
        EXPECT_EQ(after.rate, c.rate);
        EXPECT_EQ(after.channels, 2);
        EXPECT_EQ(after.format, c.format);
        // The output is stereo even for a mono input: 48000 mono samples become 48000 * 2 / 1 =
        // 96000, while 96000 stereo samples stay 96000 * 2 / 2 = 96000.
        ASSERT_EQ(after.samples.size(),
                  before.samples.size() * 2 / static_cast<std::size_t>(c.channels));
        // Both sums run over the whole second. Rounding alone stays under the 1e-3 limit: an error
        // of one 16-bit step, 1/32768, on each of 96000 frames adds up to only about 9e-5.
        double sideEnergy = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < after.samples.size() / 2; ++i) {
            const double l = after.samples[2 * i], r2 = after.samples[2 * i + 1];
            sideEnergy += (l - r2) * (l - r2);
            // Takes the left input sample of frame i: index i in a mono file, 2 * i in a stereo
            // one.
            const double inL = before.samples[i * static_cast<std::size_t>(c.channels)];
            difference += (l - inL) * (l - inL);
        }
        EXPECT_GT(difference, 1e-3) << "the preset left the signal as it was";
        EXPECT_GT(sideEnergy, 1e-3) << "no stereo image in the output";
    }
    // Preset names ignore letter case, as parameter names do.
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(run("--quiet --preset 'mastering WIDE silk' " + in + " " + path("a.wav")).exitCode, 0);
    ASSERT_EQ(run("--quiet --preset 'Mastering Wide Silk' " + in + " " + path("b.wav")).exitCode, 0);
    EXPECT_EQ(read(path("a.wav")).samples, read(path("b.wav")).samples);
}

TEST_F(RenderTool, SetsParametersInDisplayUnits) {
    struct Case {
        const char* setting;   // for --set
        int index;             // in --list-params
        const char* display;
        const char* setAs;     // the value as --set takes it, listed after the label
    };
    // The same number can appear in two units. M_Width accepts 0 to 200, so 150 is the normalised
    // 0.75; the display column then shows 75.0 and the last column 150.0, the value --set would
    // take back.
    const Case cases[] = {
        {"X_Low=500", 0, "500", "500"},     // found through the display texts
        {"SubMono=ON", 3, "ON", nullptr},   // a word of the display
        {"DryWet=50", 25, "50.0", "50.0"},  // typed-entry units
        {"master=-6", 26, "-6.0", "-6.0"},  // names ignore letter case
        {"--normalised --set DryWet=0.25", 25, "25.0", "25.0"},
        {"M_Width=150", 11, "75.0", "150.0"},   // a host shows widths as 0..100 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // A setting that starts with "--" already holds complete options and is passed unchanged.
        // The others get "--set " put before them. rfind with position 0 matches only at the start
        // of the string.
        const std::string set = std::string(c.setting).rfind("--", 0) == 0
                                    ? c.setting
                                    : std::string("--set ") + c.setting;
        const ToolRun r = run("--list-params " + set);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line;
        std::getline(lines, line);   // heading
        // Rows follow parameter order, so index + 1 reads after the heading end on the wanted row:
        // one read for index 0, 26 reads for index 25.
        for (int i = 0; i <= c.index; ++i) {
            std::getline(lines, line);
        }
        std::istringstream fields(line);
        std::string index, name, display, label, setAs;
        // Splitting at white space works only while name, display and label are one non-empty word
        // each. An empty label would shift the last column, so a row can set setAs to nullptr to
        // leave that column unchecked.
        fields >> index >> name >> display >> label >> setAs;
        EXPECT_EQ(display, c.display) << line;
        if (c.setAs != nullptr) {
            EXPECT_EQ(setAs, c.setAs) << line;
        }
    }
    // 150 % width is the normalised 0.75: both render the same samples.
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(run("--quiet --set M_Width=150 " + in + " " + path("a.wav")).exitCode, 0);
    ASSERT_EQ(run("--quiet --normalised --set M_Width=0.75 " + in + " " + path("b.wav")).exitCode,
              0);
    ASSERT_EQ(run("--quiet " + in + " " + path("c.wav")).exitCode, 0);
    EXPECT_EQ(read(path("a.wav")).samples, read(path("b.wav")).samples);
    // Comparing with a render at default settings shows that the width really acts. Without it, a
    // tool that ignored --set would still pass the equality above.
    EXPECT_NE(read(path("a.wav")).samples, read(path("c.wav")).samples);
}

TEST_F(RenderTool, SavedStateRendersLikeTheSettings) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The same option string goes to the direct render and to the saved state, so the two outputs
    // can differ only if the state loses something on its way through the file.
    const std::string settings = "--preset 'Mono-to-3D Stage' --set DryWet=80 --set H_Width=120";
    ASSERT_EQ(run(settings + " --save-state " + path("state.txt")).exitCode, 0);
    // rfind with position 0 finds the tag only at the very start of the file; anything written
    // before it fails the check.
    EXPECT_EQ(slurp(folder / "state.txt").rfind("VEVOVUZEZAROD_V1:", 0), 0u);
    ASSERT_EQ(run("--quiet " + settings + " " + in + " " + path("direct.wav")).exitCode, 0);
    ASSERT_EQ(
        run("--quiet --state " + path("state.txt") + " " + in + " " + path("loaded.wav")).exitCode,
        0);
    EXPECT_EQ(read(path("direct.wav")).samples, read(path("loaded.wav")).samples);
}

TEST_F(RenderTool, OutputDoesNotDependOnBlockCuts) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::vector<float> reference = [&] {
        EXPECT_EQ(
            run("--quiet --preset 'Mastering Wide Silk' --block 512 " + in + " " + path("512.wav"))
                .exitCode,
            0);
        return read(path("512.wav")).samples;
    }();
    // The one-second input has 48000 frames. Blocks of 64 divide it exactly into 750, while blocks
    // of 37 leave a last block of 11 frames and blocks of 4096 leave one of 2944, so short final
    // blocks are covered too.
    for (const char* block : {"64", "37", "4096"}) {
        SCOPED_TRACE(block);
        ASSERT_EQ(run("--quiet --preset 'Mastering Wide Silk' --block " + std::string(block) + " " +
                      in + " " + path("other.wav"))
                      .exitCode,
                  0);
        EXPECT_EQ(read(path("other.wav")).samples, reference);
    }
}

// The console's monitoring switches, rendered: exact against the plain render, whatever the
// block cuts (delta keeps the input per engine chunk), and never part of the saved state.
TEST_F(RenderTool, ListensInMonoAndDeltaWithoutChangingTheState) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string preset = "--quiet --preset 'Mastering Wide Silk' ";
    ASSERT_EQ(run(preset + in + " " + path("plain.wav")).exitCode, 0);
    // The input is 32-bit float and the output keeps that format, so the samples reach the
    // comparisons below without integer rounding and can be matched exactly.
    const std::vector<float> input = read(in).samples, plain = read(path("plain.wav")).samples;
    ASSERT_EQ(plain.size(), input.size());

    struct Case {
        const char* args;
        float (*want)(float out, float in);   // per channel, before any mono sum
        bool mono;
    };
    const Case cases[] = {
        {"--listen mono", [](float out, float) { return out; }, true},
        {"--listen delta", [](float out, float x) { return out - x; }, false},
        {"--listen delta --block 37", [](float out, float x) { return out - x; }, false},
        {"--listen mono --listen delta --block 4096", [](float out, float x) { return out - x; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(preset + c.args + " " + in + " " + path("listen.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<float> heard = read(path("listen.wav")).samples;
        ASSERT_EQ(heard.size(), plain.size());
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < heard.size(); i += 2) {
            // The difference is taken per channel first and the mono sum second. With outputs 0.5
            // and 0.25 and both inputs 0.25, delta gives 0.25 and 0, and mono then puts 0.125 on
            // both sides. The arithmetic stays in float, because the comparison below allows no
            // tolerance.
            float l = c.want(plain[i], input[i]), r2 = c.want(plain[i + 1], input[i + 1]);
            if (c.mono) {
                l = r2 = (l + r2) / 2.0f;
            }
            // Counts wrong frames instead of checking each one, so a broken render reports one
            // number and not thousands of failures.
            wrong += (heard[i] != l || heard[i + 1] != r2) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "frames that differ from the plain render's";
        EXPECT_NE(heard, plain);
    }

    // The two state files must match byte for byte, so a listening switch that leaked into the
    // state would show here.
    ASSERT_EQ(run(preset + "--save-state " + path("plain.txt")).exitCode, 0);
    ASSERT_EQ(run(preset + "--listen mono --listen delta --save-state " + path("listen.txt")).exitCode, 0);
    EXPECT_EQ(slurp(folder / "listen.txt"), slurp(folder / "plain.txt"));

    // The exit codes differ on purpose: a word the option does not know is a usage error, 2, while
    // a valid option that the loaded plug-in cannot serve is a failure, 1. Neither run may create
    // the output.
    const ToolRun unknown = run(preset + "--listen stereo " + in + " " + path("out.wav"));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--listen wants mono or delta, not 'stereo'"), std::string::npos) << unknown.err;
    const ToolRun foreign =
        run(std::string("--quiet --plugin ") + VZ_LATENCY_MODULE + " --listen mono " + in + " " + path("out.wav"));
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_NE(foreign.err.find("--listen works with this suite's plug-in only"), std::string::npos) << foreign.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

TEST_F(RenderTool, CompensatesReportedLatency) {
    // The probe only delays by the latency it reports, so a compensated render is the input.
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The probe puts 100 silent frames first, so the tool must drop those and keep feeding it
    // after the input ends to collect the last 100. The start of the signal falls inside the first
    // block of 512, the second of 64 and the third of 37, since 2 * 37 = 74.
    for (const char* block : {"512", "64", "37"}) {
        SCOPED_TRACE(block);
        const ToolRun r = run(std::string("--quiet --plugin ") + VZ_LATENCY_MODULE + " --block " +
                              block + " " + in + " " + path("out.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(read(path("out.wav")).samples, read(in).samples);
    }
}

TEST_F(RenderTool, RefusesBadInputAndKeepsTheGoodOutput) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(path("not-audio.wav")) << "just text";
    struct Case {
        std::string args;
        const char* message;
    };
    // Each row ends with its input path, and the loop adds the output path after it.
    const Case cases[] = {
        {path("missing.wav"), "cannot read"},
        {path("not-audio.wav"), "cannot read"},
        {"--plugin " + path("no-such.so") + " " + in, "cannot load the plug-in"},
        {"--plugin " + std::string(VZ_NO_ENTRY_MODULE) + " " + in, "no VST 2 entry point"},
        {"--preset 'No Such Preset' " + in, "unknown preset"},
        {"--preset 99 " + in, "unknown preset"},
        {"--set Nope=1 " + in, "unknown parameter"},
        {"--set M_Width=250 " + in, "value 250 is out of range: it takes 0 to 200 (%)"},
        {"--set X_Low=5 " + in, "value 5 is out of range: it takes 40 to 4000 (Hz)"},
        {"--set SubMono=maybe " + in, "display texts"},
        {"--normalised --set DryWet=1.5 " + in, "out of range: it takes 0 to 1"},
        {"--state " + path("missing.txt") + " " + in, "cannot read the state"},
        {"--block 0 " + in, "--block"},
    };
    const std::string good = "a good render";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The earlier output is written anew for each case, so a case that damaged it cannot
        // affect the next one.
        std::ofstream(path("out.wav"), std::ios::trunc) << good;
        const ToolRun r = run(c.args + " " + path("out.wav"));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(slurp(folder / "out.wav"), good);
        // This is the name of the temporary file the tool renders into, beside the output.
        // StoppedMidRenderLeavesNothingBehind waits for the same name, so the two must change
        // together.
        EXPECT_FALSE(fs::exists(folder / ".out.wav.partial"));
    }
    // An output folder that does not exist: nothing is written anywhere.
    const ToolRun r = run(in + " " + path("no-folder/out.wav"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("the folder " + path("no-folder") + " does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder / "no-folder"));
    // An empty file name is a usage error, wherever it stands.
    for (const std::string& args : {"'' " + path("out.wav"), in + " ''", "--state '' " + in + " " + path("out.wav")}) {
        SCOPED_TRACE(args);
        const ToolRun empty = run(args);
        EXPECT_EQ(empty.exitCode, 2);
        EXPECT_NE(empty.err.find("empty"), std::string::npos) << empty.err;
        EXPECT_EQ(slurp(folder / "out.wav"), good);
    }
}

// Outputs that are not regular files are never replaced: a character device and a FIFO are
// written into (a reader of the FIFO gets the whole file), a symbolic link writes the file it
// leads to and stays a link, as cp does, and a folder is refused.
TEST_F(RenderTool, WritesIntoDevicesFifosAndLinksWithoutReplacingThem) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(run("--quiet " + in + " " + path("regular.wav")).exitCode, 0);
    // These bytes are the reference: the FIFO, standard output and both links must each deliver
    // exactly the same file.
    const std::string rendered = slurp(folder / "regular.wav");

    // Device nodes of our own (the system's are never put at risk); making them needs root.
    const bool nodes = mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                       mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // Without the right to make nodes only this part is left out, with a printed note. GTEST_SKIP
    // would end the whole test, and the rest of it needs no root.
    if (nodes) {
        const ToolRun intoNull = run("--quiet " + in + " " + path("null"));
        EXPECT_EQ(intoNull.exitCode, 0) << intoNull.err;
        const ToolRun intoFull = run("--quiet " + in + " " + path("full"));
        // The full device can be opened but refuses each write for lack of space, so the tool has
        // to notice an error that comes only while writing.
        EXPECT_EQ(intoFull.exitCode, 1);
        EXPECT_NE(intoFull.err.find("No space left on device"), std::string::npos) << intoFull.err;
        for (const char* node : {"null", "full"}) {
            EXPECT_TRUE(fs::is_character_file(folder / node)) << node << " was replaced";
        }
    } else {
        std::printf("[ skipped  ] device nodes: mknod needs root\n");
    }

    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::string fromFifo;
    // The reader must already be running, because opening a FIFO blocks until the other end is
    // opened too. It reads until the tool closes its end, and fromFifo may be looked at only after
    // join().
    std::thread reader([&] { fromFifo = slurp(folder / "fifo"); });
    const ToolRun intoFifo = run("--quiet " + in + " " + path("fifo"));
    reader.join();
    EXPECT_EQ(intoFifo.exitCode, 0) << intoFifo.err;
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    // Compares inside EXPECT_TRUE so that a failure prints a byte count and not two binary files.
    EXPECT_TRUE(fromFifo == rendered) << fromFifo.size() << " bytes came through the FIFO";
    // /dev/stdout is a link to a link that names the pipe the tool's output goes into.
    std::FILE* pipe = popen((std::string(VZ_RENDER_TOOL) + " --quiet " + in + " /dev/stdout").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string fromStdout;
    char piece[65536];
    // The pipe is read to its end before pclose(), which waits for the tool: a tool blocked on a
    // full pipe would never finish.
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, pipe)) > 0;) {
        fromStdout.append(piece, got);
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_TRUE(fromStdout == rendered) << fromStdout.size() << " bytes came through standard output";

    // The targets are relative, so they resolve in the links' own folder. existing.wav is written
    // on the next line, while new.wav never exists beforehand: the tool has to create the file
    // that a dangling link points to.
    fs::create_symlink("existing.wav", folder / "to-existing.wav");
    std::ofstream(path("existing.wav")) << "an earlier render";
    fs::create_symlink("new.wav", folder / "to-new.wav");
    for (const char* link : {"to-existing.wav", "to-new.wav"}) {
        SCOPED_TRACE(link);
        const ToolRun r = run("--quiet " + in + " " + path(link));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(folder / link));
        EXPECT_TRUE(slurp(folder / link) == rendered);
    }
    fs::create_directory(folder / "a-folder");
    const ToolRun intoFolder = run("--quiet " + in + " " + path("a-folder"));
    EXPECT_EQ(intoFolder.exitCode, 1);
    EXPECT_NE(intoFolder.err.find("it is a folder"), std::string::npos) << intoFolder.err;
    EXPECT_TRUE(fs::is_empty(folder / "a-folder"));
    // Looks over the folder once for all the runs above, whichever kind of output they had.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}


// FLAC keeps its length in STREAMINFO: 36 bits at bytes 21..25 of the file (after "fLaC",
// the block header and 13 bytes of the block). 0 means "unknown", which is legal.
void setFlacTotal(const std::string& path, std::uint64_t total) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[5];
    file.seekg(21);
    file.read(bytes, 5);
    // Only the low four bits of the first byte belong to the length; the high four end the
    // bits-per-sample field and must survive. A total of 48000, 0xBB80, leaves the low bits 0 and
    // makes the next bytes 00 00 BB 80.
    bytes[0] = static_cast<char>((bytes[0] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 1; i < 5; ++i) {
        bytes[i] = static_cast<char>((total >> (8 * (4 - i))) & 0xFF);
    }
    // Reading moved the position to byte 26, and a file stream needs a seek between reading and
    // writing in any case.
    file.seekp(21);
    file.write(bytes, 5);
}

// Everything the tool must refuse: exit code 1, the message, and nothing created, changed
// or left behind in the folder (the input, a good earlier output and every other file
// keep their bytes; no temporary file remains).
TEST_F(RenderTool, RefusesWhatItCannotDoAndTouchesNothing) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string out = path("out.wav");
    std::ofstream(out) << "a good render";
    fs::create_hard_link(in, path("hard-link.wav"));
    fs::create_symlink(in, path("symbolic-link.wav"));
    // The lower limit is exclusive and the upper one inclusive, so 8000 is refused as well as
    // 384001. RendersLegalFilesAtTheEdges holds the accepted neighbours, 8001 and 384000.
    for (const int rate : {1, 7999, 8000, 384001}) {
        writeTone("at-" + std::to_string(rate) + ".wav", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate);
    }
    // GSM 6.10 in WAV is mono only, but the tool writes stereo in the input's format. The rate of
    // 16000 Hz lies inside the accepted range, so the refusal must come from the encoding.
    writeTone("gsm-mono.wav", 1, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000 * 2);
    writeTone("huge-total.flac", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // The largest length the 36 bits can hold, 68719476735 frames, in a file that has only 48000.
    setFlacTotal(path("huge-total.flac"), (std::uint64_t{1} << 36) - 1);
    std::ofstream(path("other-version.txt")) << "VEVOVUZEZAROD_V2:0:" << std::string(200, '0');
    // A binary state is 29 floats of 4 bytes, 116 in all, so these two files miss the size by one
    // byte each way. In the text file of the right size, each group of four 'x' reads as a float
    // of about 2e34.
    std::ofstream(path("115.bin")) << std::string(115, '\0');
    std::ofstream(path("117.bin")) << std::string(117, '\0');
    std::ofstream(path("116-text.bin")) << std::string(116, 'x');   // the right size, not values 0..1

    struct Case {
        std::string args;
        const char* message;
        std::string shellPrefix = "";
    };
    // The rows keep only pointers from c_str(), so these strings must stay alive and unchanged
    // until the loop is over.
    const std::string sameFile = "is the same file as the input";
    const std::string rates = "above 8000 Hz up to 384000 Hz";
    const std::string notState = "is not a state of this plug-in";
    // The row with a file size limit renders 48000 stereo frames of 16 bits, 192000 bytes, far
    // more than 20 blocks. Its message can only appear if the tool outlives the signal that
    // normally ends a process at that limit. The crashing and throwing modules fail on their 21st
    // block, when part of the output is already rendered.
    const Case cases[] = {
        // The output names the input.
        {in + " " + in, sameFile.c_str()},
        {in + " " + folder.string() + "/.//in.wav", sameFile.c_str()},
        {in + " " + path("hard-link.wav"), sameFile.c_str()},
        {in + " " + path("symbolic-link.wav"), sameFile.c_str()},
        {path("symbolic-link.wav") + " " + in, sameFile.c_str()},
        {"--save-state " + in + " " + in + " " + out, sameFile.c_str()},
        {"--state " + in + " --save-state " + path("hard-link.wav"), "same file as the state file"},
        // States that are not ours, and one that never ends.
        {"--state /dev/zero " + in + " " + out, "holds more than"},
        {"--state " + in + " " + in + " " + out, notState.c_str()},
        {"--state /bin/ls " + in + " " + out, notState.c_str()},
        {"--state " + path("other-version.txt") + " " + in + " " + out, notState.c_str()},
        {"--state " + path("115.bin") + " " + in + " " + out, notState.c_str()},
        {"--state " + path("117.bin") + " " + in + " " + out, notState.c_str()},
        {"--state " + path("116-text.bin") + " " + in + " " + out, notState.c_str()},
        // Rates the plug-in does not run at.
        {path("at-1.wav") + " " + out, rates.c_str()},
        {path("at-7999.wav") + " " + out, rates.c_str()},
        {path("at-8000.wav") + " " + out, rates.c_str()},
        {path("at-384001.wav") + " " + out, "up to 384000 Hz"},
        // Files it cannot write or read as they claim.
        {path("gsm-mono.wav") + " " + out, "cannot be written in stereo"},
        {path("huge-total.flac") + " " + out, "frames"},
        {in + " " + out, "File too large", "ulimit -f 20; "},
        // Modules that hand over something no host can drive, or fail while rendering.
        {hostile("null-dispatcher") + in + " " + out, "lacks its dispatcher"},
        {hostile("null-get-parameter") + in + " " + out, "lacks its dispatcher or parameter functions"},
        {hostile("wild-pointer") + in + " " + out, "cannot be read"},
        {hostile("throwing-entry") + in + " " + out, "entry point threw an exception"},
        {hostile("huge-latency") + in + " " + out, "latency of 2147483647 frames"},
        {hostile("huge-parameter-count") + in + " " + out, "2147483647 parameters"},
        {hostile("crash-in-process") + in + " " + out, "stopped by a fault"},
        {hostile("throwing-process") + in + " " + out, "processing failed"},
        {hostile("nan-output") + in + " " + out, "non-finite samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellPrefix + c.args);
        // The snapshot is taken anew for each case and covers the links as well, so a write
        // through either link to the input would show.
        const auto before = contents();
        const auto started = std::chrono::steady_clock::now();
        const ToolRun r = run(c.args, c.shellPrefix);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("32-bit float"), std::string::npos) << r.err;
        EXPECT_EQ(contents(), before);
        // Bounds the cases that could run on for long, such as the endless state file or the
        // enormous claimed length: they must be refused before the work is attempted.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "no refusal takes minutes";
    }
}

// What is legal must render: a FLAC that does not know its length, the binary state form,
// the edges of the rate range, an output name as long as a name can be.
TEST_F(RenderTool, RendersLegalFilesAtTheEdges) {
    const std::string flac = writeTone("known.flac", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    fs::copy_file(flac, path("unknown.flac"));
    setFlacTotal(path("unknown.flac"), 0);
    ASSERT_EQ(run("--quiet " + flac + " " + path("from-known.flac")).exitCode, 0);
    const ToolRun unknown = run("--quiet " + path("unknown.flac") + " " + path("from-unknown.flac"));
    ASSERT_EQ(unknown.exitCode, 0) << unknown.err;
    // Samples are compared, not file bytes; both inputs hold the same audio and differ only in the
    // stated length.
    EXPECT_EQ(read(path("from-unknown.flac")).samples, read(path("from-known.flac")).samples);

    // The binary form: 29 little-endian floats; DryWet (25) at 0 % renders the input.
    std::string binary(116, '\0');
    const float half = 0.5f;
    for (int i = 0; i < 29; ++i) {
        // Writes zero bytes for parameter 25 and 0.5 for the others. memcpy takes the floats in
        // the machine's own byte order, which is the state's order on a little-endian machine.
        std::memcpy(&binary[static_cast<std::size_t>(4 * i)], i == 25 ? "\0\0\0\0" : reinterpret_cast<const char*>(&half), 4);
    }
    std::ofstream(path("state.bin"), std::ios::binary) << binary;
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Listing the parameters needs no audio files, so this run only has to accept and load the
    // state.
    const ToolRun loaded = run("--quiet --state " + path("state.bin") + " --list-params");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("DryWet"), std::string::npos);

    for (const int rate : {8001, 384000}) {
        SCOPED_TRACE(rate);
        const std::string at = writeTone("at.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate);
        const ToolRun r = run("--quiet " + at + " " + path("at-out.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(read(path("at-out.wav")).rate, rate);
    }

    // The usual temporary name adds nine characters, a leading dot and ".partial". A name of 246
    // just fits the usual limit of 255, as 246 + 9 = 255; from 247 on it no longer does, and the
    // tool must still render and clean up.
    for (const std::size_t length : {246u, 247u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".wav";
        const ToolRun r = run("--quiet " + in + " " + path(name));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(read(path(name)).samples.size(), read(in).samples.size());
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
        }
        fs::remove(path(name));
    }
}

// Stopped from outside while a render is under way: the temporary file goes, nothing else
// changes, and the tool ends as the signal ends a process.
TEST_F(RenderTool, StoppedMidRenderLeavesNothingBehind) {
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(path("out.wav")) << "a good render";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        const auto before = contents();
        const std::string plugin = std::string(VZ_HOSTILE_MODULES) + "slow.so";
        const std::string out = path("out.wav");
        // The tool is started directly and not through run(), because the test needs its process
        // id and its own wait status; a shell in between would receive the signal instead.
        const char* argv[] = {VZ_RENDER_TOOL, "--quiet", "--plugin", plugin.c_str(), in.c_str(), out.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, VZ_RENDER_TOOL, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // The slow module takes 20 ms a block: wait until the temporary file is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls with a deadline, so a tool that never creates the file fails the next check
        // instead of hanging the test.
        while (!fs::exists(folder / ".out.wav.partial") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(fs::exists(folder / ".out.wav.partial"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // into the render
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exiting with some code is not enough: after cleaning up, the process must really die of
        // the signal it got, so that its parent can tell it was stopped.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(contents(), before);
    }
}

}   // namespace

namespace {

// Third-party VST 2 plug-ins from Debian (dpf-plugins-vst, lsp-plugins-vst, zam-plugins):
// the host side of the tool against modules nobody here wrote.
TEST_F(RenderTool, HostsThirdPartyPlugins) {
    struct Case {
        const char* module;
        const char* parameter;   // one name --list-params must show
        const char* setting;     // a --set in that plug-in's display units
    };
    // A setting with a space in the parameter's name carries its own single quotes, because run()
    // hands the text to the shell.
    const Case cases[] = {
        {"/usr/lib/vst/3BandSplitter-vst.so", "Low-Mid Freq", "'Low-Mid Freq=500'"},
        {"/usr/lib/vst/lsp-plugins/compressor-ms.so", "g_in", "g_out=-3"},
        {"/usr/lib/vst/lsp-plugins/crossover-ms.so", "g_in", "g_in=-6"},
        {"/usr/lib/vst/ZamHeadX2-vst.so", "Azimuth", "Azimuth=90"},
    };
    const std::string in = writeTone("in.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    int hosted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // A plug-in that is not installed is passed over, so the test checks whichever are
        // present. Only when none is found does it report itself as skipped.
        if (!fs::exists(c.module)) {
            continue;
        }
        ++hosted;
        const std::string plugin = std::string("--plugin ") + c.module + " ";
        const ToolRun list = run(plugin + "--list-params");
        ASSERT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find(c.parameter), std::string::npos) << list.out;

        ASSERT_EQ(
            run(plugin + "--quiet --set " + c.setting + " " + in + " " + path("out.wav")).exitCode,
            0);
        const Sound out = read(path("out.wav"));
        EXPECT_EQ(out.samples.size(), read(in).samples.size());
        double energy = 0.0;
        for (const float s : out.samples) {
            // Stops at the first bad sample, since a NaN would also spoil the energy sum and make
            // the check after the loop meaningless.
            ASSERT_TRUE(std::isfinite(s));
            energy += static_cast<double>(s) * static_cast<double>(s);
        }
        EXPECT_GT(energy, 0.0) << "silence out";

        // A benchmark run takes an input but no output path, and reports its timing on standard
        // output.
        const ToolRun bench = run(plugin + "--block 512 --bench " + in);
        ASSERT_EQ(bench.exitCode, 0) << bench.err;
        EXPECT_NE(bench.out.find("ns per stereo sample"), std::string::npos) << bench.out;
    }
    if (hosted == 0) {
        GTEST_SKIP()
            << "no third-party VST 2 plug-ins installed (scripts/install-deps installs them)";
    }
}

}   // namespace
