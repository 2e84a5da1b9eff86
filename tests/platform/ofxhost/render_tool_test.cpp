// korvanta-render run as a process on small image files through the test plug-in.

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace OIIO = OIIO_NAMESPACE;

// These paths are macros set by the build. The tool is started with execve, which does not search
// PATH, so this one must be a real path.
constexpr const char* kTool = KORVANTA_RENDER_TOOL;
constexpr const char* kBundle = KORVANTA_OFX_TEST_BUNDLE;
constexpr const char* kLayouts = KORVANTA_OFXHOST_LAYOUTS_BUNDLE;

struct Result {
    // Stays -1 when no pipe could be made, and is also -1 when a signal ended the tool, so neither
    // looks like an exit code.
    int code = -1;
    std::string output;  // stdout and stderr together
};

// Runs the tool with `args`, its output on a pipe or, with `tty`, on a terminal.
Result run(const std::vector<std::string>& args, bool tty = false, const std::vector<std::string>& env = {}) {
    // Everything the child needs is built before the fork, leaving it only descriptor calls and
    // execve. Entries from env are added after the inherited ones and do not replace an entry of
    // the same name.
    std::vector<std::string> all_env;
    for (char** e = environ; *e != nullptr; ++e) {
        all_env.emplace_back(*e);
    }
    all_env.insert(all_env.end(), env.begin(), env.end());
    // execve wants non-const pointers. They point into args and all_env, which must not change
    // until the call; envp is therefore filled only once all_env is complete, since growth would
    // move its strings.
    std::vector<char*> argv{const_cast<char*>(kTool)};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : all_env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int out_fd = -1;
    pid_t pid = -1;
    if (tty) {
        // The child gets the terminal as its stdin, stdout and stderr, and the parent reads the
        // other end through out_fd.
        pid = forkpty(&out_fd, nullptr, nullptr, nullptr);
    } else {
        int fds[2];
        if (pipe(fds) != 0) {
            return {};
        }
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
        } else {
            // The parent must drop its copy of the write end, or the read loop would never see the
            // end of the output.
            close(fds[1]);
            out_fd = fds[0];
        }
    }
    if (pid == 0) {
        execve(kTool, argv.data(), envp.data());
        // Reached only when execve fails. _exit keeps the child from running the test program's
        // exit handlers or flushing its copied buffers, and 127 shows up as the tool's exit code.
        _exit(127);
    }
    Result r;
    char buffer[4096];
    ssize_t n = 0;
    // The output is drained before waiting. The other way round, a child with more output than the
    // pipe holds would block while the parent waits for it.
    while ((n = read(out_fd, buffer, sizeof buffer)) > 0) {  // a terminal ends with EIO
        r.output.append(buffer, static_cast<size_t>(n));
    }
    close(out_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Pixel (x, y) of the test images, y counted from the top as in the file.
float value(int x, int y, int c) { return 0.01f * static_cast<float>(x + 10 * y) + 0.1f * static_cast<float>(c); }

// Samples are handed over as float, interleaved by channel and row by row, and are converted to
// the file's type on writing. The largest one in a four-channel image is 0.01 * 57 + 0.1 * 3 =
// 0.87, so integer formats clip nothing. An ASSERT failing here only leaves this function; the
// calling test goes on.
void write_test_image(const fs::path& path, int channels, OIIO::TypeDesc type = OIIO::TypeDesc::FLOAT) {
    const int w = 8, h = 6;
    std::vector<float> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                pixels.push_back(value(x, y, c));
            }
        }
    }
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out);
    OIIO::ImageSpec spec(w, h, channels, type);
    ASSERT_TRUE(out->open(path.string(), spec));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()));
    out->close();
}

struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<float> pixels;
    // With width 8 and 4 channels, (3, 2, 1) is sample (2 * 8 + 3) * 4 + 1 = 77. Nothing is
    // range-checked, so callers must stay inside the image.
    float at(int x, int y, int c) const { return pixels[static_cast<size_t>((y * width + x) * channels + c)]; }
};

Image read(const fs::path& path) {
    Image image;
    auto in = OIIO::ImageInput::open(path.string());
    if (!in) {
        // An unreadable file gives an image with zero channels, which a check of the channel count
        // catches before a pixel is touched.
        return image;
    }
    image.width = in->spec().width;
    image.height = in->spec().height;
    image.channels = in->spec().nchannels;
    image.pixels.resize(static_cast<size_t>(image.width * image.height * image.channels));
    in->read_image(0, 0, 0, image.channels, OIIO::TypeDesc::FLOAT, image.pixels.data());
    return image;
}

class RenderTool : public ::testing::Test {
protected:
    RenderTool() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal. Each test gets a new directory.
        char pattern[] = "/tmp/korvanta-render-test-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~RenderTool() override {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

class RenderToolRoads : public RenderTool, public ::testing::WithParamInterface<bool> {};

TEST_P(RenderToolRoads, GainOfTwoOnASmallExr) {
    write_test_image(dir / "a.exr", 4);
    std::vector<std::string> args{"--plugin", kBundle, "--input", path("a.exr"), "--output", path("b.exr"), "--param",
                                  "gain=2"};
    // The parameter picks the road: the same image and the same expected pixels apply with and
    // without --cuda.
    if (GetParam()) {
        args.emplace_back("--cuda");
    }
    const auto r = run(args);
    ASSERT_EQ(r.code, 0) << r.output;
    const auto out = read(dir / "b.exr");
    ASSERT_EQ(out.channels, 4);
    ASSERT_EQ(out.width, 8);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(out.at(x, y, c), 2 * value(x, y, c)) << x << "," << y << "," << c;
            }
            // Gain must leave alpha alone, so channel 3 is compared with its input value.
            EXPECT_FLOAT_EQ(out.at(x, y, 3), value(x, y, 3));
        }
    }
    // Nothing but the output is left behind, with the mode of any new file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    // The mask can be read only by setting it, so it is put back at once. The tool inherits it:
    // with a mask of 022 the file must have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(dir / "b.exr").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

INSTANTIATE_TEST_SUITE_P(HostMemoryAndCuda, RenderToolRoads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cuda" : "HostMemory"; });

TEST_F(RenderTool, AMinimalHostRendersAndTakesAStringChoiceByItsIndex) {
    write_test_image(dir / "a.exr", 4);
    const auto r = run({"--plugin", kBundle, "--input", path("a.exr"), "--output", path("b.exr"), "--host-mode",
                        "minimal", "--param", "gain=2", "--param", "preset=2"});
    ASSERT_EQ(r.code, 0) << r.output;
    // The input pixel is 0.01 * 23 = 0.23, so 0.46 is expected, which shows that gain still
    // applies next to the indexed preset.
    EXPECT_FLOAT_EQ(read(dir / "b.exr").at(3, 2, 0), 2 * value(3, 2, 0));
}

// The layouts plug-in takes byte and half images only and inverts the colour channels.
TEST_F(RenderTool, FilesOfAnyDepthReachAPlugInInTheDepthItTakes) {
    struct Case {
        const char* name;
        OIIO::TypeDesc type;
        // One byte step for the files that pass through bytes, even the 16-bit one, and a smaller
        // error for halves.
        float tolerance;
    };
    const Case cases[] = {
        {"a.png", OIIO::TypeDesc::UINT8, 1.0f / 255},
        {"a.tif", OIIO::TypeDesc::UINT16, 1.0f / 255},  // mapped to bytes, the plug-in's nearest
        {"a.exr", OIIO::TypeDesc::FLOAT, 1e-3f},         // mapped to halves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_test_image(dir / c.name, 3, c.type);  // no alpha: PNG's would be premultiplied on reading
        const auto out = "inverted-" + std::string(c.name);
        // Run on a terminal because the plug-in's progress text is looked for in the output.
        const auto r = run({"--plugin", kLayouts, "--input", path(c.name), "--output", path(out)}, true);
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("(Inverting)"), std::string::npos) << r.output;  // the plug-in's progress
        const auto image = read(dir / out);
        ASSERT_EQ(image.channels, 3);
        // Pixel (5, 2, 0) is 0.25 and must come back as 0.75; (7, 4, 2) is 0.67 and must come back
        // as 0.33.
        EXPECT_NEAR(image.at(5, 2, 0), 1.0f - value(5, 2, 0), c.tolerance);
        EXPECT_NEAR(image.at(7, 4, 2), 1.0f - value(7, 4, 2), c.tolerance);
    }
}

TEST_F(RenderTool, ThreeFrameSequenceRendersWithAProgressBar) {
    for (int f = 1; f <= 3; ++f) {
        char name[32];
        // The same pattern is passed to the tool below, so frame 1 is shot.0001.exr on both sides.
        std::snprintf(name, sizeof name, "shot.%04d.exr", f);
        write_test_image(dir / name, 3, OIIO::TypeDesc::HALF);
    }
    const auto r = run({"--plugin", kBundle, "--input", path("shot.%04d.exr"), "--output", path("out.%04d.exr"),
                        "--frames", "1-3", "--param", "gain=0.5"},
                       true);
    ASSERT_EQ(r.code, 0) << r.output;
    // The bar's final state: all three frames counted.
    EXPECT_NE(r.output.find("] 3/3"), std::string::npos) << r.output;
    for (const char* name : {"out.0001.exr", "out.0002.exr", "out.0003.exr"}) {
        const auto out = read(dir / name);
        ASSERT_EQ(out.channels, 3) << name;  // no alpha in, none out
        EXPECT_NEAR(out.at(7, 5, 2), 0.5f * value(7, 5, 2), 1e-3f) << name;
    }
}

TEST_F(RenderTool, TheLastIntFrameEndsTheSequence) {
    // This frame number is the largest 32-bit int. Counting one past it would overflow, so the
    // tool has to stop after the frame without stepping on.
    write_test_image(dir / "s.2147483647.exr", 4);
    const auto r = run({"--plugin", kBundle, "--input", path("s.%d.exr"), "--output", path("o.%d.exr"), "--frames",
                        "2147483647"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir / "o.2147483647.exr"));
}

TEST_F(RenderTool, GreyPngGetsColourChannels) {
    // A single grey channel goes in and three come out, so the channel choice has a red to act on
    // while green keeps the grey.
    write_test_image(dir / "grey.png", 1, OIIO::TypeDesc::UINT8);
    const auto r = run({"--plugin", kBundle, "--input", path("grey.png"), "--output", path("out.tif"), "--param",
                        "channel=Red", "--param", "gain=0"});
    ASSERT_EQ(r.code, 0) << r.output;
    const auto out = read(dir / "out.tif");
    ASSERT_EQ(out.channels, 3);
    EXPECT_EQ(out.at(3, 3, 0), 0.0f);   // red gained by 0
    EXPECT_GT(out.at(3, 3, 1), 0.0f);   // green untouched
}

TEST_F(RenderTool, FloatInputWritesToIntegerFormats) {
    write_test_image(dir / "a.exr", 4);
    for (const char* name : {"b.png", "b.dpx"}) {
        SCOPED_TRACE(name);
        const auto r = run({"--plugin", kBundle, "--input", path("a.exr"), "--output", path(name)});
        ASSERT_EQ(r.code, 0) << r.output;
        const auto out = read(dir / name);
        ASSERT_EQ(out.channels, 4);
        // The pixel is 0.55 with alpha 0.75. PNG stores the colour divided by alpha, about 0.733,
        // and reading multiplies it back, so the tolerance has to cover the rounding of both
        // colour and alpha.
        EXPECT_NEAR(out.at(5, 4, 1), value(5, 4, 1), 0.01);  // 8 bits, alpha unassociated in PNG
    }
}

TEST_F(RenderTool, FailuresHaveTheirOwnExitCodesAndWriteNothing) {
    write_test_image(dir / "a.exr", 4);
    const auto in = path("a.exr");
    const auto out = path("b.exr");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        std::string text;
    };
    // The code tells which stage failed: 2 for arguments and parameter values, 3 for finding the
    // bundle or effect, 4 for reading the input, 5 for rendering and 6 for writing. The text is a
    // part of the message, enough to show that it names the cause and, for a parameter, what would
    // be accepted.
    const std::vector<Case> cases = {
        {{"--input", in, "--output", out}, {}, 2, "--plugin (a bundle) or --id"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "gian=2"}, {}, 2,
         "has no parameter gian (its parameters: gain, enabled, channel"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "gain=abc"}, {}, 2,
         "bad value \"abc\" for gain (OfxParamTypeDouble): it takes a number from 0 to 100"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "gain=500"}, {}, 2, "from 0 to 100"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "channel=Purple"}, {}, 2,
         "one of: 0 \"All\", 1 \"Red\", 2 \"Green\", 3 \"Blue\""},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "preset=loud"}, {}, 2,
         "one of: custom (\"Custom\"), soft (\"Soft\"), strong (\"Strong\")"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--param", "resetGain=1"}, {}, 2, "takes no value"},
        {{"--plugin", kBundle, "--input", path("shot.%04d.exr"), "--output", out}, {}, 2, "must both be sequences"},
        {{"--plugin", path("Missing.ofx.bundle"), "--input", in, "--output", out}, {}, 3, "no OpenFX bundle"},
        {{"--plugin", kBundle, "--id", "com.korvanta.none", "--input", in, "--output", out}, {}, 3,
         "has no image effect com.korvanta.none"},
        {{"--plugin", kBundle, "--input", path("none.exr"), "--output", out}, {}, 4, "cannot read"},
        {{"--plugin", kBundle, "--input", in, "--output", out}, {"KORVANTA_TEST_PLUGIN_FAIL=render:runtimeError"}, 5,
         "failed to render frame 0"},
        {{"--plugin", kBundle, "--input", in, "--output", path("b.unknownformat")}, {}, 6, "cannot write"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--host-mode", "resolve"}, {}, 2,
         "--host-mode takes standard, no-str-choice"},
        {{"--plugin", kBundle, "--input", in, "--output", out, "--cuda", "--host-mode", "no-cuda"}, {}, 2,
         "--cuda needs a host mode with GPU rendering"},
    };
    for (const auto& c : cases) {
        // Rows have no name, so the last argument labels a failure.
        SCOPED_TRACE(c.args.back());
        // The extra environment reaches the plug-in through the child process; this is how one row
        // makes rendering fail.
        const auto r = run(c.args, false, c.env);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
        // Since no row may leave this file behind, a later row cannot be misled by an earlier one.
        EXPECT_FALSE(fs::exists(out));
    }
    // The check in the loop looks only for b.exr. Counting the directory also catches a
    // b.unknownformat or a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // only the input
}

TEST_F(RenderTool, ListParamsShowsTypesDefaultsAndOptions) {
    // Listing needs no input or output path. The expected lines include the double spaces between
    // columns, so a change of layout fails here too.
    const auto r = run({"--plugin", kBundle, "--list-params"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("gain  OfxParamTypeDouble  default 1  takes a number from 0 to 100  \"Gain\""),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("preset  OfxParamTypeStrChoice  default \"soft\"  takes one of: custom (\"Custom\"), soft"),
              std::string::npos)
        << r.output;
    // A hidden parameter is still listed, with a mark at the end of its line.
    EXPECT_NE(r.output.find("dragging  OfxParamTypeBoolean  default 0  takes true or false  \"Dragging\"  (hidden)"),
              std::string::npos)
        << r.output;
}

}  // namespace
