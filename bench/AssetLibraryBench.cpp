// Loads every model of the shared glTF test data (every mesh and every embedded
// image) through the asset library, cold (a new library each time) and warm (every
// reference already cached), and compares each with a named peer doing the same work:
//
//   cold:  importGltf and decodeImage called directly, one model after the other;
//          the library adds reference parsing, keys, slots and log lines. The
//          library's requests spread the same loads over the job system.
//   warm:  a plain single-threaded map of the same imported records, looked up by
//          the same canonical key (the reference parsed and resolved the same way),
//          without locks or slots.
//
// The test data folder is ORVANE_TESTDATA_DIR (or the one CMake found), with gltf/.

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/GltfImport.h>
#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkTimes.h"
#include "TestDataFolder.h"

namespace orvane::bench {
namespace {

// One glTF file that imported without error. `file` goes straight to importGltf, `reference` is
// the same file as the library addresses it, and the two counts decide how many mesh and texture
// references are built from it.
struct Model {
    std::filesystem::path file;
    std::string reference; // relative to the test data's glTF folder
    std::size_t meshes = 0;
    std::size_t images = 0;
};

// The workload shared by all benchmarks. The reference lists are flat and follow the order of
// `models`: two models with 2 and 3 meshes give five mesh references, and a model without images
// adds no texture reference.
struct DataSet {
    std::filesystem::path root;
    std::vector<Model> models;
    std::vector<std::string> meshReferences;
    std::vector<std::string> textureReferences;
};

// Imports each file once, untimed, to learn its mesh and image counts; the imported data itself is
// dropped at the end of each step.
DataSet findModels(const std::filesystem::path& root)
{
    DataSet set{root, {}, {}, {}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The comparison is case-sensitive, so a file ending in ".GLB" is passed over without a
        // message.
        const auto extension = entry.path().extension();
        if (extension != ".gltf" && extension != ".glb") {
            continue;
        }
        const auto model = importGltf(entry.path());
        // A file that fails here is printed and excluded, because coldImportGltf gives up its
        // whole run at the first import error.
        if (!model) {
            std::printf("left out: %s\n", model.error().message.c_str());
            continue;
        }
        // With root "/d/gltf", the file "/d/gltf/box/box.glb" gets the reference "box/box.glb",
        // with forward slashes on every platform.
        set.models.push_back({entry.path(), entry.path().lexically_relative(root).generic_string(),
                              model->meshes.size(), model->images.size()});
    }
    for (const Model& model : set.models) {
        for (std::size_t i = 0; i < model.meshes; ++i) {
            set.meshReferences.push_back(AssetLibrary::meshKey(model.reference, static_cast<std::int32_t>(i)));
        }
        for (std::size_t i = 0; i < model.images; ++i) {
            set.textureReferences.push_back(AssetLibrary::textureKey(model.reference, static_cast<std::int32_t>(i)));
        }
    }
    return set;
}

// Every mesh and texture reference through the blocking getters.
void getAll(benchmark::State& state, AssetLibrary& library, const DataSet& set)
{
    for (const std::string& reference : set.meshReferences) {
        const auto mesh = library.mesh(reference);
        if (!mesh) {
            // Marks the run as failed. RecordingReporter stores no sample for such a run, so it
            // adds nothing to the closing ratios.
            state.SkipWithError(mesh.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(*mesh);
    }
    for (const std::string& reference : set.textureReferences) {
        const auto texture = library.texture(reference);
        if (!texture) {
            state.SkipWithError(texture.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(*texture);
    }
}

// Every reference through the requests; true when all answered Ready.
bool requestAll(AssetLibrary& library, const DataSet& set)
{
    bool ready = true;
    for (const std::string& reference : set.meshReferences) {
        // The request is made before `ready` is tested, so one that is still loading does not
        // short-circuit the rest: each reference is requested on every pass.
        const auto request = library.requestMesh(reference);
        benchmark::DoNotOptimize(request.value);
        ready = ready && request.status == AssetRequest<ImportedMesh>::Status::Ready;
    }
    for (const std::string& reference : set.textureReferences) {
        const auto request = library.requestTexture(reference);
        benchmark::DoNotOptimize(request.value);
        ready = ready && request.status == AssetRequest<ImageData>::Status::Ready;
    }
    return ready;
}

void coldImportGltf(benchmark::State& state, const DataSet& set)
{
    for (auto _ : state) {
        for (const Model& entry : set.models) {
            const auto model = importGltf(entry.file);
            if (!model) {
                state.SkipWithError(model.error().message.c_str());
                return;
            }
            // Decoding is part of the peer's work because the library side also asks for every
            // embedded image as a texture.
            for (const ImportedImage& image : model->images) {
                const auto decoded = decodeImage(image.bytes);
                benchmark::DoNotOptimize(decoded);
            }
            benchmark::DoNotOptimize(model->meshes.data());
        }
    }
}

void coldLibrary(benchmark::State& state, const DataSet& set)
{
    for (auto _ : state) {
        // Built inside the timed loop so that each iteration starts with an empty library; its
        // construction and destruction count towards the time.
        AssetLibrary library(set.root);
        getAll(state, library, set);
    }
}

void coldLibraryRequests(benchmark::State& state, const DataSet& set)
{
    for (auto _ : state) {
        AssetLibrary library(set.root);
        // The first pass only starts the loads, so its result is ignored. After waitIdle the
        // second pass fetches the assets and checks that each one answers Ready.
        requestAll(library, set);
        library.waitIdle();
        if (!requestAll(library, set)) {
            state.SkipWithError("a request did not answer Ready after waitIdle");
            return;
        }
    }
    // Set once after the loop, since a counter belongs to the run and not to an iteration.
    state.counters["threads"] = JobSystem::global().workerCount();
}

// The peer of the warm library: the same records in plain maps, found by the same key.
struct PlainCache {
    std::filesystem::path root;
    std::unordered_map<std::string, ImportedModel> models;
    std::unordered_map<std::string, ImageData> textures;

    // Works on the text of the path alone, without touching the disk: root "/d/gltf" and
    // "a/../box.glb" give "/d/gltf/box.glb". Filling and lookup both go through here, so their
    // keys agree.
    std::string resolve(std::string_view file) const
    {
        return (root / std::filesystem::path(file)).lexically_normal().generic_string();
    }

    const ImportedMesh* mesh(std::string_view reference) const
    {
        // The last '#' separates path from index, so a '#' within the path does no harm.
        const std::size_t hash = reference.rfind('#');
        std::int32_t index = 0;
        std::from_chars(reference.data() + hash + 1, reference.data() + reference.size(), index);
        const auto model = models.find(resolve(reference.substr(0, hash)));
        // The index is not range-checked; it relies on references that findModels built from the
        // model's own mesh count. The pointer refers into the map and lasts as long as that entry.
        return model == models.end() ? nullptr : &model->second.meshes[static_cast<std::size_t>(index)];
    }

    const ImageData* texture(std::string_view reference) const
    {
        const std::size_t hash = reference.rfind('#');
        std::int32_t index = 0;
        // Skips the four characters "#tex": in "box.glb#tex2" the '#' is at 7 and the digits start
        // at 11.
        std::from_chars(reference.data() + hash + 4, reference.data() + reference.size(), index);
        // The key must be put together exactly as warmPlainMap does when it fills `textures`.
        const auto texture = textures.find(resolve(reference.substr(0, hash)) + "#tex" + std::to_string(index));
        return texture == textures.end() ? nullptr : &texture->second;
    }
};

void warmPlainMap(benchmark::State& state, const DataSet& set)
{
    // Filled before the loop over `state`, so importing and decoding are not timed.
    PlainCache cache{set.root, {}, {}};
    for (const Model& entry : set.models) {
        auto model = importGltf(entry.file);
        for (std::size_t i = 0; i < model->images.size(); ++i) {
            cache.textures[cache.resolve(entry.reference) + "#tex" + std::to_string(i)] =
                *decodeImage(model->images[i].bytes);
        }
        // Must come after the image loop, which still reads `model->images`; the move hands the
        // whole record to the map.
        cache.models[cache.resolve(entry.reference)] = std::move(*model);
    }
    for (auto _ : state) {
        for (const std::string& reference : set.meshReferences) {
            benchmark::DoNotOptimize(cache.mesh(reference));
        }
        for (const std::string& reference : set.textureReferences) {
            benchmark::DoNotOptimize(cache.texture(reference));
        }
    }
}

void warmLibrary(benchmark::State& state, const DataSet& set)
{
    AssetLibrary library(set.root);
    // Loads everything untimed. If this pass fails, the loop below runs no iterations.
    getAll(state, library, set);
    for (auto _ : state) {
        getAll(state, library, set);
    }
}

void warmLibraryRequests(benchmark::State& state, const DataSet& set)
{
    AssetLibrary library(set.root);
    // Uses the blocking getters, so loading has finished before the first timed request.
    getAll(state, library, set);
    for (auto _ : state) {
        requestAll(library, set);
    }
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    const std::filesystem::path folder = gltfTestDataFolder();
    if (folder.empty()) {
        std::printf("shared test data not found: set ORVANE_TESTDATA_DIR to the folder that holds gltf/\n");
        return 1;
    }
    const DataSet set = findModels(folder);
    std::printf("%zu models, %zu meshes, %zu embedded images from %s\n", set.models.size(), set.meshReferences.size(),
                set.textureReferences.size(), folder.c_str());

    const auto add = [&set](const char* name, void (*run)(benchmark::State&, const DataSet&)) {
        // Wall time is needed because the requests do their loading on job threads, which the CPU
        // time of the benchmark's own thread would miss. perRunRatios also compares real time by
        // default.
        benchmark::RegisterBenchmark(name, run, set)->UseRealTime()->Unit(benchmark::kMicrosecond);
    };
    // These names are looked up again for the ratios below; a name that does not match gives an
    // empty list, not an error.
    add("cold/importGltf", coldImportGltf);
    add("cold/library", coldLibrary);
    add("cold/library_requests", coldLibraryRequests);
    add("warm/plain_map", warmPlainMap);
    add("warm/library", warmLibrary);
    add("warm/library_requests", warmLibraryRequests);

    const auto times = runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    const std::vector<RatioLine> lines = {
        {"cold: library getters / importGltf + decodeImage", perRunRatios(*times, "cold/library", "cold/importGltf")},
        {"cold: library requests (jobs) / importGltf + decodeImage",
         perRunRatios(*times, "cold/library_requests", "cold/importGltf")},
        {"warm: library getters / plain map", perRunRatios(*times, "warm/library", "warm/plain_map")},
        {"warm: library requests / plain map", perRunRatios(*times, "warm/library_requests", "warm/plain_map")},
    };
    printRatioSummary(stdout, "library time / peer time per run (below 1: the library is faster):", lines);
    return 0;
}
