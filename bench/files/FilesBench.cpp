// Reading through the file manager against the floors set by stdio and by the
// XML parser itself. The "ratio" counters are what to watch: file-manager
// throughput / stdio throughput (goal >= 0.9), and tree load and release /
// bare parse and release (goal <= 1.2 in CPU time).
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "tools/pack/PackWriter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PackFiles = 100;
constexpr std::size_t PackFileSize = 512 * 1024; // 100 x 512 KiB = 50 MiB

struct PackFixture {
    std::string folder;
    std::string pakPath;
    std::vector<std::string> names;
    std::vector<std::pair<long, std::size_t>> regions; // offset and size inside the pack

    PackFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkor-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        VelkorTools::PackBuilder builder;
        for (int i = 0; i < PackFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "blobs/b%03d.bin", i);
            names.push_back(std::string("data\\") + name);
            names.back()[10] = '\\';
            builder.AddFile(name, std::string(PackFileSize, static_cast<char>('a' + i % 26)));
        }
        std::filesystem::create_directories(folder + "/data");
        pakPath = folder + "/data/pack0.pak";
        std::string pack = builder.Build();
        VelkorTools::WriteFileReplacing(pakPath, pack);
        // Entries are stored in name order right behind the directory.
        uint32_t directory = static_cast<uint8_t>(pack[13]) | (static_cast<uint8_t>(pack[14]) << 8) |
                             (static_cast<uint8_t>(pack[15]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(pack[16])) << 24);
        for (int i = 0; i < PackFiles; ++i)
            regions.emplace_back(static_cast<long>(17 + directory + i * PackFileSize), PackFileSize);
    }
    ~PackFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

PackFixture& Pack()
{
    static PackFixture fixture;
    return fixture;
}

std::size_t ReadAllThroughManager(VelkorEngine::FileManager& files, std::vector<char>& buffer, uint32_t preload)
{
    std::size_t total = 0;
    for (const std::string& name : Pack().names) {
        auto file = files.OpenFile(name, preload, false);
        uint32_t size = file->GetSize();
        file->Read(1, buffer.data(), size);
        total += size;
    }
    return total;
}

std::size_t ReadAllThroughStdio(std::vector<char>& buffer)
{
    std::size_t total = 0;
    std::FILE* f = std::fopen(Pack().pakPath.c_str(), "rb");
    for (const auto& [offset, size] : Pack().regions) {
        std::fseek(f, offset, SEEK_SET);
        total += std::fread(buffer.data(), 1, size, f);
    }
    std::fclose(f);
    return total;
}

void BM_PackReadRatio(benchmark::State& state)
{
    VelkorEngine::FileManager files(VelkorEngine::Utf8ToWide(Pack().folder), true, L"/dev/null");
    std::vector<char> buffer(PackFileSize);
    double managerSeconds = 0, stdioSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bytes += ReadAllThroughManager(files, buffer, static_cast<uint32_t>(state.range(0)));
        auto t1 = std::chrono::steady_clock::now();
        ReadAllThroughStdio(buffer);
        auto t2 = std::chrono::steady_clock::now();
        managerSeconds += std::chrono::duration<double>(t1 - t0).count();
        stdioSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio"] = managerSeconds > 0 ? stdioSeconds / managerSeconds : 0;
}
// Argument: the preload limit. 2 MiB loads each entry whole first (as text
// files and sounds do); 0 reads straight through the pack's handle.
BENCHMARK(BM_PackReadRatio)->Arg(0x200000)->Arg(0)->Unit(benchmark::kMillisecond);

std::string MakeXml()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n";
    int i = 0;
    while (xml.size() < 1024 * 1024) {
        xml += "  <group name=\"g" + std::to_string(i) + "\">\n";
        for (int j = 0; j < 8; ++j)
            xml += "    <texture name=\"t" + std::to_string(j) + "\" file=\"data\\textures\\t" + std::to_string(i) +
                   ".dds\" size=\"256 256\">text</texture>\n";
        xml += "  </group>\n";
        ++i;
    }
    return xml + "</resources>\n";
}

// Nodes and attributes of a whole tree, read in document order.
std::size_t CountTree(const GameTools::XMLNodeA& root)
{
    std::size_t count = 0;
    std::vector<const GameTools::XMLNodeA*> pending{&root};
    while (!pending.empty()) {
        const GameTools::XMLNodeA* node = pending.back();
        pending.pop_back();
        count += 1 + node->GetAttributeCount();
        for (std::size_t i = 0; i < node->GetAttributeCount(); ++i)
            benchmark::DoNotOptimize(node->GetAttributeValue(i));
        for (const GameTools::XMLNodeA* child : node->GetChildren())
            pending.push_back(child);
    }
    return count;
}

std::size_t CountTree(const pugi::xml_node& root)
{
    std::size_t count = 0;
    std::vector<pugi::xml_node> pending;
    for (pugi::xml_node top = root.first_child(); top; top = top.next_sibling())
        pending.push_back(top);
    while (!pending.empty()) {
        pugi::xml_node node = pending.back();
        pending.pop_back();
        ++count;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++count)
            benchmark::DoNotOptimize(a.value());
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            pending.push_back(child);
    }
    return count;
}

// Loading a 1 MiB resource list into a tree and releasing it, against the
// parser's own load and release of the same bytes (goal: CPU ratio <= 1.2).
// Argument 1 also reads every node and attribute on both sides, which is
// where our nodes are made; reported for information.
void BM_XmlLoadRatio(benchmark::State& state)
{
    const std::string xml = MakeXml();
    const bool walk = state.range(0) != 0;
    GameTools::XMLParser parser;
    // The tree must hold what the parser found before any time counts.
    std::size_t expected = 0;
    {
        pugi::xml_document document;
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
        expected = CountTree(document);
        std::unique_ptr<GameTools::XMLNodeA> root;
        parser.ParseBuffer(xml.data(), xml.size(), L"bench.xml", root);
        if (!root || expected < 50000 || CountTree(*root) != expected) {
            BenchSupport::Fail(state, "the tree does not hold what the parser found");
            return;
        }
    }
    BenchSupport::Sample tree, bare;
    std::size_t seen = 0;
    uint64_t round = 0;
    for (auto _ : state) {
        BenchSupport::TimeInTurn(
            tree, bare,
            [&] {
                std::unique_ptr<GameTools::XMLNodeA> root;
                parser.ParseBuffer(xml.data(), xml.size(), L"bench.xml", root);
                seen += root ? (walk ? CountTree(*root) : 1) : 0;
            },
            [&] {
                pugi::xml_document document;
                document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
                benchmark::DoNotOptimize(walk                     ? CountTree(document)
                                         : document.first_child() ? 1
                                                                  : 0);
            },
            round++);
    }
    if (seen != std::size_t(state.iterations()) * (walk ? expected : 1))
        BenchSupport::Fail(state, "a load gave no tree");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    BenchSupport::ReportRatio(state, tree, bare);
}
BENCHMARK(BM_XmlLoadRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
