// korvanta-render on the product: a parameter that the current choices hide is set, and the tool
// says it has no effect.

#include "support.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace korvanta::ofx::test {
namespace {

// Runs the command-line render tool once per row of a parameter table and checks its exit code,
// one warning text and the image it writes. Each run goes through a shell, and the exit code and
// printed text come back together so that a failed check can show what the tool said.
struct ToolRun {
    int code = -1;
    std::string output;  // stderr and stdout together
};

// Each argument is wrapped in single quotes for the shell, so none may contain one itself. The
// code stays -1 when the pipe cannot be opened or the shell does not exit normally.
ToolRun run_render(const std::vector<std::string>& args) {
    std::string command = std::string("'") + KORVANTA_RENDER_TOOL + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>&1";
    ToolRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(RenderToolOnTheProduct, WarnsOfASliderThatAPresetHides) {
    const auto folder = user_folder() / "render_tool";
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "in.ppm").string(), output = (folder / "out.ppm").string();
    {
        // The enclosing block closes the stream, so the whole image is written before the tool
        // opens it: a header, then 8 x 8 x 3 = 192 bytes.
        std::ofstream ppm(input, std::ios::binary);
        ppm << "P6\n8 8\n255\n" << std::string(8 * 8 * 3, '\x40');
    }
    const std::vector<std::string> base{"--plugin", KORVANTA_PRODUCT_BUNDLE, "--input", input, "--output", output};
    // The first two rows set the same slider, and only the choice of the custom profile makes the
    // warning go away.
    const struct {
        std::vector<std::string> params;
        bool warns;
    } rows[] = {
        {{"--param", "halationOpacity=10"}, true},
        {{"--param", "halationProfileSelector=custom", "--param", "halationOpacity=10"}, false},
        {{"--param", "halationPower=10"}, false},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = base;
        args.insert(args.end(), row.params.begin(), row.params.end());
        SCOPED_TRACE(row.params.back());
        const ToolRun r = run_render(args);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.output.find("warning: halationOpacity is hidden under the current choices and has no effect") !=
                      std::string::npos,
                  row.warns)
            << r.output;
        EXPECT_TRUE(std::filesystem::exists(output));
        // Without this, the next row's existence check could pass on the file this row left
        // behind.
        std::filesystem::remove(output);
    }
}

}  // namespace
}  // namespace korvanta::ofx::test
