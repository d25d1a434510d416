/*
 * Writes small images with the engine's PNG and JPG functions and reads them back with stb_image,
 * an independent decoder, so that an error in writing cannot be hidden by a matching one in
 * reading. A second test hands over sizes and paths that must be refused with an error and leave
 * no file behind.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>

#include "engine/render/ImageFile.h"
#include "RenderScene.h"
#include "support/TestWorld.h"

namespace {

TEST(ImageFiles, PngAndJpgDecodeToTheirPixels) {
    testing_support::TestWorld world;
    const int w = 5, h = 3;
    std::vector<std::uint8_t> rgba(w * h * 4);
    // Red and blue change from pixel to pixel, so swapped channels, rows or columns would show in
    // the comparison.
    for (int i = 0; i < w * h; ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(i * 10);
        rgba[i * 4 + 1] = 200;
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
        rgba[i * 4 + 3] = 255;
    }
    const std::string png = render_test::TempFile("image_test.png");
    ASSERT_TRUE(engine::SavePng(png, w, h, rgba));
    int rw = 0, rh = 0, n = 0;
    // The final 4 makes stb_image return four bytes per pixel whatever the file holds; the buffer
    // must be released with stbi_image_free.
    unsigned char* back = stbi_load(png.c_str(), &rw, &rh, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), back)) << "PNG keeps every pixel, top row first";
    stbi_image_free(back);

    const std::vector<std::uint8_t> bytes = engine::EncodePng(w, h, rgba);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    back = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &rw, &rh, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), back));
    stbi_image_free(back);

    const std::string jpg = render_test::TempFile("image_test.jpg");
    // JPG is lossy, so the pixels are not compared.
    ASSERT_TRUE(engine::SaveJpg(jpg, w, h, rgba));
    back = stbi_load(jpg.c_str(), &rw, &rh, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rw, w);
    stbi_image_free(back);
    std::remove(png.c_str());
    std::remove(jpg.c_str());
}

TEST(ImageFiles, MismatchedSizesAndBadPathsAreErrors) {
    testing_support::TestWorld world;
    const std::vector<std::uint8_t> four(4 * 4, 0);
    const std::string path = render_test::TempFile("bad.png");
    EXPECT_FALSE(engine::SavePng(path, 3, 1, four));
    EXPECT_TRUE(world.ErrorLogged("needs 12 bytes"));
    EXPECT_FALSE(engine::SavePng(path, 0, 4, four));
    // The product of -2, -2 and 4 is 16, just the buffer's length, so a check of the byte count
    // alone would let this through.
    EXPECT_FALSE(engine::SavePng(path, -2, -2, four));
    EXPECT_TRUE(engine::EncodePng(4, 2, four).empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    // The size is right this time, so only the path can make it fail.
    EXPECT_FALSE(engine::SavePng("/nonexistent-dir/x.png", 2, 2, four));
    EXPECT_TRUE(world.ErrorLogged("could not be written"));
}

}  // namespace
