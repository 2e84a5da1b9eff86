#include "presets.h"

#include "korvanta/presets/profile_repository.h"
#include "korvanta/states/document_archive.h"

namespace korvanta::tools {
namespace {

using namespace korvanta::states;
using namespace korvanta::states::detail;

// The halation looks, from the faintest to the strongest. Values are on the controls' 0-100
// scales: low and high bound the highlights that glow, local and global diffusion set how far
// the glow spreads, power how much it widens towards red, hue how far it runs from red to
// orange, smoothness how softly it meets the image, opacity how much of it is added.
struct HalationLook {
    const char* id;
    const char* name;
    float low, high, smoothness, local_diffusion, global_diffusion, power, hue, blue_compensation, opacity;
};

constexpr HalationLook halation_looks[] = {
    {"faint-rim", "Faint Red Rim", 20, 90, 10, 8, 5, 20, 45, 0, 45},
    {"subtle-glow", "Subtle Glow", 10, 85, 15, 12, 10, 30, 50, 0, 60},
    {"soft-red-halo", "Soft Red Halo", 0, 80, 20, 15, 15, 40, 50, 0, 80},
    {"tight-warm-edge", "Tight Warm Edge", 5, 75, 5, 6, 8, 55, 60, 10, 85},
    {"night-street-lights", "Night Street Lights", 0, 70, 25, 22, 25, 50, 55, 20, 85},
    {"orange-haze", "Orange Haze", 0, 70, 35, 30, 35, 45, 75, 10, 75},
    {"wide-soft-spread", "Wide Soft Spread", 0, 65, 45, 40, 45, 40, 50, 15, 80},
    {"neon-burn", "Neon Burn", 0, 60, 15, 25, 30, 75, 40, 30, 95},
    {"heavy-red-bloom", "Heavy Red Bloom", 0, 55, 30, 45, 55, 70, 45, 25, 95},
    {"blown-highlights", "Blown Highlights", 0, 45, 40, 60, 70, 85, 55, 35, 100},
};
constexpr const char* halation_default_id = "soft-red-halo";

Halation make_halation(const HalationLook& look) {
    Halation h;
    h.enabled = true;
    h.exposure.low.value = look.low;
    h.exposure.high.value = look.high;
    h.smoothness.value = look.smoothness;
    h.local_diffusion.value = look.local_diffusion;
    h.global_diffusion.value = look.global_diffusion;
    h.power.value = look.power;
    h.hue.value = look.hue;
    h.blue_compensation.value = look.blue_compensation;
    h.opacity.value = look.opacity;
    return h;
}

// The grain looks, from the finest to the coarsest, named by their character. Size enlarges the
// grains, amount sets their strength, film resolution how sharp the image stays under them (100
// sharpest), shadows, midtones and highlights how much grain each tone carries, chroma how much
// the colour layers' grains differ, uniformity how evenly the grains spread (low values clump
// them); scan grain lays the grain as a film scanner sees it.
struct GrainLook {
    const char* id;
    const char* name;
    float size, amount, resolution, shadows, midtones, highlights, chroma, uniformity;
    std::int32_t type;
};

constexpr GrainLook grain_looks[] = {
    {"fine-50", "Fine 50", 1, 14, 85, 40, 65, 35, 35, 2.2f, 0},
    {"medium-200", "Medium 200", 4, 24, 70, 50, 75, 45, 50, 1.6f, 0},
    {"coarse-500", "Coarse 500", 10, 38, 55, 65, 80, 50, 60, 1.0f, 0},
    {"16-mm", "16 mm", 16, 45, 40, 60, 85, 55, 55, 1.2f, 0},
    {"8-mm", "8 mm", 28, 60, 25, 70, 90, 60, 65, 0.8f, 0},
    {"scan", "Scan", 3, 22, 75, 50, 70, 40, 40, 1.6f, 1},
};
constexpr const char* grain_default_id = "fine-50";

Grain make_grain(const GrainLook& look) {
    Grain g;
    g.enabled = true;
    g.scale.value = look.size;
    g.amount.value = look.amount;
    g.resolution_factor.value = look.resolution;
    g.shadows.value = look.shadows;
    g.midtones.value = look.midtones;
    g.highlights.value = look.highlights;
    g.color.value = look.chroma;
    g.cluster_size = look.uniformity;
    g.type = look.type;
    return g;
}

// The bloom looks, from the gentlest to the heaviest. Values are on the controls' 0-100 scales:
// highlights sets how bright a light must be to bloom (lower blooms more of the image), source
// limiter how much of the brightest sources feeds the glow, details how much fine structure the
// glow keeps, diffusion how far it spreads, amplify how bright the emitters glow, save lights how
// much the lights themselves stay clear of it, saturation its colour, impact how much is added.
struct BloomLook {
    const char* id;
    const char* name;
    float highlights, falloff, details, diffusion, amplify, save_lights, saturation, impact;
};

constexpr BloomLook bloom_looks[] = {
    {"gentle-sheen", "Gentle Sheen", 88, 25, 60, 45, 35, 100, 90, 30},
    {"soft-bloom", "Soft Bloom", 80, 30, 50, 70, 50, 100, 100, 45},
    {"pastel-haze", "Pastel Haze", 72, 40, 35, 75, 45, 90, 55, 55},
    {"evening-glow", "Evening Glow", 70, 35, 45, 60, 60, 95, 100, 60},
    {"misty-window", "Misty Window", 60, 50, 25, 85, 40, 80, 80, 70},
    {"dream-sequence", "Dream Sequence", 50, 60, 20, 95, 65, 70, 90, 85},
};
constexpr const char* bloom_default_id = "soft-bloom";

Bloom make_bloom(const BloomLook& look) {
    Bloom b;
    b.enabled = true;
    b.bloom.thresholds.upper_value = look.highlights;
    b.falloff.value = look.falloff;
    b.edges_mask.details_radius.value = look.details;
    b.bloom.diffusion_amount.value = look.diffusion;
    b.bloom.brightness_amplify.value = look.amplify;
    b.lights_mask_level.value = look.save_lights;
    b.saturation.value = look.saturation;
    b.impact.value = look.impact;
    return b;
}

// The film breath looks, from the steadiest print to the most restless. Values are on the
// controls' 0-100 scales: how much exposure, tonal contrast and colour drift from frame to frame,
// and the period in frames between two random keys (longer is slower).
struct BreathLook {
    const char* id;
    const char* name;
    float exposure, contrast, color;
    std::int32_t period;
};

constexpr BreathLook breath_looks[] = {
    {"steady-print", "Steady Print", 3, 4, 3, 4},
    {"gentle-breath", "Gentle Breath", 6, 8, 6, 3},
    {"warm-flicker", "Warm Flicker", 10, 6, 18, 3},
    {"old-projector", "Old Projector", 22, 12, 10, 2},
    {"restless-stock", "Restless Stock", 30, 20, 25, 2},
    {"slow-tide", "Slow Tide", 15, 15, 12, 8},
};
constexpr const char* breath_default_id = "gentle-breath";

template <class List>
std::string write_list(const List& list) {
    DocumentOutputArchive archive;
    archive(cereal::make_nvp(List::kind_group, list));
    return archive.finish() + "\n";
}

template <class List>
PresetFile make_file(const List& list) {
    return {std::filesystem::path(List::kind_name) /
                profile_index_path<List>("", ProfileGroup{-1, ""}).filename(),
            write_list(list)};
}

template <class List>
void add(List& list, const char* id, const char* name, const typename List::item_type::profile_type& profile) {
    list.profiles.push_back({name, id, profile});
}

PresetFile halation_file() {
    HalationProfileList list;
    list.default_id = halation_default_id;
    for (const HalationLook& look : halation_looks) add(list, look.id, look.name, make_halation(look));
    return make_file(list);
}

PresetFile bloom_file() {
    BloomProfileList list;
    list.default_id = bloom_default_id;
    for (const BloomLook& look : bloom_looks) add(list, look.id, look.name, make_bloom(look));
    return make_file(list);
}

PresetFile grain_file() {
    GrainProfileList list;
    list.default_id = grain_default_id;
    for (const GrainLook& look : grain_looks) add(list, look.id, look.name, make_grain(look));
    return make_file(list);
}

PresetFile film_breath_file() {
    FilmBreathProfileList list;
    list.default_id = breath_default_id;
    for (const BreathLook& look : breath_looks) {
        FilmBreath breath;
        breath.enabled = true;
        breath.period = look.period;
        breath.exposure.impact.value = look.exposure;
        breath.contrast.impact.value = look.contrast;
        breath.color.impact.value = look.color;
        add(list, look.id, look.name, breath);
    }
    return make_file(list);
}

// The gate weave looks, from the steadiest gate to the loosest. Values are on the controls' 0-100
// scales: the strength of the horizontal and vertical drift and of the rotation, and the period
// in frames between two random positions (longer is slower).
struct WeaveLook {
    const char* id;
    const char* name;
    float translate_x, translate_y, rotate;
    int period;
};

constexpr WeaveLook weave_looks[] = {
    {"steady-projector", "Steady Projector", 4, 6, 2, 4},
    {"slight-weave", "Slight Weave", 10, 12, 5, 3},
    {"worn-camera", "Worn Camera", 22, 30, 12, 3},
    {"loose-gate", "Loose Gate", 30, 55, 10, 2},
    {"handheld-feel", "Handheld Feel", 45, 40, 35, 6},
};
constexpr const char* weave_default_id = "slight-weave";

PresetFile gate_weave_file() {
    GateWeaveProfileList list;
    list.default_id = weave_default_id;
    for (const WeaveLook& look : weave_looks) {
        GateWeave weave;
        weave.enabled = true;
        weave.translate_curve_x.impact.value = look.translate_x;
        weave.translate_curve_y.impact.value = look.translate_y;
        weave.rotate.impact.value = look.rotate;
        weave.period = look.period;
        add(list, look.id, look.name, weave);
    }
    return make_file(list);
}

// The film damage looks, from a clean print to a worn one. Per kind (dust, hairs, scratches): how
// many marks a frame carries (0 leaves the kind out), their size, how they spread over small and
// large tiles (100 evenly) and how many of them are white (dirt on the negative, printed through)
// rather than dark; then, on the controls' scales, the total amount (-50 to 50), the period in
// frames between changes of the amounts, the marks' opacity and how coloured they are.
struct DamageKindLook {
    float amount, scale, size_balance, negative;
};

struct DamageLook {
    const char* id;
    const char* name;
    DamageKindLook dust, hairs, scratches;
    float total_amount;
    std::int32_t period;
    float opacity, chromaticity;
};

constexpr DamageLook damage_looks[] = {
    {"fresh-print", "Fresh Print", {3, 35, 60, 0}, {0, 40, 50, 0}, {0, 20, 25, 0}, 0, 1, 70, 0},
    {"light-dust", "Light Dust", {6, 40, 55, 0}, {1, 40, 50, 0}, {0, 20, 25, 0}, -20, 1, 80, 30},
    {"negative-dirt", "Negative Dirt", {16, 45, 50, 90}, {5, 45, 50, 90}, {0, 20, 25, 0}, 0, 2, 90, 40},
    {"archive-print", "Archive Print", {12, 55, 50, 20}, {4, 50, 50, 10}, {2, 25, 25, 0}, 10, 2, 90, 50},
    {"scratched-reel", "Scratched Reel", {4, 45, 50, 0}, {2, 45, 50, 0}, {8, 40, 60, 30}, 20, 4, 100, 80},
    {"heavy-wear", "Heavy Wear", {30, 65, 45, 35}, {10, 60, 50, 20}, {5, 35, 40, 25}, 40, 3, 100, 70},
};
constexpr const char* damage_default_id = "light-dust";

FilmDamage make_damage(const DamageLook& look) {
    FilmDamage d;
    d.enabled = true;
    d.total_amount.value = look.total_amount;
    d.period = look.period;
    d.opacity.value = look.opacity;
    d.chromaticity.value = look.chromaticity;
    auto kinds = d.get_damage_types();
    for (PatchState& kind : kinds) {
        const DamageKindLook& k = kind.id == "dust" ? look.dust : kind.id == "hairs" ? look.hairs : look.scratches;
        kind.enabled = k.amount > 0;
        kind.amount.value = k.amount;
        kind.scale.value = k.scale;
        kind.size_balance.value = k.size_balance;
        kind.negative_balance.value = k.negative;
    }
    d.damage_types = kinds;
    return d;
}

PresetFile damage_file() {
    FilmDamageProfileList list;
    list.default_id = damage_default_id;
    for (const DamageLook& look : damage_looks) add(list, look.id, look.name, make_damage(look));
    return make_file(list);
}

}  // namespace

std::vector<PresetFile> make_preset_files() {
    return {halation_file(), bloom_file(), grain_file(), film_breath_file(), gate_weave_file(), damage_file()};
}

}  // namespace korvanta::tools
