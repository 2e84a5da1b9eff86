// korvanta-assetgen: draws every compiled-in gate, perforation, damage-tile and
// overlay picture and writes them, with the sources that embed them, into one folder.
//
//   korvanta-assetgen OUTPUT_FOLDER [--seed N]
//
// The same seed gives the same bytes. Files whose content is unchanged are not
// rewritten, so the build recompiles nothing after a no-op regeneration.
#include "korvanta/tools/usage.h"
#include "draw.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace korvanta;
using namespace korvanta::assetgen;

namespace {

constexpr std::uint64_t default_seed = 0x4B564E5441ull;

std::uint64_t fnv1a(std::string_view text, std::uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

struct Picture {
    std::function<cv::Mat(Random&)> draw;
    bool gate = false;  // gate pictures carry a physical-size chunk and use a fast encoding
    std::vector<std::uint8_t> png;
};

struct PictureSet {
    std::string name;
    std::vector<Picture> pictures;
};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::vector<std::uint8_t> chunk(const char (&type)[5], const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), static_cast<uInt>(data.size() + 4));
    put_u32(out, static_cast<std::uint32_t>(crc));
    return out;
}

// The image encoder writes only IHDR, IDAT and IEND; the pictures also carry a
// text chunk (and gate pictures a physical-size chunk) right after IHDR.
std::vector<std::uint8_t> encode(const cv::Mat& image, bool gate, const std::string& label) {
    std::vector<int> params = gate ? std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_STRATEGY,
                                                      cv::IMWRITE_PNG_STRATEGY_RLE}
                                   : std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, 9};
    std::vector<std::uint8_t> png;
    if (!cv::imencode(".png", image, png, params)) throw std::runtime_error("PNG encoding failed for " + label);
    constexpr std::size_t after_ihdr = 8 + 12 + 13;
    std::vector<std::uint8_t> extra;
    if (gate) {
        std::vector<std::uint8_t> phys;
        put_u32(phys, 11811);  // 300 pixels per inch, in pixels per metre
        put_u32(phys, 11811);
        phys.push_back(1);
        auto c = chunk("pHYs", phys);
        extra.insert(extra.end(), c.begin(), c.end());
    }
    const std::string text = std::string("Software") + '\0' + "Korvanta asset generator: " + label;
    auto c = chunk("tEXt", std::vector<std::uint8_t>(text.begin(), text.end()));
    extra.insert(extra.end(), c.begin(), c.end());
    png.insert(png.begin() + after_ihdr, extra.begin(), extra.end());
    return png;
}

std::vector<PictureSet> plan() {
    using asset_plan::gate_formats;
    std::vector<PictureSet> sets;
    for (std::size_t f = 0; f < gate_formats.size(); ++f) {
        const auto& format = gate_formats[f];
        const std::string prefix = "f" + std::to_string(f + 1) + "_";
        if (format.edge_pictures_of == static_cast<int>(f)) {
            const std::pair<const char*, EdgeStyle> styles[] = {
                {"normal", EdgeStyle::normal}, {"sharp", EdgeStyle::sharp}, {"rounded", EdgeStyle::rounded}};
            for (std::size_t k = 0; k < std::size(styles); ++k) {
                PictureSet set{"gate_" + prefix + styles[k].first, {}};
                const EdgeStyle style = styles[k].second;
                const float radius = format.shape_parameter[k];
                for (int i = 0; i < asset_plan::gate_shapes[k].pictures; ++i)
                    set.pictures.push_back(
                        {[&format, style, radius](Random& r) { return draw_gate_edge(format, style, radius, r); },
                         true, {}});
                sets.push_back(std::move(set));
            }
        }
        sets.push_back({"gate_" + prefix + "off", {{[&format](Random&) { return draw_gate_off(format); }, true, {}}}});
        if (format.perforation_pictures_of == static_cast<int>(f)) {
            for (const bool positive : {false, true}) {
                PictureSet set{"perforations_" + prefix + (positive ? "positive" : "negative"), {}};
                for (int i = 0; i < asset_plan::perforation_pictures; ++i)
                    set.pictures.push_back(
                        {[&format, positive](Random& r) { return draw_perforations(format, positive, r); }, true, {}});
                sets.push_back(std::move(set));
            }
        }
    }
    auto tiles = [&](const char* name, asset_plan::DamageKind kind, const auto& runs) {
        PictureSet set{std::string("tiles_") + name, {}};
        for (const auto& run : runs)
            for (int i = 0; i < run.count; ++i)
                set.pictures.push_back(
                    {[kind, run](Random& r) { return draw_damage_tile(kind, run.width, run.height, r); }, false, {}});
        sets.push_back(std::move(set));
    };
    tiles("dust", asset_plan::DamageKind::dust, asset_plan::dust_tile_runs);
    tiles("hairs", asset_plan::DamageKind::hairs, asset_plan::hairs_tile_runs);
    tiles("scratches", asset_plan::DamageKind::scratches, asset_plan::scratches_tile_runs);
    sets.push_back(
        {"overlay_false_color_gradient", {{[](Random&) { return draw_false_color_gradient(); }, false, {}}}});
    sets.push_back({"overlay_false_color_scale", {{[](Random&) { return draw_false_color_scale(); }, false, {}}}});
    return sets;
}

void render(std::vector<PictureSet>& sets, std::uint64_t seed) {
    struct Job {
        PictureSet* set;
        std::size_t index;
    };
    std::vector<Job> jobs;
    for (auto& set : sets)
        for (std::size_t i = 0; i < set.pictures.size(); ++i) jobs.push_back({&set, i});
    // Large pictures first, so the long jobs do not trail at the end.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return a.set->pictures[a.index].gate > b.set->pictures[b.index].gate;
    });

    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto worker = [&] {
        for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) {
            try {
                const Job& job = jobs[j];
                Picture& picture = job.set->pictures[job.index];
                const std::string label = job.set->name + " " + std::to_string(job.index);
                // Every picture has its own stream, so the order of the workers does not matter.
                Random random(fnv1a(label, seed));
                picture.png = encode(picture.draw(random), picture.gate, label);
            } catch (...) {
                std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
                next = jobs.size();
            }
        }
    };
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
    for (auto& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
}

// Writes the file only when its content differs, keeping its time stamp otherwise.
void write_if_changed(const fs::path& path, std::string_view content) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == content) return;
        }
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) throw std::runtime_error("could not write " + temporary.string());
    }
    fs::rename(temporary, path);
}

void write_outputs(const std::vector<PictureSet>& sets, const fs::path& folder) {
    fs::create_directories(folder);
    std::ostringstream header, source;
    header << "// Generated by korvanta-assetgen. Do not edit.\n"
              "#pragma once\n\n#include <cstdint>\n#include <span>\n#include <vector>\n\n"
              "namespace korvanta::embedded {\n\n"
              "// The encoded PNG files of one compiled-in picture set, in order; views into\n"
              "// read-only data that lives as long as the library.\n"
              "using Picture = std::span<const std::uint8_t>;\n\n";
    source << "// Generated by korvanta-assetgen. Do not edit.\n"
              "#include \"embedded_assets.h\"\n\n#include <cstddef>\n\n";
    std::ostringstream externs, functions;
    for (const auto& set : sets) {
        std::string blob;
        std::ostringstream sizes;
        for (std::size_t i = 0; i < set.pictures.size(); ++i) {
            const auto& png = set.pictures[i].png;
            blob.append(reinterpret_cast<const char*>(png.data()), png.size());
            sizes << (i ? ", " : "") << png.size();
        }
        const fs::path blob_path = folder / (set.name + ".bin");
        write_if_changed(blob_path, blob);
        const std::string symbol = "korvanta_embedded_" + set.name;
        header << "std::vector<Picture> " << set.name << "();\n";
        // The content hash makes this source change (and recompile) whenever a blob does.
        source << "// " << set.name << ": " << set.pictures.size() << " pictures, " << blob.size()
               << " bytes, FNV-1a " << fnv1a(blob) << "\n"
               << "asm(\".section .rodata\\n\"\n"
               << "    \".balign 16\\n\"\n"
               << "    \".hidden " << symbol << "_data\\n\"\n"
               << "    \".globl " << symbol << "_data\\n\"\n"
               << "    \"" << symbol << "_data:\\n\"\n"
               << "    \".incbin \\\"" << blob_path.filename().string() << "\\\"\\n\"\n"
               << "    \".previous\\n\");\n";
        externs << "extern const std::uint8_t " << symbol << "_data[] __attribute__((visibility(\"hidden\")));\n";
        functions << "std::vector<Picture> " << set.name << "() {\n"
                  << "    static constexpr std::uint32_t sizes[] = {" << sizes.str() << "};\n"
                  << "    return split(" << symbol << "_data, sizes);\n}\n\n";
    }
    header << "\n}  // namespace korvanta::embedded\n";
    source << "\nextern \"C\" {\n" << externs.str() << "}\n\nnamespace korvanta::embedded {\nnamespace {\n\n"
           << "template <std::size_t N>\n"
              "std::vector<Picture> split(const std::uint8_t* data, const std::uint32_t (&sizes)[N]) {\n"
              "    std::vector<Picture> pictures;\n"
              "    pictures.reserve(N);\n"
              "    for (std::uint32_t size : sizes) {\n"
              "        pictures.emplace_back(data, size);\n"
              "        data += size;\n"
              "    }\n"
              "    return pictures;\n"
              "}\n\n}  // namespace\n\n"
           << functions.str() << "}  // namespace korvanta::embedded\n";
    write_if_changed(folder / "embedded_assets.h", header.str());
    write_if_changed(folder / "embedded_assets.cpp", source.str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        constexpr const char* usage =
            "usage: korvanta-assetgen OUTPUT_FOLDER [--seed N]\n"
            "Writes the compiled-in image tables (embedded_assets.h and .cpp) into OUTPUT_FOLDER.\n";
        if (korvanta::tools::answered_help(argc, argv, usage)) return 0;
        if ((argc != 2 && !(argc == 4 && std::string(argv[2]) == "--seed")) || !korvanta::tools::is_operand(argv[1])) {
            std::fputs(usage, stderr);
            return 2;
        }
        const std::uint64_t seed = argc == 4 ? std::stoull(argv[3], nullptr, 0) : default_seed;
        // The image library picks its vector code by the processor's features, and those paths
        // round differently: keep to the code every x86-64 processor runs, so that the same
        // seed gives the same bytes on every machine.
        cv::setUseOptimized(false);
        auto sets = plan();
        render(sets, seed);
        write_outputs(sets, argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvanta-assetgen: %s\n", e.what());
        return 1;
    }
}
