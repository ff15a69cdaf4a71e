// Nozzle-column records of one full pass of a 1.8 m design (12800 columns
// plus the head reach), against a memcpy of the same bytes in the same run.
// The driver keeps up with the printer at 50 MB/s of records or more.
#include "driver/ColumnBuilder.h"
#include "driver/PlaneBuffer.h"
#include "driver/PrintBlock.h"
#include "driver/models/ModelProfile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace corvale;

constexpr int kDesignColumns = 12800;

// Sets up one job for the global column builder. The constructor changes the active model for the
// whole process, and PassBytes reads that model back, so a setup's figures hold only until another
// model is selected.
struct PassSetup {
    // Owns the four planes. The builder receives raw pointers to them and BuildPass names no
    // sources again, so the setup must outlive its passes.
    std::vector<std::unique_ptr<CPlaneBuffer>> windows;
    std::vector<uint8_t> blocks;
    int totalColumns;
    int records;

    PassSetup(const CModelProfile& model, int reach)
    {
        SelectModel(model);
        totalColumns = kDesignColumns + reach;
        // One record per column: 12800 + 1403 gives 14203 records for argument 0, 12800 + 497
        // gives 13297 for argument 1.
        records = totalColumns;
        // The fixed seed gives the same plane data in every run, and drawing all four planes from
        // one generator keeps them from being copies of each other.
        std::mt19937 rng(7);
        for (int c = 0; c < 4; ++c) {
            windows.push_back(std::make_unique<CPlaneBuffer>(totalColumns));
            CPlaneBuffer& w = *windows.back();
            w.Allocate(model.maxHeadsPerColour * 126);
            for (int i = 0; i < w.m_nRows * w.m_nStride; ++i)
                w.m_pData[i] = uint8_t(rng());
        }
        theColumnBuilder.SetColumnSources(windows[0].get(), windows[1].get(), windows[2].get(),
                                          windows[3].get());
        // Two blocks, used in turn as the task's ring would.
        blocks.assign(size_t(2) * model.recordsPerBlock * model.recordBytes, 0);
        theColumnBuilder.BeginJob(1, totalColumns, true);
    }
    // Widened before multiplying, so the product is not computed in int.
    int64_t PassBytes() const { return int64_t(records) * ActiveModel().recordBytes; }
};

// Builds the pass into the two blocks. BeginPass restarts it on each call, while the job begun by
// the constructor stays open across iterations.
void BuildPass(PassSetup& setup)
{
    const CModelProfile& model = ActiveModel();
    const size_t blockBytes = size_t(model.recordsPerBlock) * model.recordBytes;
    CPrintBlock slot;
    int which = 0;
    slot.m_pData = setup.blocks.data();
    theColumnBuilder.BeginPass(0, true);
    while (!theColumnBuilder.PassFinished()) {
        slot.BuildColumns();
        // Only a full block causes a switch; a partly filled one keeps its count and is continued
        // by the next BuildColumns. The last block may end the pass short.
        if (slot.m_nRecordsFilled == model.recordsPerBlock) {
            which ^= 1;
            slot.m_pData = setup.blocks.data() + which * blockBytes;
            slot.m_nRecordsFilled = 0;
        }
    }
    benchmark::DoNotOptimize(setup.blocks.data());
}

// Copies in block-sized pieces to the same alternating destinations as BuildPass, so both touch
// the same output memory.
void CopyPass(PassSetup& setup, const std::vector<uint8_t>& source)
{
    const CModelProfile& model = ActiveModel();
    const size_t blockBytes = size_t(model.recordsPerBlock) * model.recordBytes;
    size_t done = 0;
    int which = 0;
    while (done < source.size()) {
        // The last piece shrinks to what is left, which keeps the read inside source.
        const size_t n = std::min(blockBytes, source.size() - done);
        std::memcpy(setup.blocks.data() + which * blockBytes, source.data() + done, n);
        done += n;
        which ^= 1;
    }
    benchmark::DoNotOptimize(setup.blocks.data());
}

// Head reach of the default geometry: twelve heads in mode 0, four heads with the slant.
const CModelProfile& Model(int build)
{
    return build == 0 ? kR920A : kQXR580;
}
int Reach(int build)
{
    return build == 0 ? 1403 : 497;
}

void BM_BuildColumns(benchmark::State& state)
{
    PassSetup setup(Model(int(state.range(0))), Reach(int(state.range(0))));
    for (auto _ : state)
        BuildPass(setup);
    state.SetBytesProcessed(state.iterations() * setup.PassBytes());
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * setup.records, benchmark::Counter::kIsRate);
    state.SetLabel(ActiveModel().libraryName);
}

void BM_MemcpySameBytes(benchmark::State& state)
{
    PassSetup setup(Model(int(state.range(0))), Reach(int(state.range(0))));
    // Sized after the setup, because PassBytes depends on the model selected there.
    const std::vector<uint8_t> source(size_t(setup.PassBytes()), 0x5A);
    for (auto _ : state)
        CopyPass(setup, source);
    state.SetBytesProcessed(state.iterations() * setup.PassBytes());
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * setup.records, benchmark::Counter::kIsRate);
    state.SetLabel(ActiveModel().libraryName);
}

BENCHMARK(BM_BuildColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
