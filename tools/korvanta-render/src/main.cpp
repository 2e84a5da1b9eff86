// korvanta-render: renders an image file, or a numbered sequence, through an OpenFX
// image-effect bundle with the headless host.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frames.h"
#include "image_io.h"
#include "korvanta/ofxhost/host.h"
#include "param_text.h"

namespace {

namespace host = korvanta::ofxhost;
namespace render = korvanta::render;

// Exit codes, one per kind of failure.
enum Exit : int {
    kOk = 0,
    kInternal = 1,  // a fault of this program
    kUsage = 2,     // bad command line, unknown parameter, bad value
    kPlugin = 3,    // bundle missing or broken, unknown plug-in, plug-in failing outside render
    kInput = 4,     // input image unreadable or of a layout the plug-in does not take
    kRender = 5,    // the render failed or the plug-in reported an error
    kOutput = 6,    // output image not written
};

// The exit codes and host mode names here are repeated in Exit and in the --host-mode error of
// parse_options, so a change to one needs the others.
const char kUsageText[] =
    "usage: korvanta-render --plugin BUNDLE [--id ID] --input IN --output OUT\n"
    "                       [--param NAME=VALUE]... [--time T | --frames FIRST-LAST] [--cuda]\n"
    "                       [--host-mode MODE]\n"
    "       korvanta-render --plugin BUNDLE [--id ID] --list-params\n"
    "\n"
    "Renders IN through the OpenFX image effect in BUNDLE (a NAME.ofx.bundle folder) into OUT.\n"
    "Without --plugin, the effect ID is looked up in OFX_PLUGIN_PATH and /usr/OFX/Plugins.\n"
    "For a sequence, IN and OUT carry a frame field (shot.%04d.exr) and --frames gives the\n"
    "range; each frame renders at its own number as time. Files: EXR, TIFF, PNG, DPX and\n"
    "whatever else OpenImageIO reads. Nothing is written for a frame that fails.\n"
    "\n"
    "  --param NAME=VALUE  set a parameter (repeatable); see --list-params for the names\n"
    "  --time T            render time of a single image (default 0)\n"
    "  --list-params       list the effect's parameters and exit\n"
    "  --cuda              render as a CUDA host, from device memory on the host's stream\n"
    "  --host-mode MODE    play another host: standard (default), no-str-choice, no-cuda,\n"
    "                      no-keyframes, no-optional-properties, fixed-defaults or minimal\n"
    "\n"
    "exit codes: 0 done, 2 usage, 3 plug-in or bundle, 4 input image, 5 render, 6 output image\n";

class Failure : public std::runtime_error {
public:
    Failure(Exit code, const std::string& what) : std::runtime_error(what), code(code) {}
    Exit code;
};

// What the command line asked for. Parameter values stay as text in the order given, because
// reading them needs the parameter's type from the plug-in instance; the frame range is parsed in
// run as well.
struct Options {
    std::string plugin, id, input, output;
    std::vector<std::pair<std::string, std::string>> params;
    std::optional<double> time;
    std::optional<std::string> frames;
    bool list_params = false;
    bool cuda = false;
    korvanta::ofxhost::HostMode host_mode = korvanta::ofxhost::HostMode::Standard;
    bool help = false;
};

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inline_value;
        // Just the first = splits an option: --param=gain=2 becomes --param with the value gain=2,
        // which the --param branch splits again at its own first =.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inline_value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Takes the value after = or else the next argument. It moves i past the argument it uses,
        // so a branch must call it at most once; those that need the value again keep it in v.
        auto value = [&]() -> std::string {
            if (inline_value) {
                return *inline_value;
            }
            if (i + 1 >= argc) {
                throw Failure(kUsage, arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--plugin") {
            o.plugin = value();
        } else if (arg == "--id") {
            o.id = value();
        } else if (arg == "--input") {
            o.input = value();
        } else if (arg == "--output") {
            o.output = value();
        } else if (arg == "--param") {
            const auto v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw Failure(kUsage, "--param takes NAME=VALUE, not \"" + v + "\"");
            }
            o.params.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--time") {
            const auto v = value();
            double t = 0;
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), t);
            // from_chars stops at the first character it cannot use, so the end is checked too:
            // 1.5x parses as 1.5 and is refused because p is not at the end.
            if (ec != std::errc() || p != v.data() + v.size() || v.empty()) {
                throw Failure(kUsage, "--time takes a number, not \"" + v + "\"");
            }
            o.time = t;
        } else if (arg == "--frames") {
            o.frames = value();
        } else if (arg == "--list-params") {
            o.list_params = true;
        } else if (arg == "--cuda") {
            o.cuda = true;
        } else if (arg == "--host-mode") {
            const auto v = value();
            const auto mode = korvanta::ofxhost::parse_host_mode(v);
            if (!mode || *mode == korvanta::ofxhost::HostMode::Cuda) {
                throw Failure(kUsage, "--host-mode takes standard, no-str-choice, no-cuda, no-keyframes, "
                                      "no-optional-properties, fixed-defaults or minimal, not \"" + v + "\"");
            }
            o.host_mode = *mode;
        } else {
            throw Failure(kUsage, "unknown option " + arg + " (see --help)");
        }
    }
    // The checks go from the smallest need to the largest: help needs nothing, --list-params needs
    // just a plug-in, and a render needs the paths as well.
    if (o.help) {
        return o;
    }
    if (o.plugin.empty() && o.id.empty()) {
        throw Failure(kUsage, "--plugin (a bundle) or --id (looked up in OFX_PLUGIN_PATH) is required");
    }
    if (o.list_params) {
        return o;
    }
    if (o.input.empty() || o.output.empty()) {
        throw Failure(kUsage, "--input and --output are required");
    }
    if (o.cuda && !korvanta::ofxhost::host_options(o.host_mode).gpu_render) {
        throw Failure(kUsage, "--cuda needs a host mode with GPU rendering");
    }
    if (o.time && o.frames) {
        throw Failure(kUsage, "--time is for a single image; a sequence renders each frame at its number");
    }
    return o;
}

void print_error(const std::string& text) {
    std::fputs("korvanta-render: ", stderr);
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

// Prints the plug-in's messages posted since `from` and tells whether one was an error.
bool report_messages(const host::Instance& instance, size_t& from) {
    bool error = false;
    const auto messages = instance.messages();
    // from is the caller's cursor and ends at the message count, so a message is printed once over
    // repeated calls and an old error is not reported again. With from = 1 and three messages, the
    // last two are printed. The loop goes on after an error so that later messages show too.
    for (; from < messages.size(); ++from) {
        const auto& m = messages[from];
        const bool is_error = m.type == "OfxMessageError" || m.type == "OfxMessageFatal";
        error = error || is_error;
        const char* kind = is_error ? "error" : m.type == "OfxMessageWarning" ? "warning" : "message";
        print_error(std::string("plug-in ") + kind + ": " + m.text);
    }
    return error;
}

// The bar on a terminal: one step per frame of a sequence, and the plug-in's own progress
// (through the progress suite) within a frame, which also shows it for a single image.
class Progress {
public:
    // A sequence on a terminal shows the bar from the start; for a single image it stays off until
    // within_frame turns it on. Without a terminal nothing is drawn, which keeps control codes out
    // of a redirected log.
    Progress(long total) : total_(total), tty_(isatty(STDERR_FILENO) != 0), shown_(tty_ && total > 1) {}
    void update(long done, const std::string& name) {
        done_ = done;
        name_ = name;
        draw(static_cast<double>(done), name);
    }
    /// The plug-in's progress within the current frame.
    void within_frame(const host::ProgressEvent& event) {
        if (!tty_) {
            return;
        }
        shown_ = true;
        if (event.kind == host::ProgressEvent::Kind::Start) {
            label_ = event.label;
        }
        // Just Update events use their fraction; the others draw the bar at the start of the
        // current frame. The clamp holds the plug-in's value within one frame's step: done_ = 3
        // with a fraction of 1.7 draws 4.
        const double fraction = event.kind == host::ProgressEvent::Kind::Update ? event.fraction : 0.0;
        draw(static_cast<double>(done_) + std::clamp(fraction, 0.0, 1.0),
             label_.empty() ? name_ : name_ + " (" + label_ + ")");
    }
    // Ends the bar's line so that what is printed next starts on a fresh one. For this reason the
    // frame loop in run calls it before throwing a Failure.
    void finish() const {
        if (shown_) {
            std::fputc('\n', stderr);
        }
    }

private:
    void draw(double done, const std::string& name) const {
        if (!shown_) {
            return;
        }
        constexpr int kWidth = 30;
        // With total_ = 10 and done = 2.5, 2.5 * 30 / 10 is 7.5, cut to 7 marks, and the count
        // shows 2/10. The clamp rules out a negative length before it becomes a size_t.
        const long filled = total_ > 0 ? static_cast<long>(done * kWidth / static_cast<double>(total_)) : kWidth;
        std::string bar(static_cast<size_t>(std::clamp(filled, 0L, static_cast<long>(kWidth))), '#');
        bar.resize(kWidth, '-');
        // The carriage return redraws over the same line, and the escape at the end clears what a
        // longer earlier name left there.
        std::fprintf(stderr, "\r[%s] %ld/%ld %s\033[K", bar.c_str(), static_cast<long>(done), total_, name.c_str());
        std::fflush(stderr);
    }

    long total_;
    bool tty_;
    // Initialised from tty_, so it must stay declared after it: members are set up in declaration
    // order.
    bool shown_;
    long done_ = 0;
    std::string name_;
    std::string label_;
};

// Loads the plug-in, then either lists its parameters or renders the range frame by frame.
// Mistakes in the path patterns and the range are reported before an image is read. A failing
// frame ends the run, and the frames written before it stay on disk.
int run(const Options& o) {
    host::HostOptions host_options = host::host_options(o.host_mode);
    host_options.cuda = o.cuda;
    host::Host ofx(host_options);
    host::Plugin& plugin = o.plugin.empty() ? ofx.load_from_search_path(o.id) : ofx.load(o.plugin, o.id);
    const auto contexts = plugin.contexts();
    const std::string context = std::find(contexts.begin(), contexts.end(), "OfxImageEffectContextFilter") !=
                                        contexts.end()
                                    ? "OfxImageEffectContextFilter"
                                    : "OfxImageEffectContextGeneral";

    if (o.list_params) {
        // An instance shows what a render would see: options and defaults it sets itself.
        const auto instance = plugin.create_instance(context);
        std::printf("%s %u.%u (%s)\n", plugin.id().c_str(), plugin.version_major(), plugin.version_minor(),
                    context.c_str());
        for (const auto& p : instance->effect().params().params()) {
            std::printf("  %s\n", render::describe_param(*p).c_str());
        }
        return kOk;
    }

    std::optional<render::FramePattern> in_pattern, out_pattern;
    try {
        in_pattern = render::parse_pattern(o.input);
        out_pattern = render::parse_pattern(o.output);
    } catch (const std::invalid_argument& e) {
        throw Failure(kUsage, e.what());
    }
    if (in_pattern.has_value() != out_pattern.has_value()) {
        throw Failure(kUsage, "--input and --output must both be sequences (with a frame field such as %04d) or "
                              "both single files");
    }
    if (in_pattern && !o.frames) {
        throw Failure(kUsage, "a sequence needs --frames FIRST-LAST");
    }
    if (!in_pattern && o.frames) {
        throw Failure(kUsage, "--frames needs a frame field such as %04d in --input and --output");
    }
    // A single image is a range of one frame, 0 to 0, so the loop below serves both cases; its
    // render time comes from --time, not from this 0.
    render::FrameRange range{0, 0};
    if (o.frames) {
        try {
            range = render::parse_range(*o.frames);
        } catch (const std::invalid_argument& e) {
            throw Failure(kUsage, e.what());
        }
    }
    auto input_path = [&](int f) { return in_pattern ? render::frame_path(*in_pattern, f) : render::unescape(o.input); };
    auto output_path = [&](int f) {
        return out_pattern ? render::frame_path(*out_pattern, f) : render::unescape(o.output);
    };

    // The first frame sizes the project.
    render::LoadedImage first;
    try {
        // Read before the rendering instance exists because the image size goes into
        // InstanceOptions; the frame loop later takes this image instead of reading the file
        // again.
        first = render::read_image(input_path(range.first));
    } catch (const render::ImageFileError& e) {
        throw Failure(kInput, e.what());
    }
    host::InstanceOptions options;
    options.project_width = first.pixels.width();
    options.project_height = first.pixels.height();
    options.first_frame = range.first;
    options.last_frame = range.last;
    auto instance = plugin.create_instance(context, options);
    // The cursor for report_messages, shared by the calls below so that each sees just the
    // messages new since the last.
    size_t reported = 0;
    if (report_messages(*instance, reported)) {
        throw Failure(kPlugin, "the plug-in reported an error while creating its instance");
    }
    if (!plugin.context(context).clip("Source")) {
        throw Failure(kUsage, "plug-in " + plugin.id() + " has no Source clip to take the input image");
    }

    for (const auto& [name, text] : o.params) {
        // Edits are applied in command-line order, and messages are checked after each one, so the
        // error can name the parameter that was being set.
        if (!instance->has_param(name)) {
            std::string names;
            for (const auto& p : instance->effect().params().params()) {
                if (render::settable(*p)) {
                    names += (names.empty() ? "" : ", ") + p->name();
                }
            }
            throw Failure(kUsage, "plug-in " + plugin.id() + " has no parameter " + name +
                                      " (its parameters: " + (names.empty() ? "none" : names) + ")");
        }
        host::Value value;
        try {
            value = render::parse_param_value(instance->param(name), text);
        } catch (const render::ParamTextError& e) {
            throw Failure(kUsage, e.what());
        }
        instance->user_edit(name, value);
        if (report_messages(*instance, reported)) {
            throw Failure(kPlugin, "the plug-in reported an error after setting " + name);
        }
    }
    // A parameter described as shown that the instance hides is one the other choices override (a
    // slider under a preset); parameters always hidden are the plug-in's own business.
    for (const auto& [name, text] : o.params) {
        // Checked after all the edits, since a later one may hide or show an earlier parameter.
        // Secret 0 in the descriptor and 1 in the instance gives the warning; 1 in both does not.
        const host::Param* described = instance->descriptor().params().find(name);
        const bool hidden_by_choices = described != nullptr &&
                                       described->properties().get_int("OfxParamPropSecret") == 0 &&
                                       instance->param(name).properties().get_int("OfxParamPropSecret") != 0;
        if (hidden_by_choices) {
            print_error("warning: " + name + " is hidden under the current choices and has no effect");
        }
    }

    const bool sequence = in_pattern.has_value();
    // Counted in long: a range may span every int, and its last frame may be INT_MAX.
    const long total = static_cast<long>(range.last) - range.first + 1;
    Progress progress(total);
    instance->set_progress_listener([&progress](const host::ProgressEvent& event) {
        progress.within_frame(event);
        return true;
    });
    if (sequence) {
        instance->begin_sequence(range.first, range.last);
    }
    for (long done = 0; done < total; ++done) {
        // For 5-8, done runs from 0 to 3 and f from 5 to 8. The sum is made in long and fits an
        // int again because it never passes range.last.
        const int f = static_cast<int>(range.first + done);
        const auto in_path = input_path(f);
        const auto out_path = output_path(f);
        const std::string where = sequence ? "frame " + std::to_string(f) + ": " : "";
        progress.update(done, in_path);
        render::LoadedImage source;
        try {
            // The image read for the project size is moved out here, which empties first; f equals
            // range.first in one pass only, so it is not used again.
            source = f == range.first ? std::move(first) : render::read_image(in_path);
        } catch (const render::ImageFileError& e) {
            progress.finish();
            throw Failure(kInput, where + e.what());
        }
        // Each clip gets its images in the layout the plug-in's clip preferences give it.
        std::optional<host::HostImage> input, output;
        host::RenderRequest request;
        try {
            // Asked again for each frame, because the depth offered for Source follows the file
            // and may change within a sequence. The components are RGBA whatever the file held, as
            // read_image fills four channels.
            const auto layouts = instance->clip_preferences(
                {{"Source", {render::ofx_depth_of(source.format), "OfxImageComponentRGBA"}}});
            input.emplace(render::to_layout(source.pixels, layouts.at("Source")));
            const auto& out_layout = layouts.at("Output");
            output.emplace(source.pixels.width(), source.pixels.height(), out_layout.depth, out_layout.components);
            request.time = sequence ? f : o.time.value_or(0.0);
            // The request gets views of input and output, so both must stay alive until render
            // returns; output is also needed after the try block, for writing.
            request.images["Source"] = input->view();
            request.images["Output"] = output->view();
            request.cuda = o.cuda;
            instance->set_time(request.time);
            instance->render(request);
        } catch (const render::ImageFileError& e) {
            progress.finish();
            throw Failure(kInput, where + e.what());
        } catch (const host::HostError& e) {
            progress.finish();
            // The plug-in's own messages are printed ahead of the failure they may explain; the
            // result is not needed, as the frame has failed already.
            report_messages(*instance, reported);
            throw Failure(e.kind() == host::ErrorKind::Image ? kInput : kRender, where + e.what());
        }
        // render can return normally although the plug-in posted an error. That counts as a failed
        // frame, so the check has to come before write_image creates the output.
        if (report_messages(*instance, reported)) {
            progress.finish();
            throw Failure(kRender, where + "the plug-in reported an error; " + out_path + " was not written");
        }
        try {
            // The output asks for the source file's pixel type and has alpha just when the source
            // had it, whatever layout the plug-in rendered in.
            render::write_image(out_path, render::to_float_rgba(*output), source.had_alpha, source.format);
        } catch (const render::ImageFileError& e) {
            progress.finish();
            throw Failure(kOutput, where + e.what());
        }
    }
    progress.update(total, "done");
    progress.finish();
    if (sequence) {
        instance->end_sequence(range.first, range.last);
    }
    return kOk;
}

// Used for a HostError that leaves run, as when loading the bundle or creating the instance. One
// thrown while a frame renders is turned into a Failure there and ends as 4 or 5.
Exit exit_code(host::ErrorKind kind) {
    switch (kind) {
    case host::ErrorKind::Bundle:
    case host::ErrorKind::Plugin: return kPlugin;
    case host::ErrorKind::Usage: return kUsage;
    case host::ErrorKind::Image: return kInput;
    case host::ErrorKind::Render: return kRender;
    }
    return kInternal;
}

}  // namespace

// Turns each outcome into an exit code. Failure has to be caught ahead of std::exception, its base
// through std::runtime_error, or its code would be lost and the result would be 1.
int main(int argc, char** argv) {
    try {
        const auto options = parse_options(argc, argv);
        if (options.help) {
            std::fputs(kUsageText, stdout);
            return kOk;
        }
        return run(options);
    } catch (const Failure& e) {
        print_error(e.what());
        return e.code;
    } catch (const host::HostError& e) {
        print_error(e.what());
        return exit_code(e.kind());
    } catch (const std::exception& e) {
        print_error(std::string("internal error: ") + e.what());
        return kInternal;
    }
}
