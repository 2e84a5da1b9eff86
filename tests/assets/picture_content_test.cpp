// What the compiled-in pictures show, checked on a sample (decoding all of them would make
// the suite slow): marks on black for the tiles, black gates with a transparent opening.
#include "korvanta/assets/gate_catalogue.h"
#include "korvanta/assets/patch_catalogue.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace korvanta {
namespace {

// Debian's image codecs load GDAL, whose own locking ThreadSanitizer reports as a potential
// deadlock inside a single-threaded decode; these tests involve no threads of ours.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "the image codecs trip ThreadSanitizer"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

cv::Mat decode(EncodedImage png) {
    return cv::imdecode(cv::Mat(1, static_cast<int>(png.size()), CV_8U, const_cast<std::uint8_t*>(png.data())),
                        cv::IMREAD_UNCHANGED);
}

TEST(PictureContent, TilesAreNeutralLightMarksOnBlack) {
    SKIP_UNDER_THREAD_SANITIZER();
    const struct {
        std::size_t kind;
        double min_bright, max_bright;
    } kinds[] = {{0, 0.05, 0.10}, {1, 0.01, 0.035}, {2, 0.006, 0.014}};
    for (const auto& k : kinds) {
        const TileTable& tiles = *patch_bundle_definitions()[k.kind].tiles;
        double bright = 0;
        std::size_t sampled = 0;
        for (std::size_t i = 0; i < tiles.size(); i += 25, ++sampled) {
            const cv::Mat tile = decode(tiles[i]);
            ASSERT_EQ(tile.type(), CV_8UC3) << k.kind << " " << i;
            std::vector<cv::Mat> channels;
            cv::split(tile, channels);
            EXPECT_EQ(cv::countNonZero(channels[0] != channels[1]), 0) << k.kind << " " << i;
            EXPECT_EQ(cv::countNonZero(channels[1] != channels[2]), 0) << k.kind << " " << i;
            cv::Mat border = channels[0].clone();
            border(cv::Rect(1, 1, border.cols - 2, border.rows - 2)).setTo(0);
            EXPECT_EQ(cv::countNonZero(border > 8), 0) << k.kind << " " << i;
            double peak = 0;
            cv::minMaxLoc(channels[0], nullptr, &peak);
            EXPECT_GT(peak, 180) << k.kind << " " << i;
            bright += static_cast<double>(cv::countNonZero(channels[0] > 128)) / static_cast<double>(tile.total());
        }
        bright /= static_cast<double>(sampled);
        EXPECT_GE(bright, k.min_bright) << k.kind;
        EXPECT_LE(bright, k.max_bright) << k.kind;
    }
}

TEST(PictureContent, GatesAreOpaqueOutsideAndTransparentInsideTheOpening) {
    SKIP_UNDER_THREAD_SANITIZER();
    const auto& format = gate_catalogue()[0];
    const int left = static_cast<int>(format.frame.top_left.x.get());
    const int top = static_cast<int>(format.frame.top_left.y.get());
    const int right = static_cast<int>(format.frame.bottom_right.x.get());
    const int bottom = static_cast<int>(format.frame.bottom_right.y.get());
    const cv::Mat gate = decode(format.shapes[0].images->front());
    ASSERT_EQ(gate.type(), CV_8UC4);
    const auto alpha = [&](int x, int y) { return gate.at<cv::Vec4b>(y, x)[3]; };
    EXPECT_EQ(alpha(5, 5), 255);
    EXPECT_EQ(alpha(left - 20, (top + bottom) / 2), 255);
    EXPECT_EQ(alpha((left + right) / 2, (top + bottom) / 2), 0);
    EXPECT_EQ(alpha(left + 20, (top + bottom) / 2), 0);
    // The edge is a narrow band of partly transparent pixels.
    int partial = 0;
    for (int x = left - 10; x < left + 10; ++x) partial += alpha(x, (top + bottom) / 2) % 255 != 0;
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 12);
    EXPECT_EQ(cv::countNonZero(decode(format.shapes[3].images->front()).reshape(1) != 0), 0) << "OFF";
}

TEST(PictureContent, PerforationHolesAreBlackOrWhiteInTheStripsMiddle) {
    SKIP_UNDER_THREAD_SANITIZER();
    const auto& format = gate_catalogue()[4];  // four holes per frame
    const cv::Mat negative = decode(format.negative_perforation.images->front());
    const cv::Mat positive = decode(format.positive_perforation.images->front());
    const int x = negative.cols / 2;
    for (int hole = 0; hole < 4; ++hole) {
        const int y = (2 * hole + 1) * negative.rows / 8;
        EXPECT_EQ(negative.at<cv::Vec4b>(y, x), cv::Vec4b(0, 0, 0, 255)) << hole;
        EXPECT_EQ(positive.at<cv::Vec4b>(y, x), cv::Vec4b(255, 255, 255, 255)) << hole;
        EXPECT_EQ(negative.at<cv::Vec4b>(y + negative.rows / 8, x)[3], 0) << hole;
    }
    EXPECT_EQ(negative.at<cv::Vec4b>(negative.rows / 8, 2)[3], 0);
}

}  // namespace
}  // namespace korvanta
