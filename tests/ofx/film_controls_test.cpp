// The film profile, print, expand and compression controls through the all-tools test bundle,
// against the test's own user folder: first with empty profile libraries, then with profiles
// written into them.

#include "support.h"

#include "fixture_db.h"
#include "storage_schema.h"

#include <filesystem>
#include <fstream>

namespace korvanta::ofx::test {
namespace {

// The helpers below build their paths from this name. It has to be the folder that the plug-in
// itself opens, or the profiles written here would never reach its selectors.
const std::string container = "com.korvanta.halation.v7";

std::filesystem::path container_folder() { return user_folder() / "korvanta" / container; }

/// The user's film and print libraries, empty, made before the plug-in opens them.
void make_libraries() {
    // Creating the LUT folders also creates the container folder above them, which must exist
    // before the databases can be made in it. Folders that are already there are no error.
    std::filesystem::create_directories(container_folder() / "LUTs/film");
    std::filesystem::create_directories(container_folder() / "LUTs/print");
    for (const char* db : {"film_profiles_1_4.db", "print_profiles_1_4.db"})
        platform::film::make_storage((container_folder() / db).string(), false, true).connect();
}

/// Adds a profile to a library, with a LUT file (its content is not read here) unless `file` is off.
void add_profile(const char* db, const char* kind, const std::string& id, bool file = true) {
    const std::string local = std::string("/LUTs/") + kind + "/" + id + ".mlut";
    // The local path begins with a slash, as in "/LUTs/film/stock-a.mlut", so it is appended as
    // text. Joined with the path operator it would count as absolute and replace the container
    // folder.
    if (file) std::ofstream(container_folder().string() + local) << "lut";
    auto connection = platform::film::make_storage((container_folder() / db).string(), false, false).connect();
    testing::insert_film_row(connection, {.id = id, .local_path = local});
}

// Deletes the row and leaves the LUT file on disk, so a profile counts as gone by its row alone.
// An id that is not in the library deletes nothing, which lets a test clear ids without knowing
// whether they are present.
void remove_profile(const char* db, const std::string& id) {
    auto connection = platform::film::make_storage((container_folder() / db).string(), false, false).connect();
    connection.prepare("DELETE FROM \"profiles\" WHERE \"id\" = ?").bind(1, id).run();
}

// Gives the option ids in list order, so an index into the result is the position that a host
// without string choices stores.
std::vector<std::string> options(host::Instance& instance, const std::string& name) {
    return instance.param(name).properties().get_strings("OfxParamPropChoiceEnum");
}

int flag(host::Instance& instance, const std::string& name, const char* property) {
    return instance.param(name).properties().get_int(property);
}

// For parameters of type double; std::get throws on any other type, so switches are read with
// std::get<int> instead.
double number(host::Instance& instance, const std::string& name) { return std::get<double>(instance.value(name)); }

// The pixels are not looked at. Tests call this for its effect on the state and the messages,
// which they read afterwards.
void render_once(host::Instance& instance) {
    auto source = filled(8, 6, 0.25f);
    auto output = filled(8, 6, -1.0f);
    render(instance, source, output);
}

// The bundle is loaded anew for each test, after the libraries have been made, because the plug-in
// opens them itself.
class FilmControls : public ::testing::Test {
protected:
    void SetUp() override {
        make_libraries();
        loaded = std::make_unique<Loaded>(KORVANTA_ALL_TOOLS_BUNDLE);
    }

    std::unique_ptr<Loaded> loaded;
};

TEST_F(FilmControls, DescribedParametersOfTheFourControls) {
    const host::Effect& effect = loaded->plugin.context("OfxImageEffectContextFilter");
    struct Row {
        const char* name;
        const char* label;
        const char* parent;
        double value, min, max, increment;
    };
    // The compression rows widen 0.1f to double, which gives about 0.1000000015. EXPECT_DOUBLE_EQ
    // tells that apart from the 0.1 of the developer rows, so the two spellings are not
    // interchangeable.
    const Row rows[] = {
        {"indexISO", "Push/Pull (Ev)", "profilesGroup", 0, -2, 2, 0.01},
        {"developerContrastGain", "Contrast Boost", "developerGroup", 0, -100, 100, 0.1},
        {"developerContrastBase", "Gamma Correction", "developerGroup", 0, -50, 50, 0.1},
        {"developerContrastColor", "Color Separation", "developerGroup", 100, 0, 100, 0.1},
        {"developerColorBoost", "Color Boost", "developerGroup", 0, -100, 100, 0.1},
        {"printIndexISO", "Target White", "printCorrectionGroup", 0, -2, 2, 0.01},
        {"printCorrectionExposure", "Exposure (Ev)", "printCorrectionGroup", 0, -3, 3, 0.01},
        {"printCorrectionContrast", "Tonal Contrast", "printCorrectionGroup", 0, -50, 50, 1},
        {"printCorrectionColorDensity", "Color Density", "printCorrectionGroup", 0, -100, 100, 1},
        {"printCorrectionSaturation", "Saturation", "printCorrectionGroup", 100, 0, 100, 1},
        {"slideColorHeadYellow", "Yellow - Blue", "colorHeadGroup", 0, -50, 50, 1},
        {"slideColorHeadMagenta", "Magenta - Green", "colorHeadGroup", 0, -50, 50, 1},
        {"slideColorHeadCyan", "Cyan - Red", "colorHeadGroup", 0, -50, 50, 1},
        {"colorHeadShadowsHue", "Shadows Tone", "colorHeadGroup", 0, -100, 100, 1},
        {"colorHeadMidtonesHue", "Midtones Tone", "colorHeadGroup", 0, -100, 100, 1},
        {"colorHeadHighlightsHue", "Highlights Tone", "colorHeadGroup", 0, -100, 100, 1},
        {"colorHeadPreserveExposure", "Preserve Exposure", "colorHeadGroup", 100, 0, 100, 1},
        {"colorHeadImpact", "Impact", "colorHeadGroup", 100, 0, 100, 1},
        {"blackPoint", "Black Point", "expandGroup", 0, -20, 30, 1},
        {"whitePoint", "White Point", "expandGroup", 100, 30, 120, 1},
        {"compressionLevel", "Impact", "filmCompressionGroup", 60, 0, 100, static_cast<double>(0.1f)},
        {"compressionWhitePoint", "White Point", "filmCompressionGroup", 100, 50, 120, static_cast<double>(0.1f)},
        {"compressionToneRange", "Tonal Range", "filmCompressionGroup", 30, 0, 100, static_cast<double>(0.1f)},
        {"compressionPreserveSaturation", "Color Density", "filmCompressionGroup", 50, 0, 100,
         static_cast<double>(0.1f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* param = effect.params().find(row.name);
        ASSERT_NE(param, nullptr);
        const host::PropertySet& p = param->properties();
        EXPECT_EQ(p.get_string("OfxPropLabel"), row.label);
        EXPECT_EQ(p.get_string("OfxParamPropParent"), row.parent);
        EXPECT_DOUBLE_EQ(p.get_double("OfxParamPropDefault"), row.value);
        EXPECT_DOUBLE_EQ(p.get_double("OfxParamPropMin"), row.min);
        EXPECT_DOUBLE_EQ(p.get_double("OfxParamPropMax"), row.max);
        // The displayed maximum equals the hard one, so the slider reaches the whole upper range
        // and no larger value can be typed in.
        EXPECT_DOUBLE_EQ(p.get_double("OfxParamPropDisplayMax"), row.max);
        EXPECT_DOUBLE_EQ(p.get_double("OfxParamPropIncrement"), row.increment);
    }
    struct Switch {
        const char* name;
        int value;
    };
    // The all-tools bundle switches only halation on by default.
    for (const Switch s : {Switch{"profileEnabled", 1}, Switch{"developerEnabled", 0}, Switch{"printCorrectionEnabled", 1},
                           Switch{"printCorrectionFilmEmulation", 0}, Switch{"colorHeadEnabled", 0},
                           Switch{"colorHeadGang", 0}, Switch{"expandEnabled", 1},
                           Switch{"filmCompressionGroupEnabled", 0}}) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(effect.params().find(s.name)->properties().get_int("OfxParamPropDefault"), s.value);
    }
    // These are the labels a user reads, in the order of their indices: 0 is "Normal" and 1 is
    // "Luma".
    EXPECT_EQ(effect.params().find("colorMode")->properties().get_strings("OfxParamPropChoiceOption"),
              (std::vector<std::string>{"Normal", "Luma"}));
    EXPECT_EQ(effect.params().find("printProfileList")->properties().get_string("OfxParamPropDefault"), "linear");
    EXPECT_EQ(effect.params().find("filmCompressionGroup")->properties().get_int("OfxParamPropGroupOpen"), 0);
    EXPECT_EQ(effect.params().find("colorHeadGroup")->properties().get_int("OfxParamPropGroupOpen"), 0);
}

TEST_F(FilmControls, EmptyLibrariesOfferThePlaceholderAndTheBuiltInPrints) {
    auto instance = loaded->plugin.create_instance();
    // Without any film profile the list holds a single placeholder, greyed out so that it cannot
    // be chosen, and the download button is visible in its place.
    EXPECT_EQ(options(*instance, "profileList"), std::vector<std::string>{"update_profiles"});
    EXPECT_EQ(flag(*instance, "profileList", "OfxParamPropEnabled"), 0);
    EXPECT_EQ(flag(*instance, "filmDownloadButton", "OfxParamPropSecret"), 0);

    // These three do not depend on the library. The paper closes the list, and downloaded prints
    // are inserted before it.
    EXPECT_EQ(options(*instance, "printProfileList"),
              (std::vector<std::string>{"linear", "cineon:film-log", "kodak:endura-glossy:paper"}));
    EXPECT_EQ(std::get<std::string>(instance->value("printProfileList")), "linear");
    EXPECT_EQ(flag(*instance, "printIndexISO", "OfxParamPropEnabled"), 0);
    EXPECT_EQ(flag(*instance, "printDownloadButton", "OfxParamPropSecret"), 0);

    // Nothing to render and nothing to report: the placeholder says it already.
    render_once(*instance);
    EXPECT_TRUE(instance->messages().empty());
    const State state = loaded->hooks().param_state(*instance);
    // The placeholder and "linear" name no library profile, so neither part of the state has one
    // to render.
    EXPECT_FALSE(state.film.profile.is_exist);
    EXPECT_FALSE(state.print_options.print_media.profile.is_exist);
}

TEST_F(FilmControls, DownloadedProfilesJoinTheSelectors) {
    // Stays alive while the rows are added, so the next instance has to pick them up in a plug-in
    // that is already running and has already listed the empty libraries.
    auto before = loaded->plugin.create_instance();
    add_profile("film_profiles_1_4.db", "film", "stock-b");
    add_profile("film_profiles_1_4.db", "film", "stock-a");
    add_profile("print_profiles_1_4.db", "print", "print-a");
    add_profile("print_profiles_1_4.db", "print", "print-b");
    auto instance = loaded->plugin.create_instance();

    const auto films = options(*instance, "profileList");
    // Two and not three: the placeholder disappears as soon as there are real profiles.
    EXPECT_EQ(films.size(), 2u);
    EXPECT_EQ(flag(*instance, "profileList", "OfxParamPropEnabled"), 1);
    EXPECT_EQ(flag(*instance, "filmDownloadButton", "OfxParamPropSecret"), 1);
    // The downloaded prints sit between the log print and the paper, which moves the paper from
    // position 2 to position 4. A host that stores positions therefore cannot rely on them.
    EXPECT_EQ(options(*instance, "printProfileList"),
              (std::vector<std::string>{"linear", "cineon:film-log", "print-a", "print-b", "kodak:endura-glossy:paper"}));
    EXPECT_EQ(flag(*instance, "printDownloadButton", "OfxParamPropSecret"), 1);

    // A downloaded print offers Target White, from its default.
    instance->user_edit("printIndexISO", 0.5);
    // Choosing the print puts Target White back to 0, dropping the 0.5 that was set while "linear"
    // was selected.
    instance->user_edit("printProfileList", std::string("print-a"));
    EXPECT_EQ(flag(*instance, "printIndexISO", "OfxParamPropEnabled"), 1);
    EXPECT_EQ(number(*instance, "printIndexISO"), 0.0);
    render_once(*instance);
    State state = loaded->hooks().param_state(*instance);
    EXPECT_TRUE(state.print_options.print_media.profile.is_exist);
    EXPECT_TRUE(state.film.compensate_paper);

    instance->user_edit("printProfileList", std::string("cineon:film-log"));
    EXPECT_EQ(flag(*instance, "printIndexISO", "OfxParamPropEnabled"), 0);
    render_once(*instance);
    state = loaded->hooks().param_state(*instance);
    EXPECT_TRUE(state.print_options.cineon_print_space);
    EXPECT_TRUE(state.film.compensate_paper);
    // The log print is built in, so no library profile exists for it. The state marks it with
    // cineon_print_space instead and turns off the normalization of the film profile.
    EXPECT_FALSE(state.film.profile.normalize);
    EXPECT_FALSE(state.print_options.print_media.profile.is_exist);
    EXPECT_TRUE(instance->messages().empty());
}

TEST_F(FilmControls, ARemovedFilmProfileIsNotRenderedUnderItsIdAndIsReportedOnce) {
    add_profile("film_profiles_1_4.db", "film", "stock");
    add_profile("film_profiles_1_4.db", "film", "other");
    auto instance = loaded->plugin.create_instance();
    instance->user_edit("profileList", std::string("stock"));
    render_once(*instance);
    State state = loaded->hooks().param_state(*instance);
    // Makes sure that the profile was found and had a path before it is removed; otherwise the
    // checks after the removal could pass for the wrong reason.
    ASSERT_TRUE(state.film.profile.is_exist);
    ASSERT_FALSE(state.film.profile.local_path.empty());

    remove_profile("film_profiles_1_4.db", "stock");
    // Two frames are rendered after the removal because the single message expected below must not
    // be repeated for each frame.
    render_once(*instance);
    render_once(*instance);
    state = loaded->hooks().param_state(*instance);
    EXPECT_EQ(state.film.profile.id, "stock");
    EXPECT_FALSE(state.film.profile.is_exist);
    // The id stays, so the message can name the lost profile, while the path is emptied so that
    // the LUT file still on disk is not used.
    EXPECT_TRUE(state.film.profile.local_path.empty());
    const auto messages = instance->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().text.find("\"stock\""), std::string::npos);
}

// A project names its film and print profiles by id in every host mode. Reopened after the
// libraries gained profiles that move its choices to other positions, it opens on the same
// profiles; after they lost them it keeps their ids, renders neither and says so, and the choices
// show the defaults.
TEST_F(FilmControls, AReopenedProjectKeepsItsProfilesWhenTheLibrariesChange) {
    const char* films = "film_profiles_1_4.db";
    const char* prints = "print_profiles_1_4.db";
    for (const host::HostMode mode : {host::HostMode::Standard, host::HostMode::NoStrChoice,
                                      host::HostMode::FixedDefaults, host::HostMode::Minimal}) {
        SCOPED_TRACE(host::host_mode_name(mode));
        const host::HostOptions host_options = host::host_options(mode);
        // Each pass leaves profiles behind for the next one, such as "stock-a" and "stock-b", so
        // the rows are cleared before the pass adds its own.
        for (const char* id : {"stock-a", "stock-b", "stock-c"}) remove_profile(films, id);
        for (const char* id : {"print-a", "print-b"}) remove_profile(prints, id);
        add_profile(films, "film", "stock-b");
        add_profile(films, "film", "stock-c");
        add_profile(prints, "print", "print-b");
        // A second load with the options of the mode under test. The fixture's own load stays
        // beside it and serves as the reference for positions.
        Loaded in_mode(KORVANTA_ALL_TOOLS_BUNDLE, host_options);
        // The positions of the options as they stand now, from a host that lists them by id.
        const auto position = [&](const std::string& param, const std::string& id) {
            // A new instance per call reads the libraries as they are now. An id that is not
            // listed gives the length of the list, which is no valid position.
            const auto listed = options(*loaded->plugin.create_instance(), param);
            return static_cast<int>(std::find(listed.begin(), listed.end(), id) - listed.begin());
        };
        const auto choose = [&](host::Instance& instance, const std::string& param, const std::string& id) {
            // A host with string choices is given the id itself; the others are given the id's
            // present position as an integer.
            if (host_options.str_choice) instance.user_edit(param, id);
            else instance.user_edit(param, position(param, id));
        };
        const auto shows = [&](host::Instance& instance, const std::string& param, const std::string& id) {
            if (host_options.str_choice) EXPECT_EQ(std::get<std::string>(instance.value(param)), id) << param;
            else EXPECT_EQ(std::get<int>(instance.value(param)), position(param, id)) << param;
        };

        // The project as the host saves it.
        host::InstanceOptions saved;
        {
            // This instance is destroyed at the end of the block, before the libraries change, so
            // only the saved values carry the project over to the reopened ones.
            auto instance = in_mode.plugin.create_instance();
            choose(*instance, "profileList", "stock-c");
            choose(*instance, "printProfileList", "print-b");
            // Saves each choice and, where the plug-in declares one, its companion parameter with
            // "Id" appended. That makes two values with string choices and four without them.
            for (const std::string param : {"profileList", "printProfileList"})
                for (const std::string& name : {param, param + "Id"})
                    if (instance->has_param(name)) saved.saved_values[name] = instance->value(name);
        }
        EXPECT_EQ(saved.saved_values.size(), host_options.str_choice ? 2u : 4u);

        add_profile(films, "film", "stock-a");
        add_profile(prints, "print", "print-a");
        // Before the additions "stock-c" stood at 1 and "print-b" at 2. These assertions prove
        // that both moved, since a saved position that still fitted by chance would let the
        // reopening pass without using the ids.
        ASSERT_EQ(position("profileList", "stock-c"), 2);
        ASSERT_EQ(position("printProfileList", "print-b"), 3);
        // Reopens the project: what the choices show, and whether the saved profiles render.
        const auto reopen = [&](const std::string& film_shown, const std::string& print_shown, bool found) {
            auto reopened = in_mode.plugin.create_instance({}, saved);
            shows(*reopened, "profileList", film_shown);
            shows(*reopened, "printProfileList", print_shown);
            render_once(*reopened);
            const State state = in_mode.hooks().param_state(*reopened);
            // The ids are the saved ones in both cases, found or not; only is_exist depends on the
            // library. The choices shown above may therefore differ from what the state names.
            EXPECT_EQ(state.film.profile.id, "stock-c");
            EXPECT_EQ(state.film.profile.is_exist, found);
            EXPECT_EQ(state.print_options.print_media.profile.id, "print-b");
            EXPECT_EQ(state.print_options.print_media.profile.is_exist, found);
            return reopened->messages();
        };
        EXPECT_TRUE(reopen("stock-c", "print-b", true).empty());

        remove_profile(films, "stock-c");
        remove_profile(prints, "print-b");
        const bool by_id = host_options.str_choice;
        // With string choices the saved id is still shown, although the list no longer offers it.
        // A host that stores positions falls back to the first entry, which is "stock-a" for film
        // and "linear" for print.
        const auto messages = reopen(by_id ? "stock-c" : "stock-a", by_id ? "print-b" : "linear", false);
        ASSERT_EQ(messages.size(), 2u);
        // One message for each lost profile, matched by the quoted id so that their order does not
        // matter.
        for (const char* id : {"\"stock-c\"", "\"print-b\""})
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                    [&](const auto& m) { return m.text.find(id) != std::string::npos; }))
                << id;
    }
}

TEST_F(FilmControls, GangedFiltersMoveTogetherOnUserEditsOnly) {
    auto instance = loaded->plugin.create_instance();
    instance->user_edit("slideColorHeadYellow", 7.0);
    instance->user_edit("colorHeadGang", 1);
    for (const char* name : {"slideColorHeadYellow", "slideColorHeadMagenta", "slideColorHeadCyan"})
        EXPECT_EQ(number(*instance, name), 0.0) << name;
    // Switching the gang on has just reset all three filters to 0, dropping the yellow 7, so they
    // start level. From there one user edit is copied to the other two.
    instance->user_edit("slideColorHeadMagenta", 12.0);
    for (const char* name : {"slideColorHeadYellow", "slideColorHeadCyan"}) EXPECT_EQ(number(*instance, name), 12.0) << name;
    // Sets the value and reports it as the plug-in's own change instead of going through
    // user_edit. Yellow stays at 12 and does not become 3; if such changes were ganged too, each
    // copy the plug-in writes would set off further copies.
    instance->param("slideColorHeadCyan").set_value(3.0, 0);
    instance->notify_changed("slideColorHeadCyan", "OfxChangePluginEdited", 0);
    EXPECT_EQ(number(*instance, "slideColorHeadYellow"), 12.0) << "the plug-in's own changes gang nothing";
}

TEST_F(FilmControls, DisableAllToolsSwitchesTheFilmToolsOff) {
    auto instance = loaded->plugin.create_instance();
    // These three switches are off by default and the other three are on, so after this all six
    // are on and each 0 below results from the button.
    instance->user_edit("colorHeadEnabled", 1);
    instance->user_edit("developerEnabled", 1);
    instance->user_edit("filmCompressionGroupEnabled", 1);
    instance->user_edit("blackPoint", 5.0);
    instance->press("allDisableButton");
    for (const char* name : {"profileEnabled", "developerEnabled", "printCorrectionEnabled", "colorHeadEnabled",
                             "expandEnabled", "filmCompressionGroupEnabled"})
        EXPECT_EQ(std::get<int>(instance->value(name)), 0) << name;
    EXPECT_EQ(number(*instance, "blackPoint"), 5.0) << "the points stay";
    // Read without rendering a frame first, so the press itself must have brought the state up to
    // date.
    const State state = loaded->hooks().param_state(*instance);
    EXPECT_FALSE(state.film.enabled);
    EXPECT_FALSE(state.input.developer.enabled);
    EXPECT_FALSE(state.print_options.enabled);
    EXPECT_FALSE(state.print_options.color_head.enabled);
    // Toning has no switch of its own among those above; it goes on and off together with the
    // colour head.
    EXPECT_FALSE(state.print_options.toning.enabled);
    EXPECT_FALSE(state.expand.enabled);
    EXPECT_FALSE(state.film_compression.enabled);
}

TEST_F(FilmControls, UpdatesWriteTheStateTheKernelsRead) {
    auto instance = loaded->plugin.create_instance();
    instance->user_edit("colorMode", 1);
    instance->user_edit("whitePoint", 90.0);
    instance->user_edit("compressionWhitePoint", 110.0);
    instance->user_edit("colorHeadEnabled", 1);
    instance->user_edit("colorHeadShadowsHue", -40.0);
    instance->user_edit("printCorrectionFilmEmulation", 1);
    render_once(*instance);
    const State state = loaded->hooks().param_state(*instance);
    EXPECT_EQ(state.expand.value.mode, 1);
    EXPECT_EQ(state.expand.value.impact, 1.0f);
    EXPECT_EQ(state.expand.whites.value, 90.0f);
    EXPECT_EQ(state.film_compression.white_point.value, 110.0f);
    // The white point reaches the state although compression is off, so the switch decides about
    // its use and does not hold back the value.
    EXPECT_FALSE(state.film_compression.enabled);
    EXPECT_TRUE(state.print_options.color_head.enabled);
    EXPECT_TRUE(state.print_options.toning.enabled);
    // The shadows tone slider of the colour head ends up in the toning part of the state, with its
    // sign kept.
    EXPECT_EQ(state.print_options.toning.shadows.value, -40.0f);
    EXPECT_TRUE(state.print_options.print_film_emulation);
}

TEST_F(FilmControls, ParameterChangesNeverTakeTheTimeCurvesIntoTheParameterState) {
    auto instance = loaded->plugin.create_instance();
    // With the print stage off the curves rest the print exposure of the render state at its
    // default; the parameter state keeps the user's value through every change and frame.
    instance->user_edit("printCorrectionEnabled", 0);
    instance->user_edit("printCorrectionExposure", 1.5);
    // The edit after each frame is the critical order: if a parameter change copied the render
    // state back, its resting 0 would replace the user's 1.5. Further rounds show that nothing
    // drifts over time.
    for (int frame = 0; frame < 3; ++frame) {
        render_once(*instance);
        // Gives 1, 2 and 3, so each round really changes the parameter.
        instance->user_edit("blackPoint", 1.0 + frame);
        const State param = loaded->hooks().param_state(*instance);
        const State rendered = loaded->hooks().render_state(*instance);
        EXPECT_EQ(param.print_options.exposure, 1.5f) << frame;
        EXPECT_EQ(rendered.print_options.exposure, 0.0f) << frame;
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
