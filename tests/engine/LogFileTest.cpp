#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

// A debug line every frame for hours must not fill the disk: past the file's cap only warnings and errors
// are written, after one note saying so; the capture the console reads keeps everything as before.
TEST(LogFile, PastItsCapTheFileKeepsOnlyWarningsAndErrors) {
    const fs::path file = fs::temp_directory_path() / ("schoolday-logfile-" + std::to_string(::getpid()) + ".log");
    std::string error;
    ASSERT_TRUE(engine::Log::OpenFile(file, error)) << error;
    const bool echo = engine::Log::Echo();
    engine::Log::SetEcho(false);
    const std::string line(1000, 'x');
    for (int i = 0; i < 9000; ++i) engine::Log::Debug(line);  // about 9 MB
    engine::Log::Warning("still here");
    engine::Log::Debug("dropped");
    engine::Log::CloseFile();
    engine::Log::SetEcho(echo);
    engine::Log::Clear();

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    fs::remove(file);
    EXPECT_LT(content.size(), std::size_t{(8u << 20) + 4096});
    EXPECT_NE(content.find("LOG the log file is full: only warnings and errors follow\nWARN still here\n"),
              std::string::npos);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
    EXPECT_EQ(content.rfind("DEBUG ", 0), 0u);
}

}  // namespace
