// Writes a model file for the sample content or for manual checks:
//   make_model OUTPUT quad X0 Y0 X1 Y1
//   make_model OUTPUT box X0 Y0 Z0 X1 Y1 Z1
//   make_model OUTPUT animated FRAMES SPEED
//   make_model OUTPUT skinned BONES FRAMES INFLUENCES
// Option -version N (201 to 203) before the kind picks the file version.
#include "tools/models/ModelWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: make_model OUTPUT [-version N] quad X0 Y0 X1 Y1 | box X0 Y0 Z0 X1 Y1 Z1 |"
                         " animated FRAMES SPEED | skinned BONES FRAMES INFLUENCES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return Usage();
    const std::string output = args[0];
    size_t at = 1;
    uint32_t version = 203;
    if (args[at] == "-version") {
        if (args.size() < at + 3)
            return Usage();
        version = uint32_t(std::strtoul(args[at + 1].c_str(), nullptr, 10));
        at += 2;
    }
    const std::string kind = args[at++];
    std::vector<float> numbers;
    for (; at < args.size(); ++at)
        numbers.push_back(std::strtof(args[at].c_str(), nullptr));

    tools::models::ModelRecord model;
    if (kind == "quad" && numbers.size() == 4) {
        model = tools::models::MakeQuad(numbers[0], numbers[1], numbers[2], numbers[3]);
    } else if (kind == "box" && numbers.size() == 6) {
        model = tools::models::MakeBox(&numbers[0], &numbers[3]);
    } else if (kind == "animated" && numbers.size() == 2 && numbers[0] >= 1) {
        model = tools::models::MakeAnimatedQuad(uint32_t(numbers[0]), numbers[1]);
    } else if (kind == "skinned" && numbers.size() == 3 && numbers[0] >= 1 && numbers[0] <= 65535 &&
               numbers[1] >= 1 && numbers[2] >= 1 && numbers[2] <= 4) {
        model = tools::models::MakeSkinnedQuad(uint16_t(numbers[0]), uint32_t(numbers[1]), uint32_t(numbers[2]));
    } else {
        return Usage();
    }
    model.version = version;
    if (!tools::models::WriteModelFile(output, model)) {
        std::fprintf(stderr, "make_model: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
