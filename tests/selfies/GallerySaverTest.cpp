/*
 * Checks how selfie pictures are named, encoded and stored, from pixel bytes to finished files in
 * the gallery folder. TakeShot fills a texture, shows it on the selfie's image and adds a record
 * to pics, while the file is written in the background; a test may count on that file once it has
 * asked the record's file(), opened the gallery or dropped the record. The counter and the format
 * are static, so one shot shapes the name of the next. One test forks a child process and kills it
 * in mid-write, and another needs headless OpenGL.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SelfiesFixture.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/Renderer.h"

using namespace selfies_test;

namespace {

// A file that can't be opened gives an empty vector, not an error, so a missing picture shows up
// where the bytes are compared or decoded.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using GallerySaverTest = SelfiesFixture;

TEST_F(GallerySaverTest, NamesCountUpAndTakeTheFormatsExtension) {
    struct Case {
        GallerySaver::Format format;
        const char* name;
    };
    // Relies on the counter standing at 0 and the format being PNG when a test begins.
    EXPECT_EQ(GallerySaver::uniqueFilename(1920, 1080), "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png");
    // The number runs on across formats instead of starting again for each extension: the PNG took
    // 0, so the PPM gets 1 and leaves the counter at 2.
    int next = 1;
    for (const Case c : {Case{GallerySaver::Format::PPM, "/storage/sdcard0/Pemberlin/screen_1920x1080_1.ppm"},
                         Case{GallerySaver::Format::RAW, "/storage/sdcard0/Pemberlin/screen_1920x1080_2.raw"},
                         Case{GallerySaver::Format::JPG, "/storage/sdcard0/Pemberlin/screen_1920x1080_3.jpg"}}) {
        GallerySaver::format = c.format;
        EXPECT_EQ(GallerySaver::uniqueFilename(1920, 1080), c.name);
        EXPECT_EQ(GallerySaver::counter, ++next);
    }
}

TEST_F(GallerySaverTest, PictureBytesFollowTheFormat) {
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255};  // 2 × 1
    // Each pixel loses its alpha byte, so 8 bytes go in and 6 come out.
    const auto raw = GallerySaver::PictureBytes(GallerySaver::Format::RAW, 2, 1, rgba, 4, 2);
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
    const auto ppm = GallerySaver::PictureBytes(GallerySaver::Format::PPM, 2, 1, rgba, 4, 2);
    const std::string header = "P6\n4 2\n255\n";
    // The header is 11 bytes long, which makes 17 in all, and what follows it has to equal the RAW
    // bytes.
    ASSERT_EQ(ppm.size(), header.size() + 6);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
    EXPECT_EQ(std::vector<std::uint8_t>(ppm.begin() + static_cast<long>(header.size()), ppm.end()), raw);
    // These two are compressed, and JPG loses detail, so the check decodes them and compares the
    // size instead of the bytes.
    for (const auto f : {GallerySaver::Format::PNG, GallerySaver::Format::JPG}) {
        const auto bytes = GallerySaver::PictureBytes(f, 2, 1, rgba, 4, 2);
        int w = 0, h = 0, n = 0;
        stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        stbi_image_free(decoded);
    }
    // Three pixels need 3 * 4 = 12 bytes and the buffer holds 8. The result is empty, and the
    // error names both figures, instead of a read past the end.
    EXPECT_TRUE(GallerySaver::PictureBytes(GallerySaver::Format::RAW, 3, 1, rgba, 4, 2).empty());
    EXPECT_TRUE(world.ErrorLogged("GallerySaver: a 3x1 picture needs 12 bytes of RGBA, got 8"));
}

TEST_F(GallerySaverTest, FilesStayInTheGalleryFolderWhateverTheName) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Both kinds of slash separate folders, and only the last part counts: the name with
    // backslashes leaves "x y$.raw", whose space and dollar sign turn into underscores. Leading
    // dots go too, and where nothing is left, as with "..", the name becomes "picture".
    for (const Case c : {Case{"/storage/sdcard0/Pemberlin/screen_1920x1080_0.png", "screen_1920x1080_0.png"},
                         Case{"../../../etc/passwd", "passwd"}, Case{"..", "picture"}, Case{"dir\\..\\x y$.raw", "x_y_.raw"},
                         Case{"", "picture"}, Case{".hidden", "hidden"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GallerySaver::SafeFileName(c.name), c.file);
        const auto written = GallerySaver::SaveToGallery(c.name, {1, 2, 3});
        // Only the folder is compared, since a name already taken gets a suffix such as -1.
        EXPECT_EQ(written.parent_path(), dataDir / "gallery");
        // Readable by the player's other programs, not only by the game's own writer.
        EXPECT_EQ(std::filesystem::status(written).permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::others_read);
    }
}

// Whenever the game is stopped (here killed outright, again and again, while it writes big pictures), a
// picture is complete under its gallery name or not there at all.
TEST_F(GallerySaverTest, AWriterKilledAtAnyMomentNeverLeavesACutOffPicture) {
    const std::filesystem::path dir = dataDir / "killed";
    std::vector<std::uint8_t> bytes(2u << 20);
    // The i / 4096 term shifts the pattern from one 4096-byte block to the next. With i * 31 alone
    // the blocks would all be alike, and a misplaced one would go unseen.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
    // The fixed seed gives the same series of delays in each run, though where a kill lands in the
    // write still varies.
    std::mt19937 random(24);
    for (int round = 0; round < 10; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // From here the child must not return into the test framework, or the rest of the
            // tests would run twice. It writes until it is killed or leaves through _exit, which
            // skips the exit handlers it shares with the parent.
            std::string error;
            GallerySaver::SaveToGallery(dir, "shot.raw", bytes, error);  // the folder is there before the kill
            // Sent only after a first full write, so each round leaves at least one finished
            // picture.
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) GallerySaver::SaveToGallery(dir, "shot.raw", bytes, error);
        }
        ::close(ready[1]);
        char go = 0;
        // Blocks until the child has reported. With the parent's own write end closed, a child
        // that dies early makes this return 0 and fail the test instead of hanging it.
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // Between 0 and just under 30 milliseconds, so the kills fall at different points of a
        // write.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        // Waiting for the child's end makes sure that no writer is still at work when the folder
        // is read, and leaves no zombie process behind.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".")) continue;  // a write cut off before it took a name
        SCOPED_TRACE(entry.path().string());
        ++pictures;
        const std::vector<std::uint8_t> file = ReadFile(entry.path());
        // Compared as a bool, because EXPECT_EQ would try to print both 2 MiB vectors on a
        // mismatch.
        EXPECT_TRUE(file == bytes) << "a picture of " << file.size() << " bytes, not " << bytes.size();
    }
    // Ten rounds with at least one finished picture each. More is normal, as the child goes on
    // writing until the kill.
    EXPECT_GE(pictures, 10);
    std::filesystem::remove_all(dir);
}

TEST_F(GallerySaverTest, WithoutDrawingThePictureIsBlankButComplete) {
    // Hidden first, so that finding it active at the end proves that TakeShot switched it on.
    selfie->SelfieTaken->gameObject().SetActive(false);
    GallerySaver::TakeShot(camera, selfie->SelfieTaken, selfie->pics);
    ASSERT_EQ(selfie->pics.size(), 1u);
    const auto& texture = *selfie->pics[0].texture;
    // The picture is half the 1920 x 1080 screen in each direction, while rect keeps the full
    // size.
    EXPECT_EQ(texture.width, 960);
    EXPECT_EQ(texture.height, 540);
    EXPECT_TRUE(texture.Valid());
    EXPECT_TRUE(world.LogHas(LogLevel::Warning, "the picture is blank"));
    EXPECT_TRUE(selfie->SelfieTaken->gameObject().activeSelf());
    EXPECT_EQ(selfie->SelfieTaken->texture, selfie->pics[0].texture);
    EXPECT_EQ(camera->targetTexture, nullptr) << "the camera draws to the screen again";
    EXPECT_EQ(GallerySaver::rect, glm::ivec4(0, 0, 1920, 1080));
}

TEST_F(GallerySaverTest, AHeadlessSelfieHoldsTheCamerasRenderingAndNeverOverwritesAnEarlierFile) {
    Renderer& renderer = AddHeadlessRenderer(world.engine(), 320, 180);
    // Without a working renderer the shot would merely come out blank, and the colour checks below
    // would fail without saying why.
    ASSERT_TRUE(renderer.drawing()) << "headless OpenGL (EGL surfaceless, Mesa) is needed here";
    auto& box = world.Create("RedBox");
    box.transform().SetPosition({0, 1.5f, 0});
    auto& shape = box.AddComponent<MeshRenderer>();
    shape.color = {1, 0, 0, 1};
    shape.size = glm::vec3(2.0f);
    // Aimed at the centre of the box, so that red has to appear in the middle of the picture.
    camera->gameObject().transform().LookAt(glm::vec3(0, 1.5f, 0));
    selfie->SelfieTaken->gameObject().SetActive(false);
    world.Step();

    selfie->Take();
    selfie->Take();
    ASSERT_EQ(selfie->pics.size(), 2u);
    EXPECT_EQ(selfie->pics[0].name, "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png");
    EXPECT_EQ(selfie->pics[1].name, "/storage/sdcard0/Pemberlin/screen_1920x1080_1.png");
    EXPECT_TRUE(selfie->SelfieTaken->gameObject().activeSelf());
    // With two shots taken, the image shows the later one.
    EXPECT_EQ(selfie->SelfieTaken->texture, selfie->pics[1].texture);

    const auto first = selfie->pics[0].file();
    // name holds the path that the counter produced, and file() tells where the picture really
    // lies on disk.
    EXPECT_EQ(first, dataDir / "gallery" / "screen_1920x1080_0.png");
    const auto bytes = ReadFile(first);
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    // Row 270, column 480 of a picture 960 wide, at 3 bytes a pixel: (259200 + 480) * 3 = 779040.
    // That byte is red, and the one two further on is blue.
    const std::size_t centre = (static_cast<std::size_t>(270) * 960 + 480) * 3;
    EXPECT_GT(decoded[centre], 200) << "the red box in the middle of the camera's view";
    EXPECT_LT(decoded[centre + 2], 50);
    const std::size_t corner = 0;
    EXPECT_GT(decoded[corner + 2], 200) << "the camera's blue background, not the screen";
    stbi_image_free(decoded);

    // The next run counts from 0 again: its picture gets a free name beside the earlier one.
    GallerySaver::counter = 0;
    selfie->Take();
    EXPECT_EQ(selfie->pics[2].name, "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png");
    EXPECT_EQ(selfie->pics[2].file(), dataDir / "gallery" / "screen_1920x1080_0-1.png");
    // The earlier picture must still hold the same bytes after the third shot took its name.
    EXPECT_EQ(ReadFile(first), bytes);
}

// The files are encoded and written on a worker thread; whoever reads the gallery folder next
// must find them whole, in the order the pictures were taken.
TEST_F(GallerySaverTest, BackgroundWritesAreCompleteAndInOrderWhenTheGalleryOpensOrThePicturesGo) {
    const std::filesystem::path gallery = dataDir / "gallery";
    // True only for a file that decodes at the full picture size. A missing file reads as no
    // bytes, which the decoder refuses.
    auto decodes = [](const std::filesystem::path& path) {
        const auto bytes = ReadFile(path);
        int w = 0, h = 0, n = 0;
        stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
        stbi_image_free(decoded);
        return decoded != nullptr && w == 960 && h == 540;
    };
    GallerySaver::TakeShot(camera, selfie->SelfieTaken, selfie->pics);
    GallerySaver::counter = 0;  // the same name again, straight after: it must find the first one taken
    GallerySaver::TakeShot(camera, selfie->SelfieTaken, selfie->pics);
    // No file() has been asked for yet, so the wait for both writes has to happen in here.
    selfie->ShowGallery();
    EXPECT_TRUE(decodes(gallery / "screen_1920x1080_0.png")) << "the gallery opens on whole files";
    EXPECT_TRUE(decodes(gallery / "screen_1920x1080_0-1.png"));
    EXPECT_EQ(selfie->pics[1].file(), gallery / "screen_1920x1080_0-1.png");

    // Dropped straight after the shutter, as when the scene goes or the game quits.
    GallerySaver::TakeShot(camera, selfie->SelfieTaken, selfie->pics);
    // Destroys the records while the last write may still be running. The file is read straight
    // afterwards, so dropping a record has to wait for its write.
    selfie->pics.clear();
    // The counter went back to 0 before the second shot, which raised it to 1, hence this name.
    EXPECT_TRUE(decodes(gallery / "screen_1920x1080_1.png"));
}

TEST_F(GallerySaverTest, ABackgroundWriteThatFailsIsReportedOnce) {
    std::filesystem::create_directories(dataDir);
    // A plain file in the folder's place makes it impossible to create the folder, so the write
    // fails on the worker and not in TakeShot.
    std::ofstream(dataDir / "gallery") << "a file where the folder should be";
    GallerySaver::TakeShot(camera, selfie->SelfieTaken, selfie->pics);
    // The shot itself still succeeds: the picture is kept in memory, and the failure shows only in
    // the empty path and the log.
    ASSERT_EQ(selfie->pics.size(), 1u);
    EXPECT_TRUE(selfie->pics[0].file().empty());
    // Asked a second time on purpose, because a repeated question must not log the failure again.
    EXPECT_TRUE(selfie->pics[0].file().empty());
    const auto& lines = Log::Peek();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const LogLine& l) {
                                return l.level == LogLevel::Error &&
                                       l.message.find("the gallery folder") != std::string::npos;
                            }),
              1);
}

}  // namespace
