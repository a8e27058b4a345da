// Loading a snappy DXT5 texture of 1024 x 1024 by name (table look-up, file
// open, snappy, device texture) against the bare snappy decode of the same
// file's payload, which is the floor the dependency sets. Goal: at most 2x.
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "support/RecordingStack.h"
#include "support/TempFolder.h"
#include "tools/textures/TextureWriters.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <snappy-c.h>

#include <vector>

namespace {

std::string MakeFile()
{
    std::vector<uint8_t> rgba(1024u * 1024u * 4u);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t((i * 7) ^ (i >> 11));
    return TextureTools::WriteDds(rgba.data(), 1024, 1024, 5, true);
}

void BM_SnappyDecode(benchmark::State& state)
{
    const std::string file = MakeFile();
    std::vector<char> out(1024u * 1024u);
    for (auto _ : state) {
        size_t length = out.size();
        if (snappy_uncompress(file.data() + 128, file.size() - 128, out.data(), &length) != SNAPPY_OK ||
            length == 0) {
            BenchSupport::Fail(state, "nothing was decompressed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SnappyDecode);

void BM_TextureLoadByName(benchmark::State& state)
{
    testsupport::TempFolder folder;
    folder.Write("data/textures/big.dds", MakeFile());
    testsupport::RecordingStack stack;
    stack.Start({folder.Path()});
    VelkorEngine::TextureManager manager;
    for (auto _ : state) {
        VelkorEngine::Texture2D* texture = manager.GetTexture("data\\textures\\big", false, false, false);
        if (texture == nullptr || texture->width != 1024) {
            BenchSupport::Fail(state, "the texture was not loaded");
            break;
        }
        manager.ReleaseTexture(texture);
    }
}
BENCHMARK(BM_TextureLoadByName);

} // namespace

VELKOR_BENCHMARK_MAIN();
