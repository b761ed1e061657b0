// The README's run command on a machine without a display: it records the program on a
// virtual screen of its own, quits it with the Up key, and reports a failing start instead of
// hanging on its message boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "x_session.h"

namespace {

// Both tests run the script through bash and judge it from outside, by its exit status, its
// printed output and the pictures it leaves. The still goes through decodePng into the pixel
// layout matchingOffset compares, while the animation is only asked for one signature per frame.
// Each test builds its own ProgramFolder, so the script path is all they share.
const std::string script = std::string(OSTREL_SOURCE_DIR) + "/scripts/run.sh";

// The command's exit status is dropped, and a pipe that cannot open gives an empty string, so
// callers must judge success from the text itself.
std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
    return text;
}

// A PNG's pixels as RGBA, bottom row first, decoded by ImageMagick.
std::vector<uint8_t> decodePng(const std::string& path, int width, int height) {
    const std::string raw = commandOutput("convert '" + path + "' -depth 8 rgba:-");
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    // A failed conversion or a picture of another size ends here as an empty result: 240 x 320
    // needs exactly 307200 bytes. The check also keeps the row copies below in range.
    if (raw.size() != rgba.size()) return {};
    const size_t row = static_cast<size_t>(width) * 4;
    // ImageMagick writes the top row first, so rows are mirrored: at height 320, row 0 lands in
    // row 319.
    for (int y = 0; y < height; ++y) {
        raw.copy(reinterpret_cast<char*>(&rgba[(height - 1 - y) * row]), row, y * row);
    }
    return rgba;
}

TEST(RunCommand, RecordsTheProgramOnAVirtualScreen) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    const std::string out = folder.path() + "/pictures";
    Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "2", "--out", out}, "");
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    EXPECT_NE(run.output().find("still:     " + out + "/ostrel.png"), std::string::npos) << run.output();

    const std::vector<uint8_t> still = decodePng(out + "/ostrel.png", 240, 320);
    ASSERT_FALSE(still.empty()) << "no 240 x 320 still picture";
    std::string report;
    EXPECT_GE(matchingOffset(still, frameBase(), frameOverlay(), 240, 320, &report), 0) << report;

    const std::string signatures = commandOutput("identify -format '%#\\n' '" + out + "/ostrel.webp'");
    std::set<std::string> distinct;
    size_t frames = 0;
    // Each signature ends in a newline, so the newlines count the frames, and no output means zero
    // frames.
    for (size_t start = 0, end; (end = signatures.find('\n', start)) != std::string::npos; start = end + 1) {
        distinct.insert(signatures.substr(start, end - start));
        ++frames;
    }
    EXPECT_GE(frames, 10u);
    EXPECT_GT(distinct.size(), 1u) << "the animation does not move";
}

TEST(RunCommand, ReportsABrokenImageInsteadOfHanging) {
    ProgramFolder folder;
    std::vector<uint8_t> truncated = encodeTga(frameBase());
    // The file still exists, so the reading error is expected, not the one for a missing file.
    truncated.resize(truncated.size() - 5);
    writeFile(folder.path() + "/vurn.tga", truncated);
    writeFile(folder.path() + "/rockchecker.tga", encodeTga(frameOverlay()));
    Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "1",
                              "--out", folder.path() + "/pictures"}, "");
    const std::optional<int> status = run.waitExit(120);
    ASSERT_TRUE(status) << "the run command hung";
    EXPECT_NE(*status, 0);
    const std::string output = run.output();
    EXPECT_NE(output.find("exit code 1"), std::string::npos) << output;
    const size_t reader = output.find("Error: Error reading TGA");
    const size_t scene = output.find("Error: Error loading textures");
    EXPECT_NE(reader, std::string::npos) << output;
    EXPECT_NE(scene, std::string::npos) << output;
    // A missing scene message would be npos, the largest value, and pass here; the checks above
    // rule that out.
    EXPECT_LT(reader, scene);
}

}  // namespace
