// korvanta_fuzz_seeds OUT: writes the harnesses' seed inputs that the repository holds no file
// for, made by the test fixtures, into OUT/<harness>/.

#include "korvanta/user/blowfish_cipher.h"
#include "korvanta/user/lut_files.h"

#include "fixture_db.h"
#include "lut_sources.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvanta;
using Bytes = std::vector<std::uint8_t>;

// Set by main before the first seed is written.
fs::path out;

// The harness name becomes the folder name under the output folder; a seed of the same name is
// replaced.
void seed(const char* harness, const std::string& name, const Bytes& bytes) {
    fs::create_directories(out / harness);
    std::ofstream(out / harness / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty bytes.
Bytes read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes prefixed(std::uint8_t first, const Bytes& rest) {
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// The source files must be written before they are read back, and the cache must be filled before
// its metadata is collected.
void lut_seeds(const fs::path& work) {
    const Bytes lut = fuzz::source_lut_image();
    const fs::path cache = work / "cache";
    std::string clut, mlut;
    fuzz::write_lut_sources(work, clut, mlut);
    seed("lut_file", "clut.xmp", read(clut));
    seed("lut_file", "mlut.xmp", read(mlut));

    fs::create_directories(cache);
    // The harness's sources have the same bytes and stamp, so these metadata files describe them.
    (void)read_clut(clut, testing::test_key(), cache.string());
    (void)read_mlut(mlut, testing::test_key(), cache.string());
    seed("lut_cache_meta", "clut.meta", read(lut_cache_base_name(cache.string(), "clut", clut) + ".meta"));
    seed("lut_cache_meta", "mlut.meta", read(lut_cache_base_name(cache.string(), "mlut", mlut) + ".meta"));

    const Bytes key = testing::test_key();
    Bytes enciphered;
    BlowfishCipher(key).encrypt(lut, enciphered);
    // Follows the layout the lut_cipher harness takes apart: key length, key, then text. It takes
    // the first byte modulo 57, so a key of up to 56 bytes keeps its length; a 16-byte key would
    // give the byte 16, the key, then the enciphered image.
    Bytes cipher_seed = prefixed(static_cast<std::uint8_t>(key.size()), key);
    cipher_seed.insert(cipher_seed.end(), enciphered.begin(), enciphered.end());
    seed("lut_cipher", "lut.bin", cipher_seed);

    seed("image_decode", "lut.png", lut);
    seed("image_decode", "rgb16.png", testing::make_lut_png(4));
    for (const char* extension : {".png", ".jpg", ".bmp", ".tif", ".webp", ".exr", ".hdr", ".pnm"}) {
        cv::Mat image(3, 5, CV_8UC3, cv::Scalar(10, 200, 30));
        // These two formats hold floating-point pixels, so the 8-bit values are scaled to 0..1
        // first: 200 becomes about 0.78.
        if (std::string(extension) == ".exr" || std::string(extension) == ".hdr") image.convertTo(image, CV_32FC3, 1.0 / 255);
        Bytes encoded;
        try {
            // Which encoders exist depends on how OpenCV was built. A missing one shows as false
            // or as an exception, and either way that format just gets no seed.
            if (!cv::imencode(extension, image, encoded)) continue;
        } catch (const cv::Exception&) {
            continue;
        }
        seed("image_decode", std::string("small") + extension, encoded);
    }
    // A single row with four channels, unlike the three-channel images of three rows above.
    cv::Mat row(1, 16, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    Bytes one_row;
    cv::imencode(".png", row, one_row);
    seed("image_decode", "row.png", one_row);
}

void record_seeds(const fs::path& work) {
    using nlohmann::json;
    json film = testing::film_record("k5207", 3, "/LUTs/film/k5207.mlut");
    // Optional-looking fields are added on top of the fixture's record so that mutation starts
    // from a blob that already has them.
    film["exports"] = {{"count", 1}, {"files", json::array({"a.cube"})}};
    film["expand_mode"] = 1;
    film["expand_impact"] = 0.5;
    seed("profile_record", "film.msgpack", json::to_msgpack(film));
    seed("profile_record", "camera.msgpack",
         json::to_msgpack({{"id", "sony:venice:s3"}, {"caption", "S-Log3"}, {"vendor_id", "sony"},
                           {"model_id", "venice"}, {"format_id", "s3"}, {"local_path", "/LUTs/camera/x.clut"}}));
    seed("profile_record", "vendor.msgpack", json::to_msgpack({{"id", "sony"}, {"name", "Sony"}, {"caption", "Sony"}}));
    // Holds the names "halation" and "fuzz", which the preferences harness passes to
    // get_preference and set_preference.
    seed("preferences", "preferences.msgpack",
         json::to_msgpack({{"halation", {{"preset", "k5207"}, {"strength", 0.5}}}, {"fuzz", 1}, {"flag", true}}));

    const fs::path film_db = work / "film.db", camera_db = work / "camera.db";
    {
        // The connection lives only in this block, so it is gone before read() copies the database
        // file below.
        platform::sqlite::Connection db = platform::film::make_storage(film_db.string(), false, true).connect();
        // Two revisions of one id and an unpublished row give the storage more to choose between
        // than a single plain record.
        testing::insert_film_row(db, {.id = "a"});
        testing::insert_film_row(db, {.id = "a", .revision = 2});
        testing::insert_film_row(db, {.id = "b", .is_published = false});
    }
    {
        platform::sqlite::Connection db = platform::camera::make_storage(camera_db.string(), false).connect();
        // The ids must link up, since the harness walks from vendor to model to format and reaches
        // a profile only through matching rows.
        testing::insert_named_row(db, "vendors", "sony", "Sony", "", true);
        testing::insert_named_row(db, "models", "venice", "Venice", "sony", true);
        testing::insert_camera_row(db, {.id = "sony:venice:s3", .caption = "S-Log3", .vendor_id = "sony",
                                        .model_id = "venice", .format_id = "s3"});
    }
    // The harness opens each input both as a film and as a camera database, so each of these seeds
    // also serves as one with the other kind's tables.
    seed("profile_database", "film.db", read(film_db));
    seed("profile_database", "camera.db", read(camera_db));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvanta_fuzz_seeds OUT\n", stderr);
        return 2;
    }
    out = argv[1];
    const fs::path work = out / ".work";
    // Clears what an interrupted run may have left, so that the rows are inserted into new
    // databases.
    fs::remove_all(work);
    fs::create_directories(work);
    ::setenv("KORVANTA_USER_LOCAL", work.c_str(), 1);
    lut_seeds(work);
    record_seeds(work);
    // The work folder lies inside the output folder and must go, or it would stand among the
    // harness folders.
    fs::remove_all(work);
    return 0;
}
