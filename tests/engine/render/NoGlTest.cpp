// Where no OpenGL can be had, headless runs go on without drawing and say so once. EGL is taken
// away by pointing the GL dispatcher at no vendor, which only works in a fresh process: the test
// runs itself again in a child process that way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSetup.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "RenderScene.h"
#include "support/TestWorld.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

// Set in the child's environment only. It is what stops the child from starting a child of its
// own.
constexpr const char* kChildFlag = "SCHOOLDAY_NO_GL_CHILD";

// The body of the test, run in the child. It takes each way to a picture in turn: ordinary frames,
// a camera rendered on demand and a screenshot.
void RunWithoutGl() {
    testing_support::TestWorld world;
    engine::Renderer& renderer = engine::AddHeadlessRenderer(world.engine(), 320, 180);
    EXPECT_FALSE(renderer.drawing());
    EXPECT_EQ(renderer.screenSize(), glm::ivec2(320, 180));

    engine::GameObject& camObj = world.Create("Cam");
    auto& cam = camObj.AddComponent<engine::Camera>();
    world.Create("Box").AddComponent<engine::MeshRenderer>();
    world.Create("Fx").AddComponent<engine::ParticleSystem>().burstCount = 3;
    world.Step(30);

    auto capture = std::make_shared<engine::RenderTexture>(96, 54);
    cam.targetTexture = capture;
    cam.Render();
    world.Step(2);
    const auto pixels = capture->ReadPixels();
    EXPECT_EQ(pixels.size(), 96u * 54u * 4u) << "a capture still has its size";
    EXPECT_FALSE(capture->drawn());
    const std::string path = render_test::TempFile("nogl.png");
    EXPECT_FALSE(engine::RenderScreenshot(world.engine(), path, 320, 180));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Counted at the end, after every one of those attempts has had its chance to repeat the
    // message.
    int said = 0;
    for (const auto& line : engine::Log::Peek())
        if (line.message.find("Drawing is off") != std::string::npos) ++said;
    EXPECT_EQ(said, 1);
}

TEST(RenderWithoutGl, RunsOnWithoutDrawingAndSaysSoOnce) {
    if (std::getenv(kChildFlag)) {
        RunWithoutGl();
        return;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string(kChildFlag) + "=1");
    env.emplace_back("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/no-vendor.json");
    // The pointers lead into the strings of env, so they are taken only once the list is complete:
    // a later addition could move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Limits the child to this one test; otherwise it would run the whole test program without
    // OpenGL.
    std::string filter = "--gtest_filter=RenderWithoutGl.*";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};

    const std::string out = render_test::TempFile("nogl_child.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the file first and standard error is then made a copy of it. In the
    // other order errors would still go to the parent's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    // Waiting comes before reading, so the file holds everything the child wrote.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(out);
    // An exit code means something only if the child ended by itself; after a crash the text
    // collected so far is shown instead.
    ASSERT_TRUE(WIFEXITED(status)) << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    // Exit code 0 alone is not enough, since a filter that matches no test can also end in
    // success.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
}

}  // namespace
